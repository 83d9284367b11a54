// The whole target library built by the compiler for each processor: a
// program that needs every routine generated code calls pulls in every
// module, so an instruction one processor lacks, a slower form the
// assembler warns about or a relative jump out of reach shows here, even
// in a module no table program needs yet.
#include <gtest/gtest.h>

#include "target_fixture.h"
#include "whole_library_program.h"

namespace tsw::target {
namespace {

using testing::BuildWholeLibrary;
using testing::WholeLibraryBuild;
using tsw::testing::TempDir;

class WholeLibraryBuildTest : public ::testing::TestWithParam<const char *> {};

TEST_P(WholeLibraryBuildTest, EveryModuleBuildsWithoutADiagnostic) {
  TempDir dir;
  const WholeLibraryBuild build = BuildWholeLibrary(GetParam(), dir);
  EXPECT_EQ(build.compile.exitCode, 0);
  EXPECT_EQ(build.compile.output, "");
}

INSTANTIATE_TEST_SUITE_P(Processors, WholeLibraryBuildTest, ::testing::Values("z180", "corvid"));

} // namespace
} // namespace tsw::target
