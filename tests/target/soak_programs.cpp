// Runs many generated whole programs through SDCC and our compiler on the
// simulator and keeps every disagreement, reduced, as a reproducer; a
// program SDCC fails on inside itself is counted apart and skipped:
//   tsw_program_soak FIRST_SEED COUNT OUT_DIR [ci|full]
//   tsw_program_soak --print SEED [ci|full]    (the program alone)
//   tsw_program_soak --compare FILE.c          (one program, not reduced)
// "ci" generates with the limits of the CI sample, "full" (the default)
// with the generator's own.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

#include "progen_limits.h"
#include "runner/progen.h"
#include "runner/program_check.h"

namespace {

using namespace tsw::target;

std::vector<std::string> Compare(const GeneratedProgram &program, const std::filesystem::path &dir) {
  // Every comparison in an empty directory: nothing one build left behind
  // can stand in for the next one's.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string source = (dir / "program.c").string();
  std::ofstream(source) << RenderProgram(program);
  const std::string library = TSW_Z180_LIBRARY;
  TswccBuildRequest request{TSW_TSWCC, library + "/LIB.DIR", library + "/SIMBIOS.C", source, ""};
  return CompareWithOracle(source, TSW_SDCC_STARTUP, request, dir.string());
}

} // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--print") {
    const bool ci = argc == 4 && std::string(argv[3]) == "ci";
    std::cout << RenderProgram(GenerateProgram(std::stoull(argv[2]), ci ? kCiProgramLimits : ProgramLimits{}));
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--compare") {
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("tsw_program_compare-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    const std::string library = TSW_Z180_LIBRARY;
    TswccBuildRequest request{TSW_TSWCC, library + "/LIB.DIR", library + "/SIMBIOS.C", argv[2], ""};
    const std::vector<std::string> problems = CompareWithOracle(argv[2], TSW_SDCC_STARTUP, request, work.string());
    for (const std::string &problem : problems)
      std::cout << problem << "\n";
    std::filesystem::remove_all(work);
    return problems.empty() ? 0 : 1;
  }
  const std::string mode = argc == 5 ? argv[4] : "full";
  if (argc < 4 || argc > 5 || (mode != "ci" && mode != "full")) {
    std::cerr << "usage: tsw_program_soak FIRST_SEED COUNT OUT_DIR [ci|full]\n";
    return 2;
  }
  const ProgramLimits limits = mode == "ci" ? kCiProgramLimits : ProgramLimits{};
  const uint64_t first = std::stoull(argv[1]), count = std::stoull(argv[2]);
  const std::filesystem::path out = argv[3], work = out / ("work-" + std::to_string(first));
  std::filesystem::create_directories(work);
  int disagreements = 0, oracleFailures = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const GeneratedProgram program = GenerateProgram(seed, limits);
    const std::vector<std::string> problems = Compare(program, work);
    const std::string kind = DisagreementKind(problems);
    const bool oracleFailed = IsOracleInternalError(kind);
    if ((seed - first + 1) % 25 == 0)
      std::cout << seed - first + 1 << " programs run, " << disagreements + (!kind.empty() && !oracleFailed)
                << " disagreeing, " << oracleFailures + oracleFailed << " SDCC internal errors" << std::endl;
    if (kind.empty())
      continue;
    if (oracleFailed) {
      ++oracleFailures;
      std::cout << "seed " << seed << ": " << kind << ", skipped" << std::endl;
      continue;
    }
    ++disagreements;
    // A reduction tries at most so many programs and keeps the smallest
    // found by then, so that one disagreement does not hold up the soak.
    constexpr int kReductionTrials = 150;
    int trials = 0;
    const GeneratedProgram smallest = ReduceProgram(program, [&](const GeneratedProgram &candidate) {
      return ++trials <= kReductionTrials && DisagreementKind(Compare(candidate, work)) == kind;
    });
    // A disagreement the reduced program no longer shows came and went:
    // the first run's problems are all there is of it.
    std::string found;
    for (const std::string &problem : Compare(smallest, work))
      found += problem + "\n";
    if (found.empty())
      for (const std::string &problem : problems)
        found += problem + "\n";
    const std::filesystem::path kept = out / ("seed-" + std::to_string(seed) + ".c");
    std::ofstream(kept) << RenderProgram(smallest) << "/* seed " << seed << " (" << mode << "), " << kind << ":\n"
                        << found << "*/\n";
    std::cout << "seed " << seed << ": " << kind << ", kept in " << kept.string() << std::endl;
  }
  std::filesystem::remove_all(work);
  std::cout << count << " programs from seed " << first << ": " << disagreements << " with disagreements, "
            << oracleFailures << " skipped for an SDCC internal error" << std::endl;
  return disagreements == 0 ? 0 : 1;
}
