// The dialect's own constructs, one program per file in dialect/: no other
// compiler takes them, so each states its results by hand and our build's
// run on the simulator must give them. Each also compiles for the Corvid
// without a diagnostic, and its code decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "corvid_build_check.h"
#include "runner/program_check.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::CopyLibraryInto;
using testing::kDialectDir;
using testing::kRamInTheLow64k;
using testing::ListProgramsIn;
using testing::OurBuildRequest;
using testing::ProgramTestName;
using tsw::testing::TempDir;

class DialectTableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DialectTableTest, RunsToItsStatedValues) {
  TempDir dir;
  const fs::path library = CopyLibraryInto(dir);
  TswccBuildRequest request = OurBuildRequest();
  // The library's configuration is the one read: the checks go into it.
  dir.Write("lib/tsw.cfg", kRamInTheLow64k + request.config);
  request.config.clear();
  request.libDir = (library / "LIB.DIR").string();
  request.outputDir = dir / "out";
  fs::create_directories(request.outputDir);
  const fs::path source = kDialectDir / (GetParam() + ".c");
  for (const std::string &problem : CheckProgramWithTswcc(source.string(), request))
    ADD_FAILURE() << problem;
}

TEST_P(DialectTableTest, CompilesCleanAndDecodesForTheCorvid) {
  TempDir dir;
  for (const std::string &problem : testing::CheckCorvidBuild((kDialectDir / (GetParam() + ".c")).string(), dir))
    ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Programs, DialectTableTest, ::testing::ValuesIn(ListProgramsIn(kDialectDir)), ProgramTestName);

} // namespace
} // namespace tsw::target
