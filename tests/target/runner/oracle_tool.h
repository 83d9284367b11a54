#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tsw::target {

// How an outside compiler's tool ended. One that did not exit by itself
// (not started, stopped at the time limit, killed by a signal) did not
// finish: what it would have made is unknown, and is never kept.
enum class ToolOutcome { Succeeded, Failed, Unfinished };

// Runs one tool of an outside compiler with the oracles' time limit,
// adding its output, and how it ended when it failed, to `log`.
ToolOutcome RunOracleTool(const std::vector<std::string> &argv, std::string &log);

// What `argv` (a version option) prints, once it has printed it; nothing
// while it fails. Part of every cache key: a build is another tool's once
// the tool changes.
std::optional<std::string> OracleToolVersion(const std::vector<std::string> &argv);

// Where the outside compilers' builds are kept: they depend on the tools
// and the program alone, so they are kept in the build tree across runs
// and presets; TSW_SDCC_CACHE names another directory, or none when set
// empty (soak runs, whose programs are used once).
std::filesystem::path OracleCacheDir();

std::string ReadWholeText(const std::filesystem::path &path);

} // namespace tsw::target
