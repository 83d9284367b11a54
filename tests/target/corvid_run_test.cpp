// Programs compiled for the Corvid on the kernel, run from its reset jump
// on the concrete machine to the kernel's exit loop, each result variable
// then held to the value the program states (C's): the library's routines
// in the code the compiler emits around their calls, which the routine
// runs of library_run_test.cpp prepare by hand.
//
// CI runs a sample that reaches the float, long and switch routines, the
// cofunction and slice routines and the Corvid's own word operations;
// TSW_CORVID_RUN_PROGRAMS=all runs every program of the table and the
// dialect but two that need a machine without an MMU
// (scripts/soak-corvid-programs.sh).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "corvid_results.h"
#include "library_build.h"
#include "runner/intel_hex.h"
#include "runner/tswcc_build.h"
#include "runner/results.h"
#include "runner/symbols.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::kDialectDir;
using testing::kProgramsDir;
using tsw::testing::TempDir;

// "table/name" or "dialect/name".
fs::path SourceOf(const std::string &program) {
  const size_t slash = program.find('/');
  const std::string folder = program.substr(0, slash), name = program.substr(slash + 1) + ".c";
  return folder == "dialect" ? kDialectDir / name : fs::path(kProgramsDir) / name;
}

std::vector<std::string> CorvidRunProblems(const std::string &program) {
  const fs::path source = SourceOf(program);
  std::ifstream in(source);
  const std::vector<ResultVariable> results =
      ReadResultDeclarations(std::string(std::istreambuf_iterator<char>(in), {}));
  if (results.empty())
    return {source.string() + " declares no result variables"};
  TempDir dir;
  TswccBuildRequest request = testing::OurBuildRequest();
  if (program.starts_with("dialect/")) {
    const fs::path library = testing::CopyLibraryInto(dir);
    dir.Write("lib/tsw.cfg", testing::kRamInTheLow64k);
    request.libDir = (library / "LIB.DIR").string();
  }
  request.source = source.string();
  request.outputDir = dir / "out";
  fs::create_directories(request.outputDir);
  std::vector<std::string> problems;
  const ResultBytes values = testing::RunOnCorvid(request, results, problems);
  for (const ResultVariable &result : results) {
    const auto found = values.find(result.name);
    if (found == values.end())
      continue; // already a problem
    const uint32_t size = ResultTypeSize(result.type);
    for (uint32_t i = 0; i < result.count && i < result.expected.size(); ++i) {
      const std::string element = result.count == 1 ? result.name : fmt::format("{}[{}]", result.name, i);
      const std::vector<uint8_t> got(found->second.begin() + i * size, found->second.begin() + (i + 1) * size);
      const std::optional<std::vector<uint8_t>> want = EncodeResultValue(result.type, result.expected[i]);
      if (want && got != *want)
        problems.push_back(fmt::format("{} is {}, expected {}", element, FormatResultValue(result.type, got),
                                       FormatResultValue(result.type, *want)));
    }
  }
  return problems;
}

// Programs that read extended-memory data through the low 16 bits of its
// physical address, which reach it only where there is no MMU (the Z180
// simulator); the machine maps the Corvid's XPC window.
const std::set<std::string> kWithoutAnMmuOnly = {"dialect/xdata_tables", "dialect/xstring_table"};

std::vector<std::string> ProgramsToRun() {
  const char *chosen = std::getenv("TSW_CORVID_RUN_PROGRAMS");
  if (!chosen || std::string(chosen) != "all")
    return {"table/float_arith",          "table/conversions_float",        "table/long_mul_div",
            "table/bitwise_ops",          "table/switch_sparse",            "dialect/cofunction_steps",
            "dialect/nested_cofunctions", "dialect/single_user_cofunction", "dialect/slices",
            "dialect/far_calls"};
  std::vector<std::string> programs;
  for (const auto &[folder, path] : {std::pair{"table", fs::path(kProgramsDir)}, std::pair{"dialect", kDialectDir}})
    for (const std::string &name : testing::ListProgramsIn(path))
      if (!kWithoutAnMmuOnly.contains(std::string(folder) + "/" + name))
        programs.push_back(std::string(folder) + "/" + name);
  return programs;
}

class CorvidRunTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorvidRunTest, RunsToItsStatedValues) {
  for (const std::string &problem : CorvidRunProblems(GetParam()))
    ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Programs, CorvidRunTest, ::testing::ValuesIn(ProgramsToRun()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return testing::ProgramTestName({info.param.substr(info.param.find('/') + 1), info.index});
                         });

} // namespace
} // namespace tsw::target
