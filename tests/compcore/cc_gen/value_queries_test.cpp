/*
 * Checks the code generator's queries on values and symbols: sizes of types and operands, the type
 * at each declarator level, the C spelling of a type, internal label names, whether and where a
 * value has an address, stack offsets of locals, tests on constants, and the makers that build
 * constant and symbol values. The fixture's helpers build a symbol record field by field, a value
 * through MakeValue, and a packed 24-bit address through MakeAddr24. Several tests also read the
 * fixup table, where a reference to an address not yet known leaves a pending entry on the label
 * with its flags, addend and patch address.
 */
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/codegen_fixture.h"

#include <bit>

namespace tsw {
namespace {

using enum BasicType;

using testing::CodegenTest;

class ValueQueriesTest : public CodegenTest {
protected:
  // Builds a symbol without registering it anywhere; only the fields set here are meaningful.
  static SymbolRecord Symbol(const char *name, uint8_t kind, TypeCode type, uint32_t declarator,
                             uint32_t address = 0) {
    SymbolRecord s;
    s.name = name;
    s.kind = kind;
    s.type = type;
    s.declarator = declarator;
    s.address = address;
    return s;
  }
  static ValueRecord Value(TypeCode type, ValueStorage storage, uint32_t declarator, bool lvalue = false) {
    return MakeValue(type, declarator, storage, lvalue);
  }
  // Packs segment and logical address the way symbol addresses are stored, so results compare
  // directly with them.
  static uint32_t P(uint8_t segment, uint16_t logical) { return Addr24ToLong(MakeAddr24(segment, logical)); }
};

TEST_F(ValueQueriesTest, SizesOfTypesAndOfStoredValues) {
  TypeCode id;
  TypeRecord *point = NewTypeRecord("point", &id);
  ASSERT_NE(point, nullptr);
  // Set by hand because the new type record has no members; a struct's size comes from its record.
  point->size = 6;
  struct Case {
    TypeCode type;
    uint16_t size;
  } cases[] = {{kChar, 1},  {kInt, 2},  {kUnsigned, 2}, {kLong, 4}, {kUnsignedLong, 4},
               {kFloat, 4}, {kVoid, 0}, {kLabel, 0},    {id, 6},   {TypeCode::FromRaw(6), 0},
               {TypeCode::FromRaw(8), 0},  {TypeCode::FromRaw(15), 0}};
  // The raw codes 6, 8 and 15 have size 0, as void and label do.
  for (const Case &c : cases)
    EXPECT_EQ(TypeCodeSize(c.type), c.size) << int(c.type.Raw());

  EXPECT_EQ(ValueStorageSize(Value(kChar, ValueStorage::kStackStruct, 0)), 2); // a pushed char takes a word
  EXPECT_EQ(ValueStorageSize(Value(kChar, ValueStorage::kPrimary, 0)), 1);
  // A pushed structure keeps its own size instead of a word.
  EXPECT_EQ(ValueStorageSize(Value(id, ValueStorage::kStackStruct, 0)), 6);
}

TEST_F(ValueQueriesTest, TypeAtADeclaratorLevel) {
  using M = LevelMode;
  struct Case {
    const char *what;
    ValueRecord value;
    M mode;
    TypeCode type;
  } cases[] = {
      {"int", Value(kInt, ValueStorage::kGlobal, 0), M::kAddress, kInt},
      {"int *, address", Value(kInt, ValueStorage::kGlobal, kLevelPointer), M::kAddress, kVoid},
      {"int *, stripped", Value(kInt, ValueStorage::kGlobal, kLevelPointer), M::kStripOne, kInt},
      {"int *, base", Value(kInt, ValueStorage::kGlobal, kLevelPointer), M::kBaseType, kInt},
      {"int **, stripped", Value(kInt, ValueStorage::kGlobal, 0x22), M::kStripOne, kVoid},
      {"char[4], stripped", Value(kChar, ValueStorage::kGlobal, kLevelArray), M::kStripOne, kChar},
      {"address of a long in registers", Value(kLong, ValueStorage::kPrimary, 0, true), M::kAddress, kVoid},
      {"address of a long in registers, stripped", Value(kLong, ValueStorage::kPrimary, 0, true), M::kStripOne,
       kLong},
      {"long value in registers", Value(kLong, ValueStorage::kPrimary, 0), M::kAddress, kLong},
  };
  // kAddress gives void for a pointer or for an lvalue held in registers, kStripOne removes one
  // level, and kBaseType goes straight to the base type; going by the case names, each nibble is
  // one declarator level with the outermost in the low nibble, so 0x22 is int **.
  for (const Case &c : cases)
    EXPECT_EQ(TypeCodeAtLevel(c.value, c.mode), c.type) << c.what;
  // A pointer converts as unsigned whatever it points to; a plain long stays long.
  EXPECT_EQ(ConversionTypeCode(Value(kLong, ValueStorage::kGlobal, kLevelPointer)), kUnsigned);
  EXPECT_EQ(ConversionTypeCode(Value(kLong, ValueStorage::kGlobal, 0)), kLong);
}

TEST_F(ValueQueriesTest, OperandSizesWalkTheDimensions) {
  static const uint16_t dims[] = {3, 4};
  ValueRecord matrix = Value(kInt, ValueStorage::kGlobal, 0x11); // int m[3][4]
  matrix.dimensions = dims;
  // Worked: the pointee is one row of 4 ints at 2 bytes each, 8, while the array used as a pointer
  // and its storage both count 2.
  EXPECT_EQ(OperandByteSize(matrix, OperandSizeMode::kPointer), 2);
  EXPECT_EQ(OperandByteSize(matrix, OperandSizeMode::kPointee), 8); // one row
  EXPECT_EQ(OperandByteSize(matrix, OperandSizeMode::kStorage), 2);
  EXPECT_EQ(OperandByteSize(Value(kLong, ValueStorage::kGlobal, kLevelPointer), OperandSizeMode::kPointee), 4);
  // A pointer to a pointer points to a 2-byte pointer.
  EXPECT_EQ(OperandByteSize(Value(kLong, ValueStorage::kGlobal, 0x22), OperandSizeMode::kPointee), 2);
  // A value with no array level gives a product of 0, not 1, and reports nothing.
  EXPECT_EQ(ArrayDimensionProduct(Value(kInt, ValueStorage::kGlobal, 0)), 0);
  EXPECT_TRUE(reported.Empty());

  // An inner array level whose dimension nobody knows counts as 1.
  EXPECT_EQ(ArrayDimensionProduct(Value(kLong, ValueStorage::kGlobal, 0x12)), 4);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgDimensionUnknown});
}

