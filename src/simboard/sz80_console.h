#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsw::simboard {

// Why the simulated CPU stopped after a slice of instructions.
enum class CpuStop : uint8_t {
  SliceDone,   // the instruction budget ran out, the program goes on
  Breakpoint,  // a fetch breakpoint of the console
  Halted,      // the program executed HALT
  WindowMoved, // the program wrote the MMU's window page (Run maps it and goes on)
  Fault,       // anything else the simulator reported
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
//
// The simulator has 64 KiB and no MMU; the console gives it the board's, as
// a Z180 maps its common area 1: the window, E000h-FFFFh, shows the
// physical memory from 4 KiB times the page in the window register (CBR,
// port 38h) on, so code in extended memory runs where the compile put it.
// Memory is read and written by its physical address: below the window the
// CPU's own 64 KiB, from the window's start on the RAM behind the window,
// which at page 0 the CPU sees at its own addresses.
class Sz80Console {
public:
  static constexpr uint16_t kWindowStart = 0xE000;
  static constexpr uint32_t kWindowPageBytes = 0x1000;
  // The window register as an expression of the console.
  static constexpr const char *kWindowPageRegister = "outputs[0x38]";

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

  std::vector<uint8_t> Read(uint32_t physical, uint16_t count);
  // Several blocks, each a physical address and a count, in one round trip.
  std::vector<std::vector<uint8_t>> ReadBlocks(const std::vector<std::pair<uint32_t, uint16_t>> &blocks);
  void Write(uint32_t physical, const std::vector<uint8_t> &bytes);
  // The command lines that write the bytes, for a batch.
  static std::vector<std::string> WriteLines(uint32_t physical, const std::vector<uint8_t> &bytes);
  // The physical address of what the CPU sees at `logical` with the window
  // at `page`.
  static uint32_t Physical(uint16_t logical, uint8_t page);
  // The command lines that put the window at `page`, for a batch.
  static std::vector<std::string> WindowLines(uint8_t page);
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
  static std::vector<uint8_t> ParseDump(const std::string &answer, uint32_t address, uint16_t count);
  std::string pending_; // read past the last prompt taken

  int pid_ = -1;
  int toSim_ = -1;
  int fromSim_ = -1;
  std::chrono::milliseconds replyLimit_;
};

} // namespace tsw::simboard
