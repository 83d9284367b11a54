// Reading a long run of source characters: one statement of N characters
// (an expression without blanks, one with them, and one identifier's
// declaration) compiled by tswcc at growing N: within the logical line's
// limit, past it, and past the longest physical line the reader numbers. A
// reader linear in the line's length shows no time per kilobyte that grows
// with the size. Each compile must either succeed or be refused for the
// line's length; any other end prints an ERROR line instead of its figures,
// and the exit code is 1.
//
//   bench_long_line [LARGEST_KB]     (1024 by default)
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Shape {
  const char *name;
  const char *step; // repeated to fill the run
  const char *before, *after;
};
constexpr const char *kStatement = "void main(void) { int r; r = ";
constexpr Shape kShapes[] = {
    {"1+1+...", "1+", kStatement, "1; }\n"},
    {"1 + 1 + ...", "1 + ", kStatement, "1; }\n"},
    {"identifier", "a", "void main(void) { int ", "; }\n"},
};

// The reader's refusal of a line past its limit.
constexpr const char *kLineTooLong = "ERROR: line too long";

std::string Program(const Shape &shape, size_t bytes) {
  std::string run;
  run.reserve(bytes + 8);
  while (run.size() < bytes)
    run += shape.step;
  return shape.before + run + shape.after;
}

struct Compile {
  double seconds = 0;
  std::string outcome; // "compiled", "line too long", or else why it failed
  bool expected = false;
};

// The program is compiled on the simulator's kernel as its BIOS, as a
// board's program is: without one the library's references to it fail.
Compile CompileProgram(const fs::path &dir, const std::string &program) {
  const fs::path source = dir / "prog.c";
  const fs::path messages = dir / "messages.txt";
  std::ofstream(source, std::ios::binary | std::ios::trunc) << program;
  const std::string command =
      fmt::format("\"{}\" -lib \"{}/LIB.DIR\" -bios \"{}\" \"{}\" >\"{}\" 2>&1", TSW_TSWCC, TSW_Z180_LIBRARY,
                  (dir / "SIMBIOS.C").string(), source.string(), messages.string());
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  Compile compile;
  compile.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream in(messages);
  std::string first;
  std::getline(in, first);
  if (status == 0) {
    compile.outcome = "compiled";
    compile.expected = true;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && first.find(kLineTooLong) != std::string::npos) {
    compile.outcome = "line too long";
    compile.expected = true;
  } else {
    compile.outcome = fmt::format("ERROR: the compile ended with status {:#x}: {}", status, first);
  }
  return compile;
}

} // namespace

int main(int argc, char **argv) {
  const size_t largestKb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const fs::path dir = fs::temp_directory_path() / fmt::format("tsw-long-line-{}", ::getpid());
  fs::create_directories(dir);
  // The compile writes beside the kernel it reads.
  fs::copy_file(fs::path(TSW_Z180_LIBRARY) / "SIMBIOS.C", dir / "SIMBIOS.C");
  bool failed = false;
  fmt::print("{:<14}{:>10}{:>12}{:>14}  {}\n", "run", "KB", "ms", "us per KB", "outcome");
  for (const Shape &shape : kShapes) {
    for (size_t kb : {16, 48, 256, 1024, 4096}) {
      if (kb > largestKb)
        break;
      const Compile compile = CompileProgram(dir, Program(shape, kb * 1024));
      if (!compile.expected) {
        fmt::print("{:<14}{:>10}  {}\n", shape.name, kb, compile.outcome);
        failed = true;
        continue;
      }
      fmt::print("{:<14}{:>10}{:>12.1f}{:>14.1f}  {}\n", shape.name, kb, compile.seconds * 1e3,
                 compile.seconds * 1e6 / double(kb), compile.outcome);
    }
  }
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
