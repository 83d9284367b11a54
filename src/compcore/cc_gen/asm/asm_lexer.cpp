/*
 * Splits one assembler line into tokens on demand. Next skips blanks and reads one number, name,
 * string or operator character into the current token, and yields an end token at the end of the
 * line, at ";" or at a line break. A name that matches a mnemonic for the lexer's CPU gets the
 * mnemonic's class as its code, while sizeof becomes a number through the reader installed by
 * SetAsmSizeofReader. Peek and Seek save or reset the position, so handlers can look ahead and
 * read operands again. Errors are placed at the token's offset plus the line's first column, plus
 * one.
 */
#include "compcore/cc_gen/asm/asm_lexer.h"

#include "compcore/cc_in/cc_in.h"
#include "foundation/msgnumbers.h"

#include <cctype>
#include <cstdlib>

namespace tsw::assembler {
namespace {

SizeofReader &InstalledSizeofReader() {
  // A function-local static; it stays empty until SetAsmSizeofReader installs a reader.
  static SizeofReader reader;
  return reader;
}

// Names are the C compiler's, by the language's character classes, and may
// also hold "@".
bool IsNameStart(char c) { return IsIdentStart(c) || c == '@'; }
bool IsNameChar(char c) { return IsIdentChar(c) || c == '@'; }

// The length of the character at `at`: a lead byte takes the byte after it
// along, whatever that byte is.
size_t CharacterLength(std::string_view line, size_t at) {
  // A lead byte in the last position counts as one byte, so reading never passes the end of the
  // line.
  return IsLeadByte(line[at]) && at + 1 < line.size() ? 2 : 1;
}

// Characters that stand for themselves: operators, punctuation and the
// statement separator.
constexpr std::string_view kOperatorChars = "+-*/%&|^~<>()[],:'`$=!#";

bool AllDigitsOf(std::string_view digits, int base) {
  if (digits.empty())
    return false;
  for (char c : digits) {
    // Digits are worth 0-9 and the letters a-f 10-15; anything else is worth 99, so every base
    // rejects it. Empty text is never a number.
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : std::isxdigit(static_cast<unsigned char>(c))
                      ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                      : 99;
    if (v >= base)
      return false;
  }
  return true;
}

std::optional<uint32_t> ParseDigits(std::string_view digits, int base) {
  if (!AllDigitsOf(digits, base))
    return std::nullopt;
  return static_cast<uint32_t>(std::strtoul(std::string(digits).c_str(), nullptr, base));
}

// The spelling of a number: "0x" prefix or "h" suffix hexadecimal, "b"
// suffix binary, otherwise C's rules (a leading 0 is octal).
std::optional<uint32_t> ParseNumberText(std::string_view text) {
  // The forms are tried in order: 0x prefix, h suffix, b suffix, leading 0, decimal. "0ffh" is
  // 255, "1010b" is 10 and "017" is 15. "1b" fails as binary and then as decimal, so a hex number
  // ending in b needs the h or 0x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return ParseDigits(text.substr(2), 16);
  const char last = text.back();
  if (text.size() > 1 && (last == 'h' || last == 'H'))
    return ParseDigits(text.substr(0, text.size() - 1), 16);
  if (text.size() > 1 && (last == 'b' || last == 'B'))
    if (auto binary = ParseDigits(text.substr(0, text.size() - 1), 2))
      return binary;
  // A lone "0" is too short for octal and is read as decimal. "09" fails as octal.
  if (text.size() > 1 && text[0] == '0')
    return ParseDigits(text.substr(1), 8);
  return ParseDigits(text, 10);
}

} // namespace

void SetAsmSizeofReader(SizeofReader reader) { InstalledSizeofReader() = std::move(reader); }

void AsmErrorAt(PlainDiagnostic message, uint16_t column) {
  // Columns are counted from zero here, and the diagnostic is given one more.
  CompileErrorAt(CurrentSourceLine(), static_cast<uint16_t>(column + 1), message);
}

AsmLexer::AsmLexer(std::string_view line, AsmCpu cpu, uint16_t firstColumn)
    : line_(line), cpu_(cpu), firstColumn_(firstColumn) {}

void AsmLexer::Fail(PlainDiagnostic message) const {
  // The token's offset in the line plus firstColumn_ gives its column in the source line.
  AsmErrorAt(message, static_cast<uint16_t>(firstColumn_ + token_.start));
}

void AsmLexer::FailAt(PlainDiagnostic message, uint16_t tokenStart) const {
  AsmErrorAt(message, static_cast<uint16_t>(firstColumn_ + tokenStart));
}

// Reads the following token and then restores both the position and the current token, so nothing
// is consumed; only the code is returned.
uint16_t AsmLexer::Peek() {
  const size_t position = position_;
  const AsmToken current = token_;
  const uint16_t code = Next().code;
  position_ = position;
  token_ = current;
  return code;
}

void AsmLexer::Seek(size_t position) {
  // Next runs at once, so the token at the new position is current.
  position_ = position;
  Next();
}

const AsmToken &AsmLexer::Next() {
  while (position_ < line_.size() && (line_[position_] == ' ' || line_[position_] == '\t'))
    ++position_;
  token_ = AsmToken{};
  token_.start = static_cast<uint16_t>(position_);
  // ";", a line break or the end of the line all end the statement's tokens.
  if (position_ >= line_.size() || line_[position_] == ';' || line_[position_] == '\n' || line_[position_] == '\r') {
    token_.code = kTokEnd;
    return token_;
  }
  const unsigned char c = static_cast<unsigned char>(line_[position_]);
  if (std::isdigit(c))
    ReadNumber();
  else if (IsNameStart(char(c)))
    ReadName();
  else if (c == '"')
    ReadString();
  else if (kOperatorChars.find(static_cast<char>(c)) != std::string_view::npos) {
    // An operator token's code is the character itself. "<<" and ">>" keep their first character's
    // code and differ only in the text.
    token_.code = c;
    token_.text = std::string(1, static_cast<char>(c));
    ++position_;
    // The shifts are two characters; one alone is reported by the evaluator.
    if ((c == '<' || c == '>') && position_ < line_.size() && line_[position_] == static_cast<char>(c)) {
      token_.text += static_cast<char>(c);
      ++position_;
    }
  } else {
    Fail(Plain<kMsgInvalidCharacter>());
  }
  return token_;
}

void AsmLexer::ReadNumber() {
  size_t end = position_;
  // Every letter and digit is taken, so the h, b and L suffixes are part of the token's text.
  while (end < line_.size() && std::isalnum(static_cast<unsigned char>(line_[end])))
    ++end;
  std::string_view text = line_.substr(position_, end - position_);
  position_ = end;
  token_.code = kTokNumber;
  token_.text = std::string(text);
  // A trailing L is dropped with a warning before the value is parsed: "10L" is 10, though the
  // text keeps the L.
  if (text.size() > 1 && (text.back() == 'L' || text.back() == 'l')) {
    CompileWarningTrivial<kMsgDemotion>();
    text.remove_suffix(1);
  }
  const std::optional<uint32_t> value = ParseNumberText(text);
  if (!value)
    Fail(Plain<kMsgInvalidCharacter>());
  token_.value = static_cast<int32_t>(*value);
}

void AsmLexer::ReadName() {
  size_t end = position_;
  while (end < line_.size() && IsNameChar(line_[end]))
    end += CharacterLength(line_, end);
  token_.text = std::string(line_.substr(position_, end - position_));
  position_ = end;
  // sizeof becomes a number token holding what the installed reader returns for the rest of the
  // line. With no reader, or no result, the error is placed at the name.
  if (token_.text == "sizeof") {
    std::optional<int32_t> size;
    if (const SizeofReader &reader = InstalledSizeofReader())
      size = reader(line_, position_);
    if (!size)
      CompileErrorAt<kMsgAsmSizeofOperand>(CurrentSourceLine(), static_cast<uint16_t>(firstColumn_ + token_.start + 1));
    token_.code = kTokNumber;
    token_.value = *size;
    return;
  }
  token_.mnemonic = FindMnemonic(cpu_, token_.text);
  // A mnemonic name's token code is the mnemonic's class, which handlers compare against.
  token_.code = token_.mnemonic ? uint16_t{token_.mnemonic->mnemonicClass} : uint16_t{kTokName};
}

void AsmLexer::ReadString() {
  ++position_;
  token_.code = kTokString;
  while (position_ < line_.size() && line_[position_] != '"') {
    // A double-byte character is copied whole: its second byte neither
    // escapes nor ends the string.
    if (const size_t length = CharacterLength(line_, position_); length > 1) {
      token_.text += line_.substr(position_, length);
      position_ += length;
      continue;
    }
    char c = line_[position_++];
    // A backslash takes the next character: \n, \t, \r and \0 become control bytes, and every
    // other character stands for itself.
    if (c == '\\' && position_ < line_.size()) {
      c = line_[position_++];
      switch (c) {
      case 'n': c = '\n'; break;
      case 't': c = '\t'; break;
      case 'r': c = '\r'; break;
      case '0': c = '\0'; break;
      default: break; // "\\", "\"" and any other character stand for themselves
      }
    }
    token_.text += c;
  }
  // A string with no closing quote is reported. The position then steps past the closing quote.
  if (position_ >= line_.size())
    Fail(Plain<kMsgStringNotClosed>());
  ++position_;
}

} // namespace tsw::assembler
