/*
 * Checks a program against cc65 by wrapping it in a harness that renames the program's main, calls
 * it, prints a marker line and then each result variable's bytes in hex. RunWithCc65 writes the
 * harness and builds it with cl65 through the build cache. The cache key is made of a format tag,
 * cl65's version, the options and the harness text. It then runs the program on sim65 and splits
 * the output at the marker: the text before it is what the program printed, and ReadDump turns the
 * rest into result bytes. CheckProgramWithCc65 reads the result declarations from the source, runs
 * it, and holds the values and the printed text to what the source states.
 */
#include "runner/cc65_oracle.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "runner/build_cache.h"
#include "runner/oracle_tool.h"
#include "runner/process.h"
#include "runner/text_file.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;

// Changed whenever what an entry of cc65's builds holds changes.
constexpr const char *kCacheFormat = "cc65 build 1";
// The name the program file is recorded under in the cache entry, and looked up by again after Get
// returns.
constexpr const char *kProgramFile = "prg";
// The generated and table programs run a few million 6502 cycles at most.
constexpr const char *kCycleLimit = "400000000";
// Passed to RunProcess, which may stretch it on the clock up to a bound while sim65 waits for a
// processor rather than running.
constexpr std::chrono::milliseconds kRunTimeLimit{60'000};
// What sim65 exits with when the cycle limit stops the program.
constexpr int kCycleLimitExit = 126;
// The program's own main, renamed so that the harness's runs it.
constexpr const char *kProgramMain = "tsw_program_main";
// The line the harness prints after the program's own text, before the
// results.
constexpr std::string_view kResultsMarker = "tsw-results";

// Shared by the build and the cache key, so a change of options changes the key and no entry made
// with other options is reused.
const std::vector<std::string> &BuildOptions() {
  static const std::vector<std::string> options = {"-t", "sim6502"};
  return options;
}

// Runs cl65 on the harness into `dir`. The bool tells the cache whether to keep the outcome: a
// failed compile is kept like a success, but one that did not finish (not started, timed out,
// killed) is not, since a later run may finish.
std::pair<CachedBuild, bool> Build(const fs::path &harness, const fs::path &dir) {
  CachedBuild build;
  const fs::path program = dir / "program.prg";
  std::vector<std::string> argv = {"cl65"};
  argv.insert(argv.end(), BuildOptions().begin(), BuildOptions().end());
  argv.insert(argv.end(), {"-o", program.string(), harness.string()});
  const ToolOutcome outcome = RunOracleTool(argv, build.log);
  if (outcome == ToolOutcome::Succeeded) {
    build.ok = true;
    build.files = {{kProgramFile, program}};
  }
  return {build, outcome != ToolOutcome::Unfinished};
}

// The results as the harness printed them, or a problem.
std::optional<ResultBytes> ReadDump(const std::string &output, const std::vector<ResultVariable> &results,
                                    std::string &problem) {
  // Reads the output two words at a time as a name and its hex. A name printed twice keeps its
  // last value, and reading stops where a pair can no longer be read.
  std::map<std::string, std::string> printed;
  std::istringstream lines(output);
  for (std::string name, hex; lines >> name >> hex;)
    printed[name] = hex;
  ResultBytes values;
  for (const ResultVariable &result : results) {
    const auto found = printed.find(result.name);
    // Each byte prints as two hex digits, so a 2-byte result must show exactly 4 characters, as
    // "0a00". A missing or short line fails the whole read.
    if (found == printed.end() || found->second.size() != 2 * ResultSize(result)) {
      problem = fmt::format("{} was not printed whole", result.name);
      return std::nullopt;
    }
    std::vector<uint8_t> &bytes = values[result.name];
    // The bytes are taken in printed order, which is memory order: the harness prints from the
    // variable's lowest address up.
    for (size_t at = 0; at < found->second.size(); at += 2)
      bytes.push_back(uint8_t(std::stoul(found->second.substr(at, 2), nullptr, 16)));
  }
  return values;
}

} // namespace

bool Cc65CanJudge(const std::string &programText) {
  // The word boundaries keep identifiers such as "floating" from matching. A "float" inside a
  // comment or a string still matches and rules the program out.
  static const std::regex floating(R"(\bfloat\b)");
  // A definition whose parameter list ends in "...": a prototype (of
  // printf, say) ends in ';' instead.
  static const std::regex variadicDefinition(R"(\.\.\.\s*\)\s*\{)");
  return !std::regex_search(programText, floating) && !std::regex_search(programText, variadicDefinition);
}

