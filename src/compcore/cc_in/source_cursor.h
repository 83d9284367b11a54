#pragma once

#include "compcore/cc_in/cc_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The cursor every parser reads the current logical line with, and the
// matchers that move it over words and tokens. Moves are the cursor's own:
// nothing else holds a pointer into the line.
namespace tsw {

// The current logical line (text and maps), rewritten by macro expansion.
struct LogicalLineBuffer {
  std::string text;
  std::vector<uint16_t> lines;   // 1-based source line of each character
  std::vector<uint16_t> columns; // 1-based source column of each character
  // Characters before this index may be macro text, whose position names
  // the macro rather than where the characters stand in the source.
  size_t expandedEnd = 0;
};

// The input state a statement snapshot or a loop's re-read of its condition
// returns to: the logical line with the cursor, and where the line source
// goes on after it.
struct InputState {
  LogicalLineBuffer line;
  size_t cursor = 0;
  bool endOfInput = false;
  SourcePosition next;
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

  // The whole input state, and going back to it; false when the line
  // source cannot be positioned back.
  InputState Mark() const;
  bool Restore(const InputState &mark);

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

// Blanks and line ends up to the next character of program text, reading
// further lines (and their directives) unless the reading is held to one
// line or the input has ended.
int SkipBlanksAcrossLines();
// Blanks and tabs on the current line; the character after them.
char SkipSpaces();
// The character at the cursor, handed to the bracket checker, after reading
// on to the next line when this one is used up; 0 when nothing is left.
char NextInputChar();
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

} // namespace tsw
