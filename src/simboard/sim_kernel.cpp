#include "simboard/sim_kernel.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "simboard/wire_bytes.h"

namespace tsw::simboard {
namespace {

// The offsets in the kernel's variable table that only the board reads:
// where the kernel's watch code area begins, and where the step flag that
// the host finds through the "..bp_init" helper is.
enum : uint16_t {
  kVarWatchArea = 21,
  kVarStepFlag = 23,
};

// The restart vectors: the two breakpoint traps and the statement hook.
constexpr uint16_t kTrapRst18 = 0x18;
constexpr uint16_t kTrapRst20 = 0x20;
constexpr uint16_t kStatementHook = 0x28;
constexpr uint8_t kHookOpcode = 0xEF;
constexpr uint8_t kTrapRst18Opcode = 0xDF;
constexpr uint8_t kTrapRst20Opcode = 0xE7;
// The simulator stops after a HALT with PC past it.
constexpr uint16_t kHaltLength = 1;
// A watch fragment returns here; nothing else jumps to the reset address
// while the program runs.
constexpr uint16_t kWatchReturn = 0x0000;

constexpr size_t kLoadBlock = 64;
// The Z180's physical address space.
constexpr size_t kPhysicalBytes = 0x100000;
constexpr uint16_t kLongestWrite = 255;
constexpr uint32_t kSliceInstructions = 100'000;
// A reset that finds no statement within this many instructions reports
// where it is.
constexpr uint32_t kResetBudget = 2'000'000;
constexpr uint32_t kWatchBudget = 200'000;
// A program waiting for a character is asked about again every so many
// slices, as the host may have had none to give.
constexpr unsigned kInputRepeatSlices = 20;

constexpr unsigned kFrameSize = 26;
constexpr uint16_t kFrameSpOffset = 8;
constexpr uint16_t kFramePcOffset = 10;
// The frame's XPC byte: on the Z180 the page of the MMU's window.
constexpr uint16_t kFrameWindowPageOffset = 12;
constexpr unsigned kCodeBlock = 255;
constexpr unsigned kStackBytes = 16;
constexpr uint16_t kStdioTextOffset = 4;
constexpr unsigned kStdioTextMax = 254;
constexpr unsigned kWatchRecordSize = 10;
constexpr unsigned kWatchTextSize = 16;
constexpr unsigned kMaxWatches = 40;

constexpr uint8_t kStatusStdio = 0x01;
constexpr uint8_t kStatusStopped = 0x02;
constexpr uint8_t kStatusWantsInput = 0x08;
constexpr uint8_t kStatusNothing = 0x80;

// The frame's registers in the order of the save area.
struct FrameRegister {
  const char *name;
  uint16_t offset;
};
constexpr FrameRegister kFrameRegisters[] = {
    {"AF", 0},  {"BC", 2},  {"DE", 4},      {"HL", 6},      {"SP", 8},      {"PC", 10},
    {"IX", 14}, {"IY", 16}, {"ALT_AF", 18}, {"ALT_BC", 20}, {"ALT_DE", 22}, {"ALT_HL", 24},
};

// Where the stopped program sees `logical`: through the window at its
// frame's page.
uint32_t PhysicalIn(const std::vector<uint8_t> &frame, uint16_t logical) {
  return Sz80Console::Physical(logical, frame[kFrameWindowPageOffset]);
}

} // namespace

SimKernel::SimKernel(Sz80Console &cpu) : cpu_(cpu) {
  cpu_.SetBreakpoint(kTrapRst18);
  cpu_.SetBreakpoint(kTrapRst20);
  cpu_.SetBreakpoint(kWatchReturn);
}

uint16_t SimKernel::Word(uint16_t address) {
  std::vector<uint8_t> b = cpu_.Read(address, 2);
  return Little16(b.data());
}

void SimKernel::PutWord(uint16_t address, uint16_t value) {
  cpu_.Write(address, {uint8_t(value), uint8_t(value >> 8)});
}

void SimKernel::Load(const std::vector<uint8_t> &image) {
  // The image is padded with zeros where the compile wrote nothing; there
  // the board keeps what it has, the kernel that the BIOS compile wrote
  // with memory requests among it. Extended-memory code goes to its
  // physical address, where the window shows it to the CPU.
  const size_t end = std::min(image.size(), kPhysicalBytes);
  std::vector<std::string> lines;
  for (size_t block = 0; block < end; block += kLoadBlock) {
    auto from = image.begin() + long(block), to = image.begin() + long(std::min(end, block + kLoadBlock));
    if (std::any_of(from, to, [](uint8_t b) { return b != 0; })) {
      std::vector<std::string> more = Sz80Console::WriteLines(uint32_t(block), std::vector<uint8_t>(from, to));
      lines.insert(lines.end(), more.begin(), more.end());
    }
  }
  if (!lines.empty())
    cpu_.Batch(lines);
  traps_.clear();
  fragments_.clear();
  mode_ = Mode::Stopped;
  vars_ = Variables();
}

KernelVariables SimKernel::Variables() {
  auto byte = [&](uint16_t address) { return cpu_.Read(address, 1)[0]; };
  KernelVariables v = KernelVariablesFromDirectory({[&](uint16_t address) { return Word(address); }, byte});
  const uint16_t e = Word(uint16_t(v.directory + kDirKernelTable));
  watchArea_ = Word(uint16_t(e + kVarWatchArea));
  stepFlag_ = Word(uint16_t(e + kVarStepFlag));
  return v;
}

std::vector<uint8_t> SimKernel::ReadMemory(uint32_t physical, uint16_t count) { return cpu_.Read(physical, count); }

void SimKernel::WriteMemory(uint32_t physical, const std::vector<uint8_t> &bytes) { cpu_.Write(physical, bytes); }

uint8_t SimKernel::SetBreakpoint(uint32_t physical, uint8_t opcode) {
  uint8_t replaced = cpu_.Read(physical, 1)[0];
  auto known = traps_.find(physical);
  traps_[physical] = known == traps_.end() ? replaced : known->second;
  cpu_.Write(physical, {opcode});
  return replaced;
}

void SimKernel::ClearBreakpoint(uint32_t physical, uint8_t saved) {
  traps_.erase(physical);
  cpu_.Write(physical, {saved});
}

std::vector<uint8_t> SimKernel::Frame() { return cpu_.Read(vars_.registerSaveArea, kFrameSize); }

std::vector<uint8_t> SimKernel::SaveCpu() {
  std::vector<const char *> names;
  for (const FrameRegister &r : kFrameRegisters)
    names.push_back(r.name);
  // After the frame's registers: the bytes on top of the stack, and the
  // window's page.
  const size_t stackLow = names.size(), stackHigh = stackLow + 1, windowPage = stackLow + 2;
  names.push_back("rom[SP]");
  names.push_back("rom[SP+1]");
  names.push_back(Sz80Console::kWindowPageRegister);
  const std::vector<uint16_t> values = cpu_.Registers(names);
  std::vector<uint8_t> frame(kFrameSize, 0);
  for (size_t i = 0; i < std::size(kFrameRegisters); ++i) {
    SetLittle16(&frame[kFrameRegisters[i].offset], values[i]);
  }
  frame[kFrameWindowPageOffset] = uint8_t(values[windowPage]);
  // A stop in a restart takes its return address off the stack: the
  // program stands where the trap or the hook was.
  if (returnOnStack_ != ReturnOnStack::None) {
    const uint16_t back = uint16_t(values[stackLow] | values[stackHigh] << 8);
    const uint16_t pc = returnOnStack_ == ReturnOnStack::Trap ? uint16_t(back - 1) : back;
    const uint16_t sp = uint16_t(Little16(&frame[kFrameSpOffset]) + 2);
    SetLittle16(&frame[kFramePcOffset], pc);
    SetLittle16(&frame[kFrameSpOffset], sp);
    returnOnStack_ = ReturnOnStack::None;
  }
  // The frame, the done flag and no stop at the statement hook, in one go.
  std::string saveArea = fmt::format("set mem rom {:#x}", vars_.registerSaveArea);
  for (uint8_t b : frame)
    saveArea += fmt::format(" {:#04x}", b);
  cpu_.Batch(
      {saveArea, fmt::format("set mem rom {:#x} 1", vars_.doneFlag), fmt::format("clear {:#x}", kStatementHook)});
  return frame;
}

std::vector<uint8_t> SimKernel::LoadCpu(const std::vector<std::string> &more, std::vector<uint8_t> frame) {
  // The simulator's console takes its time over every round trip: the
  // registers, the frame as given, the done flag and what the caller adds
  // go as one.
  std::vector<std::string> lines;
  if (frame.empty())
    frame = Frame();
  else
    lines = Sz80Console::WriteLines(vars_.registerSaveArea, frame);
  for (const FrameRegister &r : kFrameRegisters)
    lines.push_back(fmt::format("expression {}={}", r.name, Little16(&frame[r.offset])));
  for (std::string &line : Sz80Console::WindowLines(frame[kFrameWindowPageOffset]))
    lines.push_back(std::move(line));
  lines.push_back(fmt::format("set mem rom {:#x} 0", vars_.doneFlag));
  lines.insert(lines.end(), more.begin(), more.end());
  cpu_.Batch(lines);
  return frame;
}

void SimKernel::StepOffTrap(uint32_t physical) {
  auto trap = traps_.find(physical);
  if (trap == traps_.end())
    return;
  uint8_t planted = cpu_.Read(physical, 1)[0];
  cpu_.Write(physical, {trap->second});
  cpu_.Run(1);
  cpu_.Write(physical, {planted});
}

void SimKernel::Enter(Mode mode, std::vector<uint8_t> frame) {
  std::vector<std::string> hook;
  if (mode == Mode::StepInto || mode == Mode::StepOver)
    hook.push_back(fmt::format("break {:#x}", kStatementHook));
  frame = LoadCpu(hook, std::move(frame));
  stopRequested_ = false;
  stopPending_ = false;
  inputSlices_ = 0;
  stepSp_ = Little16(&frame[kFrameSpOffset]);
  mode_ = mode;
  if (mode == Mode::StepOver)
    BreakAtShallowHooks();
  StepOffTrap(PhysicalIn(frame, Little16(&frame[kFramePcOffset])));
}

void SimKernel::BreakAtShallowHooks() {
  // The hook's restart has pushed its return: a statement of the stepped
  // function or of a caller stands at most 2 bytes below the step's SP.
  const std::string shallow = stepSp_ >= 2 ? fmt::format(" 1 if SP>={:#x}", stepSp_ - 2) : std::string();
  cpu_.Batch({fmt::format("clear {:#x}", kStatementHook), fmt::format("break {:#x}{}", kStatementHook, shallow)});
}

bool SimKernel::Stopped(const SliceResult &slice) {
  if (slice.stop == CpuStop::SliceDone)
    return false;
  if (slice.stop == CpuStop::Halted) {
    // The kernel's exit path halts; a kernel on a board reports the program
    // stopped at the halt, with the exit code in HL, as at any other stop.
    cpu_.SetRegister("PC", uint16_t(slice.pc - kHaltLength));
    return true;
  }
  if (slice.stop != CpuStop::Breakpoint)
    return true;
  if (slice.pc == kTrapRst18 || slice.pc == kTrapRst20) {
    // The trap's return address is one past the planted byte.
    returnOnStack_ = ReturnOnStack::Trap;
    return true;
  }
  if (slice.pc == kStatementHook) {
    if (mode_ == Mode::StepOver && uint16_t(cpu_.Register("SP") + 2) < stepSp_)
      return false;
    if (mode_ != Mode::StepInto && mode_ != Mode::StepOver)
      return false;
    // The statement's position is the address after its hook.
    returnOnStack_ = ReturnOnStack::Hook;
    return true;
  }
  return true;
}

std::vector<uint8_t> SimKernel::RunToStop(uint32_t budget) {
  for (uint32_t done = 0; done < budget; done += kSliceInstructions)
    if (Stopped(cpu_.Run(kSliceInstructions)))
      break;
  mode_ = Mode::Stopped;
  return SaveCpu();
}

std::vector<uint8_t> SimKernel::Reset(uint16_t codeStart) {
  std::vector<std::string> lines = {
      fmt::format("set mem rom {:#x} 0", vars_.stdioFlag), fmt::format("set mem rom {:#x} 0", vars_.inputRequestFlag),
      fmt::format("set mem rom {:#x} 0 0", vars_.stdioBuffer), fmt::format("break {:#x}", kStatementHook)};
  // The program starts from its entry with the registers of a reset, the
  // window at its first page.
  for (std::string &line : Sz80Console::WindowLines(0))
    lines.push_back(std::move(line));
  cpu_.Batch(lines);
  cpu_.SetRegisters({{"PC", codeStart}, {"SP", 0}});
  stopRequested_ = false;
  stepSp_ = 0;
  mode_ = Mode::StepInto;
  return RunToStop(kResetBudget);
}

std::vector<uint8_t> SimKernel::StartRun() {
  std::vector<uint8_t> frame = Frame();
  Enter(Mode::Free);
  return frame;
}

void SimKernel::StartStatementStep(bool stepOver) { Enter(stepOver ? Mode::StepOver : Mode::StepInto); }

std::vector<uint8_t> SimKernel::StepInstruction(bool stepOver) {
  const std::vector<uint8_t> frame = LoadCpu();
  const uint16_t pc = Little16(&frame[kFramePcOffset]);
  const uint32_t physical = PhysicalIn(frame, pc);
  const uint8_t opcode = traps_.contains(physical) ? traps_[physical] : cpu_.Read(physical, 1)[0];
  if (opcode == kHookOpcode) {
    // The hook does nothing for the program: stepping it is passing it.
    cpu_.SetRegister("PC", uint16_t(pc + 1));
  } else if (stepOver && (opcode == 0xCD || (opcode & 0xC7) == 0xC4)) {
    // A call runs to its return: the stop is the instruction after it.
    const uint16_t after = uint16_t(pc + 3);
    cpu_.SetBreakpoint(after);
    mode_ = Mode::Free;
    StepOffTrap(physical);
    for (uint32_t done = 0; done < kResetBudget && cpu_.Register("PC") != after; done += kSliceInstructions)
      if (Stopped(cpu_.Run(kSliceInstructions)))
        break;
    cpu_.ClearBreakpoint(after);
  } else if (traps_.contains(physical)) {
    StepOffTrap(physical);
  } else {
    cpu_.Run(1);
  }
  mode_ = Mode::Stopped;
  return SaveCpu();
}

void SimKernel::SendKey(uint8_t key) {
  cpu_.Write(vars_.stdinByte, {key});
  cpu_.Write(vars_.inputRequestFlag, {0});
  inputSlices_ = 0;
}

std::optional<BoardEvent> SimKernel::OutputEvent() {
  if (cpu_.Read(vars_.stdioFlag, 1)[0] == 0)
    return std::nullopt;
  const uint16_t count = std::min<uint16_t>(Word(vars_.stdioBuffer), kStdioTextMax);
  std::vector<uint8_t> text = cpu_.Read(uint16_t(vars_.stdioBuffer + kStdioTextOffset), count);
  PutWord(vars_.stdioBuffer, 0);
  cpu_.Write(vars_.stdioFlag, {0});
  BoardEvent event;
  event.flags = kStatusStdio;
  event.frame = Frame();
  event.text.assign(text.begin(), text.end());
  return event;
}

std::optional<BoardEvent> SimKernel::InputEvent() {
  if (cpu_.Read(vars_.inputRequestFlag, 1)[0] == 0) {
    inputSlices_ = 0;
    return std::nullopt;
  }
  if (inputSlices_++ % kInputRepeatSlices != 0)
    return std::nullopt;
  BoardEvent event;
  event.flags = kStatusWantsInput;
  event.frame = Frame();
  return event;
}

BoardEvent SimKernel::StopEvent(const std::vector<uint8_t> &frame) {
  BoardEvent event;
  event.flags = kStatusStopped;
  event.frame = frame;
  const uint16_t pc = Little16(&event.frame[kFramePcOffset]);
  const uint16_t sp = Little16(&event.frame[kFrameSpOffset]);
  event.code = cpu_.Read(PhysicalIn(frame, pc), kCodeBlock);
  event.stack = cpu_.Read(PhysicalIn(frame, sp), kStackBytes);
  return event;
}

std::vector<BoardEvent> SimKernel::Slice() {
  std::vector<BoardEvent> events;
  if (mode_ == Mode::Stopped)
    return events;
  bool stopped = stopRequested_;
  SliceResult slice;
  if (!stopped) {
    slice = cpu_.Run(kSliceInstructions, {vars_.stdioFlag, vars_.inputRequestFlag});
    stopped = Stopped(slice);
  }
  if (slice.peeked.empty() || slice.peeked[0] != 0)
    if (std::optional<BoardEvent> output = OutputEvent())
      events.push_back(*output);
  if (stopped) {
    mode_ = Mode::Stopped;
    BoardEvent stop = StopEvent(SaveCpu());
    // Output the program printed on its way to the stop goes with the stop:
    // the host's poll ends at an event that brought output alone, and the
    // stop would wait for its next poll.
    if (!events.empty()) {
      stop.flags |= events.back().flags;
      stop.text = std::move(events.back().text);
      events.pop_back();
    }
    events.push_back(std::move(stop));
    return events;
  }
  if (slice.peeked.size() > 1 && slice.peeked[1] == 0)
    inputSlices_ = 0;
  else if (std::optional<BoardEvent> input = InputEvent())
    events.push_back(*input);
  return events;
}

SimKernel::HostRequests SimKernel::RequestsIn(uint32_t physical, const std::vector<uint8_t> &bytes) const {
  // The variable's byte as the host wrote it; nullopt when the write did
  // not cover it.
  auto written = [&](uint16_t variable) -> std::optional<uint8_t> {
    if (variable < physical || size_t(variable - physical) >= bytes.size())
      return std::nullopt;
    return bytes[variable - physical];
  };
  HostRequests r;
  r.stdioTaken = written(vars_.stdioFlag) == 0;
  r.stop = written(vars_.stopRequest).value_or(0) != 0;
  r.watch = written(vars_.watchWork2).value_or(0) != 0 && mode_ == Mode::Stopped;
  r.resume = written(vars_.doneFlag) == 0 && mode_ == Mode::Stopped;
  return r;
}

void SimKernel::HostWrote(uint32_t physical, const std::vector<uint8_t> &bytes) {
  const HostRequests r = RequestsIn(physical, bytes);
  if (r.stdioTaken)
    PutWord(vars_.stdioBuffer, 0);
  if (r.stop) {
    cpu_.Write(vars_.stopRequest, {0});
    RequestStop();
  }
  if (r.watch) {
    RunWatchFragment(Word(vars_.watchWork1));
    LoadCpu({fmt::format("set mem rom {:#x} 1", vars_.doneFlag), fmt::format("set mem rom {:#x} 0", vars_.watchWork2)});
  }
  if (r.resume)
    ResumeForHost();
}

void SimKernel::ResumeForHost() {
  // The run request holds until a statement takes it; the step flag until
  // the host clears it. The step word keeps the stack depth the step over
  // began at, taken at the first resume after the host cleared it.
  const std::vector<std::vector<uint8_t>> read = cpu_.ReadBlocks(
      {{vars_.registerSaveArea, uint16_t(kSaveAreaRunRequestOffset + 1)}, {stepFlag_, uint16_t(stepFlag_ ? 3 : 0)}});
  std::vector<uint8_t> frame = read[0];
  const std::vector<uint8_t> step = stepFlag_ != 0 ? read[1] : std::vector<uint8_t>(3, 0);
  const bool stepOver = step[0] != 0;
  const bool toStatement = frame[kSaveAreaRunRequestOffset] != 0;
  frame.resize(kFrameSize);
  // A step that starts on a trap the host left planted starts from the
  // statement whose hook the trap replaced, which does nothing for the
  // program (the host lifts every breakpoint that replaced an instruction);
  // a run resumed on a trap stops there, at its breakpoint.
  const uint16_t pc = Little16(&frame[kFramePcOffset]);
  if (stepOver || toStatement) {
    const uint8_t opcode = cpu_.Read(PhysicalIn(frame, pc), 1)[0];
    if (opcode == kTrapRst18Opcode || opcode == kTrapRst20Opcode) {
      SetLittle16(&frame[kFramePcOffset], uint16_t(pc + 1));
    }
  }
  Enter(stepOver ? Mode::StepOver : toStatement ? Mode::StepInto : Mode::Free, frame);
  if (stepOver) {
    if (const uint16_t depth = Little16(&step[1]); depth != 0) {
      stepSp_ = depth;
      BreakAtShallowHooks();
    } else
      PutWord(uint16_t(stepFlag_ + 1), stepSp_);
  }
}

uint8_t SimKernel::Status(const std::function<std::vector<uint8_t>(uint16_t address, uint16_t count)> &read) {
  const std::vector<uint8_t> flags = read(vars_.stdioFlag, uint16_t(vars_.inputRequestFlag - vars_.stdioFlag + 1));
  auto flag = [&](uint16_t variable) { return flags[variable - vars_.stdioFlag] != 0; };
  uint8_t status = 0;
  if (flag(vars_.stdioFlag))
    status |= kStatusStdio;
  if (flag(vars_.doneFlag))
    status |= kStatusStopped;
  if (flag(vars_.inputRequestFlag))
    status |= kStatusWantsInput;
  return status != 0 ? status : kStatusNothing;
}

void SimKernel::SerialSlice() {
  if (mode_ == Mode::Stopped)
    return;
  if (stopRequested_ || Stopped(cpu_.Run(kSliceInstructions))) {
    mode_ = Mode::Stopped;
    if (returnOnStack_ == ReturnOnStack::Hook)
      cpu_.Write(vars_.runRequest, {0});
    SaveCpu();
  }
}

void SimKernel::NoteWrite(uint32_t physical, uint16_t address, uint16_t count) {
  if (watchArea_ == 0 || physical < watchArea_)
    return;
  const uint16_t end = uint16_t(address + count);
  for (size_t i = 0; i < fragments_.size(); ++i)
    if (address <= fragments_[i].start) {
      fragments_.resize(i);
      break;
    }
  // A fragment comes in one write unless it is longer than a request
  // carries.
  if (!fragments_.empty() && fragments_.back().end == address && count == kLongestWrite)
    fragments_.back().end = end;
  else
    fragments_.push_back({address, end});
}

void SimKernel::RunWatchFragment(uint16_t start) {
  const std::vector<uint8_t> frame = Frame();
  auto word = [&](uint16_t at) { return Little16(&frame[at]); };
  // The fragment runs with the stopped program's registers and returns to
  // the kernel, here the reset address, below the program's stack.
  const uint16_t sp = uint16_t(word(kFrameSpOffset) - 2);
  std::vector<std::pair<const char *, uint16_t>> registers;
  for (const FrameRegister &r : kFrameRegisters)
    registers.emplace_back(r.name, r.offset == kFrameSpOffset ? sp : r.offset == kFramePcOffset ? start : word(r.offset));
  PutWord(sp, kWatchReturn);
  // A fragment that ends before it stores its record (a trap, a halt, its
  // budget spent) must not leave the last watch's value for its own.
  if (vars_.watchValue != 0)
    cpu_.Write(vars_.watchValue, std::vector<uint8_t>(kWatchRecordSize, 0));
  cpu_.SetRegisters(registers);
  // The kernel's watch area stands in the window's first page: a program
  // stopped in extended-memory code has the window elsewhere.
  cpu_.Batch(Sz80Console::WindowLines(0));
  for (uint32_t done = 0; done < kWatchBudget; done += kSliceInstructions) {
    SliceResult slice = cpu_.Run(kSliceInstructions);
    if (slice.stop != CpuStop::SliceDone && !(slice.stop == CpuStop::Breakpoint && slice.pc == kStatementHook))
      break;
  }
}

std::vector<uint8_t> SimKernel::EvaluateWatch(uint16_t fragment, uint16_t count) {
  RunWatchFragment(fragment);
  std::vector<uint8_t> record = cpu_.Read(vars_.watchValue, std::min(count, kLongestWrite));
  LoadCpu({fmt::format("set mem rom {:#x} 1", vars_.doneFlag)});
  return record;
}

std::vector<uint8_t> SimKernel::WatchValues() {
  std::vector<uint8_t> reply{uint8_t(std::min<size_t>(fragments_.size(), kMaxWatches))};
  if (reply[0] == 0)
    return reply;
  const std::vector<uint8_t> frame = Frame();
  for (size_t i = 0; i < reply[0]; ++i) {
    RunWatchFragment(fragments_[i].start);
    std::vector<uint8_t> record = cpu_.Read(vars_.watchValue, kWatchRecordSize);
    // The text a character pointer points at, which the host shows beside
    // the pointer: the bytes at the value's low word, as the program sees
    // them.
    std::vector<uint8_t> text = cpu_.Read(PhysicalIn(frame, Little16(&record[6])), kWatchTextSize);
    reply.insert(reply.end(), record.begin(), record.end());
    reply.insert(reply.end(), text.begin(), text.end());
  }
  LoadCpu({fmt::format("set mem rom {:#x} 1", vars_.doneFlag)});
  return reply;
}

} // namespace tsw::simboard
