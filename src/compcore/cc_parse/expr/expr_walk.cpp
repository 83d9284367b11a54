/*
 * Holds the one expression walk that all levels share, guards how deeply its levels nest, skips
 * blanks up to the next operand, and ties the last comparison's end to the code save points. A
 * save point pushes the comparison's end and validity, a restore copies the newest entry back, and
 * a discard drops it.
 */
#include "compcore/cc_parse/expr/expr_walk.h"

#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "foundation/msgnumbers.h"

#include <vector>

namespace tsw {

namespace {

constexpr char kBlankLimit = ' ';

struct ComparisonEnd {
  ADDR24 address;
  bool valid;
};

// One entry per save point still open, newest at the back.
std::vector<ComparisonEnd> &SavedComparisonEnds() {
  static std::vector<ComparisonEnd> saved;
  return saved;
}

} // namespace

void RegisterWalkCodeState() {
  SavedComparisonEnds().clear();
  RegisterCodeStateParticipant({CodeStateSide::kCode,
                                [] {
                                  SavedComparisonEnds().push_back({Walk().comparisonEnd, Walk().comparisonEndValid});
                                },
                                [] {
                                  // A restore leaves the entry in place, so the same save point
                                  // can be restored again until it is discarded.
                                  if (SavedComparisonEnds().empty())
                                    return;
                                  Walk().comparisonEnd = SavedComparisonEnds().back().address;
                                  Walk().comparisonEndValid = SavedComparisonEnds().back().valid;
                                },
                                [] {
                                  if (!SavedComparisonEnds().empty())
                                    SavedComparisonEnds().pop_back();
                                }});
}

ExpressionNestingScope::ExpressionNestingScope() {
  if (Walk().nesting >= kMaxExpressionNesting)
    CompileErrorHere<kMsgExpressionTooDeep>();
  // Counted even after the error, so the destructor's decrement keeps the count balanced.
  ++Walk().nesting;
}

ExpressionWalk &Walk() {
  static ExpressionWalk walk;
  return walk;
}

char SkipToOperand() {
  // The unsigned cast keeps bytes above 127 from passing as blanks.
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
  // Marks the expression as no constant.
  Walk().needsCode = true;
  return false;
}

} // namespace tsw
