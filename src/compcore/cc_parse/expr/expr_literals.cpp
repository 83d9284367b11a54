/*
 * Reads numeric and character constants at the cursor into value records, consuming their text.
 * Integer digits build a 32-bit number under an octal, hex or decimal base chosen by a leading 0
 * or 0x. A '.' or 'E' hands the digits read so far to the floating path, which converts the text
 * with strtold. Otherwise a suffix, or the number's size, picks the integer type. A character
 * constant reads one possibly escaped character with bracket tracking switched off. A fault is
 * reported and the parse goes on with a value, so the expression around it still compiles.
 */
#include "compcore/cc_parse/expr/expr_literals.h"

#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "foundation/msgnumbers.h"

#include <cstdlib>
#include <string>

namespace tsw {

namespace {

// The decimal text of a floating constant is converted from a buffer of
// this size; a longer one cannot be converted faithfully.
constexpr size_t kNumericTextBytes = 32;
constexpr long double kFloatMagnitudeLimit = 3e38L;
constexpr long double kFloatNegativeLimit = -3e-38L;
constexpr int kOctalShift = 3;
constexpr int kHexShift = 4;
constexpr uint32_t kDecimalBase = 10;
constexpr uint32_t kHighHalfSignBit = 0x8000;
constexpr uint32_t kIntMax = 0x7FFF;
constexpr int kMaxOctalEscapeDigits = 4;
constexpr int kMaxHexEscapeDigits = 2;
// Subtracted from an upper-case letter, this maps 'A' to 10 and 'F' to 15.
constexpr int kHexLetterOffset = 'A' - 10;

// Brackets inside a character constant are not program text.
class LiteralMode {
public:
  // The previous setting is saved and restored by the destructor, so a nested literal leaves the
  // outer setting as it was.
  LiteralMode() : saved_(BracketTrackingDisabled()) { BracketTrackingDisabled() = true; }
  ~LiteralMode() { BracketTrackingDisabled() = saved_; }
  LiteralMode(const LiteralMode &) = delete;
  LiteralMode &operator=(const LiteralMode &) = delete;

private:
  bool saved_;
};

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsBinaryDigit(char c) { return c == '0' || c == '1'; }

void AppendDigits(std::string &text) {
  while (IsDigitChar(Cursor().Peek()))
    text += ConsumeChar();
}

uint16_t HighHalf(uint32_t n) { return uint16_t(n >> 16); }

// The type of an integer constant without suffix.
TypeCode PlainIntegerType(uint32_t n, bool octalOrHex) {
  // For example, 40000 (0x9C40) exceeds 0x7FFF: written in decimal it becomes long, written as hex
  // or octal unsigned; 0x80000000 has high half 0x8000 and becomes unsigned long.
  if (HighHalf(n) == 0 && (n & 0xFFFF) <= kIntMax)
    return BasicType::kInt;
  if (octalOrHex && HighHalf(n) == 0)
    return BasicType::kUnsigned;
  return HighHalf(n) < kHighHalfSignBit ? BasicType::kLong : BasicType::kUnsignedLong;
}

// The fraction and exponent after the integer digits already in `text`.
void CompileFloatingPart(ValueRecord &value, std::string text) {
  if (Cursor().Peek() == '.') {
    text += ConsumeChar();
    AppendDigits(text);
  }
  if (ToUpperAscii(Cursor().Peek()) == 'E') {
    text += ConsumeChar();
    const char c = Cursor().Peek();
    if (c == '+' || c == '-' || IsDigitChar(c)) {
      text += ConsumeChar();
      AppendDigits(text);
    }
  }
  long double number = 0;
  // Text too long for the buffer is refused before conversion, the same as an out-of-range value.
  bool fits = text.size() < kNumericTextBytes;
  if (fits) {
    number = std::strtold(text.c_str(), nullptr);
    fits = number <= kFloatMagnitudeLimit && number >= kFloatNegativeLimit;
  }
  if (!fits) {
    CompileError<kMsgFloatOutOfRange>();
    // Zero stands in after the error so the expression can be compiled on.
    number = 0;
  }
  value = MakeFloatConstantValue(float(number));
}

int16_t OctalEscape(char first) {
  uint8_t n = uint8_t(first - '0');
  // The first digit counts as one of the four, so at most three more are read; the result is kept
  // in 8 bits, e.g. \101 gives 65.
  for (int digits = 1; digits < kMaxOctalEscapeDigits && IsDigitChar(Cursor().Peek()); ++digits) {
    if (!IsOctalDigit(Cursor().Peek()))
      CompileError<kMsgBadOctalDigit>();
    n = uint8_t(n * 8 + (ConsumeChar() - '0'));
  }
  // Sign-extended through int8_t, so \377 gives -1.
  return int8_t(n);
}

int16_t HexEscape(char x) {
  if (!IsHexDigitChar(Cursor().Peek())) {
    CompileError<kMsgBadHexEscape>();
    // With no hex digit after \x, the error is reported and the escape letter itself is the value.
    return x;
  }
  uint8_t n = 0;
  // At most two digits are taken: \x414 gives 65 and leaves the '4' as the next character.
  for (int digits = 0; digits < kMaxHexEscapeDigits && IsHexDigitChar(Cursor().Peek()); ++digits)
    n = uint8_t(n * 16 + HexDigitValue(ConsumeChar()));
  return int8_t(n);
}

int16_t BinaryEscape(char b) {
  if (!IsBinaryDigit(Cursor().Peek())) {
    CompileError<kMsgBadBinaryEscape>();
    return b;
  }
  uint8_t n = 0;
  // Unlike the other escapes, any number of binary digits is read, keeping the low 8 bits.
  while (IsBinaryDigit(Cursor().Peek()))
    n = uint8_t(n * 2 + (ConsumeChar() - '0'));
  return int8_t(n);
}

// The letters that stand for control characters; every other lower-case
// letter but x stands for itself.
int16_t LetterEscape(char c) {
  switch (c) {
  case 'a': return 7;
  case 'b': return 8;
  case 'f': return 12;
  case 'n': return 10;
  case 'r': return 13;
  case 't': return 9;
  case 'v': return 11;
  default: return int8_t(c);
  }
}

} // namespace

bool IsHexDigitChar(char c) {
  const char u = ToUpperAscii(c);
  return IsDigitChar(c) || (u >= 'A' && u <= 'F');
}

int HexDigitValue(char c) { return IsDigitChar(c) ? c - '0' : ToUpperAscii(c) - kHexLetterOffset; }

char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool CompileLiteral(ValueRecord &value) { return CompileNumericConstant(value) || CompileCharConstant(value); }

bool CompileNumericConstant(ValueRecord &value) {
  if (Cursor().Peek() == '.') {
    CompileFloatingPart(value, "");
    return true;
  }
  if (!IsDigitChar(Cursor().Peek()))
    return false;
  int shift = 0;
  // A leading 0 alone means octal (shift 3), 0x means hex (shift 4); shift 0 means decimal.
  if (Cursor().Peek() == '0') {
    ConsumeChar();
    shift = kOctalShift;
    if (ToUpperAscii(Cursor().Peek()) == 'X') {
      ConsumeChar();
      shift = kHexShift;
    }
  }
  std::string text;
  uint32_t n = 0;
  while (IsHexDigitChar(Cursor().Peek())) {
    const int d = HexDigitValue(Cursor().Peek());
    // A hex letter ends a decimal or octal number, leaving it to be read as a suffix: in "1E5" the
    // loop stops at 'E', which then leads to the floating path.
    if (d > 9 && shift != kHexShift)
      break;
    if (shift == kOctalShift && d > 7) {
      CompileError<kMsgBadOctalDigit>();
      break;
    }
    text += ConsumeChar();
    // For example, "0x1F": n becomes 1, then (1 << 4) + 15 = 31.
    n = shift ? (n << shift) + uint32_t(d) : n * kDecimalBase + uint32_t(d);
  }
  const char suffix = ToUpperAscii(Cursor().Peek());
  if (suffix == '.' || suffix == 'E') {
    CompileFloatingPart(value, text);
    return true;
  }
  TypeCode type;
  if (suffix == 'F') {
    ConsumeChar();
    // An F suffix converts the integer read through int32_t to float, so 5F gives 5.0.
    value = MakeFloatConstantValue(float(int32_t(n)));
    return true;
  }
  if (suffix == 'L') {
    ConsumeChar();
    if (ToUpperAscii(Cursor().Peek()) == 'U') {
      ConsumeChar();
      type = BasicType::kUnsignedLong;
    } else {
      // L alone gives long unless the sign bit of the high half is set.
      type = HighHalf(n) < kHighHalfSignBit ? BasicType::kLong : BasicType::kUnsignedLong;
    }
  } else if (suffix == 'U') {
    ConsumeChar();
    if (ToUpperAscii(Cursor().Peek()) == 'L') {
      ConsumeChar();
      type = BasicType::kUnsignedLong;
    } else {
      type = HighHalf(n) == 0 ? BasicType::kUnsigned : BasicType::kUnsignedLong;
    }
  } else {
    type = PlainIntegerType(n, shift != 0);
  }
  value = {};
  MakeConstantValue(value, type, n);
  return true;
}

int16_t ReadEscapedChar() {
  if (!Cursor().Peek())
    return 0;
  const char c = ConsumeChar();
  if (c != '\\')
    return int8_t(c);
  if (!Cursor().Peek())
    return 0;
  const char e = ConsumeChar();
  if (IsDigitChar(e))
    return OctalEscape(e);
  if (e == 'x' || e == 'X')
    return HexEscape(e);
  // Only an upper-case B starts a binary escape; a lower-case b is the backspace letter escape.
  if (e == 'B')
    return BinaryEscape(e);
  if (e >= 'a' && e <= 'z')
    return LetterEscape(e);
  return int8_t(e);
}

bool CompileCharConstant(ValueRecord &value) {
  SkipBlanksAcrossLines();
  if (Cursor().Peek() != '\'')
    return false;
  LiteralMode literal;
  ConsumeChar();
  // Only one character is read, then the closing quote; if it is missing the error is reported and
  // the value kept.
  value = MakeCharConstantValue(uint8_t(ReadEscapedChar()));
  SkipBlanksAcrossLines();
  if (Cursor().Peek() == '\'')
    ConsumeChar();
  else
    CompileError<kMsgCharExpected>('\'');
  return true;
}

} // namespace tsw
