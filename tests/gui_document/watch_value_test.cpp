/*
 * Checks how a watch record read back from the board is decoded and shown. Record lays out the
 * bytes, DecodeWatchResult turns them into a WatchResult, and WatchValueText, WatchTypeText,
 * QuoteTargetString and FormatWatchLine render it. The status test installs fake message texts
 * with SetMessageTexts and removes them again before it ends, because that setting is shared by
 * every later lookup.
 */
#include "gui/document/watch_value.h"

#include "fakes/fake_texts.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"

#include <gtest/gtest.h>

namespace tsw::gui {
namespace {

// The record as the board's ReturnWatchValue leaves it.
WatchResultBytes Record(uint8_t size, uint8_t type, uint32_t declarator, uint32_t value) {
  // Value-initialised, so every byte not set below stays zero.
  WatchResultBytes b{};
  b[0] = size;
  b[1] = type;
  // Declarator and value are stored low byte first at offsets 2–5 and 6–9. For example, declarator
  // 0x0432 gives b[2] = 0x32 and b[3] = 0x04.
  for (int i = 0; i < 4; ++i) {
    b[2 + i] = uint8_t(declarator >> (8 * i));
    b[6 + i] = uint8_t(value >> (8 * i));
  }
  return b;
}

// Type codes as the decoder reads them. Codes not named here, such as 6, are used below as unknown
// types.
constexpr uint8_t kChar = 1, kInt = 2, kUnsigned = 3, kLong = 4, kUnsignedLong = 5, kFloat = 7, kLabel = 11, kVoid = 12,
                  kStruct = 16;
// Each four-bit field of the declarator word holds one of these kinds, with kConst as a flag
// beside it. The cases below show that the lowest field is the outermost declarator: kArr | kPtr
// << 4 reads "int *[]".
constexpr uint32_t kPtr = 2, kArr = 1, kFn = 3, kConst = 4;

TEST(WatchResult, TheRecordIsReadLowByteFirstAndAWideValueIsNone) {
  // The full 32-bit value is kept here even for an int. Only the text drawn from it later uses the
  // low word.
  const WatchResult r = DecodeWatchResult(Record(2, kInt, 0x0432, 0x8001FFFF));
  EXPECT_EQ(r.size, 2);
  EXPECT_EQ(r.typeCode, kInt);
  EXPECT_EQ(r.declarator, 0x0432u);
  EXPECT_EQ(r.value, 0x8001FFFFu);
  // A structure's record carries its size and whatever bytes: no value.
  EXPECT_EQ(DecodeWatchResult(Record(12, kStruct, 0, 0x12345678)).value, 0u);
  // A four-byte long keeps its value, so the zero above is not a rule for every record.
  EXPECT_EQ(DecodeWatchResult(Record(4, kLong, 0, 0x12345678)).value, 0x12345678u);
}

TEST(WatchResult, ValuesReadAsTheirType) {
  struct Case {
    const char *what;
    uint8_t type;
    uint32_t declarator;
    uint32_t value;
    std::string pointed;
    std::string expected;
  };
  // In the char-pointer case, the quoted "hi\tthere" is 11 columns and is padded with 9 spaces to
  // 20. The bytes after the embedded NUL are never shown.
  const Case cases[] = {
      {"int -1", kInt, 0, 0xFFFF, "", "-1 (0xFFFF)"},
      {"int takes its low word only", kInt, 0, 0xABCD0005, "", "5 (0x0005)"},
      {"unsigned", kUnsigned, 0, 0xFFFF, "", "65535 (0xFFFF)"},
      {"long", kLong, 0, 0xFFFFFFFE, "", "-2 (0xFFFFFFFE)"},
      {"unsigned long", kUnsignedLong, 0, 0xFFFFFFFE, "", "4294967294 (0xFFFFFFFE)"},
      {"float", kFloat, 0, 0x40200000, "", "2.5"},
      {"char 10", kChar, 0, 10, "", "'\\n' (0x0A)"},
      {"char quote", kChar, 0, '\'', "", "'\\'' (0x27)"},
      {"char above 0x7F", kChar, 0, 0xE9, "", "'\\xE9' (0xE9)"},
      {"char control", kChar, 0, 0x01, "", "'\\x01' (0x01)"},
      {"const char", kChar, kConst, 'A', "", "'A' (0x41)"},
      {"char pointer", kChar, kPtr, 0x1234, std::string("hi\tthere\0ignored", 16), "(0x1234) \"hi\\tthere\"         "},
      {"char array is a word", kChar, kArr, 0x2000, "abc", "0x2000"},
      {"char pointer pointer", kChar, kPtr | kPtr << 4, 0x2000, "abc", "0x2000"},
      {"int pointer", kInt, kPtr, 0x2002, "", "0x2002"},
      {"function", kInt, kFn, 0x0100, "", "0x0100"},
      {"void", kVoid, 0, 0, "", ""},
      {"structure", kStruct, 0, 0, "", ""},
      {"structure code above 16", 23, 0, 0, "", ""},
      {"structure pointer", kStruct, kPtr, 0x3000, "", "0x3000"},
      {"label", kLabel, 0, 0x44, "", "????"},
      {"type 6", 6, 0, 1, "", "????"},
  };
  // Every record here has size 2, even for the long cases. Their eight hex digits show that the
  // width is chosen by the type code, not by the size.
  for (const Case &c : cases) {
    const WatchResult r = DecodeWatchResult(Record(2, c.type, c.declarator, c.value));
    EXPECT_EQ(WatchValueText(r, c.pointed), c.expected) << c.what;
  }
}

// With no limit given, quoting stops at the first NUL and closes the quote. Bytes that run out
// without a NUL end in "..." and no closing quote. Quote characters and backslashes are escaped,
// control bytes use their C escapes, and any other byte outside the printable range becomes an
// uppercase \xHH.
TEST(WatchResult, StringsAreQuotedEscapedAndCut) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // A NUL inside a literal would end a string built from a char pointer, so the NUL is made as a
  // one-byte string and appended.
  const std::string nul(1, '\0');
  const Case cases[] = {
      {nul, "\"\""},
      {"a\"b\\c'" + nul, "\"a\\\"b\\\\c\\'\""},
      {"\a\b\t\n\v\f\r" + nul, "\"\\a\\b\\t\\n\\v\\f\\r\""},
      {"\x1b\x7f\x80\xff" + nul, "\"\\x1B\\x7F\\x80\\xFF\""},
      {std::string("ab\0cd", 5), "\"ab\""},
      // No NUL among the bytes read: the string goes on past them.
      {std::string(16, 'x'), "\"" + std::string(16, 'x') + "..."},
      {"", "\"..."},
      // Cut once the text has passed 32 bytes: 33 characters of 64.
      {std::string(64, 'x'), "\"" + std::string(33, 'x') + "..."},
      {std::string(33, 'x') + nul, "\"" + std::string(33, 'x') + "\""},
      // An escape that crosses the limit is kept whole.
      {std::string(32, 'x') + "\n\n", "\"" + std::string(32, 'x') + "\\n..."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(QuoteTargetString(c.bytes), c.expected) << c.expected;
  // A backslash is escaped the same way inside single quotes.
  EXPECT_EQ(QuoteTargetChar('\\'), "'\\\\'");
}

// A char pointer's text has 20 columns: a string that does not fit them is
// cut where an escape ends, and the cut is marked.
TEST(WatchResult, APointedTextFitsItsColumnAndMarksACut) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::string nul(1, '\0');
  // With a limit of 20: 18 bytes fit as 1 + 18 + 1 columns. 19 bytes would need 21, so they are
  // cut to 16 plus "..." (1 + 16 + 3 = 20). Fifteen bytes plus \x01 would need 21 with the closing
  // quote, so the whole escape is dropped rather than split.
  const Case cases[] = {
      {std::string(18, 'y') + nul, "\"" + std::string(18, 'y') + "\""},
      {std::string(19, 'y') + nul, "\"" + std::string(16, 'y') + "..."},
      {std::string(15, 'y') + "\x01" + nul, "\"" + std::string(15, 'y') + "..."},
      {std::string(14, 'y') + "\x01" + nul, "\"" + std::string(14, 'y') + "\\x01\""},
  };
  const WatchResult pointer = DecodeWatchResult(Record(2, kChar, kPtr, 0x1234));
  for (const Case &c : cases) {
    EXPECT_EQ(QuoteTargetString(c.bytes, 20), c.expected);
    // The value text pads the quoted part with spaces to 20 columns after the address. The cut
    // 19-byte case therefore gets no padding, and the 18-byte case none either.
    EXPECT_EQ(WatchValueText(pointer, c.bytes), "(0x1234) " + c.expected + std::string(20 - c.expected.size(), ' '));
  }
}

// A tag names structures, and codes above kStruct (here kStruct + 3) still read as a structure. A
// const pointer ends in "const " with a trailing space. Code 0 is "null", and other unknown codes
// read as "type N".
TEST(WatchResult, TypesNameTheirDeclarators) {
  struct Case {
    uint8_t type;
    uint32_t declarator;
    const char *tag;
    const char *expected;
  };
  const Case cases[] = {
      {kInt, 0, "", "int"},
      {kUnsigned, 0, "", "unsigned int"},
      {kChar, kConst << 0, "", "const char"},
      {kChar, kPtr, "", "char *"},
      {kChar, kPtr | kConst << 4, "", "const char *"},
      {kChar, kPtr | kConst, "", "char * const "},
      {kInt, kArr, "", "int []"},
      {kInt, kArr | kArr << 4, "", "int [][]"},
      {kInt, kPtr | kPtr << 4, "", "int **"},
      {kInt, kArr | kPtr << 4, "", "int *[]"},
      {kInt, kFn, "", "int ()"},
      {kInt, kPtr | kFn << 4, "", "int (*)()"},
      {kStruct, 0, "point", "struct point"},
      {kStruct + 3, kPtr, "point", "struct point *"},
      {kLabel, 0, "", "label"},
      {6, 0, "", "type 6"},
      {0, 0, "", "null"},
  };
  for (const Case &c : cases) {
    // The value plays no part in the type text, so it is zero.
    const WatchResult r = DecodeWatchResult(Record(2, c.type, c.declarator, 0));
    EXPECT_EQ(WatchTypeText(r, c.tag), c.expected) << c.expected;
  }
  // Past eight levels the word has no room: the ninth is never read.
  const WatchResult deep = DecodeWatchResult(Record(2, kInt, 0x22222222, 0));
  // No tag is passed, so the call relies on the parameter's default.
  EXPECT_EQ(WatchTypeText(deep), "int ********");
}

TEST(WatchResult, LinesHoldTheirColumnsAndStatusesTheirTexts) {
  testing::FakeTexts texts({{kMsgWatchNotAvailable, "<not available>"},
                            {kMsgWatchTargetBusy, "<target busy>"},
                            {kMsgAnyLibrary, "<unknown>"}});
  SetMessageTexts(&texts);
  EXPECT_EQ(WatchStatusText(1), "????");
  EXPECT_EQ(WatchStatusText(2), "<not available>");
  EXPECT_EQ(WatchStatusText(3), "<target busy>");
  EXPECT_EQ(WatchStatusText(9), "<unknown>");
  // Cleared because the fake texts are destroyed when the test returns.
  SetMessageTexts(nullptr);

  // The columns are a 30-wide name, a space, a 16-wide type, a space and a 29-wide value: 30 + 1 +
  // 16 + 1 + 29 = 77 characters.
  const std::string line = FormatWatchLine("i", "int", "-1 (0xFFFF)");
  EXPECT_EQ(line, "i" + std::string(29, ' ') + " int" + std::string(13, ' ') + " -1 (0xFFFF)" + std::string(18, ' '));
  const std::string cut = FormatWatchLine(std::string(40, 'e'), std::string(20, 't'), std::string(40, 'v'));
  // Each field that is too long is cut to its column width with no mark, unlike quoted strings.
  EXPECT_EQ(cut, std::string(30, 'e') + " " + std::string(16, 't') + " " + std::string(29, 'v'));
}

} // namespace
} // namespace tsw::gui
