/*
 * Tests the conversion of constant values from one type to another. The table test builds a
 * constant ValueRecord for each row, converts it in place with ConvertConstantTo, and checks the
 * resulting type, declarator, raw field and captured diagnostics. Further tests check that
 * ConversionIndexOf maps each type code to its row in the conversion grid. They also check the
 * valid, skip, demote and invalid cell that BeginConversion and ClassifyConversion give each
 * register-held pair, and the commit flag ConvertCheck returns for values in memory.
 */
#include "compcore/cc_gen/constant_convert.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_in/cc_in.h"
#include "foundation/msgnumbers.h"
#include "compcore/common/cc_session.h"

#include "compcore/byte_road_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace tsw {
namespace {

using enum BasicType;

using testing::ReportedDiagnostics;

// Gives the 32-bit two's-complement pattern of a signed number, so a row can write a negative
// constant as a raw field: Field(-1) is 0xFFFFFFFF and Field(40000 - 65536) is 0xFFFF9C40.
uint32_t Field(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }
// A float constant's field holds the float's IEEE bit pattern, so expected float results are
// compared as raw bits; Bits(1.0f) is 0x3F800000.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// A structure type code; rows with it on either side expect kMsgInvalidOperands and the source
// value left as it was.
constexpr TypeCode kStructType = TypeCode::Structure(2);
constexpr uint32_t kPointer = kLevelPointer;

class ConstantConvert : public ::testing::Test {
protected:
  // ResetCompiler first, so that every test starts from the default configuration (tcdmtn of 1)
  // and empty tables, before diagnostic capture begins.
  void SetUp() override {
    ResetCompiler();
    reported.Install();
  }
  // Resets again so that a tcdmtn value set by a row does not reach the next test.
  void TearDown() override { ResetCompiler(); }
  ReportedDiagnostics reported;
};

struct ConvertRow {
  const char *name;
  TypeCode fromType;
  uint32_t fromDeclarator;
  uint32_t value;
  TypeCode toType;
  bool toPointer;
  // Bit 0 enables the demotion report: with 2 instead of 3 the value is still truncated, but
  // nothing is reported.
  uint8_t options;
  // Copied into CompilerConfig().tcdmtn; with 0 a demotion is silent even when option bit 0 is
  // set.
  uint16_t tcdmtn;
  // expected
  TypeCode type;
  uint32_t declarator;
  uint32_t result;
  std::vector<unsigned> messages;
};

// Narrowing keeps the low bits: 300 to char is 300 - 256 = 44 and 70000 to int is 70000 - 65536 =
// 4464, both reported. An int field is first reduced to 16 bits, so 0x12345 becomes 0x2345 as a
// long and a char's 0x1C8 becomes 200.0f. A float is truncated toward zero, so 3.9 gives 3, and
// NaN or infinity gives 0 with a report. A pointer conversion that does not go to float or from a
// structure sets the pointer level on the declarator.
const ConvertRow kRows[] = {
    {"int -1 to char", kInt, 0, Field(-1), kChar, false, 3, 1, kChar, 0, 0xFF, {kMsgDemotion}},
    {"no report without tcdmtn", kInt, 0, Field(-1), kChar, false, 3, 0, kChar, 0, 0xFF, {}},
    {"no report without option bit 0", kInt, 0, Field(-1), kChar, false, 2, 1, kChar, 0, 0xFF, {}},
    {"int 300 to char", kInt, 0, 300, kChar, false, 3, 1, kChar, 0, 44, {kMsgDemotion}},
    {"int 255 fits char", kInt, 0, 255, kChar, false, 3, 1, kChar, 0, 255, {}},
    {"unsigned 256 to char", kUnsigned, 0, 256, kChar, false, 3, 1, kChar, 0, 0, {kMsgDemotion}},
    {"long 70000 to int", kLong, 0, 70000, kInt, false, 3, 1, kInt, 0, 4464, {kMsgDemotion}},
    {"long 70000 to unsigned", kLong, 0, 70000, kUnsigned, false, 3, 1, kUnsigned, 0, 4464, {kMsgDemotion}},
    {"long -1 fits int", kLong, 0, Field(-1), kInt, false, 3, 1, kInt, 0, Field(-1), {}},
    {"long -1 to unsigned", kLong, 0, Field(-1), kUnsigned, false, 3, 1, kUnsigned, 0, 0xFFFF, {kMsgDemotion}},
    {"long 40000 to int", kLong, 0, 40000, kInt, false, 3, 1, kInt, 0, Field(40000 - 65536), {kMsgDemotion}},
    {"unsigned long 65535 to unsigned", kUnsignedLong, 0, 65535, kUnsigned, false, 3, 1, kUnsigned, 0, 65535, {}},
    {"unsigned long max to long", kUnsignedLong, 0, 0xFFFFFFFF, kLong, false, 3, 1, kLong, 0, 0xFFFFFFFF, {}},
    {"unsigned 65535 to int", kUnsigned, 0, 65535, kInt, false, 3, 1, kInt, 0, Field(-1), {}},
    {"int -1 to unsigned", kInt, 0, Field(-1), kUnsigned, false, 3, 1, kUnsigned, 0, 0xFFFF, {}},
    {"int -1 to unsigned long", kInt, 0, Field(-1), kUnsignedLong, false, 3, 1, kUnsignedLong, 0, 0xFFFFFFFF, {}},
    {"unsigned 65535 to long", kUnsigned, 0, 65535, kLong, false, 3, 1, kLong, 0, 65535, {}},
    {"char 0xFF to long", kChar, 0, 0xFF, kLong, false, 3, 1, kLong, 0, 255, {}},
    {"unreduced int to long", kInt, 0, 0x12345, kLong, false, 3, 1, kLong, 0, 0x2345, {}},
    {"unsigned 65535 to float", kUnsigned, 0, 65535, kFloat, false, 3, 1, kFloat, 0, Bits(65535.0f), {}},
    {"int -1 to float", kInt, 0, Field(-1), kFloat, false, 3, 1, kFloat, 0, Bits(-1.0f), {}},
    {"char to float", kChar, 0, 0x1C8, kFloat, false, 3, 1, kFloat, 0, Bits(200.0f), {}},
    {"unsigned long max to float", kUnsignedLong, 0, 0xFFFFFFFF, kFloat, false, 3, 1, kFloat, 0, Bits(4294967296.0f), {}},
    {"float 3.9 to int", kFloat, 0, Bits(3.9f), kInt, false, 3, 1, kInt, 0, 3, {}},
    {"float -3.9 fits int", kFloat, 0, Bits(-3.9f), kInt, false, 3, 1, kInt, 0, Field(-3), {}},
    {"float 1e19 to long", kFloat, 0, Bits(1e19f), kLong, false, 3, 1, kLong, 0, 0, {kMsgDemotion}},
    {"float 5e9 to unsigned long", kFloat, 0, Bits(5e9f), kUnsignedLong, false, 3, 1, kUnsignedLong, 0, Field(5000000000 & 0xFFFFFFFF), {kMsgDemotion}},
    {"float 2^31 to long", kFloat, 0, Bits(2147483648.0f), kLong, false, 3, 1, kLong, 0, 0x80000000, {kMsgDemotion}},
    {"float -1 to unsigned long", kFloat, 0, Bits(-1.0f), kUnsignedLong, false, 3, 1, kUnsignedLong, 0, 0xFFFFFFFF, {kMsgDemotion}},
    {"float 200 to char", kFloat, 0, Bits(200.0f), kChar, false, 3, 1, kChar, 0, 200, {}},
    {"float NaN to int", kFloat, 0, Bits(std::numeric_limits<float>::quiet_NaN()), kInt, false, 3, 1, kInt, 0, 0, {kMsgDemotion}},
    {"float -inf to unsigned", kFloat, 0, Bits(-std::numeric_limits<float>::infinity()), kUnsigned, false, 3, 1, kUnsigned, 0, 0, {kMsgDemotion}},
    {"same type keeps the field", kInt, 0, 0x12345, kInt, false, 3, 1, kInt, 0, 0x12345, {}},
    {"structure is invalid once", kStructType, 0, 7, kInt, false, 3, 1, kStructType, 0, 7, {kMsgInvalidOperands}},
    {"to a structure is invalid", kInt, 0, 7, kStructType, false, 3, 1, kInt, 0, 7, {kMsgInvalidOperands}},
    {"int to pointer to char", kInt, 0, 0x4000, kChar, true, 3, 1, kChar, kPointer, 0x4000, {}},
    {"int -1 to pointer", kInt, 0, Field(-1), kInt, true, 3, 1, kInt, kPointer, 0xFFFF, {}},
    {"long to pointer", kLong, 0, 0x12345, kChar, true, 3, 1, kChar, kPointer, 0x2345, {kMsgDemotion}},
    {"float to pointer is invalid", kFloat, 0, Bits(1.0f), kChar, true, 3, 1, kFloat, 0, Bits(1.0f), {kMsgInvalidOperands}},
    {"int to the address base is int", kInt, 0, 5, kTypeAddressBase, false, 3, 1, kInt, 0, 5, {}},
    {"pointer keeps its base type", kChar, kPointer, 0x8000, kTypeAddressBase, false, 3, 1, kChar, kPointer, 0x8000, {}},
    {"pointer to int drops its level", kChar, kPointer, 0x8000, kInt, false, 3, 1, kInt, 0, Field(-32768), {}},
    {"pointer to long", kChar, kPointer, 0xFFFF, kLong, false, 3, 1, kLong, 0, 0xFFFF, {}},
    {"pointer to char", kInt, kPointer, 0x1234, kChar, false, 3, 1, kChar, 0, 0x34, {kMsgDemotion}},
    {"pointer to float is invalid", kInt, kPointer, 0x1234, kFloat, false, 3, 1, kInt, kPointer, 0x1234, {kMsgInvalidOperands}},
    {"pointer to pointer to long", kChar, kPointer, 0x1234, kLong, true, 3, 1, kLong, kPointer, 0x1234, {}},
};

TEST_F(ConstantConvert, ConstantsTakeTheTargetsValueAndWarnOnlyOutsideItsRange) {
  for (const ConvertRow &row : kRows) {
    SCOPED_TRACE(row.name);
    reported.Clear();
    // Set on each pass, since rows differ in whether the demotion report is enabled.
    CompilerConfig().tcdmtn = row.tcdmtn;
    ValueRecord value;
    // Builds a constant-storage record that holds the row's unreduced raw field; the conversion
    // then rewrites type, declarator and value in this same record.
    InitValueRecord(value, ValueStorage::kConstant, row.fromType, row.fromDeclarator, nullptr, row.value, nullptr, 0, 0);
    ConvertConstantTo(value, row.toType, row.toPointer, row.options);
    EXPECT_EQ(value.type, row.type);
    EXPECT_EQ(value.declarator, row.declarator);
    // Printed in hex on failure, since most expected results are bit patterns.
    EXPECT_EQ(value.value, row.result) << std::hex << value.value;
    EXPECT_EQ(reported.Messages(), row.messages);
  }
}

TEST_F(ConstantConvert, ADemotionIsReportedWithTheDefaultSetting) {
  // Depends on ResetCompiler restoring tcdmtn to 1 and on kConvertDefaultOptions enabling the
  // report, so that 70000 to int (4464) is reported without any setup.
  ASSERT_EQ(CompilerConfig().tcdmtn, 1);
  ValueRecord value;
  InitValueRecord(value, ValueStorage::kConstant, kLong, 0, nullptr, 70000, nullptr, 0, 0);
  ConvertConstantTo(value, kInt, false, kConvertDefaultOptions);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgDemotion});
}

