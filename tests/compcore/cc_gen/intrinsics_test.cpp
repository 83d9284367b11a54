/*
 * Tests the code generator's port-read, port-write, memory-bit and port-bit intrinsics on two
 * target processors. Each case decodes the emitted bytes and compares them with an expected
 * listing and any reported messages. Most cases go through CheckAll from the InstructionsTest
 * fixture, which runs each request under the processor the row names. Other tests set the
 * processor themselves and inspect the result record, the emission state and the routine names
 * requested through upcalls. Port intrinsics work on the Z180 and are rejected on the Corvid. Bit
 * operations on the two I/O spaces are encoded only for the Corvid, and a bit number known only at
 * run time becomes a call of a named routine.
 */
#include "compcore/instruction_fixture.h"

#include "compcore/cc_gen/intrinsics.h"

namespace tsw {
namespace {

using testing::InstructionsTest;
// Short aliases keep each table row on one line; Z and R pick the processor a case compiles for.
constexpr TargetCpu Z = TargetCpu::Z180;
constexpr TargetCpu R = TargetCpu::Corvid;

// Builds an int record of storage kConstant holding value, the form a literal port or bit number
// takes when it reaches an intrinsic.
ValueRecord Constant(uint32_t value) {
  ValueRecord v;
  InitValueRecord(v, ValueStorage::kConstant, BasicType::kInt, 0, nullptr, value, nullptr, 0, 0);
  return v;
}

// result is the record each intrinsic fills, shared by every case of a test.
class IntrinsicsTest : public InstructionsTest {
protected:
  ValueRecord result;
};

// A port below 0x100 such as 0x3F is written into the short in0/out0 instruction, while 0x103
// needs BC and the (c) form. A port already in HL is copied to BC, and a port in A goes to C with
// B cleared to zero. The value written always leaves from L.
TEST_F(IntrinsicsTest, PortReadsAndWrites) {
  // Operands built before the request: the request runs inside Check.
  const ValueRecord low = Constant(0x3F), high = Constant(0x103), five = Constant(5);
  // The listings show how the fixture's helpers arrive: variable is taken as already in HL, and
  // inA as a char held in A.
  const ValueRecord variable = Global(BasicType::kInt), inA = CharInA();
  CheckAll({
      {"in from a low constant port", Z, [&] { ValueRecord p = low; CompileInportIntrinsic(p, result); },
       {"in0   a,(3F)"}},
      {"in from a high constant port", Z, [&] { ValueRecord p = high; CompileInportIntrinsic(p, result); },
       {"ld    bc,0103", "in    a,(c)"}},
      {"in from a port in HL", Z, [&] { ValueRecord p = variable; CompileInportIntrinsic(p, result); },
       {"ld    b,h", "ld    c,l", "in    a,(c)"}},
      {"in from a port in A", Z, [&] { ValueRecord p = inA; CompileInportIntrinsic(p, result); },
       {"ld    c,a", "ld    b,00", "in    a,(c)"}},
      {"in on the Corvid", R, [&] { ValueRecord p = low; CompileInportIntrinsic(p, result); }, {},
       {kMsgInvalidOperands}},
      {"out a constant to a low port", Z,
       [&] {
         // The operands above are const, so each run passes fresh mutable copies and starts from
         // the same inputs.
         ValueRecord p = low, v = five;
         CompileOutportIntrinsic(p, v);
       },
       {"ld    l,05", "out0  (3F),l"}},
      {"out a char to a high port", Z,
       [&] {
         ValueRecord p = high, v = inA;
         CompileOutportIntrinsic(p, v);
       },
       {"ld    bc,0103", "ld    l,a", "out   (c),l"}},
      {"out to a port known at run time", Z,
       [&] {
         // The same HL value serves as port and data: the port is copied into BC, which leaves L
         // holding the data for out (c),l.
         ValueRecord p = variable, v = variable;
         CompileOutportIntrinsic(p, v);
       },
       {"ld    b,h", "ld    c,l", "out   (c),l"}},
      {"out on the Corvid", R,
       [&] {
         ValueRecord p = low, v = five;
         CompileOutportIntrinsic(p, v);
       },
       {}, {kMsgInvalidOperands}},
  });
}

// A port read yields a char of storage kPrimary marked as a byte result, that is, held in A rather
// than widened into HL.
TEST_F(IntrinsicsTest, PortReadGivesACharInA) {
  SetCpu(Z);
  ValueRecord port = Constant(0x3F);
  CompileInportIntrinsic(port, result);
  EXPECT_EQ(result.type, BasicType::kChar);
  EXPECT_EQ(result.storage, ValueStorage::kPrimary);
  EXPECT_TRUE(result.IsByteResult());
}

// A test of a memory bit turns the zero flag into 0 or 1 in HL. It loads HL with zero, and jr z
// skips the inc when the bit is clear. Reset and set leave no value. Only bits 0 to 7 fit the
// instruction, so bit 8 is reported and nothing is emitted.
TEST_F(IntrinsicsTest, BitsByProcessorAndSpace) {
  const ValueRecord address = Global(BasicType::kInt, kLevelPointer);
  // Returns a request that captures op, space and n by value and the fixture by this, so the rows
  // can be built before CheckAll runs them.
  auto bit = [&](BitOperation op, IoSpace space, uint32_t n) {
    return [=, this] {
      ValueRecord a = address, b = Constant(n);
      CompileIoBitIntrinsic(op, space, a, b, result);
    };
  };
  // C stands for reset here, matching BitOperation::kReset.
  const auto T = BitOperation::kTest, C = BitOperation::kReset, S = BitOperation::kSet;
  const auto M = IoSpace::kMemory, I = IoSpace::kInternal, E = IoSpace::kExternal;
  CheckAll({
      {"Z180 memory test", Z, bit(T, M, 3), {"bit   3,(hl)", "ld    hl,0000", "jr    z,1008", "inc   hl"}},
      {"Z180 memory reset", Z, bit(C, M, 7), {"res   7,(hl)"}},
      {"Z180 memory set", Z, bit(S, M, 0), {"set   0,(hl)"}},
      // The Corvid's I/O prefixes are in and out on the Z180.
      {"Z180 internal I/O", Z, bit(S, I, 2), {}, {kMsgKindNotEncodable}},
      {"Z180 external I/O", Z, bit(T, E, 2), {}, {kMsgKindNotEncodable}},
      {"Z180 bit 8", Z, bit(S, M, 8), {}, {kMsgBitNumberAbove7}},
      {"Corvid memory test", R, bit(T, M, 5), {"bit   5,(hl)", "ld    hl,0000", "jr    z,1008", "inc   hl"}},
      {"Corvid internal I/O set", R, bit(S, I, 2), {"ioi set   2,(hl)"}},
      {"Corvid external I/O reset", R, bit(C, E, 6), {"ioe res   6,(hl)"}},
      {"Corvid bit 8", R, bit(T, I, 8), {}, {kMsgBitNumberAbove7}},
  });
}

// When the bit number is a variable rather than a constant, exactly one run-time routine is
// requested, and its name depends on the operation and the space. The cases pair the Z180 memory
// test with BIT, and Corvid operations with IRES, ESET and EBIT.
TEST_F(IntrinsicsTest, BitNumberKnownOnlyAtRunTimeCallsTheRoutine) {
  struct Case {
    TargetCpu cpu;
    BitOperation operation;
    IoSpace space;
    const char *routine;
  };
  const Case cases[] = {
      {Z, BitOperation::kTest, IoSpace::kMemory, "BIT"},   {R, BitOperation::kReset, IoSpace::kInternal, "IRES"},
      {R, BitOperation::kSet, IoSpace::kExternal, "ESET"}, {R, BitOperation::kTest, IoSpace::kExternal, "EBIT"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.routine);
    SetCpu(c.cpu);
    // Clears the recorded routine names and the emission state, so each case's expectations see
    // only its own call.
    upcalls->routines.clear();
    Emission() = {};
    ValueRecord address = Global(BasicType::kInt, kLevelPointer), bit = Global(BasicType::kInt);
    CompileIoBitIntrinsic(c.operation, c.space, address, bit, result);
    EXPECT_EQ(upcalls->routines, std::vector<std::string>{c.routine});
    // Both arguments are taken off the stack again.
    EXPECT_EQ(Emission().stackOffset, 0);
    // Emitted hands back the bytes emitted since it was last called, so these are exactly this
    // case's bytes.
    const std::vector<uint8_t> bytes = Emitted();
    if (c.operation == BitOperation::kTest) {
      // The answer is in HL before the stack adjustment can change the flags.
      const std::vector<std::string> lines = testing::DecodeAll(c.cpu, bytes);
      const auto call = std::find(lines.begin(), lines.end(), "call  0000");
      ASSERT_NE(call, lines.end());
      // At least four lines from the call onward keep call[1] to call[3] in range.
      ASSERT_GE(lines.end() - call, 4);
      EXPECT_EQ(call[1], "ld    hl,0000");
      // A prefix match via rfind at 0, since the jump target depends on where the code lands.
      EXPECT_EQ(call[2].rfind("jr    z,", 0), 0u) << call[2];
      EXPECT_EQ(call[3], "inc   hl");
      EXPECT_EQ(result.type, BasicType::kInt);
      EXPECT_TRUE(Emission().valueIsCondition);
    }
  }
}

// A port bit is read into A, operated on there, and for set or reset written back to the same port
// with the same short or (c) form. A test instead turns the flag into 0 or 1 in HL.
TEST_F(IntrinsicsTest, PortBits) {
  const ValueRecord low = Constant(0x3F), high = Constant(0x103);
  auto bit = [&](BitOperation op, const ValueRecord &port, uint32_t n) {
    return [=, this] {
      ValueRecord p = port, b = Constant(n);
      CompilePortBitIntrinsic(op, p, b, result);
    };
  };
  CheckAll({
      {"test", Z, bit(BitOperation::kTest, low, 1),
       {"in0   a,(3F)", "bit   1,a", "ld    hl,0000", "jr    z,100B", "inc   hl"}},
      {"set, written back", Z, bit(BitOperation::kSet, low, 1), {"in0   a,(3F)", "set   1,a", "out0  (3F),a"}},
      {"reset of a high port", Z, bit(BitOperation::kReset, high, 4),
       {"ld    bc,0103", "in    a,(c)", "res   4,a", "out   (c),a"}},
      {"bit 9", Z, bit(BitOperation::kSet, low, 9), {}, {kMsgBitNumberAbove7}},
      {"on the Corvid", R, bit(BitOperation::kSet, low, 1), {}, {kMsgInvalidOperands}},
  });
  // A variable bit number on a port reset calls the IRES routine, the same routine the Corvid
  // internal-space reset uses.
  SetCpu(Z);
  upcalls->routines.clear();
  ValueRecord port = low, variable = Global(BasicType::kInt);
  CompilePortBitIntrinsic(BitOperation::kReset, port, variable, result);
  EXPECT_EQ(upcalls->routines, std::vector<std::string>{"IRES"});
}

// After a bit test, flagsValid and valueIsCondition are set, so EmitTestForZero on the result has
// nothing left to emit.
TEST_F(IntrinsicsTest, BitTestLeavesTheFlagsTellingTheValue) {
  SetCpu(Z);
  ValueRecord port = Constant(0x3F), bit = Constant(1);
  CompilePortBitIntrinsic(BitOperation::kTest, port, bit, result);
  EXPECT_EQ(result.type, BasicType::kInt);
  EXPECT_EQ(result.storage, ValueStorage::kPrimary);
  EXPECT_TRUE(Emission().flagsValid);
  EXPECT_TRUE(Emission().valueIsCondition);
  // A branch on it then needs no test of its own.
  Emitted();
  EmitTestForZero(result);
  EXPECT_TRUE(Emitted().empty());
}

} // namespace
} // namespace tsw
