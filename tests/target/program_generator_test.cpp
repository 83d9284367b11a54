#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "corvid_results.h"
#include "progen_limits.h"
#include "runner/progen.h"
#include "runner/program_check.h"
#include "runner/results.h"
#include "runner/sdcc_oracle.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

// The seeds CI runs: a fixed sample, small enough to finish in seconds,
// each built and run right by SDCC. (Before the generator stepped
// operands beside assignments, seeds 1 and 18 made programs SDCC could not
// build and 2, 12 and 30 programs it built wrong: their faults stand in the
// differential table.)
constexpr uint64_t kFirstSampleSeed = 31;
constexpr uint64_t kSampleSize = 12;

std::string SampleProgram(uint64_t seed) { return RenderProgram(GenerateProgram(seed, kCiProgramLimits)); }

TEST(ProgramGeneratorTest, IsDeterministicAndDeclaresItsResults) {
  for (uint64_t seed = kFirstSampleSeed; seed < kFirstSampleSeed + kSampleSize; ++seed) {
    const std::string text = SampleProgram(seed);
    EXPECT_EQ(text, SampleProgram(seed));
    EXPECT_NE(text, SampleProgram(seed + 1));
    const std::vector<ResultVariable> results = ReadResultDeclarations(text);
    EXPECT_GE(results.size(), 6u) << "a result of every type at least\n" << text;
  }
}

// The sample reaches the shapes the generator is for, among them those of
// faults it should have found: a structure assignment's value copied on or
// read through a member, a const input returned as a wider type.
TEST(ProgramGeneratorTest, TheSampleReachesEveryConstruct) {
  std::string sample;
  for (uint64_t seed = kFirstSampleSeed; seed < kFirstSampleSeed + kSampleSize; ++seed)
    sample += SampleProgram(seed);
  const struct {
    const char *construct;
    const char *pattern;
  } constructs[] = {
      {"a structure assignment's value copied again", R"([\w\]\[]+ = \(\w+ = [^;()]+\);)"},
      {"a member of a structure assignment's value", R"(\(\w+ = [^;()]+\)\.m\d)"},
      {"a const input returned", R"(return in\d+;)"},
      {"a union", R"(union U\d+ \{)"},
      {"an array of structures indexed by a variable", R"(g[as]\d+\[\(?v\d+\)? [&%] \d+\]\.m)"},
      {"a member through a pointer", R"(\w+->m\d)"},
      {"recursion", R"(f\d+\(n - 1)"},
      {"a for loop", R"(for \(k0 = 0; k0 < \d; k0\+\+\) \{)"},
      {"a do loop", R"(\} while \(\+\+k\d < \d\);)"},
      {"a switch", R"(switch \()"},
      {"a structure parameter", R"(struct S\d+ \*p\d)"},
      {"several parameters", R"(\w+ f\d+\([^,)]+, [^,)]+, [^)]+\) \{)"},
      {"a float conversion", R"(\(float\)\()"},
      {"a stepped operand before an assignment", R"(\((--|\+\+)[^\s()]+\) \S+ \([^\s()]+ = )"},
      {"a stepped operand before a compound assignment", R"(\([^\s()]+(--|\+\+)\) \S+ \([^\s()]+ \S+= )"},
      {"a stepped operand in a condition", R"(if \([^{]*(\((--|\+\+)|(--|\+\+)\)))"},
      {"a stepped char's arithmetic kept in char", R"(\(char\)\(\((--|\+\+|[^\s()]+(--|\+\+)\)))"},
  };
  for (const auto &c : constructs)
    EXPECT_TRUE(std::regex_search(sample, std::regex(c.pattern))) << c.construct;
  for (const char *op : {"+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="})
    EXPECT_NE(sample.find(std::string(" ") + op + " "), std::string::npos) << op;
}

bool AnyUnit(const std::vector<ProgramUnit> &units, const std::function<bool(const ProgramUnit &)> &test) {
  for (const ProgramUnit &unit : units)
    if (test(unit) || AnyUnit(unit.body, test))
      return true;
  return false;
}

int CountUnits(const std::vector<ProgramUnit> &units, const std::function<bool(const ProgramUnit &)> &test) {
  int count = 0;
  for (const ProgramUnit &unit : units)
    count += (test(unit) ? 1 : 0) + CountUnits(unit.body, test);
  return count;
}

