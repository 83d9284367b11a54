#include "compcore/cc_in/cc_in.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_lines.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace tsw {

uint16_t SourceLanguageMode = kLangC;

namespace {

struct InputData {
  // The line before the current one, kept for its storage: reading a line
  // into it and swapping costs no allocation once the buffers have grown.
  LogicalLineBuffer spare;
  std::optional<LogicalLineBuffer> heldBack;
  // The pending physical line.
  bool pending = false;
  std::string physical;
  size_t index = 0;
  uint16_t keptLine = 0; // 1-based line of the pending physical line
  uint16_t columnBase = 0;
  std::set<std::tuple<std::string, uint16_t, uint16_t>> reportedStrayBytes;
};

// At namespace scope, so that the per-character reader reaches it without a
// guard. Not constinit: not every compiler can evaluate a string's
// constructor as a constant, and nothing reads it during start-up.
InputData gInput;
InputData &State() { return gInput; }

struct SourceChar {
  char c;
  uint16_t line;
  uint16_t column;
  // The physical line has ended (a zero byte within it does not end it).
  bool lineEnd = false;
};

// Reported where the line grew past the limit: the cursor still stands on
// the line before.
[[noreturn, gnu::noinline]] void LineTooLong(uint16_t line, uint16_t column) {
  CompileErrorAt<kMsgLineTooLong>(line, column);
}

// False at the end of the input.
[[gnu::noinline]] bool TakePhysicalLine(InputData &s) {
  std::optional<std::string_view> text = GetNextSourceLine();
  if (!text) {
    Cursor().SetEndOfInput(true);
    return false;
  }
  s.physical.assign(*text);
  const size_t whole = s.physical.size();
  while (!s.physical.empty() && IsBlankChar(s.physical.back()))
    s.physical.pop_back();
  // A lead byte before the blanks keeps the byte after it: its character's.
  if (s.physical.size() < whole && !s.physical.empty() && IsLeadByte(s.physical.back()) &&
      LastCharacterLength(s.physical) == 1)
    s.physical.push_back((*text)[s.physical.size()]);
  s.keptLine = uint16_t(CurrentLine() + 1);
  // Columns are kept in 16 bits: a longer line (blanks and comments make one
  // without filling the logical line) is too long where its column would wrap.
  if (s.physical.size() > std::numeric_limits<uint16_t>::max())
    LineTooLong(s.keptLine, std::numeric_limits<uint16_t>::max());
  s.columnBase = DeliveredLineSkip();
  s.index = 0;
  s.pending = true;
  return true;
}

inline SourceChar NextSourceChar() {
  InputData &s = State();
  if (!s.pending && !TakePhysicalLine(s))
    return {0, LastReadPoint().line, LastReadPoint().column, true};
  const bool lineEnd = s.index >= s.physical.size();
  SourceChar r{lineEnd ? '\0' : s.physical[s.index], s.keptLine, uint16_t(s.columnBase + s.index + 1), lineEnd};
  LastReadPoint() = {r.line, r.column};
  if (lineEnd)
    s.pending = false;
  else
    ++s.index;
  return r;
}

// The most characters a logical line holds: one more is reported where it
// is reached.
constexpr size_t kLogicalLineLimit = kMaxLineBytes / 2 - 2;

inline void Append(LogicalLineBuffer &b, char c, uint16_t line, uint16_t column) {
  if (b.text.size() >= kLogicalLineLimit) [[unlikely]]
    LineTooLong(line, column);
  b.text.push_back(c);
  b.lines.push_back(line);
  b.columns.push_back(column);
}
void Append(LogicalLineBuffer &b, const SourceChar &r) { Append(b, r.c, r.line, r.column); }

// A control byte that C takes for no white space. Program text holds none:
// each is an error where it stands and reads as a blank, so that nothing
// after it is lost. A comment may hold any, a literal any but the zero
// byte, which would end the line for every reader after this one.
constexpr bool IsStrayControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < ' ' ? byte < '\t' || byte > '\r' : byte == 0x7F;
}

// A character the logical-line reader copies as it stands, whatever stands
// next to it.
bool IsPlainSourceChar(char c) {
  return c != '/' && c != '"' && c != '\'' && c != '\\' && c != ';' && !IsBlankChar(c) && !IsStrayControlByte(c);
}

SourceChar Blank(const SourceChar &r) { return {' ', r.line, r.column}; }

