#include "runner/sdcc_oracle.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "runner/build_cache.h"
#include "runner/intel_hex.h"
#include "runner/oracle_tool.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;

// Changed whenever what an entry of SDCC's builds holds changes.
constexpr const char *kCacheFormat = "sdcc build 1";
constexpr const char *kImageFile = "ihx", *kSymbolFile = "noi";

const std::vector<std::string> &CompileOptions() {
  static const std::vector<std::string> options = {"-mz180", "--std-c99", "-c"};
  return options;
}

// SDCC takes the locations only with the value as a separate argument.
const std::vector<std::string> &LinkOptions() {
  static const std::vector<std::string> options = {"-mz180",     "--no-std-crt0",
                                                   "--code-loc", fmt::format("{:#x}", kSdccCodeStart),
                                                   "--data-loc", fmt::format("{:#x}", kSdccDataStart)};
  return options;
}

std::vector<std::string> Command(const std::vector<std::string> &options, std::vector<std::string> files) {
  std::vector<std::string> argv = {"sdcc"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

// An image ends in its end record; its records read.
bool WholeImage(const std::string &text) { return text.ends_with(":00000001FF\n") && ReadIntelHex(text).has_value(); }

// The linker's symbol file ends with the line that names the image.
bool WholeSymbols(const std::string &text) {
  if (!text.ends_with('\n'))
    return false;
  const std::string_view lines(text.data(), text.size() - 1);
  const size_t lastBreak = lines.rfind('\n');
  return lines.substr(lastBreak == std::string_view::npos ? 0 : lastBreak + 1).starts_with("LOAD ");
}

// Compiled apart from the link so that the start-up comes first in the link
// and its areas fix the memory order. Whether the outcome may be kept: a
// build whose tools did not finish is tried again the next time.
std::pair<CachedBuild, bool> Build(const SdccBuildRequest &request) {
  const std::string stem = fs::path(request.source).stem().string();
  const fs::path dir = request.outputDir;
  const std::string object = (dir / (stem + ".rel")).string();
  CachedBuild build;
  ToolOutcome outcome = RunOracleTool(Command(CompileOptions(), {request.source, "-o", object}), build.log);
  if (outcome == ToolOutcome::Succeeded)
    outcome = RunOracleTool(Command(LinkOptions(), {request.startupObject, object, "-o", (dir / (stem + ".ihx")).string()}),
                      build.log);
  if (outcome == ToolOutcome::Succeeded) {
    const fs::path image = dir / (stem + ".ihx"), symbols = dir / (stem + ".noi");
    if (!fs::is_regular_file(symbols)) {
      build.log += "the linker wrote no symbol file\n";
      return {build, true};
    }
    // The linker does not notice a write the machine refused: files cut
    // short are a build that did not finish, never kept.
    if (!WholeImage(ReadWholeText(image.string())) || !WholeSymbols(ReadWholeText(symbols.string()))) {
      build.log += "the linker's image or symbol file is cut short\n";
      return {build, false};
    }
    build.ok = true;
    build.files = {{kImageFile, image}, {kSymbolFile, symbols}};
  }
  return {build, outcome != ToolOutcome::Unfinished};
}

// A failure is kept only when a second build fails too: a helper of SDCC's
// that the machine killed makes SDCC fail like a program it refuses.
std::pair<CachedBuild, bool> BuildTwiceOnFailure(const SdccBuildRequest &request) {
  auto built = Build(request);
  if (built.first.ok || !built.second)
    return built;
  return Build(request);
}

} // namespace

SdccBuild BuildWithSdcc(const SdccBuildRequest &request) {
  // Without SDCC's version the build is not kept: no other could be told
  // from it.
  std::optional<std::string> version = OracleToolVersion({"sdcc", "--version"});
  BuildCache cache(version ? OracleCacheDir() : fs::path());
  // The file's name too: SDCC names the module after it.
  const std::string key =
      BuildCache::Key({kCacheFormat, version.value_or(""), fmt::format("{}", fmt::join(CompileOptions(), " ")),
                       fmt::format("{}", fmt::join(LinkOptions(), " ")), ReadWholeText(request.startupObject),
                       fs::path(request.source).stem().string(), ReadWholeText(request.source)});
  CachedBuild built = cache.Get(key, [&] { return BuildTwiceOnFailure(request); });

  SdccBuild build;
  build.kept = built.kept;
  build.log = built.log;
  if (!built.ok)
    return build;
  // The image is the caller's to keep, beside the program's other outputs.
  const fs::path image = fs::path(request.outputDir) / (fs::path(request.source).stem().string() + ".ihx");
  std::error_code error;
  if (built.files[kImageFile] != image)
    fs::copy_file(built.files[kImageFile], image, fs::copy_options::overwrite_existing, error);
  if (error) {
    build.log += fmt::format("could not copy the image: {}\n", error.message());
    return build;
  }
  build.symbols = ReadSdccSymbols(ReadWholeText(built.files[kSymbolFile].string()));
  build.hexImage = image.string();
  build.ok = true;
  return build;
}

} // namespace tsw::target