TEST_F(ConstantConvert, ChainedConversionsStartFromTheReducedValue) {
  ValueRecord value;
  // -1 as an int to unsigned yields 0xFFFF without a report. The float step must then see 65535,
  // not 0xFFFFFFFF. The final char step (65535 to 0xFF) is the only demotion, so exactly one
  // message is expected.
  InitValueRecord(value, ValueStorage::kConstant, kInt, 0, nullptr, Field(-1), nullptr, 0, 0);
  ConvertConstantTo(value, kUnsigned, false, kConvertDefaultOptions);
  ConvertConstantTo(value, kFloat, false, kConvertDefaultOptions);
  EXPECT_EQ(value.value, Bits(65535.0f));
  ConvertConstantTo(value, kChar, false, kConvertDefaultOptions);
  EXPECT_EQ(value.value, 0xFFu);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgDemotion});
}

struct IndexRow {
  TypeCode type;
  ConversionIndex index;
};

// The source type code of kNone shares the char row, the address base type gets the pointer row,
// and the label type, the raw codes 6 and 13 and structures all fall into the kOther row.
TEST(ConversionIndexOf, EveryTypeCodeHasItsRow) {
  const IndexRow rows[] = {
      {kNone, ConversionIndex::kChar},         {kChar, ConversionIndex::kChar},
      {kInt, ConversionIndex::kInt},           {kUnsigned, ConversionIndex::kUnsigned},
      {kLong, ConversionIndex::kLong},         {kUnsignedLong, ConversionIndex::kUnsignedLong},
      {TypeCode::FromRaw(6), ConversionIndex::kOther},                {kFloat, ConversionIndex::kFloat},
      {kLabel, ConversionIndex::kOther},       {kTypeAddressBase, ConversionIndex::kPointer},
      {TypeCode::FromRaw(13), ConversionIndex::kOther},               {TypeCode::Structure(0), ConversionIndex::kOther},
  };
  for (const IndexRow &row : rows)
    EXPECT_EQ(ConversionIndexOf(row.type), row.index) << int(row.type.Raw());
}

} // namespace
} // namespace tsw

