/*
 * Builds one Z80 program that calls an assembly routine once per case, runs it on the simulator
 * and reads back what each call left behind. RoutineCallCase writes a case that sets the registers
 * and stack, calls the routine and stores the registers, SP and top stack words into a block named
 * OUT. RunAsmCases gives each case its own block, appends the library, then assembles through
 * AssembleProgram and runs the program. RunRoutineCalls decodes each dumped block into a
 * RoutineOutcome, in the order of the calls.
 */
#include "runner/routine_harness.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string_view>

#include "runner/process.h"
#include "runner/simulator.h"
#include "runner/text_file.h"

namespace tsw::target {
namespace {

constexpr std::chrono::seconds kToolTimeLimit{30};
constexpr std::string_view kOutputName = "OUT";

// Little-endian: bytes 0x34 then 0x12 at `at` give 0x1234.
uint16_t Word(const std::vector<uint8_t> &block, size_t at) { return uint16_t(block[at] | block[at + 1] << 8); }

// The layout of a call's output block.
enum : size_t {
  // Seven register words take bytes 0 to 13; the stack words read after the call follow from byte
  // 14, two bytes each.
  kHlAt = 0,
  kDeAt = 2,
  kBcAt = 4,
  kAfAt = 6,
  kIxAt = 8,
  kIyAt = 10,
  kSpAt = 12,
  kStackAt = 14,
};

} // namespace

std::string RoutineCallCase(const std::string &label, const RoutineCall &call) {
  std::string text = call.before;
  for (uint16_t word : call.stack)
    text += fmt::format("\tld hl,#{:#06x}\n\tpush hl\n", word);
  // There is no immediate load into AF, so the value goes through HL and the stack; it is pushed
  // after the caller's stack words, and popped before the call.
  text += fmt::format("\tld hl,#{:#06x}\n\tpush hl\n\tpop af\n", call.in.af);
  // IX and IY start at known values so that their stored values show whether the routine kept
  // them.
  text += fmt::format("\tld ix,#{:#06x}\n\tld iy,#{:#06x}\n", kIxAtCall, kIyAtCall);
  text += fmt::format("\tld bc,#{:#06x}\n\tld de,#{:#06x}\n\tld hl,#{:#06x}\n", call.in.bc, call.in.de, call.in.hl);
  text += fmt::format("\tcall {}\n", label);
  // Stores do not touch the flags; AF goes last, through the stack.
  text += fmt::format("\tld (OUT+{}),hl\n\tld (OUT+{}),de\n\tld (OUT+{}),bc\n", kHlAt, kDeAt, kBcAt);
  text += fmt::format("\tld (OUT+{}),ix\n\tld (OUT+{}),iy\n", kIxAt, kIyAt);
  // IX is free to reuse only after its own store above; it now holds SP as the routine returned,
  // which the stack reads below index from.
  text += fmt::format("\tld ix,#0\n\tadd ix,sp\n\tld (OUT+{}),ix\n", kSpAt);
  // The push and pop balance, so IX still points at the stack as the routine left it.
  text += fmt::format("\tpush af\n\tpop hl\n\tld (OUT+{}),hl\n", kAfAt);
  for (size_t i = 0; i < kStackWordsRead; ++i)
    text += fmt::format("\tld l,{}(ix)\n\tld h,{}(ix)\n\tld (OUT+{}),hl\n", 2 * i, 2 * i + 1, kStackAt + 2 * i);
  return text + call.after;
}

AsmProgram AssembleProgram(const std::string &source, const std::string &workDir) {
  AsmProgram program;
  std::string base = workDir + "/routines";
  if (!WriteTextFile(base + ".s", source)) {
    program.log = "could not write " + base + ".s";
    return program;
  }
  ProcessOutcome assembled = RunProcess({"sdasz80", "-g", "-l", "-o", base + ".rel", base + ".s"}, kToolTimeLimit);
  if (assembled.exitCode != 0) {
    program.log = "sdasz80 " + DescribeEnd(assembled) + ":\n" + assembled.output;
    return program;
  }
  ProcessOutcome linked = RunProcess({"sdldz80", "-j", "-i", base + ".ihx", base + ".rel"}, kToolTimeLimit);
  if (linked.exitCode != 0) {
    program.log = "sdldz80 " + DescribeEnd(linked) + ":\n" + linked.output;
    return program;
  }
  // The linker's .noi file gives the symbol addresses.
  std::ifstream symbols(base + ".noi");
  program.symbols = ReadSdccSymbols(std::string(std::istreambuf_iterator<char>(symbols), {}));
  program.hexImage = base + ".ihx";
  program.ok = true;
  return program;
}

AsmRun RunAsmCases(const std::string &libraryAsm, const std::vector<std::string> &cases, const std::string &workDir) {
  // Cases are laid out from address 0, so execution starts with the first case and falls through
  // each one in turn.
  std::string source = "\t.hd64\n\t.area _HEADER (ABS)\n\t.org 0\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    // Every case starts on the same fresh stack, whatever the one before left.
    source += fmt::format("\tld sp,#{:#06x}\n", kStackAtCase);
    // Each case names its block OUT; the name becomes the block's address.
    std::string text = cases[i];
    // Case 2's block starts at kOutputBase + 2 * kOutputBlockSize.
    std::string address = fmt::format("{:#06x}", kOutputBase + kOutputBlockSize * i);
    for (size_t at = text.find(kOutputName); at != std::string::npos; at = text.find(kOutputName, at))
      text.replace(at, kOutputName.size(), address);
    source += text;
  }
  // The HALT sits before the library, so execution never runs into the library code after the last
  // case.
  source += "\thalt\n" + libraryAsm;

