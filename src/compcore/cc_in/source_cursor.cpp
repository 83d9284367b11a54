#include "compcore/cc_in/source_cursor.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"

namespace tsw {

InputState SourceCursor::Mark() const {
  InputState state;
  state.line = CurrentLogicalLine();
  state.cursor = Index();
  state.endOfInput = endOfInput_;
  state.next = NextLinePosition();
  return state;
}

bool SourceCursor::Restore(const InputState &mark) {
  ForgetPendingInput();
  if (!ResumeAt(mark.next))
    return false;
  InstallLogicalLine(mark.line, mark.cursor);
  endOfInput_ = mark.endOfInput;
  return true;
}

int SkipBlanksAcrossLines() {
  SourceCursor &in = Cursor();
  for (;;) {
    while (in.Peek() && static_cast<unsigned char>(in.Peek()) <= ' ')
      in.Advance();
    if (in.Peek() || in.SingleLine() || in.EndOfInput())
      return 0;
    ProcessConditionalDirective();
    if (in.EndOfInput())
      return 0;
    ProcessDirective();
  }
}

char SkipSpaces() {
  SourceCursor &in = Cursor();
  while (in.Peek() == ' ' || in.Peek() == '\t')
    in.Advance();
  return in.Peek();
}

char NextInputChar() {
  SourceCursor &in = Cursor();
  if (!in.Peek()) {
    if (in.SingleLine() || in.EndOfInput())
      return 0;
    SkipBlanksAcrossLines();
    if (!in.Peek())
      return 0;
  }
  return ConsumeChar();
}

char ConsumeChar() {
  const char c = Cursor().Peek();
  TrackBracketHook(c, CurrentSourceLine(), CurrentSourceColumn());
  return Cursor().Take();
}

bool MatchWordAtInput(std::string_view word) {
  const char *at = Cursor().Rest();
  const size_t n = word.size();
  if (n == 0 || std::strncmp(at, word.data(), n) != 0)
    return false;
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
    while (IsIdentChar(*end))
      ++end;
  } else {
    while (*end && !IsIdentChar(*end) && !IsBlankChar(*end))
      ++end;
    if (IsBlankChar(*end) && end == in.Line())
      ++end;
  }
  in.Advance(size_t(end - in.Rest()));
}

} // namespace tsw
