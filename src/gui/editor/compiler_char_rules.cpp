/*
 * Answers the panes' word-character and lead-byte questions with the compiler's own tests.
 */
#include "gui/editor/compiler_char_rules.h"

#include "compcore/cc_in/cc_in.h"

namespace tsw {

bool CompilerCharRules::IsWordChar(uint8_t byte) const { return IsIdentChar(char(byte)); }
bool CompilerCharRules::IsLeadByte(uint8_t byte) const { return tsw::IsLeadByte(char(byte)); }

} // namespace tsw
