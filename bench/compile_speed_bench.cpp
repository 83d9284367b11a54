// Compile speed: our compiler, tcc and SDCC side by side on one generated
// program of functions with loops, branches, calls and arithmetic. Prints
// each compiler's best time of several runs (a single run is noisy on a
// shared machine; SDCC, a hundred times slower, runs once), its lines per
// second and peak memory, and our speed as a share of tcc's. Then our
// capacity on the 512 KiB board: the time per line at 5,000, 10,000 and
// 15,000 lines, and the largest generated program that still fits. The
// figures are for reading, never checked.
//
//   bench_compile_speed [LINES [RUNS]]     (10800 lines, 7 runs by default)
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

// The best time and the highest peak of `runs` runs of one command; the
// first failure instead, with its reason.
struct Best {
  std::optional<Measure> measure;
  std::string failure;
};
Best RunBest(const std::vector<std::string> &command, const fs::path &dir, const fs::path &output, int runs) {
  Best best;
  for (int run = 0; run < runs; ++run) {
    std::error_code ignored;
    fs::remove(output, ignored);
    std::optional<Measure> m = Run(command, dir);
    if (!m || m->exitCode == 127) {
      best.failure = "not installed";
      best.measure.reset();
      return best;
    }
    if (std::optional<std::string> failure = Failure(*m, output)) {
      best.failure =
          fmt::format("the compile failed ({}) after {:.3f} s: {}", *failure, m->seconds, FirstErrorLine(dir));
      best.measure.reset();
      return best;
    }
    if (!best.measure) {
      best.measure = m;
    } else {
      best.measure->seconds = std::min(best.measure->seconds, m->seconds);
      best.measure->peakKiB = std::max(best.measure->peakKiB, m->peakKiB);
    }
  }
  return best;
}

} // namespace

int main(int argc, char **argv) {
  const int wanted = argc > 1 ? std::atoi(argv[1]) : 10800;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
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
    int runs;
  };
  const std::vector<Row> rows = {
      {"tswcc (ours)", tswcc(oursFile), ours.lines, hexOf(oursFile), runs},
      {"tcc -c",
       {"tcc", "-c", standardFile.string(), "-o", (dir / "standard.o").string()},
       standard.lines,
       dir / "standard.o",
       runs},
      {"sdcc -mz180 -c",
       {"sdcc", "-mz180", "-c", standardFile.string(), "-o", (dir / "standard.rel").string()},
       standard.lines,
       dir / "standard.rel",
       1},
  };

  fmt::print("Compile speed: one generated program of {} lines ({} for ours, with xmem), best of {} runs\n\n",
             standard.lines, ours.lines, runs);
  fmt::print("{:<16} {:>5} {:>10} {:>12} {:>10} {:>12} {:>12}\n", "compiler", "runs", "seconds", "lines/s", "peak MiB",
             "time/ours", "memory/ours");
  bool failed = false;
  std::vector<std::optional<Measure>> measured;
  for (const Row &row : rows) {
    Best best = RunBest(row.command, dir, row.output, row.runs);
    measured.push_back(best.measure);
    if (!best.measure) {
      fmt::print("{:<16} {}\n", row.name, best.failure == "not installed" ? best.failure : "ERROR: " + best.failure);
      failed = failed || best.failure != "not installed";
      continue;
    }
    const Measure &m = *best.measure;
    const std::optional<Measure> &reference = measured.front();
    // The ratios are to ours: without our figure there are none.
    const std::string ratios = reference ? fmt::format("{:>12.2f} {:>12.2f}", m.seconds / reference->seconds,
                                                       double(m.peakKiB) / double(reference->peakKiB))
                                         : fmt::format("{:>12} {:>12}", "-", "-");
    fmt::print("{:<16} {:>5} {:>10.3f} {:>12.0f} {:>10.1f} {}\n", row.name, row.runs, m.seconds, row.lines / m.seconds,
               m.peakKiB / 1024.0, ratios);
  }
  if (measured[0] && measured[1])
    fmt::print("\nOurs against tcc: {:.3f} of its lines per second\n",
               (ours.lines / measured[0]->seconds) / (standard.lines / measured[1]->seconds));
  // What every compile pays whatever its size: the kernel and the library
  // index.
  const Best empty = RunBest(tswcc(emptyFile), dir, hexOf(emptyFile), runs);
  if (!empty.measure) {
    fmt::print("\nERROR: ours on an empty program: {}\n", empty.failure);
    failed = true;
  } else {
    fmt::print("Ours on an empty program (the kernel and the library index alone): {:.3f} s, {:.1f} MiB\n",
               empty.measure->seconds, empty.measure->peakKiB / 1024.0);
  }

  // Capacity: the time per line should not grow with the program. Beyond
  // the empty program's time, so that what every compile pays once does not
  // make the small programs look slow.
  fmt::print("\nOurs by the program's size, best of {} runs:\n", runs);
  const double fixedSeconds = empty.measure ? empty.measure->seconds : 0;
  double fastest = 0, slowest = 0;
  for (int size : {5000, 10000, 15000}) {
    const Program program = GeneratedProgram(size, true);
    const fs::path file = Write(dir / fmt::format("size{}.c", size), program.text);
    Best best = RunBest(tswcc(file), dir, hexOf(file), runs);
    if (!best.measure) {
      fmt::print("{:>6} lines: ERROR: {}\n", program.lines, best.failure);
      failed = true;
      continue;
    }
    const double microseconds = (best.measure->seconds - fixedSeconds) * 1e6 / program.lines;
    fastest = fastest == 0 ? microseconds : std::min(fastest, microseconds);
    slowest = std::max(slowest, microseconds);
    fmt::print("{:>6} lines: {:.3f} s, {:.2f} us a line beyond the empty program, {:.1f} MiB\n", program.lines,
               best.measure->seconds, microseconds, best.measure->peakKiB / 1024.0);
  }
  if (fastest > 0)
    fmt::print("The slowest time per line is {:.0f} % above the fastest\n", (slowest / fastest - 1) * 100);

  // The largest program that fits: halving the gap between a size that
  // compiles and one that does not, to within one function.
  const auto fits = [&](int lines) {
    const fs::path file = Write(dir / "capacity.c", GeneratedProgram(lines, true).text);
    return !RunBest(tswcc(file), dir, hexOf(file), 1).failure.size();
  };
  constexpr int kFunctionLines = 55;
  constexpr int kLargestTried = 400000;
  int fitting = 5000, failing = 10000;
  while (failing <= kLargestTried && fits(failing)) {
    fitting = failing;
    failing *= 2;
  }
  if (failing > kLargestTried) {
    fmt::print("Every generated program up to {} lines fits the board\n", fitting);
  } else {
    while (failing - fitting > kFunctionLines) {
      const int middle = (fitting + failing) / 2;
      (fits(middle) ? fitting : failing) = middle;
    }
    fmt::print("The largest generated program that fits the 512 KiB board: {} lines\n",
               GeneratedProgram(fitting, true).lines);
  }
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
