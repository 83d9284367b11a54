/*
 * Keeps the one current logical line with its per-character source maps, installs lines under the
 * shared cursor, and provides the matchers that move that cursor over blanks, words, keywords,
 * tokens and identifiers. Installing a line points the cursor at the stored buffer's own text, so
 * the cursor is valid only until the next install or reset replaces that string. Position look-ups
 * clamp the cursor index into the maps. Characters consumed as program text, unlike skipped ones,
 * go to the optional bracket tracker with their source position, and the byte-length helpers keep
 * double-byte characters whole when names are cut.
 */
#include "compcore/cc_in/source_cursor.h"

#include <algorithm>

namespace tsw {

namespace {

struct CurrentLineData {
  LogicalLineBuffer line;
  std::string fileName;
  LanguageCharacters language;
};

CurrentLineData gCurrent;
CurrentLineData &State() { return gCurrent; }

} // namespace

LogicalLineBuffer &CurrentLogicalLine() { return State().line; }

bool CursorInExpandedText() { return Cursor().Index() < State().line.expandedEnd; }

void InstallLogicalLine(LogicalLineBuffer line, size_t cursorIndex) {
  State().line = std::move(line);
  // The cursor must take the text of the line now held in State, not of the moved-from parameter;
  // any later change that reallocates that text needs a new install.
  Cursor().StartLine(State().line.text.data());
  // An index past the text lands on the terminator, so Peek() then reads 0.
  Cursor().MoveTo(std::min(cursorIndex, State().line.text.size()));
}

uint16_t CurrentSourceLine() {
  const LogicalLineBuffer &b = State().line;
  if (b.lines.empty())
    return !b.text.empty() ? 1 : (LastReadPoint().line ? LastReadPoint().line : 1);
  size_t i = std::min(Cursor().Index(), b.lines.size() - 1);
  return b.lines[i];
}

uint16_t CurrentSourceColumn() {
  const LogicalLineBuffer &b = State().line;
  if (b.columns.empty())
    return 1;
  size_t i = std::min(Cursor().Index(), b.columns.size() - 1);
  return b.columns[i];
}

void SetCurrentSourceFileName(const std::string &name) { State().fileName = name; }
const std::string &CurrentSourceFileName() { return State().fileName; }

namespace {
BracketTracker gTracker = nullptr;
}
void SetBracketTracker(BracketTracker tracker) { gTracker = tracker; }
void TrackBracketHook(char c, uint16_t line, uint16_t column) {
  if (gTracker)
    gTracker(c, line, column);
}

char SkipSpaces() {
  SourceCursor &in = Cursor();
  while (in.Peek() == ' ' || in.Peek() == '\t')
    in.Advance();
  return in.Peek();
}

char ConsumeChar() {
  const char c = Cursor().Peek();
  TrackBracketHook(c, CurrentSourceLine(), CurrentSourceColumn());
  return Cursor().Take();
}

bool MatchWordAtInput(std::string_view word) {
  const char *at = Cursor().Rest();
  const size_t n = word.size();
  // strncmp stops at the line's terminator, so a word longer than the rest of the line fails
  // without reading past it.
  if (n == 0 || std::strncmp(at, word.data(), n) != 0)
    return false;
  // at[n] exists because n bytes matched; "int" is refused before "integer", while a word ending
  // in punctuation such as "(" needs no boundary.
  if (IsIdentChar(word.back()) && IsIdentChar(at[n]))
    return false;
  Cursor().Advance(n);
  return true;
}

uint16_t MatchKeywordAtCursor(const char *text) {
  SourceCursor &in = Cursor();
  const size_t start = in.Index();
  if (!MatchWordAtInput(text))
    return 0;
  // Only a match hands its characters to the bracket checker, at the source
  // position of the word's first character; most tries fail, and cost no
  // position look-up.
  const size_t end = in.Index();
  in.MoveTo(start);
  const uint16_t line = CurrentSourceLine(), column = CurrentSourceColumn();
  in.MoveTo(end);
  for (size_t at = start; at < end; ++at)
    TrackBracketHook(in.Line()[at], line, uint16_t(column + (at - start)));
  return 1;
}

void SkipToken() {
  SourceCursor &in = Cursor();
  const char *end = in.Rest();
  if (IsIdentChar(*end)) {
    // A trail byte belongs to its character whatever its class: a quote, a
    // backslash or a bracket there starts nothing.
    while (IsIdentChar(*end))
      end += IsLeadByte(*end) && end[1] ? 2 : 1;
  } else {
    while (*end && !IsIdentChar(*end) && !IsBlankChar(*end))
      ++end;
    // Only at the very start of the line is one blank under the cursor stepped over; elsewhere a
    // blank at the cursor leaves the cursor where it is.
    if (IsBlankChar(*end) && end == in.Line())
      ++end;
  }
  in.Advance(size_t(end - in.Rest()));
}

size_t ReadIdentifier(std::string &name) {
  name.clear();
  SourceCursor &in = Cursor();
  if (!IsIdentStart(in.Peek()))
    return 0;
  const char *start = in.Rest();
  while (IsIdentChar(in.Peek())) {
    // A trail byte belongs to its character whatever its class.
    in.Advance(IsLeadByte(in.Peek()) && in.PeekAhead(1) ? 2 : 1);
  }
  std::string_view whole(start, size_t(in.Rest() - start));
  // The cursor is already past the whole identifier; only the kept name is cut, on a character
  // boundary.
  name.assign(whole.substr(0, WholeCharacterPrefix(whole, kIdentifierLength)));
  return name.size();
}

void SetLanguageCharacters(const LanguageCharacters &language) { State().language = language; }
// Takes effect only for the language set before the call; the table stays as built until this runs
// again.
void InitCharClasses() { cursor_detail::gCharClasses = MakeCharClasses(State().language); }

size_t WholeCharacterPrefix(std::string_view text, size_t limit) {
  // No character can be cut when the whole text fits.
  if (text.size() <= limit)
    return text.size();
  size_t kept = 0;
  while (kept < text.size()) {
    // A lead byte that is the text's last byte counts as one byte; with limit 32 and a double-byte
    // character at bytes 31 and 32 (0-based), kept stops at 31.
    size_t step = IsLeadByte(text[kept]) && kept + 1 < text.size() ? 2 : 1;
    if (kept + step > limit)
      break;
    kept += step;
  }
  return kept;
}

size_t LastCharacterLength(std::string_view text) {
  size_t at = 0, last = 0;
  while (at < text.size()) {
    // The same stepping as WholeCharacterPrefix, so both agree on where the last character begins.
    last = IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
    at += last;
  }
  return last;
}

void ResetSourceCursorModule() {
  State().line = {};
  State().fileName.clear();
  LastReadPoint() = SourcePoint();
  Cursor().Reset();
  // The cursor ends on the empty string held in State rather than on the placeholder it had before
  // any line.
  InstallLogicalLine({}, 0);
}

} // namespace tsw
