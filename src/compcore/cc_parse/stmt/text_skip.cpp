/*
 * Skips input up to and past a closing character at bracket depth zero. It passes over quoted
 * constants whole, reads across line ends, and returns false if the input runs out first.
 */
#include "compcore/cc_parse/stmt/text_skip.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"

#include <cstddef>

namespace tsw {

namespace {

bool Opens(char c) { return c == '(' || c == '[' || c == '{'; }
bool Closes(char c) { return c == ')' || c == ']' || c == '}'; }

// A constant's length with its quotes; an unclosed one ends with its line.
size_t QuotedLength(const char *text) {
  const char quote = text[0];
  size_t n = 1;
  while (text[n] && text[n] != quote)
    n += text[n] == '\\' && text[n + 1] ? 2 : 1;
  // The closing quote is counted; the terminating null is not. For example, "ab" gives 4, while an
  // unclosed "ab gives 3.
  return text[n] ? n + 1 : n;
}

} // namespace

bool PassOverBracketedText(char close) {
  int depth = 0;
  for (;;) {
    const char c = Cursor().Peek();
    if (!c) {
      SkipBlanksAcrossLines();
      if (!Cursor().Peek())
        return false;
      continue;
    }
    if (c == '"' || c == '\'') {
      Cursor().Advance(QuotedLength(Cursor().Rest()));
      continue;
    }
    NextInputChar();
    // The close is tested before the depth changes, so a ')' that closes an inner '(' is passed
    // over.
    if (depth == 0 && c == close)
      return true;
    if (Opens(c))
      ++depth;
    else if (Closes(c) && depth > 0)
      --depth;
  }
}

} // namespace tsw
