#pragma once

// A program compiled for the Corvid, which the simulator cannot run: it
// must compile on the kernel without a diagnostic and every byte of its
// functions must decode as Corvid instructions, none unknown and none
// running past its function's end.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compcore/cc_gen/routine_calls.h"
#include "compcore/cc_gen/routine_contracts.h"
#include "compcore/decode_check.h"
#include "runner/intel_hex.h"
#include "runner/process.h"
#include "runner/symbols.h"
#include "stack_model.h"
#include "target_fixture.h"

namespace tsw::target::testing {

namespace corvid_check {
namespace fs = std::filesystem;
using tsw::testing::TempDir;

inline std::string ReadText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The table's initialised globals are inputs, only read: the warnings that
// initialised data lives in flash are the diagnostics a program may get,
// with the one for a string that fills its array exactly, a case the table
// holds on purpose.
inline bool OnlyWarningsOnReadOnlyData(const std::string &output) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.find("initialized global is not const") == std::string::npos &&
        line.find("initialized pointer is not const") == std::string::npos &&
        line.find("string fills the array: no room for the terminating zero") == std::string::npos)
      return false;
  return true;
}

constexpr uint8_t kLoadBc = 0x01;
constexpr uint8_t kCall = 0xCD;
constexpr uint32_t kSwitchCaseBytes = 5;

// One decoded instruction of a function.
struct DecodedLine {
  uint32_t address = 0;
  std::string text;
  std::vector<uint8_t> bytes;
};

// A function's code decoded as Corvid instructions, with its listing. Data
// inside a function is skipped: the objects the map places there and the
// case table behind a call of "_switch", whose case count the ld bc before
// it loads.
struct DecodedFunction {
  std::vector<DecodedLine> lines;
  std::string listing;
  bool undecoded = false;
};

inline DecodedFunction DecodeFunction(const MapFunction &function, const std::vector<uint8_t> &bytes,
                                      const std::vector<MapFunction> &data, std::optional<uint32_t> switchRoutine) {
  tsw::testing::DecodeEnvironment environment(tsw::TargetCpu::Corvid);
  DecodedFunction decoded;
  // The case count an ld bc just loaded.
  uint16_t cases = 0;
  bool countLoaded = false;
  for (size_t at = 0; at < bytes.size();) {
    const uint32_t address = function.address + uint32_t(at);
    const auto object = std::find_if(data.begin(), data.end(), [&](const MapFunction &o) {
      return address >= o.address && address < o.address + o.size;
    });
    if (object != data.end()) {
      decoded.listing += fmt::format("  {:04X} ({})\n", address, object->name);
      at = object->address + object->size - function.address;
      continue;
    }
    uint16_t length = 0;
    std::string text;
    DisassembleOne(MakeAddr24(0, uint16_t(address)), bytes.data() + at, bytes.size() - at, &length, &text);
    decoded.listing += fmt::format("  {:04X} {}\n", address, text);
    decoded.undecoded = decoded.undecoded || text.find("???") != std::string::npos;
    length = length ? length : 1;
    const size_t end = std::min(bytes.size(), at + length);
    decoded.lines.push_back({address, text, {bytes.begin() + at, bytes.begin() + end}});
    const bool threeBytes = length == 3 && at + 2 < bytes.size();
    const uint16_t operand = threeBytes ? uint16_t(bytes[at + 1] | bytes[at + 2] << 8) : 0;
    if (threeBytes && bytes[at] == kCall && switchRoutine && operand == *switchRoutine && countLoaded) {
      at += length + size_t(cases) * kSwitchCaseBytes;
      decoded.listing += fmt::format("  ({} cases)\n", cases);
      countLoaded = false;
      continue;
    }
    countLoaded = threeBytes && bytes[at] == kLoadBc;
    cases = countLoaded ? operand : 0;
    at += length;
  }
  return decoded;
}

constexpr uint8_t kJump = 0xC3;
constexpr uint8_t kExx = 0xD9;
constexpr uint8_t kLoadHl = 0x21;
constexpr uint8_t kLoadDe = 0x11;
constexpr uint8_t kReturn = 0xC9;
constexpr uint8_t kPrefixEd = 0xED;
constexpr uint8_t kLret = 0x45;
constexpr uint8_t kBouncerPad = 0x00;

