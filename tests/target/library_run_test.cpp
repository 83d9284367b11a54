// The target library's routines whose paths depend on their operands (the
// float arithmetic's carry and normalisation loops) or on the memory they
// keep (the interrupt entry's saves, the slice and cofunction protocols),
// which the stack model cannot bound: run with values on the concrete
// machine over what the debugger's decoder makes of each processor's build.
// The Corvid's build runs nowhere else; the Z180's, which the simulator
// runs against the same expectations, holds the machine's model of the
// instructions to account.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "compcore/cc_gen/routine_calls.h"
#include "compcore/cc_gen/routine_contracts.h"
#include "concrete_machine.h"
#include "contract_pairs.h"
#include "library_build.h"

namespace tsw::target {
namespace {

using testing::ConcreteMachine;
using testing::ConcreteRegisters;
using testing::Library;
using testing::LibraryBuild;
using testing::RunEnd;

// Where the fixtures stand, above the library's build (checked below).
constexpr uint16_t kData = 0xD000;
constexpr uint16_t kStackTop = 0xE000;
constexpr uint16_t kCodeAt = 0xF000;
// Where a routine called straight from the test returns to: nothing runs
// there, the run stops on reaching it.
constexpr uint16_t kReturnAt = 0xFF00;
constexpr size_t kStepLimit = 50000;
constexpr int kCallerWords = 8;

constexpr uint8_t kLoadHl = 0x21, kLoadBc = 0x01, kLoadDe = 0x11, kLoadB = 0x06, kLoadA = 0x3E, kPushHl = 0xE5,
                  kPushAf = 0xF5, kCall = 0xCD, kJump = 0xC3, kReturn = 0xC9, kExx = 0xD9, kExAf = 0x08,
                  kIndexIx = 0xDD, kIndexIy = 0xFD, kPopIx = 0xE1, kStoreIx = 0x22, kXorA = 0xAF, kOrA = 0xB7,
                  kNop = 0x00, kAddHlSp = 0x39, kLoadSpHl = 0xF9, kCorvidAddSp = 0x27;

// A fixture's code: bytes laid from kCodeAt, with the addresses of the
// places a test stops at or checks.
class Code {
public:
  uint16_t Here() const { return uint16_t(kCodeAt + bytes_.size()); }
  Code &Op(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  Code &Word(uint8_t opcode, uint16_t value) { return Op({opcode, uint8_t(value), uint8_t(value >> 8)}); }
  // add sp,d: the Corvid's; the Z180 takes ld hl,d; add hl,sp; ld sp,hl,
  // which the fixtures that use it do not need HL across.
  Code &AddSp(TargetCpu cpu, int8_t delta) {
    if (cpu == TargetCpu::Corvid)
      return Op({kCorvidAddSp, uint8_t(delta)});
    return Word(kLoadHl, uint16_t(int16_t(delta))).Op({kAddHlSp, kLoadSpHl});
  }
  const std::vector<uint8_t> &Bytes() const { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
};

ConcreteMachine MachineFor(TargetCpu cpu, const LibraryBuild &library) {
  ConcreteMachine machine(cpu, library.image);
  // Distinct values in every register, so that a register a routine
  // should keep but changes shows.
  ConcreteRegisters &r = machine.regs;
  r = {0x11, 0x00, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x12,
       0x1357, 0x2468, kStackTop, kCodeAt};
  for (int i = kCallerWords - 1; i >= 0; --i)
    machine.Push(uint16_t(0xCA00 + i));
  return machine;
}

std::string Describe(const RunEnd &end) {
  return fmt::format("after {} instructions: {}", end.steps, end.problem);
}

// The pairs a run may leave changed, by the routine's row of the contract
// table: its outputs and what it says it changes.
std::set<std::string> ChangedBy(std::string_view routine) {
  const RoutineContract *contract = FindRoutineContract(routine);
  if (!contract)
    return {};
  std::set<std::string> changed = testing::NamedPairs(contract->outputs, true);
  changed.merge(testing::NamedPairs(contract->changes, false));
  return changed;
}

// Every pair but `changed` (and SP, PC) as it was in `before`.
void ExpectKept(const ConcreteMachine &after, const ConcreteMachine &before, const std::set<std::string> &changed) {
  for (const char *pair : {"AF", "BC", "DE", "HL", "IX", "IY", "AF'", "BC'", "DE'", "HL'"}) {
    if (changed.contains(pair))
      continue;
    std::string name(pair);
    for (char &c : name)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(after.Pair(name), before.Pair(name)) << pair << " kept";
  }
}

// The caller's words above `from` as MachineFor laid them.
void ExpectCallerStack(const ConcreteMachine &machine, uint16_t from) {
  for (int i = 0; i < kCallerWords; ++i)
    EXPECT_EQ(machine.Word(uint16_t(from + 2 * i)), 0xCA00 + i) << "the caller's stack at word " << i;
}

class LibraryRunTest : public ::testing::TestWithParam<TargetCpu> {
protected:
  const LibraryBuild &Build() {
    const LibraryBuild &library = Library(GetParam());
    EXPECT_EQ(library.problem, "");
    for (const auto &[address, byte] : library.image)
      if (address >= kData) {
        ADD_FAILURE() << fmt::format("the library's build reaches {:04X}, where the fixtures stand", address);
        break;
      }
    return library;
  }
  static uint16_t Label(const LibraryBuild &library, std::string_view routine) {
    auto found = library.labels.find(RoutineLabelName(routine));
    EXPECT_NE(found, library.labels.end()) << routine << " has no label in the map";
    return found == library.labels.end() ? 0 : found->second;
  }
};

// --- Float arithmetic --------------------------------------------------------

struct FloatPair {
  float left, right;
};
const float kInfinity = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kSmallestSubnormal = std::numeric_limits<float>::denorm_min();
const float kLargest = std::numeric_limits<float>::max();
const float kSmallestNormal = std::numeric_limits<float>::min();
// Operands that reach each way through the routines: alignment and both
// signs, cancellation to +0, carries into the next exponent, ties to even,
// overflow to infinity, results and operands below the smallest normal,
// zeros of both signs, infinities and NaN.
const FloatPair kFloatPairs[] = {
    {1.5f, 2.25f},
    {-3.0f, 0.375f},
    {0.1f, 0.2f},
    {1.0f, 3.0f},
    {7.0f, 7.0f},
    {1.0f, 5.9604645e-8f}, // 1 + 2^-24: a tie, to even
    {16777215.0f, 1.0f},
    {1e30f, -1e-30f},
    {kLargest, 2.0f},
    {kSmallestNormal, 0.75f},
    {3.0f * kSmallestSubnormal, 0.5f},
    {kSmallestSubnormal, -kSmallestSubnormal},
    {-0.0f, -0.0f},
    {0.0f, -5.0f},
    {kInfinity, kInfinity},
    {-kInfinity, 0.0f},
    {kNan, 1.0f},
};

struct FloatOperation {
  const char *routine;
  float (*apply)(float, float);
};
const FloatOperation kFloatOperations[] = {
    {"F.add", [](float a, float b) { return a + b; }},
    {"F.sub", [](float a, float b) { return a - b; }},
    {"F.mul", [](float a, float b) { return a * b; }},
    {"F.div", [](float a, float b) { return a / b; }},
};

// Every library NaN is the one quiet NaN.
uint32_t ExpectedBits(float value) {
  return std::isnan(value) ? 0x7FC00000u : std::bit_cast<uint32_t>(value);
}

// Called with the left operand pushed and the right in BC:DE, each
// routine returns the rounded IEEE result in BC:DE, the left operand still
// pushed for its caller, the caller's stack above it and every pair but
// AF, HL and the result as they were.
TEST_P(LibraryRunTest, FloatArithmeticGivesTheRoundedResultAndKeepsItsContract) {
  const LibraryBuild &library = Build();
  for (const FloatOperation &operation : kFloatOperations) {
    const uint16_t entry = Label(library, operation.routine);
    for (const FloatPair &pair : kFloatPairs) {
      const uint32_t left = std::bit_cast<uint32_t>(pair.left), right = std::bit_cast<uint32_t>(pair.right);
      SCOPED_TRACE(fmt::format("{} of {:08X} ({}) and {:08X} ({})", operation.routine, left, pair.left, right,
                               pair.right));
      ConcreteMachine machine = MachineFor(GetParam(), library);
      const uint16_t callerStack = machine.regs.sp;
      machine.Push(uint16_t(left >> 16));
      machine.Push(uint16_t(left));
      machine.Push(kReturnAt);
      machine.SetPair("bc", uint16_t(right >> 16));
      machine.SetPair("de", uint16_t(right));
      machine.regs.pc = entry;
      const ConcreteMachine before = machine;
      const RunEnd end = machine.Run({kReturnAt}, kStepLimit);
      ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << Describe(end);
      const uint32_t result = uint32_t(machine.Pair("bc")) << 16 | machine.Pair("de");
      EXPECT_EQ(result, ExpectedBits(operation.apply(pair.left, pair.right)))
          << fmt::format("gives {:08X}", result);
      EXPECT_EQ(machine.regs.sp, callerStack - 4) << "SP after the return, the left operand left";
      ExpectCallerStack(machine, callerStack);
      ExpectKept(machine, before, ChangedBy(operation.routine));
    }
  }
}

// --- Interrupt entry ---------------------------------------------------------

// An interrupt function of each kind (push af; push hl; call entint.;
// ld hl,intrN; push hl; a body that changes every register; ret) entered as
// an interrupt enters it: entint. returns with every register and flag as
// it was, the interrupted code's return 24 bytes above the body's SP (where
// the debugger looks for it behind intrN), and intrN gives the interrupted
// code back every register and its SP.
TEST_P(LibraryRunTest, InterruptEntryKeepsEveryRegisterAndItsExitRestoresThem) {
  const LibraryBuild &library = Build();
  constexpr uint16_t kInterruptedReturnAbove = 24;
  for (const char *exit : {"intr1", "intr2", "intr3"}) {
    SCOPED_TRACE(exit);
    Code code;
    code.Op({kPushAf, kPushHl}).Word(kCall, Label(library, "entint."));
    const uint16_t afterEntry = code.Here();
    code.Word(kLoadHl, Label(library, exit)).Op({kPushHl});
    const uint16_t body = code.Here();
    code.Word(kLoadBc, 0x0101).Word(kLoadDe, 0x0202).Word(kLoadHl, 0x0303).Op({kExx});
    code.Word(kLoadBc, 0x0404).Word(kLoadDe, 0x0505).Word(kLoadHl, 0x0606).Op({kExx});
    code.Op({kExAf, kXorA, kExAf, kLoadA, 0x42, kOrA});
    code.Op({kIndexIx}).Word(kLoadHl, 0x0707).Op({kIndexIy}).Word(kLoadHl, 0x0808);
    code.Op({kReturn});
    ConcreteMachine machine = MachineFor(GetParam(), library);
    machine.Lay(kCodeAt, code.Bytes());
    const uint16_t interruptedStack = machine.regs.sp;
    machine.Push(kReturnAt);
    const ConcreteMachine interrupted = machine;

    RunEnd end = machine.Run({afterEntry}, kStepLimit);
    ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << Describe(end);
    ExpectKept(machine, interrupted, {});
    end = machine.Run({body}, kStepLimit);
    ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << Describe(end);
    EXPECT_EQ(machine.Word(uint16_t(machine.regs.sp + kInterruptedReturnAbove)), kReturnAt)
        << "the interrupted code's return behind intrN";
    end = machine.Run({kReturnAt}, kStepLimit);
    ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << Describe(end);
    ExpectKept(machine, interrupted, {});
    EXPECT_EQ(machine.regs.sp, interruptedStack) << "SP of the interrupted code";
    ExpectCallerStack(machine, interruptedStack);
  }
}

// --- Slices -------------------------------------------------------------------

// A slice as the compiler lays it out (buffer, size and time pushed; call
// __slice_entry; jp past; the body, which yields once and then ends; the
// caller drops its three words past the slice) run for three turns from a
// buffer funcblk_init set running. Each stop of the run, in order, with the
// SP it must find: the body from its top on the slice's stack; past the
// slice after the yield, back on the caller's stack; the body going on
// after the yield's call; past the slice after its end; past the slice at
// once, the task stopped.
TEST_P(LibraryRunTest, SliceYieldLeavesTheSliceAndItsNextTurnGoesOnAfterTheCall) {
  const LibraryBuild &library = Build();
  const TargetCpu cpu = GetParam();
  constexpr uint16_t kBuffer = kData, kTask = kBuffer + 6, kSliceWords = 6;
  constexpr uint8_t kRunning = 2, kStopped = 3;
  Code code;
  const uint16_t top = code.Here();
  code.Word(kLoadHl, kBuffer).Op({kPushHl}).Word(kLoadHl, 0x40).Op({kPushHl}).Word(kLoadHl, 5).Op({kPushHl});
  code.Word(kCall, Label(library, "__slice_entry"));
  const uint16_t jumpPast = code.Here();
  code.Word(kJump, 0);
  const uint16_t body = code.Here();
  code.Word(kLoadHl, kTask).Word(kCall, Label(library, "__slice_yield"));
  const uint16_t resume = code.Here();
  code.Word(kLoadHl, kTask).Op({kLoadB, kStopped}).Word(kCall, Label(library, "__slice_exit"));
  const uint16_t past = code.Here();
  code.AddSp(cpu, kSliceWords);
  const uint16_t turnEnd = code.Here();
  code.Word(kJump, top);
  std::vector<uint8_t> bytes = code.Bytes();
  bytes[jumpPast - kCodeAt + 1] = uint8_t(past);
  bytes[jumpPast - kCodeAt + 2] = uint8_t(past >> 8);

  ConcreteMachine machine = MachineFor(cpu, library);
  machine.Lay(kCodeAt, bytes);
  machine.SetByte(kTask, kRunning);
  const uint16_t callerStack = machine.regs.sp;
  const ConcreteMachine before = machine;
  struct Stop {
    uint16_t at;
    uint16_t sp;
    const char *what;
  };
  const Stop expected[] = {
      {body, uint16_t(callerStack - kSliceWords), "the body from its top"},
      {turnEnd, callerStack, "past the slice after the yield"},
      {resume, uint16_t(callerStack - kSliceWords), "the body after the yield"},
      {turnEnd, callerStack, "past the slice after its end"},
      {turnEnd, callerStack, "past the stopped slice"},
  };
  for (const Stop &stop : expected) {
    SCOPED_TRACE(stop.what);
    const RunEnd end = machine.Run({body, resume, turnEnd}, kStepLimit);
    ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << Describe(end);
    ASSERT_EQ(machine.regs.pc, stop.at) << fmt::format("stopped at {:04X}", machine.regs.pc);
    EXPECT_EQ(machine.regs.sp, stop.sp) << "SP";
    ExpectCallerStack(machine, callerStack);
    ExpectKept(machine, before, ChangedBy("__slice_yield"));
    if (stop.at == turnEnd && &stop == &expected[1]) {
      EXPECT_EQ(machine.Byte(kTask), kRunning) << "the task's status";
      EXPECT_EQ(machine.Word(kTask + 1), resume) << "the resume point: the yield's return";
      EXPECT_EQ(machine.Byte(kTask + 3), 0) << "root code's page";
      EXPECT_EQ(machine.Byte(kTask + 4), uint8_t(resume ^ resume >> 8)) << "the check byte";
    }
  }
  EXPECT_EQ(machine.Byte(kTask), kStopped) << "the task's status at the end";
}

// --- Cofunction epilogs -------------------------------------------------------

// Where a cofunction's step ends: the epilog routine called with HL the
// instance's buffer, A the step's code and HL' the body's value, on the
// stack the entry built (the caller's pushed words, its return and IX, 3
// bytes whose first is the argument bytes the prolog took, the everytime
// block and the descriptor), then add sp,7; pop ix; ret to the caller.
struct EpilogCase {
  const char *routine;
  uint8_t code;     // 00h suspended, 01h ended before, 10h abort, 18h ended now; 02h, 03h, 04h single-user
  uint8_t argBytes; // pushed in the first round only
  bool shortCall;   // a single-user call that waited: only the lock and the buffer pushed
};
const EpilogCase kEpilogCases[] = {
    {"cofepilog_", 0x00, 4, false},  {"cofepilog_", 0x00, 0, false},  {"cofepilog_", 0x01, 0, false},
    {"cofepilog_", 0x10, 4, false},  {"cofepilog_", 0x18, 0, false},  {"cofepilog_", 0x18, 6, false},
    {"scofepilog_", 0x00, 2, false}, {"scofepilog_", 0x01, 0, false}, {"scofepilog_", 0x04, 0, false},
    {"scofepilog_", 0x10, 0, false}, {"scofepilog_", 0x18, 4, false}, {"scofepilog_", 0x02, 0, true},
    {"scofepilog_", 0x03, 0, true},
};

// The caller's buffer is status (bit 5: an item still going; bit 7: the
// first round), then the result byte at 10; the instance's buffer keeps at
// 11 the lock address of the call it serves.
TEST_P(LibraryRunTest, CofunctionEpilogsHandTheStepBackToTheCaller) {
  const LibraryBuild &library = Build();
  const TargetCpu cpu = GetParam();
  constexpr uint16_t kCallerBuffer = kData, kInstanceBuffer = kData + 0x40, kFrame = kData + 0x80,
                     kLock = kData + 0xC0, kValue = 0xBEEF, kDescriptor = 0xD800, kCallerIx = 0x1357;
  constexpr uint8_t kItem = 3, kResultBefore = 0x55, kStatusBefore = 0xA2, kItemGoing = 0x20, kEndedStatus = 3;
  for (const EpilogCase &c : kEpilogCases) {
    SCOPED_TRACE(fmt::format("{} with code {:02X}h, {} argument bytes{}", c.routine, c.code, c.argBytes,
                             c.shortCall ? ", a short call" : ""));
    const bool singleUser = std::string_view(c.routine) == "scofepilog_";
    Code code;
    const uint16_t epilog = code.Here();
    code.Word(kCall, Label(library, c.routine));
    code.AddSp(cpu, 7).Op({kIndexIx, kPopIx, kReturn});
    ConcreteMachine machine = MachineFor(cpu, library);
    machine.Lay(kCodeAt, code.Bytes());
    machine.SetByte(kCallerBuffer, kStatusBefore);
    machine.SetByte(kCallerBuffer + 10, kResultBefore);
    machine.SetByte(kInstanceBuffer, 2);
    machine.SetWord(kInstanceBuffer + 11, kLock);
    machine.SetByte(kLock, 1);
    const uint16_t callerStack = machine.regs.sp;
    for (int i = 0; i < c.argBytes; i += 2)
      machine.Push(uint16_t(0xA100 + i));
    if (!c.shortCall)
      machine.Push(kItem);
    if (singleUser)
      machine.Push(kLock);
    machine.Push(kCallerBuffer);
    const uint16_t pushed = uint16_t(callerStack - machine.regs.sp);
    machine.Push(kReturnAt);
    machine.Push(kCallerIx);
    machine.regs.sp = uint16_t(machine.regs.sp - 3);
    machine.SetByte(machine.regs.sp, c.argBytes);
    machine.Push(0);
    machine.Push(kDescriptor);
    machine.regs.pc = epilog;
    machine.regs.a = c.code;
    machine.SetPair("hl", kInstanceBuffer);
    machine.SetPair("hl'", kValue);
    machine.regs.ix = kFrame;
    const ConcreteMachine before = machine;

    const RunEnd end = machine.Run({kReturnAt}, kStepLimit);
    ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << Describe(end);
    EXPECT_EQ(machine.regs.ix, kCallerIx) << "the caller's IX";
    ExpectCallerStack(machine, callerStack);
    ExpectKept(machine, before, {"AF", "BC", "DE", "HL", "IX", "AF'"});
    const uint8_t callerStatus = machine.Byte(kCallerBuffer), result = machine.Byte(kCallerBuffer + 10);
    if (c.shortCall) {
      // The caller pops its two words and passes the item over unless A is 0.
      EXPECT_EQ(machine.regs.sp, callerStack - pushed) << "SP: the short call's words stay for the caller";
      EXPECT_EQ(machine.regs.a, c.code == 2 ? 1 : 0) << "A";
      EXPECT_EQ(callerStatus, c.code == 2 ? kStatusBefore & ~kItemGoing : kStatusBefore) << "the caller's status";
      EXPECT_EQ(machine.Byte(kLock), 1) << "the lock byte";
      continue;
    }
    // ex af,af'; rla: carry, the pushed words are taken; zero, the body
    // ended in this step; then or a: the sign on abort.
    EXPECT_EQ(machine.regs.sp, callerStack) << "SP: every word the call pushed taken";
    const uint8_t afterRla = uint8_t(machine.regs.a2 << 1 | (machine.regs.f2 & ConcreteMachine::kCarry));
    EXPECT_TRUE(machine.regs.a2 & 0x80) << "carry after rla";
    EXPECT_EQ((machine.regs.f2 & ConcreteMachine::kZero) != 0, c.code == 0x18) << "zero after rla";
    EXPECT_EQ((afterRla & 0x80) != 0, c.code == 0x10) << "the sign after rla; or a";
    const bool going = c.code == 0x00 || c.code == 0x04;
    EXPECT_EQ(callerStatus, going ? kStatusBefore & ~kItemGoing : kStatusBefore) << "the caller's status";
    const uint8_t expectedResult = c.code == 0x18 ? kItem : c.code == 0x10 ? uint8_t(-kItem) : kResultBefore;
    EXPECT_EQ(result, expectedResult) << "the caller's result byte";
    EXPECT_EQ(machine.Byte(kInstanceBuffer), c.code == 0x10 ? kEndedStatus : 2) << "the instance's status";
    if (singleUser) {
      const bool givenUp = c.code >= 0x10;
      EXPECT_EQ(machine.Byte(kLock), givenUp ? 3 : 1) << "the call's lock byte";
      EXPECT_EQ(machine.Word(kInstanceBuffer + 11), givenUp ? 0 : kLock) << "the call served";
    }
  }
}

// --- Giving up a single-user cofunction's call --------------------------------

// The loop head's fragment (instance block, abandon block, its page and the
// buffer pushed; call __scofabandon) with the cofunction serving no call,
// serving one without an abandon block, and serving one with a block,
// which runs with IX the instance's frame.
TEST_P(LibraryRunTest, AbandonGivesTheCallUpAndRunsTheBlockOnTheInstance) {
  const LibraryBuild &library = Build();
  constexpr uint16_t kBuffer = kData, kInstance = kData + 0x40, kLock = kData + 0x80, kProbe = kData + 0x90,
                     kUntouched = 0x5A5A;
  struct Case {
    bool serving;
    bool block;
  };
  for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(fmt::format("{}, {}", c.serving ? "serving a call" : "serving none",
                             c.block ? "an abandon block" : "no abandon block"));
    Code code;
    const uint16_t block = code.Here();
    code.Op({kIndexIx, kStoreIx, uint8_t(kProbe), uint8_t(kProbe >> 8)}).Word(kLoadHl, 0x0B0B).Op({kReturn});
    const uint16_t fragment = code.Here();
    code.Word(kLoadHl, kInstance).Op({kPushHl}).Word(kLoadHl, c.block ? block : 0).Op({kPushHl});
    code.Word(kLoadHl, 0).Op({kPushHl}).Word(kLoadHl, kBuffer).Op({kPushHl});
    code.Word(kCall, Label(library, "__scofabandon"));
    const uint16_t after = code.Here();
    code.Op({kNop});
    ConcreteMachine machine = MachineFor(GetParam(), library);
    machine.Lay(kCodeAt, code.Bytes());
    machine.Lay(kBuffer, {0x02, 0x34, 0x12, 0x00, 0x26});
    machine.SetWord(kBuffer + 11, c.serving ? kLock : 0);
    machine.SetByte(kLock, 1);
    machine.SetWord(kProbe, kUntouched);
    machine.regs.pc = fragment;
    const uint16_t callerStack = machine.regs.sp;
    const ConcreteMachine before = machine;

    const RunEnd end = machine.Run({after}, kStepLimit);
    ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << Describe(end);
    EXPECT_EQ(machine.regs.sp, callerStack - 8) << "SP: the four words stay for the caller";
    ExpectCallerStack(machine, callerStack);
    ExpectKept(machine, before, ChangedBy("__scofabandon"));
    EXPECT_EQ(machine.Word(kBuffer + 11), 0) << "no call served";
    EXPECT_EQ(machine.Byte(kLock), c.serving ? 0 : 1) << "the call's lock byte";
    EXPECT_EQ(machine.Word(kBuffer + 1), c.serving ? 0 : 0x1234) << "the resume point";
    EXPECT_EQ(machine.Byte(kBuffer), c.serving ? 0 : 2) << "the status";
    EXPECT_EQ(machine.Word(kProbe), c.serving && c.block ? kInstance : kUntouched) << "IX in the abandon block";
  }
}

INSTANTIATE_TEST_SUITE_P(Processors, LibraryRunTest, ::testing::Values(TargetCpu::Z180, TargetCpu::Corvid),
                         [](const ::testing::TestParamInfo<TargetCpu> &info) {
                           return std::string(info.param == TargetCpu::Corvid ? "Corvid" : "Z180");
                         });

} // namespace
} // namespace tsw::target
