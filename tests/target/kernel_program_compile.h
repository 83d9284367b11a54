#pragma once

// A program compiled as a user compiles it without a board: by the
// command-line driver, on a copy of the target's kernel with the target's
// library, in a folder of its own that keeps the compile's outputs.
#include "runner/process.h"
#include "support/tempdir.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tsw::target {

class KernelProgramCompile {
public:
  // `program` compiled as prog.c for `cpu`, with `config` as the tsw.cfg of
  // the folder it runs in.
  ProcessOutcome Run(const std::string &program, const std::string &cpu, const std::string &config = {}) {
    const std::string library = TSW_Z180_LIBRARY;
    const std::string kernel = dir_ / "SIMBIOS.C";
    std::filesystem::copy_file(library + "/SIMBIOS.C", kernel, std::filesystem::copy_options::overwrite_existing);
    if (!config.empty())
      dir_.Write("tsw.cfg", config);
    return RunProcess(
        {TSW_TSWCC, "-cpu", cpu, "-lib", library + "/LIB.DIR", "-bios", kernel, dir_.Write("prog.c", program)},
        std::chrono::seconds(60), dir_.path());
  }
  // The output of the last compile with that extension ("map"), empty when
  // it wrote none.
  std::string Output(const std::string &extension) const { return dir_.Read("prog." + extension); }

private:
  tsw::testing::TempDir dir_;
};

inline ProcessOutcome CompileOnKernel(const std::string &program, const std::string &cpu,
                                      const std::string &config = {}) {
  return KernelProgramCompile().Run(program, cpu, config);
}

inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Each line of the text that holds `part`.
inline std::vector<std::string> LinesWith(const std::string &text, const std::string &part) {
  std::vector<std::string> found;
  for (const std::string &line : Lines(text))
    if (line.find(part) != std::string::npos)
      found.push_back(line);
  return found;
}

} // namespace tsw::target
