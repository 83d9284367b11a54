/*
 * Tests the figures the information dialog shows for the last compile: lines compiled, start and
 * end times, the span of root data and the end of root code. Each test writes a program to PROG.C
 * and compiles it to files through CompileFile, with a library directory naming the fixture's
 * runtime header, then reads LastCompileInformation. SetUp installs the stepping clock as the tick
 * source and TearDown removes it, so every reading during a compile is later than the one before.
 */
#include "compcore/cc_go/compile.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_go/compile_request.h"
#include "compcore/compiler_fixture.h"
#include "compcore/fixture_runtime.h"
#include "compcore/product_shell.h"
#include "platform/ticks.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace tsw::testing {
namespace {

// A clock that moves on at every reading, as a compile's clock does, so
// that its start and end are told apart; it remembers its last reading.
class SteppingClock : public plat::TickSource {
public:
  // From these values the first reading is 70250 and the second 70500.
  static constexpr uint32_t kStart = 70000, kStep = 250;
  // Each reading both advances the clock and records itself, so `last` always holds the compile's
  // final reading.
  uint32_t Now() override { return last = now += kStep; }
  // Sleeping moves the clock on without counting as a reading, so `last` is left unchanged.
  void Sleep(uint32_t ms) override { now += ms; }
  uint32_t now = kStart;
  uint32_t last = 0;
};

// The figures of the last compile that the information dialog shows, from
// a program compiled to files by the product's own compiler.
class CompileFigures : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    dir.Write("LIB.DIR", "LIB\\DEFAULT.H\n");
    dir.Write("LIB/DEFAULT.H", FixtureRuntimeLibrary());
    AssembleCompiler({.shell = &shell});
    ClearErrorList();
    plat::SetTickSource(&clock);
  }
  void TearDown() override {
    // Cleared before the fixture goes, so the platform keeps no pointer to this fixture's clock.
    plat::SetTickSource(nullptr);
    CompilerFixture::TearDown();
  }
  uint16_t Compile(const std::string &program) {
    shell.compilePath = dir.Write("PROG.C", program);
    // Cleared for each compile, so Records shows only this compile's diagnostics.
    ClearErrorList();
    return CompileFile(kCompileModeFiles);
  }
  TempDir dir;
  ProgramShell shell{dir};
  RecordedMessages &messages = shell.messages;
  SteppingClock clock;
};

TEST_F(CompileFigures, LinesAndTimesAreRecordedWhetherTheCompileSucceedsOrFails) {
  struct Case {
    const char *name;
    std::string program;
    bool fails;
  };
  const Case cases[] = {
      {"compiles", "int g;\n", false},
      {"compiles, four lines more", "int g;\n\n\n/* note */\nint h;\n", false},
      {"fails", "const int c;\n", true},
      {"fails, four lines more", "const int c;\n\n\n\nint h;\n", true},
  };
  // Each "more" case is checked against the case just before it, so the order of the cases
  // matters.
  uint32_t baseLines = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = clock.now;
    const uint16_t status = Compile(c.program);
    EXPECT_EQ((status & kCompileFailedBit) != 0, c.fails) << ::testing::PrintToString(Records());
    const CompileInformation &info = LastCompileInformation();
    EXPECT_GT(info.startMs, before) << "the start is read in this compile";
    EXPECT_GT(info.endMs, info.startMs);
    EXPECT_EQ(info.endMs, clock.last) << "the end is the compile's last reading";
    // The library headers and the prologue come with every compile; the
    // program's own lines are what differs.
    const bool longer = std::string(c.name).ends_with("more");
    // Each longer program has five lines against the shorter one's single line, so its count is
    // exactly four higher.
    if (!longer)
      baseLines = info.linesCompiled;
    else
      EXPECT_EQ(info.linesCompiled, baseLines + 4);
    EXPECT_GT(info.linesCompiled, 0u);
  }
}

TEST_F(CompileFigures, RootDataRunsFromTheLowestVariableToTheTopOfRootData) {
  struct Case {
    const char *program;
    unsigned bytes;
  };
  const Case cases[] = {{"extern int g;\n", 0}, {"int g;\n", 2}, {"int g;\nchar c;\nlong l;\n", 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    ASSERT_EQ(Compile(c.program), 0) << ::testing::PrintToString(Records());
    const CompileInformation &info = LastCompileInformation();
    // For int, char and long, 2 + 1 + 4 gives 7. With only an extern, the low end lies one above
    // the start, giving 0. The uint16_t cast keeps the difference within 16 bits.
    EXPECT_EQ(unsigned(uint16_t(info.rootVariableStart.logical - info.rootDataLow + 1)), c.bytes);
  }
}

TEST_F(CompileFigures, RootCodeEndsAtItsLastByte) {
  ASSERT_EQ(Compile("int g;\n"), 0) << ::testing::PrintToString(Records());
  const CompileInformation before = LastCompileInformation();
  // Allows an empty root code area, where the last byte lies one below the start.
  EXPECT_GE(before.rootCodeLast + 1, before.rootCodeStart.logical);
  ASSERT_EQ(Compile("int g;\nroot int f(int a) { return a + g; }\n"), 0) << ::testing::PrintToString(Records());
  const CompileInformation after = LastCompileInformation();
  EXPECT_EQ(after.rootCodeStart.logical, before.rootCodeStart.logical);
  EXPECT_GT(after.rootCodeLast, before.rootCodeLast) << "a function's code lies below the end";
  EXPECT_LT(after.rootCodeLast, after.codeEnd) << "the page rounding lies above the last byte";
}

} // namespace
} // namespace tsw::testing
