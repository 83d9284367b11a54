/*
 * Tests the scanners that read literals from the current logical line: numeric constants,
 * character constants and their escapes, string literals placed into the function's string pool,
 * and delimited text read into a caller's buffer. Each case installs one line with Line(), calls
 * one scanner, and then checks three things: the ValueRecord or value it produced, what Rest()
 * still holds after the literal, and the message numbers collected in `reported`. The string tests
 * share pool state, so their offsets depend on the order of the cases and on the ResetStringPool
 * capacity set at the start of the test.
 */
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_gen/function_tail.h"
#include "compcore/cc_gen/internal_labels.h"
#include "compcore/cc_parse/expr/expr_literals.h"
#include "compcore/cc_parse/expr/expr_strings.h"
#include "compcore/codegen_fixture.h"

#include <bit>
#include <cstring>
#include <string>

namespace tsw {
namespace {

using testing::CodegenTest;

// Single-line mode is switched on after the base SetUp and off before the base TearDown, so the
// setting is in force for every test here and is cleared before the next fixture runs.
class ExprLiteralsTest : public CodegenTest {
protected:
  void SetUp() override {
    CodegenTest::SetUp();
    Cursor().SetSingleLine(true);
  }
  void TearDown() override {
    Cursor().SetSingleLine(false);
    CodegenTest::TearDown();
  }
  // Makes `text` the current logical line, the cursor at its start.
  static void Line(const std::string &text) {
    LogicalLineBuffer line;
    line.text = text;
    for (size_t i = 0; i < text.size(); ++i) {
      line.lines.push_back(1);
      line.columns.push_back(uint16_t(i + 1));
    }
    InstallLogicalLine(std::move(line), 0);
  }
  static std::string Rest() { return Cursor().Rest(); }
  // The float cases compare v.value against the float's raw 32-bit pattern, not against a
  // converted number.
  static uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }
};

// For floats, `value` is the bit pattern from FloatBits; `rest` is the text left unread;
// `messages` are the expected message numbers in the order they are reported.
struct LiteralCase {
  const char *text;
  TypeCode type;
  uint32_t value;
  const char *rest;
  std::vector<unsigned> messages;
};

TEST_F(ExprLiteralsTest, NumbersTakeTheTypeTheirDigitsAndSuffixGive) {
  // Decimal text that exceeds 32767 becomes long, but hex and octal text first become unsigned:
  // 32768 is long while 0x8000 is unsigned. "08" reads only the 0, leaves "8" and reports it, and
  // "0779" reads 077 = 63 and leaves "9". "4294967296" wraps the accumulator to 0, and a zero
  // value types as int.
  const LiteralCase cases[] = {
      {"0", BasicType::kInt, 0, "", {}},
      {"32767", BasicType::kInt, 32767, "", {}},
      {"32768", BasicType::kLong, 32768, "", {}},
      {"65535", BasicType::kLong, 65535, "", {}},
      {"0x8000", BasicType::kUnsigned, 0x8000, "", {}},
      {"0177777", BasicType::kUnsigned, 0xFFFF, "", {}},
      {"0x7FFF", BasicType::kInt, 0x7FFF, "", {}},
      {"0xFFFFFFFF", BasicType::kUnsignedLong, 0xFFFFFFFF, "", {}},
      {"2147483648", BasicType::kUnsignedLong, 0x80000000, "", {}},
      {"0x10000", BasicType::kLong, 0x10000, "", {}},
      {"65535L", BasicType::kLong, 65535, "", {}},
      {"0x80000000L", BasicType::kUnsignedLong, 0x80000000, "", {}},
      {"5U", BasicType::kUnsigned, 5, "", {}},
      {"5u", BasicType::kUnsigned, 5, "", {}},
      {"70000U", BasicType::kUnsignedLong, 70000, "", {}},
      {"5UL", BasicType::kUnsignedLong, 5, "", {}},
      {"5LU", BasicType::kUnsignedLong, 5, "", {}},
      {"5lu", BasicType::kUnsignedLong, 5, "", {}},
      {"0x1F", BasicType::kInt, 31, "", {}},
      {"0x1f+2", BasicType::kInt, 31, "+2", {}},
      {"017", BasicType::kInt, 15, "", {}},
      {"12)", BasicType::kInt, 12, ")", {}},
      {"08", BasicType::kInt, 0, "8", {kMsgBadOctalDigit}},
      {"0779", BasicType::kInt, 63, "9", {kMsgBadOctalDigit}},
      {"12abc", BasicType::kInt, 12, "abc", {}},
      {"4294967296", BasicType::kInt, 0, "", {}}, // the accumulator wraps at 32 bits
      {"1F", BasicType::kFloat, FloatBits(1.0f), "", {}},
      {"0.5", BasicType::kFloat, FloatBits(0.5f), "", {}},
      {".5", BasicType::kFloat, FloatBits(0.5f), "", {}},
      {"1e5", BasicType::kFloat, FloatBits(1e5f), "", {}},
      {"2.5E-1*", BasicType::kFloat, FloatBits(0.25f), "*", {}},
      {"1.e+2", BasicType::kFloat, FloatBits(100.0f), "", {}},
      {"3.", BasicType::kFloat, FloatBits(3.0f), "", {}},
      {"1e39", BasicType::kFloat, 0, "", {kMsgFloatOutOfRange}},
      {"3.4e38", BasicType::kFloat, 0, "", {kMsgFloatOutOfRange}},
      {"1e-45", BasicType::kFloat, FloatBits(float(1e-45L)), "", {}},
      {"1.000000000000000000000000000000001", BasicType::kFloat, 0, "", {kMsgFloatOutOfRange}},
      // More digits than the text buffer holds still keep the value (modulo 2^32).
      {"123456789012345678901234567890123", BasicType::kUnsignedLong, 0xA64244CB, "", {}},
  };
  // The messages are cleared for each case, so each expectation covers only its own literal.
  for (const LiteralCase &c : cases) {
    reported.Clear();
    Line(c.text);
    ValueRecord v;
    // ASSERT ends the test at the first text that is not taken as a number, before the checks read
    // a record that was never filled.
    ASSERT_TRUE(CompileNumericConstant(v)) << c.text;
    EXPECT_EQ(v.storage, ValueStorage::kConstant) << c.text;
    EXPECT_EQ(int(v.type.Raw()), int(c.type.Raw())) << c.text;
    EXPECT_EQ(v.value, c.value) << c.text;
    // A number is a plain scalar; compare the kLevelArray a string literal gets.
    EXPECT_EQ(v.declarator, 0u) << c.text;
    EXPECT_EQ(Rest(), c.rest) << c.text;
    EXPECT_EQ(reported.Messages(), c.messages) << c.text;
  }
}

TEST_F(ExprLiteralsTest, NoNumberNoConsumption) {
  // A sign is not part of a number and a quote starts a character constant, so none of these texts
  // is read; Rest() equal to the input shows nothing was consumed.
  for (const char *text : {"abc", "+1", "", "'a'"}) {
    Line(text);
    ValueRecord v;
    EXPECT_FALSE(CompileNumericConstant(v)) << text;
    EXPECT_EQ(Rest(), text);
  }
}

TEST_F(ExprLiteralsTest, CharacterConstantsHoldTheirByteZeroExtended) {
  // The byte is zero-extended, so '\377' is 0xFF and not -1. Leading blanks are skipped, an
  // unknown escape such as '\q' yields its own letter, and '\B101' is binary for 5. In "'ab'" the
  // closing quote is expected at b, so "b'" is left. For '\18' the 8 is reported yet still
  // counted: 1*8+8 = 16.
  const LiteralCase cases[] = {
      {"'a'", BasicType::kChar, 'a', "", {}},
      {"  'a' + 1", BasicType::kChar, 'a', " + 1", {}},
      {"'\\n'", BasicType::kChar, 10, "", {}},
      {"'\\a'", BasicType::kChar, 7, "", {}},
      {"'\\v'", BasicType::kChar, 11, "", {}},
      {"'\\q'", BasicType::kChar, 'q', "", {}},
      {"'\\''", BasicType::kChar, '\'', "", {}},
      {"'\\\\'", BasicType::kChar, '\\', "", {}},
      {"'\\101'", BasicType::kChar, 65, "", {}},
      {"'\\0'", BasicType::kChar, 0, "", {}},
      {"'\\377'", BasicType::kChar, 0xFF, "", {}},
      {"'\\x41'", BasicType::kChar, 0x41, "", {}},
      {"'\\xff'", BasicType::kChar, 0xFF, "", {}},
      {"'\\B101'", BasicType::kChar, 5, "", {}},
      {"'\\Q'", BasicType::kChar, 'Q', "", {}},
      {"'('", BasicType::kChar, '(', "", {}},
      {"'\\x'", BasicType::kChar, 'x', "", {kMsgBadHexEscape}},
      {"'\\B2'", BasicType::kChar, 'B', "2'", {kMsgBadBinaryEscape, kMsgCharExpected}},
      {"'ab'", BasicType::kChar, 'a', "b'", {kMsgCharExpected}},
      {"'a", BasicType::kChar, 'a', "", {kMsgCharExpected}},
      {"'\\18'", BasicType::kChar, 8 + 8, "", {kMsgBadOctalDigit}},
  };
  for (const LiteralCase &c : cases) {
    reported.Clear();
    Line(c.text);
    ValueRecord v;
    // CompileLiteral is the general entry point, and it dispatches a quote to the character
    // constant reader.
    ASSERT_TRUE(CompileLiteral(v)) << c.text;
    EXPECT_EQ(v.storage, ValueStorage::kConstant) << c.text;
    EXPECT_EQ(int(v.type.Raw()), int(c.type.Raw())) << c.text;
    EXPECT_EQ(v.value, c.value) << c.text;
    EXPECT_EQ(Rest(), c.rest) << c.text;
    EXPECT_EQ(reported.Messages(), c.messages) << c.text;
  }
}

TEST_F(ExprLiteralsTest, EscapesReadAtMostTheirDigits) {
  // ReadEscapedChar returns a signed 16-bit value, so "\377" comes back as -1 here. "\1011" is
  // octal 1011 = 521, which keeps its low 8 bits as 9. An escape at the end of the line, or an
  // empty line, gives 0.
  struct Case {
    const char *text;
    int16_t value;
    const char *rest;
  } cases[] = {
      {"\\1011", 9, ""},   // four octal digits, kept to 8 bits
      {"\\10112", 9, "2"}, // and no more
      {"\\x414", 0x41, "4"},
      {"\\B111111111", -1, ""}, // a binary escape takes every bit, kept to 8
      {"\\377", -1, ""},
      {"\\", 0, ""},
      {"", 0, ""},
      {"z", 'z', ""},
  };
  for (const Case &c : cases) {
    Line(c.text);
    EXPECT_EQ(ReadEscapedChar(), c.value) << c.text;
    EXPECT_EQ(Rest(), c.rest) << c.text;
  }
}

TEST_F(ExprLiteralsTest, BracketsInsideACharacterConstantAreNotTracked) {
  // The '(' inside the quotes must not raise the open-bracket count, and bracket tracking must be
  // back on once the constant has been read.
  Line("'('");
  const size_t open = OpenBracketCount();
  ValueRecord v;
  ASSERT_TRUE(CompileCharConstant(v));
  EXPECT_EQ(OpenBracketCount(), open);
  EXPECT_FALSE(BracketTrackingDisabled());
}

TEST_F(ExprLiteralsTest, ScannerHelpers) {
  EXPECT_TRUE(IsHexDigitChar('f'));
  EXPECT_TRUE(IsHexDigitChar('F'));
  EXPECT_TRUE(IsHexDigitChar('9'));
  EXPECT_FALSE(IsHexDigitChar('g'));
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_EQ(ToUpperAscii('q'), 'Q');
  // Bytes outside ASCII are returned unchanged.
  EXPECT_EQ(ToUpperAscii(char(0xE4)), char(0xE4));
}

TEST_F(ExprLiteralsTest, StringLiteralsGoIntoThePoolInOrder) {
  // Each literal takes its bytes plus a terminator, one after another: "abc" takes 4 bytes at 0,
  // "a\nb" 4 at 4, "" 1 at 8, "(\"" 3 at 9, and the unclosed "open" 5 at 12. The returned length
  // counts the terminator.
  ResetStringPool(100);
  struct Case {
    const char *text;
    uint16_t length;
    uint16_t offset;
    std::string bytes;
    const char *rest;
  } cases[] = {
      {"\"abc\" + 1", 4, 0, std::string("abc", 4), " + 1"},
      {"  \"a\\nb\"", 4, 4, std::string("a\nb", 4), ""},
      {"\"\"", 1, 8, std::string("", 1), ""},
      {"\"(\\\"\"", 3, 9, std::string("(\"", 3), ""},
      {"\"open", 5, 12, std::string("open", 5), ""},
  };
  for (const Case &c : cases) {
    Line(c.text);
    ValueRecord v;
    const size_t open = OpenBracketCount();
    EXPECT_EQ(CompileStringLiteral(v), c.length) << c.text;
    EXPECT_EQ(OpenBracketCount(), open) << c.text;
    EXPECT_EQ(v.storage, ValueStorage::kStatic) << c.text;
    EXPECT_EQ(v.type, BasicType::kChar) << c.text;
    EXPECT_EQ(v.declarator, kLevelArray) << c.text;
    EXPECT_TRUE(IsStringLiteralSymbol(v.symbol)) << c.text;
    EXPECT_FALSE(v.IsModifiable()) << c.text;
    EXPECT_FALSE(v.IsLvalue()) << c.text;
    EXPECT_EQ(v.length, c.length) << c.text;
    EXPECT_EQ(v.poolOffset, c.offset) << c.text;
    EXPECT_EQ(LastStringLiteral(), c.bytes) << c.text;
    EXPECT_EQ(Rest(), c.rest) << c.text;
  }
  const StringPool &pool = FunctionStringPool();
  // PooledStrings lists each entry as an offset and a length without the terminator, hence {0,3}
  // for "abc".
  EXPECT_EQ(PooledStrings(pool.bytes.data(), pool.count),
            (std::vector<PooledString>{{0, 3}, {4, 3}, {8, 0}, {9, 2}, {12, 4}}));
  EXPECT_TRUE(reported.Messages().empty());
}

TEST_F(ExprLiteralsTest, NoStringNoConsumption) {
  Line("abc");
  ValueRecord v;
  // A return of 0 means no opening quote was found, and the line is left untouched.
  EXPECT_EQ(CompileStringLiteral(v), 0);
  EXPECT_EQ(Rest(), "abc");
}

TEST_F(ExprLiteralsTest, MergingReusesATailOfAPooledString) {
  ResetStringPool(100);
  // With merging on, a literal can reuse any pooled bytes that end in the same text and
  // terminator: "bc" matches "bc\0" inside "xabc\0" at offset 2, so the count stays 5. "xab" has
  // no terminator after its b, so it is appended at 5, bringing the count to 9.
  LiteralPool().merging = true;
  struct Case {
    const char *text;
    uint16_t offset;
    uint16_t used;
  } cases[] = {
      {"\"xabc\"", 0, 5},
      {"\"bc\"", 2, 5},   // the tail, terminator included
      {"\"xab\"", 5, 9},  // a prefix is no match: its terminator is not there
      {"\"xabc\"", 0, 9},
  };
  for (const Case &c : cases) {
    Line(c.text);
    ValueRecord v;
    CompileStringLiteral(v);
    EXPECT_EQ(v.poolOffset, c.offset) << c.text;
    EXPECT_EQ(FunctionStringPool().count, c.used) << c.text;
  }
  // The pool settings are shared state, so merging is turned off for the tests that run later.
  LiteralPool().merging = false;
}

TEST_F(ExprLiteralsTest, AFullPoolCutsTheLiteralAndSaysSoOnce) {
  // With a capacity of 8, "abcd" takes 5 bytes and the later literals are cut, so the count stops
  // at 7. Only one pool-full message is reported across all three literals, and LastStringLiteral
  // still holds the whole "q" with its terminator.
  ResetStringPool(8);
  for (const char *text : {"\"abcd\"", "\"xyz\"", "\"q\""}) {
    Line(text);
    ValueRecord v;
    CompileStringLiteral(v);
  }
  EXPECT_EQ(FunctionStringPool().count, 7);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgStringPoolFull});
  EXPECT_EQ(LastStringLiteral(), std::string("q", 2)) << "the literal itself stays whole";
}

