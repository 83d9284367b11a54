/*
 * Checks that the editor's character rules follow the compiler: the same rules object answers
 * differently once a compiler with its own character hooks is assembled.
 */
#include "gui/editor/compiler_char_rules.h"

#include <gtest/gtest.h>

#include "compcore/cc_go/compile.h"

namespace tsw {
namespace {

TEST(CompilerCharRules, WordsAndLeadBytesAreTheCompilers) {
  CompilerCharRules rules;
  struct Case {
    uint8_t byte;
    bool word;
  } cases[] = {{'a', true}, {'Z', true}, {'7', true}, {'_', true}, {' ', false}, {'.', false}, {'(', false}};
  for (const Case &c : cases)
    EXPECT_EQ(rules.IsWordChar(c.byte), c.word) << c.byte;
  EXPECT_FALSE(rules.IsLeadByte(0x81)) << "English has no lead bytes";
  // The hooks return int, nonzero for yes; 0x81 becomes a lead byte and '$' a letter.
  AssembleCompiler({.characters = {.leadByte = [](int byte) { return int(byte == 0x81); },
                                   .extraLetter = [](int byte) { return int(byte == '$'); }}});
  EXPECT_TRUE(rules.IsLeadByte(0x81));
  EXPECT_TRUE(rules.IsWordChar('$')) << "a letter the language adds";
  // Restores the default compiler, so later tests do not see these hooks.
  ResetCompiler();
}

} // namespace
} // namespace tsw
