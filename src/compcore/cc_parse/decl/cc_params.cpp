/*
 * Parses a function's parameters in two forms: the prototype list after "(" and the old-style
 * declarations between ")" and "{". One static ParameterNames record is shared by all these
 * functions. It holds the names of a names-only list, the old-style declarations kept back until
 * all are read, and a counter for the generated names of unnamed parameters. ParseParameterList
 * clears the listed and held entries before filling the listed names; ParseOldStyleParameters
 * reads the declarations and then enters them in list order. The unnamed counter outlives
 * ForgetParameterNames and is cleared only by ResetParameterNames.
 */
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

// An old-style parameter's declaration as parsed, entered once the last
// one is read.
struct HeldParameter {
  DeclaratorState declarator;
  TypeCode baseType;
  int16_t storageClass = kClassAutoLocal;
};

struct ParameterNames {
  // Names of an old-style parameter list, which its declarations must use.
  std::vector<std::string> listed;
  std::vector<HeldParameter> held;
  // Counts every generated name; ForgetParameterNames leaves it, so names stay distinct across
  // functions.
  uint32_t unnamed = 0;
};

ParameterNames &State() {
  static ParameterNames p;
  return p;
}

// Base-26 digits, lowest first. The counter is incremented before use, so the first name is
// "___b"; 26 gives "ab", since 26 % 26 = 0 gives 'a' and 26 / 26 = 1 gives 'b'.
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
    // The last sharing qualifier wins, "register" is accepted and dropped, and "const" is reported
    // while the loop goes on.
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

// The parameter's type; a misspelt one, once told, stands as int.
TypeCode ParameterBaseType() {
  const TypeCode type = ParseBaseTypeOrTypedef();
  // The unknown-name check runs only when no type was parsed; if it matches nothing, kNone goes
  // back and the caller takes the word as a plain name.
  return type == BasicType::kNone && PassOverUnknownTypeName() ? TypeCode(BasicType::kInt) : type;
}

} // namespace

bool IsOldStyleParameterName(const std::string &name) {
  const std::vector<std::string> &names = State().listed;
  return std::find(names.begin(), names.end(), name) != names.end();
}

void ForgetParameterNames() {
  State().listed.clear();
  State().held.clear();
}

void HoldOldStyleParameter(TypeCode baseType, int16_t storageClass) {
  std::vector<HeldParameter> &held = State().held;
  const DeclaratorState &s = Declarator();
  // A repeated name is reported and the first declaration is kept.
  if (std::any_of(held.begin(), held.end(), [&](const HeldParameter &p) { return p.declarator.name == s.name; }))
    CompileError<kMsgRedeclared>(s.name);
  else
    held.push_back({s, baseType, storageClass});
}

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
    // The declarator state persists between parameters, so each one starts without the previous
    // one's qualifier or const flag.
    s.memberQualifier = kQualifierNone;
    s.constFlag = false;
    ParseParameterQualifiers();
    if (SkipAndMatch("...")) {
      StatementState().variableArguments = true;
      result = 1;
    } else if (!IsIdentStart(Cursor().Peek())) {
      SkipAndMatch(")");
      return result;
    } else if (TypeCode baseType = ParameterBaseType(); baseType != BasicType::kNone) {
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
      // The result counts typed parameters, and a plain void adds none: "(int a, char b)" gives
      // max(-1,1)+1 = 2, then 2+1 = 3, while "(void)" gives 1.
      result = std::max(result, 1) + (plainVoid ? 0 : 1);
    } else if (typed) {
      CompileWarningTrivial<kMsgUntypedAfterTyped>();
      DeclareDeclarators(BasicType::kInt, kClassAutoLocal, kLevelPrototypeParameters, false);
    } else {
      std::string name;
      ReadIdentifier(name);
      // A names-only entry gives no type here; its old-style declaration or the int default comes
      // later.
      State().listed.push_back(name);
      untyped = true;
      result = 0;
    }
    if (SkipAndMatch(","))
      continue;
    // ")" is consumed, but ";" and "{" are left for the caller.
    if (MatchKeyword(")") || Cursor().Peek() == ';' || Cursor().Peek() == '{')
      return result;
    CompileError<kMsgExpected>("','");
    return result;
  }
}

namespace {

// The parameters lie in the order the list names them, whatever order
// their declarations take: the caller pushes them in that order, and the
// prototype the definition leaves lists them so. A listed name never
// declared is an int.
void EnterOldStyleParameters() {
  ParameterNames &p = State();
  for (const std::string &name : p.listed) {
    // A held declaration whose name is not in the list is never found here and is dropped by the
    // clear below.
    const auto held =
        std::find_if(p.held.begin(), p.held.end(), [&](const HeldParameter &h) { return h.declarator.name == name; });
    if (held != p.held.end()) {
      // EnterParameter reads the declarator state, so the held state is copied back in whole.
      Declarator() = held->declarator;
      EnterParameter(held->baseType, held->storageClass);
    } else {
      Declarator() = DeclaratorState{};
      Declarator().name = name;
      EnterParameter(BasicType::kInt, kClassAutoLocal);
    }
  }
  p.held.clear();
}

} // namespace

int ParseOldStyleParameters() {
  DeclaratorState &s = Declarator();
  int read = 0;
  for (;;) {
    SkipBlanksAcrossLines();
    // Declarations stop at the end of input or at a directive line.
    if (Cursor().EndOfInput() || Cursor().Peek() == '#')
      break;
    s.memberQualifier = kQualifierNone;
    s.constFlag = false;
    ParseParameterQualifiers();
    TypeCode baseType = ParameterBaseType();
    // Text that starts no type, such as the "{" of the body, ends the declarations.
    if (baseType == BasicType::kNone)
      break;
    if (SkipAndMatch("const"))
      CompileError<kMsgConstNotAllowed>();
    DeclareDeclarators(baseType, kClassAutoLocal, kLevelOldStyleParameters, false);
    ExpectSemicolon();
    // This is a flag for any declaration read, not a count.
    read = 1;
  }
  EnterOldStyleParameters();
  return read;
}

// Unlike ForgetParameterNames, this also zeroes the unnamed counter.
void ResetParameterNames() { State() = ParameterNames{}; }

} // namespace tsw
