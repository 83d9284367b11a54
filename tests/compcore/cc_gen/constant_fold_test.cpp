/*
 * Tests compile-time folding of binary operators. Run pairs the two records with
 * MakeBinaryOperands, lets RunCompileTimeOperation fold or simplify them, and then calls
 * FinishBinaryOperation with ConvertConstantTo; the outcome is read from the caller's left record.
 * Constant pairs fold to the target's 16-bit int, 32-bit long and 8-bit char results. Pairs with
 * one variable either resolve through an identity or ask for code. Division by a constant zero and
 * improper pointer use are reported once. A final test checks how finishing accounts for pushed
 * operands and register state.
 */
#include "compcore/cc_gen/constant_convert.h"
#include "compcore/cc_gen/constant_fold.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_go/compile.h"
#include "foundation/msgnumbers.h"

#include "compcore/byte_road_fixture.h"

#include <gtest/gtest.h>

#include <bit>

namespace tsw {
namespace {

using enum BasicType;

using testing::ReportedDiagnostics;

// Two's-complement pattern of a signed number as a 32-bit field, e.g. Field(-5536) is 0xFFFFEA60.
uint32_t Field(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }
// Float constants carry their IEEE bit pattern in the field.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// One pointer level with a function level above it (shifted by kLevelBits), which the rows use as
// a pointer to a function; arithmetic on it reports kMsgFunctionPointerArithmetic.
constexpr uint32_t kPointerToFunction = kLevelPointer | (kLevelFunction << kLevelBits);

// An operand as a row writes it: a constant of a type, or a variable.
struct Operand {
  TypeCode type;
  uint32_t value = 0; // a constant's field, before any reduction
  uint32_t declarator = 0;
  // kGlobal marks a variable; any other storage than kConstant makes Make treat the operand as
  // non-constant.
  ValueStorage storage = ValueStorage::kConstant;
};

// The row's field is written only for constants; a variable's record keeps whatever value
// MakeValue gives it.
ValueRecord Make(const Operand &o) {
  ValueRecord record = MakeValue(o.type, o.declarator, o.storage, o.storage != ValueStorage::kConstant);
  if (o.storage == ValueStorage::kConstant)
    record.value = o.value;
  return record;
}

// Fields are stored unreduced: Int(-1) is 0xFFFFFFFF, leaving the 16-bit reduction to the fold.
Operand Int(int32_t n) { return {kInt, Field(n)}; }
Operand Unsigned(uint32_t n) { return {kUnsigned, n}; }
Operand Long(int64_t n) { return {kLong, Field(n)}; }
Operand Char(uint8_t c) { return {kChar, c}; }
Operand Float(float f) { return {kFloat, Bits(f)}; }
// A constant address: char base type with one pointer level.
Operand CharPointer(uint32_t address) { return {kChar, address, kLevelPointer}; }
Operand Variable(TypeCode type, uint32_t declarator = 0) { return {type, 0, declarator, ValueStorage::kGlobal}; }

class ConstantFold : public ::testing::Test {
protected:
  // Reset before capture so every test starts from default configuration and empty emission state.
  void SetUp() override {
    ResetCompiler();
    reported.Install();
  }
  void TearDown() override { ResetCompiler(); }