std::string Cc65ResultHarness(const std::string &programText, const std::vector<ResultVariable> &results) {
  // printf as the dialect's library declares it, so that a program that
  // prints may declare it the same way.
  std::string text = fmt::format("int printf(char *, ...);\n#define main {}\n", kProgramMain);
  text += programText;
  text += "\n#undef main\n"
          "static void tsw_print_result(const char *name, const void *at, unsigned size) {\n"
          "  const unsigned char *byte = at;\n"
          "  printf(\"%s \", name);\n"
          "  while (size--)\n"
          "    printf(\"%02x\", *byte++);\n"
          "  printf(\"\\n\");\n"
          "}\n"
          "int main(void) {\n";
  // The marker is preceded by a line break, so it starts a line even when the program's own text
  // did not end with one. RunWithCc65 searches for it with a line break on each side.
  text += fmt::format("  {}();\n  printf(\"\\n{}\\n\");\n", kProgramMain, kResultsMarker);
  for (const ResultVariable &result : results)
    text += fmt::format("  tsw_print_result(\"{0}\", &{0}, sizeof {0});\n", result.name);
  text += "  return 0;\n}\n";
  return text;
}

Cc65Run RunWithCc65(const std::string &source, const std::vector<ResultVariable> &results, const std::string &workDir) {
  Cc65Run run;
  const fs::path dir = workDir;
  const fs::path harness = dir / "program_cc65.c";
  const std::string harnessText = Cc65ResultHarness(ReadWholeText(source), results);
  if (!WriteTextFile(harness, harnessText)) {
    run.log = "could not write " + harness.string();
    return run;
  }
  // Without cc65's version the build is not kept: no other could be told
  // from it.
  const std::optional<std::string> version = OracleToolVersion({"cl65", "--version"});
  // An empty path makes the cache keep nothing, so without a version every build is made afresh.
  BuildCache cache(version ? OracleCacheDir() : fs::path());
  const std::string key = BuildCache::Key(
      {kCacheFormat, version.value_or(""), fmt::format("{}", fmt::join(BuildOptions(), " ")), harnessText});
  // Get holds the entry's file lock while building, so concurrent processes with the same harness
  // build it once.
  CachedBuild built = cache.Get(key, [&] { return Build(harness, dir); });
  run.kept = built.kept;
  run.log = built.log;
  if (!built.ok)
    return run;
  const ProcessOutcome ran =
      RunProcess({"sim65", "-x", kCycleLimit, built.files[kProgramFile].string()}, kRunTimeLimit);
  if (ran.exitCode != 0) {
    // Exit status 126 is named as the cycle limit; the last five lines of output follow in every
    // case.
    run.log += fmt::format("sim65 {}{}\n{}", DescribeEnd(ran),
                           ran.exitCode == kCycleLimitExit ? " (the cycle limit)" : "", OutputTail(ran.output, 5));
    return run;
  }
  const std::string marker = fmt::format("\n{}\n", kResultsMarker);
  const size_t printedEnd = ran.output.find(marker);
  if (printedEnd == std::string::npos) {
    run.log += fmt::format("no \"{}\" line\n{}", kResultsMarker, OutputTail(ran.output, 5));
    return run;
  }
  // Everything before the marker, without the line break that starts the marker's line.
  run.printed = ran.output.substr(0, printedEnd);
  std::string problem;
  std::optional<ResultBytes> values = ReadDump(ran.output.substr(printedEnd + marker.size()), results, problem);
  if (!values) {
    run.log += problem + "\n" + OutputTail(ran.output, 5);
    return run;
  }
  run.values = std::move(*values);
  run.ok = true;
  return run;
}

std::vector<std::string> CheckProgramWithCc65(const std::string &source, const std::string &workDir) {
  const std::vector<ResultVariable> results = ReadResultDeclarations(ReadWholeText(source));
  // A program without result variables has nothing to compare, which is itself reported as a
  // problem.
  if (results.empty())
    return {source + " declares no result variables"};
  const Cc65Run run = RunWithCc65(source, results, workDir);
  if (!run.ok)
    return {fmt::format("cc65's build or run failed ({}):\n{}",
                        run.kept ? "its build kept in the cache by an earlier run" : "built by this run", run.log)};
  std::vector<std::string> problems;
  CheckStatedValues(results, run.values, problems, OutsideCompiler::Cc65);
  if (const std::optional<std::string> stated = ReadStatedOutput(ReadWholeText(source)))
    CheckPrintedText(*stated, run.printed, problems, "cc65's build");
  return problems;
}

} // namespace tsw::target
