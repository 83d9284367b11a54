#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compcore/link/kernelvars.h"
#include "simboard/sz80_console.h"

namespace tsw::simboard {

// What the board tells the host about a stop or about output: the fields of
// the link's event message.
struct BoardEvent {
  uint8_t flags = 0;
  std::vector<uint8_t> frame; // 26 bytes
  std::vector<uint8_t> code;  // at PC
  std::vector<uint8_t> stack; // at SP
  std::string text;
};

// The debug kernel's side of the link, around the simulated CPU: the
// program, its statement hooks and watch code run on the simulator, and this
// class does what the kernel's own code would do between them. The kernel's
// variables (directory at address 3, stdio buffer and flag, stdin byte and
// its request flag, register save area) live in target memory, where the
// host reads and writes them; while the program is stopped, the save area is
// its registers.
class SimKernel {
public:
  explicit SimKernel(Sz80Console &cpu);

  // The downloaded image, physical addresses from 0.
  void Load(const std::vector<uint8_t> &image);
  // The kernel's variables, as its directory in the loaded image gives them.
  KernelVariables Variables();
  const KernelVariables &LoadedVariables() const { return vars_; }

  // Memory by its physical address.
  std::vector<uint8_t> ReadMemory(uint32_t physical, uint16_t count);
  void WriteMemory(uint32_t physical, const std::vector<uint8_t> &bytes);
  // Plants `opcode`; the byte it replaced.
  uint8_t SetBreakpoint(uint32_t physical, uint8_t opcode);
  void ClearBreakpoint(uint32_t physical, uint8_t saved);

  // The program from its entry to its first statement; the frame there.
  std::vector<uint8_t> Reset(uint16_t codeStart);
  // Start running; Slice() runs the program on.
  std::vector<uint8_t> StartRun();
  void StartStatementStep(bool stepOver);
  std::vector<uint8_t> StepInstruction(bool stepOver);
  void RequestStop() { stopRequested_ = true; }
  void SendKey(uint8_t key);
  bool Running() const { return mode_ != Mode::Stopped; }

  // Runs one bounded slice of a running program; the events it produced:
  // output, a request for a character, the stop.
  std::vector<BoardEvent> Slice();

  // The serial link's side, where the host works the kernel through its
  // variables in memory. After the host wrote `count` bytes at `address`: a
  // cleared done flag resumes the program from the save area (to the next
  // statement with the run request set, over calls with the step flag set
  // too), a stop request stops it, a cleared stdio flag empties the stdio
  // buffer the host took, and a watch request runs the fragment the first
  // watch work word names.
  struct HostRequests {
    bool stdioTaken = false, stop = false, watch = false, resume = false;
    bool Any() const { return stdioTaken || stop || watch || resume; }
  };
  HostRequests RequestsIn(uint32_t physical, const std::vector<uint8_t> &bytes) const;
  void HostWrote(uint32_t physical, const std::vector<uint8_t> &bytes);
  // Console lines that write memory, sent as one round trip.
  void WriteLines(const std::vector<std::string> &lines) { cpu_.Batch(lines); }
  // The status byte of the serial link's query, from the kernel's flags
  // as `read` reads memory.
  uint8_t Status(const std::function<std::vector<uint8_t>(uint16_t address, uint16_t count)> &read);
  // Runs one bounded slice of a running program; a stop saves its frame and
  // sets the done flag, where the host finds it.
  void SerialSlice();

  // Watch fragments: every write at or above the kernel's watch area (a
  // physical address) starts or extends one, at its logical address; the
  // list is evaluated at each request.
  void NoteWrite(uint32_t physical, uint16_t address, uint16_t count);
  std::vector<uint8_t> WatchValues();
  // One watch of its own: the fragment run, `count` bytes of the record it
  // left.
  std::vector<uint8_t> EvaluateWatch(uint16_t fragment, uint16_t count);

private:
  enum class Mode : uint8_t { Stopped, Free, StepInto, StepOver };

  std::vector<uint8_t> Frame();
  // The CPU's registers and its window's page into the save area; the
  // frame.
  std::vector<uint8_t> SaveCpu();
  // The save area into the CPU (`frame` into both when given), with the
  // done flag cleared and `more` console lines after; the frame.
  std::vector<uint8_t> LoadCpu(const std::vector<std::string> &more = {}, std::vector<uint8_t> frame = {});
  // Steps off a planted trap at `physical` by running the byte it replaced.
  void StepOffTrap(uint32_t physical);
  // Runs on from the save area, or from `frame` when given.
  void Enter(Mode mode, std::vector<uint8_t> frame = {});
  // A step over stops at the statement hooks of the stepped function and
  // its callers only: the simulator runs through those of the calls it
  // makes, as a board's kernel does, instead of stopping at each.
  void BreakAtShallowHooks();
  // True when the stop at `pc` ends the run.
  bool Stopped(const SliceResult &slice);
  BoardEvent StopEvent(const std::vector<uint8_t> &frame);
  std::optional<BoardEvent> OutputEvent();
  std::optional<BoardEvent> InputEvent();
  uint16_t Word(uint16_t address);
  void PutWord(uint16_t address, uint16_t value);
  std::vector<uint8_t> RunToStop(uint32_t budget);
  // The serial host cleared the done flag: the program goes on from the
  // save area.
  void ResumeForHost();
  // Runs the watch fragment at `start` with the stopped program's registers;
  // it leaves its record at the kernel's watch value.
  void RunWatchFragment(uint16_t start);

  Sz80Console &cpu_;
  KernelVariables vars_;
  std::map<uint32_t, uint8_t> traps_; // planted physical address -> the byte it replaced
  Mode mode_ = Mode::Stopped;
  uint16_t stepSp_ = 0;
  // What the restart that stopped the program left on its stack.
  enum class ReturnOnStack : uint8_t { None, Trap, Hook };
  ReturnOnStack returnOnStack_ = ReturnOnStack::None;
  bool stopRequested_ = false;
  bool stopPending_ = false;
  unsigned inputSlices_ = 0;
  uint16_t watchArea_ = 0;
  // The serial link's step flag; the step word follows it.
  uint16_t stepFlag_ = 0;
  struct Fragment {
    uint16_t start;
    uint16_t end;
  };
  std::vector<Fragment> fragments_;
};

} // namespace tsw::simboard