TEST_F(ValueQueriesTest, TypesPrintAsC) {
  static const uint16_t four[] = {4};
  TypeCode id;
  NewTypeRecord("point", &id);
  struct Case {
    TypeCode type;
    uint32_t declarator;
    const uint16_t *dims;
    const char *text;
  } cases[] = {
      {kUnsigned, 0, nullptr, "unsigned int"},
      {kChar, kLevelPointer, nullptr, "char *"},
      {kChar, kLevelArray, four, "char [4]"},
      {kChar, 0x21, four, "char *[4]"},
      {kChar, 0x12, four, "char (*)[4]"},
      {kInt, 0x32, nullptr, "int (*)()"},
      {kFloat, kLevelFunction, nullptr, "float ()"},
      {id, kLevelPointer, nullptr, "struct point *"},
      // A const level (bit 2 of its nibble) after its "*"; the const bit
      // left past the last level makes the base type const.
      {kChar, 0x42, nullptr, "const char *"},
      {kChar, 0x6, nullptr, "char * const"},
      {kChar, 0x46, nullptr, "const char * const"},
      {kChar, 0x62, nullptr, "char * const *"},
      {kInt, 0x4, nullptr, "const int"},
      {kInt, 0x45, four, "const int [4]"},
      {kInt, 0x36, nullptr, "int (* const)()"},
  };
  for (const Case &c : cases) {
    ValueRecord v = Value(c.type, ValueStorage::kGlobal, c.declarator);
    v.dimensions = c.dims;
    EXPECT_EQ(FormatValueType(v), c.text);
  }
}