  // One operator on two operands, to the end of the operation; the result is
  // read from the caller's left record, whatever the pair did with it.
  OperationState Run(const char *text, ValueRecord &left, ValueRecord &right) {
    // The pair refers to the caller's records and may swap them (see the pointer-addition test),
    // which is why the result is read from the left record after finishing.
    BinaryOperands pair = MakeBinaryOperands(left, right);
    const OperationState state = RunCompileTimeOperation(pair, *ArithOpFromText(text));
    // Finishing converts the result to the pair's result type with ConvertConstantTo and settles
    // the result's storage in the left record.
    FinishBinaryOperation(pair, ConvertConstantTo);
    return state;
  }
  ReportedDiagnostics reported;
};

struct FoldRow {
  Operand left;
  const char *text;
  Operand right;
  OperationState state;
  TypeCode type;
  uint32_t value;
  std::vector<unsigned> messages;
};

// Worked folds: 30000 + 30000 = 60000 becomes 60000 - 65536 = -5536, and 200 * 200 = 40000 becomes
// -25536. -7 / 2 is -3 and -7 % 2 is -1 (toward zero), and -32768 / -1 wraps to -32768 with
// remainder 0. 1 << 33 gives 2, not 0. Two chars add to 300 - 256 = 44, but multiply in int.
// 16777216.0f + 1 stays 16777216.0f.
const FoldRow kFoldRows[] = {
    // The target's widths after every fold.
    {Int(30000), "+", Int(30000), OperationState::kPrepared, kInt, Field(-5536), {}},
    {Int(200), "*", Int(200), OperationState::kPrepared, kInt, Field(-25536), {}},
    {Int(1), "<<", Int(15), OperationState::kPrepared, kInt, Field(-32768), {}},
    {Int(1), "<<", Int(33), OperationState::kPrepared, kInt, 2, {}},
    {Unsigned(0xFFFE), "/", Int(2), OperationState::kPrepared, kUnsigned, 32767, {}},
    {Unsigned(0xFFFF), "/", Int(256), OperationState::kPrepared, kUnsigned, 255, {}},
    {Unsigned(0xFFF8), ">>", Int(1), OperationState::kPrepared, kUnsigned, 0x7FFC, {}},
    {Int(-8), ">>", Int(1), OperationState::kPrepared, kInt, Field(-4), {}},
    {Int(-7), "/", Int(2), OperationState::kPrepared, kInt, Field(-3), {}},
    {Int(-7), "%", Int(2), OperationState::kPrepared, kInt, Field(-1), {}},
    {Long(2147483647), "+", Int(1), OperationState::kPrepared, kLong, 0x80000000, {}},
    {Long(-2147483648ll), "/", Long(-1), OperationState::kPrepared, kLong, 0x80000000, {}},
    {Long(-2147483648ll), "%", Long(-1), OperationState::kPrepared, kLong, 0, {}},
    {Int(-32768), "/", Int(-1), OperationState::kPrepared, kInt, Field(-32768), {}},
    {Int(-32768), "%", Int(-1), OperationState::kPrepared, kInt, 0, {}},
    {Int(-1), "<", Unsigned(0), OperationState::kPrepared, kInt, 0, {}}, // compared as unsigned
    // Two chars: + and - in 8 bits, everything else in int.
    {Char(200), "+", Char(100), OperationState::kPrepared, kChar, 44, {}},
    {Char(1), "-", Char(2), OperationState::kPrepared, kChar, 255, {}},
    {Char(16), "*", Char(16), OperationState::kPrepared, kInt, 256, {}},
    {Char(200), "<<", Char(1), OperationState::kPrepared, kInt, 400, {}},
    {Char('a'), "<", Int(300), OperationState::kPrepared, kInt, 1, {}},
    // The logical operators, their operands already made 0 or 1.
    {Int(0), "&&", Int(1), OperationState::kPrepared, kInt, 0, {}},
    {Int(1), "||", Int(0), OperationState::kPrepared, kInt, 1, {}},
    // Division by a constant zero: once, the left value kept.
    {Int(7), "/", Int(0), OperationState::kPrepared, kInt, 7, {kMsgConstantDivideByZero}},
    {Int(7), "%", Int(0), OperationState::kPrepared, kInt, 7, {kMsgConstantDivideByZero}},
    {Float(1.0f), "/", Float(0.0f), OperationState::kPrepared, kFloat, Bits(1.0f), {kMsgConstantDivideByZero}},
    // Floats.
    {Float(16777216.0f), "+", Float(1.0f), OperationState::kPrepared, kFloat, Bits(16777216.0f), {}},
    {Float(2.5f), "==", Float(2.5f), OperationState::kPrepared, kInt, 1, {}},
    {Float(2.5f), "!=", Float(2.5f), OperationState::kPrepared, kInt, 0, {}},
    {Float(1.5f), "<", Int(2), OperationState::kPrepared, kInt, 1, {}},
    {Int(3), "*", Float(0.5f), OperationState::kPrepared, kFloat, Bits(1.5f), {}},
    {Float(5.0f), "%", Int(2), OperationState::kInvalid, kFloat, Bits(5.0f), {kMsgInvalidOperands}},
    {Float(5.0f), "<<", Int(1), OperationState::kInvalid, kFloat, Bits(5.0f), {kMsgInvalidOperands}},
    {Int(1), "&", Float(1.5f), OperationState::kInvalid, kFloat, Bits(1.0f), {kMsgInvalidOperands}},
    {Float(1.5f), "|", Float(2.5f), OperationState::kInvalid, kFloat, Bits(1.5f), {kMsgInvalidOperands}},
    // Pointers.
    {CharPointer(0x10), "+", CharPointer(0x20), OperationState::kInvalid, kChar, 0x10, {kMsgInvalidOperands}},
    {Int(1), "-", CharPointer(0x20), OperationState::kInvalid, kInt, 1, {kMsgInvalidOperands}},
    {CharPointer(0x10), "*", Int(3), OperationState::kPrepared, kInt, 0x30, {kMsgPointerArithmetic}},
    {CharPointer(0x8000), ">", Int(1), OperationState::kPrepared, kInt, 1, {}}, // unsigned addresses
    {CharPointer(0x8000), "<", Int(1), OperationState::kPrepared, kInt, 0, {}},
    // An address compared with a long: the long is shortened to the address's width.
    {CharPointer(0x10), "<", Long(70000), OperationState::kPrepared, kInt, 1, {kMsgDemotion}},
};

TEST_F(ConstantFold, ConstantsFoldToTheTargetsResult) {
  for (const FoldRow &row : kFoldRows) {
    // The trace shows both fields in hex and the operator, since the table rows have no names.
    SCOPED_TRACE(::testing::Message() << std::hex << row.left.value << ' ' << row.text << ' ' << row.right.value);
    reported.Clear();
    ValueRecord left = Make(row.left);
    ValueRecord right = Make(row.right);
    EXPECT_EQ(Run(row.text, left, right), row.state);
    // Every row, folded or refused, leaves a constant in the left record.
    EXPECT_EQ(left.storage, ValueStorage::kConstant);
    EXPECT_EQ(left.type, row.type);
    EXPECT_EQ(left.value, row.value);
    EXPECT_EQ(reported.Messages(), row.messages);
    // Only a folded result drops the pointer level; refused pointer rows keep their declarator.
    if (row.state == OperationState::kPrepared) {
      EXPECT_EQ(left.declarator, 0u);
    }
  }
}

// The void pointer constant cannot be folded, yet the state is still kPrepared with 0x10
// untouched. Two messages come in order: the fold refusal, then the pointer-arithmetic warning.
TEST_F(ConstantFold, ATypeWithoutArithmeticIsNotFolded) {
  ValueRecord address = MakeVoidPointerConstant(0x10);
  ValueRecord two = Make(Int(2));
  EXPECT_EQ(Run("*", address, two), OperationState::kPrepared);
  EXPECT_EQ(address.value, 0x10u);
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{kMsgCannotFoldType, kMsgPointerArithmetic}));
}

