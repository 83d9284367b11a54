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
                  kRla = 0x17, kIndexIx = 0xDD, kPopIx = 0xE1, kStoreIx = 0x22, kXorA = 0xAF, kOrA = 0xB7,
                  kSetB = 0x47, kPopBc = 0xC1, kPopHl = 0xE1, kIncHl = 0x23, kNop = 0x00;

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
      return Op({0x27, uint8_t(delta)});
    return Word(kLoadHl, uint16_t(int16_t(delta))).Op({0x39, 0xF9});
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

INSTANTIATE_TEST_SUITE_P(Processors, LibraryRunTest, ::testing::Values(TargetCpu::Z180, TargetCpu::Corvid),
                         [](const ::testing::TestParamInfo<TargetCpu> &info) {
                           return std::string(info.param == TargetCpu::Corvid ? "Corvid" : "Z180");
                         });

} // namespace
} // namespace tsw::target