TEST_F(ValueQueriesTest, InternalLabelsAndSymbolNames) {
  // Worked: the number is written in base-64 digits, lowest first, starting from A and followed by
  // '!': 1 gives BA!, 64 gives AB!, and 65 = 1 + 64 gives BB!.
  EXPECT_EQ(MakeInternalLabel(0), "AA!");
  EXPECT_EQ(MakeInternalLabel(1), "BA!");
  EXPECT_EQ(MakeInternalLabel(64), "AB!");
  EXPECT_EQ(MakeInternalLabel(65), "BB!");
  EXPECT_EQ(MakeInternalLabel(63), "#A!"); // printable, never 0x80

  ValueRecord literal;
  InitValueRecord(literal, ValueStorage::kGlobal, kChar, kLevelArray, StringLiteralSymbol(), 0, nullptr, 0, 0);
  // A string literal is named by its pool offset, so 3 gives DA!.
  literal.poolOffset = 3;
  EXPECT_EQ(ValueSymbolName(literal), "DA!");
  SymbolRecord counter = Symbol("counter", kClassGlobal, kInt, 0);
  EXPECT_EQ(ValueSymbolName(MakeValueFromSymbol(counter)), "counter");
  // A constant has no symbol, so its name is empty.
  EXPECT_EQ(ValueSymbolName(MakeIntConstantValue(5)), "");
}

TEST_F(ValueQueriesTest, FixedAddressesByStorageAndSymbol) {
  SymbolRecord global = Symbol("g", kClassGlobal, kInt, 0);
  SymbolRecord local = Symbol("l", kClassAutoLocal, kInt, 0);
  struct Case {
    const char *what;
    ValueStorage storage;
    SymbolRecord *symbol;
    bool fixed;
  } cases[] = {
      {"global", ValueStorage::kGlobal, nullptr, true},
      {"static", ValueStorage::kStatic, nullptr, true},
      {"register class", ValueStorage::kRegisterClass, nullptr, true},
      {"extern", ValueStorage::kExtern, nullptr, true},
      {"constant", ValueStorage::kConstant, nullptr, false},
      {"auto", ValueStorage::kAuto, &local, false},
      {"in registers, no symbol", ValueStorage::kPrimary, nullptr, false},
      {"in registers, global symbol", ValueStorage::kPrimary, &global, true},
      {"in registers, auto symbol", ValueStorage::kPrimary, &local, false},
      {"on the stack, string literal", ValueStorage::kStackStruct, StringLiteralSymbol(), true},
  };
  // Storage alone decides the first five cases; a value in registers or on the stack has a fixed
  // address only when its symbol is a global or the string-literal symbol.
  for (const Case &c : cases) {
    ValueRecord v;
    InitValueRecord(v, c.storage, kInt, 0, c.symbol, 0, nullptr, 0, 0);
    EXPECT_EQ(HasFixedAddress(v, c.storage), c.fixed) << c.what;
  }
  SymbolRecord function = Symbol("f", kClassGlobal, kInt, kLevelFunction);
  // A global function symbol has a fixed function address; a global int is not a function.
  EXPECT_TRUE(IsFunctionWithFixedAddress(MakeValueFromSymbol(function)));
  EXPECT_FALSE(IsFunctionWithFixedAddress(MakeValueFromSymbol(global)));
}

