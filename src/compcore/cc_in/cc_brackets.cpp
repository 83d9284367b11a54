/*
 * Keeps one stack of open brackets, comment openings and assembly-block openings, and reports
 * imbalance through the compile's error list. TrackBracket maps a character to its kind and passes
 * it to CheckBracketNesting, which pushes opening kinds and pops for closing ones.
 * ReportUnclosedBrackets drains what remains. The stack can be copied and put back around
 * statement snapshots, and tracking can be switched off while literals are read.
 */
#include "compcore/cc_in/cc_brackets.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_in/diagnostic_raisers.h"
#include "compcore/cc_in/source_cursor.h"
#include "foundation/restext.h"
#include "platform/format.h"

#include <string>

namespace tsw {
namespace {

struct BracketState {
  OpenBrackets stack;
  bool disabled = false;
};

BracketState &State() {
  static BracketState s;
  return s;
}

// An id of 0 marks a kind with no message of its own.
PlainDiagnostic UnmatchedMessage(uint32_t kind) {
  switch (kind) {
  case kOpenBrace: return Plain<kMsgBraceNotClosed>();
  case kCloseBrace: return Plain<kMsgBraceNotOpened>();
  case kOpenSquare: return Plain<kMsgSquareNotClosed>();
  case kCloseSquare: return Plain<kMsgSquareNotOpened>();
  case kOpenParen: return Plain<kMsgParenNotClosed>();
  case kCloseParen: return Plain<kMsgParenNotOpened>();
  case kCommentOpen: return Plain<kMsgCommentNotClosed>();
  case kCommentClose: return Plain<kMsgCommentNotOpened>();
  case kAsmOpen: return Plain<kMsgAsmNotClosed>();
  case kAsmClose: return Plain<kMsgAsmNotOpened>();
  default: return {0};
  }
}

// Only closing kinds have a text; it names the closer in a mismatch message.
const char *ClosingText(uint32_t kind) {
  switch (kind) {
  case kCloseParen: return ")";
  case kCloseBrace: return "}";
  case kCloseSquare: return "]";
  case kCommentClose: return "*/";
  case kAsmClose: return "#endasm";
  default: return "";
  }
}

// Bracket errors are recorded past the record limit. Recording throws in a
// watch compile: the flag must not stay raised for the errors after it.
void RecordBracketError(uint32_t line, uint32_t column, const std::string &text) {
  // A scoped object, so the flag is lowered even when recording throws.
  struct RaisedFlag {
    RaisedFlag() { BracketReportFlag() = true; }
    ~RaisedFlag() { BracketReportFlag() = false; }
  } raised;
  RecordCompileError(static_cast<int>(line), static_cast<int>(column), text);
}

void ReportUnmatched(const MatchBlockInfo &item) {
  PlainDiagnostic message = UnmatchedMessage(item.kind);
  // A kind with no message is reported as an unknown bracket instead.
  if (!message.id) {
    CompileError<kMsgUnknownBracket>();
    return;
  }
  RecordBracketError(item.line, item.column, plat::FormatText(GetResourceString(message.id)));
}

void ReportMismatch(const MatchBlockInfo &top, const MatchBlockInfo &item) {
  RecordBracketError(item.line, item.column,
                     FormatMessage<kMsgMismatch>(ClosingText(item.kind), static_cast<int>(top.line)));
}

} // namespace

void TrackBracket(char c, uint32_t line, uint32_t column) {
  uint32_t kind = 0;
  switch (c) {
  case '{': kind = kOpenBrace; break;
  case '}': kind = kCloseBrace; break;
  case '(': kind = kOpenParen; break;
  case ')': kind = kCloseParen; break;
  case '[': kind = kOpenSquare; break;
  case ']': kind = kCloseSquare; break;
  default: return;
  }
  CheckBracketNesting(kind, line, column);
}

void CheckBracketNesting(uint32_t kind, uint32_t line, uint32_t column) {
  BracketState &s = State();
  // Out-of-range kinds are ignored, and while disabled every kind is ignored.
  if (s.disabled || kind < kOpenBrace || kind > kAsmClose)
    return;
  MatchBlockInfo item{nullptr, line, column, kind};
  // Even kinds open and odd ones close, with each closer one above its opener: kCloseParen 7 pairs
  // with kOpenParen 6.
  if (kind % 2 == 0) {
    s.stack.push_back(item);
    return;
  }
  if (s.stack.empty()) {
    ReportUnmatched(item);
    return;
  }
  MatchBlockInfo top = s.stack.back();
  // The open item is popped even on a mismatch, so the end-of-input drain never reports it a
  // second time.
  s.stack.pop_back();
  if (top.kind == kind - 1)
    return;
  // A watch compile reports the closer as unopened rather than naming the item it met.
  if (WatchCompileFlag())
    ReportUnmatched(item);
  else
    ReportMismatch(top, item);
}

void ReportUnclosedBrackets() {
  BracketState &s = State();
  // Before the language module is loaded there are no texts to report
  // with; the stack is emptied all the same.
  bool haveTexts = *GetResourceString(UnmatchedMessage(kOpenParen).id) != '\0';
  while (!s.stack.empty()) {
    MatchBlockInfo top = s.stack.back();
    s.stack.pop_back();
    if (haveTexts)
      ReportUnmatched(top);
  }
}

bool &BracketTrackingDisabled() { return State().disabled; }
size_t OpenBracketCount() { return State().stack.size(); }

void InstallBracketTracker() {
  // The hook gives 16-bit positions, which are widened here.
  SetBracketTracker([](char c, uint16_t line, uint16_t column) { TrackBracket(c, line, column); });
}

OpenBrackets CopyOpenBrackets() { return State().stack; }
void RestoreOpenBrackets(OpenBrackets items) { State().stack = std::move(items); }

// Empties the stack and re-enables tracking.
void ResetBracketModule() { State() = BracketState(); }

} // namespace tsw
