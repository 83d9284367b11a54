#include "compcore/cc_stab/cc_stab.h"
#include "compcore/program_compile_fixture.h"
#include "foundation/langmodule.h"
#include "support/buildbin.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
} // namespace tsw::testing