TEST_F(ValueQueriesTest, StringLiteralsReferenceTheirLabel) {
  struct Case {
    CodeOutputMode mode;
    bool defined;
    uint16_t address;
    uint16_t pendingFlags; // 0: nothing recorded
  } cases[] = {
      {CodeOutputMode::kProgram, false, 3, 0x01},
      {CodeOutputMode::kWatchCode, false, 3, 0x01},
      // A watch compile being set up only looks the label up.
      {CodeOutputMode::kWatchSetup, false, 3, 0},
      {CodeOutputMode::kWatchSetup, true, 0x8003, 0},
  };
  // Each case takes a fresh pool offset and so a fresh label, so fixups from earlier cases do not
  // show up.
  uint16_t poolOffset = 0;
  for (const Case &c : cases) {
    const std::string name = MakeInternalLabel(poolOffset);
    // Defined at 0x8000, the address becomes 0x8000 + the value's 2 + the argument 1 = 0x8003.
    if (c.defined)
      DefineLabel(name, P(0, 0x8000), kFixLocal);
    Output().codeMode = c.mode;
    ValueRecord literal;
    InitValueRecord(literal, ValueStorage::kGlobal, kChar, kLevelArray, StringLiteralSymbol(), 2, nullptr, 0, 0);
    literal.poolOffset = poolOffset++;
    // For an undefined label the address is the addend alone, 2 + 1 = 3, and a pending fixup at
    // Here() carries that addend.
    EXPECT_EQ(VariableAddress(literal, 1, 0).logical, c.address) << name;
    const BRFixupRec *label = FindLocalLabel(name);
    // During watch setup nothing is recorded, whether the label is defined or not.
    if (!c.pendingFlags) {
      EXPECT_TRUE(!label || label->pending.empty()) << name;
      continue;
    }
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->pending.size(), 1u);
    EXPECT_EQ(label->pending[0]->flags, c.pendingFlags);
    EXPECT_EQ(label->pending[0]->addend, 3); // the placeholder holds what the patch adds
    EXPECT_EQ(label->pending[0]->patchAddress, Addr24ToLong(Here()));
  }
  Output().codeMode = CodeOutputMode::kProgram;
}

TEST_F(ValueQueriesTest, ExtendedMemoryFunctionsFromRootCode) {
  // A Corvid function in extended memory is reached through a root stub
  // while "No Bouncers" is on; the stub does not exist yet.
  SetCpu(TargetCpu::Corvid);
  // A function in the window at 0x10:E100, with the stub flag clear in flagsC.
  SymbolRecord far = Symbol("far", kClassGlobal, kInt, kLevelFunction, P(0x10, 0xE100));
  far.flagsC = 0;
  ValueRecord call = MakeValueFromSymbol(far);
  call.value = 0x40; // a function's byte offset never moves its address
  EXPECT_EQ(VariableAddress(call, 0, kFixNoPatch).logical, 0);
  // Two references, with and without kFixNoPatch, leave two pending fixups but put the symbol on
  // the stub stack only once, setting bit 0 of flagsC.
  VariableAddress(call, 0, 0);
  EXPECT_EQ(StubStack(), std::vector<SymbolRecord *>{&far}); // once, however often referenced
  EXPECT_EQ(far.flagsC & 1, 1);
  const BRFixupRec *label = FindLocalLabel("far");
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->pending.size(), 2u);
  EXPECT_EQ(label->pending[0]->flags, kFixBouncer | kFixGlobal | kFixLocal); // 0x4000 cleared

  // Once the stub exists its address is taken.
  far.secondAddress = P(0, 0x2345);
  // Stub at 0x2345 + argument 1 = 0x2346; the byte offset 0x40 still adds nothing.
  EXPECT_EQ(VariableAddress(call, 1, 0).logical, 0x2346);

  // The Z180 enters it through its root bouncer, whose address the symbol
  // holds: no stub, no fixup.
  ResetCompiler();
  SetUp();
  SetCpu(TargetCpu::Z180);
  SymbolRecord banked = Symbol("banked", kClassGlobal, kInt, kLevelFunction, P(0, 0x1800));
  ValueRecord z180 = MakeValueFromSymbol(banked);
  EXPECT_EQ(VariableAddress(z180, 0, 0).logical, 0x1800);
  SymbolRecord xmem = Symbol("xmem", kClassGlobal, kInt, kLevelFunction, P(0x10, 0xE100));
  ValueRecord inWindow = MakeValueFromSymbol(xmem);
  // On Z180 a window function keeps its own 24-bit address.
  EXPECT_EQ(Addr24ToLong(VariableAddress(inWindow, 0, 0)), P(0x10, 0xE100));
  EXPECT_TRUE(StubStack().empty());
  EXPECT_EQ(xmem.flagsC, 0);
  EXPECT_EQ(FindLocalLabel("xmem"), nullptr);
}

