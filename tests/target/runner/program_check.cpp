/*
 * Builds a test program with our compiler, with SDCC or with both, runs each image on the
 * simulator and turns every disagreement into a line in a list of problems. The result variables
 * come from the source's own declarations. RunAndReadResults dumps them in one block and, when the
 * program states what it prints, also takes the printed text: from SDCC's start-up buffer or from
 * the kernel's stdio buffer. CheckStatedValues compares the bytes with values stated by hand, and
 * CheckAgainstOracle compares our bytes with SDCC's. Each entry point stops at the first failing
 * build or read. CompareWithOracle runs SDCC's build first, so every later difference falls on our
 * build.
 */
#include "runner/program_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "runner/intel_hex.h"
#include "runner/oracle_tool.h"
#include "runner/sdcc_oracle.h"

namespace tsw::target {
namespace {

// The kernel's directory, at the word at address 3, and in it the word
// that points at its variable table, whose first word points at the stdio
// buffer and whose byte at +4 is the stdio flag.
constexpr uint16_t kKernelDirectoryPointer = 3;
constexpr uint16_t kDirectoryVariableTable = 41;
constexpr uint16_t kVariableStdioFlag = 4;
// The characters putchar keeps before it hands the buffer over.
constexpr size_t kStdioHandoverLength = 250;
// Handovers taken beyond those the stated text makes.
constexpr unsigned kSpareHandovers = 4;
// The SDCC start-up's output buffer (sdcc/crt0.s).
constexpr uint32_t kSdccOutputMax = 1024;

// The stdio buffer and flag of the kernel in a built image.
std::optional<KernelStdio> KernelStdioOf(const std::string &hexImage, unsigned handovers) {
  // Bytes the image does not define read as 0, so a missing directory or table yields addresses
  // near 0 rather than a failure.
  const std::optional<ImageBytes> image = ReadIntelHex(ReadWholeText(hexImage));
  if (!image)
    return std::nullopt;
  // Two bytes, low byte first.
  auto word = [&](uint32_t address) {
    auto byte = [&](uint32_t at) {
      auto found = image->find(at);
      return found == image->end() ? 0 : found->second;
    };
    return uint16_t(byte(address) | byte(address + 1) << 8);
  };
  // Two indirections: the word at 3 gives the directory, the word 41 bytes into it gives the
  // variable table, and the table's first word is the buffer.
  const uint16_t table = word(word(kKernelDirectoryPointer) + kDirectoryVariableTable);
  return KernelStdio{word(table), uint16_t(table + kVariableStdioFlag), handovers};
}

// A text for messages, its control characters escaped.
std::string Escaped(const std::string &text) {
  std::string shown = "\"";
  for (char c : text) {
    // A newline shows as \n, but every other control character shows as a hex escape, so a tab in
    // "a<tab>b" is shown as "a\x09b".
    if (c == '\n')
      shown += "\\n";
    else if (c == '"' || c == '\\')
      shown += std::string("\\") + c;
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    else
      shown += c;
  }
  return shown + "\"";
}

// Where the oracle's build came from, for the messages of its failures: a
// build kept from an earlier run may be what is wrong.
std::string OracleBuildOrigin(const SdccBuild &build) {
  return build.kept ? "SDCC's build, kept in the cache by an earlier run" : "SDCC's build, made by this run";
}

// " running <image>" for messages, when the image is named.
std::string Running(const std::string &image) { return image.empty() ? std::string() : " running " + image; }

} // namespace

// One handover is counted at each newline and at each 250th character held since the last one. So
// "hi\n" gives 1, and 600 characters without a newline give 2 (at 250 and 500). A newline that is
// also the 250th character counts once.
OutputTaking TakingOutputFor(const std::string &text) {
  OutputTaking taking;
  size_t held = 0;
  for (char c : text)
    if (++held == kStdioHandoverLength || c == '\n') {
      ++taking.handovers;
      held = 0;
    }
  // The spare handovers let a program that prints more than it states still have its extra text
  // taken, so the mismatch shows the text itself.
  taking.handovers += kSpareHandovers;
  return taking;
}

void CheckPrintedText(const std::string &stated, const std::string &printed, std::vector<std::string> &problems,
                      const std::string &whose) {
  if (printed != stated)
    problems.push_back(fmt::format("{} printed {}, expected {}", whose, Escaped(printed), Escaped(stated)));
}

ResultBytes RunAndReadResults(const std::string &hexImage, const SymbolTable &symbols,
                              const std::vector<ResultVariable> &results, std::vector<std::string> &problems,
                              const std::string &image, OutputTaking *output) {
  // One dump from the lowest result to the end of the highest.
  uint32_t low = UINT32_MAX, high = 0;
  for (const ResultVariable &result : results) {
    auto address = SymbolAddress(symbols, result.name);
    if (!address) {
      problems.push_back(fmt::format("{} is not in the map", result.name));
      continue;
    }
    low = std::min(low, *address);
    high = std::max(high, *address + ResultSize(result));
  }
  SimulatorRequest request;
  request.hexImage = hexImage;
  if (low < high)
    request.dumps.push_back({low, high - low});
  const std::optional<uint32_t> sdccOutput = SymbolAddress(symbols, "tsw_output"),
                                sdccOutputLength = SymbolAddress(symbols, "tsw_output_length");
  // Both start-up symbols present marks SDCC's start-up: its length word and its whole 1024-byte
  // buffer are dumped. Otherwise the kernel's stdio is read, with as many handovers as the stated
  // text needs.
  if (output && sdccOutput && sdccOutputLength) {
    request.dumps.push_back({*sdccOutputLength, 2});
    request.dumps.push_back({*sdccOutput, kSdccOutputMax});
  } else if (output) {
    request.stdio = KernelStdioOf(hexImage, output->handovers);
  }
  SimulatorRun run = RunOnSimulator(request);
  // A run that does not halt gives an empty map. Callers take empty values as the sign to skip the
  // printed-text check.
  if (run.stop != SimStop::Halted) {
    problems.push_back(
        fmt::format("{} after {} cycles{}\n{}", SimStopName(run.stop), run.ticks, Running(image), run.log));
    return {};
  }
  if (output && sdccOutput && sdccOutputLength) {
    // A failed read leaves the length as 0, and so the printed text empty.
    const std::vector<uint8_t> length = run.Read(*sdccOutputLength, 2).value_or(std::vector<uint8_t>(2));
    const std::vector<uint8_t> text = run.Read(*sdccOutput, kSdccOutputMax).value_or(std::vector<uint8_t>());
    // The length word is little-endian and capped at the bytes read, so a stored length above 1024
    // keeps only the 1024 bytes.
    output->printed.assign(text.begin(), text.begin() + std::min<size_t>(text.size(), length[0] | length[1] << 8));
  } else if (output) {
    output->printed = run.printed;
  }
  ResultBytes values;
  for (const ResultVariable &result : results) {
    // A name missing from the map was already reported while the dump was sized. Only names the
    // map has get a second problem here.
    if (auto bytes = ReadVariable(run, symbols, result.name, ResultSize(result)))
      values[result.name] = *bytes;
    else if (SymbolAddress(symbols, result.name))
      problems.push_back(
          fmt::format("{} was not read back from the simulator{}: {}", result.name, Running(image), run.log));
  }
  return values;
}

void CheckStatedValues(const std::vector<ResultVariable> &results, const ResultBytes &values,
                       std::vector<std::string> &problems, std::optional<OutsideCompiler> builtBy) {
  for (const ResultVariable &result : results) {
    // For an outside compiler's build, its known deviation's values if it has any; otherwise the
    // values stated by hand.
    const std::vector<std::string> &own = builtBy ? result.DeviationOf(*builtBy).values : result.expected;
    const std::vector<std::string> &stated = own.empty() ? result.expected : own;
    // A variable with no stated values is not checked here; only a comparison with the oracle
    // checks it.
    if (stated.empty())
      continue;
    // A hand-stated list of the wrong length is reported even when a deviation's list is right.
    // For example, with count 3, expected empty and an sdcc list of 3, given is 0, and the problem
    // reads "states 0 values for 3 elements".
    size_t given = result.expected.size() != result.count ? result.expected.size() : stated.size();
    if (given != result.count) {
      problems.push_back(fmt::format("{} states {} values for {} elements", result.name, given, result.count));
      continue;
    }
    auto found = values.find(result.name);
    if (found == values.end())
      continue; // already reported as unreadable
    uint32_t size = ResultTypeSize(result.type);
    for (uint32_t i = 0; i < result.count; ++i) {
      std::string element = result.count == 1 ? result.name : fmt::format("{}[{}]", result.name, i);
      auto want = EncodeResultValue(result.type, stated[i]);
      if (!want) {
        problems.push_back(fmt::format("{}: stated value {} does not fit its type", element, stated[i]));
        continue;
      }
      // Element i occupies bytes i*size up to (i+1)*size of the variable's dump.
      std::vector<uint8_t> got(found->second.begin() + i * size, found->second.begin() + (i + 1) * size);
      if (got != *want)
        problems.push_back(fmt::format("{} is {}, expected {}", element, FormatResultValue(result.type, got),
                                       FormatResultValue(result.type, *want)));
    }
  }
}

void CheckAgainstOracle(const std::vector<ResultVariable> &results, const ResultBytes &ours, const ResultBytes &oracle,
                        std::vector<std::string> &problems) {
  for (const ResultVariable &result : results) {
    auto mine = ours.find(result.name);
    auto theirs = oracle.find(result.name);
    if (mine == ours.end() || theirs == oracle.end())
      continue; // already reported as unreadable
    // Where SDCC has a listed deviation and the hand-stated values are complete, our build is
    // compared with those stated values instead of SDCC's bytes.
    const bool oracleWrong = !result.sdcc.values.empty() && result.expected.size() == result.count;
    const uint32_t size = ResultTypeSize(result.type);
    for (uint32_t i = 0; i < result.count; ++i) {
      std::string element = result.count == 1 ? result.name : fmt::format("{}[{}]", result.name, i);
      // SDCC's bytes for element i, replaced below by the stated value when SDCC is known to be
      // wrong.
      std::vector<uint8_t> want(theirs->second.begin() + i * size, theirs->second.begin() + (i + 1) * size);
      if (oracleWrong) {
        auto stated = EncodeResultValue(result.type, result.expected[i]);
        if (!stated) {
          problems.push_back(fmt::format("{}: stated value {} does not fit its type", element, result.expected[i]));
          continue;
        }
        want = *stated;
      }
      std::vector<uint8_t> got(mine->second.begin() + i * size, mine->second.begin() + (i + 1) * size);
      if (got != want)
        problems.push_back(fmt::format("{} is {}, {} {}", element, FormatResultValue(result.type, got),
                                       oracleWrong ? "stated" : "sdcc", FormatResultValue(result.type, want)));
    }
  }
}

namespace {

// An empty list is reported here, and the callers stop on it.
std::vector<ResultVariable> ResultsOf(const std::string &source, std::vector<std::string> &problems) {
  std::ifstream in(source);
  std::vector<ResultVariable> results = ReadResultDeclarations(std::string(std::istreambuf_iterator<char>(in), {}));
  if (results.empty())
    problems.push_back(source + " declares no result variables");
  return results;
}

// What a run takes from the program: nothing unless it states what it
// prints.
std::optional<OutputTaking> TakingFor(const std::optional<std::string> &stated) {
  if (!stated)
    return std::nullopt;
  return TakingOutputFor(*stated);
}

// Null when the program states no output, so RunAndReadResults then takes no text.
OutputTaking *Taking(std::optional<OutputTaking> &taking) { return taking ? &*taking : nullptr; }

} // namespace

std::vector<std::string> CheckProgramWithTswcc(const std::string &source, TswccBuildRequest request) {
  std::vector<std::string> problems;
  std::vector<ResultVariable> results = ResultsOf(source, problems);
  if (results.empty())
    return problems;
  request.source = source;
  TswccBuild build = BuildWithTswcc(request);
  if (!build.ok) {
    problems.push_back("our compile failed:\n" + build.log);
    return problems;
  }
  const std::optional<std::string> stated = ReadStatedOutput(ReadWholeText(source));
  std::optional<OutputTaking> output = TakingFor(stated);
  ResultBytes values = RunAndReadResults(build.hexImage, build.symbols, results, problems, {}, Taking(output));
  CheckStatedValues(results, values, problems);
  // Printed text is only judged when some result was read, since an empty map means the run
  // already failed and was reported.
  if (output && !values.empty())
    CheckPrintedText(*stated, output->printed, problems);
  return problems;
}

std::vector<std::string> CompareWithOracle(const std::string &source, const std::string &startupObject,
                                           TswccBuildRequest request, const std::string &workDir) {
  namespace fs = std::filesystem;
  std::vector<std::string> problems;
  std::vector<ResultVariable> results = ResultsOf(source, problems);
  if (results.empty())
    return problems;
  const fs::path sdccDir = fs::path(workDir) / "sdcc", oursDir = fs::path(workDir) / "tswcc";
  std::error_code error;
  // Errors from making the directories are not checked here.
  fs::create_directories(sdccDir, error);
  fs::create_directories(oursDir, error);
  SdccBuild oracleBuild = BuildWithSdcc({source, startupObject, sdccDir.string()});
  if (!oracleBuild.ok) {
    problems.push_back(fmt::format("SDCC build failed ({}):\n{}", OracleBuildOrigin(oracleBuild), oracleBuild.log));
    return problems;
  }
  request.source = source;
  request.outputDir = oursDir.string();
  TswccBuild ourBuild = BuildWithTswcc(request);
  if (!ourBuild.ok) {
    problems.push_back("our compile failed:\n" + ourBuild.log);
    return problems;
  }
  const std::optional<std::string> stated = ReadStatedOutput(ReadWholeText(source));
  // Two separate takings, both sized from the same stated text, so oracleOutput is present
  // whenever ourOutput is.
  std::optional<OutputTaking> oracleOutput = TakingFor(stated), ourOutput = TakingFor(stated);
  ResultBytes oracle = RunAndReadResults(oracleBuild.hexImage, oracleBuild.symbols, results, problems,
                                         OracleBuildOrigin(oracleBuild), Taking(oracleOutput));
  // Any problem in SDCC's run stops the comparison, and a heading goes first, so a broken oracle
  // is never blamed on our build.
  if (!problems.empty()) {
    problems.insert(problems.begin(), "the SDCC build's run:");
    return problems;
  }
  ResultBytes ours = RunAndReadResults(ourBuild.hexImage, ourBuild.symbols, results, problems, {}, Taking(ourOutput));
  CheckAgainstOracle(results, ours, oracle, problems);
  // Our text is compared with what SDCC's build printed, not with the stated text.
  if (ourOutput && !ours.empty())
    CheckPrintedText(oracleOutput->printed, ourOutput->printed, problems, "our build (against SDCC's)");
  return problems;
}

std::vector<std::string> CheckProgramWithSdcc(const std::string &source, const std::string &startupObject,
                                              const std::string &workDir) {
  std::vector<std::string> problems;
  std::ifstream in(source);
  std::vector<ResultVariable> results = ReadResultDeclarations(std::string(std::istreambuf_iterator<char>(in), {}));
  if (results.empty()) {
    problems.push_back(source + " declares no result variables");
    return problems;
  }
  // SDCC builds straight into workDir, with no subdirectory.
  SdccBuild build = BuildWithSdcc({source, startupObject, workDir});
  if (!build.ok) {
    problems.push_back(fmt::format("SDCC build failed ({}):\n{}", OracleBuildOrigin(build), build.log));
    return problems;
  }
  const std::optional<std::string> stated = ReadStatedOutput(ReadWholeText(source));
  std::optional<OutputTaking> output = TakingFor(stated);
  ResultBytes values =
      RunAndReadResults(build.hexImage, build.symbols, results, problems, OracleBuildOrigin(build), Taking(output));
  // Passing Sdcc makes its listed deviations the expected values.
  CheckStatedValues(results, values, problems, OutsideCompiler::Sdcc);
  if (output && !values.empty())
    CheckPrintedText(*stated, output->printed, problems, "SDCC's build");
  return problems;
}

} // namespace tsw::target
