#include "foundation/langmodule.h"
#include "foundation/msgcatalog.h"
#include "foundation/msgsig.h"
#include "foundation/restext.h"
#include "lang/langabi.h"
#include "platform/format.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <type_traits>

namespace tsw {
namespace {

std::string BuildBin() {
  const char *bin = std::getenv("TSW_BUILD_BIN");
  return bin ? bin : plat::ProgramDirectory();
}

class EnglishCatalogue : public ::testing::Test {
protected:
  void SetUp() override {
    ResetMessageTextModule();
    std::string error;
    english = LanguageModule::Load("ENGLISH.DLL", BuildBin(), &error);
    ASSERT_TRUE(english) << error;
    SetMessageTexts(english.get());
  }
  void TearDown() override { ResetMessageTextModule(); }
  std::string Text(unsigned id) { return GetResourceString(id); }

  std::unique_ptr<LanguageModule> english;
};

TEST_F(EnglishCatalogue, EveryTextFitsItsSignatureAndNoneIsMissing) {
  std::vector<std::string> problems = CheckLanguageModule([&](unsigned id) { return english->Find(id); });
  for (const std::string &p : problems)
    ADD_FAILURE() << p;
}

TEST_F(EnglishCatalogue, TextsTheProgramLooksInto) {
  EXPECT_EQ(Text(lang::kLanguageMarkId), lang::kEnglishMark);
  // The message window picks its rows by these words.
  EXPECT_EQ(Text(739), "ERROR");
  EXPECT_NE(Text(809).find("ERROR"), std::string::npos);
  EXPECT_NE(Text(743).find("WARNING"), std::string::npos);
  // Titles go into 40-character buffers, 32 where the driver uses them.
  EXPECT_LE(Text(5000).size(), 32u);
  EXPECT_LE(Text(5001).size(), 32u);
  EXPECT_LE(plat::FormatText(Text(4028), "C:\\TSW\\LIB.DIR").size(), 64u);
  EXPECT_LE(plat::FormatText(Text(5079), 0x12, 0xE345).size(), 64u);
  EXPECT_LE(plat::FormatText(Text(5080), 0x12, 0xE345).size(), 64u);
  for (unsigned id : {5021u, 5022u, 5023u, 5146u, 5147u, 5148u}) {
    const MessageSignature *s = FindMessageSignature(id);
    ASSERT_NE(s, nullptr) << id;
    ASSERT_EQ(s->argCount, 1) << id;
    EXPECT_EQ(s->args[0], ArgKind::kText) << id;
  }
}

// F1 on a message in the message window shows its help part, so every
// message a compile can list carries one, whole within the error list's
// bound on a record's text with the longest file name in front of it and
// arguments of a long name each.
TEST_F(EnglishCatalogue, EveryCompileDiagnosticCarriesItsHelp) {
  constexpr size_t kSplitBound = 1023;
  constexpr size_t kArgumentRoom = 64;
  const std::string prefix = plat::FormatText(Text(809), std::string(255, 'n'), "");
  for (const MessageSignature &s : kMessageSignatures) {
    if (!IsCompileDiagnostic(s.id))
      continue;
    const std::string text = Text(s.id);
    const size_t pair = text.find("\a\a");
    ASSERT_NE(pair, std::string::npos) << s.id << ": no help part in \"" << text << '"';
    EXPECT_NE(text.find_first_not_of(" ", pair + 2), std::string::npos) << s.id << ": empty help";
    EXPECT_EQ(text.find("\a\a", pair + 2), std::string::npos) << s.id << ": two help parts";
    EXPECT_LT(prefix.size() + text.size() + s.argCount * kArgumentRoom, kSplitBound) << s.id;
  }
  // The image file that the link cannot create is a compile error with the
  // file boxes' text.
  EXPECT_TRUE(IsCompileDiagnostic(5023));
  EXPECT_FALSE(IsCompileDiagnostic(5021));
}

TEST_F(EnglishCatalogue, AMissingCharacterIsNamed) {
  const std::string text = FormatMessage<2051>(';');
  EXPECT_EQ(text.substr(0, text.find("\a\a")), "';' expected");
}

template <unsigned Id, class... A>
concept Formattable = requires(A... args) { FormatMessage<Id>(args...); };

// Call sites with the wrong arguments do not compile.
static_assert(Formattable<493, const char *>);
static_assert(Formattable<562, std::string, int>);
static_assert(!Formattable<493>);                  // too few
static_assert(!Formattable<493, int>);             // a number for a name
static_assert(!Formattable<562, const char *, const char *>);
static_assert(!Formattable<140, const char *>);    // 140 takes two
static_assert(!Formattable<3, int>);               // no such message

// Only a compile diagnostic is made into one, whose raisers take nothing
// else: a message added without a compile use fails to compile there.
template <unsigned Id, class... A>
concept DiagnosticFormattable = requires(A... args) { FormatDiagnostic<Id>(args...); };
static_assert(DiagnosticFormattable<493, const char *>);
static_assert(DiagnosticFormattable<2051, char>);
static_assert(!DiagnosticFormattable<129, const char *>); // a box's text
static_assert(!DiagnosticFormattable<493>);               // too few
static_assert(std::is_same_v<decltype(Plain<408>()), PlainDiagnostic>);
static_assert(std::is_same_v<decltype(Plain<4014>()), PlainMessage>);

TEST_F(EnglishCatalogue, TypedFormattingFillsTheArgumentsIn) {
  EXPECT_EQ(FormatMessage<493>("counter"), plat::FormatText(Text(493), "counter"));
  EXPECT_NE(FormatMessage<562>(")", 12).find("12"), std::string::npos);
}

TEST(MessageChecker, CatchesTextsThatDisagreeWithTheirCallers) {
  const MessageSignature nameAndLine{562, MessageUse::kCompileError, {ArgKind::kText, ArgKind::kInt}};
  struct Case {
    const char *text;
    size_t problems;
  } cases[] = {
      {"'%s' does not match line %d", 0},
      {"%-10s at %i\a\ahelp 100%%", 0},
      {"line %d: '%s'", 2},          // the two kinds swapped
      {"'%s' does not match", 1},   // one argument too few
      {"%s %d %d", 1},              // one too many
      {"%s %ld", 1},                // long where an int is given
      {"%s %*d", 2},                // a star width: unknown kind, and one argument short
      {"%s %d 50% off", 1},         // "% o" is a conversion
      {"%s %d %", 1},               // a stray '%'
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckMessageText(nameAndLine, c.text).size(), c.problems) << c.text;
}

TEST(MessageChecker, ModuleCheckReportsMissingAndStrayNumbers) {
  std::map<unsigned, const char *> texts;
  for (const MessageSignature &s : kMessageSignatures)
    texts[s.id] = s.argCount ? "%s" : "fixed";
  texts.erase(493);     // missing
  texts[4] = "stray";   // not in the catalogue
  texts[140] = "%d %d"; // wrong kinds
  auto find = [&](unsigned id) -> const char * {
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : it->second;
  };
  std::vector<std::string> problems = CheckLanguageModule(find);
  auto said = [&](const std::string &start) {
    return std::any_of(problems.begin(), problems.end(), [&](const std::string &p) { return p.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(said("493: no text"));
  EXPECT_TRUE(said("4: not in the catalogue"));
  EXPECT_TRUE(said("140: argument 1"));
}

TEST(MessageChecker, CatalogueIsSortedAndUnique) {
  for (size_t i = 1; i < std::size(kMessageSignatures); ++i)
    EXPECT_LT(kMessageSignatures[i - 1].id, kMessageSignatures[i].id);
  EXPECT_EQ(FindMessageSignature(3), nullptr);
  ASSERT_NE(FindMessageSignature(4027), nullptr);
  EXPECT_EQ(FindMessageSignature(4027)->argCount, 3);
}

} // namespace
} // namespace tsw
