/*
 * Runs the preprocessor's lines that begin with '#': the conditional groups and a table of other
 * directives. ProcessConditionalDirective reads logical lines and keeps a stack of group states up
 * to kMaxConditionDepth. It returns at the first line that is not a conditional and lies in an
 * active group. ProcessDirective then runs table directives at the cursor and reads on until a
 * line that is not one of them, which it macro-expands. Every part shares one DirectiveState; file
 * hooks record the depth at each file's start, so groups a file leaves open are reported when it
 * ends.
 */
#include "compcore/cc_in/cc_directives.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_directive_targets.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_lines.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_in/cc_placement.h"
#include "compcore/cc_in/cc_pragma.h"
#include "compcore/common/cc_session.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tsw {

namespace {

constexpr size_t kMaxDirectiveMessage = 80;
constexpr const char *kBiosPrefix = "IOP_";
constexpr size_t kPrefixedNameMax = 28;

struct OpenGroup {
  uint16_t line;
  uint16_t column;
};

struct DirectiveState {
  int depth = 0;
  int refused = 0; // #if levels beyond the limit, so their #endif close nothing
  // Indexed by depth, so slot 0 stays unused and depths 1 to kMaxConditionDepth fit.
  std::vector<uint8_t> states = std::vector<uint8_t>(kMaxConditionDepth + 1, 0);
  std::vector<OpenGroup> groups = std::vector<OpenGroup>(kMaxConditionDepth + 1);
  // The depth at the start of each file being read, the innermost file last.
  std::vector<int> fileStartDepths;
};

DirectiveState &State() {
  static DirectiveState s;
  return s;
}

// Outside any group, depth 0, lines count as active.
bool Active() { return State().depth == 0 || State().states[size_t(State().depth)] == kCondActive; }

// A macro comes first, then the BIOS symbols, then the name with kBiosPrefix and at most 28 of its
// characters: "FOO" also tries "IOP_FOO".
bool NameIsDefined(const std::string &name) {
  if (IsMacroDefined(name))
    return true;
  const auto &bios = DirectiveServicesInUse().biosSymbol;
  if (!bios)
    return false;
  if (bios(name))
    return true;
  std::string prefixed = kBiosPrefix + name.substr(0, kPrefixedNameMax);
  return bios(prefixed) != 0;
}

int32_t ReadDirectiveConstant() {
  ExpandDirectiveOperand();
  return ReadDirectiveExpression();
}

// Only the low 16 bits count, so 0x10000 is false.
bool EvaluateCondition() { return (ReadDirectiveConstant() & 0xFFFF) != 0; }

void PushConditionAt(uint8_t state, uint16_t line, uint16_t column) {
  DirectiveState &d = State();
  // Only the first level past the limit is an error; the deeper ones are just counted, and #endif
  // closes them before any real level.
  if (d.refused || d.depth + 1 > kMaxConditionDepth) {
    if (!d.refused)
      CompileError<kMsgNestingTooDeep>();
    ++d.refused;
    return;
  }
  ++d.depth;
  // A group inside an inactive one starts done, so none of its branches can become active.
  bool outerActive = d.depth == 1 || d.states[size_t(d.depth - 1)] == kCondActive;
  d.states[size_t(d.depth)] = outerActive ? state : uint8_t(kCondDone);
  d.groups[size_t(d.depth)] = {line, column};
}

void ReportDirectiveMessage(int kind) {
  ExpandDirectiveOperand();
  SkipSpaces();
  std::string text;
  // An opening quote is skipped; the text stops at the closing quote, the line's end or 80
  // characters.
  if (Cursor().Peek() == '"')
    Cursor().Advance();
  while (Cursor().Peek() && Cursor().Peek() != '"' && text.size() < kMaxDirectiveMessage)
    text.push_back(Cursor().Take());
  SkipToLineEnd();
  // Kind 0 is an error, 1 and 2 are warnings of level 1 and 0, and anything else is fatal.
  switch (kind) {
  case 0: RaiseError(CurrentSourceLine(), CurrentSourceColumn(), text); break;
  case 1:
  case 2: RaiseWarning(kind == 1 ? 1 : 0, text); break;
  default: RaiseFatal(CurrentSourceLine(), CurrentSourceColumn(), text);
  }
}

void UseDirective() {
  ExpandDirectiveOperand();
  SkipSpaces();
  if (Cursor().Peek() == '"')
    Cursor().Advance();
  std::string name;
  // At most 260 characters are read, and trailing blanks are trimmed below.
  while (Cursor().Peek() && Cursor().Peek() != '"' && name.size() < 260)
    name.push_back(Cursor().Take());
  while (!name.empty() && IsBlankChar(name.back()))
    name.pop_back();
  SkipToLineEnd();
  // A BIOS compile also registers the name, upper-cased, as a BIOS library; the headers are pushed
  // under the name as written.
  if (BiosCompileFlag()) {
    std::string upper = name;
    for (char &c : upper)
      c = char(std::toupper(static_cast<unsigned char>(c)));
    AddBiosLibrary(upper);
  }
  PushLibraryHeaders(name);
}

int32_t DirectiveNumber() {
  int32_t value = ReadDirectiveConstant();
  SkipToLineEnd();
  return value;
}

void KillDirective() {
  // Reads a comma-separated list; a name is passed on only when it is non-empty, shorter than
  // kMaxKillName and a handler is installed.
  for (;;) {
    // A long list goes on on the next lines.
    SkipBlanksAcrossLines();
    std::string name;
    while (Cursor().Peek() && Cursor().Peek() != ',' && !IsBlankChar(Cursor().Peek()))
      name.push_back(Cursor().Take());
    if (!name.empty() && name.size() < kMaxKillName && DirectiveServicesInUse().killBiosSymbol)
      DirectiveServicesInUse().killBiosSymbol(name);
    SkipSpaces();
    if (Cursor().Peek() != ',')
      break;
    Cursor().Advance();
  }
  SkipToLineEnd();
}

void UndefDirective() {
  SkipSpaces();
  std::string name;
  // Without an identifier nothing is undefined and an error is raised.
  if (!ReadIdentifier(name))
    CompileError<kMsgIdentifierExpected>();
  else
    UndefineMacro(name);
}

void SetDefaultBits(uint32_t bits, bool on) {
  uint32_t &defaults = Attributes().directiveDefaults;
  defaults = on ? defaults | bits : defaults & ~bits;
}

void FunctnumDirective() {
  int32_t value = DirectiveNumber();
  // The counter is set one below the number given: "#functnum 5" sets 4.
  if (DirectiveServicesInUse().setFunctionCounter)
    DirectiveServicesInUse().setFunctionCounter(value - 1);
}

enum DirectiveFlags : uint8_t {
  kReadsOn = 0,
  kReturnsAfter = 1, // the line after it is left for the caller to read
  kCorvidOnly = 2,   // on other targets the line passes on like any other
};

struct DirectiveEntry {
  const char *word;
  void (*run)();
  uint8_t flags;
};

// Tried in this order, each as a whole word.
const DirectiveEntry kDirectives[] = {
    {"#undef", UndefDirective, kReturnsAfter},
    {"#pragma", PragmaDirective, kReadsOn},
    {"#include", [] { CompileError<kMsgIncludeRefused>(); }, kReadsOn},
    {"#use", UseDirective, kReadsOn},
    {"#define", DefineDirective, kReadsOn},
    {"#error", [] { ReportDirectiveMessage(0); }, kReadsOn},
    {"#warns", [] { ReportDirectiveMessage(1); }, kReadsOn},
    {"#warnt", [] { ReportDirectiveMessage(2); }, kReadsOn},
    {"#fatal", [] { ReportDirectiveMessage(3); }, kReadsOn},
    {"#useix", [] { SetDefaultBits(kAttrUseIx, true); }, kReadsOn},
    {"#nouseix", [] { SetDefaultBits(kAttrUseIx, false); }, kReadsOn},
    {"#linenum", [] { SetLineNumberOfNextLine(uint16_t(DirectiveNumber())); }, kReadsOn},
    {"#functnum", FunctnumDirective, kReadsOn},
    {"#funcchain", FuncChainDirective, kReadsOn},
    {"#makechain", MakeChainDirective, kReadsOn},
    {"#KILL", KillDirective, kReadsOn},
    {"#debug", [] { SetDebugAttributes(Attributes().directiveDefaults, true); }, kReadsOn},
    {"#nodebug", [] { SetDebugAttributes(Attributes().directiveDefaults, false); }, kReadsOn},
    {"#step", [] { SetDefaultBits(kAttrStep, true); }, kReadsOn},
    {"#nostep", [] { SetDefaultBits(kAttrStep, false); }, kReadsOn},
    {"#memmap",
     [] {
       // The operand is macro-expanded before MemmapDirective reads it with the directive
       // expression reader it is handed.
       ExpandDirectiveOperand();
       MemmapDirective(ReadDirectiveExpression);
     },
     kReadsOn},
    {"#class",
     [] {
       ExpandDirectiveOperand();
       ClassDirective();
     },
     kReadsOn},
    {"#corg", CorgDirective, kReadsOn},
    {"#dorg", DorgDirective, kReadsOn},
    {"#rcodorg", [] { SegmentOriginDirective(OriginCache::kRootCode); }, kCorvidOnly},
    {"#xcodorg", [] { SegmentOriginDirective(OriginCache::kXmemCode); }, kCorvidOnly},
    {"#wcodorg", [] { SegmentOriginDirective(OriginCache::kWatchCode); }, kCorvidOnly},
    {"#rconorg", [] { SegmentOriginDirective(OriginCache::kRootConstant); }, kCorvidOnly},
    {"#rvarorg", [] { SegmentOriginDirective(OriginCache::kRootVariable); }, kCorvidOnly},
    {"#wvarorg", [] { SegmentOriginDirective(OriginCache::kWatchVariable); }, kCorvidOnly},
    {"#KILLALL", [] { EnableBiosSymbolTable(false); }, kReadsOn},
    {"#NOKILLALL", [] { EnableBiosSymbolTable(true); }, kReadsOn},
};

// Carries out the directive at the cursor; null when it is not one of ours.
const DirectiveEntry *DoDirective() {
  // On other targets the entries flagged kCorvidOnly are skipped, so their lines come back as not
  // ours and pass on as text.
  const bool corvid = CodeGen().TargetCpu() == tsw::TargetCpu::Corvid;
  for (const DirectiveEntry &entry : kDirectives) {
    if ((entry.flags & kCorvidOnly) && !corvid)
      continue;
    if (MatchWordAtInput(entry.word)) {
      entry.run();
      return &entry;
    }
  }
  return nullptr;
}

} // namespace

