/*
 * Tests loading a language module from disk, serving its texts through the resource-text lookup,
 * and the catalogue compiler that turns a NUMBER<TAB>TEXT file into C++ source. Each test that
 * loads a module installs it with SetMessageTexts and removes it before returning, and the fixture
 * resets the message-text module on both sides of each test. The compiler tests run the built
 * tsw_stringgen program through the shell in a temporary directory, then check its exit status,
 * its standard error and whether out.cpp was written.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/langmodule.h"
#include "foundation/restext.h"
#include "lang/langabi.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "support/tempdir.h"

namespace tsw {
namespace {
using testing::TempDir;

// Where the built programs and modules are: the test's own directory when
// it is run by hand.
std::string BuildBin() {
  // When TSW_BUILD_BIN is set it is used as given; otherwise the directory of the running test
  // program is used.
  const char *bin = std::getenv("TSW_BUILD_BIN");
  return bin ? bin : plat::ProgramDirectory();
}

class LangModuleTest : public ::testing::Test {
protected:
  void SetUp() override { ResetMessageTextModule(); }
  void TearDown() override { ResetMessageTextModule(); }
};

TEST(LanguageModuleFileTest, MapsTheStoredNameToAFileBesideTheProgram) {
  // A stored .DLL name in any case is lowered and becomes libtsw_<name>.so in the given directory.
  // A name already ending in .so is kept unchanged, with or without a path, so a bare libmine.so
  // is not joined to the directory.
  EXPECT_EQ(LanguageModuleFile("ENGLISH.DLL", "/opt/tsw"), "/opt/tsw/libtsw_english.so");
  EXPECT_EQ(LanguageModuleFile("Japanese.dll", "/opt/tsw"), "/opt/tsw/libtsw_japanese.so");
  EXPECT_EQ(LanguageModuleFile("/x/y/libmine.so", "/opt/tsw"), "/x/y/libmine.so");
  EXPECT_EQ(LanguageModuleFile("libmine.so", "/opt/tsw"), "libmine.so");
}

TEST_F(LangModuleTest, EnglishModuleFromTheBuildTreeServesItsTexts) {
  std::string error;
  std::unique_ptr<LanguageModule> english = LanguageModule::Load("ENGLISH.DLL", BuildBin(), &error);
  ASSERT_TRUE(english) << error;
  SetMessageTexts(english.get());
  // An id the module lacks gives nullptr from Find but an empty string, not nullptr, from
  // GetResourceString.
  EXPECT_STREQ(GetResourceString(lang::kLanguageMarkId), lang::kEnglishMark);
  EXPECT_EQ(english->Find(0xFFFFFFF0u), nullptr);
  EXPECT_STREQ(GetResourceString(0xFFFFFFF0u), "");
  // Escapes in the catalogue arrive as their characters.
  std::string note = plat::FormatText(GetResourceString(5080), 18, 58181);
  EXPECT_EQ(note.front(), '\n');
  EXPECT_NE(note.find("12:E345"), std::string::npos) << note;
  // Symbol looks up an exported entry point by name and gives nullptr when there is none.
  EXPECT_EQ(english->Symbol("no_such_entry_point"), nullptr);
  SetMessageTexts(nullptr);
}

// A bracket report names the bracket it is about: a user looking for an
// unclosed '(' must not be sent after a '['.
TEST_F(LangModuleTest, EnglishBracketReportsNameTheirBracket) {
  std::string error;
  std::unique_ptr<LanguageModule> english = LanguageModule::Load("ENGLISH.DLL", BuildBin(), &error);
  ASSERT_TRUE(english) << error;
  SetMessageTexts(english.get());
  const struct {
    unsigned number;
    const char *text;
  } reports[] = {
      {464, "'/*' comment not closed"}, {2085, "'(' not closed"},
      {2086, "')' without '('"},         {2087, "'{' not closed"},
      {2088, "'}' without '{'"},         {2089, "']' without '['"},
      {2090, "'[' not closed"},          {2091, "'#asm' without '#endasm'"},
      {2094, "'*/' without '/*'"},       {2095, "'#endasm' without '#asm'"},
  };
  for (const auto &report : reports) {
    // A text may carry a help part after a \a\a pair, and only the part before it is compared.
    // With no pair, find gives npos and substr keeps the whole text.
    const std::string text = GetResourceString(report.number);
    EXPECT_EQ(text.substr(0, text.find("\a\a")), report.text) << report.number;
  }
  SetMessageTexts(nullptr);
}

TEST_F(LangModuleTest, ModuleThatCannotBeLoadedIsReported) {
  TempDir dir;
  // The file exists but is not a shared library, so its load fails differently from the missing
  // one. Both failures must name the file looked for.
  std::ofstream(dir.path() + "/libtsw_broken.so") << "not a shared library";
  struct Case {
    const char *name;
    const char *expect;
  } cases[] = {{"MISSING.DLL", "libtsw_missing.so"}, {"BROKEN.DLL", "libtsw_broken.so"}};
  for (const Case &c : cases) {
    std::string error;
    EXPECT_EQ(LanguageModule::Load(c.name, dir.path(), &error), nullptr);
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
  // A null error pointer is accepted; the load still gives nullptr.
  EXPECT_EQ(LanguageModule::Load("MISSING.DLL", dir.path(), nullptr), nullptr);
}

// Runs the catalogue compiler on `catalogue`; gives its exit status and
// what it said.
int RunStringGen(const TempDir &dir, const std::string &catalogue, std::string &said) {
  std::string in = dir.path() + "/strings.txt";
  std::ofstream(in, std::ios::binary) << catalogue;
  std::string err = dir.path() + "/err.txt";
  // Each path is wrapped in single quotes for the shell, and standard error goes to err.txt so the
  // messages can be read back after the run.
  std::string cmd = "'" + BuildBin() + "/tsw_stringgen' '" + in + "' '" + dir.path() +
                    "/out.cpp' 2>'" + err + "'";
  int status = std::system(cmd.c_str());
  std::ifstream errIn(err);
  said.assign(std::istreambuf_iterator<char>(errIn), std::istreambuf_iterator<char>());
  // A run that does not end by exit, such as one killed by a signal, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LangModuleTest, CatalogueCompilerRefusesBadLinesClearly) {
  TempDir dir;
  struct Case {
    const char *catalogue;
    const char *message;
  } cases[] = {
      {"1\tone\n2\ttwo\n1\tagain\n", "strings.txt:3: message 1 is already defined at line 1"},
      {"# note\n\n5\tbad \\q here\n", "strings.txt:3: bad escape \\q"},
      {"7\tcut \\\n", "strings.txt:1: a backslash ends the text"},
      {"8\tzero \\x00\n", "strings.txt:1: a text cannot hold a zero byte"},
      {"text without number\n", "strings.txt:1: expected NUMBER<TAB>TEXT"},
      {"99999999999\tbig\n", "strings.txt:1: message number 99999999999 is too large"},
  };
  for (const Case &c : cases) {
    std::string said;
    EXPECT_EQ(RunStringGen(dir, c.catalogue, said), 1) << c.catalogue;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    // The directory is shared by all cases, so each failing run must leave no out.cpp behind.
    EXPECT_FALSE(std::ifstream(dir.path() + "/out.cpp").good());
  }
}

TEST_F(LangModuleTest, CatalogueCompilerWritesEscapedLiterals) {
  TempDir dir;
  std::string said;
  // The \r before \n checks that a CRLF ending is dropped. \x41 and \101 both become A, \a becomes
  // \007, \t becomes \011 and ? is written as \077. The empty text after the tab for entry 1 is
  // allowed.
  ASSERT_EQ(RunStringGen(dir, "2\ta\\a\\aHelp \\\"q\\\" \\x41\\101\\t?\r\n1\t\n", said), 0) << said;
  std::ifstream out(dir.path() + "/out.cpp");
  std::string src((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_NE(src.find("{1u, \"\"}"), std::string::npos) << src;
  EXPECT_NE(src.find("{2u, \"a\\007\\007Help \\\"q\\\" AA\\011\\077\"}"), std::string::npos) << src;
  // Entry 1 comes out before entry 2 although the catalogue lists 2 first.
  EXPECT_LT(src.find("{1u,"), src.find("{2u,"));
}

} // namespace
} // namespace tsw
