/*
 * Takes one binary operator's operand pair through the work that needs no code yet, then through
 * the operation's end. RunCompileTimeOperation applies the operator's rules (result type, invalid
 * pairs, pointer warnings), folds two constants into the left record or else looks for an
 * identity, and leaves its verdict in the pair's state. FinishBinaryOperation reads that state
 * afterwards: it reports the failed states, converts a left operand that is the result, settles
 * operands pushed on the stack, and marks where the result lives. All of this state travels in the
 * BinaryOperands record, whose left pointer always names the record being built.
 */
#include "compcore/cc_gen/constant_fold.h"

#include "compcore/cc_gen/constant_convert.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/instructions.h"
#include "compcore/cc_gen/operand_moves.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_in.h"
#include "foundation/msgnumbers.h"

#include <algorithm>
#include <utility>

namespace tsw {
namespace {

// The register-state bits copied from the right operand into the left one when a computed result
// moves into the registers.
constexpr uint16_t kRegisterStateFlags = kValueStepNotLoaded | kValueCodeFlag13;

bool IsConstant(const ValueRecord &value) { return value.storage == ValueStorage::kConstant; }

// Toggling rather than setting lets two swaps cancel; when the flag ends up set,
// FinishBinaryOperation copies the result into the record that was on the left at first.
void SwapRecords(BinaryOperands &pair) {
  std::swap(pair.left, pair.right);
  pair.recordsSwapped = !pair.recordsSwapped;
}

void SetInvalid(BinaryOperands &pair) { pair.state = OperationState::kInvalid; }

void WarnFunctionPointer(const BinaryOperands &pair) {
  if (OperandIs(*pair.left, kOperandPointerToFunction) || OperandIs(*pair.right, kOperandPointerToFunction))
    CompileWarningSerious<kMsgFunctionPointerArithmetic>();
}

void WarnPointer(const BinaryOperands &pair) {
  if (OperandIs(*pair.left, kOperandHasLevel) || OperandIs(*pair.right, kOperandHasLevel))
    CompileWarningSerious<kMsgPointerArithmetic>();
}

// Two pointers, or a pointer and a float, cannot be added; a pointer plus an integer passes with
// at most the function-pointer warning.
bool PrepareAddition(BinaryOperands &pair) {
  if (BothAre(pair, kOperandHasLevel, kOperandHasLevel) || BothAre(pair, kOperandHasLevel, kOperandFloat) ||
      BothAre(pair, kOperandFloat, kOperandHasLevel)) {
    SetInvalid(pair);
    return false;
  }
  WarnFunctionPointer(pair);
  return true;
}

// An integer minus a pointer is invalid; a pointer minus an integer or minus another pointer
// passes.
bool PrepareSubtraction(BinaryOperands &pair) {
  if (!OperandIs(*pair.left, kOperandHasLevel) && OperandIs(*pair.right, kOperandHasLevel)) {
    SetInvalid(pair);
    return false;
  }
  WarnFunctionPointer(pair);
  return true;
}

// Only a pair whose two operands both fall in the rejected classes is invalid: for multiplication,
// a pointer times 3 passes with both warnings, and a pointer times a pointer is refused.
bool PrepareMultiplicativeOrBitwise(BinaryOperands &pair, uint8_t rejectedClasses) {
  pair.numericResult = true;
  if (BothAre(pair, rejectedClasses, rejectedClasses)) {
    SetInvalid(pair);
    return false;
  }
  WarnFunctionPointer(pair);
  WarnPointer(pair);
  return true;
}

// A comparison never fails these rules; it only fixes the result type and marks the result as an
// int.
bool PrepareComparison(BinaryOperands &pair) {
  pair.comparison = true;
  // Addresses compare as unsigned 16-bit numbers.
  if (OperandIs(*pair.left, kOperandHasLevel) || OperandIs(*pair.right, kOperandHasLevel))
    pair.resultType = BasicType::kUnsigned;
  return true;
}

bool IsPointerAddOrSubtract(const BinaryOperands &pair, ArithOp op) {
  return (op == ArithOp::kAdd || op == ArithOp::kSubtract) &&
         (OperandIs(*pair.left, kOperandHasLevel) || OperandIs(*pair.right, kOperandHasLevel));
}

// The result is the constant 0, built from the constant right operand. A
// left operand already pushed (the right one was a constant only once
// compiled) has no routine left to pop it: it is dropped here.
void MakeZeroResult(BinaryOperands &pair) {
  // The pushed left operand's size is given back to the stack before its record is overwritten.
  if (pair.left->storage == ValueStorage::kStackStruct)
    EmitStackAdjustAndTrack(int16_t(OperandByteSize(*pair.left, OperandSizeMode::kPointer)));
  *pair.left = *pair.right;
  pair.left->value = 0;
  pair.state = OperationState::kLeftIsResult;
}

void ApplyIdentities(BinaryOperands &pair, ArithOp op) {
  ValueRecord &left = *pair.left;
  ValueRecord &right = *pair.right;
  const bool pointerArithmetic = IsPointerAddOrSubtract(pair, op);
  // Code is needed unless a case below finds an identity.
  pair.state = OperationState::kCodeNeeded;
  switch (op) {
  case ArithOp::kAdd:
    if (pointerArithmetic) {
      // The pointer goes left, where the scaling of the integer expects it.
      if (OperandIs(right, kOperandHasLevel))
        SwapRecords(pair);
      return;
    }
    // A constant goes to the right, so only the right operand is tested: 0 + x swaps to x + 0, and
    // the left x is the result.
    if (IsConstant(left))
      SwapRecords(pair);
    if (ConstantEquals(*pair.right, 0))
      pair.state = OperationState::kLeftIsResult;
    return;
  case ArithOp::kSubtract:
    // Pointer subtraction never takes the x - 0 shortcut.
    if (!pointerArithmetic && ConstantEquals(right, 0))
      pair.state = OperationState::kLeftIsResult;
    return;
  case ArithOp::kMultiply:
    if (IsConstant(left))
      SwapRecords(pair);
    if (ConstantEquals(*pair.right, 0))
      MakeZeroResult(pair);
    // An address times 1 is still read as a number, which the lowering
    // does (an array's address is loaded).
    else if (ConstantEquals(*pair.right, 1) && !pair.left->HasLevel())
      pair.state = OperationState::kLeftIsResult;
    return;
  case ArithOp::kDivide:
    // The zero divisor is tested first, so 0 / 0 is a division by zero rather than the result 0.
    if (ConstantEquals(right, 0))
      pair.state = OperationState::kDivideByZero;
    else if (ConstantEquals(left, 0) || (ConstantEquals(right, 1) && !left.HasLevel()))
      pair.state = OperationState::kLeftIsResult;
    return;
  case ArithOp::kRemainder:
    // The operator's row refuses a float in its own words.
    if (OperandIs(left, kOperandFloat) || OperandIs(right, kOperandFloat))
      return;
    // The tests run in order: a non-integral operand is invalid, x % 0 divides by zero, 0 % x
    // leaves the 0, and x % 1 becomes the constant 0.
    if (!OperandIs(left, kOperandIntegral) || !OperandIs(right, kOperandIntegral))
      SetInvalid(pair);
    else if (ConstantEquals(right, 0))
      pair.state = OperationState::kDivideByZero;
    else if (ConstantEquals(left, 0))
      pair.state = OperationState::kLeftIsResult;
    else if (ConstantEquals(right, 1))
      MakeZeroResult(pair);
    return;
  default:
    return;
  }
}

} // namespace

BinaryOperands MakeBinaryOperands(ValueRecord &left, ValueRecord &right) {
  BinaryOperands pair;
  pair.left = &left;
  pair.right = &right;
  return pair;
}

// Classes are tested one by one, and any match is enough; integral is a type-code range, so a
// pointer whose base type is an integer matches it too.
bool OperandIs(const ValueRecord &value, uint8_t mask) {
  if ((mask & kOperandPointerToFunction) && IsPointerToFunction(value))
    return true;
  if ((mask & kOperandIntegral) && value.type <= BasicType::kUnsignedLong)
    return true;
  if ((mask & kOperandFloat) && value.type == BasicType::kFloat)
    return true;
  return (mask & kOperandHasLevel) && value.HasLevel();
}

bool BothAre(const BinaryOperands &pair, uint8_t leftMask, uint8_t rightMask) {
  return OperandIs(*pair.left, leftMask) && OperandIs(*pair.right, rightMask);
}

void SetResultType(BinaryOperands &pair, ArithOp op) {
  // A shift is done in its left operand's type: the count neither widens
  // it nor makes a signed value shift in zeros.
  const bool shift = op == ArithOp::kShiftLeft || op == ArithOp::kShiftRight;
  // The wider operand wins by the order of the type codes: an int and a long give a long.
  pair.resultType = shift ? pair.left->type : std::max(pair.left->type, pair.right->type);
  // Two chars stay char only for + and -, so char * char, for example, gives an int.
  if (pair.resultType == BasicType::kChar && op != ArithOp::kAdd && op != ArithOp::kSubtract)
    pair.resultType = BasicType::kInt;
}

bool ApplyOperandRules(BinaryOperands &pair, ArithOp op) {
  SetResultType(pair, op);
  switch (op) {
  case ArithOp::kAdd:
    return PrepareAddition(pair);
  case ArithOp::kSubtract:
    return PrepareSubtraction(pair);
  case ArithOp::kMultiply:
  case ArithOp::kDivide:
  case ArithOp::kRemainder:
    return PrepareMultiplicativeOrBitwise(pair, kOperandHasLevel);
  case ArithOp::kShiftLeft:
  case ArithOp::kShiftRight:
  case ArithOp::kAnd:
  case ArithOp::kOr:
  case ArithOp::kXor:
    return PrepareMultiplicativeOrBitwise(pair, kOperandFloat | kOperandHasLevel);
  default:
    return PrepareComparison(pair);
  }
}

// Both constants are converted to the result type before the target arithmetic runs, so a char
// plus a long is folded as two longs.
bool FoldConstantBinaryOp(BinaryOperands &pair, ArithOp op) {
  ValueRecord &left = *pair.left;
  ValueRecord &right = *pair.right;
  if (!IsConstant(left) || !IsConstant(right) || IsPointerAddOrSubtract(pair, op))
    return false;
  ConvertConstantTo(left, pair.resultType, false, kConvertDefaultOptions);
  ConvertConstantTo(right, pair.resultType, false, kConvertDefaultOptions);
  // The state is set before the arithmetic, so an error reported below still returns true, and the
  // identities are not tried on an already handled pair.
  pair.state = OperationState::kPrepared;
  ArithResult result;
  if (IsIntegerType(left.type)) {
    result = ApplyIntegerOp(op, left.type, left.value, right.value);
  } else if (left.type == BasicType::kFloat) {
    result = ApplyFloatOp(op, left.value, right.value);
  } else {
    CompileError<kMsgCannotFoldType>();
    return true;
  }
  switch (result.status) {
  case ArithStatus::kDivideByZero:
    CompileError<kMsgConstantDivideByZero>();
    return true;
  case ArithStatus::kUndefined:
    SetInvalid(pair);
    return true;
  case ArithStatus::kDone:
    break;
  }
  // The folded value replaces the left record's value; the right record is left as converted.
  left.value = result.value;
  if (IsComparison(op))
    left.type = BasicType::kInt;
  return true;
}

// The order matters: the rules set the result type the fold converts to, and the identities run
// only on a pair that was not folded.
OperationState RunCompileTimeOperation(BinaryOperands &pair, ArithOp op) {
  if (!ApplyOperandRules(pair, op))
    return pair.state;
  if (!FoldConstantBinaryOp(pair, op))
    ApplyIdentities(pair, op);
  return pair.state;
}

void ReportInternalCodegenError() { CompileError<kMsgInvalidOperands>(); }

// Must run after RunCompileTimeOperation and after any code emitted for the pair; it reports a
// failed state once and returns without touching the records.
void FinishBinaryOperation(BinaryOperands &pair, OperandConverter convert) {
  if (pair.state == OperationState::kInvalid) {
    ReportInternalCodegenError();
    return;
  }
  if (pair.state == OperationState::kDivideByZero) {
    CompileError<kMsgConstantDivideByZero>();
    return;
  }
  ValueRecord &left = *pair.left;
  ValueRecord &right = *pair.right;
  // The left operand is converted only when it is the result and its type differs, for example a
  // char x in x + 0 with a long 0.
  if (pair.state == OperationState::kLeftIsResult && left.type != pair.resultType)
    convert(left, pair.resultType, left.HasLevel(), kConvertDefaultOptions);
  // The operation's routine took its stacked operands. Without code, a
  // stacked right one (0 % x, x left on the stack by x - 0) is dropped
  // here, and a stacked left one, the result, comes back into the
  // registers, where an expression's end looks for its value.
  const bool noCode = pair.state == OperationState::kLeftIsResult;
  // Only a result that needs no code is popped; a routine has already taken the operands of an
  // emitted operation.
  if (noCode && left.storage == ValueStorage::kStackStruct)
    PopOperandToValueRegister(left);
  // Each pushed operand gives its size back to the tracked stack offset; the stack pointer itself
  // is moved only when no routine popped the operand.
  for (const ValueRecord *operand : {&left, &right}) {
    if (operand->storage != ValueStorage::kStackStruct)
      continue;
    const int16_t size = int16_t(OperandByteSize(*operand, OperandSizeMode::kPointer));
    if (noCode)
      EmitAdjustStackPointer(size, true);
    Emission().stackOffset = static_cast<int16_t>(Emission().stackOffset + size);
  }
  // A constant left result (0 / x) is not the right operand left in the
  // registers: it stays the constant.
  const bool resultInRegisters = pair.state != OperationState::kLeftIsResult;
  // A computed result left in the registers by the right operand makes the left record a register
  // value with the right one's register flags and byte-result mark.
  if (resultInRegisters && right.storage == ValueStorage::kPrimary && left.storage != ValueStorage::kPrimary) {
    left.storage = ValueStorage::kPrimary;
    left.flags = (left.flags & ~kRegisterStateFlags) | (right.flags & kRegisterStateFlags);
    left.SetByteResult(right.IsByteResult());
  }
  // A comparison yields a plain int: no declarator levels and no byte result, whatever the
  // operands were.
  if (pair.comparison) {
    left.type = BasicType::kInt;
    left.declarator = 0;
    left.SetByteResult(false);
  }
  // The caller's original left record receives the result built in the swapped-in record.
  if (pair.recordsSwapped)
    right = left;
}

} // namespace tsw
