/*
 * Keeps the one FunctionAttributes instance of the compile and the helpers that read and change
 * its bits.
 */
#include "compcore/cc_in/cc_attrs.h"

#include "compcore/cc_in/cc_directive_targets.h"
#include "compcore/common/cc_codegen.h"

namespace tsw {

namespace {

FunctionAttributes &State() {
  static FunctionAttributes s;
  return s;
}

} // namespace

FunctionAttributes &Attributes() { return State(); }

// Bits 14 to 19 hold the count: 0x0C000 gives 3.
uint8_t CofunctionInstances() { return uint8_t((Attributes().current & kAttrCofuncMask) >> kAttrCofuncShift); }

void SetDebugAttributes(uint32_t &copy, bool on) {
  // Debug code needs the IDE's mode 0, and the xmem code cache is switched to match.
  bool debug = on && DirectiveShellInUse().DebugCodeMode() == 0;
  if (debug)
    copy |= kAttrDebug | kAttrStep;
  else
    copy &= ~(kAttrDebug | kAttrStep);
  CodeGen().SwitchXmemCodeCache(debug);
}

void ResetAttributesModule() { State() = FunctionAttributes{}; }

} // namespace tsw
