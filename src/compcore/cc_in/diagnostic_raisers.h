#pragma once

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_in/source_cursor.h"
#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "platform/format.h"
#include "platform/readfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The diagnostics of the source: errors and warnings raised at the cursor's
// source position or at a given one, filed in the error list unless the
// compile switched them off.
namespace tsw {

struct DiagnosticSwitches {
  bool enabled = true;
  bool serious = true;
  bool trivial = true;
  bool throwAll = false; // editor-source (watch) compiles throw every diagnostic
};
DiagnosticSwitches &Diagnostics();
bool ErrorOccurred();

// The shared diagnostic buffer's size: every text is cut to it.
constexpr size_t kDiagnosticTextSize = 1024;
void RaiseError(uint16_t line, uint16_t column, std::string text);
[[noreturn]] void RaiseFatal(uint16_t line, uint16_t column, std::string text);
void RaiseWarning(int level, std::string text);
// The same at a line and column other than the current ones.
void RaiseWarningAt(int level, uint16_t line, uint16_t column, std::string text);

// The checked raisers. Each takes its message number as a template argument
// and the text's arguments after the position, so a call whose arguments do
// not fit the number's signature, or whose number is not a compile error
// (or warning) in the catalogue, does not compile:
//   CompileError<kMsgRedeclared>(name);
//   CompileWarningTrivial<kMsgSomething>();
template <unsigned Id>
inline constexpr bool kIsErrorMessage = CatalogueIndex(Id) != kNoCatalogueEntry &&
                                        (kMessageSignatures[CatalogueIndex(Id)].use == MessageUse::kCompileError ||
                                         kMessageSignatures[CatalogueIndex(Id)].use == MessageUse::kFatalError ||
                                         kMessageSignatures[CatalogueIndex(Id)].use == MessageUse::kAnySeverity);
template <unsigned Id, MessageUse Use>
inline constexpr bool kIsMessageOfUse = CatalogueIndex(Id) != kNoCatalogueEntry &&
                                        (kMessageSignatures[CatalogueIndex(Id)].use == Use ||
                                         kMessageSignatures[CatalogueIndex(Id)].use == MessageUse::kAnySeverity);

// The formatted text of a diagnostic, cut to the shared buffer's size.
std::string DiagnosticText(std::string text);

template <unsigned Id, class... A>
requires(kIsErrorMessage<Id> &&MessageCallFits<Id, A...>()) void CompileError(const A &...args) {
  RaiseError(CurrentSourceLine(), CurrentSourceColumn(), DiagnosticText(FormatMessage<Id>(args...)));
}
// Non-fatal error at a given position (the open #if of an unclosed group).
template <unsigned Id, class... A>
requires(kIsErrorMessage<Id> &&MessageCallFits<Id, A...>()) void CompileErrorAtLine(uint16_t line, uint16_t column,
                                                                                    const A &...args) {
  RaiseError(line, column, DiagnosticText(FormatMessage<Id>(args...)));
}
// Fatal: records and ends the compile.
template <unsigned Id, class... A>
requires(kIsErrorMessage<Id> &&MessageCallFits<Id, A...>())
    [[noreturn]] void CompileErrorAt(uint16_t line, uint16_t column, const A &...args) {
  RaiseFatal(line, column, DiagnosticText(FormatMessage<Id>(args...)));
}
template <unsigned Id, class... A>
requires(kIsErrorMessage<Id> &&MessageCallFits<Id, A...>()) [[noreturn]] void CompileErrorHere(const A &...args) {
  CompileErrorAt<Id>(CurrentSourceLine(), CurrentSourceColumn(), args...);
}
template <unsigned Id, class... A>
requires(kIsMessageOfUse<Id, MessageUse::kSeriousWarning> &&MessageCallFits<Id, A...>()) void CompileWarningSerious(
    const A &...args) {
  RaiseWarning(1, DiagnosticText(FormatMessage<Id>(args...)));
}
template <unsigned Id, class... A>
requires(kIsMessageOfUse<Id, MessageUse::kTrivialWarning> &&MessageCallFits<Id, A...>()) void CompileWarningTrivial(
    const A &...args) {
  RaiseWarning(0, DiagnosticText(FormatMessage<Id>(args...)));
}

// The same for a message chosen at run time; Plain<N>() checked it. Its
// text is a format too: a help part may hold "%%".
inline std::string PlainDiagnosticText(PlainDiagnostic m) {
  return DiagnosticText(plat::FormatText(GetResourceString(m.id)));
}
inline void CompileError(PlainDiagnostic m) {
  RaiseError(CurrentSourceLine(), CurrentSourceColumn(), PlainDiagnosticText(m));
}
[[noreturn]] inline void CompileErrorAt(uint16_t line, uint16_t column, PlainDiagnostic m) {
  RaiseFatal(line, column, PlainDiagnosticText(m));
}
[[noreturn]] inline void CompileErrorHere(PlainDiagnostic m) {
  CompileErrorAt(CurrentSourceLine(), CurrentSourceColumn(), m);
}
inline void CompileWarningSerious(PlainDiagnostic m) { RaiseWarning(1, PlainDiagnosticText(m)); }

// A file refused instead of read (any fault but kNone), named with the
// reason, at the given position; the compile goes on.
void RefusedFileErrorAt(uint16_t line, uint16_t column, const std::string &path, plat::ReadFault fault);

// Switches every diagnostic on again and forgets that one was raised.
void ResetDiagnosticRaisers();

} // namespace tsw
