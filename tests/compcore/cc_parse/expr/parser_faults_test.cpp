#include "compcore/parser_fixture.h"
#include "DLGLexer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/xerr.h"

namespace tsw::test {
namespace {

// The support library's panics end the program; ours must throw instead.
TEST(ParserFaults, PanicsThrowInsteadOfLeavingTheProgram) {
  RecordingHooks hooks;
  StringParserBlackBox box(hooks);
  EXPECT_THROW(box.parser().panic("test"), xInternal);
  // A lexer with no token to fill panics, and its panic reaches the parser's.
  box.lexer().setToken(nullptr);
  DLGStringInput input("a)");
  box.lexer().setInputStream(&input);
  EXPECT_THROW(box.lexer().getToken(), xInternal);
}

TEST(ParserFaults, NodesOfFailedParsesAreFreedWithTheBox) {
  RecordingHooks hooks;
  StringParserBlackBox box(hooks);
  // Most statements fail this grammar: the nodes made on the way are kept
  // by the box, not lost (a LeakSanitizer run checks they are freed).
  EXPECT_EQ(box.RunExpressionParser("a = b + c * d : e)"), nullptr);
  EXPECT_GT(box.nodeCount(), 0u);
}

class ThrowingHooks : public RecordingHooks {
public:
  void setDeclarationSpecifiers(uint32_t, uint32_t, uint32_t) override {
    throw std::runtime_error("stop at first error");
  }
};

TEST(ParserFaults, AnExceptionThroughTheParseReleasesTheBox) {
  ThrowingHooks hooks;
  EXPECT_THROW(
      {
        StringParserBlackBox box(hooks);
        box.RunExpressionParser("a + sizeof(int) * b)");
      },
      std::runtime_error);
  // Nothing of the failed box is left installed: a new parse works.
  RecordingHooks quiet;
  StringParserBlackBox box(quiet);
  ASSERT_NE(box.RunExpressionParser("a)"), nullptr);
}

// A parse ends at its first error and reads nothing after it: the lexer's
// line count shows how far it read. A line of many errors is then read once
// by all its parses together, not to its end by each of them.
TEST(ParserFaults, AFailedParseReadsNoFurtherThanItsFirstError) {
  const std::string rest = std::string(100, '\n') + "b)";
  const struct {
    const char *what;
    std::string text;
  } cases[] = {
      {"a syntax error", "a + : c d" + rest},
      {"a syntax error inside brackets", "(a + : c d" + rest + ")"},
      {"a character no token starts with", "a + @" + rest},
      {"an escape the lexer does not know", "a + \"\\q\"" + rest},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RecordingHooks hooks;
    StringParserBlackBox box(hooks);
    EXPECT_EQ(box.RunExpressionParser(c.text.c_str()), nullptr);
    EXPECT_EQ(box.parser().syntaxErrors(), 1);
    EXPECT_EQ(box.lexer().line(), 1);
  }
}

TEST(ParserFaults, TextsGoToTheOutputNotToTheConsole) {
  RecordingHooks hooks;
  CapturedOutput output;
  StringParserBlackBox box(hooks, &output);
  // A lexical error is reported and ends the text: the parse fails there.
  EXPECT_EQ(box.RunExpressionParser("sizeof(int (*)(void)) + a..b)"), nullptr);
  EXPECT_NE(output.text.find("parameter scope:\n"), std::string::npos);
  EXPECT_NE(output.text.find("invalid token"), std::string::npos);
  output.text.clear();
  EXPECT_EQ(box.RunExpressionParser("sizeof(const const int))"), nullptr);
  EXPECT_EQ(output.text, "line 1: multiple type qualifier before 'int'\n");
}

TEST(ParserFaults, WithoutOutputTheTextsAreDropped) {
  RecordingHooks hooks;
  StringParserBlackBox box(hooks);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  box.RunExpressionParser("sizeof(int (*)(void)) + a..b)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
} // namespace tsw::test
