/*
 * Folds constant expressions on 32-bit value fields, exactly as the target would compute them.
 * ArithOpFromText turns operator text into an ArithOp. ApplyIntegerOp reduces both operands to the
 * type's width, then either compares them or computes in unsigned 32-bit or signed 64-bit host
 * arithmetic, and reduces the result again. ApplyFloatOp reads the fields as float bit patterns.
 * FloatBitsToInteger uses FitsType to flag results the type cannot hold. No state is kept, so
 * every function depends only on its arguments.
 */
#include "compcore/cc_gen/target_arith.h"

#include "compcore/cc_gen/value_record.h"

#include <bit>
#include <cmath>

namespace tsw {
namespace {

constexpr uint32_t kByteMask = 0xFF;
constexpr uint32_t kWordMask = 0xFFFF;
constexpr uint32_t kWordSignBit = 0x8000;
constexpr uint32_t kShiftCountMask = 31;
// Beyond this a float's truncation no longer fits the host's 64-bit integer.
constexpr double kLargestTruncatedFloat = 9e18;


// Signed reinterpretation without relying on the host's narrowing rules.
int64_t SignedOf32(uint32_t v) {
  // Example: 0xFFFF8000 has bit 31 set, so it gives 4294934528 - 4294967296 = -32768.
  return (v & 0x80000000u) ? static_cast<int64_t>(v) - (int64_t{1} << 32) : static_cast<int64_t>(v);
}

// Called only after IsComparison has passed; the default branch is kGreaterEqual. The bool becomes
// 0 or 1.
template <class T> uint32_t CompareResult(ArithOp op, T left, T right) {
  switch (op) {
  case ArithOp::kEqual:
    return left == right;
  case ArithOp::kNotEqual:
    return left != right;
  case ArithOp::kLess:
    return left < right;
  case ArithOp::kLessEqual:
    return left <= right;
  case ArithOp::kGreater:
    return left > right;
  default:
    return left >= right;
  }
}

} // namespace

std::optional<ArithOp> ArithOpFromText(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  // For one-character text, second is '\0', so "<" gives kLess. Only two characters are read, so
  // "<<=" also gives kShiftLeft.
  const char second = text.size() > 1 ? text[1] : '\0';
  switch (text[0]) {
  case '+':
    return ArithOp::kAdd;
  case '-':
    return ArithOp::kSubtract;
  case '*':
    return ArithOp::kMultiply;
  case '/':
    return ArithOp::kDivide;
  case '%':
    return ArithOp::kRemainder;
  case '<':
    return second == '<' ? ArithOp::kShiftLeft : second == '=' ? ArithOp::kLessEqual : ArithOp::kLess;
  case '>':
    return second == '>' ? ArithOp::kShiftRight : second == '=' ? ArithOp::kGreaterEqual : ArithOp::kGreater;
  case '=':
    // A lone "=" is assignment, not a fold, so it gives no operator.
    return second == '=' ? std::optional(ArithOp::kEqual) : std::nullopt;
  case '!':
    return second == '=' ? std::optional(ArithOp::kNotEqual) : std::nullopt;
  // The logical operators reach the code generator only with both operands
  // already made 0 or 1, where they are the bitwise ones.
  case '|':
    return ArithOp::kOr;
  case '^':
    return ArithOp::kXor;
  case '&':
    return ArithOp::kAnd;
  default:
    return std::nullopt;
  }
}

// Depends on the enumerator order: every comparison follows kXor. Reordering ArithOp breaks this
// check and IsIntegerOnly.
bool IsComparison(ArithOp op) { return op >= ArithOp::kEqual; }

bool IsIntegerOnly(ArithOp op) {
  // Remainder, the two shifts and the three bitwise operators.
  return op == ArithOp::kRemainder || (op >= ArithOp::kShiftLeft && op <= ArithOp::kXor);
}

bool IsIntegerType(TypeCode type) { return type >= BasicType::kChar && type <= BasicType::kUnsignedLong; }
bool IsSignedType(TypeCode type) { return type == BasicType::kInt || type == BasicType::kLong; }

uint32_t ReduceToType(uint32_t field, TypeCode type) {
  switch (type.Basic()) {
  case BasicType::kChar:
    return field & kByteMask;
  case BasicType::kInt:
    // int is sign-extended to 32 bits. Example: 0x18000 has bit 15 set, so it becomes 0xFFFF8000;
    // 0x17FFF becomes 0x7FFF.
    return (field & kWordSignBit) ? (field | ~kWordMask) : (field & kWordMask);
  case BasicType::kUnsigned:
    return field & kWordMask;
  default:
    // long, unsigned long and any other type keep all 32 bits.
    return field;
  }
}

int64_t IntegerValue(uint32_t field, TypeCode type) {
  const uint32_t reduced = ReduceToType(field, type);
  // Example: field 0xFFFF as int reduces to 0xFFFFFFFF and gives -1; as unsigned it gives 65535.
  return IsSignedType(type) ? SignedOf32(reduced) : static_cast<int64_t>(reduced);
}

bool FitsType(int64_t value, TypeCode type) {
  switch (type.Basic()) {
  case BasicType::kChar:
    return value >= 0 && value <= 0xFF;
  case BasicType::kInt:
    return value >= -0x8000 && value <= 0x7FFF;
  case BasicType::kUnsigned:
    return value >= 0 && value <= 0xFFFF;
  case BasicType::kLong:
    return value >= -(int64_t{1} << 31) && value < (int64_t{1} << 31);
  default:
    // Every remaining type is checked against the unsigned long range.
    return value >= 0 && value <= 0xFFFFFFFFll;
  }
}

ArithResult ApplyIntegerOp(ArithOp op, TypeCode type, uint32_t left, uint32_t right) {
  const uint32_t l = ReduceToType(left, type);
  const uint32_t r = ReduceToType(right, type);
  const bool isSigned = IsSignedType(type);
  // Signed types compare as int64, so int -1 (0xFFFFFFFF) is less than 1. Unsigned types compare
  // as uint32.
  if (IsComparison(op))
    return {isSigned ? CompareResult(op, SignedOf32(l), SignedOf32(r)) : CompareResult(op, l, r)};
  if ((op == ArithOp::kDivide || op == ArithOp::kRemainder) && r == 0)
    return {l, ArithStatus::kDivideByZero};
  uint32_t result = 0;
  switch (op) {
  case ArithOp::kAdd:
    result = l + r;
    break;
  case ArithOp::kSubtract:
    result = l - r;
    break;
  case ArithOp::kMultiply:
    result = l * r;
    break;
  case ArithOp::kDivide:
    // In 64 bits the most negative long divided by -1 has a quotient; reduced
    // it is that value again, as the target's division leaves it.
    result = isSigned ? static_cast<uint32_t>(SignedOf32(l) / SignedOf32(r)) : l / r;
    break;
  case ArithOp::kRemainder:
    // C++ % truncates toward zero, so the sign follows the dividend. Example: -7 % 2 is -1, which
    // becomes 0xFFFFFFFF.
    result = isSigned ? static_cast<uint32_t>(SignedOf32(l) % SignedOf32(r)) : l % r;
    break;
  case ArithOp::kShiftLeft:
    // Masking keeps the count in 0..31, so the host never shifts by 32 or more. Example: int 1 <<
    // 16 is 0x10000, which the final reduction makes 0.
    result = l << (r & kShiftCountMask);
    break;
  case ArithOp::kShiftRight:
    // Right-shifting a negative int64 is arithmetic. Example: int 0xFFFF8000 >> 4 gives 0xFFFFF800
    // (-2048).
    result = isSigned ? static_cast<uint32_t>(SignedOf32(l) >> (r & kShiftCountMask)) : l >> (r & kShiftCountMask);
    break;
  case ArithOp::kAnd:
    result = l & r;
    break;
  case ArithOp::kOr:
    result = l | r;
    break;
  // Only kXor reaches this branch.
  default:
    result = l ^ r;
    break;
  }
  // Wraps the result to the type. Example: int 0x7FFF + 1 is 0x8000, which becomes 0xFFFF8000
  // (-32768).
  return {ReduceToType(result, type)};
}

ArithResult ApplyFloatOp(ArithOp op, uint32_t leftBits, uint32_t rightBits) {
  if (IsIntegerOnly(op))
    return {leftBits, ArithStatus::kUndefined};
  const float l = std::bit_cast<float>(leftBits);
  const float r = std::bit_cast<float>(rightBits);
  if (IsComparison(op))
    return {CompareResult(op, l, r)};
  switch (op) {
  case ArithOp::kAdd:
    return {std::bit_cast<uint32_t>(l + r)};
  case ArithOp::kSubtract:
    return {std::bit_cast<uint32_t>(l - r)};
  case ArithOp::kMultiply:
    return {std::bit_cast<uint32_t>(l * r)};
  // Only kDivide reaches this branch, since kRemainder was rejected above. A -0.0f divisor also
  // equals 0.0f, so it is reported as a divide by zero too.
  default:
    if (r == 0.0f)
      return {leftBits, ArithStatus::kDivideByZero};
    return {std::bit_cast<uint32_t>(l / r)};
  }
}

uint32_t IntegerToFloatBits(uint32_t field, TypeCode type) {
  return std::bit_cast<uint32_t>(static_cast<float>(IntegerValue(field, type)));
}

FloatToIntegerResult FloatBitsToInteger(uint32_t bits, TypeCode type) {
  // Widening float to double is exact, so trunc sees the float's own value.
  const double value = std::bit_cast<float>(bits);
  if (!std::isfinite(value))
    return {0, true};
  const double truncated = std::trunc(value);
  // 9e18 is below 2^63, so the cast to int64 below is defined.
  if (std::fabs(truncated) > kLargestTruncatedFloat)
    return {0, true};
  const auto whole = static_cast<int64_t>(truncated);
  // Going through uint64 keeps the low 32 bits. Example: unsigned 70000.5 truncates to 0x11170,
  // reduces to 0x1170 and is flagged. Unsigned -1.5 becomes 0xFFFF and is flagged.
  return {ReduceToType(static_cast<uint32_t>(static_cast<uint64_t>(whole)), type), !FitsType(whole, type)};
}

} // namespace tsw