int ConditionDepth() { return State().depth; }

void PushCondition(uint8_t state) { PushConditionAt(state, CurrentSourceLine(), CurrentSourceColumn()); }

void ProcessConditionalDirective() {
  DirectiveState &d = State();
  for (;;) {
    ReadLogicalLine();
    // The input has ended with nothing left on the line.
    if (Cursor().EndOfInput() && !Cursor().Line()[0])
      return;
    while (IsBlankChar(Cursor().Peek()))
      Cursor().Advance();
    // A line that is not a directive is returned when its group is active and dropped when it is
    // not.
    if (Cursor().Peek() != '#') {
      if (Active())
        return;
      continue;
    }
    uint16_t line = CurrentSourceLine(), column = CurrentSourceColumn();
    bool ifndef = MatchWordAtInput("#ifndef");
    if (ifndef || MatchWordAtInput("#ifdef")) {
      // #ifdef of a defined name and #ifndef of an undefined one push 1, the other cases 2; a
      // missing identifier counts as undefined.
      uint8_t kind = ifndef ? 1 : 2;
      SkipSpaces();
      std::string name;
      if (ReadIdentifier(name) && NameIsDefined(name))
        kind = kind == 1 ? 2 : 1;
      PushConditionAt(kind, line, column);
      continue;
    }
    if (MatchWordAtInput("#if")) {
      // Inside a skipped or refused group the expression is not read; the group is pushed as done
      // (or counted as refused).
      if (Active() && !d.refused)
        PushConditionAt(EvaluateCondition() ? kCondActive : kCondWaiting, line, column);
      else
        PushConditionAt(kCondDone, line, column);
      continue;
    }
    // At depth 0 any other directive, a stray #else included, is left for the caller.
    if (d.depth == 0 && !d.refused) {
      Cursor().Rewind();
      return;
    }
    uint8_t &top = d.states[size_t(d.depth)];
    if (MatchWordAtInput("#else")) {
      if (!d.refused)
        top = top == kCondActive ? kCondDone : (top == kCondWaiting ? kCondActive : kCondDone);
      continue;
    }
    if (MatchWordAtInput("#elif")) {
      if (d.refused)
        continue;
      // Once a branch has run the group is done; only a waiting group evaluates its #elif.
      if (top == kCondActive)
        top = kCondDone;
      else if (top == kCondWaiting)
        top = EvaluateCondition() ? kCondActive : kCondWaiting;
      continue;
    }
    if (MatchWordAtInput("#endif")) {
      // Refused levels are closed before real ones.
      if (d.refused)
        --d.refused;
      else if (d.depth)
        --d.depth;
      continue;
    }
    // Other directives in an active group go back to the caller; in a skipped group they are
    // dropped.
    if (Active()) {
      Cursor().Rewind();
      return;
    }
  }
}