inline bool IsCallOrJump(const DecodedLine &line) {
  if (line.bytes.size() != 3)
    return false;
  const uint8_t op = line.bytes[0];
  return op == kCall || op == kJump || (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC2;
}
inline bool IsCall(const DecodedLine &line) {
  return IsCallOrJump(line) && (line.bytes[0] == kCall || (line.bytes[0] & 0xC7) == 0xC4);
}
inline uint16_t Target(const DecodedLine &line) { return uint16_t(line.bytes[1] | line.bytes[2] << 8); }

// Where the register variables an exit puts back before its frame routine
// begin, `at` standing past them: one by one (pop de; ld (nn),de a word,
// pop af; ld (nn),a an odd byte), or as one block copied from the
// frame's bottom (ld hl,0; add hl,sp; ld de,area; ld bc,size; ldir).
inline size_t RegisterRestoreStart(const std::vector<DecodedLine> &lines, size_t at) {
  const std::vector<uint8_t> popDe{0xD1}, popAf{0xF1}, addHlSp{0x39}, ldir{kPrefixEd, 0xB0};
  const std::vector<uint8_t> frameBottom{kLoadHl, 0, 0};
  auto storesWord = [](const DecodedLine &line) {
    return line.bytes.size() == 4 && line.bytes[0] == kPrefixEd && line.bytes[1] == 0x53;
  };
  auto storesByte = [](const DecodedLine &line) { return line.bytes.size() == 3 && line.bytes[0] == 0x32; };
  if (at >= 5 && lines[at - 1].bytes == ldir && lines[at - 2].bytes[0] == kLoadBc &&
      lines[at - 3].bytes[0] == kLoadDe && lines[at - 4].bytes == addHlSp && lines[at - 5].bytes == frameBottom)
    return at - 5;
  while (at >= 2 && ((storesWord(lines[at - 1]) && lines[at - 2].bytes == popDe) ||
                     (storesByte(lines[at - 1]) && lines[at - 2].bytes == popAf)))
    at -= 2;
  return at;
}

// The frame size the exx; ld hl,n (then ld de and ld bc for the register
// area) before a frame routine's call loads, or nullopt when the call is
// not so prepared. An exit may put its register variables back between
// the exx and the frame size.
inline std::optional<int16_t> FrameSizeBefore(const std::vector<DecodedLine> &lines, size_t call) {
  size_t at = call;
  while (at > 0 && (lines[at - 1].bytes[0] == kLoadDe || lines[at - 1].bytes[0] == kLoadBc))
    --at;
  if (at < 2 || lines[at - 1].bytes.size() != 3 || lines[at - 1].bytes[0] != kLoadHl)
    return std::nullopt;
  const size_t exx = RegisterRestoreStart(lines, at - 1);
  if (exx < 1 || lines[exx - 1].bytes != std::vector<uint8_t>{kExx})
    return std::nullopt;
  return int16_t(Target(lines[at - 1]));
}

// What a function does wrong at its frame's entry and exit and at its
// calls: a call into the library that lands on no label the map names (a
// call into compiled code may enter it at a cofunction's own entries; the
// kernel, below the program, is not in the map); an exit routine jumped to (the
// Corvid calls them) or not followed by the return; an entry or exit
// routine not prepared with exx and the frame size; an exit that frees
// another frame size than the entry took.
inline std::vector<std::string> FrameAndCallProblems(const std::string &name, const DecodedFunction &decoded,
                                                     const std::map<uint32_t, std::string> &labels,
                                                     const std::vector<MapFunction> &functions, uint32_t programStart) {
  auto inCompiledCode = [&functions](uint32_t at) {
    return std::any_of(functions.begin(), functions.end(),
                       [at](const MapFunction &f) { return at >= f.address && at < f.address + f.size; });
  };
  std::vector<std::string> problems;
  const std::vector<DecodedLine> &lines = decoded.lines;
  std::optional<int16_t> entrySize;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsCallOrJump(lines[i]))
      continue;
    const uint16_t target = Target(lines[i]);
    auto label = labels.find(target);
    if (IsCall(lines[i]) && target >= programStart && label == labels.end() && !inCompiledCode(target))
      problems.push_back(
          fmt::format("{}: {:04X} {} calls no routine the map names", name, lines[i].address, lines[i].text));
    if (label == labels.end())
      continue;
    const std::string &callee = label->second;
    const bool entry = callee.starts_with("sspix"), exit = callee.starts_with("rspix");
    if (!entry && !exit)
      continue;
    if (!IsCall(lines[i])) {
      problems.push_back(
          fmt::format("{}: {:04X} jumps to {}: the Corvid calls its frame routines", name, lines[i].address, callee));
      continue;
    }
    const std::optional<int16_t> size = FrameSizeBefore(lines, i);
    if (!size) {
      problems.push_back(
          fmt::format("{}: {:04X} calls {} without exx and the frame size", name, lines[i].address, callee));
      continue;
    }
    if (entry) {
      entrySize = *size;
      continue;
    }
    // A call whose target was not known yet keeps a pad byte behind it.
    const size_t after =
        i + 1 < lines.size() && lines[i + 1].bytes == std::vector<uint8_t>{kBouncerPad} ? i + 2 : i + 1;
    const bool returns = after < lines.size() && (lines[after].bytes == std::vector<uint8_t>{kReturn} ||
                                                  lines[after].bytes == std::vector<uint8_t>{kPrefixEd, kLret});
    if (!returns)
      problems.push_back(
          fmt::format("{}: {:04X} the call of {} is not followed by the return", name, lines[i].address, callee));
    if (entrySize && int16_t(-*entrySize) != *size)
      problems.push_back(fmt::format("{}: {:04X} {} frees {} bytes, the entry took {}", name, lines[i].address, callee,
                                     *size, -*entrySize));
  }
  return problems;
}

