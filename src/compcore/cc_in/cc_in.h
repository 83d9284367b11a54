#pragma once

#include "compcore/cc_in/cc_lines.h"
#include "compcore/cc_in/diagnostic_raisers.h"
#include "compcore/cc_in/source_cursor.h"

#include <cstddef>
#include <cstdint>

// Source input: physical lines become logical lines (comments removed,
// blanks folded, continuations joined), every character keeping the source
// line and column it came from; the whole input state a parser goes back to.
namespace tsw {

constexpr size_t kMaxLineBytes = 65532; // a logical line or expansion past this ends the compile

// Source languages of the input.
enum : uint16_t { kLangAsm = 0, kLangC = 1, kLangCInAsm = 2 };

extern uint16_t SourceLanguageMode;

// Reads the next physical lines into the current logical line; the cursor
// goes to its start. When a line is held back (read ahead by the macro
// expander) it is taken instead.
void ReadLogicalLine();
void HoldBackLogicalLine(LogicalLineBuffer line);
// Drops what was read ahead, before the line sources are repositioned.
void ForgetPendingInput();

void DiscardCurrentLine();
// After the text: what is reported from here on (a missing main, names
// left undefined) stands at `line`.
void PlaceInputAfterText(uint16_t line);

// How ReadConstantValue reports a missing constant.
enum class ConstantSeverity { kFatal, kError, kTrivialWarning };
// The numeric constant at the cursor (after blanks); 427 and 0 when none
// stands there (an identifier is never taken for one).
int32_t ReadConstantValue(ConstantSeverity severity);

// The input state a statement snapshot or a loop's re-read of its condition
// returns to: the logical line with the cursor, and where the line source
// goes on after it.
struct InputState {
  LogicalLineBuffer line;
  size_t cursor = 0;
  bool endOfInput = false;
  SourcePosition next;
};
// The whole input state, and going back to it; false when the line source
// cannot be positioned back.
InputState MarkInput();
bool RestoreInput(const InputState &mark);

void ResetSourceInputModule();

} // namespace tsw
