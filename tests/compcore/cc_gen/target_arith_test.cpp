/*
 * Checks constant folding against the target's integer widths and single-precision floats.
 * Operator texts are read into ArithOp values. ApplyIntegerOp folds a pair of 32-bit fields for a
 * type and leaves the result reduced to that type, with comparisons yielding an int. ApplyFloatOp
 * works on float bit patterns, and the conversions between floats and integer fields flag values
 * that do not fit. Table rows give worked results at the width edges, and a host reference built
 * from fixed-width types checks every operator over each width's edge values.
 */
#include "compcore/cc_gen/target_arith.h"
#include "compcore/cc_gen/value_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tsw {
namespace {

using enum BasicType;

// A negative value becomes its two's complement in 32 bits, for example -1 becomes 0xFFFFFFFF.
uint32_t Field(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

struct IntegerRow {
  const char *text;
  TypeCode type;
  int64_t left;
  int64_t right;
  int64_t expected; // the number the reduced result stands for
  ArithStatus status;
};

// The values the target's 16- and 32-bit code leaves, not the host's.
const IntegerRow kIntegerRows[] = {
    {"+", kInt, 30000, 30000, -5536, ArithStatus::kDone},
    {"*", kInt, 200, 200, -25536, ArithStatus::kDone},
    {"<<", kInt, 1, 15, -32768, ArithStatus::kDone},
    {"/", kUnsigned, 65534, 2, 32767, ArithStatus::kDone},
    {"/", kUnsigned, 65535, 256, 255, ArithStatus::kDone},
    {">>", kUnsigned, 0xFFF8, 1, 0x7FFC, ArithStatus::kDone},
    {">>", kInt, -8, 1, -4, ArithStatus::kDone},
    {"/", kInt, -7, 2, -3, ArithStatus::kDone},
    {"%", kInt, -7, 2, -1, ArithStatus::kDone},
    {"/", kInt, -32768, -1, -32768, ArithStatus::kDone},
    {"%", kInt, -32768, -1, 0, ArithStatus::kDone},
    {"+", kLong, 2147483647, 1, -2147483647 - 1, ArithStatus::kDone},
    {"/", kLong, -2147483647 - 1, -1, -2147483647 - 1, ArithStatus::kDone},
    {"%", kLong, -2147483647 - 1, -1, 0, ArithStatus::kDone},
    {"*", kLong, 65536, 65536, 0, ArithStatus::kDone},
    {"*", kUnsignedLong, 0xFFFFFFFF, 0xFFFFFFFF, 1, ArithStatus::kDone},
    {"-", kUnsigned, 0, 1, 65535, ArithStatus::kDone},
    {"+", kChar, 200, 100, 44, ArithStatus::kDone},
    {"-", kChar, 1, 2, 255, ArithStatus::kDone},
    {"<<", kInt, 1, 33, 2, ArithStatus::kDone},
    {"<<", kLong, 1, 31, -2147483647 - 1, ArithStatus::kDone},
    {">>", kLong, -2147483647 - 1, 31, -1, ArithStatus::kDone},
    {">>", kUnsignedLong, 0x80000000, 31, 1, ArithStatus::kDone},
    {"&", kInt, -1, 0x0F0F, 0x0F0F, ArithStatus::kDone},
    {"|", kUnsigned, 0xF000, 0x000F, 0xF00F, ArithStatus::kDone},
    {"^", kInt, 0x7FFF, -1, -32768, ArithStatus::kDone},
    {"<", kInt, -5536, 0, 1, ArithStatus::kDone},
    {"<", kUnsigned, 65535, 0, 0, ArithStatus::kDone},
    {">=", kLong, -1, 0, 0, ArithStatus::kDone},
    {">", kUnsignedLong, 0xFFFFFFFF, 0, 1, ArithStatus::kDone},
    {"<=", kInt, 3, 3, 1, ArithStatus::kDone},
    {"==", kInt, -1, 65535, 1, ArithStatus::kDone}, // both reduce to the same int
    {"!=", kChar, 0x100, 0, 0, ArithStatus::kDone},
    {"/", kInt, 7, 0, 7, ArithStatus::kDivideByZero},
    {"%", kUnsignedLong, 7, 0, 7, ArithStatus::kDivideByZero},
};

TEST(TargetArith, IntegerOperationsGiveTheTargetsResult) {
  for (const IntegerRow &row : kIntegerRows) {
    SCOPED_TRACE(testing::Message() << row.left << ' ' << row.text << ' ' << row.right << " type "
                                    << int(row.type.Raw()));
    const auto op = ArithOpFromText(row.text);
    ASSERT_TRUE(op.has_value());
    const ArithResult result = ApplyIntegerOp(*op, row.type, Field(row.left), Field(row.right));
    EXPECT_EQ(result.status, row.status);
    // Comparisons are read back as int whatever the operand type, and other operators as the
    // operand type.
    const TypeCode resultType = IsComparison(*op) ? TypeCode(kInt) : row.type;
    EXPECT_EQ(IntegerValue(result.value, resultType), row.expected);
    // The field is always in its reduced form, whatever the inputs held.
    EXPECT_EQ(result.value, ReduceToType(result.value, resultType));
  }
}

TEST(TargetArith, AFoldedResultFeedsTheNextFoldReduced) {
  const uint32_t sum = ApplyIntegerOp(ArithOp::kAdd, kInt, 30000, 30000).value;
  // The sum 60000 folds to -5536, so dividing it by 2 gives -2768 and comparing it with 0 gives 1.
  // The next fold reads the reduced field, not 60000.
  EXPECT_EQ(IntegerValue(ApplyIntegerOp(ArithOp::kDivide, kInt, sum, 2).value, kInt), -2768);
  EXPECT_EQ(ApplyIntegerOp(ArithOp::kLess, kInt, sum, 0).value, 1u);
}

// The host's own fixed-width types, computed one size wider and narrowed as
// C++20 defines, give the target's results for the values at the edges of
// each width (the wider type has a quotient for the most negative value over
// -1, and the shift count is taken modulo 32 as the fold takes it).
template <class T, class Wide> int64_t Reference(ArithOp op, T l, T r) {
  const Wide a = l, b = r;
  switch (op) {
  case ArithOp::kAdd:
    return static_cast<T>(a + b);
  case ArithOp::kSubtract:
    return static_cast<T>(a - b);
  case ArithOp::kMultiply:
    return static_cast<T>(static_cast<Wide>(static_cast<std::make_unsigned_t<Wide>>(a) *
                                            static_cast<std::make_unsigned_t<Wide>>(b)));
  case ArithOp::kDivide:
    return static_cast<T>(a / b);
  case ArithOp::kRemainder:
    return static_cast<T>(a % b);
  case ArithOp::kShiftLeft:
    return static_cast<T>(static_cast<std::make_unsigned_t<Wide>>(a) << (b & 31));
  case ArithOp::kShiftRight:
    return static_cast<T>(a >> (b & 31));
  case ArithOp::kAnd:
    return static_cast<T>(a & b);
  case ArithOp::kOr:
    return static_cast<T>(a | b);
  case ArithOp::kXor:
    return static_cast<T>(a ^ b);
  case ArithOp::kEqual:
    return l == r;
  case ArithOp::kNotEqual:
    return l != r;
  case ArithOp::kLess:
    return l < r;
  case ArithOp::kLessEqual:
    return l <= r;
  case ArithOp::kGreater:
    return l > r;
  default:
    return l >= r;
  }
}

template <class T, class Wide> void CheckAgainstHost(TypeCode type, std::initializer_list<int64_t> edges) {
  // Every operator value from 0 up to kGreaterEqual is tried on every pair of edge values, with
  // division and remainder by zero skipped because the reference has no result for them.
  for (int op = 0; op <= static_cast<int>(ArithOp::kGreaterEqual); ++op) {
    for (int64_t left : edges) {
      for (int64_t right : edges) {
        const auto arithOp = static_cast<ArithOp>(op);
        // Each edge is first narrowed to T, so an edge such as -1 given for an unsigned type is
        // checked as that type's own value.
        const T l = static_cast<T>(left), r = static_cast<T>(right);
        const bool byZero = (arithOp == ArithOp::kDivide || arithOp == ArithOp::kRemainder) && r == 0;
        if (byZero)
          continue;
        const ArithResult result = ApplyIntegerOp(arithOp, type, Field(l), Field(r));
        const TypeCode resultType = IsComparison(arithOp) ? TypeCode(kInt) : type;
        ASSERT_EQ(IntegerValue(result.value, resultType), (Reference<T, Wide>(arithOp, l, r)))
            << int(type.Raw()) << ": " << int64_t{l} << " op " << op << ' ' << int64_t{r};
      }
    }
  }
}

TEST(TargetArith, EdgeValuesOfEachWidthAgreeWithTheHostsFixedWidthTypes) {
  CheckAgainstHost<int16_t, int32_t>(kInt, {-32768, -32767, -256, -2, -1, 0, 1, 2, 3, 15, 16, 17, 255, 256, 32767});
  CheckAgainstHost<uint16_t, uint32_t>(kUnsigned, {0, 1, 2, 3, 15, 16, 255, 256, 32767, 32768, 65534, 65535});
  CheckAgainstHost<uint8_t, uint32_t>(kChar, {0, 1, 2, 7, 8, 9, 127, 128, 254, 255});
  CheckAgainstHost<int32_t, int64_t>(kLong, {-2147483648ll, -2147483647, -65536, -1, 0, 1, 2, 31, 32, 33, 65535,
                                                 65536, 2147483647});
  CheckAgainstHost<uint32_t, uint64_t>(kUnsignedLong, {0, 1, 2, 31, 32, 33, 65535, 65536, 0x7FFFFFFF, 0x80000000,
                                                           0xFFFFFFFE, 0xFFFFFFFF});
}

struct FloatRow {
  const char *text;
  float left;
  float right;
  uint32_t expectedBits;
  ArithStatus status;
};

// Sums are rounded to single, so 16777216 + 1 stays 16777216, and 1e30 * 1e30 overflows to
// infinity. Division by +0 or -0 keeps the left bits and sets kDivideByZero. Remainder, shifts and
// bitwise operators have no float meaning: they keep the left bits and report kUndefined.
const FloatRow kFloatRows[] = {
    {"+", 16777216.0f, 1.0f, Bits(16777216.0f), ArithStatus::kDone}, // rounded to single
    {"-", 0.5f, 0.25f, Bits(0.25f), ArithStatus::kDone},
    {"*", 1e30f, 1e30f, Bits(std::numeric_limits<float>::infinity()), ArithStatus::kDone},
    {"/", 1.0f, 4.0f, Bits(0.25f), ArithStatus::kDone},
    {"/", 1.0f, 0.0f, Bits(1.0f), ArithStatus::kDivideByZero},
    {"/", 1.0f, -0.0f, Bits(1.0f), ArithStatus::kDivideByZero},
    {"==", 2.5f, 2.5f, 1, ArithStatus::kDone},
    {"!=", 2.5f, 2.5f, 0, ArithStatus::kDone},
    {"<", 1.5f, 2.0f, 1, ArithStatus::kDone},
    {">=", -1.0f, 0.0f, 0, ArithStatus::kDone},
    {"%", 5.0f, 2.0f, Bits(5.0f), ArithStatus::kUndefined},
    {"<<", 5.0f, 2.0f, Bits(5.0f), ArithStatus::kUndefined},
    {">>", 5.0f, 2.0f, Bits(5.0f), ArithStatus::kUndefined},
    {"&", 5.0f, 2.0f, Bits(5.0f), ArithStatus::kUndefined},
    {"|", 5.0f, 2.0f, Bits(5.0f), ArithStatus::kUndefined},
    {"^", 5.0f, 2.0f, Bits(5.0f), ArithStatus::kUndefined},
};

TEST(TargetArith, FloatOperationsRoundToSingle) {
  for (const FloatRow &row : kFloatRows) {
    SCOPED_TRACE(testing::Message() << row.left << ' ' << row.text << ' ' << row.right);
    const ArithResult result = ApplyFloatOp(*ArithOpFromText(row.text), Bits(row.left), Bits(row.right));
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.value, row.expectedBits);
  }
}

// Only the first two characters decide the operator, so "&&" and "||" read as kAnd and kOr. "=",
// "!", "?" and the empty text give no operator.
TEST(TargetArith, OperatorTextsAreReadByTheirFirstTwoCharacters) {
  const struct {
    const char *text;
    std::optional<ArithOp> op;
  } rows[] = {
      {"<", ArithOp::kLess},       {"<=", ArithOp::kLessEqual},    {"<<", ArithOp::kShiftLeft},
      {">", ArithOp::kGreater},    {">=", ArithOp::kGreaterEqual}, {">>", ArithOp::kShiftRight},
      {"==", ArithOp::kEqual},     {"!=", ArithOp::kNotEqual},     {"%", ArithOp::kRemainder},
      {"&&", ArithOp::kAnd},       {"||", ArithOp::kOr},           {"^", ArithOp::kXor},
      {"=", std::nullopt},         {"!", std::nullopt},            {"", std::nullopt},
      {"?", std::nullopt},
  };
  for (const auto &row : rows)
    EXPECT_EQ(ArithOpFromText(row.text), row.op) << row.text;
}

struct ToIntegerRow {
  float value;
  TypeCode type;
  int64_t expected;
  bool outOfRange;
};

// Conversion truncates toward zero, and a value that does not fit wraps into the type and is
// flagged. For example, 70000 - 65536 = 4464 for int, and 32768 becomes -32768. NaN, the
// infinities and magnitudes such as 1e19 give 0, flagged. 4294967040 fits unsigned long unflagged,
// while 5e9 keeps its low 32 bits and is flagged.
const ToIntegerRow kToIntegerRows[] = {
    {3.9f, kInt, 3, false},
    {-3.9f, kInt, -3, false},
    {-32768.0f, kInt, -32768, false},
    {32768.0f, kInt, -32768, true},
    {70000.0f, kInt, 4464, true},
    {255.0f, kChar, 255, false},
    {256.0f, kChar, 0, true},
    {-1.0f, kChar, 255, true},
    {-1.0f, kUnsigned, 65535, true},
    {65535.0f, kUnsigned, 65535, false},
    {2147483648.0f, kLong, -2147483647 - 1, true},
    {-2147483648.0f, kLong, -2147483647 - 1, false},
    {-1.0f, kUnsignedLong, 0xFFFFFFFF, true},
    {4294967040.0f, kUnsignedLong, 4294967040, false},
    {5e9f, kUnsignedLong, 5000000000 & 0xFFFFFFFF, true},
    {1e19f, kLong, 0, true},
    {-1e19f, kLong, 0, true},
    {std::numeric_limits<float>::quiet_NaN(), kInt, 0, true},
    {std::numeric_limits<float>::infinity(), kUnsignedLong, 0, true},
    {-std::numeric_limits<float>::infinity(), kChar, 0, true},
};

TEST(TargetArith, FloatsTruncateIntoTheTargetsRangeAndFlagWhatDoesNotFit) {
  for (const ToIntegerRow &row : kToIntegerRows) {
    SCOPED_TRACE(testing::Message() << row.value << " to type " << int(row.type.Raw()));
    const FloatToIntegerResult result = FloatBitsToInteger(Bits(row.value), row.type);
    EXPECT_EQ(IntegerValue(result.field, row.type), row.expected);
    EXPECT_EQ(result.outOfRange, row.outOfRange);
  }
}

struct ToFloatRow {
  uint32_t field;
  TypeCode type;
  float expected;
};

// The field is first read as its type, so 0xFFFF and 0xFFFFFFFF are both -1 as int, and 0x1FF is
// 255 as char. Results are then rounded to single: 0xFFFFFFFF as unsigned long becomes 4294967296
// and 16777217 becomes 16777216.
const ToFloatRow kToFloatRows[] = {
    {0xFFFFFFFF, kInt, -1.0f},
    {0xFFFF, kInt, -1.0f}, // an unreduced field still stands for an int
    {0xFFFF, kUnsigned, 65535.0f},
    {0x1FF, kChar, 255.0f},
    {0x80000000, kLong, -2147483648.0f},
    {0xFFFFFFFF, kUnsignedLong, 4294967296.0f},
    {16777217, kLong, 16777216.0f},
};

TEST(TargetArith, IntegersBecomeSingleFloats) {
  for (const ToFloatRow &row : kToFloatRows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.field << " type " << int(row.type.Raw()));
    EXPECT_EQ(IntegerToFloatBits(row.field, row.type), Bits(row.expected));
  }
}

} // namespace
} // namespace tsw