TEST_F(ConstantFold, AFoldFeedsTheNextOneReduced) {
  struct Chain {
    const char *text;
    Operand right;
    uint32_t value;
  } chains[] = {{"/", Int(2), Field(-2768)}, {"<", Int(0), 1}};
  for (const Chain &chain : chains) {
    ValueRecord sum = Make(Int(30000));
    ValueRecord other = Make(Int(30000));
    Run("+", sum, other);
    ValueRecord right = Make(chain.right);
    Run(chain.text, sum, right);
    EXPECT_EQ(sum.value, chain.value) << chain.text;
    EXPECT_EQ(sum.type, kInt);
  }
}

struct IdentityRow {
  const char *name;
  Operand left;
  const char *text;
  Operand right;
  OperationState state;
  ValueStorage storage; // of the result in the caller's left record
  TypeCode type;
  std::vector<unsigned> messages;
};

// Adding or subtracting 0 and multiplying or dividing by 1 leaves the variable itself (global
// storage). Multiplying by 0, 0 / x and x % 1 become the constant 0, typed by the constant operand
// for 0L * x. A shift by 0 and any float % still need code.
const IdentityRow kIdentityRows[] = {
    {"x + 0", Variable(kInt), "+", Int(0), OperationState::kLeftIsResult, ValueStorage::kGlobal, kInt, {}},
    {"0 + x", Int(0), "+", Variable(kInt), OperationState::kLeftIsResult, ValueStorage::kGlobal, kInt, {}},
    {"x - 0", Variable(kLong), "-", Long(0), OperationState::kLeftIsResult, ValueStorage::kGlobal, kLong, {}},
    {"x + 3", Variable(kInt), "+", Int(3), OperationState::kCodeNeeded, ValueStorage::kGlobal, kInt, {}},
    {"x * 0", Variable(kInt), "*", Int(0), OperationState::kLeftIsResult, ValueStorage::kConstant, kInt, {}},
    {"0L * x", Long(0), "*", Variable(kInt), OperationState::kLeftIsResult, ValueStorage::kConstant, kLong, {}},
    {"x * 1", Variable(kUnsigned), "*", Unsigned(1), OperationState::kLeftIsResult, ValueStorage::kGlobal, kUnsigned, {}},
    {"x * 7", Variable(kInt), "*", Int(7), OperationState::kCodeNeeded, ValueStorage::kGlobal, kInt, {}},
    {"x / 1", Variable(kInt), "/", Int(1), OperationState::kLeftIsResult, ValueStorage::kGlobal, kInt, {}},
    {"0 / x", Int(0), "/", Variable(kInt), OperationState::kLeftIsResult, ValueStorage::kConstant, kInt, {}},
    {"x / 0", Variable(kInt), "/", Int(0), OperationState::kDivideByZero, ValueStorage::kGlobal, kInt, {kMsgConstantDivideByZero}},
    {"x % 0", Variable(kInt), "%", Int(0), OperationState::kDivideByZero, ValueStorage::kGlobal, kInt, {kMsgConstantDivideByZero}},
    {"x % 1", Variable(kInt), "%", Int(1), OperationState::kLeftIsResult, ValueStorage::kConstant, kInt, {}},
    // The operator's lowering refuses a float in its own words.
    {"f % g", Variable(kFloat), "%", Variable(kFloat), OperationState::kCodeNeeded, ValueStorage::kGlobal, kFloat, {}},
    {"f % 1", Variable(kFloat), "%", Float(1.0f), OperationState::kCodeNeeded, ValueStorage::kGlobal, kFloat, {}},
    {"x << 0 needs code", Variable(kInt), "<<", Int(0), OperationState::kCodeNeeded, ValueStorage::kGlobal, kInt, {}},
    {"fp + 1", Variable(kInt, kPointerToFunction), "+", Int(1), OperationState::kCodeNeeded, ValueStorage::kGlobal, kInt, {kMsgFunctionPointerArithmetic}},
    {"1 + fp", Int(1), "+", Variable(kInt, kPointerToFunction), OperationState::kCodeNeeded, ValueStorage::kGlobal, kInt, {kMsgFunctionPointerArithmetic}},
    {"fp * 2", Variable(kInt, kPointerToFunction), "*", Int(2), OperationState::kCodeNeeded, ValueStorage::kGlobal, kInt, {kMsgFunctionPointerArithmetic, kMsgPointerArithmetic}},
    {"p & 1", Variable(kChar, kLevelPointer), "&", Int(1), OperationState::kCodeNeeded, ValueStorage::kGlobal, kChar, {kMsgPointerArithmetic}},
    {"p < i is an int", Variable(kChar, kLevelPointer), "<", Variable(kInt), OperationState::kCodeNeeded, ValueStorage::kGlobal, kInt, {}},
};

