// A program of the table that prints states its text; every build is held to
// it: SDCC's and cc65's, ours on the Z180 simulator (the run empties the
// kernel's stdio buffer at each handover, as the link does) and ours on the
// Corvid's concrete machine.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corvid_program_run.h"
#include "runner/cc65_oracle.h"
#include "runner/program_check.h"
#include "runner/results.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using testing::kSdccStartup;
using testing::OurBuildRequest;
using tsw::testing::TempDir;

TEST(StatedOutputTest, JoinsTheLiteralsOfItsCommentsWithTheirEscapes) {
  EXPECT_EQ(ReadStatedOutput("int r_a; /* expect 1 */\nvoid main(void) {}\n"), std::nullopt);
  EXPECT_EQ(ReadStatedOutput("/* prints \"a\\tb\\n\" */\nint r_a;\n/*prints \"\\\"q\\\" 100%\\\\\"*/\n"),
            "a\tb\n\"q\" 100%\\");
  // The length of 4 keeps the \0 in the expected string; a plain literal would end at it.
  EXPECT_EQ(ReadStatedOutput("/* prints \"\\x41\\102\\0z\" */"), std::string("AB\0z", 4));
  EXPECT_EQ(ReadStatedOutput("/* prints \"\" */"), "");
}

// The library's putchar hands the buffer over at each new line and when
// it holds 250 characters.
TEST(StatedOutputTest, TakesOneHandoverALineAndOneAFullBufferWithSomeToSpare) {
  // Handovers made for no output at all are the baseline, so each case counts only what its own
  // text adds.
  const unsigned spare = TakingOutputFor("").handovers;
  EXPECT_EQ(TakingOutputFor("a\nb\n").handovers, spare + 2);
  // Text with no new line and under 250 characters is never handed over.
  EXPECT_EQ(TakingOutputFor("no new line").handovers, spare);
  // The 250th character is the new line, so the full buffer and the line end take a single
  // handover, not two.
  EXPECT_EQ(TakingOutputFor(std::string(249, 'x') + "\n").handovers, spare + 1);
  // The buffer fills at 250 and at 500 characters; the last 100 stay in it.
  EXPECT_EQ(TakingOutputFor(std::string(600, 'x')).handovers, spare + 2);
}

// Lines, a line longer than the buffer and a last line without its new
// line, printed by a loop.
std::string PrintingProgram(const std::string &stated) {
  // The stated text goes inside a C literal in the comment, so callers pass it escaped. The second
  // loop prints 300 characters on one line, more than the buffer holds. It leaves i at 60, so
  // r_count is 60 - 56 = 4.
  return fmt::format("int printf(char *format, ...);\n"
                     "int r_count; /* expect 4 */\n"
                     "/* prints \"{}\" */\n"
                     "main()\n"
                     "{{\n"
                     "  int i;\n"
                     "  for (i = 1; i <= 2; i++)\n"
                     "    printf(\"row %d of %d\\n\", i, 2);\n"
                     "  for (i = 0; i < 60; i++)\n"
                     "    printf(\"%s\", \"abcde\");\n"
                     "  printf(\"\\nend\");\n"
                     "  r_count = i - 56;\n"
                     "}}\n",
                     stated);
}

// Abcde(60) is the 300 characters the second loop prints.
std::string Abcde(int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += "abcde";
  return text;
}

struct BuildCase {
  const char *build;
  std::vector<std::string> (*problems)(const std::string &source, const TempDir &dir);
};

// Each outside build writes into its own subdirectory of the test's TempDir. The Corvid run takes
// no directory.
const BuildCase kBuilds[] = {
    {"SDCC", [](const std::string &source,
                const TempDir &dir) { return CheckProgramWithSdcc(source, kSdccStartup, dir / "sdcc"); }},
    {"cc65", [](const std::string &source, const TempDir &dir) { return CheckProgramWithCc65(source, dir / "cc65"); }},
    {"ours on the Z180",
     [](const std::string &source, const TempDir &dir) {
       TswccBuildRequest request = OurBuildRequest();
       request.outputDir = dir / "tswcc";
       return CheckProgramWithTswcc(source, request);
     }},
    {"ours on the Corvid",
     [](const std::string &source, const TempDir &) { return testing::CorvidRunProblems(source); }},
};

TEST(PrintedTextTest, EveryBuildPrintsTheStatedText) {
  const std::string text = "row 1 of 2\\nrow 2 of 2\\n" + Abcde(60) + "\\nend";
  for (const BuildCase &build : kBuilds) {
    SCOPED_TRACE(build.build);
    TempDir dir;
    // The subdirectories must exist before any build writes into them.
    for (const char *sub : {"sdcc", "cc65", "tswcc"})
      std::filesystem::create_directories(dir / sub);
    const std::vector<std::string> problems = build.problems(dir.Write("prog.c", PrintingProgram(text)), dir);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  }
}

// Each stated text differs from what is printed, by a character, by a missing line or by a cut
// end.
TEST(PrintedTextTest, EveryBuildReportsTextOtherThanTheStated) {
  const struct {
    const char *what;
    std::string stated;
  } cases[] = {
      {"a character", "row 1 of 2\\nrow 2 of 3\\n" + Abcde(60) + "\\nend"},
      {"a line fewer", "row 1 of 2\\n" + Abcde(60) + "\\nend"},
      {"the end cut", "row 1 of 2\\nrow 2 of 2\\n" + Abcde(60) + "\\n"},
  };
  for (const auto &c : cases)
    for (const BuildCase &build : kBuilds) {
      SCOPED_TRACE(fmt::format("{}, {}", c.what, build.build));
      TempDir dir;
      for (const char *sub : {"sdcc", "cc65", "tswcc"})
        std::filesystem::create_directories(dir / sub);
      const std::vector<std::string> problems = build.problems(dir.Write("prog.c", PrintingProgram(c.stated)), dir);
      // Only one problem, the text mismatch, may be reported, and problems[0] is read only after
      // this check.
      ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
      // The report quotes the text actually printed, escaped as in a C literal.
      EXPECT_NE(problems[0].find("printed \"row 1 of 2\\nrow 2 of 2\\nabcde"), std::string::npos) << problems[0];
    }
}

} // namespace
} // namespace tsw::target