bool IsCounterStart(const ProgramUnit &unit) { return std::regex_match(unit.head, std::regex(R"(k\d = 0;)")); }

// The units kept with every unit around them: what no reduction drops
// (a flattened loop's counter start is kept once it stands alone).
int CountAlwaysKept(const std::vector<ProgramUnit> &units) {
  int count = 0;
  for (const ProgramUnit &unit : units)
    if (unit.keep && !IsCounterStart(unit))
      count += 1 + CountAlwaysKept(unit.body);
  return count;
}

TEST(ProgramReducerTest, KeepsTheCulpritAndWhatIsKeptAlone) {
  // A stand-in fault: the program fails while a multiplying compound
  // assignment is left in it.
  const auto culprit = [](const ProgramUnit &unit) { return unit.head.find(" *= ") != std::string::npos; };
  const auto stillFails = [&](const GeneratedProgram &program) { return AnyUnit(program.units, culprit); };
  int reduced = 0;
  for (uint64_t seed = kFirstSampleSeed; seed < kFirstSampleSeed + kSampleSize; ++seed) {
    const GeneratedProgram program = GenerateProgram(seed, kCiProgramLimits);
    if (!stillFails(program))
      continue;
    ++reduced;
    const GeneratedProgram smallest = ReduceProgram(program, stillFails);
    // The culprit alone, and the function it stands in, which no
    // reduction flattens.
    EXPECT_EQ(CountUnits(smallest.units, culprit), 1) << RenderProgram(smallest);
    EXPECT_EQ(CountUnits(smallest.units,
                         [&](const ProgramUnit &unit) {
                           return !unit.keep && !culprit(unit) && !AnyUnit(unit.body, culprit);
                         }),
              0)
        << RenderProgram(smallest);
    EXPECT_TRUE(stillFails(smallest));
    EXPECT_EQ(CountAlwaysKept(smallest.units), CountAlwaysKept(program.units)) << "the set-up and results stay";
  }
  EXPECT_GT(reduced, 0);
}

// A statement left of a flattened loop that reads the loop's counter
// still finds the counter started: without the start it would read what
// the stack held, and a reduction would go on to "reproduce" that.
TEST(ProgramReducerTest, AFlattenedLoopKeepsItsCounterStart) {
  const std::regex counterUse(R"(\bk(\d)\b)"), counterStart(R"(\bk(\d) = 0\b)");
  const auto culprit = [&](const ProgramUnit &unit) {
    return unit.body.empty() && !unit.keep && !IsCounterStart(unit) && std::regex_search(unit.head, counterUse);
  };
  const auto stillFails = [&](const GeneratedProgram &program) { return AnyUnit(program.units, culprit); };
  int flattened = 0;
  for (uint64_t seed = kFirstSampleSeed; seed < kFirstSampleSeed + kSampleSize; ++seed) {
    const GeneratedProgram program = GenerateProgram(seed, kCiProgramLimits);
    if (!stillFails(program))
      continue;
    const std::string text = RenderProgram(ReduceProgram(program, stillFails));
    // Line by line, each function from its counters' declaration on.
    std::set<std::string> started;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("int k0, ") != std::string::npos) {
        started.clear();
        continue;
      }
      for (std::sregex_iterator at(line.begin(), line.end(), counterStart), end; at != end; ++at)
        started.insert((*at)[1]);
      for (std::sregex_iterator at(line.begin(), line.end(), counterUse), end; at != end; ++at)
        EXPECT_TRUE(started.contains((*at)[1])) << "k" << (*at)[1] << " read unstarted in\n" << text;
    }
    flattened += std::regex_search(text, std::regex(R"(\n *k\d = 0;\n)"));
  }
  EXPECT_GT(flattened, 0) << "no sample program had a loop flattened";
}

