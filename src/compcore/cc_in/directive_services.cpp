#include "compcore/cc_in/directive_services.h"

#include "compcore/cc_in/cc_in.h"

#include <utility>

namespace tsw {
namespace {

DirectiveServices &Services() {
  static DirectiveServices s;
  return s;
}

} // namespace

void SetDirectiveServices(DirectiveServices services) { Services() = std::move(services); }
const DirectiveServices &DirectiveServicesInUse() { return Services(); }

// The constant after a directive, through the expression compiler when one
// is wired in; without it a plain integer constant is read.
int32_t ReadDirectiveExpression() {
  Cursor().SetSingleLine(true);
  int32_t value = 0;
  if (Services().constantExpression)
    value = Services().constantExpression();
  else
    value = ReadConstantValue(ConstantSeverity::kError);
  Cursor().SetSingleLine(false);
  return value;
}

void EnableBiosSymbolTable(bool enabled) {
  if (Services().enableBiosSymbols)
    Services().enableBiosSymbols(enabled);
}

void SkipToLineEnd() { Cursor().MoveToLineEnd(); }

} // namespace tsw
