#pragma once

// A program built by our compiler for the Corvid on the kernel and run on
// the concrete machine from the kernel's reset jump to its exit loop: its
// result variables' bytes, as the simulator's run gives them for the Z180.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "concrete_machine.h"
#include "runner/intel_hex.h"
#include "runner/oracle_tool.h"
#include "runner/program_check.h"
#include "runner/results.h"
#include "runner/tswcc_build.h"

namespace tsw::target::testing {

// The table's and the generated programs run a few million instructions
// at most.
constexpr size_t kCorvidProgramStepLimit = 10'000'000;

// How a Corvid build's run ended. kMachineGap: on an instruction the
// processor has and the concrete machine does not carry out, which says
// nothing of the compile.
enum class CorvidRunEnd : uint8_t { kExited, kBuildFailed, kMachineGap, kStopped };

struct CorvidRun {
  CorvidRunEnd end = CorvidRunEnd::kExited;
  ResultBytes values;  // kExited: each result variable's bytes
  std::string printed; // the text the program handed the kernel
};

// The run goes in slices of this many instructions; after each, the text
// the program handed over is taken, as the link would take it.
constexpr size_t kCorvidOutputSlice = 20'000;

// The kernel's stdio buffer (a count word, a pad word, the text) and flag:
// the directory at the word at address 3, its variable table at the
// directory's word at +41, the buffer at the table's first word, the flag
// at its +4.
inline KernelStdio CorvidKernelStdio(const ConcreteMachine &machine) {
  const uint16_t table = machine.Word(uint16_t(machine.Word(3) + 41));
  return {machine.Word(table), uint16_t(table + 4), 0};
}

// Takes the text the program handed over, or at the end the text left in
// the buffer, and empties the buffer.
inline void TakeCorvidOutput(ConcreteMachine &machine, const KernelStdio &stdio, bool atTheEnd, std::string &printed) {
  if (!atTheEnd && machine.Byte(stdio.flag) == 0)
    return;
  constexpr uint16_t kTextOffset = 4;
  const uint16_t count = machine.Word(stdio.buffer);
  for (uint16_t i = 0; i < count; ++i)
    printed.push_back(char(machine.Byte(uint16_t(stdio.buffer + kTextOffset + i))));
  machine.SetWord(stdio.buffer, 0);
  machine.SetByte(stdio.flag, 0);
}

// Builds `request` (its source and an existing output directory) for the
// Corvid and runs it; what keeps a result from being read goes to
// `problems`.
inline CorvidRun RunOnCorvid(const TswccBuildRequest &request, const std::vector<ResultVariable> &results,
                             std::vector<std::string> &problems) {
  CorvidRun run;
  const TswccBuild built = BuildWithTswcc(request, "corvid");
  std::optional<ImageBytes> image;
  if (built.ok)
    image = ReadIntelHex(ReadWholeText(built.hexImage));
  if (!image) {
    problems.push_back("the Corvid build failed:\n" + built.log);
    run.end = CorvidRunEnd::kBuildFailed;
    return run;
  }
  ConcreteMachine machine(TargetCpu::Corvid, *image);
  const KernelStdio stdio = CorvidKernelStdio(machine);
  RunEnd end;
  for (size_t steps = 0;; steps += end.steps) {
    end = machine.Run({}, std::min(kCorvidOutputSlice, kCorvidProgramStepLimit - steps));
    if (end.kind != RunEnd::Kind::kStepLimit || steps + end.steps >= kCorvidProgramStepLimit) {
      end.steps += steps;
      break;
    }
    TakeCorvidOutput(machine, stdio, false, run.printed);
  }
  if (end.kind != RunEnd::Kind::kLoopsOnItself) {
    const bool gap = end.kind == RunEnd::Kind::kNotModelled;
    problems.push_back(fmt::format("the Corvid run does not reach the exit loop: after {} instructions: {}{}",
                                   end.steps, end.problem, gap ? " (the test machine's gap)" : ""));
    run.end = gap ? CorvidRunEnd::kMachineGap : CorvidRunEnd::kStopped;
    return run;
  }
  TakeCorvidOutput(machine, stdio, true, run.printed);
  for (const ResultVariable &result : results) {
    const std::optional<uint32_t> address = SymbolAddress(built.symbols, result.name);
    if (!address) {
      problems.push_back(result.name + " is not in the Corvid build's map");
      continue;
    }
    std::vector<uint8_t> &bytes = run.values[result.name];
    for (uint32_t b = 0; b < ResultSize(result); ++b)
      bytes.push_back(machine.Byte(uint16_t(*address + b)));
  }
  return run;
}

} // namespace tsw::target::testing
