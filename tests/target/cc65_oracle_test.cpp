// The second outside compiler, cc65 on its 6502 simulator, and the verdict
// of the two outside compilers on our builds' results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "runner/cc65_oracle.h"
#include "runner/oracle_verdict.h"
#include "support/tempdir.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

// Each test gets a fresh temporary directory. SetUp points TSW_SDCC_CACHE at a cache folder inside
// it and TearDown unsets the variable, so no test sees what another test's builds kept. The "kept"
// test relies on that cache starting empty.
class Cc65OracleTest : public ::testing::Test {
protected:
  // The final 1 makes setenv overwrite any value the variable already has.
  void SetUp() override { ::setenv("TSW_SDCC_CACHE", (dir_ / "cache").c_str(), 1); }
  void TearDown() override { ::unsetenv("TSW_SDCC_CACHE"); }

  // Each run gets its own subfolder for prog.c and its output. The result declarations are read
  // from the same program text, so the run knows which variables to bring back as bytes.
  Cc65Run Run(const std::string &name, const std::string &program) {
    std::filesystem::create_directories(dir_ / name);
    return RunWithCc65(dir_.Write(name + "/prog.c", program), ReadResultDeclarations(program), dir_ / name);
  }

  TempDir dir_;
};

// The optional from EncodeResultValue is dereferenced unchecked, so this is only for values the
// type can hold.
std::vector<uint8_t> Bytes(ResultType type, const std::string &value) { return *EncodeResultValue(type, value); }

