// Compile speed: our compiler, tcc and SDCC side by side on one generated
// program of functions with loops, branches, calls and arithmetic. Prints
// each compiler's median processor time of several runs (SDCC, a hundred
// times slower, runs once), its lines per second and peak memory, and our
// speed as a share of tcc's: ours and tcc run in pairs, taking turns to go
// first, and the share is the median of the pairs' (tcc's few milliseconds
// make the best of runs taken apart swing by half). Then our capacity on
// the 512 KiB board: the time per line at 5,000, 10,000 and 15,000 lines,
// and the largest generated program that still fits. A compile that fails
// prints an ERROR line in place of its figures, and the exit code is 1.
//
//   bench_compile_speed [LINES [RUNS]]     (10800 lines, 7 runs by default)
#include "generated_program.h"

#include <fmt/format.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
  int signal = 0;
  double seconds = 0; // processor time, the compiler's and its helpers'
  long peakKiB = 0;
};

// Where a compile's error stream goes, in the directory it runs in: its
// first line explains a failed compile.
constexpr char kErrorsFile[] = "errors.txt";

double Seconds(const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

// Runs a command in `dir` with its output thrown away; the processor time
// and the peak resident size of its process. Processor time, not the
// clock's: what else runs on the machine then changes the figure little.
std::optional<Measure> Run(const std::vector<std::string> &argv, const fs::path &dir) {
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
  m.seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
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
  if (m.signal != 0)
    return fmt::format("killed by signal {} ({})", m.signal, strsignal(m.signal));
  if (m.exitCode != 0)
    return fmt::format("exit code {}", m.exitCode);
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

// The failure of a compiler that is not there: tcc and SDCC are optional.
constexpr char kNotInstalled[] = "not installed";

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The times and the highest peak of the runs of one command; the first
// failure instead, with its reason.
struct Samples {
  std::vector<double> seconds;
  long peakKiB = 0;
  std::string failure;
  bool refused = false; // the failure is the compiler's refusal (exit code 1)

  bool Measured() const { return failure.empty() && !seconds.empty(); }
  double MedianSeconds() const { return Median(seconds); }
};

// One more run of a command, unless an earlier one failed.
void RunOnce(const std::vector<std::string> &command, const fs::path &dir, const fs::path &output, Samples &samples) {
  if (!samples.failure.empty())
    return;
  std::error_code ignored;
  fs::remove(output, ignored);
  std::optional<Measure> m = Run(command, dir);
  if (!m) {
    samples.failure = fmt::format("could not run: {}", strerror(errno));
    return;
  }
  if (m->exitCode == 127) {
    samples.failure = kNotInstalled;
    return;
  }
  if (std::optional<std::string> failure = Failure(*m, output)) {
    samples.failure =
        fmt::format("the compile failed ({}) after {:.3f} s: {}", *failure, m->seconds, FirstErrorLine(dir));
    samples.refused = m->exitCode == 1;
    return;
  }
  samples.seconds.push_back(m->seconds);
  samples.peakKiB = std::max(samples.peakKiB, m->peakKiB);
}

Samples RunTimes(const std::vector<std::string> &command, const fs::path &dir, const fs::path &output, int runs) {
  Samples samples;
  for (int run = 0; run < runs; ++run)
    RunOnce(command, dir, output, samples);
  return samples;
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
  const Row rows[] = {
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
  const Row &oursRow = rows[0], &tccRow = rows[1];

  // Ours and tcc in pairs, each pair in the other order than the last, so
  // that neither always finds the machine as the other left it.
  Samples samples[std::size(rows)];
  std::vector<double> shares;
  for (int pair = 0; pair < runs; ++pair) {
    for (bool oursNow : {pair % 2 == 0, pair % 2 != 0}) {
      const Row &row = oursNow ? oursRow : tccRow;
      RunOnce(row.command, dir, row.output, samples[oursNow ? 0 : 1]);
    }
    if (samples[0].Measured() && samples[1].Measured())
      shares.push_back((oursRow.lines / samples[0].seconds.back()) / (tccRow.lines / samples[1].seconds.back()));
  }
  samples[2] = RunTimes(rows[2].command, dir, rows[2].output, rows[2].runs);

  fmt::print("Compile speed: one generated program of {} lines ({} for ours, with xmem), median processor time of {} "
             "runs\n\n",
             standard.lines, ours.lines, runs);
  fmt::print("{:<16} {:>5} {:>10} {:>12} {:>10} {:>12} {:>12}\n", "compiler", "runs", "seconds", "lines/s", "peak MiB",
             "time/ours", "memory/ours");
  bool failed = false;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row &row = rows[i];
    const Samples &s = samples[i];
    if (!s.Measured()) {
      const bool optional = &row != &oursRow && s.failure == kNotInstalled;
      fmt::print("{:<16} {}\n", row.name, optional ? s.failure : "ERROR: " + s.failure);
      failed = failed || !optional;
      continue;
    }
    const double seconds = s.MedianSeconds();
    // The ratios are to ours: without our figure there are none.
    const std::string ratios = samples[0].Measured()
                                   ? fmt::format("{:>12.2f} {:>12.2f}", seconds / samples[0].MedianSeconds(),
                                                 double(s.peakKiB) / double(samples[0].peakKiB))
                                   : fmt::format("{:>12} {:>12}", "-", "-");
    fmt::print("{:<16} {:>5} {:>10.3f} {:>12.0f} {:>10.1f} {}\n", row.name, s.seconds.size(), seconds,
               row.lines / seconds, s.peakKiB / 1024.0, ratios);
  }
  if (!shares.empty()) {
    std::vector<double> sorted = shares;
    std::sort(sorted.begin(), sorted.end());
    fmt::print("\nOurs against tcc: {:.3f} of its lines per second, the median of {} pairs (middle half {:.3f} to "
               "{:.3f})\n",
               Median(shares), shares.size(), sorted[sorted.size() / 4], sorted[sorted.size() * 3 / 4]);
  }
  // What every compile pays whatever its size: the kernel and the library
  // index.
  const Samples empty = RunTimes(tswcc(emptyFile), dir, hexOf(emptyFile), runs);
  if (!empty.Measured()) {
    fmt::print("\nERROR: ours on an empty program: {}\n", empty.failure);
    failed = true;
  } else {
    fmt::print("Ours on an empty program (the kernel and the library index alone): {:.3f} s, {:.1f} MiB\n",
               empty.MedianSeconds(), empty.peakKiB / 1024.0);
  }

  // Capacity: the time per line should not grow with the program. Beyond
  // the empty program's time, so that what every compile pays once does not
  // make the small programs look slow.
  fmt::print("\nOurs by the program's size, median of {} runs:\n", runs);
  const double fixedSeconds = empty.Measured() ? empty.MedianSeconds() : 0;
  double fastest = 0, slowest = 0;
  for (int size : {5000, 10000, 15000}) {
    const Program program = GeneratedProgram(size, true);
    const fs::path file = Write(dir / fmt::format("size{}.c", size), program.text);
    const Samples sized = RunTimes(tswcc(file), dir, hexOf(file), runs);
    if (!sized.Measured()) {
      fmt::print("{:>6} lines: ERROR: {}\n", program.lines, sized.failure);
      failed = true;
      continue;
    }
    const double microseconds = (sized.MedianSeconds() - fixedSeconds) * 1e6 / program.lines;
    fastest = fastest == 0 ? microseconds : std::min(fastest, microseconds);
    slowest = std::max(slowest, microseconds);
    fmt::print("{:>6} lines: {:.3f} s, {:.2f} us a line beyond the empty program, {:.1f} MiB\n", program.lines,
               sized.MedianSeconds(), microseconds, sized.peakKiB / 1024.0);
  }
  if (fastest > 0)
    fmt::print("The slowest time per line is {:.0f} % above the fastest\n", (slowest / fastest - 1) * 100);

  // The largest program that fits: halving the gap between a size that
  // compiles and one the compiler refuses, to within one function. A
  // compile that fails otherwise (a signal, no output) ends the search.
  std::string refusal, broken;
  const auto fits = [&](int lines) {
    if (!broken.empty())
      return false;
    const Program program = GeneratedProgram(lines, true);
    const fs::path file = Write(dir / "capacity.c", program.text);
    const Samples tried = RunTimes(tswcc(file), dir, hexOf(file), 1);
    if (tried.Measured())
      return true;
    (tried.refused ? refusal : broken) = fmt::format("{} lines: {}", program.lines, tried.failure);
    return false;
  };
  constexpr int kFunctionLines = 55;
  constexpr int kLargestTried = 400000;
  int fitting = 5000, failing = 10000;
  if (!fits(fitting) && broken.empty())
    broken = "the smallest program tried does not fit: " + refusal;
  while (broken.empty() && failing <= kLargestTried && fits(failing)) {
    fitting = failing;
    failing *= 2;
  }
  while (broken.empty() && failing <= kLargestTried && failing - fitting > kFunctionLines) {
    const int middle = (fitting + failing) / 2;
    (fits(middle) ? fitting : failing) = middle;
  }
  if (!broken.empty()) {
    fmt::print("ERROR: the search for the largest program that fits: {}\n", broken);
    failed = true;
  } else if (failing > kLargestTried) {
    fmt::print("Every generated program up to {} lines fits the board\n", fitting);
  } else {
    fmt::print("The largest generated program that fits the 512 KiB board: {} lines (refused at {})\n",
               GeneratedProgram(fitting, true).lines, refusal);
  }
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
