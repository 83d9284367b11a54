#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/langmodule.h"

// The current logical line, where each of its characters stands in the
// source, the cursor every parser reads it with, and the matchers that move
// the cursor over words and tokens. Moves are the cursor's own: nothing else
// holds a pointer into the line.
namespace tsw {

constexpr char kEsc = 27;

// Character classes: one bit per byte, filled by InitCharClasses from the
// language in use. Letters are our own fixed ASCII table, no locale.
enum CharClass : uint32_t {
  kClassLeadByte = 0x01, // begins a double-byte character
  kClassLetter = 0x02,
  kClassDigit = 0x04,
  kClassBlank = 0x08,
  kClassLineEnd = 0x10,
  kClassUnderscore = 0x20,
  kClassPeriod = 0x40,
  kClassIdent = 0x27,
  kClassIdentStart = 0x23,
};
// Each byte gets the first class of the enum's order it belongs to. The
// zero byte ends every line and gets none; only a byte above 127 can begin
// a double-byte character. Without an extra-letter hook every byte above
// 127 and the control bytes C takes for no white space are letters; with
// one, those are letters only where the hook says.
constexpr std::array<uint32_t, 256> MakeCharClasses(const LanguageCharacters &language) {
  constexpr unsigned kLastAscii = 127, kLastControl = 31;
  std::array<uint32_t, 256> classes{};
  for (unsigned c = 1; c < 256; ++c) {
    const bool asciiLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool otherLetter = language.extraLetter ? language.extraLetter(int(c)) != 0
                                                  : c > kLastAscii || (c <= kLastControl && c != '\t' && c != '\n' &&
                                                                       c != '\f' && c != '\r' && c != unsigned(kEsc));
    uint32_t bits = 0;
    if (c > kLastAscii && language.leadByte && language.leadByte(int(c)))
      bits = kClassLeadByte;
    else if (asciiLetter || otherLetter)
      bits = kClassLetter;
    else if (c >= '0' && c <= '9')
      bits = kClassDigit;
    else if (c == ' ' || c == '\t' || c == '\f')
      bits = kClassBlank;
    else if (c == '\n' || c == '\r')
      bits = kClassLineEnd;
    else if (c == '_')
      bits = kClassUnderscore;
    else if (c == '.')
      bits = kClassPeriod;
    classes[c] = bits;
  }
  return classes;
}
namespace cursor_detail {
inline constinit std::array<uint32_t, 256> gCharClasses = MakeCharClasses({});
} // namespace cursor_detail
inline constexpr const std::array<uint32_t, 256> &CharClasses = cursor_detail::gCharClasses;
inline bool IsIdentChar(char c) { return CharClasses[static_cast<unsigned char>(c)] & kClassIdent; }
inline bool IsIdentStart(char c) { return CharClasses[static_cast<unsigned char>(c)] & kClassIdentStart; }
inline bool IsBlankChar(char c) { return CharClasses[static_cast<unsigned char>(c)] & kClassBlank; }
inline bool IsDigitChar(char c) { return CharClasses[static_cast<unsigned char>(c)] & kClassDigit; }
// Identifiers and names are never cut between the two bytes of a
// double-byte character.
inline bool IsLeadByte(char c) { return CharClasses[static_cast<unsigned char>(c)] & kClassLeadByte; }

// The language whose characters InitCharClasses classifies (the compiler's
// assembly sets it; none after a reset).
void SetLanguageCharacters(const LanguageCharacters &language);
void InitCharClasses();

// The current logical line (text and maps), rewritten by macro expansion.
struct LogicalLineBuffer {
  std::string text;
  std::vector<uint16_t> lines;   // 1-based source line of each character
  std::vector<uint16_t> columns; // 1-based source column of each character
  // Characters before this index may be macro text, whose position names
  // the macro rather than where the characters stand in the source.
  size_t expandedEnd = 0;
};

namespace cursor_detail {
// What the cursor reads before the first line is installed.
inline constinit char gNoLine[1] = {};
} // namespace cursor_detail

class SourceCursor {
public:
  // The character at the cursor, and the one `ahead` characters on. The line
  // is terminated: at its end Peek() is 0 and nothing past it is read.
  char Peek() const { return *at_; }
  char PeekAhead(size_t ahead) const { return at_[ahead]; }
  // The text from the cursor to the line's end, for reads that look further.
  const char *Rest() const { return at_; }
  const char *Line() const { return base_; }
  size_t Index() const { return size_t(at_ - base_); }
  bool AtLineStart() const { return at_ == base_; }