// A character read back (the macro expander's look ahead, a statement
// compiled again) is not reported twice.
void ReportStrayByte(InputData &s, const SourceChar &r) {
  if (s.reportedStrayBytes.emplace(CurrentSourceFileName(), r.line, r.column).second)
    CompileErrorAtLine<kMsgStrayControlByte>(r.line, r.column, static_cast<unsigned char>(r.c));
}

SourceChar AsProgramText(InputData &s, const SourceChar &r) {
  if (r.lineEnd || !IsStrayControlByte(r.c))
    return r;
  ReportStrayByte(s, r);
  return Blank(r);
}

SourceChar AsLiteralText(InputData &s, const SourceChar &r) {
  if (r.lineEnd || r.c != 0)
    return r;
  ReportStrayByte(s, r);
  return Blank(r);
}

// The length of the character at `at` of a physical line: a lead byte takes
// the byte after it along, whatever that byte is, but the zero byte.
size_t CharacterLength(const std::string &physical, size_t at) {
  return IsLeadByte(physical[at]) && at + 1 < physical.size() && physical[at + 1] != 0 ? 2 : 1;
}

// Copies the run of plain characters at the pending physical line's cursor
// in one step (most of a line is one) and gives its last character (the
// first byte of a double-byte one), or 0 when none stands there. The run is
// taken only as far as the line has room: the character after that is left
// to the character-by-character copy, which reports it where it is reached,
// and a run of any length costs no more than one line.
char AppendPlainRun(InputData &s, LogicalLineBuffer &b) {
  if (!s.pending || b.text.size() >= kLogicalLineLimit)
    return 0;
  const size_t from = s.index;
  const size_t end = std::min(s.physical.size(), from + (kLogicalLineLimit - b.text.size()));
  size_t to = from, last = from;
  while (to < end && IsPlainSourceChar(s.physical[to])) {
    const size_t length = CharacterLength(s.physical, to);
    if (to + length > end)
      break;
    last = to;
    to += length;
  }
  const size_t n = to - from;
  if (n == 0)
    return 0;
  b.text.append(s.physical, from, n);
  b.lines.insert(b.lines.end(), n, s.keptLine);
  for (size_t i = from; i < to; ++i)
    b.columns.push_back(uint16_t(s.columnBase + i + 1));
  s.index = to;
  LastReadPoint() = {s.keptLine, b.columns.back()};
  return s.physical[last];
}

// The byte after the lead byte just read, when `lead` is one: nothing when
// it is not, or when the physical line ends after it.
std::optional<SourceChar> TrailOf(const SourceChar &lead) {
  InputData &s = State();
  if (lead.lineEnd || !IsLeadByte(lead.c) || s.index >= s.physical.size() || s.physical[s.index] == 0)
    return std::nullopt;
  return NextSourceChar();
}

bool BeginsCLine(const std::string &text) {
  return text.size() >= 1 && (text[0] == 'C' || text[0] == 'c') && (text.size() == 1 || !IsIdentChar(text[1]));
}

// Copies a literal; false when the physical line ended inside it, which ends
// the logical line too.
bool ReadLiteral(InputData &s, LogicalLineBuffer &b, SourceChar quote) {
  Append(b, quote);
  for (;;) {
    SourceChar r = AsLiteralText(s, NextSourceChar());
    if (r.lineEnd)
      return false;
    bool escaped = false;
    if (r.c == '\\') {
      SourceChar next = AsLiteralText(s, NextSourceChar());
      if (next.lineEnd) {
        if (Cursor().EndOfInput())
          return false;
        continue; // a backslash at the line end continues the literal
      }
      Append(b, r);
      r = next;
      escaped = true;
    }
    Append(b, r);
    // A double-byte character is copied whole: its second byte neither
    // escapes nor ends the literal.
    if (std::optional<SourceChar> trail = TrailOf(r)) {
      Append(b, *trail);
      continue;
    }
    if (r.c == quote.c && !escaped)
      return true;
  }
}

} // namespace

void HoldBackLogicalLine(LogicalLineBuffer line) { State().heldBack = std::move(line); }

void ForgetPendingInput() {
  State().heldBack.reset();
  State().pending = false;
}

