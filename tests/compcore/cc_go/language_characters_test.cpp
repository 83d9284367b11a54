#include "compcore/cc_stab/cc_stab.h"
#include "compcore/program_compile_fixture.h"
#include "foundation/langmodule.h"
#include "support/buildbin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tsw::testing {
namespace {

// A program of a double-byte language: a name with a letter the language
// adds, a string whose character's second byte is a backslash, and a
// comment in which a character's second byte stands where a "*" would end
// it.
constexpr const char *kProgram = "const char kanji[] = \"\x95\\\";\n"
                                 "/* \x81*/ not code */\n"
                                 "int cost$;\n"
                                 "main() {\n"
                                 "  cost$ = sizeof(kanji);\n"
                                 "}\n";

// The language module's characters, handed to the compiler's assembly,
// are the ones its compile reads by.
class LanguageCharactersCompile : public ProgramCompileTest {
protected:
  void SetUp() override {
    ProgramCompileTest::SetUp();
    std::string error;
    module = LanguageModule::Load("IMEONLY.DLL", BuildBin(), &error);
    ASSERT_NE(module, nullptr) << error;
  }
  std::unique_ptr<LanguageModule> module;
};

TEST_F(LanguageCharactersCompile, ANameWithAnAddedLetterAndDoubleByteTextCompile) {
  EXPECT_NE(Compile(kProgram) & kListHoldsErrors, 0) << "English reads none of it as the language does";

  Assemble({.characters = module->Characters()});
  EXPECT_EQ(Compile(kProgram), 0) << ::testing::PrintToString(Records());
  EXPECT_NE(LookupSymbol("cost$", false, SymbolTableId::kGlobal), nullptr);
  const SymbolRecord *kanji = LookupSymbol("kanji", false, SymbolTableId::kGlobal);
  ASSERT_NE(kanji, nullptr);
  uint8_t bytes[3] = {};
  ASSERT_TRUE(ReadEmittedBytes(Addr24FromLong(kanji->address), 3, bytes));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{0x95, 0x5C, 0}));
}

// A double-byte character whose second byte is a quote, a backslash, a
// bracket or a ";" stays one character wherever the compile reads it: in a
// token skipped after an error, after a word that ends where it begins, in
// an assembly name and in an assembly string.
TEST_F(LanguageCharactersCompile, ADoubleByteCharacterStaysWholeInEveryScanner) {
  struct Case {
    const char *name;
    std::string program;
    // For a program with errors: the same program with its double-byte
    // character spelt in plain letters, which the compile must recover
    // from alike.
    std::string plainTwin = {};
    std::vector<uint8_t> inMain = {}; // bytes main's code holds
    const char *addressOf = nullptr;  // else main loads this variable's address
  };
  const std::string main = "#nodebug\nroot void main(void) {\n";
  const std::string useY = "int y;\n" + main + "  y = 1;\n}\n";
  const Case cases[] = {
      {"a skipped token ending in a quote", "1x\x81\" " + useY, "1xzz " + useY},
      {"a skipped token ending in a backslash", "1x\x81\\ " + useY, "1xzz " + useY},
      {"a skipped token ending in a bracket", "1x\x81[ " + useY, "1xzz " + useY},
      {"a keyword's letters before a character", main + "  int if\x81(;\n  if\x81( = 1;\n}\n"},
      {"an assembly name ending in a bracket",
       "char tab\x81[;\n" + main + "#asm\n  ld hl,tab\x81[\n#endasm\n}\n",
       "",
       {},
       "tab\x81["},
      {"an assembly name ending in a comment's mark",
       "char tab\x81;;\n" + main + "#asm\n  ld hl,tab\x81;\n#endasm\n}\n",
       "",
       {},
       "tab\x81;"},
      {"an assembly string ending in a backslash",
       main + "#asm\n  db \"\x95\\\", 1\n#endasm\n}\n",
       "",
       {0x95, 0x5C, 0x01}},
      {"an assembly string with a quote in a character",
       main + "#asm\n  db \"\x95\"x\"\n#endasm\n}\n",
       "",
       {0x95, 0x22, 'x'}},
  };
  Assemble({.characters = module->Characters()});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.plainTwin.empty()) {
      Compile(c.plainTwin);
      const std::vector<unsigned> recovered = Messages();
      ASSERT_FALSE(recovered.empty());
      Compile(c.program);
      EXPECT_EQ(Messages(), recovered) << ::testing::PrintToString(Records());
      EXPECT_NE(LookupSymbol("y", false, SymbolTableId::kGlobal), nullptr) << "the declaration after the token";
      continue;
    }
    Compile(c.program);
    EXPECT_EQ(Messages(), std::vector<unsigned>{}) << ::testing::PrintToString(Records());
    const std::vector<uint8_t> code = FunctionCode("main").code;
    std::vector<uint8_t> expected = c.inMain;
    if (c.addressOf) {
      const SymbolRecord *variable = LookupSymbol(c.addressOf, false, SymbolTableId::kGlobal);
      ASSERT_NE(variable, nullptr);
      const uint16_t address = Addr24FromLong(variable->address).logical;
      constexpr uint8_t kLoadHl = 0x21;
      expected = {kLoadHl, uint8_t(address), uint8_t(address >> 8)};
    }
    EXPECT_NE(std::search(code.begin(), code.end(), expected.begin(), expected.end()), code.end())
        << ::testing::PrintToString(code);
  }
}

} // namespace
} // namespace tsw::testing
