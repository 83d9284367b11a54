#pragma once

#include <array>
#include <cstdint>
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

  // The downloaded image, physical addresses from 0; what lies above the
  // simulator's 64 KiB is dropped.
  void Load(const std::vector<uint8_t> &image);
  // The kernel's variables, as its directory in the loaded image gives them.
  KernelVariables Variables();
  const KernelVariables &LoadedVariables() const { return vars_; }

  std::vector<uint8_t> ReadMemory(uint16_t address, uint16_t count);
  void WriteMemory(uint16_t address, const std::vector<uint8_t> &bytes);
  // Plants `opcode`; the byte it replaced.
  uint8_t SetBreakpoint(uint16_t address, uint8_t opcode);
  void ClearBreakpoint(uint16_t address, uint8_t saved);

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

  // Watch fragments: every write at or above the kernel's watch area (a
  // physical address) starts or extends one, at its logical address; the
  // list is evaluated at each request.
  void NoteWrite(uint32_t physical, uint16_t address, uint16_t count);
  std::vector<uint8_t> WatchValues();

private:
  enum class Mode : uint8_t { Stopped, Free, StepInto, StepOver };

  std::vector<uint8_t> Frame();
  // The CPU's registers into the save area; the frame.
  std::vector<uint8_t> SaveCpu();
  void LoadCpu();
  // Steps off a planted trap at PC by running the byte it replaced.
  void StepOffTrap();
  void Enter(Mode mode);
  // True when the stop at `pc` ends the run.
  bool Stopped(const SliceResult &slice);
  BoardEvent StopEvent(const std::vector<uint8_t> &frame);
  std::optional<BoardEvent> OutputEvent();
  std::optional<BoardEvent> InputEvent();
  uint16_t Word(uint16_t address);
  void PutWord(uint16_t address, uint16_t value);
  std::vector<uint8_t> RunToStop(uint32_t budget);

  Sz80Console &cpu_;
  KernelVariables vars_;
  std::map<uint16_t, uint8_t> traps_; // planted address -> the byte it replaced
  Mode mode_ = Mode::Stopped;
  uint16_t stepSp_ = 0;
  // What the restart that stopped the program left on its stack.
  enum class ReturnOnStack : uint8_t { None, Trap, Hook };
  ReturnOnStack returnOnStack_ = ReturnOnStack::None;
  bool stopRequested_ = false;
  bool stopPending_ = false;
  unsigned inputSlices_ = 0;
  uint16_t watchArea_ = 0;
  struct Fragment {
    uint16_t start;
    uint16_t end;
  };
  std::vector<Fragment> fragments_;
};

} // namespace tsw::simboard
