/*
 * Keeps the one installed map reporter; while none is installed, callers get a reporter whose
 * methods do nothing.
 */
#include "compcore/cc_parse/map_entries.h"

namespace tsw {
namespace {

MapEntryReporter *&Installed() {
  static MapEntryReporter *reporter = nullptr;
  return reporter;
}

} // namespace

void SetMapEntryReporter(MapEntryReporter *reporter) { Installed() = reporter; }

MapEntryReporter &MapEntries() {
  static MapEntryReporter nothing;
  // Null falls back to the do-nothing instance, so callers never check.
  return Installed() ? *Installed() : nothing;
}

} // namespace tsw