  // Steps over characters of the current line without handing them to the
  // bracket checker: a skipped token or a file name is not program text.
  void Advance(size_t n = 1) { at_ += n; }
  char Take() { return *at_++; }
  // Back to `index` on the current line (a point read ahead from).
  void MoveTo(size_t index) { at_ = base_ + index; }
  void MoveToLineEnd() { at_ += std::strlen(at_); }
  void Rewind() { at_ = base_; }
  // The character just passed becomes `c`, and the cursor stands on it.
  void RewriteBehind(char c) { *--at_ = c; }

  // The line sources gave out: what is left is the current line.
  bool EndOfInput() const { return endOfInput_; }
  void SetEndOfInput(bool ended) { endOfInput_ = ended; }
  // Reading stops at the current line's end instead of going on to the
  // next line (a copied argument or clause, an assembly "c" line).
  bool SingleLine() const { return singleLine_; }
  void SetSingleLine(bool on) { singleLine_ = on; }

  // The cursor at the start of `line`, the current line's text.
  void StartLine(char *line) { at_ = base_ = line; }

  void Reset() { *this = SourceCursor(); }

private:
  char *at_ = cursor_detail::gNoLine;
  char *base_ = cursor_detail::gNoLine;
  bool endOfInput_ = false;
  bool singleLine_ = false;
};

namespace cursor_detail {
inline constinit SourceCursor gCursor;
} // namespace cursor_detail

// The one cursor of the compile.
inline SourceCursor &Cursor() { return cursor_detail::gCursor; }

// The logical line in force. The text is terminated; the maps hold one
// entry per character.
LogicalLineBuffer &CurrentLogicalLine();
// Makes `text` (with its maps) the current line, cursor at `cursorIndex`.
void InstallLogicalLine(LogicalLineBuffer line, size_t cursorIndex);
// True while macro text may stand at or after the cursor on this line: the
// source position under the cursor then need not give the same text back
// when it is read again.
bool CursorInExpandedText();

// The source line and column of the character at the cursor.
uint16_t CurrentSourceLine();
uint16_t CurrentSourceColumn();
void SetCurrentSourceFileName(const std::string &name);
const std::string &CurrentSourceFileName();

// Where the line reader last stood in the source: what a position reports
// while the current line holds no character.
struct SourcePoint {
  uint16_t line = 1;
  uint16_t column = 1;
};
namespace cursor_detail {
inline constinit SourcePoint gLastRead;
} // namespace cursor_detail
inline SourcePoint &LastReadPoint() { return cursor_detail::gLastRead; }

// The bracket checker's entry for every consumed character.
using BracketTracker = void (*)(char c, uint16_t line, uint16_t column);
void SetBracketTracker(BracketTracker tracker);
void TrackBracketHook(char c, uint16_t line, uint16_t column);

// Blanks and tabs on the current line; the character after them.
char SkipSpaces();
// The character at the cursor as program text: the bracket checker sees it.
char ConsumeChar();

// True, with the cursor past it, when `word` stands at the cursor (whole
// word when it ends in an identifier character). No blanks are skipped and
// nothing goes to the bracket checker.
bool MatchWordAtInput(std::string_view word);
// 1 when the text stands at the cursor (whole word when it ends in an
// identifier character); each consumed character is passed to the bracket
// checker. No blanks are skipped.
uint16_t MatchKeywordAtCursor(const char *text);
// Most tries fail on their first character, which costs no call here: the
// parser tries dozens of words at every declaration.
inline uint16_t MatchKeyword(const char *text) { return Cursor().Peek() == *text ? MatchKeywordAtCursor(text) : 0; }
// Steps over the identifier, or the run of other characters up to a blank,
// at the cursor.
void SkipToken();

// Identifiers are significant to this many bytes; a name buffer holds one
// more for its terminator.
inline constexpr size_t kIdentifierLength = 32;
inline constexpr size_t kNameBufferSize = kIdentifierLength + 1;

// Reads an identifier at the cursor, keeping its first kIdentifierLength
// bytes and consuming the rest; its kept length.
size_t ReadIdentifier(std::string &name);

// The length of the longest prefix of `text` of at most `limit` bytes that
// ends on a character boundary.
size_t WholeCharacterPrefix(std::string_view text, size_t limit);
// The length of the last character of `text` (0 when empty).
size_t LastCharacterLength(std::string_view text);

// Empties the current line and forgets the position and the file name. The
// language stays: it is the assembly's, not one compile's.
void ResetSourceCursorModule();

} // namespace tsw
