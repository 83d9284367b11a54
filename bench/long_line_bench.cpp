// Reading a long run of source characters: one statement of N characters
// (an expression without blanks, one with them, and one identifier) compiled
// by tswcc at growing N: within the logical line's limit, past it, and past
// the longest physical line the reader numbers. A reader linear in the
// line's length shows no time per kilobyte that grows with the size; the
// figures are for reading, never checked.
//
//   bench_long_line [LARGEST_KB]     (1024 by default)
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Shape {
  const char *name;
  const char *step; // repeated to fill the run
};
constexpr Shape kShapes[] = {
    {"1+1+...", "1+"},
    {"1 + 1 + ...", "1 + "},
    {"identifier", "a"},
};

std::string Program(const Shape &shape, size_t bytes) {
  std::string run;
  run.reserve(bytes + 8);
  while (run.size() < bytes)
    run += shape.step;
  return "void main(void) { int r; r = " + run + "1; }\n";
}

double SecondsToCompile(const fs::path &dir, const std::string &program) {
  const fs::path source = dir / "prog.c";
  std::ofstream(source, std::ios::binary | std::ios::trunc) << program;
  const std::string command = fmt::format("\"{}\" -lib \"{}/LIB.DIR\" \"{}\" >/dev/null 2>&1", TSW_TSWCC,
                                          TSW_Z180_LIBRARY, source.string());
  const auto start = std::chrono::steady_clock::now();
  // The compile fails ("line too long" past the reader's limit): only its
  // time counts.
  [[maybe_unused]] const int status = std::system(command.c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
  const size_t largestKb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const fs::path dir = fs::temp_directory_path() / fmt::format("tsw-long-line-{}", ::getpid());
  fs::create_directories(dir);
  fmt::print("{:<14}{:>10}{:>12}{:>14}\n", "run", "KB", "ms", "us per KB");
  for (const Shape &shape : kShapes) {
    for (size_t kb : {16, 48, 256, 1024, 4096}) {
      if (kb > largestKb)
        break;
      const double seconds = SecondsToCompile(dir, Program(shape, kb * 1024));
      fmt::print("{:<14}{:>10}{:>12.1f}{:>14.1f}\n", shape.name, kb, seconds * 1e3, seconds * 1e6 / double(kb));
    }
  }
  fs::remove_all(dir);
  return 0;
}
