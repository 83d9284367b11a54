#pragma once

// The target library as one processor's build of the program that needs
// all of it (whole_library_program.h): its bytes and its labels, built
// once per processor in a test process.
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "compcore/common/target_cpu.h"
#include "runner/intel_hex.h"
#include "runner/symbols.h"
#include "whole_library_program.h"

namespace tsw::target::testing {

struct LibraryBuild {
  std::string problem;
  ImageBytes image;
  std::map<std::string, uint16_t> labels;
};

inline std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline const LibraryBuild &Library(TargetCpu cpu) {
  static std::map<TargetCpu, std::unique_ptr<LibraryBuild>> builds;
  std::unique_ptr<LibraryBuild> &build = builds[cpu];
  if (build)
    return *build;
  build = std::make_unique<LibraryBuild>();
  tsw::testing::TempDir dir;
  const WholeLibraryBuild compiled = BuildWholeLibrary(cpu == TargetCpu::Corvid ? "corvid" : "z180", dir);
  std::optional<ImageBytes> image = ReadIntelHex(ReadWholeFile(compiled.program + ".hex"));
  if (compiled.compile.exitCode != 0 || !image) {
    build->problem = "the library does not build: " + compiled.compile.output;
    return *build;
  }
  build->image = std::move(*image);
  for (const MapFunction &label : ReadMapFunctions(ReadWholeFile(compiled.program + ".map")))
    build->labels[label.name] = uint16_t(label.address);
  return *build;
}

} // namespace tsw::target::testing
