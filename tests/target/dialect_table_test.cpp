// The dialect's own constructs, one program per file in dialect/: no other
// compiler takes them, so each states its results by hand and our build's
// run on the simulator must give them. Each also compiles for the Corvid
// without a diagnostic, and its code decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "corvid_build_check.h"
#include "corvid_program_run.h"
#include "runner/program_check.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::ChecksCase;
using testing::ChecksCaseName;
using testing::CopyLibraryInto;
using testing::kDialectDir;
using testing::kRamInTheLow64k;
using testing::ListProgramsIn;
using testing::OurBuildRequest;
using testing::ProgramTestName;
using testing::WithChecksOnAndOff;
using tsw::testing::TempDir;

// The problems of the program's run on the simulator, built with the
// checks of `request`.
std::vector<std::string> Z180Problems(const std::string &program, TswccBuildRequest request) {
  TempDir dir;
  const fs::path library = CopyLibraryInto(dir);
  // The library's configuration is the one read: the checks go into it.
  dir.Write("lib/tsw.cfg", kRamInTheLow64k + request.config);
  request.config.clear();
  request.libDir = (library / "LIB.DIR").string();
  request.outputDir = dir / "out";
  fs::create_directories(request.outputDir);
  return CheckProgramWithTswcc((kDialectDir / (program + ".c")).string(), request);
}

class DialectTableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DialectTableTest, RunsToItsStatedValues) {
  for (const std::string &problem : Z180Problems(GetParam(), OurBuildRequest()))
    ADD_FAILURE() << problem;
}

TEST_P(DialectTableTest, CompilesCleanAndDecodesForTheCorvid) {
  TempDir dir;
  for (const std::string &problem : testing::CheckCorvidBuild((kDialectDir / (GetParam() + ".c")).string(), dir))
    ADD_FAILURE() << problem;
}

// The programs of the cofunction frames and rounds run on both processors
// (the Z180 on the simulator, the Corvid on the concrete machine) with the
// run-time checks on and off; scripts/soak-checks.sh runs the whole table
// so.
class DialectTableChecksTest : public ::testing::TestWithParam<ChecksCase> {};

TEST_P(DialectTableChecksTest, RunsToItsStatedValuesOnBothProcessors) {
  const ChecksCase &c = GetParam();
  for (const std::string &problem : Z180Problems(c.program, OurBuildRequest(c.checks)))
    ADD_FAILURE() << "Z180: " << problem;
  for (const std::string &problem : testing::CorvidRunProblems(kDialectDir / (c.program + ".c"), true, c.checks))
    ADD_FAILURE() << "Corvid: " << problem;
}

std::vector<ChecksCase> ChecksSample() {
  return WithChecksOnAndOff({"cofunction_parameters_by_address", "cofunction_locals_by_address",
                             "cofunction_everytime_rounds", "costate_start_states", "waitfordone_call_arguments",
                             "task_entries"});
}

INSTANTIATE_TEST_SUITE_P(Programs, DialectTableTest, ::testing::ValuesIn(ListProgramsIn(kDialectDir)), ProgramTestName);
INSTANTIATE_TEST_SUITE_P(Sample, DialectTableChecksTest, ::testing::ValuesIn(ChecksSample()), ChecksCaseName);

} // namespace
} // namespace tsw::target