// Each row is checked for the state, the storage of the left record and its type, with diagnostics
// cleared first so messages are counted per row.
TEST_F(ConstantFold, IdentitiesNeedNoCodeAndFailuresReportOnce) {
  for (const IdentityRow &row : kIdentityRows) {
    SCOPED_TRACE(row.name);
    reported.Clear();
    ValueRecord left = Make(row.left);
    ValueRecord right = Make(row.right);
    EXPECT_EQ(Run(row.text, left, right), row.state);
    EXPECT_EQ(left.storage, row.storage);
    EXPECT_EQ(left.type, row.type);
    // A result that became a constant must be the zero that its identity yields.
    if (row.storage == ValueStorage::kConstant) {
      EXPECT_EQ(left.value, 0u);
    }
    EXPECT_EQ(reported.Messages(), row.messages);
  }
}

// An index added to a pointer: the records are swapped so the pointer is on the left for scaling,
// and the pair asks for code instead of adding 2 to 0x4000 as plain numbers.
TEST_F(ConstantFold, PointerAdditionIsLeftToTheScalingWithThePointerOnTheLeft) {
  ValueRecord index = Make(Int(2));
  ValueRecord pointer = Make(CharPointer(0x4000));
  BinaryOperands pair = MakeBinaryOperands(index, pointer);
  EXPECT_EQ(RunCompileTimeOperation(pair, ArithOp::kAdd), OperationState::kCodeNeeded);
  EXPECT_EQ(pair.left, &pointer);
  EXPECT_TRUE(pair.recordsSwapped);
  EXPECT_EQ(pointer.value, 0x4000u); // not folded as a plain number
}

