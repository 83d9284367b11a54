// Runs many mutated programs through a command-line compile (the sanitized
// tswcc in scripts/soak-mutations.sh) and keeps every input that ends in
// something else than a clean compile or numbered errors where they stand:
// a crash, a sanitizer report, a compile that does not end in its time, a
// message without its place, a failure without an error or an error
// without a failure.
//   tsw_mutation_soak FIRST_SEED COUNT OUT_DIR TSWCC
//   tsw_mutation_soak --print SEED              (the mutated program alone)
// Each seed takes one program of the target tests or of the compile fuzz
// corpus and changes it a few times: a byte to any byte, a piece deleted,
// repeated or moved, a fragment of C or a control byte put in, the text cut.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runner/process.h"

namespace {

namespace fs = std::filesystem;
using namespace tsw::target;

constexpr auto kCompileLimit = std::chrono::seconds(120);
constexpr int kMostMutations = 6;
constexpr size_t kLongestRepeat = 4000;

// Fragments a user's slip or a damaged file puts into a program.
const char *const kFragments[] = {
    "{",       "}",        "(",      ")",        "[",          "]",           ";",          ",",
    "*",       "&",        "=",      "->",       ".",          "...",         "\"",         "'",
    "/*",      "*/",       "//",     "\\\n",     "#if 1\n",    "#endif\n",    "#else\n",    "#define M(a) a\n",
    "M(",      "@",        "$",      "`",        "sizeof(",    "(int)",       "struct s {", "union u {",
    "int ",    "char *",   "float ", "long ",    "unsigned ",  "static ",     "const ",     "void ",
    "return ", "goto l; ", "l: ",    "case 1: ", "default: ", "switch (x) ", "while (0) ", "for (;;) ",
    "0x",      "1e",       "077",    "'\\",      "\"\\",       "#asm\n",      "#endasm\n",  "#use \"X.LIB\"\n",
    "\n",      " ",        "\t",     "\r",       "\f",         "\v",          "?",          ":",
};

// A fragment that nests or lengthens when repeated.
const char *const kRepeated[] = {"(", "[1]", "{", "*", "-", "!", "a+", "struct s {", "@ ", "f(", "\"", "(int)"};

std::vector<fs::path> SeedPrograms() {
  std::vector<fs::path> programs;
  for (const char *dir : {TSW_TARGET_PROGRAMS, TSW_FUZZ_CORPUS "/compile", TSW_FUZZ_CORPUS "/whole_compile"})
    for (const auto &entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".c")
        programs.push_back(entry.path());
  std::sort(programs.begin(), programs.end());
  return programs;
}

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Mutator {
public:
  explicit Mutator(uint64_t seed) : random_(seed) {}

  std::string Mutate(std::string text) {
    const int count = Below(kMostMutations) + 1;
    for (int i = 0; i < count; ++i)
      MutateOnce(text);
    return text;
  }
  size_t Below(size_t bound) { return bound ? std::uniform_int_distribution<size_t>(0, bound - 1)(random_) : 0; }

private:
  void MutateOnce(std::string &text) {
    const size_t at = Below(text.size() + 1);
    switch (Below(8)) {
    case 0:
      if (at < text.size())
        text[at] = char(Below(256));
      break;
    case 1: text.erase(at, Below(16) + 1); break;
    case 2: {
      const std::string piece = text.substr(at, Below(64) + 1);
      text.insert(Below(text.size() + 1), piece);
      break;
    }
    case 3: text.insert(at, kFragments[Below(std::size(kFragments))]); break;
    case 4: text.insert(at, 1, char(Below(32))); break;
    case 5: {
      // A piece moved elsewhere: lines in a wrong order.
      const std::string piece = text.substr(at, Below(200) + 1);
      text.erase(at, piece.size());
      text.insert(Below(text.size() + 1), piece);
      break;
    }
    case 6: text.resize(at); break;
    default: {
      const std::string step = kRepeated[Below(std::size(kRepeated))];
      std::string run;
      for (size_t n = Below(kLongestRepeat / step.size()) + 1; n > 0; --n)
        run += step;
      text.insert(at, run);
      break;
    }
    }
  }

  std::mt19937_64 random_;
};

std::string MutatedProgram(const std::vector<fs::path> &programs, uint64_t seed) {
  Mutator mutator(seed);
  const fs::path &program = programs[mutator.Below(programs.size())];
  return mutator.Mutate(ReadFile(program));
}

// What is wrong with the compile's outcome; empty when nothing is.
std::string Fault(const ProcessOutcome &outcome) {
  if (!outcome.started)
    return "not started";
  if (outcome.timedOut)
    return "no end within the time limit";
  if (outcome.output.find("Sanitizer") != std::string::npos || outcome.output.find("runtime error:") != std::string::npos)
    return "sanitizer report";
  if (outcome.exitCode != 0 && outcome.exitCode != 1)
    return "exit code " + std::to_string(outcome.exitCode);
  // Every line is a placed diagnostic, the reason a compile stopped, or a
  // message box of the compile; a failure says why in one of them.
  // A message may hold what the program's own text put there (a carriage
  // return in the text of a #fatal).
  static const std::regex kPlaced(R"(^(/[^:]*:\d+:\d+: [^\n]*|/[^:]*: [^\n]*|Tessel C: [^\n]*)$)");
  std::istringstream lines(outcome.output);
  bool told = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty())
      continue;
    if (!std::regex_match(line, kPlaced))
      return "a line without its place: " + line.substr(0, 200);
    told = told || line.find(": WARNING: ") == std::string::npos;
  }
  if (outcome.exitCode == 1 && !told)
    return "a failure without an error";
  if (outcome.exitCode == 0 && outcome.output.find(": ERROR: ") != std::string::npos)
    return "an error without a failure";
  return {};
}

} // namespace