// Routines whose stack effect is a protocol of their own with the code
// around each call (the cofunction and slice routines, the interrupt
// entry), which no row of the contract table states: a path that calls
// one is not followed further.
inline bool KeepsAProtocolOfItsOwn(std::string_view name) {
  static const std::set<std::string_view> protocols = {"cofepilog_", "scofepilog_", "__slice_yield", "__scofabandon",
                                                       "entint_"};
  return protocols.contains(name);
}

// Each path through the function, stepped with the stack model, returns
// to its caller with SP where the call left it and IX as the caller had
// it. The frame routines are stepped; the other library routines stand for
// themselves by their contract rows (what they take off or leave on the
// stack; a routine that does not come back ends the path), compiled
// functions and the kernel's routines leave SP as it was (their callers
// pop the arguments); the registers they return are not known.
inline std::vector<std::string> StackBalanceProblems(const MapFunction &function, const ImageBytes &image,
                                                     const std::vector<MapFunction> &functions, uint32_t programStart) {
  StackModel model(TargetCpu::Corvid, image);
  model.EndPathsNotFollowed();
  auto forgetRegisters = [](MachineState &s) {
    for (const char *pair : {"af", "bc", "de", "hl", "af'", "bc'", "de'", "hl'"})
      StackModel::SetPair(s, pair, {});
    s.zero.reset();
  };
  std::map<std::string, const RoutineContract *> contracts;
  for (const RoutineContract &contract : RoutineContracts())
    contracts[RoutineLabelName(contract.name)] = &contract;
  auto callsCompiledCode = [forgetRegisters](MachineState &s) {
    forgetRegisters(s);
    return true;
  };
  model.SummariseBelow(uint16_t(programStart), callsCompiledCode);
  for (const MapFunction &f : functions) {
    if (f.size != 0) {
      model.Summarise(uint16_t(f.address), callsCompiledCode);
      continue;
    }
    auto contract = contracts.find(f.name);
    if (f.name.starts_with("sspix") || f.name.starts_with("rspix"))
      continue;
    if (KeepsAProtocolOfItsOwn(f.name) || contract == contracts.end()) {
      if (KeepsAProtocolOfItsOwn(f.name))
        model.Summarise(uint16_t(f.address), [](MachineState &) { return false; });
      continue;
    }
    const RoutineContract &row = *contract->second;
    model.Summarise(uint16_t(f.address), [&row, forgetRegisters](MachineState &s) {
      s.sp += int32_t(row.stackIn) - int32_t(row.stackOut);
      forgetRegisters(s);
      return row.returnsAfterCall;
    });
  }
  const StepOutcome outcome = model.Run(StackModel::StartState(uint16_t(function.address)));
  std::vector<std::string> problems;
  for (const std::string &problem : outcome.problems)
    problems.push_back(fmt::format("{}: {}", function.name, problem));
  for (const MachineState &out : outcome.exits) {
    if (out.sp != 2)
      problems.push_back(fmt::format("{}: the return before {:04X} leaves SP {:+} from where the call left it",
                                     function.name, out.pc, out.sp - 2));
    if (StackModel::Pair(out, "ix") != Word::Named("IX"))
      problems.push_back(fmt::format("{}: the return before {:04X} leaves IX {}", function.name, out.pc,
                                     StackModel::Pair(out, "ix").Text()));
  }
  return problems;
}

} // namespace corvid_check

