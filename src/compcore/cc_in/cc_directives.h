#pragma once

#include "compcore/cc_in/directive_services.h"

#include <cstddef>
#include <cstdint>

// Conditional compilation and the preprocessor's directives. Every logical
// line passes ProcessConditionalDirective (false groups dropped) and then
// ProcessDirective (directives carried out, other lines macro-expanded); a
// read that goes on past the end of a line goes through both.
namespace tsw {

constexpr int kMaxConditionDepth = 2047;
constexpr size_t kMaxKillName = 32;
enum ConditionState : uint8_t { kCondActive = 1, kCondWaiting = 2, kCondDone = 3 };

void ProcessConditionalDirective();
void ProcessDirective();
// Reads the next active line (conditional filter and directives) and puts
// the cursor at its start.
void ReadNextLineAndRewind();
// Blanks and line ends up to the next character of program text, reading
// further lines (and their directives) unless the reading is held to one
// line or the input has ended.
int SkipBlanksAcrossLines();
// The character at the cursor, handed to the bracket checker, after reading
// on to the next line when this one is used up; 0 when nothing is left.
char NextInputChar();
void PushCondition(uint8_t state);
int ConditionDepth();

// Starts the per-file bookkeeping of conditional groups on the line
// sources: an unclosed group is reported at the end of its file.
void InstallConditionalFileHooks();
void ResetDirectivesModule();

} // namespace tsw
