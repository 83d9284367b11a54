// A float stepped after use (x++, x--) yields exactly the value it had,
// whatever the step did to it (1e-10 + 1 is 1, 16777216 + 1 is 16777216,
// -0.0 - 1 is -1), and keeps the stepped value; a step before use yields
// the stepped value. Each case is a function of one program, built by our
// compiler on the kernel and run on both processors (the Z180 on the
// simulator, the Corvid on the concrete machine) with the run-time checks
// on and off: every run must give the bits the host's IEEE single
// arithmetic gives (SDCC's additions truncate: 0.1 + 1 is not C's there).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "corvid_program_run.h"
#include "runner/program_check.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

// Where the stepped float lives, and how the statement names it: "@" stands
// for the object. Those read through a computed address keep it pushed
// while they are stepped.
struct Place {
  const char *what;
  const char *object;
};

const Place kPlaces[] = {
    {"a local", "x"},
    {"a global", "g"},
    {"a parameter", "p"},
    {"an element by a variable index", "ga[i]"},
    {"the object of a pointer", "*fp"},
    {"a member through a pointer", "hp->f"},
};

struct Start {
  const char *text; // as a user writes it
  float value;
};

const Start kStarts[] = {
    {"0.1", 0.1f}, {"1e-10", 1e-10f}, {"16777216.0", 16777216.0f}, {"-0.0", -0.0f}, {"1.5", 1.5f},
};

enum class Step { kPostIncrement, kPostDecrement, kPreIncrement, kPreDecrement };

std::string Stepped(Step step, const std::string &object) {
  switch (step) {
  case Step::kPostIncrement: return "(" + object + ")++";
  case Step::kPostDecrement: return "(" + object + ")--";
  case Step::kPreIncrement: return "++(" + object + ")";
  default: return "--(" + object + ")";
  }
}

float After(Step step, float old) {
  return step == Step::kPostIncrement || step == Step::kPreIncrement ? old + 1.0f : old - 1.0f;
}

float Yielded(Step step, float old) {
  return step == Step::kPostIncrement || step == Step::kPostDecrement ? old : After(step, old);
}

std::string Bits(float f) { return fmt::format("{:#010x}", std::bit_cast<uint32_t>(f)); }

struct StepProgram {
  std::string text;
  std::vector<std::string> cases; // by the index their results carry
};

// One function a case: the float is set as the statement's user writes it,
// stepped inside an assignment (or an argument, or beside a waiting left
// operand), and the value and the float afterwards stored as bits.
StepProgram ProgramFor(const std::vector<Step> &steps) {
  StepProgram program;
  std::string functions, calls, expectedValues, expectedAfter;
  for (const Place &place : kPlaces) {
    for (const Start &start : kStarts) {
      for (Step step : steps) {
        const size_t n = program.cases.size();
        const std::string object = place.object;
        const std::string setUp = object == "p" ? "" : fmt::format("  {} = {};\n", object, start.text);
        const std::string parameter = object == "p" ? "float p" : "void";
        functions += fmt::format("void case_{0}({1}) {{\n  float x, y;\n  int i;\n  i = 1;\n  x = 0.0;\n{2}"
                                 "  y = {3};\n  r_value[{0}] = bits(y);\n  r_after[{0}] = bits({4});\n}}\n",
                                 n, parameter, setUp, Stepped(step, object), object);
        calls += object == "p" ? fmt::format("  case_{}({});\n", n, start.text) : fmt::format("  case_{}();\n", n);
        expectedValues += " " + Bits(Yielded(step, start.value));
        expectedAfter += " " + Bits(After(step, start.value));
        program.cases.push_back(fmt::format("{} of {} at {}", Stepped(step, "x"), place.what, start.text));
      }
    }
  }
  // The value of a step beside a float that waits as the left operand, and
  // as an argument of a call.
  const size_t beside = program.cases.size();
  functions += fmt::format("void case_{0}(void) {{\n  float w, x;\n  w = 2.0;\n  x = 1e-10;\n"
                           "  r_value[{0}] = bits(w * (x++));\n  r_after[{0}] = bits(x);\n}}\n",
                           beside);
  expectedValues += " " + Bits(2.0f * 1e-10f);
  expectedAfter += " " + Bits(1e-10f + 1.0f);
  program.cases.push_back("w * (x++) with w waiting");
  const size_t argument = program.cases.size();
  functions += fmt::format("void case_{0}(void) {{\n  float x;\n  x = 16777216.0;\n"
                           "  r_value[{0}] = bits(x--);\n  r_after[{0}] = bits(x);\n}}\n",
                           argument);
  expectedValues += " " + Bits(16777216.0f);
  expectedAfter += " " + Bits(16777215.0f);
  program.cases.push_back("x-- as an argument");
  calls += fmt::format("  case_{}();\n  case_{}();\n", beside, argument);

  const size_t count = program.cases.size();
  program.text = fmt::format("unsigned long r_value[{0}]; /* expect{1} */\n"
                             "unsigned long r_after[{0}]; /* expect{2} */\n"
                             "float g;\nfloat ga[3];\nfloat *fp;\nstruct holder {{ int pad; float f; }} h, *hp;\n"
                             "unsigned long bits(float f) {{ return *(unsigned long *)&f; }}\n"
                             "{3}int main(void) {{\n  fp = &ga[2];\n  hp = &h;\n{4}  return 0;\n}}\n",
                             count, expectedValues, expectedAfter, functions, calls);
  return program;
}

// A problem names a result element; its case is added to it.
std::string Described(const std::string &problem, const StepProgram &program) {
  const size_t open = problem.find('['), close = problem.find(']');
  if (open == std::string::npos || close == std::string::npos)
    return problem;
  const size_t n = std::stoul(problem.substr(open + 1, close - open - 1));
  return n < program.cases.size() ? program.cases[n] + ": " + problem : problem;
}

struct StepCase {
  const char *name;
  std::vector<Step> steps;
};

const StepCase kStepCases[] = {
    {"AfterUse", {Step::kPostIncrement, Step::kPostDecrement}},
    {"BeforeUse", {Step::kPreIncrement, Step::kPreDecrement}},
};

class FloatStepRunTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FloatStepRunTest, Z180GivesTheBitsWorkedOut) {
  const StepProgram program = ProgramFor(GetParam().steps);
  for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff}) {
    TempDir dir;
    TswccBuildRequest request = testing::OurBuildRequest(checks);
    request.outputDir = dir.path();
    for (const std::string &problem : CheckProgramWithTswcc(dir.Write("prog.c", program.text), request))
      ADD_FAILURE() << ChecksName(checks) << ": " << Described(problem, program);
  }
}

TEST_P(FloatStepRunTest, CorvidGivesTheBitsWorkedOut) {
  const StepProgram program = ProgramFor(GetParam().steps);
  for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff}) {
    TempDir dir;
    for (const std::string &problem : testing::CorvidRunProblems(dir.Write("prog.c", program.text), false, checks))
      ADD_FAILURE() << ChecksName(checks) << ": " << Described(problem, program);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, FloatStepRunTest, ::testing::ValuesIn(kStepCases),
                         [](const ::testing::TestParamInfo<StepCase> &info) { return info.param.name; });

} // namespace
} // namespace tsw::target
