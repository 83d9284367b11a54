#pragma once

// A program built by our compiler for the Corvid on the kernel, run from
// the reset jump on the concrete machine to the kernel's exit loop, each
// result variable then held to the value the program states.
#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "concrete_machine.h"
#include "library_build.h"
#include "runner/intel_hex.h"
#include "runner/results.h"
#include "runner/symbols.h"
#include "runner/tswcc_build.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target::testing {

// The table's programs run a few hundred thousand instructions at most.
inline constexpr size_t kCorvidProgramStepLimit = 5'000'000;

// The problems found, none when every result has its stated value. A
// program of the dialect's own is built on a copy of the library set up
// for RAM in the low 64 KiB.
inline std::vector<std::string> CorvidRunProblems(const std::filesystem::path &source, bool dialectLibrary = false) {
  namespace fs = std::filesystem;
  std::ifstream in(source);
  const std::vector<ResultVariable> results =
      ReadResultDeclarations(std::string(std::istreambuf_iterator<char>(in), {}));
  if (results.empty())
    return {source.string() + " declares no result variables"};
  tsw::testing::TempDir dir;
  TswccBuildRequest request = OurBuildRequest();
  if (dialectLibrary) {
    const fs::path library = CopyLibraryInto(dir);
    dir.Write("lib/tsw.cfg", kRamInTheLow64k);
    request.libDir = (library / "LIB.DIR").string();
  }
  request.source = source.string();
  request.outputDir = dir / "out";
  fs::create_directories(request.outputDir);
  const TswccBuild built = BuildWithTswcc(request, "corvid");
  std::optional<ImageBytes> image;
  if (built.ok)
    image = ReadIntelHex(ReadWholeFile(built.hexImage));
  if (!image)
    return {"the Corvid build failed:\n" + built.log};
  ConcreteMachine machine(TargetCpu::Corvid, *image);
  const RunEnd end = machine.Run({}, kCorvidProgramStepLimit);
  if (end.kind != RunEnd::Kind::kLoopsOnItself)
    return {fmt::format("the program does not reach the exit loop: after {} instructions: {}", end.steps,
                        end.problem)};
  std::vector<std::string> problems;
  const SymbolTable &symbols = built.symbols;
  for (const ResultVariable &result : results) {
    const std::optional<uint32_t> address = SymbolAddress(symbols, result.name);
    if (!address) {
      problems.push_back(result.name + " is not in the map");
      continue;
    }
    const uint32_t size = ResultTypeSize(result.type);
    for (uint32_t i = 0; i < result.count && i < result.expected.size(); ++i) {
      const std::string element = result.count == 1 ? result.name : fmt::format("{}[{}]", result.name, i);
      std::vector<uint8_t> got;
      for (uint32_t b = 0; b < size; ++b)
        got.push_back(machine.Byte(uint16_t(*address + i * size + b)));
      const std::optional<std::vector<uint8_t>> want = EncodeResultValue(result.type, result.expected[i]);
      if (want && got != *want)
        problems.push_back(fmt::format("{} is {}, expected {}", element, FormatResultValue(result.type, got),
                                       FormatResultValue(result.type, *want)));
    }
  }
  return problems;
}

} // namespace tsw::target::testing