namespace tsw {
namespace {

// A value in registers of each row's kind, and the conversion that reaches
// each column.
ValueRecord RowValue(int row) {
  // Ordered as the grid's rows: char, int, unsigned, long, unsigned long, float, pointer, other.
  static const TypeCode kRowTypes[] = {kChar, kInt,   kUnsigned, kLong,
                                      kUnsignedLong, kFloat, kChar, TypeCode::Structure(0)};
  // Row 6 is a char with one pointer level, which is how the pointer row is made.
  const uint32_t declarator = row == 6 ? uint32_t{kLevelPointer} : 0;
  return MakeValue(kRowTypes[row], declarator, ValueStorage::kPrimary, false);
}

// X marks an invalid pair and S a valid pair that needs no change. D marks a committed conversion
// that narrows, and - marks a committed one that does not.
char CellOf(const ConversionRecord &c) {
  if (!c.valid)
    return 'X';
  if (!c.commit)
    return 'S';
  return c.demoted ? 'D' : '-';
}

TEST_F(ConstantConvert, ClassificationMarksSameTypesNarrowingsAndInvalidPairs) {
  // Columns: char int unsigned long unsigned-long float pointer other.
  const char *const kExpected[] = {
      "S------X", "-S-----X", "--S----X", "DDDS---X", "DDD-S--X", "DDDDDSXX", "-----X-X", "XXXXXXXX",
  };
  static const TypeCode kColumnTypes[] = {kChar, kInt,   kUnsigned, kLong,
                                         kUnsignedLong, kFloat, kTypeAddressBase, TypeCode::Structure(0)};
  for (int row = 0; row < 8; ++row) {
    std::string cells;
    for (int column = 0; column < 8; ++column) {
      ValueRecord value = RowValue(row);
      // A plain value reaches the pointer column by asking for a pointer.
      const bool toPointer = column == 6 && row != 6;
      // When a pointer is requested, the base type passed is char and the pointer level comes from
      // toPointer; a real pointer row goes to kTypeAddressBase itself.
      const TypeCode type = toPointer ? TypeCode(kChar) : kColumnTypes[column];
      ConversionRecord c = BeginConversion(value, type, toPointer, kConvertDefaultOptions);
      ClassifyConversion(c);
      cells += CellOf(c);
    }
    EXPECT_EQ(cells, kExpected[row]) << "row " << row;
  }
  EXPECT_TRUE(reported.Empty()); // classification alone reports nothing
}

// ConvertCheck on values in memory: pairs that share their registers (int and unsigned, long and
// unsigned long, same type) need no commit, while a change of width or of representation does.
TEST_F(ConstantConvert, ACheckNeedsNothingBetweenTypesThatShareTheirRegisters) {
  struct Row {
    TypeCode from;
    TypeCode to;
    bool commit;
  } rows[] = {
      {kInt, kUnsigned, false},      {kUnsigned, kInt, false},
      {kLong, kUnsignedLong, false}, {kInt, kInt, false},
      {kInt, kLong, true},           {kChar, kInt, true},
      {kLong, kInt, true},           {kFloat, kLong, true},
  };
  for (const Row &row : rows) {
    // Global storage is used so that the check sees a value in memory, not in registers.
    ValueRecord value = MakeValue(row.from, 0, ValueStorage::kGlobal, true);
    const ValueRecord before = value;
    EXPECT_EQ(ConvertCheck(value, row.to, false, kConvertDefaultOptions).commit, row.commit)
        << int(row.from.Raw()) << " to " << int(row.to.Raw());
    // The check only reports; it must not retype the record, so type and declarator are compared
    // with the copy taken before it.
    EXPECT_EQ(value.type, before.type);
    EXPECT_EQ(value.declarator, before.declarator);
  }
}

} // namespace
} // namespace tsw