  AsmRun run;
  AsmProgram program = AssembleProgram(source, workDir);
  if (!program.ok) {
    run.log = program.log;
    return run;
  }
  SimulatorRequest request;
  request.hexImage = program.hexImage;
  request.dumps.push_back({kOutputBase, uint32_t(kOutputBlockSize * cases.size())});
  SimulatorRun simulated = RunOnSimulator(request);
  if (simulated.stop != SimStop::Halted) {
    run.log = std::string(SimStopName(simulated.stop)) + "\n" + simulated.log;
    return run;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    auto block = simulated.Read(kOutputBase + kOutputBlockSize * uint32_t(i), kOutputBlockSize);
    if (!block) {
      run.log = "output of case " + std::to_string(i) + " not dumped: " + simulated.log;
      return run;
    }
    run.blocks.push_back(*block);
  }
  run.ok = true;
  return run;
}

RoutineRun RunRoutineCalls(const std::string &libraryAsm, const std::string &label,
                           const std::vector<RoutineCall> &calls, const std::string &workDir) {
  std::vector<std::string> cases;
  for (const RoutineCall &call : calls)
    cases.push_back(RoutineCallCase(label, call));
  AsmRun asmRun = RunAsmCases(libraryAsm, cases, workDir);
  RoutineRun run;
  run.ok = asmRun.ok;
  run.log = asmRun.log;
  for (size_t i = 0; i < asmRun.blocks.size(); ++i) {
    const std::vector<uint8_t> &block = asmRun.blocks[i];
    RoutineOutcome outcome;
    outcome.out = {Word(block, kAfAt), Word(block, kBcAt), Word(block, kDeAt), Word(block, kHlAt)};
    outcome.ix = Word(block, kIxAt);
    outcome.iy = Word(block, kIyAt);
    // SP just before the call: the fresh stack less the pushed words.
    uint16_t spBefore = uint16_t(kStackAtCase - 2 * calls[i].stack.size());
    outcome.spChange = int16_t(uint16_t(Word(block, kSpAt) - spBefore));
    for (size_t w = 0; w < kStackWordsRead; ++w)
      outcome.stackTop[w] = Word(block, kStackAt + 2 * w);
    std::copy_n(block.begin() + kExtraAt, kExtraBytes, outcome.extra);
    run.outcomes.push_back(outcome);
  }
  return run;
}

} // namespace tsw::target
