#include "compcore/program_compile_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A control byte in a program (a zero byte the editor kept, a stray escape
// from a terminal) is an error where it stands, and the text after it is
// compiled as if a blank stood there: nothing after it goes unread.
namespace tsw::testing {
namespace {

class ControlBytes : public ProgramCompileTest {
protected:
  void SetUp() override {
    ProgramCompileTest::SetUp();
    texts_.ShowNumberAndArguments(kMsgStrayControlByte);
  }
  // Every record of the last compile as "line:column:text", in order.
  static std::vector<std::string> Placed() {
    std::vector<std::string> out;
    for (const sError *e = ErrorListHead(); e; e = e->next)
      out.push_back(std::to_string(e->line) + ":" + std::to_string(e->column) + ":" + e->text);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// "@" in a program stands for the byte.
std::string WithByteAt(const std::string &program, char byte) {
  std::string out = program;
  std::replace(out.begin(), out.end(), '@', byte);
  return out;
}

// The 1-based line and column of the first "@".
std::string PositionOfMark(const std::string &program) {
  const size_t at = program.find('@');
  const size_t lineStart = program.rfind('\n', at);
  const size_t line = size_t(std::count(program.begin(), program.begin() + long(at), '\n')) + 1;
  const size_t column = lineStart == std::string::npos ? at + 1 : at - lineStart;
  return std::to_string(line) + ":" + std::to_string(column);
}

struct Case {
  const char *what;
  std::string program;
  char byte;
};

TEST_F(ControlBytes, EachIsAnErrorWhereItStandsAndTheRestCompilesAsAfterABlank) {
  const Case cases[] = {
      {"a zero byte between two statements", "main()\n{\n  int r;\n  r = 1;@ no_such_symbol = 2;\n}\n", '\0'},
      {"a zero byte inside a statement that goes on on the next line",
       "main()\n{\n  int r;\n  r = @ no_such_symbol;\n  5;\n}\n", '\0'},
      {"an escape inside a name", "main()\n{\n  int ab;\n  a@b = 1;\n}\n", '\x1B'},
      {"a delete after a division sign", "main()\n{\n  int r;\n  r = 4 /@ 2;\n  r = q;\n}\n", '\x7F'},
      {"a byte after a backslash", "main()\n{\n  int r;\n  r = 1 \\@;\n}\n", '\x01'},
      {"a byte in a directive", "#define N 1@2\nmain()\n{\n  int r;\n  r = N;\n}\n", '\x1F'},
      {"a zero byte in a string", "main()\n{\n  char *p;\n  p = \"a@b\";\n}\n", '\0'},
      {"a zero byte in a character constant", "main()\n{\n  char c;\n  c = '@';\n}\n", '\0'},
      // The macro call's look-ahead reads the line, gives up, and the line
      // is read again: its byte is one error.
      {"a byte on a line read twice", "#define f(x) x\nmain()\n{\n  int i;\n  i = f\n(@ i;\n  i = 2;\n}\n", '\x02'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t status = Compile(WithByteAt(c.program, c.byte));
    std::vector<std::string> found = Placed();
    EXPECT_TRUE(status & kCompileFailedBit);
    Compile(WithByteAt(c.program, ' '));
    std::vector<std::string> expected = Placed();
    expected.push_back(PositionOfMark(c.program) + ":E|PROG.C|" + std::to_string(kMsgStrayControlByte) + " " +
                       std::to_string(static_cast<unsigned char>(c.byte)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

TEST_F(ControlBytes, CommentsHoldAnyAndLiteralsAnyButZero) {
  const Case cases[] = {
      {"a zero byte in a block comment", "main()\n{\n  int r;\n  r = 1; /* @ */ r = 2;\n}\n", '\0'},
      {"a zero byte in a line comment", "main()\n{\n  int r;\n  r = 1; // @ r = q;\n}\n", '\0'},
      {"an escape in a string", "main()\n{\n  char *p;\n  p = \"@[2J\";\n}\n", '\x1B'},
      {"a byte in a character constant", "main()\n{\n  char c;\n  c = '@';\n}\n", '\x01'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Compile(WithByteAt(c.program, c.byte)) & kCompileFailedBit);
    EXPECT_EQ(Placed(), std::vector<std::string>{});
  }
}

} // namespace
} // namespace tsw::testing
