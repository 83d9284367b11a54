#include "compcore/cc_parse/stmt/stmt_input.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "foundation/msgnumbers.h"

namespace tsw {

// A statement read from one line alone (a "c" line of assembly) has nothing
// after that line's end.
bool AtEndOfInput() { return (Cursor().EndOfInput() || Cursor().SingleLine()) && (Cursor().Peek() == '\0'); }

bool AtStatementEnd() {
  SkipBlanksAcrossLines();
  return Cursor().Peek() == ';' || Cursor().Peek() == '\0';
}

void ErrorCharExpected(char expected) { CompileError<kMsgCharExpected>(expected); }

void ExpectStatementSemicolon() { ExpectStatementChar(';'); }

bool SkipBlanksAndMatchChar(char c) {
  SkipBlanksAcrossLines();
  const char text[2] = {c, '\0'};
  return MatchKeyword(text) != 0;
}

bool ExpectStatementChar(char c) {
  if (SkipBlanksAndMatchChar(c))
    return true;
  ErrorCharExpected(c);
  return false;
}

bool SkipBlanksAndMatchKeyword(const char *keyword) {
  SkipBlanksAcrossLines();
  return MatchKeyword(keyword) != 0;
}

} // namespace tsw
