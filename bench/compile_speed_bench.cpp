// Compile speed: our compiler, tcc and SDCC side by side on one generated
// program of functions with loops, branches, calls and arithmetic. Prints
// each compiler's time, lines per second and peak memory, and the ratios
// to ours. The figures are for reading, never checked.
//
//   bench_compile_speed [LINES]     (30000 by default)
#include "generated_program.h"

#include <fmt/format.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tsw::bench::GeneratedProgram;
using tsw::bench::kBoardConfig;
using tsw::bench::Program;

struct Measure {
  int exitCode = -1;
  double seconds = 0;
  long peakKiB = 0;
};

// Where a compile's error stream goes, in the directory it runs in: its
// first line explains a failed compile.
constexpr char kErrorsFile[] = "errors.txt";

// Runs a command in `dir` with its output thrown away; the wall time and
// the peak resident size of its process.
std::optional<Measure> Run(const std::vector<std::string> &argv, const fs::path &dir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0)
    return std::nullopt;
  if (pid == 0) {
    std::vector<char *> args;
    for (const std::string &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    if (FILE *null = std::fopen("/dev/null", "w"))
      dup2(fileno(null), STDOUT_FILENO);
    if (FILE *errors = std::fopen(kErrorsFile, "w"))
      dup2(fileno(errors), STDERR_FILENO);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid)
    return std::nullopt;
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.peakKiB = usage.ru_maxrss;
  return m;
}

fs::path Write(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A compile counts only when it exited 0 and wrote its output; otherwise
// the reason, for the line printed in place of its figures.
std::optional<std::string> Failure(const Measure &m, const fs::path &output) {
  if (m.exitCode != 0)
    return m.exitCode < 0 ? std::string("killed by a signal") : fmt::format("exit code {}", m.exitCode);
  std::error_code error;
  if (!fs::exists(output, error) || fs::file_size(output, error) == 0)
    return fmt::format("no output {}", output.filename().string());
  return std::nullopt;
}

std::string FirstErrorLine(const fs::path &dir) {
  std::ifstream in(dir / kErrorsFile);
  std::string line;
  std::getline(in, line);
  return line;
}

} // namespace

int main(int argc, char **argv) {
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 30000;
  const fs::path dir = fs::temp_directory_path() / fmt::format("tsw-bench-compile-{}", getpid());
  fs::create_directories(dir / "out");
  const std::string library = TSW_Z180_LIBRARY;
  // The compile writes beside the kernel it reads.
  fs::copy_file(library + "/SIMBIOS.C", dir / "SIMBIOS.C");

  const Program ours = GeneratedProgram(wanted, true);
  const Program standard = GeneratedProgram(wanted, false);
  const fs::path oursFile = Write(dir / "generated.c", ours.text);
  const fs::path standardFile = Write(dir / "standard.c", standard.text);
  const fs::path emptyFile = Write(dir / "empty.c", "void main(void) {}\n");

  Write(dir / "tsw.cfg", kBoardConfig);

  const auto tswcc = [&](const fs::path &source) {
    return std::vector<std::string>{TSW_TSWCC,
                                    "-lib",
                                    library + "/LIB.DIR",
                                    "-bios",
                                    (dir / "SIMBIOS.C").string(),
                                    "-o",
                                    (dir / "out").string(),
                                    source.string()};
  };
  const auto hexOf = [&](const fs::path &source) {
    return dir / "out" / fs::path(source.filename()).replace_extension(".hex");
  };
  struct Row {
    std::string name;
    std::vector<std::string> command;
    int lines;
    fs::path output;
  };
  const std::vector<Row> rows = {
      {"tswcc (ours)", tswcc(oursFile), ours.lines, hexOf(oursFile)},
      {"tcc -c",
       {"tcc", "-c", standardFile.string(), "-o", (dir / "standard.o").string()},
       standard.lines,
       dir / "standard.o"},
      {"sdcc -mz180 -c",
       {"sdcc", "-mz180", "-c", standardFile.string(), "-o", (dir / "standard.rel").string()},
       standard.lines,
       dir / "standard.rel"},
  };

  fmt::print("Compile speed: one generated program of {} lines ({} for ours, with xmem)\n\n", standard.lines,
             ours.lines);
  fmt::print("{:<16} {:>10} {:>12} {:>10} {:>12} {:>12}\n", "compiler", "seconds", "lines/s", "peak MiB", "time/ours",
             "memory/ours");
  bool failed = false;
  std::optional<Measure> reference;
  for (const Row &row : rows) {
    std::error_code ignored;
    fs::remove(row.output, ignored);
    std::optional<Measure> m = Run(row.command, dir);
    if (!m || m->exitCode == 127) {
      fmt::print("{:<16} not installed\n", row.name);
      continue;
    }
    if (std::optional<std::string> failure = Failure(*m, row.output)) {
      fmt::print("{:<16} ERROR: the compile failed ({}) after {:.3f} s: no figure\n{:<16} {}\n", row.name, *failure,
                 m->seconds, "", FirstErrorLine(dir));
      failed = true;
      continue;
    }
    // The ratios are to ours: without our figure there are none.
    if (&row == &rows.front())
      reference = m;
    const std::string ratios = reference ? fmt::format("{:>12.2f} {:>12.2f}", m->seconds / reference->seconds,
                                                       double(m->peakKiB) / double(reference->peakKiB))
                                         : fmt::format("{:>12} {:>12}", "-", "-");
    fmt::print("{:<16} {:>10.3f} {:>12.0f} {:>10.1f} {}\n", row.name, m->seconds, row.lines / m->seconds,
               m->peakKiB / 1024.0, ratios);
  }
  if (std::optional<Measure> empty = Run(tswcc(emptyFile), dir)) {
    if (std::optional<std::string> failure = Failure(*empty, hexOf(emptyFile))) {
      fmt::print("\nERROR: ours on an empty program failed ({}): {}\n", *failure, FirstErrorLine(dir));
      failed = true;
    } else {
      fmt::print("\nOurs on an empty program (the kernel and the library index alone): {:.3f} s, {:.1f} MiB\n",
                 empty->seconds, empty->peakKiB / 1024.0);
    }
  }
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
