/*
 * Holds the diagnostic switches and two flags in one function-local static and routes every error,
 * fatal error and warning through them. Errors and warnings return early when switched off, throw
 * xWatch with the text when throwAll is set, and otherwise file the text in the error list. A
 * fatal error always ends in an exception.
 */
#include "compcore/cc_in/diagnostic_raisers.h"

#include "foundation/xerr.h"

namespace tsw {
namespace {

constexpr char kModule[] = "compcore\\cc_in";

struct RaiserState {
  DiagnosticSwitches switches;
  bool errorOccurred = false;
  bool fatalRaised = false;
};

RaiserState &State() {
  static RaiserState s;
  return s;
}

} // namespace

DiagnosticSwitches &Diagnostics() { return State().switches; }
bool ErrorOccurred() { return State().errorOccurred; }

std::string DiagnosticText(std::string text) {
  // A text of 1024 or more characters is cut to 1023.
  if (text.size() >= kDiagnosticTextSize)
    text.resize(kDiagnosticTextSize - 1);
  return text;
}

void RaiseError(uint16_t line, uint16_t column, std::string text) {
  RaiserState &s = State();
  if (!s.switches.enabled)
    return;
  // Set before any throw, so ErrorOccurred reports the error even when throwAll ends the call.
  s.errorOccurred = true;
  if (s.switches.throwAll)
    throw xWatch(text, kModule, __LINE__);
  // A true result from RecordRaisedError ends the compile with xCCErrOvflo.
  if (RecordRaisedError(line, column, text))
    throw xCCErrOvflo(kModule, __LINE__);
}

void RefusedFileErrorAt(uint16_t line, uint16_t column, const std::string &path, plat::ReadFault fault) {
  switch (fault) {
  case plat::ReadFault::kMissing: CompileErrorAtLine<kMsgSourceMissing>(line, column, path); break;
  case plat::ReadFault::kNotRegular: CompileErrorAtLine<kMsgSourceNotRegular>(line, column, path); break;
  case plat::ReadFault::kTooLarge: CompileErrorAtLine<kMsgSourceTooLarge>(line, column, path); break;
  default: CompileErrorAtLine<kMsgSourceNotReadable>(line, column, path); break;
  }
}

// Unlike RaiseError it ignores the enabled switch; only the first fatal error is recorded, and
// every call throws.
void RaiseFatal(uint16_t line, uint16_t column, std::string text) {
  RaiserState &s = State();
  s.errorOccurred = true;
  if (s.switches.throwAll)
    throw xWatch(text, kModule, __LINE__);
  if (!s.fatalRaised) {
    s.fatalRaised = true;
    RecordRaisedError(line, column, text);
  }
  throw xCCErrOvflo(kModule, __LINE__);
}

void RaiseWarning(int level, std::string text) {
  RaiseWarningAt(level, CurrentSourceLine(), CurrentSourceColumn(), std::move(text));
}

void RaiseWarningAt(int level, uint16_t line, uint16_t column, std::string text) {
  RaiserState &s = State();
  // Level 0 is checked against the trivial switch and any other level against the serious one.
  if (!s.switches.enabled || (level ? !s.switches.serious : !s.switches.trivial))
    return;
  if (s.switches.throwAll)
    throw xWatch(text, kModule, __LINE__);
  RecordCompileWarning(level, line, column, text);
}

void ResetDiagnosticRaisers() { State() = RaiserState(); }

} // namespace tsw
