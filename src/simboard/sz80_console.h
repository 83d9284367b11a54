#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsw::simboard {

// Why the simulated CPU stopped after a slice of instructions.
enum class CpuStop : uint8_t {
  SliceDone,  // the instruction budget ran out, the program goes on
  Breakpoint, // a fetch breakpoint of the console
  Halted,     // the program executed HALT
  Fault,      // anything else the simulator reported
};

struct SliceResult {
  CpuStop stop = CpuStop::Fault;
  uint16_t pc = 0;
  uint64_t ticks = 0;          // the clocks the slice took, as the simulator counts them
  std::vector<uint8_t> peeked; // the bytes asked for, read after the slice
};

// The Z180 instruction-set simulator (`sz80 -t Z180`) as a child process,
// driven line by line through its command console on a pipe. Every command
// waits for the console's prompt (a NUL byte) for at most `replyLimit`, so a
// simulator that hangs or died ends in an exception, never in a wait without
// end.
class Sz80Console {
public:
  explicit Sz80Console(std::chrono::milliseconds replyLimit = std::chrono::milliseconds(10'000));
  ~Sz80Console();
  Sz80Console(const Sz80Console &) = delete;
  Sz80Console &operator=(const Sz80Console &) = delete;

  // The console's answer to one command line, without the echo of the line.
  std::string Command(const std::string &line);
  // The answers to several lines sent at once: the console takes its time
  // over each round trip, not over each line. None of them may run the
  // program: input that comes while it runs stops it and is lost.
  std::vector<std::string> Batch(const std::vector<std::string> &lines);

  std::vector<uint8_t> Read(uint16_t address, uint16_t count);
  // Several blocks, each an address and a count, in one round trip.
  std::vector<std::vector<uint8_t>> ReadBlocks(const std::vector<std::pair<uint16_t, uint16_t>> &blocks);
  void Write(uint16_t address, const std::vector<uint8_t> &bytes);
  // The command lines that write the bytes, for a batch.
  static std::vector<std::string> WriteLines(uint16_t address, const std::vector<uint8_t> &bytes);
  uint16_t Register(const char *name);
  std::vector<uint16_t> Registers(const std::vector<const char *> &names);
  void SetRegister(const char *name, uint16_t value);
  void SetRegisters(const std::vector<std::pair<const char *, uint16_t>> &values);
  void SetBreakpoint(uint16_t address);
  void ClearBreakpoint(uint16_t address);
  // Runs at most `instructions` instructions from the current PC, then
  // reads the bytes at `peek`.
  SliceResult Run(uint32_t instructions, const std::vector<uint16_t> &peek = {});
  // What the answer to a step command says of the stop; none when it
  // names none. Steps of a few instructions may go in a batch: they end
  // before the next line comes.
  static std::optional<SliceResult> StopOf(const std::string &answer);

private:
  // Writes `text` to the console, keeping what it says meanwhile.
  void Send(const std::string &text);
  void ReadUntilPrompt(std::string &out);
  // The bytes of a dump command's answer.
  static std::vector<uint8_t> ParseDump(const std::string &answer, uint16_t address, uint16_t count);
  std::string pending_; // read past the last prompt taken

  int pid_ = -1;
  int toSim_ = -1;
  int fromSim_ = -1;
  std::chrono::milliseconds replyLimit_;
};

} // namespace tsw::simboard