void ProcessDirective() {
  for (;;) {
    // Starts from the line's beginning, since a failed word match may have moved the cursor.
    Cursor().Rewind();
    while (IsBlankChar(Cursor().Peek()))
      Cursor().Advance();
    if (Cursor().Peek() != '#') {
      ExpandMacros();
      return;
    }
    const DirectiveEntry *done = DoDirective();
    if (!done) {
      // A '#' line not in the table is rewound and expanded like any other text.
      Cursor().Rewind();
      ExpandMacros();
      return;
    }
    // Only #undef stops here, leaving the next line to the caller.
    if (done->flags & kReturnsAfter)
      return;
    // The next line goes through the conditionals first, so a skipped group's directives are never
    // run.
    ReadNextLineAndRewind();
    if (Cursor().EndOfInput() && !Cursor().Line()[0])
      return;
  }
}

void ReadNextLineAndRewind() {
  ProcessConditionalDirective();
  Cursor().Rewind();
}

int SkipBlanksAcrossLines() {
  SourceCursor &in = Cursor();
  for (;;) {
    // Every character up to and including a space counts as blank here.
    while (in.Peek() && static_cast<unsigned char>(in.Peek()) <= ' ')
      in.Advance();
    // Stops at the first character, or when no more lines may be read; otherwise the next line is
    // pulled through the conditionals and directives. It always returns 0.
    if (in.Peek() || in.SingleLine() || in.EndOfInput())
      return 0;
    ProcessConditionalDirective();
    if (in.EndOfInput())
      return 0;
    ProcessDirective();
  }
}