void ReadLogicalLine() {
  InputData &s = State();
  if (s.heldBack) {
    LogicalLineBuffer held = std::move(*s.heldBack);
    s.heldBack.reset();
    InstallLogicalLine(std::move(held), 0);
    return;
  }
  LogicalLineBuffer &b = s.spare;
  b.text.clear();
  b.lines.clear();
  b.columns.clear();
  b.expandedEnd = 0;
  char previous = ' ';
  for (;;) {
    if (char last = AppendPlainRun(s, b))
      previous = last;
    SourceChar r = AsProgramText(s, NextSourceChar());
    if (r.lineEnd)
      break;
    if (r.c == '/') {
      SourceChar next = AsProgramText(s, NextSourceChar());
      if (next.c == '*') {
        // The bracket checker reports a comment that never closes.
        CheckBracketNesting(kCommentOpen, r.line, r.column);
        Append(b, ' ', next.line, next.column);
        previous = ' ';
        SourceChar last{0, 0, 0};
        for (;;) {
          SourceChar in = NextSourceChar();
          if (in.lineEnd && Cursor().EndOfInput())
            break;
          if (last.c == '*' && in.c == '/') {
            CheckBracketNesting(kCommentClose, last.line, last.column);
            break;
          }
          // The second byte of a double-byte character is no "*" and no "/".
          last = TrailOf(in) ? SourceChar{0, 0, 0} : in;
        }
        continue;
      }
      if (next.c == '/') {
        Append(b, ' ', next.line, next.column);
        while (!NextSourceChar().lineEnd) {
        }
        break;
      }
      Append(b, r);
      if (next.lineEnd)
        break;
      Append(b, next);
      previous = next.c;
      continue;
    }
    if ((r.c == '"' || r.c == '\'') && previous != '\\') {
      if (!ReadLiteral(s, b, r))
        break;
      previous = r.c;
      continue;
    }
    if (r.c == ';' && SourceLanguageMode == kLangAsm && !BeginsCLine(b.text)) {
      while (!NextSourceChar().lineEnd) {
      }
      break;
    }
    if (r.c == '\\') {
      SourceChar next = AsProgramText(s, NextSourceChar());
      if (next.lineEnd) {
        if (Cursor().EndOfInput())
          break;
        continue; // continuation: the next physical line goes on
      }
      Append(b, r);
      Append(b, next);
      previous = next.c;
      continue;
    }
    if (IsBlankChar(r.c)) {
      if (IsBlankChar(previous))
        continue;
      Append(b, ' ', r.line, r.column);
      previous = ' ';
      continue;
    }
    Append(b, r);
    previous = r.c;
    if (std::optional<SourceChar> trail = TrailOf(r))
      Append(b, *trail);
  }
  LogicalLineBuffer &current = CurrentLogicalLine();
  std::swap(current, s.spare);
  Cursor().StartLine(current.text.data());
}

void PlaceInputAfterText(uint16_t line) {
  DiscardCurrentLine();
  LastReadPoint() = {line, 1};
}

void DiscardCurrentLine() {
  LogicalLineBuffer &line = CurrentLogicalLine();
  line.text.clear();
  line.lines.clear();
  line.columns.clear();
  InstallLogicalLine(std::move(line), 0);
}

int32_t ReadConstantValue(ConstantSeverity severity) {
  SkipSpaces();
  const char *at = Cursor().Rest();
  char *end = const_cast<char *>(at);
  unsigned long value = IsIdentStart(*at) ? 0 : std::strtoul(at, &end, 0);
  if (end == at) {
    switch (severity) {
    case ConstantSeverity::kFatal: CompileErrorHere<kMsgNotConstant>();
    case ConstantSeverity::kError: CompileError<kMsgNotConstant>(); break;
    case ConstantSeverity::kTrivialWarning: CompileWarningTrivial<kMsgNotConstant>(); break;
    }
    return 0;
  }
  while (*end == 'L' || *end == 'l' || *end == 'U' || *end == 'u')
    ++end;
  Cursor().Advance(size_t(end - at));
  return int32_t(uint32_t(value));
}

InputState MarkInput() {
  InputState state;
  state.line = CurrentLogicalLine();
  state.cursor = Cursor().Index();
  state.endOfInput = Cursor().EndOfInput();
  state.next = NextLinePosition();
  return state;
}

bool RestoreInput(const InputState &mark) {
  ForgetPendingInput();
  if (!ResumeAt(mark.next))
    return false;
  InstallLogicalLine(mark.line, mark.cursor);
  Cursor().SetEndOfInput(mark.endOfInput);
  return true;
}

void ResetSourceInputModule() {
  State() = InputData();
  ResetDiagnosticRaisers();
  ResetSourceCursorModule();
  SourceLanguageMode = kLangC;
}

} // namespace tsw
