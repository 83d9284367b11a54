/*
 * Runs an outside compiler's tools under a shared time limit and sorts how they ended into
 * success, failure or not finished. It remembers each tool's version answer for the life of the
 * process and names the directory its builds are kept in.
 */
#include "runner/oracle_tool.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "runner/process.h"

namespace tsw::target {
namespace {

constexpr std::chrono::milliseconds kToolTimeLimit{30'000};

} // namespace

ToolOutcome RunOracleTool(const std::vector<std::string> &argv, std::string &log) {
  ProcessOutcome outcome = RunProcess(argv, kToolTimeLimit);
  log += outcome.output;
  if (outcome.exitCode != 0)
    log += fmt::format("{} {}\n", argv[0], DescribeEnd(outcome));
  // A nonzero exit of the tool's own is Failed; only a tool that never exited by itself is
  // Unfinished.
  if (!outcome.started || outcome.timedOut || outcome.signal != 0)
    return ToolOutcome::Unfinished;
  return outcome.exitCode == 0 ? ToolOutcome::Succeeded : ToolOutcome::Failed;
}

std::optional<std::string> OracleToolVersion(const std::vector<std::string> &argv) {
  // Shared by every thread of the process. A failing query is not remembered, so it is run again
  // on the next call.
  static std::mutex mutex;
  static std::map<std::vector<std::string>, std::string> versions;
  std::lock_guard lock(mutex);
  if (auto known = versions.find(argv); known != versions.end())
    return known->second;
  ProcessOutcome outcome = RunProcess(argv, kToolTimeLimit);
  if (outcome.exitCode != 0)
    return std::nullopt;
  return versions[argv] = outcome.output;
}

std::filesystem::path OracleCacheDir() {
  // Set but empty, this gives an empty path, which makes BuildCache keep nothing.
  if (const char *dir = std::getenv("TSW_SDCC_CACHE"))
    return dir;
  return TSW_SDCC_CACHE;
}

std::string ReadWholeText(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace tsw::target