// The map names a function in extended memory by its address in the
// window: the image, which holds every byte at its physical address, gets
// the window's page of the map's "Xmem Code" segment at the window's
// logical addresses, as the processor sees it while that page is selected.
inline void ShowXmemWindow(ImageBytes &image, const std::string &map) {
  constexpr uint32_t kPage = 0x1000;
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);) {
    constexpr std::string_view kArea = "Xmem Code";
    if (!line.starts_with(kArea))
      continue;
    std::istringstream fields(line.substr(kArea.size()));
    std::string origin;
    fields >> origin;
    const size_t colon = origin.find(':');
    if (colon == std::string::npos)
      return;
    const uint32_t segment = uint32_t(std::stoul(origin.substr(0, colon), nullptr, 16));
    const uint32_t window = uint32_t(std::stoul(origin.substr(colon + 1), nullptr, 16)) & ~(kPage - 1);
    for (uint32_t logical = window; logical < window + kPage; ++logical)
      if (auto found = image.find(logical + segment * kPage); found != image.end())
        image[logical] = found->second;
    return;
  }
}

// A program compiled for the Corvid on the kernel: the compile's outcome,
// its image and its map's text.
struct CorvidCompile {
  ProcessOutcome compile;
  std::optional<ImageBytes> image;
  std::string map;
};

inline CorvidCompile CompileForCorvid(const std::string &source, const tsw::testing::TempDir &dir) {
  using namespace corvid_check;
  TswccBuildRequest request = OurBuildRequest();
  const fs::path kernel = fs::path(dir.path()) / "kernel" / fs::path(request.kernel).filename();
  fs::create_directories(kernel.parent_path());
  fs::copy_file(request.kernel, kernel);
  CorvidCompile result;
  result.compile = RunProcess(
      {request.tswcc, "-cpu", "corvid", "-lib", request.libDir, "-bios", kernel.string(), "-o", dir.path(), source},
      std::chrono::seconds(60), dir.path());
  const fs::path program = fs::path(dir.path()) / fs::path(source).filename();
  result.image = ReadIntelHex(ReadText(fs::path(program).replace_extension("hex")));
  result.map = ReadText(fs::path(program).replace_extension("map"));
  if (result.image)
    ShowXmemWindow(*result.image, result.map);
  return result;
}

// What keeps the program's Corvid build from standing: diagnostics, a
// missing image or map, bytes that do not decode.
inline std::vector<std::string> CheckCorvidBuild(const std::string &source, const tsw::testing::TempDir &dir) {
  using namespace corvid_check;
  const CorvidCompile built = CompileForCorvid(source, dir);
  const ProcessOutcome &compile = built.compile;
  if (compile.exitCode != 0 || !OnlyWarningsOnReadOnlyData(compile.output))
    return {fmt::format("the Corvid compile (exit {}) says:\n{}", compile.exitCode, compile.output)};
  const std::optional<ImageBytes> &image = built.image;
  std::vector<MapFunction> functions = ReadMapFunctions(built.map);
  if (!image)
    return {"no Intel HEX image"};
  std::vector<std::string> problems;
  bool anyCode = false;
  const std::vector<MapFunction> data = ReadMapDataObjects(built.map);
  std::optional<uint32_t> switchRoutine;
  std::map<uint32_t, std::string> labels;
  uint32_t programStart = UINT32_MAX;
  for (const MapFunction &label : functions) {
    if (label.name == "_switch")
      switchRoutine = label.address;
    labels.emplace(label.address, label.name);
    programStart = std::min(programStart, label.address);
  }
  for (const MapFunction &function : functions) {
    if (function.size == 0)
      continue;
    anyCode = true;
    std::vector<uint8_t> bytes;
    for (uint32_t at = function.address; at < function.address + function.size; ++at) {
      auto found = image->find(at);
      bytes.push_back(found == image->end() ? 0 : found->second);
    }
    const DecodedFunction decoded = DecodeFunction(function, bytes, data, switchRoutine);
    if (decoded.undecoded) {
      problems.push_back(fmt::format("{} ({} bytes at {:04X}: {}) does not decode:\n{}", function.name, function.size,
                                     function.address, tsw::testing::HexBytes(bytes), decoded.listing));
      continue;
    }
    for (std::string &problem : FrameAndCallProblems(function.name, decoded, labels, functions, programStart))
      problems.push_back(problem + "\n" + decoded.listing);
    for (std::string &problem : StackBalanceProblems(function, *image, functions, programStart))
      problems.push_back(problem + "\n" + decoded.listing);
  }
  if (!anyCode)
    problems.push_back("the map names no compiled function");
  return problems;
}

} // namespace tsw::target::testing
