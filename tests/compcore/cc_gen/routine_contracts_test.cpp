/*
 * Checks the table of run-time routine contracts: names are unique, lookup of an unknown name
 * gives null, and "_switch" is marked as not returning after its call. The emitters are driven
 * through every processor, attribute and wait setting that changes a routine name, and the
 * recording layer, which fails on a name without a row, collects the names they use. That
 * collected set must equal a fixed list of routine names.
 */
#include "compcore/cc_gen/routine_contracts.h"
#include "compcore/instruction_fixture.h"

#include <gtest/gtest-spi.h>

#include <set>

namespace tsw {
namespace {

using testing::InstructionsTest;

TEST(RoutineContracts, OneRowPerName) {
  std::set<std::string_view> names;
  for (const RoutineContract &row : RoutineContracts())
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
  EXPECT_EQ(FindRoutineContract("no.such.routine"), nullptr);
  ASSERT_NE(FindRoutineContract("_switch"), nullptr);
  EXPECT_FALSE(FindRoutineContract("_switch")->returnsAfterCall);
}

TEST_F(InstructionsTest, ARoutineNamedWithoutAContractFails) {
  // The recording layer reports a routine with no row as a nonfatal test failure, and this catches
  // it by its text.
  EXPECT_NONFATAL_FAILURE(Upcalls().EmitCallNamedRoutine("made.up"), "has no contract row");
  Emitted();
}

// Every emitter that calls or jumps to a run-time routine, under every
// processor and attribute that changes the name; the recording layer fails
// on a name without a row.
TEST_F(InstructionsTest, EveryRoutineTheEmittersNameHasAContract) {
  TypeCode id;
  // A 30-byte type record gives the struct copy below a source and destination of a fixed size.
  NewTypeRecord("block", &id)->size = 30;
  for (TargetCpu cpu : {TargetCpu::Z180, TargetCpu::Corvid}) {
    for (uint32_t attributes : {0u, uint32_t(kAttrSize)}) {
      for (bool waits : {false, true}) {
        SetCpu(cpu);
        Attributes().current = attributes;
        DataWaits(waits);
        for (TypeCode type : {BasicType::kInt, BasicType::kLong, BasicType::kUnsignedLong, BasicType::kFloat}) {
          for (UnaryOp op : {UnaryOp::kNegate, UnaryOp::kLogicalNot, UnaryOp::kComplement}) {
            ValueRecord v = InRegisters(type);
            EmitUnaryOperator(v, op);
          }
          // Emission is reset between the unary operators and the zero test and swap of each type.
          ResetInstructionEmission();
          ValueRecord v = InRegisters(type);
          EmitTestForZero(v);
          EmitSwapTop(type);
        }
        for (uint8_t memoryClass : {0, 1, 2}) {
          ValueRecord v = Global(BasicType::kLong);
          // The memory class is packed into the value's flags at its shift, so the long load, long
          // store and block copy calls are made once for each of classes 0, 1 and 2.
          v.flags |= uint16_t(memoryClass << kValueMemoryClassShift);
          EmitLongLoadCall(v);
          EmitLongStoreCall(v, LongStoreUse::kPlain);
          EmitLongStoreCall(v, LongStoreUse::kAssignment);
          for (uint16_t count : {0, 25, 26})
            EmitBlockCopy(v, count);
        }
        ValueRecord to = Global(id), from = Global(id);
        EmitStructCopy(to, from);
        const SwitchCase one[] = {{1, 0x1000, 0}};
        EmitSwitchDispatch(one);
        Emitted();
      }
    }
  }
  DataWaits(false);
  // The set removes repeated names, so a routine named many times across the loops counts once.
  const std::set<std::string> named(upcalls->routines.begin(), upcalls->routines.end());
  const std::set<std::string> expected = {
      "c.neg", "c.not",  "c.com",    "L.neg",  "L.not",   "L.com",   "F.neg",   "F.not",  "long.0",
      "flt.0", "swap4.", "_switch",  "llong.s", "llong.", "slong.s", "slong.ss", "slong.", "slong_s",
      "slong_ss", "slong_", "st4.s", "st4.ss", "st4.",   "doldir.s", "ldir_func"};
  // Exact equality catches both a routine that is no longer named and a new one missing from the
  // list.
  EXPECT_EQ(named, expected);
}

} // namespace
} // namespace tsw