int main(int argc, char **argv) {
  const std::vector<fs::path> programs = SeedPrograms();
  if (argc == 3 && std::string(argv[1]) == "--print") {
    std::cout << MutatedProgram(programs, std::stoull(argv[2]));
    return 0;
  }
  if (argc != 5) {
    std::cerr << "usage: tsw_mutation_soak FIRST_SEED COUNT OUT_DIR TSWCC\n";
    return 2;
  }
  const uint64_t first = std::stoull(argv[1]), count = std::stoull(argv[2]);
  const fs::path out = argv[3], work = fs::absolute(out / ("work-" + std::to_string(first)));
  const std::string tswcc = fs::absolute(argv[4]).string();
  const std::string library = TSW_Z180_LIBRARY;
  int faults = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    // Every compile in an empty directory, beside its own copy of the
    // kernel: nothing one compile wrote stands in for the next one's.
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path source = work / "prog.c";
    std::ofstream(source, std::ios::binary) << MutatedProgram(programs, seed);
    fs::copy_file(library + "/SIMBIOS.C", work / "SIMBIOS.C");
    const ProcessOutcome outcome = RunProcess(
        {tswcc, "-lib", library + "/LIB.DIR", "-bios", (work / "SIMBIOS.C").string(), source.string()}, kCompileLimit,
        work.string());
    const std::string fault = Fault(outcome);
    if (!fault.empty()) {
      ++faults;
      const fs::path kept = out / ("mutant-" + std::to_string(seed));
      fs::copy_file(source, kept.string() + ".c", fs::copy_options::overwrite_existing);
      std::ofstream(kept.string() + ".txt", std::ios::binary) << fault << "\n\n" << outcome.output;
      std::cout << "seed " << seed << ": " << fault << std::endl;
    }
    if ((seed - first + 1) % 100 == 0)
      std::cout << seed - first + 1 << " mutated programs compiled, " << faults << " faults" << std::endl;
  }
  fs::remove_all(work);
  std::cout << count << " mutated programs compiled from seed " << first << ", " << faults << " faults" << std::endl;
  return faults == 0 ? 0 : 1;
}
