// Programs compiled for the Corvid on the kernel, run from its reset jump
// on the concrete machine to the kernel's exit loop, each result variable
// then held to the value the program states (C's): the library's routines
// in the code the compiler emits around their calls, which the routine
// runs of library_run_test.cpp prepare by hand.
//
// CI runs a sample that reaches the float, long and switch routines, the
// cofunction and slice routines and the Corvid's own word operations, and
// the byte constants the decoder writes as register pairs' names;
// TSW_CORVID_RUN_PROGRAMS=all runs every program of the table and the
// dialect but two that need a machine without an MMU
// (scripts/soak-corvid-programs.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "corvid_program_run.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::CorvidRunProblems;
using testing::kDialectDir;
using testing::kProgramsDir;

// "table/name" or "dialect/name".
fs::path SourceOf(const std::string &program) {
  const size_t slash = program.find('/');
  const std::string folder = program.substr(0, slash), name = program.substr(slash + 1) + ".c";
  return folder == "dialect" ? kDialectDir / name : fs::path(kProgramsDir) / name;
}

// Programs that read extended-memory data through the low 16 bits of its
// physical address, which reach it only where there is no MMU (the Z180
// simulator); the machine maps the Corvid's XPC window.
const std::set<std::string> kWithoutAnMmuOnly = {"dialect/xdata_tables", "dialect/xstring_table"};

std::vector<std::string> ProgramsToRun() {
  const char *chosen = std::getenv("TSW_CORVID_RUN_PROGRAMS");
  if (!chosen || std::string(chosen) != "all")
    return {"table/float_arith",
            "table/conversions_float",
            "table/long_mul_div",
            "table/bitwise_ops",
            "table/switch_sparse",
            "dialect/cofunction_steps",
            "dialect/nested_cofunctions",
            "dialect/single_user_cofunction",
            "dialect/slices",
            "dialect/far_calls",
            "table/byte_constants_named_like_pairs"};
  // The table's pending programs are held to failing on the Z180 (and
  // their runs on the Corvid by DifferentialTableChecksTest once they
  // leave the list).
  const std::set<std::string> pending = testing::PendingPrograms("PENDING");
  std::vector<std::string> programs;
  for (const auto &[folder, path] : {std::pair{"table", fs::path(kProgramsDir)}, std::pair{"dialect", kDialectDir}})
    for (const std::string &name : testing::ListProgramsIn(path))
      if (!kWithoutAnMmuOnly.contains(std::string(folder) + "/" + name) &&
          !(folder == std::string("table") && pending.contains(name)))
        programs.push_back(std::string(folder) + "/" + name);
  return programs;
}

class CorvidRunTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorvidRunTest, RunsToItsStatedValues) {
  const std::string &program = GetParam();
  for (const std::string &problem : CorvidRunProblems(SourceOf(program), program.starts_with("dialect/")))
    ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Programs, CorvidRunTest, ::testing::ValuesIn(ProgramsToRun()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return testing::ProgramTestName({info.param.substr(info.param.find('/') + 1), info.index});
                         });

} // namespace
} // namespace tsw::target