// The dialect's widths and layout: a 16-bit int, a 32-bit long, an
// unsigned plain char and unpadded structures, read back little-endian.
TEST_F(Cc65OracleTest, RunsAProgramToItsResultBytes) {
  // Worked values: -7 / 3 is -2 and -7 % 3 is -1, so the two little-endian ints read fe ff ff ff.
  // 300 stored in an 8-bit char wraps to 44 (300 - 256), which is positive, so it stays. s lays
  // out c = 1, then l's bytes 02 03 04 05 with no padding, giving 1 to 5. 0x80000000UL >> 31 is 1.
  const Cc65Run run = Run("widths", "struct S { char c; long l; } s;\n"
                                    "int in = -7;\n"
                                    "int r_quotient[2];\n"
                                    "long r_product;\n"
                                    "unsigned long r_shifted;\n"
                                    "char r_char;\n"
                                    "char r_bytes[5];\n"
                                    "void main(void) {\n"
                                    "  int k;\n"
                                    "  r_quotient[0] = in / 3; r_quotient[1] = in % 3;\n"
                                    "  r_product = (long)in * 100000L;\n"
                                    "  r_shifted = 0x80000000UL >> 31;\n"
                                    "  r_char = 300; r_char = r_char > 0 ? r_char : 1;\n"
                                    "  s.c = 1; s.l = 0x05040302L;\n"
                                    "  for (k = 0; k < 5; k++) r_bytes[k] = ((char *)&s)[k];\n"
                                    "}\n");
  ASSERT_TRUE(run.ok) << run.log;
  EXPECT_EQ(run.values.at("r_quotient"), (std::vector<uint8_t>{0xfe, 0xff, 0xff, 0xff}));
  EXPECT_EQ(run.values.at("r_product"), Bytes(ResultType::Long, "-700000"));
  EXPECT_EQ(run.values.at("r_shifted"), Bytes(ResultType::UnsignedLong, "1"));
  EXPECT_EQ(run.values.at("r_char"), Bytes(ResultType::Char, "44"));
  EXPECT_EQ(run.values.at("r_bytes"), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(Cc65OracleTest, ReportsAProgramItRefuses) {
  // "r_x = ;" cannot compile, so the log must carry cl65's exit status.
  const Cc65Run run = Run("refused", "int r_x;\nvoid main(void) { r_x = ; }\n");
  EXPECT_FALSE(run.ok);
  EXPECT_NE(run.log.find("cl65 exited with status"), std::string::npos) << run.log;
}

// The same text built from two different folders: the second run is served from the cache, marked
// kept, with identical values. Changing one constant makes the text new, so it is built again.
TEST_F(Cc65OracleTest, BuildsEachProgramTextOnce) {
  const std::string program = "int r_x;\nvoid main(void) { r_x = 3; }\n";
  const Cc65Run first = Run("first", program);
  const Cc65Run again = Run("again", program);
  ASSERT_TRUE(first.ok && again.ok) << first.log << again.log;
  EXPECT_FALSE(first.kept);
  EXPECT_TRUE(again.kept);
  EXPECT_EQ(again.values, first.values);
  EXPECT_FALSE(Run("changed", "int r_x;\nvoid main(void) { r_x = 4; }\n").kept);
}

// A long whose name contains "float" does not count, and neither does a prototype with "..." such
// as printf's. A float variable, a float cast, or a function defined with "..." rules the program
// out. The last case checks that a definition spread over several lines is still caught.
TEST(Cc65JudgesTest, OnlyProgramsWithoutAFloatOrAVariableArgumentListOfTheirOwn) {
  EXPECT_TRUE(Cc65CanJudge("int r_x;\nlong floaty;\nvoid main(void) { r_x = 1; }\n"));
  EXPECT_FALSE(Cc65CanJudge("float r_x;\nvoid main(void) { r_x = 1; }\n"));
  EXPECT_FALSE(Cc65CanJudge("int r_x;\nvoid main(void) { r_x = (int)(float)3; }\n"));
  EXPECT_TRUE(Cc65CanJudge("int printf(char *format, ...);\nint r_x;\nvoid main(void) { r_x = printf(\"x\"); }\n"));
  EXPECT_FALSE(
      Cc65CanJudge("int sum(int n, ...) { return *(&n + 1); }\nint r_x;\nvoid main(void) { r_x = sum(1, 2); }\n"));
  EXPECT_FALSE(Cc65CanJudge("int first(int n, ...)\n{\n  return n;\n}\n"));
}

// Element by element: our fault only where both outside compilers agree
// against us, an outside compiler's where the other agrees with us.
TEST(OracleVerdictTest, NamesWhoseFaultEachElementIs) {
  const std::vector<ResultVariable> results = ReadResultDeclarations("int r_v[2];\n");
  // Builds r_v's two ints as little-endian bytes with zero high bytes, e.g. values(1, 2) gives 01
  // 00 02 00.
  auto values = [](int first, int second) {
    return ResultBytes{{"r_v", {uint8_t(first), 0, uint8_t(second), 0}}};
  };
  const ResultBytes ours = values(1, 2);
  const std::optional<ResultBytes> none;
  // Each case gives what SDCC and cc65 produced (none when they could not run) and the verdict's
  // expected flags and single finding.
  const struct Case {
    const char *what;
    std::optional<ResultBytes> sdcc, cc65;
    bool agreed, isOurs, sdccs, cc65s, undecided;
    const char *finding;
  } cases[] = {
      {"SDCC agrees", values(1, 2), none, true, false, false, false, false, ""},
      {"both agree", values(1, 2), values(1, 2), true, false, false, false, false, ""},
      {"only cc65, agreeing", none, values(1, 2), true, false, false, false, false, ""},
      {"both against us", values(1, 3), values(1, 3), false, true, false, false, false,
       "r_v[1] is 2 (0x2), sdcc 3 (0x3), cc65 3 (0x3): ours"},
      {"SDCC alone against us", values(1, 3), values(1, 2), false, false, true, false, false,
       "r_v[1] is 2 (0x2), sdcc 3 (0x3), cc65 2 (0x2): SDCC's"},
      {"cc65 alone against us", values(1, 2), values(9, 2), false, false, false, true, false,
       "r_v[0] is 1 (0x1), sdcc 1 (0x1), cc65 9 (0x9): cc65's"},
      {"three values", values(1, 3), values(1, 4), false, false, false, false, true,
       "r_v[1] is 2 (0x2), sdcc 3 (0x3), cc65 4 (0x4): undecided"},
      {"SDCC against us, cc65 cannot say", values(1, 3), none, false, false, false, false, true,
       "r_v[1] is 2 (0x2), sdcc 3 (0x3), cc65 -: undecided"},
      {"cc65 against us, SDCC cannot say", none, values(0, 2), false, false, false, false, true,
       "r_v[0] is 1 (0x1), sdcc -, cc65 0 (0x0): undecided"},
      {"no outside compiler", none, none, false, false, false, false, true,
       "no outside compiler built and ran the program"},
  };
  // An empty finding means the verdict must list none; otherwise exactly one finding, naming the
  // first differing element.
  for (const Case &c : cases) {
    const Verdict verdict = JudgeResults(results, ours, c.sdcc, c.cc65);
    EXPECT_EQ(verdict.Agreed(), c.agreed) << c.what;
    EXPECT_EQ(verdict.ours, c.isOurs) << c.what;
    EXPECT_EQ(verdict.sdccs, c.sdccs) << c.what;
    EXPECT_EQ(verdict.cc65s, c.cc65s) << c.what;
    EXPECT_EQ(verdict.undecided, c.undecided) << c.what;
    if (*c.finding) {
      ASSERT_EQ(verdict.findings.size(), 1u) << c.what;
      EXPECT_EQ(verdict.findings[0], c.finding);
    } else {
      EXPECT_TRUE(verdict.findings.empty()) << c.what;
    }
  }
}

TEST(OracleVerdictTest, OurTwoProcessorsMustAgree) {
  const std::vector<ResultVariable> results = ReadResultDeclarations("char r_c;\nlong r_l;\n");
  const ResultBytes z180{{"r_c", {7}}, {"r_l", {1, 0, 0, 0}}};
  EXPECT_TRUE(CompareProcessors(results, z180, z180).empty());
  ResultBytes corvid = z180;
  // Setting r_l's top byte to 0x80 turns 0x00000001 into 0x80000001, which read as a signed long
  // is -2147483647.
  corvid["r_l"][3] = 0x80;
  EXPECT_EQ(CompareProcessors(results, z180, corvid),
            std::vector<std::string>{"r_l is 1 (0x1) on the Z180, -2147483647 (0x80000001) on the Corvid"});
  // A variable missing from one processor's results is reported with "-" for that processor.
  corvid.erase("r_c");
  EXPECT_EQ(CompareProcessors(results, z180, corvid).front(), "r_c is 7 (0x7) on the Z180, - on the Corvid");
}

} // namespace
} // namespace tsw::target