TEST_F(ExprLiteralsTest, DelimitedTextIsCutToItsRoom) {
  struct Case {
    const char *text;
    uint16_t size;
    char delimiter;
    const char *read;
    const char *rest;
    std::vector<unsigned> messages;
  } cases[] = {
      {"abc\" x", 10, '"', "abc", " x", {}},
      {"abcdef\" x", 4, '"', "abc", " x", {kMsgTextTooLong}},
      {"abc\" x", 4, '"', "abc", " x", {}},
      {"a\\tb\"", 10, '"', "a\tb", "", {}},
      {"file.c rest", 20, 0, "file.c", " rest", {}},
      {"unclosed", 20, '"', "unclosed", "", {}},
  };
  for (const Case &c : cases) {
    reported.Clear();
    Line(c.text);
    char buffer[32] = {};
    // The returned pointer is one past the stored terminator.
    const char *end = ReadDelimitedText(buffer, c.size, c.delimiter);
    EXPECT_STREQ(buffer, c.read) << c.text;
    EXPECT_EQ(end, buffer + std::strlen(c.read) + 1) << c.text;
    EXPECT_EQ(Rest(), c.rest) << c.text;
    EXPECT_EQ(reported.Messages(), c.messages) << c.text;
  }
}

} // namespace
} // namespace tsw