TEST_F(ValueQueriesTest, UnknownAddressesFallBackToTheBiosThenToAFixup) {
  // A symbol without an address is first looked up among the BIOS symbols: putchar resolves to
  // 0x0400 and no label is made.
  AddBiosSymbol("putchar", MakeAddr24(0, 0x0400));
  SymbolRecord putchar = Symbol("putchar", kClassGlobal, kInt, kLevelFunction);
  EXPECT_EQ(VariableAddress(MakeValueFromSymbol(putchar), 0, 0).logical, 0x0400);
  EXPECT_EQ(FindLocalLabel("putchar"), nullptr);

  SymbolRecord later = Symbol("later", kClassGlobal, kInt, kLevelFunction);
  // Found nowhere, the address is the argument 2, and the pending fixup's flags include the 0x0800
  // passed in.
  EXPECT_EQ(VariableAddress(MakeValueFromSymbol(later), 2, 0x0800).logical, 2);
  ASSERT_NE(FindLocalLabel("later"), nullptr);
  EXPECT_EQ(FindLocalLabel("later")->pending[0]->flags, 0x0803);
  EXPECT_EQ(FindLocalLabel("later")->pending[0]->addend, 2);

  // An external is resolved by its label; its byte offset is added.
  SymbolRecord table = Symbol("table", kClassExtern, kInt, kLevelArray);
  ValueRecord element = MakeValueFromSymbol(table);
  element.value = 4;
  EXPECT_FALSE(HasResolvedAddress(element));
  // Unresolved, the address is just the offset 4, which the pending fixup keeps as its addend.
  EXPECT_EQ(VariableAddress(element, 0, 0).logical, 4);
  EXPECT_EQ(FindLocalLabel("table")->pending[0]->addend, 4);
  DefineLabel("table", P(0, 0x9000), kFixGlobal);
  EXPECT_TRUE(HasResolvedAddress(element));
  // Worked: once defined, 0x9000 + offset 4 + argument 1 = 0x9005.
  EXPECT_EQ(VariableAddress(element, 1, 0).logical, 0x9005);

  SymbolRecord count = Symbol("count", kClassGlobal, kInt, 0, P(0, 0xC010));
  ValueRecord member = MakeValueFromSymbol(count);
  member.value = 2;
  // Worked: 0xC010 + 2 - 1 = 0xC011, so the argument may be negative.
  EXPECT_EQ(VariableAddress(member, -1, 0).logical, 0xC011);
  EXPECT_TRUE(reported.Empty());

  ValueRecord literal;
  InitValueRecord(literal, ValueStorage::kGlobal, kChar, kLevelArray, StringLiteralSymbol(), 0, nullptr, 0, 0);
  // A literal whose label is not defined is unresolved.
  EXPECT_FALSE(HasResolvedAddress(literal));
}

TEST_F(ValueQueriesTest, AConstantHasNoAddress) {
  // A constant gives its value plus the argument, 7 + 1 = 8, and reports kMsgConstantHasNoAddress.
  EXPECT_EQ(VariableAddress(MakeIntConstantValue(7), 1, 0).logical, 8);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgConstantHasNoAddress});
}

TEST_F(ValueQueriesTest, StackOffsetsCountPushesOutsideCofunctions) {
  Emission().frameBase = 2;
  Emission().stackOffset = -4; // two pushes
  ValueRecord local = Value(kInt, ValueStorage::kAuto, 0);
  local.value = 4;
  // Worked: value 4 + frameBase 2 + 4 bytes pushed = 10; an ipStackOffset of -2 adds 2 more,
  // giving 12.
  EXPECT_EQ(LocalStackOffset(local), 10);
  Emission().ipStackOffset = -2;
  EXPECT_EQ(LocalStackOffset(local), 12);
  Attributes().current |= 1u << kAttrCofuncShift;
  // Inside a cofunction neither offset counts: 4 + 2 = 6.
  EXPECT_EQ(LocalStackOffset(local), 6);
}

