#include "compcore/cc_parse/decl/cc_params.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_parse/grammar_entries.h"
#include "compcore/cc_parse/stmt/stmt_state.h"

#include <algorithm>
#include <vector>

namespace tsw {

namespace {

constexpr uint32_t kLetterDigits = 26;
constexpr char kUnnamedPrefix[] = "___";

struct ParameterNames {
  // Names of an old-style parameter list, which its declarations must use.
  std::vector<std::string> listed;
  uint32_t unnamed = 0;
};

ParameterNames &State() {
  static ParameterNames p;
  return p;
}

std::string Letters(uint32_t value) {
  std::string text;
  do {
    text.push_back(char('a' + value % kLetterDigits));
    value /= kLetterDigits;
  } while (value);
  return text;
}

// "shared", "protected" and "register" before a parameter's type.
void ParseParameterQualifiers() {
  DeclaratorState &s = Declarator();
  for (;;) {
    SkipBlanksAcrossLines();
    if (uint8_t qualifier = MatchMemberQualifier())
      s.memberQualifier = qualifier;
    else if (MatchKeyword("register"))
      continue;
    else if (MatchKeyword("const"))
      CompileError<kMsgConstNotAllowed>();
    else
      return;
  }
}

} // namespace

bool IsOldStyleParameterName(const std::string &name) {
  const std::vector<std::string> &names = State().listed;
  return std::find(names.begin(), names.end(), name) != names.end();
}

void ForgetParameterNames() { State().listed.clear(); }

std::string NextUnnamedParameterName() { return kUnnamedPrefix + Letters(++State().unnamed); }

uint32_t UnnamedParameterCount() { return State().unnamed; }

// parameter-list = [ parameter { "," parameter } ] ")"
// parameter      = "..." | { qualifier } base-type declarator | name
int ParseParameterList() {
  DeclaratorState &s = Declarator();
  ForgetParameterNames();
  int result = -1;
  bool typed = false, untyped = false, voidSeen = false, voidWarned = false;
  int parameters = 0;
  for (;;) {
    s.memberQualifier = kQualifierNone;
    s.constFlag = false;
    ParseParameterQualifiers();
    if (SkipAndMatch("...")) {
      StatementState().variableArguments = true;
      result = 1;
    } else if (!IsIdentStart(Cursor().Peek())) {
      SkipAndMatch(")");
      return result;
    } else if (TypeCode baseType = ParseBaseTypeOrTypedef(); baseType != BasicType::kNone) {
      if (SkipAndMatch("const"))
        CompileError<kMsgConstNotAllowed>();
      if (untyped)
        CompileWarningTrivial<kMsgTypedAfterUntyped>();
      typed = true;
      DeclareDeclarators(baseType, kClassAutoLocal, kLevelPrototypeParameters, false);
      // "void" stands alone: beside other parameters it is a mistake.
      const bool plainVoid = IsPlainVoidDeclarator(baseType);
      if (!voidWarned && ((plainVoid && parameters > 0) || voidSeen)) {
        CompileWarningTrivial<kMsgVoidParameter>();
        voidWarned = true;
      }
      voidSeen = voidSeen || plainVoid;
      ++parameters;
      result = std::max(result, 1) + (plainVoid ? 0 : 1);
    } else if (typed) {
      CompileWarningTrivial<kMsgUntypedAfterTyped>();
      DeclareDeclarators(BasicType::kInt, kClassAutoLocal, kLevelPrototypeParameters, false);
    } else {
      std::string name;
      ReadIdentifier(name);
      State().listed.push_back(name);
      untyped = true;
      result = 0;
    }
    if (SkipAndMatch(","))
      continue;
    if (MatchKeyword(")") || Cursor().Peek() == ';' || Cursor().Peek() == '{')
      return result;
    CompileError<kMsgExpected>("','");
    return result;
  }
}

int ParseOldStyleParameters() {
  DeclaratorState &s = Declarator();
  int read = 0;
  for (;;) {
    SkipBlanksAcrossLines();
    if (Cursor().EndOfInput() || Cursor().Peek() == '#')
      return read;
    s.memberQualifier = kQualifierNone;
    s.constFlag = false;
    ParseParameterQualifiers();
    TypeCode baseType = ParseBaseTypeOrTypedef();
    if (baseType == BasicType::kNone)
      return read;
    if (SkipAndMatch("const"))
      CompileError<kMsgConstNotAllowed>();
    DeclareDeclarators(baseType, kClassAutoLocal, kLevelOldStyleParameters, false);
    ExpectSemicolon();
    read = 1;
  }
}

void ResetParameterNames() { State() = ParameterNames{}; }

} // namespace tsw
