/*
 * Tests for the SDCC oracle: reading result declarations from program text, encoding stated values
 * as bytes, checking an SDCC build's run against them, choosing which compiler's values a build is
 * held to, and keeping SDCC builds in a cache keyed by program text. ReadResultDeclarations turns
 * each result declaration and its "expect" comment into a ResultVariable, which CheckStatedValues
 * compares with read-back bytes. The cache tests point TSW_SDCC_CACHE into their own temporary
 * directory and change PATH to hide or wrap sdcc. TearDown restores PATH so later tests find the
 * real tools.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stdlib.h>

#include <filesystem>

#include "runner/build_cache.h"
#include "runner/program_check.h"
#include "runner/results.h"
#include "runner/sdcc_oracle.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using testing::kSdccStartup;
using tsw::testing::TempDir;

TEST(ResultDeclarationsTest, ReadsTypesArraysAndStatedValues) {
  std::vector<ResultVariable> results = ReadResultDeclarations("int a;\n"
                                                               "long r_product;   /* expect -200000 */\n"
                                                               "unsigned  long r_wide;\n"
                                                               "unsigned r_bits[3]; /* expect 1, 0x8000 0xffff */\n"
                                                               "  char r_c; /* not a statement of value */\n"
                                                               "float r_f; /* expect 1.5 */\n"
                                                               "int r_used = 3;\n"
                                                               "void f(void) { r_product = 1; }\n");
  // Only four of the eight lines become results: r_product, r_wide, r_bits and r_f. The name
  // without the r_ prefix, the initialised r_used, the function and the indented r_c line are all
  // passed over.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].name, "r_product");
  EXPECT_EQ(results[0].type, ResultType::Long);
  EXPECT_EQ(results[0].expected, (std::vector<std::string>{"-200000"}));
  EXPECT_EQ(results[1].type, ResultType::UnsignedLong);
  EXPECT_TRUE(results[1].expected.empty());
  EXPECT_EQ(results[2].count, 3u);
  // Three two-byte unsigned elements give 6 bytes.
  EXPECT_EQ(ResultSize(results[2]), 6u);
  // Values may be split by a comma or by blanks alone: "1, 0x8000 0xffff" gives three.
  EXPECT_EQ(results[2].expected, (std::vector<std::string>{"1", "0x8000", "0xffff"}));
  EXPECT_EQ(results[3].type, ResultType::Float);
}

// Each outside compiler's own values follow the stated ones after a
// semicolon, in either order; a clause that names no compiler leaves the
// whole comment as values, which then fail to encode.
TEST(ResultDeclarationsTest, ReadsEachOutsideCompilersOwnValues) {
  const struct {
    const char *line;
    std::vector<std::string> expected, sdcc, cc65;
    const char *cc65Reason;
  } cases[] = {
      {"int r_a[2]; /* expect 1 2; sdcc 1 3: its fault: a colon */", {"1", "2"}, {"1", "3"}, {}, ""},
      {"int r_a; /* expect -3; cc65 -4: it divides as a shift */", {"-3"}, {}, {"-4"}, "it divides as a shift"},
      {"int r_a; /* expect 5; cc65 6: one ; sdcc 7: other */", {"5"}, {"7"}, {"6"}, "one"},
      {"int r_a; /* expect 5; gcc 6: no such */", {"5;", "gcc", "6:", "no", "such"}, {}, {}, ""},
  };
  for (const auto &c : cases) {
    const std::vector<ResultVariable> results = ReadResultDeclarations(c.line);
    ASSERT_EQ(results.size(), 1u) << c.line;
    EXPECT_EQ(results[0].expected, c.expected) << c.line;
    // SDCC's values are reached through DeviationOf and cc65's through its field. The third case
    // shows a reason ending at the " ; " that opens the next clause ("one").
    EXPECT_EQ(results[0].DeviationOf(OutsideCompiler::Sdcc).values, c.sdcc) << c.line;
    EXPECT_EQ(results[0].cc65.values, c.cc65) << c.line;
    EXPECT_EQ(results[0].cc65.reason, c.cc65Reason) << c.line;
  }
}

