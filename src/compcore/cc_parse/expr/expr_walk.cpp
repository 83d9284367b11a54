#include "compcore/cc_parse/expr/expr_walk.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "foundation/msgnumbers.h"

namespace tsw {

namespace {

constexpr char kBlankLimit = ' ';

} // namespace

ExpressionNestingScope::ExpressionNestingScope() {
  if (Walk().nesting >= kMaxExpressionNesting)
    CompileErrorHere<kMsgExpressionTooDeep>();
  ++Walk().nesting;
}

ExpressionWalk &Walk() {
  static ExpressionWalk walk;
  return walk;
}

char SkipToOperand() {
  if (static_cast<unsigned char>(Cursor().Peek()) <= kBlankLimit)
    SkipBlanksAcrossLines();
  return Cursor().Peek();
}

void ExpectChar(char expected) {
  if (SkipToOperand() == expected)
    ConsumeChar();
  else
    CompileError<kMsgCharExpected>(expected);
}

bool RunTimeCodeAllowed() {
  if (WalkEmitsCode())
    return true;
  Walk().needsCode = true;
  return false;
}

} // namespace tsw
