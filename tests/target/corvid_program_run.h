#pragma once

// A program built by our compiler for the Corvid on the kernel, run from
// the reset jump on the concrete machine to the kernel's exit loop, each
// result variable then held to the value the program states.
#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvid_results.h"
#include "runner/program_check.h"
#include "runner/results.h"
#include "runner/tswcc_build.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target::testing {

// The problems found, none when every result has its stated value. A
// program of the dialect's own is built on a copy of the library set up
// for RAM in the low 64 KiB. Without `checks` the build has those the
// environment asks for (OurBuildRequest).
inline std::vector<std::string> CorvidRunProblems(const std::filesystem::path &source, bool dialectLibrary = false,
                                                  std::optional<RuntimeChecks> checks = std::nullopt) {
  namespace fs = std::filesystem;
  const std::vector<ResultVariable> results = ReadResultDeclarations(ReadWholeText(source));
  if (results.empty())
    return {source.string() + " declares no result variables"};
  tsw::testing::TempDir dir;
  TswccBuildRequest request = checks ? OurBuildRequest(*checks) : OurBuildRequest();
  if (dialectLibrary) {
    const fs::path library = CopyLibraryInto(dir);
    // The library's configuration is the one read: the checks go into it.
    dir.Write("lib/tsw.cfg", kRamInTheLow64k + request.config);
    request.config.clear();
    request.libDir = (library / "LIB.DIR").string();
  }
  request.source = source.string();
  request.outputDir = dir / "out";
  fs::create_directories(request.outputDir);
  std::vector<std::string> problems;
  const CorvidRun run = RunOnCorvid(request, results, problems);
  const ResultBytes &values = run.values;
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
  if (const std::optional<std::string> stated = ReadStatedOutput(ReadWholeText(source));
      stated && run.end == CorvidRunEnd::kExited)
    CheckPrintedText(*stated, run.printed, problems);
  return problems;
}

// The problems of a program's runs on both processors (the Z180 on the
// simulator, the Corvid on the concrete machine), with the run-time checks
// on and off, each named by its build.
inline std::vector<std::string> ProblemsOnBothProcessors(const std::string &text) {
  std::vector<std::string> problems;
  for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff}) {
    tsw::testing::TempDir dir;
    const std::string source = dir.Write("prog.c", text);
    TswccBuildRequest request = OurBuildRequest(checks);
    request.outputDir = dir.path();
    for (const std::string &problem : CheckProgramWithTswcc(source, request))
      problems.push_back(std::string(ChecksName(checks)) + " (Z180): " + problem);
    for (const std::string &problem : CorvidRunProblems(source, false, checks))
      problems.push_back(std::string(ChecksName(checks)) + " (Corvid): " + problem);
  }
  return problems;
}

} // namespace tsw::target::testing