TEST(ResultValueTest, EncodesValuesAtTheLimitsOfEachType) {
  struct Case {
    ResultType type;
    const char *text;
    std::optional<std::vector<uint8_t>> bytes;
  };
  // Bytes are little-endian and two's complement: -32768 is 0x8000, stored low byte first as
  // {0x00, 0x80}. -2.5 is the IEEE single 0xC0200000, stored as {00, 00, 20, c0}. Values outside
  // the type's range and text with stray characters ("12x", "--1", "1e") give nullopt. Char takes
  // 255, so it is read as unsigned.
  const Case cases[] = {
      {ResultType::Int, "-32768", std::vector<uint8_t>{0x00, 0x80}},
      {ResultType::Int, "32767", std::vector<uint8_t>{0xff, 0x7f}},
      {ResultType::Int, "32768", std::nullopt},
      {ResultType::Int, "-32769", std::nullopt},
      {ResultType::Unsigned, "0xffff", std::vector<uint8_t>{0xff, 0xff}},
      {ResultType::Unsigned, "-1", std::nullopt},
      {ResultType::Char, "255", std::vector<uint8_t>{0xff}},
      {ResultType::Char, "256", std::nullopt},
      {ResultType::Long, "-2147483648", std::vector<uint8_t>{0, 0, 0, 0x80}},
      {ResultType::Long, "2147483648", std::nullopt},
      {ResultType::UnsignedLong, "4294967295", std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}},
      {ResultType::Float, "-2.5", std::vector<uint8_t>{0x00, 0x00, 0x20, 0xc0}},
      {ResultType::Float, "1e", std::nullopt},
      {ResultType::Int, "12x", std::nullopt},
      {ResultType::Int, "--1", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(EncodeResultValue(c.type, c.text), c.bytes) << c.text;
}

class SdccOracleTest : public ::testing::Test {
protected:
  // Writes the program into the fixture's directory, builds and runs it with SDCC and the shared
  // start-up, and returns the problems found; an empty list means every stated value held.
  std::vector<std::string> Check(const std::string &source) {
    return CheckProgramWithSdcc(dir_.Write("prog.c", source), kSdccStartup, dir_.path());
  }
  TempDir dir_;
};

// The stated values follow C's rules: -7 / 2 truncates to -3 and -7 % 2 to -1, and 300 in a char
// keeps 300 - 256 = 44.
TEST_F(SdccOracleTest, RunsAProgramAndChecksItsStatedValues) {
  // Initialised data (copied by the start-up), a library helper (the long
  // multiply) and results of every width.
  std::vector<std::string> problems = Check("int a = -7;\n"
                                            "long r_l; /* expect -700000 */\n"
                                            "int r_q[2]; /* expect -3 -1 */\n"
                                            "char r_c; /* expect 44 */\n"
                                            "float r_f; /* expect -3.5 */\n"
                                            "void main(void) {\n"
                                            "  r_l = (long)a * 100000; r_q[0] = a / 2; r_q[1] = a % 2;\n"
                                            "  r_c = 300; r_f = a / 2.0f;\n"
                                            "}\n");
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(SdccOracleTest, ReportsEveryWrongStatedValue) {
  // Where SDCC is stated to differ, its build is held to its own value.
  std::vector<std::string> problems = Check("int r_right; /* expect 6 */\n"
                                            "int r_wrong; /* expect 7 */\n"
                                            "unsigned r_pair[2]; /* expect 1 3 */\n"
                                            "int r_known; /* expect 5; sdcc 6: a stated fault */\n"
                                            "int r_changed; /* expect 6; sdcc 5: a fault since mended */\n"
                                            "void main(void) {\n"
                                            "  r_right = 6; r_wrong = 6; r_pair[0] = 1; r_pair[1] = 2;\n"
                                            "  r_known = 6; r_changed = 6;\n"
                                            "}\n");
  // r_right agrees, and r_known agrees with SDCC's own value 6. r_changed is held to SDCC's 5 and
  // fails on 6. Only r_pair's second element is wrong. Problems come in declaration order, each
  // value given in decimal and hex.
  ASSERT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
  EXPECT_EQ(problems[0], "r_wrong is 6 (0x6), expected 7 (0x7)");
  EXPECT_EQ(problems[1], "r_pair[1] is 2 (0x2), expected 3 (0x3)");
  EXPECT_EQ(problems[2], "r_changed is 6 (0x6), expected 5 (0x5)");
}

// A build is held to its own compiler's stated deviation, and ours to the
// stated value alone.
TEST(StatedValuesTest, EachBuildIsHeldToItsOwnCompilersValues) {
  const std::vector<ResultVariable> results = ReadResultDeclarations("int r_v; /* expect 5; sdcc 6: x; cc65 7: y */\n");
  const struct {
    std::optional<OutsideCompiler> builtBy;
    uint8_t agreeing;
  } cases[] = {{std::nullopt, 5}, {OutsideCompiler::Sdcc, 6}, {OutsideCompiler::Cc65, 7}};
  for (const auto &c : cases)
    for (uint8_t value : {5, 6, 7}) {
      std::vector<std::string> problems;
      // The int value is handed over as two little-endian bytes, {value, 0}; builtBy nullopt
      // stands for our own compiler, held to the plain "expect" value.
      CheckStatedValues(results, {{"r_v", {value, 0}}}, problems, c.builtBy);
      EXPECT_EQ(problems.empty(), value == c.agreeing) << int(c.agreeing) << " given " << int(value);
    }
}

TEST_F(SdccOracleTest, ReportsFailuresToBuildOrToHalt) {
  struct Case {
    const char *source;
    const char *problem;
  };
  // Each case is expected to be named in the first problem: a syntax error, an endless loop
  // stopped by the run's cycle limit, a program whose only variable lacks the r_ prefix, and more
  // stated values than elements.
  const Case cases[] = {
      {"int r_x;\nvoid main(void) { r_x = ; }\n", "SDCC build failed"},
      {"volatile int n;\nint r_x;\nvoid main(void) { for (;;) n++; }\n", "cycle limit reached"},
      {"int x;\nvoid main(void) { x = 1; }\n", "declares no result variables"},
      {"int r_x; /* expect 1 2 */\nvoid main(void) { r_x = 1; }\n", "states 2 values for 1 elements"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> problems = Check(c.source);
    ASSERT_FALSE(problems.empty()) << c.source;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
  }
}

// SDCC's builds are kept by program text: a program built once is not
// built again, and SDCC is needed only for a text it has not built.
class SdccBuildCacheTest : public ::testing::Test {
protected:
  // A cache of its own per test, so no build kept by another test can answer; PATH is saved for
  // TearDown and ShowTools.
  void SetUp() override {
    ::setenv("TSW_SDCC_CACHE", (dir_ / "cache").c_str(), 1);
    path_ = ::getenv("PATH");
  }
  void TearDown() override {
    ::unsetenv("TSW_SDCC_CACHE");
    ::setenv("PATH", path_.c_str(), 1);
  }
  SdccBuild Build(const std::string &name, const std::string &source) {
    std::filesystem::create_directories(dir_ / name);
    return BuildWithSdcc({dir_.Write(name + "/prog.c", source), kSdccStartup, dir_ / name});
  }
  // With PATH pointing nowhere sdcc cannot start, so a build can succeed only from the cache.
  static void HideTools() { ::setenv("PATH", "/nonexistent", 1); }
  void ShowTools() { ::setenv("PATH", path_.c_str(), 1); }
  // An sdcc running `script`, found first on PATH; the script runs the
  // real one as `sdcc_itself`.
  void PutSdccInFront(const std::string &script) {
    // sdcc_itself runs the real sdcc under the saved PATH, so the wrapper does not find and call
    // itself. owner_all makes the script executable, and the fake directory is put at the front of
    // PATH.
    const std::string sdcc =
        dir_.Write("fake/sdcc", "#!/bin/sh\nsdcc_itself() { env PATH='" + path_ + "' sdcc \"$@\"; }\n" + script + "\n");
    std::filesystem::permissions(sdcc, std::filesystem::perms::owner_all);
    ::setenv("PATH", (dir_ / "fake:" + path_).c_str(), 1);
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(SdccBuildCacheTest, BuildsEachProgramTextOnce) {
  const std::string program = "int r_x;\nvoid main(void) { r_x = 3; }\n";
  SdccBuild first = Build("first", program);
  ASSERT_TRUE(first.ok) << first.log;
  EXPECT_FALSE(first.kept);
  // From here on only the cache can answer: the same text succeeds as kept, with the image written
  // into the caller's own directory. The changed text fails because nothing can build it.
  HideTools();
  SdccBuild again = Build("again", program);
  ASSERT_TRUE(again.ok) << again.log;
  EXPECT_TRUE(again.kept);
  EXPECT_EQ(again.hexImage, dir_ / "again/prog.ihx") << "the image is the caller's, in its directory";
  EXPECT_EQ(dir_.Read("again/prog.ihx"), dir_.Read("first/prog.ihx"));
  EXPECT_EQ(again.symbols, first.symbols);
  EXPECT_FALSE(Build("changed", program + "int r_y;\n").ok) << "another text is built anew";
}

TEST_F(SdccBuildCacheTest, KeepsAFailedCompileButNotAToolThatDidNotRun) {
  const std::string broken = "int r_x;\nvoid main(void) { r_x = ; }\n";
  SdccBuild failed = Build("failed", broken);
  ASSERT_FALSE(failed.ok);
  // A compile error is kept: the hidden-tools build repeats the same log. A build that could not
  // start sdcc is not kept, so once the tools are back the same text is built and succeeds.
  HideTools();
  SdccBuild kept = Build("kept", broken);
  EXPECT_FALSE(kept.ok);
  EXPECT_EQ(kept.log, failed.log);

  const std::string program = "int r_x;\nvoid main(void) { r_x = 4; }\n";
  EXPECT_FALSE(Build("unrun", program).ok);
  ShowTools();
  SdccBuild built = Build("built", program);
  EXPECT_TRUE(built.ok) << built.log;
}

// What the machine may do to SDCC must not stand for the program in the
// cache: kill a helper of its (SDCC then fails as for a program it
// refuses), kill SDCC itself, or refuse the linker a write it does not
// notice.
TEST_F(SdccBuildCacheTest, KeepsNoBuildTheMachineCutShort) {
  // The marker file lets the first case fail once. The first non --version call creates it and
  // fails as a killed sdcpp; the retry finds it and runs the real sdcc. --version calls always
  // pass straight through.
  const std::string mark = dir_ / "failed-once";
  const struct {
    const char *what;
    std::string script;
    bool built; // the build is made all the same, by a second try
  } cases[] = {
      {"a helper killed once",
       "[ \"$1\" = --version ] || [ -e " + mark + " ] || { : > " + mark +
           "; echo 'sdcpp: Killed' >&2; exit 1; }\nsdcc_itself \"$@\"",
       true},
      {"SDCC killed", "[ \"$1\" = --version ] || kill -SEGV $$\nsdcc_itself \"$@\"", false},
      {"the image cut short",
       "sdcc_itself \"$@\" || exit\nfor a; do case $a in *.ihx) head -c 40 \"$a\" > \"$a.cut\"; mv \"$a.cut\" \"$a\";; "
       "esac; done",
       false},
  };
  int n = 0;
  for (const auto &c : cases) {
    // ++n gives each case its own program text, so no case can be answered by another case's cache
    // entry.
    const std::string program = "int r_x;\nvoid main(void) { r_x = " + std::to_string(++n) + "; }\n";
    PutSdccInFront(c.script);
    SdccBuild first = Build(fmt::format("first{}", n), program);
    EXPECT_EQ(first.ok, c.built) << c.what << ": " << first.log;
    ShowTools();
    SdccBuild again = Build(fmt::format("again{}", n), program);
    EXPECT_TRUE(again.ok) << c.what << ": " << again.log;
    // Only the first case, where a second try made a whole build, should be found kept. A killed
    // sdcc or an image cut to 40 bytes must leave nothing in the cache.
    EXPECT_EQ(again.kept, c.built) << c.what << ": only a whole build is kept";
  }
}

TEST(BuildCacheKeyTest, InputsDoNotRunTogether) {
  // The key must keep the parts apart: "ab"+"c" and "a"+"bc" differ, and an empty trailing part
  // still changes the key.
  EXPECT_NE(BuildCache::Key({"ab", "c"}), BuildCache::Key({"a", "bc"}));
  EXPECT_NE(BuildCache::Key({"a", ""}), BuildCache::Key({"a"}));
  EXPECT_EQ(BuildCache::Key({"a", "b"}), BuildCache::Key({"a", "b"}));
}

} // namespace
} // namespace tsw::target
