// Reading a long run of source characters: one statement of N characters
// (an expression without blanks, one with them, and one identifier) compiled
// by tswcc at growing N: within the logical line's limit, past it, and past
// the longest physical line the reader numbers. Then lines full of errors,
// whose recovery must not read the rest of the line again for each: a
// declarator of many dimensions ending in one that is no expression,
// structures opened after a statement where no declaration may stand, and a
// run of characters no token starts with. A compile linear in the line's
// length shows no time per kilobyte that grows with the size; the figures
// are for reading, never checked.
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
  const char *before;
  const char *step; // repeated to fill the run
  const char *after;
};
constexpr const char *kStatement = "void main(void) { int r; r = ";
constexpr Shape kShapes[] = {
    {"1+1+...", kStatement, "1+", "1; }\n"},
    {"1 + 1 + ...", kStatement, "1 + ", "1; }\n"},
    {"identifier", kStatement, "a", "1; }\n"},
    {"a[1]...[@]", "int a", "[1]", "[@];\n"},
    {"struct s {...", "main(){ int x; x = 1; ", "struct s {", "}\n"},
    {"x = @ @ ...", "main(){ int x; x = ", "@ ", "\n}\n"},
};

std::string Program(const Shape &shape, size_t bytes) {
  std::string run;
  run.reserve(bytes + 16);
  while (run.size() < bytes)
    run += shape.step;
  return shape.before + run + shape.after;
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
    for (size_t kb : {4, 16, 30, 48, 256, 1024, 4096}) {
      if (kb > largestKb)
        break;
      const double seconds = SecondsToCompile(dir, Program(shape, kb * 1024));
      fmt::print("{:<14}{:>10}{:>12.1f}{:>14.1f}\n", shape.name, kb, seconds * 1e3, seconds * 1e6 / double(kb));
    }
  }
  fs::remove_all(dir);
  return 0;
}
