/*
 * Checks that InitValueRecord takes a value's memory class, instance count and attribute bits from
 * its symbol and resets them when it has no symbol. Also checks that a string literal's record is
 * never modifiable. Finally checks that DecodesAs fails on a cut-short Z180 instruction and on the
 * pair 0xED 0x80, and that it accepts bytes its last argument marks as data.
 */
#include "compcore/cc_gen/value_record.h"
#include "compcore/cc_stab/cc_stab.h"

#include "compcore/decode_check.h"

#include <gtest/gtest.h>

namespace tsw {
namespace {

using enum BasicType;

TEST(ValueRecord, CopiesTheSymbolsAttributesAndClearsThemWithoutOne) {
  SymbolRecord symbol;
  symbol.flagsA = 0x0C | 0x20 | 0x40 | 0x80; // memory class 3, bits 5, 6, instances bit 0
  symbol.flagsB = 0x40 | 0x80 | 0x01;        // bits 14, 15, instances bit 1
  ValueRecord record;
  // Global storage, type int and a symbol give a record that is an lvalue and modifiable, with
  // both flag words filled from the symbol's flagsA and flagsB.
  InitValueRecord(record, ValueStorage::kGlobal, kInt, 0, &symbol, 7, nullptr, 1, 0);
  EXPECT_EQ(record.MemoryClass(), 3);
  EXPECT_EQ(record.Instances(), 3);
  EXPECT_TRUE(record.flags & kValueAttr5);
  EXPECT_TRUE(record.flags & kValueAttr6);
  EXPECT_TRUE(record.flags & kValueAttr14);
  EXPECT_EQ(record.flags2, kValueFlags2Attr15);
  EXPECT_TRUE(record.IsLvalue());
  EXPECT_EQ(record.wasLvalue, 1);
  EXPECT_TRUE(record.IsModifiable());

  // Both fields get nonzero values so the second init shows which of them it resets:
  // zeroFlagCondition goes back to 0, generatorByte keeps 9.
  record.zeroFlagCondition = -3;
  record.generatorByte = 9;
  // A char constant with no symbol leaves kValueByteResult as the only flag, so none of the first
  // init's attribute bits survive.
  InitValueRecord(record, ValueStorage::kConstant, kChar, 0, nullptr, 65, nullptr, 0, 1);
  EXPECT_EQ(record.flags, kValueByteResult);
  EXPECT_EQ(record.flags2, 0);
  EXPECT_EQ(record.zeroFlagCondition, 0);
  EXPECT_EQ(record.generatorByte, 9); // only the code generator touches it
}

TEST(ValueRecord, StringLiteralsAreNeverModifiable) {
  ValueRecord record;
  // Global storage and the array level do not matter here: the string literal symbol alone makes
  // IsModifiable false.
  InitValueRecord(record, ValueStorage::kGlobal, kChar, kLevelArray, StringLiteralSymbol(), 0, nullptr, 0, 0);
  EXPECT_FALSE(record.IsModifiable());
}

TEST(DecodeCheck, FailsOnTheOtherProcessorsFormsAndOnCutInstructions) {
  using testing::DecodesAs;
  EXPECT_TRUE(DecodesAs(TargetCpu::Z180, {0x21, 0x34, 0x12, 0xC9}, {"ld    hl,1234", "ret"}));
  EXPECT_FALSE(DecodesAs(TargetCpu::Z180, {0x21, 0x34}, {"ld    hl,1234"}));
  EXPECT_FALSE(DecodesAs(TargetCpu::Z180, {0xED, 0x80}, {"???"}));
  EXPECT_TRUE(DecodesAs(TargetCpu::Z180, {0xCD, 0x00, 0x20, 0x02, 0x00}, {"call  2000", "db 02", "db 00"},
                        {{3, 2}}));
}

} // namespace
} // namespace tsw
