// Runs many generated whole programs through our compiler for the Z180 (on
// the simulator) and for the Corvid (on the concrete machine), and through
// two outside compilers: SDCC for the Z180 and, where SDCC fails or
// disagrees with us and the program has no float, cc65 for its 6502
// simulator. A result is our fault only where both outside compilers give
// one value and ours another; our two processors must agree whatever the
// outside compilers say, but where the Corvid's run stops on an instruction
// the test machine does not carry out, which leaves it undecided. Each
// program that shows our fault, or that nothing decides, is kept, reduced, as a reproducer; the faults of the outside
// compilers are counted and kept whole, never reduced.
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

#include "corvid_results.h"
#include "progen_limits.h"
#include "runner/cc65_oracle.h"
#include "runner/oracle_verdict.h"
#include "runner/progen.h"
#include "runner/program_check.h"
#include "runner/sdcc_oracle.h"

namespace {

namespace fs = std::filesystem;
using namespace tsw::target;

// Whose fault a program's builds show, the worst first.
enum class Whose { Ours, Undecided, Sdccs, Cc65s, Agreed };

struct Judgement {
  Whose whose = Whose::Agreed;
  // What a reduced program must still show: whose fault and how it shows.
  std::string kind;
  std::vector<std::string> findings;
  bool sdccJudged = false; // SDCC built and ran it
  bool cc65Asked = false;
  bool cc65Judged = false;
  // The Corvid's run stopped on an instruction the test machine does not
  // carry out, so the Corvid build was not judged.
  bool corvidMachineGap = false;
};

// With the run-time checks TSW_RUNTIME_CHECKS asks for (main refuses
// another value).
TswccBuildRequest OurRequest(const std::string &source, const fs::path &dir) {
  const std::string library = TSW_Z180_LIBRARY;
  fs::create_directories(dir);
  return {TSW_TSWCC, library + "/LIB.DIR", library + "/SIMBIOS.C",
          source,    dir.string(),         ChecksConfigOfEnvironment().value_or("")};
}

void Decide(Judgement &judgement, Whose whose, const std::string &how) {
  if (whose < judgement.whose) {
    judgement.whose = whose;
    judgement.kind = how;
  }
}

const char *WhoseName(Whose whose) {
  switch (whose) {
  case Whose::Ours: return "ours";
  case Whose::Undecided: return "undecided";
  case Whose::Sdccs: return "SDCC's";
  case Whose::Cc65s: return "cc65's";
  case Whose::Agreed: return "agreed";
  }
  return "";
}

// Every build of the program at `source` in `dir`, run and judged.
Judgement Judge(const std::string &source, const fs::path &dir) {
  Judgement judgement;
  const std::string text = ReadWholeText(source);
  const std::vector<ResultVariable> results = ReadResultDeclarations(text);

  std::vector<std::string> sdccProblems;
  std::optional<ResultBytes> bySdcc;
  fs::create_directories(dir / "sdcc");
  const SdccBuild sdccBuild = BuildWithSdcc({source, TSW_SDCC_STARTUP, (dir / "sdcc").string()});
  if (!sdccBuild.ok) {
    sdccProblems.push_back("SDCC build failed:\n" + sdccBuild.log);
  } else {
    ResultBytes values = RunAndReadResults(sdccBuild.hexImage, sdccBuild.symbols, results, sdccProblems);
    if (sdccProblems.empty())
      bySdcc = std::move(values);
    else
      sdccProblems.insert(sdccProblems.begin(), "the SDCC build's run:");
  }
  judgement.sdccJudged = bySdcc.has_value();

  std::vector<std::string> ourProblems;
  ResultBytes ours;
  const TswccBuild ourBuild = BuildWithTswcc(OurRequest(source, dir / "z180"));
  if (!ourBuild.ok)
    ourProblems.push_back("our compile failed:\n" + ourBuild.log);
  else
    ours = RunAndReadResults(ourBuild.hexImage, ourBuild.symbols, results, ourProblems);

  std::vector<std::string> corvidProblems;
  using tsw::target::testing::CorvidRunEnd;
  const tsw::target::testing::CorvidRun onCorvid =
      tsw::target::testing::RunOnCorvid(OurRequest(source, dir / "corvid"), results, corvidProblems);

  std::optional<ResultBytes> byCc65;
  const bool sdccDisagrees = !bySdcc || !ourProblems.empty() || *bySdcc != ours;
  if (sdccDisagrees && Cc65CanJudge(text)) {
    judgement.cc65Asked = true;
    fs::create_directories(dir / "cc65");
    Cc65Run run = RunWithCc65(source, results, (dir / "cc65").string());
    if (run.ok)
      byCc65 = std::move(run.values);
    else
      judgement.findings.push_back("cc65 failed:\n" + run.log);
  }
  judgement.cc65Judged = byCc65.has_value();

  if (!sdccProblems.empty()) {
    judgement.findings.insert(judgement.findings.end(), sdccProblems.begin(), sdccProblems.end());
    const std::string how = DisagreementKind(sdccProblems);
    // SDCC failing inside itself, or on a program ours and cc65 agree on,
    // is SDCC's fault; where cc65 cannot say, nothing is decided.
    const bool cc65AgreesWithUs = ourProblems.empty() && byCc65 && *byCc65 == ours;
    Decide(judgement, IsOracleInternalError(how) || cc65AgreesWithUs ? Whose::Sdccs : Whose::Undecided, how);
  }
  if (!ourProblems.empty()) {
    judgement.findings.insert(judgement.findings.end(), ourProblems.begin(), ourProblems.end());
    // Ours where an outside compiler built and ran the program.
    Decide(judgement, bySdcc || byCc65 ? Whose::Ours : Whose::Undecided, DisagreementKind(ourProblems));
  } else if (bySdcc || byCc65) {
    const Verdict verdict = JudgeResults(results, ours, bySdcc, byCc65);
    judgement.findings.insert(judgement.findings.end(), verdict.findings.begin(), verdict.findings.end());
    if (verdict.ours)
      Decide(judgement, Whose::Ours, "values");
    if (verdict.undecided)
      Decide(judgement, Whose::Undecided, "values");
    if (verdict.sdccs)
      Decide(judgement, Whose::Sdccs, "values");
    if (verdict.cc65s)
      Decide(judgement, Whose::Cc65s, "values");
  }

  if (!corvidProblems.empty()) {
    judgement.findings.insert(judgement.findings.end(), corvidProblems.begin(), corvidProblems.end());
    judgement.corvidMachineGap = onCorvid.end == CorvidRunEnd::kMachineGap;
    if (judgement.corvidMachineGap)
      Decide(judgement, Whose::Undecided, "Corvid run, an instruction the test machine does not carry out");
    else
      Decide(judgement, Whose::Ours, onCorvid.end == CorvidRunEnd::kBuildFailed ? "Corvid build" : "Corvid run");
  } else if (ourProblems.empty()) {
    const std::vector<std::string> differences = CompareProcessors(results, ours, onCorvid.values);
    judgement.findings.insert(judgement.findings.end(), differences.begin(), differences.end());
    if (!differences.empty())
      Decide(judgement, Whose::Ours, "processors");
  }
  judgement.kind = judgement.whose == Whose::Agreed ? "" : std::string(WhoseName(judgement.whose)) + ", " + judgement.kind;
  return judgement;
}

// Every judgement in an empty directory: nothing one build left behind can
// stand in for the next one's.
Judgement JudgeProgram(const GeneratedProgram &program, const fs::path &dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string source = (dir / "program.c").string();
  std::ofstream(source) << RenderProgram(program);
  return Judge(source, dir);
}

std::string Lines(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

struct Tally {
  int programs = 0, sdccJudged = 0, cc65Asked = 0, cc65Judged = 0, corvidMachineGaps = 0;
  std::map<Whose, int> by;

  void Add(const Judgement &judgement) {
    ++programs;
    sdccJudged += judgement.sdccJudged;
    cc65Asked += judgement.cc65Asked;
    cc65Judged += judgement.cc65Judged;
    corvidMachineGaps += judgement.corvidMachineGap;
    ++by[judgement.whose];
  }

  std::string Summary() const {
    auto count = [&](Whose whose) { return by.contains(whose) ? by.at(whose) : 0; };
    return fmt::format("{} programs: SDCC judged {}, cc65 asked {} and judged {}; {} agreed; found: ours {}, "
                       "SDCC's {}, cc65's {}, undecided {} (the Corvid test machine's gaps stopped {})",
                       programs, sdccJudged, cc65Asked, cc65Judged, count(Whose::Agreed), count(Whose::Ours),
                       count(Whose::Sdccs), count(Whose::Cc65s), count(Whose::Undecided), corvidMachineGaps);
  }
};

} // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--print") {
    const bool ci = argc == 4 && std::string(argv[3]) == "ci";
    std::cout << RenderProgram(GenerateProgram(std::stoull(argv[2]), ci ? kCiProgramLimits : ProgramLimits{}));
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--compare") {
    const fs::path work = fs::temp_directory_path() / ("tsw_program_compare-" + std::to_string(getpid()));
    fs::create_directories(work);
    const Judgement judgement = Judge(argv[2], work);
    std::cout << (judgement.kind.empty() ? "agreed" : judgement.kind) << "\n" << Lines(judgement.findings);
    fs::remove_all(work);
    return judgement.whose == Whose::Ours ? 1 : 0;
  }
  if (!ChecksConfigOfEnvironment()) {
    std::cerr << "tsw_program_soak: TSW_RUNTIME_CHECKS is on, off or unset\n";
    return 2;
  }
  const std::string mode = argc == 5 ? argv[4] : "full";
  if (argc < 4 || argc > 5 || (mode != "ci" && mode != "full")) {
    std::cerr << "usage: tsw_program_soak FIRST_SEED COUNT OUT_DIR [ci|full]\n";
    return 2;
  }
  const ProgramLimits limits = mode == "ci" ? kCiProgramLimits : ProgramLimits{};
  const uint64_t first = std::stoull(argv[1]), count = std::stoull(argv[2]);
  const fs::path out = argv[3], work = out / ("work-" + std::to_string(first));
  fs::create_directories(work);
  Tally tally;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const GeneratedProgram program = GenerateProgram(seed, limits);
    const Judgement judgement = JudgeProgram(program, work);
    tally.Add(judgement);
    if (tally.programs % 25 == 0)
      std::cout << "seed " << seed << ": " << tally.Summary() << std::endl;
    if (judgement.whose == Whose::Agreed)
      continue;
    const fs::path kept = out / ("seed-" + std::to_string(seed) + ".c");
    GeneratedProgram smallest = program;
    std::string found = Lines(judgement.findings);
    // Our faults and the undecided are reduced; an outside compiler's
    // failing inside itself teaches nothing reduced.
    if (judgement.whose == Whose::Ours || judgement.whose == Whose::Undecided) {
      // A reduction tries at most so many programs and keeps the smallest
      // found by then, so that one disagreement does not hold up the soak.
      constexpr int kReductionTrials = 100;
      int trials = 0;
      smallest = ReduceProgram(program, [&](const GeneratedProgram &candidate) {
        return ++trials <= kReductionTrials && JudgeProgram(candidate, work).kind == judgement.kind;
      });
      // A disagreement the reduced program no longer shows came and went:
      // the first run's findings are all there is of it.
      const std::string reduced = Lines(JudgeProgram(smallest, work).findings);
      if (!reduced.empty())
        found = reduced;
    }
    std::ofstream(kept) << RenderProgram(smallest) << "/* seed " << seed << " (" << mode << "), " << judgement.kind
                        << ":\n"
                        << found << "*/\n";
    std::cout << "seed " << seed << ": " << judgement.kind << ", kept in " << kept.string() << std::endl;
  }
  fs::remove_all(work);
  std::cout << "seeds " << first << " to " << first + count - 1 << ": " << tally.Summary() << std::endl;
  return tally.by.contains(Whose::Ours) ? 1 : 0;
}