char NextInputChar() {
  SourceCursor &in = Cursor();
  if (!in.Peek()) {
    // In single-line mode or at the end of input, 0 marks the end.
    if (in.SingleLine() || in.EndOfInput())
      return 0;
    SkipBlanksAcrossLines();
    if (!in.Peek())
      return 0;
  }
  return ConsumeChar();
}

void InstallConditionalFileHooks() {
  SourceFileHooks hooks;
  hooks.onBegin = [](const std::string &) { State().fileStartDepths.push_back(State().depth); };
  hooks.onEnd = [](const std::string &) {
    DirectiveState &d = State();
    int start = 0;
    if (!d.fileStartDepths.empty()) {
      start = d.fileStartDepths.back();
      d.fileStartDepths.pop_back();
    }
    // groups[start + 1] is the outermost group opened in this file: a file started at depth 1 and
    // ending at 3 reports the group at slot 2 and drops back to depth 1.
    if (d.depth > start) {
      const OpenGroup &g = d.groups[size_t(start + 1)];
      CompileErrorAtLine<kMsgUnclosedConditional>(g.line, g.column);
      d.depth = start;
    }
    // Refused levels never outlive the file that opened them.
    d.refused = 0;
  };
  SetSourceFileHooks(std::move(hooks));
}

// Puts back depth 0, empty states and no file depths.
void ResetDirectivesModule() { State() = DirectiveState(); }

} // namespace tsw