// SDCC failing inside itself is counted apart by the soak, never reduced;
// our own compiler's internal error is a disagreement like any other.
TEST(ProgramReducerTest, ADisagreementIsKnownByItsKindAndFirstError) {
  const struct {
    std::vector<std::string> problems;
    const char *kind;
    bool oracleInternal;
  } cases[] = {
      {{}, "", false},
      {{"r_g3 is 0 (0x0), sdcc 110 (0x6e)", "r_g4 is 1 (0x1), sdcc 7 (0x7)"}, "values", false},
      {{"SDCC build failed:\np.c:19: warning 85: in function main unreferenced local variable : 'k0'\n"
        "p.c:40: error 9: FATAL Compiler Internal Error in file 'gen.c'\np.c:41: error 20: x"},
       "SDCC build, error 9: FATAL Compiler Internal Error in file 'gen.c'", true},
      {{"SDCC build failed:\np.c:28: warning 85: in function f2 unreferenced local variable : 'k2'\n"
        "Caught signal 11: SIGSEGV\n"},
       "SDCC build, Caught signal 11: SIGSEGV",
       true},
      {{"SDCC build failed:\np.c:7: error 20: Undefined identifier 'v3'"},
       "SDCC build, error 20: Undefined identifier 'v3'", false},
      {{"SDCC build failed:\nw/sdcc/program.asm:397: Error: <a> machine specific addressing or addressing mode "
        "error\nremoving w/sdcc/program.rel\n"},
       "SDCC build, Error: <a> machine specific addressing or addressing mode error", true},
      {{"our compile failed:\n/t/p.c:3:9: p.c: ERROR: invalid operands for this operation"},
       "our build, ERROR: invalid operands for this operation", false},
      {{"our compile failed:\n/t/p.c:3:9: p.c: ERROR: Internal Error in cc_gen"},
       "our build, ERROR: Internal Error in cc_gen", false},
      {{"the SDCC build's run:", "cycle limit reached after 44551411 cycles"}, "SDCC run", false},
      {{"cycle limit reached after 20000000 cycles"}, "our run", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DisagreementKind(c.problems), c.kind) << c.kind;
    EXPECT_EQ(IsOracleInternalError(c.kind), c.oracleInternal) << c.kind;
  }
}

// Each sample program built by our compiler computes what SDCC's build of
// it computes, result by result. Where a generated program found SDCC
// wrong, its reduced form stands in the differential table (programs/)
// with SDCC's value and the reason, and the generator leaves the shape out
// where it would hide our results (see the README).
// Each is built with the run-time checks on and off.
class GeneratedWholeProgramTest : public ::testing::TestWithParam<std::tuple<uint64_t, RuntimeChecks>> {
protected:
  static uint64_t Seed() { return std::get<0>(GetParam()); }
  static TswccBuildRequest Request() { return testing::OurBuildRequest(std::get<1>(GetParam())); }
};

TEST_P(GeneratedWholeProgramTest, AgreesWithTheOracle) {
  TempDir dir;
  const std::string source = dir.Write("program.c", SampleProgram(Seed()));
  const std::vector<std::string> problems = CompareWithOracle(source, testing::kSdccStartup, Request(), dir.path());
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem << "\n" << dir.Read("program.c");
}

// Our build for the Corvid, on the concrete machine, computes what SDCC's
// Z180 build computes, result by result.
TEST_P(GeneratedWholeProgramTest, AgreesWithTheOracleOnTheCorvid) {
  TempDir dir;
  const std::string text = SampleProgram(Seed());
  const std::string source = dir.Write("program.c", text);
  const std::vector<ResultVariable> results = ReadResultDeclarations(text);
  std::vector<std::string> problems;
  std::filesystem::create_directories(dir / "sdcc");
  const SdccBuild oracle = BuildWithSdcc({source, testing::kSdccStartup, dir / "sdcc"});
  ASSERT_TRUE(oracle.ok) << oracle.log;
  const ResultBytes expected = RunAndReadResults(oracle.hexImage, oracle.symbols, results, problems);
  TswccBuildRequest request = Request();
  request.source = source;
  request.outputDir = dir / "corvid";
  std::filesystem::create_directories(request.outputDir);
  const ResultBytes onCorvid = testing::RunOnCorvid(request, results, problems).values;
  if (problems.empty())
    CheckAgainstOracle(results, onCorvid, expected, problems);
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedWholeProgramTest,
                         ::testing::Combine(::testing::Range<uint64_t>(kFirstSampleSeed,
                                                                       kFirstSampleSeed + kSampleSize),
                                            ::testing::Values(RuntimeChecks::kOn, RuntimeChecks::kOff)),
                         [](const ::testing::TestParamInfo<std::tuple<uint64_t, RuntimeChecks>> &info) {
                           return std::to_string(std::get<0>(info.param)) + ChecksName(std::get<1>(info.param));
                         });

} // namespace
} // namespace tsw::target