TEST_F(ValueQueriesTest, ConstantTestsReadTheTargetWidths) {
  struct Case {
    const char *what;
    ValueRecord value;
    double number;
    bool equal;
  } cases[] = {
      {"int -1", MakeIntConstantValue(-1), -1, true},
      {"unsigned 65535", MakeUnsignedConstantValue(0xFFFF), 65535, true},
      {"char 255", MakeCharConstantValue(0xFF), 255, true},
      {"unsigned long", MakeUnsignedLongConstantValue(0xFFFFFFFF), 4294967295.0, true},
      {"long", MakeLongConstantValue(0xFFFFFFFF), -1, true},
      {"float", MakeFloatConstantValue(1.5f), 1.5, true},
      {"float against its bits", MakeFloatConstantValue(1.5f), double(std::bit_cast<uint32_t>(1.5f)), false},
      {"void pointer", MakeVoidPointerConstant(0), 0, false},
      {"a variable", Value(kInt, ValueStorage::kGlobal, 0), 0, false},
  };
  // Each constant is read at its own width and signedness: the long 0xFFFFFFFF equals -1, the
  // unsigned long with the same bits equals 4294967295, and a float is compared by value, not by
  // its bits; the void pointer and the variable compare unequal here.
  for (const Case &c : cases)
    EXPECT_EQ(ConstantEquals(c.value, c.number), c.equal) << c.what;

  // 2.0 counts as integral and 2.5 does not; a variable is not a constant at all.
  EXPECT_TRUE(IsIntegralConstant(MakeFloatConstantValue(2.0f)));
  EXPECT_FALSE(IsIntegralConstant(MakeFloatConstantValue(2.5f)));
  EXPECT_TRUE(IsIntegralConstant(MakeLongConstantValue(7)));
  EXPECT_FALSE(IsIntegralConstant(Value(kInt, ValueStorage::kGlobal, 0)));

  struct Small {
    int16_t n;
    int32_t small;
  } smalls[] = {{125, 125}, {126, 0}, {-128, -128}, {-129, 0}, {0, 0}};
  // Only values from -128 to 125 come back; 126 and -129 give 0, the same result as a zero
  // constant.
  for (const Small &s : smalls)
    EXPECT_EQ(SmallConstantValue(MakeIntConstantValue(s.n)), s.small) << s.n;

  // Bounds are inclusive, so 3 passes 0 to 3 and 4 fails with kMsgConstantOutOfRange;
  // ConstantInRange checks a float constant and reports nothing.
  EXPECT_TRUE(CheckConstantRange(MakeIntConstantValue(3), 0, 3));
  EXPECT_TRUE(ConstantInRange(MakeFloatConstantValue(-0.5f), -1, 0));
  EXPECT_TRUE(reported.Empty());
  EXPECT_FALSE(CheckConstantRange(MakeIntConstantValue(4), 0, 3));
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgConstantOutOfRange});
}

TEST_F(ValueQueriesTest, LongFloatAndFunctionPointerShapes) {
  EXPECT_TRUE(IsLongOrFloatValue(Value(kFloat, ValueStorage::kPrimary, 0)));
  // A pointer to long or a function returning long is not a long value, but the function has a
  // long result.
  EXPECT_FALSE(IsLongOrFloatValue(Value(kLong, ValueStorage::kPrimary, kLevelPointer)));
  EXPECT_FALSE(IsLongOrFloatValue(Value(kLong, ValueStorage::kGlobal, kLevelFunction)));
  EXPECT_TRUE(IsLongOrFloatResult(Value(kLong, ValueStorage::kGlobal, kLevelFunction)));
  EXPECT_FALSE(IsLongOrFloatResult(Value(kInt, ValueStorage::kGlobal, kLevelFunction)));
  // The three true cases have the function nibble 3 in the second position; 0x23 has it in the
  // lowest and is not a function pointer.
  EXPECT_TRUE(IsPointerToFunction(Value(kInt, ValueStorage::kGlobal, 0x32)));
  EXPECT_TRUE(IsPointerToFunction(Value(kInt, ValueStorage::kGlobal, 0x31)));
  EXPECT_TRUE(IsPointerToFunction(Value(kInt, ValueStorage::kGlobal, 0x232)));
  EXPECT_FALSE(IsPointerToFunction(Value(kInt, ValueStorage::kGlobal, 0x23)));
}