// FinishBinaryOperation alone: a left operand pushed on the stack changes stackOffset by its
// word-rounded size (a char counts 2, a long 4). A right operand in registers hands its register
// storage and flags to the result, and two memory operands leave the left as it was.
TEST_F(ConstantFold, TheEndCountsPushedOperandsAndMarksTheResult) {
  struct Row {
    const char *name;
    ValueStorage leftStorage;
    TypeCode leftType;
    ValueStorage rightStorage;
    int16_t stackGrowth;
    ValueStorage resultStorage;
  } rows[] = {
      {"pushed int consumed", ValueStorage::kStackStruct, kInt, ValueStorage::kConstant, 2, ValueStorage::kStackStruct},
      {"pushed char is a word", ValueStorage::kStackStruct, kChar, ValueStorage::kConstant, 2, ValueStorage::kStackStruct},
      {"pushed long", ValueStorage::kStackStruct, kLong, ValueStorage::kConstant, 4, ValueStorage::kStackStruct},
      {"right in registers", ValueStorage::kGlobal, kInt, ValueStorage::kPrimary, 0, ValueStorage::kPrimary},
      {"both in memory", ValueStorage::kGlobal, kInt, ValueStorage::kGlobal, 0, ValueStorage::kGlobal},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ValueRecord left = MakeValue(row.leftType, 0, row.leftStorage, false);
    ValueRecord right = MakeValue(row.leftType, 0, row.rightStorage, false);
    // Both flags are set on the right so the test can see whether finishing copies them onto the
    // left.
    right.flags |= kValueStepNotLoaded | kValueByteResult;
    BinaryOperands pair = MakeBinaryOperands(left, right);
    // The state is set directly, as though a fold had prepared the pair, so only the finishing
    // step is exercised.
    pair.resultType = row.leftType;
    pair.state = OperationState::kPrepared;
    const int16_t before = Emission().stackOffset;
    FinishBinaryOperation(pair, ConvertConstantTo);
    EXPECT_EQ(Emission().stackOffset - before, row.stackGrowth);
    EXPECT_EQ(left.storage, row.resultStorage);
    // The flags move to the result only when it takes over the right operand's registers.
    const bool tookRegisterState = row.rightStorage == ValueStorage::kPrimary;
    EXPECT_EQ(left.StepNotLoaded(), tookRegisterState);
    EXPECT_EQ(left.IsByteResult(), tookRegisterState);
  }
  EXPECT_TRUE(reported.Empty());
}

} // namespace
} // namespace tsw
