#include "runner/tswcc_build.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "runner/intel_hex.h"
#include "runner/process.h"
#include "runner/text_file.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kCompileTimeLimit{60'000};

// Warnings 660 and 661 as tswcc prints them: the compiler lost count of the
// words its own code pushed, so the image is wrong whatever it computes.
constexpr std::string_view kStackDepthWarnings[] = {
    "stack depth after the expression differs from the expected depth",
    "stack depth went negative",
};

// Run in the build's own folder: the compile reads no tsw.cfg of the folder
// the test runs in.
bool RunCompile(const std::vector<std::string> &argv, const std::string &folder, TswccBuild &build) {
  ProcessOutcome outcome = RunProcess(argv, kCompileTimeLimit, folder);
  build.log += outcome.output;
  if (outcome.exitCode != 0) {
    build.log += fmt::format("{} {}\n", argv[0], DescribeEnd(outcome));
    return false;
  }
  for (std::string_view warning : kStackDepthWarnings)
    if (outcome.output.find(warning) != std::string::npos) {
      build.log += fmt::format("{} warned \"{}\": its code is wrong\n", argv[0], warning);
      return false;
    }
  return true;
}

std::optional<std::string> ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<ImageBytes> ReadHexFile(const fs::path &path, TswccBuild &build) {
  std::optional<std::string> text = ReadFile(path);
  std::optional<ImageBytes> image = text ? ReadIntelHex(*text) : std::nullopt;
  if (!image)
    build.log += fmt::format("{} is missing or no Intel HEX\n", path.string());
  return image;
}

} // namespace

const char *ChecksName(RuntimeChecks checks) { return checks == RuntimeChecks::kOn ? "ChecksOn" : "ChecksOff"; }

std::string ChecksConfig(RuntimeChecks checks) {
  return checks == RuntimeChecks::kOn ? "index = 1\nptr   = 1\nstack = 1\n" : "index = 0\nptr   = 0\nstack = 0\n";
}

std::optional<std::string> ChecksConfigOfEnvironment() {
  const char *chosen = std::getenv("TSW_RUNTIME_CHECKS");
  if (!chosen || !*chosen)
    return std::string();
  if (std::string(chosen) == "on")
    return ChecksConfig(RuntimeChecks::kOn);
  if (std::string(chosen) == "off")
    return ChecksConfig(RuntimeChecks::kOff);
  return std::nullopt;
}

TswccBuild BuildWithTswcc(const TswccBuildRequest &given, const std::string &cpu) {
  // The compiles may run in the output directory: every path is made whole.
  TswccBuildRequest request = given;
  for (std::string *path : {&request.libDir, &request.kernel, &request.source, &request.outputDir})
    *path = fs::absolute(*path).string();
  TswccBuild build;
  // The kernel is compiled from a copy, so that its outputs (and those of
  // the program compile's kernel pass) stay in the output directory.
  const fs::path kernelDir = fs::path(request.outputDir) / "kernel";
  const fs::path kernel = kernelDir / fs::path(request.kernel).filename();
  std::error_code error;
  fs::create_directories(kernelDir, error);
  fs::copy_file(request.kernel, kernel, fs::copy_options::overwrite_existing, error);
  if (error) {
    build.log += fmt::format("cannot copy {}: {}\n", request.kernel, error.message());
    return build;
  }
  if (!request.config.empty()) {
    const fs::path libraryConfig = fs::path(request.libDir).parent_path() / "tsw.cfg";
    if (fs::exists(libraryConfig, error)) {
      build.log += fmt::format("{} would be read in place of the configuration asked for\n", libraryConfig.string());
      return build;
    }
    if (!WriteTextFile(fs::path(request.outputDir) / "tsw.cfg", request.config)) {
      build.log += fmt::format("could not write the configuration into {}\n", request.outputDir);
      return build;
    }
  }
  std::vector<std::string> processor;
  if (!cpu.empty())
    processor = {"-cpu", cpu};
  auto compile = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin() + 1, processor.begin(), processor.end());
    return RunCompile(argv, request.outputDir, build);
  };
  if (!compile({request.tswcc, "-lib", request.libDir, "-kernel", kernel.string()}))
    return build;
  if (!compile({request.tswcc, "-lib", request.libDir, "-bios", kernel.string(), "-o", request.outputDir,
                request.source}))
    return build;

  const fs::path program = fs::path(request.outputDir) / fs::path(request.source).filename();
  std::optional<ImageBytes> kernelImage = ReadHexFile(fs::path(kernel).replace_extension("hex"), build);
  std::optional<ImageBytes> programImage = ReadHexFile(fs::path(program).replace_extension("hex"), build);
  std::optional<std::string> map = ReadFile(fs::path(program).replace_extension("map"));
  if (!map)
    build.log += "the compile wrote no map file\n";
  if (!kernelImage || !programImage || !map)
    return build;

  // Both images are padded with zeros from address 0: below the kernel's
  // end the program's bytes are that padding, but for what the program
  // compile patched into the kernel (a segment chain's link into the
  // program's). A patched byte of zero cannot be told from the padding.
  const uint32_t kernelEnd = kernelImage->empty() ? 0 : kernelImage->rbegin()->first + 1;
  ImageBytes image = *kernelImage;
  for (const auto &[address, byte] : *programImage)
    if (address >= kernelEnd || byte != 0)
      image[address] = byte;
  const fs::path joined = fs::path(program).replace_extension("run.hex");
  if (!WriteTextFile(joined, WriteIntelHex(image))) {
    build.log += fmt::format("could not write {}\n", joined.string());
    return build;
  }
  build.hexImage = joined.string();
  build.symbols = ReadMapFileSymbols(*map);
  build.ok = true;
  return build;
}

} // namespace tsw::target