TEST_F(ValueQueriesTest, MakersHoldTargetWidths) {
  ValueRecord assigned = MakeIntConstantValue(9);
  // Reassigns an existing value as an int constant: 0x18000 is cut to 16 bits, 0x8000, and then
  // sign-extended to 0xFFFF8000.
  MakeConstantValue(assigned, kInt, 0x18000);
  struct Case {
    const char *what;
    ValueRecord value;
    TypeCode type;
    uint32_t declarator;
    uint32_t bits;
  } cases[] = {
      {"char", MakeCharConstantValue(0x80), kChar, 0, 0x80},
      {"int -1", MakeIntConstantValue(-1), kInt, 0, 0xFFFFFFFF},
      {"host 70000", MakeIntConstantFromHostInt(70000), kInt, 0, 0x1170},
      {"host 40000", MakeIntConstantFromHostInt(40000), kInt, 0, 0xFFFF9C40},
      {"unsigned", MakeUnsignedConstantValue(0x12345), kUnsigned, 0, 0x2345},
      {"long", MakeLongConstantValue(0x80000000), kLong, 0, 0x80000000},
      {"unsigned long", MakeUnsignedLongConstantValue(7), kUnsignedLong, 0, 7},
      {"float", MakeFloatConstantValue(1.0f), kFloat, 0, 0x3F800000},
      {"void pointer", MakeVoidPointerConstant(0x8000), kVoid, kLevelPointer, 0x8000},
      {"given int", assigned, kInt, 0, 0xFFFF8000},
  };
  // Worked: host 70000 is 0x11170, cut to the positive 0x1170; 40000 is 0x9C40, negative as a
  // 16-bit int, so it widens to 0xFFFF9C40; the unsigned 0x12345 keeps 0x2345 with no sign
  // extension.
  for (const Case &c : cases) {
    EXPECT_EQ(c.value.type, c.type) << c.what;
    EXPECT_EQ(c.value.storage, ValueStorage::kConstant) << c.what;
    EXPECT_EQ(c.value.declarator, c.declarator) << c.what;
    EXPECT_EQ(c.value.value, c.bits) << c.what;
    // None of these makers marks a constant as an lvalue or ties it to a symbol.
    EXPECT_FALSE(c.value.IsLvalue()) << c.what;
    EXPECT_EQ(c.value.symbol, nullptr) << c.what;
  }
  // MakeValue takes the lvalue flag from its caller, even for a value in registers.
  ValueRecord result = MakeValue(kLong, 0, ValueStorage::kPrimary, true);
  EXPECT_EQ(result.storage, ValueStorage::kPrimary);
  EXPECT_TRUE(result.IsLvalue());
}

TEST_F(ValueQueriesTest, ValuesFromSymbols) {
  static const uint16_t dims[] = {8};
  struct Case {
    const char *what;
    uint8_t kind;
    uint32_t declarator;
    ValueStorage storage;
    bool lvalue;
  } cases[] = {
      {"global", kClassGlobal, 0, ValueStorage::kGlobal, true},
      {"register class", 4, 0, ValueStorage::kStatic, true},
      {"parameter area", 5, kLevelPointer, ValueStorage::kStatic, true},
      {"array", kClassGlobal, kLevelArray, ValueStorage::kGlobal, false},
      {"function", kClassGlobal, kLevelFunction, ValueStorage::kGlobal, false},
      {"auto", kClassAutoLocal, 0, ValueStorage::kAuto, true},
  };
  for (const Case &c : cases) {
    SymbolRecord s = Symbol("s", c.kind, kInt, c.declarator);
    // The definition word 0xFFFC reaches the value sign-extended, whatever the class.
    s.definition = 0xFFFC;
    s.list = dims;
    const ValueRecord v = MakeValueFromSymbol(s);
    // Classes 4 and 5 map to kStatic, auto locals to kAuto; arrays and functions are not lvalues.
    EXPECT_EQ(v.storage, c.storage) << c.what;
    EXPECT_EQ(v.IsLvalue(), c.lvalue) << c.what;
    EXPECT_EQ(v.value, 0xFFFFFFFC) << c.what; // the definition word, sign-extended
    EXPECT_EQ(v.dimensions, dims) << c.what;
    EXPECT_EQ(v.symbol, &s) << c.what;
  }
}

} // namespace
} // namespace tsw
