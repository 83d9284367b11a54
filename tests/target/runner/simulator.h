#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/process.h"
#include "runner/symbols.h"

namespace tsw::target {

// Enough for every program of the tables; a program that needs more is a
// runaway.
constexpr uint64_t kDefaultCycleLimit = 20'000'000;
constexpr std::chrono::milliseconds kDefaultTimeLimit{20'000};

struct MemoryRange {
  uint32_t start = 0;
  uint32_t size = 0;
};

// The debug kernel's stdio buffer (a count word, a pad word, the text) and
// the flag the program sets when it hands the text over, which it then
// waits on until the link has taken the text and cleared the flag.
struct KernelStdio {
  uint16_t buffer = 0;
  uint16_t flag = 0;
  unsigned handovers = 0; // the most the run takes
};

struct SimulatorRequest {
  std::string simulator = "sz80"; // the program, looked up on PATH
  std::string hexImage;           // Intel HEX file, loaded at its own addresses
  uint64_t cycleLimit = kDefaultCycleLimit;
  std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
  std::vector<MemoryRange> dumps; // read after the program stopped
  // For a program that prints: the run takes the text at each handover, as
  // the link does, and at the end what is left in the buffer.
  std::optional<KernelStdio> stdio;
  // Before a run again after one that did not finish.
  RetryPause pause = PauseBeforeRetry;
  // How many times the program runs from reset, each run after the first
  // on the memory the one before left, as a board's after a reset; the
  // dumps are taken after the last. Only a program that does not print
  // runs more than once.
  unsigned runs = 1;
};

enum class SimStop {
  Halted,     // the program executed HALT within the cycle limit
  CycleLimit, // still running, or halted only after the limit
  TimeLimit,  // the simulator itself did not finish in time and was killed
  Fault,      // the simulator stopped for another reason (see `log`)
  NotRun,     // the simulator could not be started or its output not read
  Unfinished, // the simulator ended before it said how the program stopped and
              // dumped what was asked: killed, failed, or its output cut short
};

const char *SimStopName(SimStop stop);

struct SimulatorRun {
  SimStop stop = SimStop::NotRun;
  uint64_t ticks = 0; // clock cycles simulated from reset to the stop
  std::string end;    // how the simulator ended, and earlier attempts did
  // For failure messages: `end`, then the simulator's own output.
  std::string log;
  std::map<uint32_t, uint8_t> memory; // the bytes of the requested dumps
  std::string printed;                // with `stdio`: the text taken

  // The `size` bytes at `address`, when every one of them was dumped.
  std::optional<std::vector<uint8_t>> Read(uint32_t address, uint32_t size) const;
};

// Runs the image on the Z180 simulator from reset until it halts (as many
// times as the request asks, every run but the last ending in HALT),
// bounded by the cycle limit and by the time limit on the host. A simulator that does
// not finish is run again, a few times, before its run is Unfinished: the
// same image always gives the same output, and a test fails for a wrong
// result only, never for a busy machine that cut a run short.
SimulatorRun RunOnSimulator(const SimulatorRequest &request);

// The bytes of a program's global variable, located through its map.
std::optional<std::vector<uint8_t>> ReadVariable(const SimulatorRun &run, const SymbolTable &symbols,
                                                 std::string_view cName, uint32_t size);

} // namespace tsw::target
