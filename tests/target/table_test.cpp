#include <gtest/gtest.h>

#include <algorithm>

#include "corvid_program_run.h"
#include "runner/cc65_oracle.h"
#include "runner/oracle_tool.h"
#include "runner/program_check.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using testing::kProgramsDir;
using testing::ListPrograms;
using testing::PendingPrograms;
using testing::ProgramTestName;
using testing::kSdccStartup;
using testing::OurBuildRequest;

// Every program of the differential table builds with SDCC, halts on the
// simulator and gives the values its comments state.
class DifferentialTableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DifferentialTableTest, AgreesWithStatedValuesOnTheOracle) {
  tsw::testing::TempDir dir;
  std::vector<std::string> problems =
      CheckProgramWithSdcc(kProgramsDir + "/" + GetParam() + ".c", kSdccStartup, dir.path());
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
}

// Our compiler's build of every program runs to the oracle's results. A
// pending program must still fail, so that one that starts to agree is
// noticed and leaves the list.
TEST_P(DifferentialTableTest, OurCompilerAgreesWithTheOracle) {
  tsw::testing::TempDir dir;
  std::vector<std::string> problems =
      CompareWithOracle(kProgramsDir + "/" + GetParam() + ".c", kSdccStartup, OurBuildRequest(), dir.path());
  if (PendingPrograms("PENDING").contains(GetParam())) {
    EXPECT_FALSE(problems.empty()) << GetParam() << " agrees now: take it off programs/PENDING";
    return;
  }
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
}

// cc65, the second outside compiler, gives the stated values (its own
// where the comments name them) for every program without a float but
// those programs/CC65_REFUSES names, which it must still refuse.
class Cc65TableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(Cc65TableTest, AgreesWithStatedValues) {
  tsw::testing::TempDir dir;
  const std::vector<std::string> problems = CheckProgramWithCc65(kProgramsDir + "/" + GetParam() + ".c", dir.path());
  if (PendingPrograms("CC65_REFUSES").contains(GetParam())) {
    ASSERT_FALSE(problems.empty()) << GetParam() << " builds with cc65 now: take it off programs/CC65_REFUSES";
    EXPECT_TRUE(problems.front().starts_with("cc65's build")) << problems.front();
    return;
  }
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
}

std::vector<std::string> ProgramsWithoutAFloat() {
  std::vector<std::string> programs;
  for (const std::string &name : ListPrograms())
    if (Cc65CanJudge(ReadWholeText(kProgramsDir + "/" + name + ".c")))
      programs.push_back(name);
  return programs;
}

TEST(DifferentialTablePendingTest, NamesOnlyProgramsOfTheTable) {
  const std::vector<std::string> programs = ListPrograms(), withoutAFloat = ProgramsWithoutAFloat();
  for (const std::string &name : PendingPrograms("PENDING"))
    EXPECT_TRUE(std::binary_search(programs.begin(), programs.end(), name)) << name << " is no program of the table";
  for (const std::string &name : PendingPrograms("CC65_REFUSES"))
    EXPECT_TRUE(std::binary_search(withoutAFloat.begin(), withoutAFloat.end(), name))
        << name << " is no program of the table that cc65 can judge";
}

// A sample of the table, the programs that index arrays the most, built
// with the run-time checks all on and all off, on both processors (the
// whole table runs so in scripts/soak-checks.sh; CI runs it with the
// default checks).
struct ChecksCase {
  std::string program;
  RuntimeChecks checks;
};

class DifferentialTableChecksTest : public ::testing::TestWithParam<ChecksCase> {};

TEST_P(DifferentialTableChecksTest, AgreesOnBothProcessors) {
  const ChecksCase &c = GetParam();
  const std::string source = kProgramsDir + "/" + c.program + ".c";
  tsw::testing::TempDir dir;
  for (const std::string &problem : CompareWithOracle(source, kSdccStartup, OurBuildRequest(c.checks), dir.path()))
    ADD_FAILURE() << "Z180: " << problem;
  if (!PendingPrograms("PENDING_CORVID").contains(c.program))
    for (const std::string &problem : testing::CorvidRunProblems(source, false, c.checks))
      ADD_FAILURE() << "Corvid: " << problem;
}

std::vector<ChecksCase> ChecksSample() {
  std::vector<ChecksCase> cases;
  for (const char *program : {"arrays_2d", "arrays_3d", "bubble_sort", "byte_buffer", "crc16", "long_arrays",
                              "matrix_multiply", "pointers_from_memory_indexed", "recursion_local_arrays", "sieve",
                              "string_functions", "struct_array_walk", "waiting_registers"})
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff})
      cases.push_back({program, checks});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, DifferentialTableTest, ::testing::ValuesIn(ListPrograms()), ProgramTestName);
INSTANTIATE_TEST_SUITE_P(Sample, DifferentialTableChecksTest, ::testing::ValuesIn(ChecksSample()),
                         [](const ::testing::TestParamInfo<ChecksCase> &info) {
                           return info.param.program + ChecksName(info.param.checks);
                         });
INSTANTIATE_TEST_SUITE_P(Programs, Cc65TableTest, ::testing::ValuesIn(ProgramsWithoutAFloat()), ProgramTestName);

} // namespace
} // namespace tsw::target
