/*
 * Parses a function description text: its first token names the expected function, and the rest
 * falls into sections opened by the SYNTAX, DESCRIPTION, PARAMETERn, RETURN VALUE and KEY WORDS
 * keywords. A scanner with one token of look-ahead feeds the parser, and while tokens are
 * consumed, capture slots append their text to strings and stop slots turn chosen tokens into a
 * ParseFuncException. The SYNTAX section is read as a C-like declaration by recursive Declaration,
 * Declarator and ParameterList calls, filling the return type, name, parameters and variadic flag.
 * Run catches each error, records its message, resets the parser and goes on with the next token.
 * WrapLines separately expands tabs and wraps lines to a width.
 */
#include "gui/document/function_description.h"

#include "compcore/cc_in/cc_in.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tsw {
namespace {

// Token codes; a single punctuation character is its own code.
enum : uint32_t {
  // Codes start at 128 so no token clashes with a single punctuation character's own code.
  kEllipsis = 128,
  kIdentifier = 129,
  kNumber = 130,
  kSyntaxKey = 131,
  kDescriptionKey = 132,
  kParameterKey = 133,
  kReturnValueKey = 134,
  kKeyWordsKey = 135,
  kWhite = 136,
  kOther = 137,
  kEnd = 138,
  // Marks an empty look-ahead slot.
  kNoToken = 139,
};

struct Token {
  uint32_t code = kNoToken;
  std::string text;
};

struct SectionFormat {
  uint32_t code;
  const char *format; // as sscanf would match it: a blank takes any white space
};
// Tried in order at the start of every identifier; a match turns the identifier into one key token
// spanning the keyword and the white space after it, so "PARAMETER 2: x" yields the key "PARAMETER
// 2: ". A keyword inside a longer word, as in "xSYNTAX:", is never matched.
constexpr SectionFormat kSections[] = {
    {kSyntaxKey, "SYNTAX: "},        {kDescriptionKey, "DESCRIPTION: "},
    {kParameterKey, "PARAMETER#: "}, {kReturnValueKey, "RETURN VALUE: "},
    {kKeyWordsKey, "KEY WORDS: "},
};
// Relies on the five key codes being consecutive.
constexpr bool IsSectionKey(uint32_t code) { return code >= kSyntaxKey && code <= kKeyWordsKey; }

bool IsCSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLeadOfTwo(char c) { return CharClasses[static_cast<unsigned char>(c)] & kClassLeadByte; }
bool IsWhite(char c) { return CharClasses[static_cast<unsigned char>(c)] & (kClassBlank | kClassLineEnd); }

// The length `format` matches at the start of `text`, as sscanf reads it:
// a blank takes any run of white space (or none), '#' an unsigned number
// (white space and a sign before it allowed), other characters themselves.
std::optional<size_t> MatchFormat(std::string_view text, const char *format) {
  // Example: "SYNTAX:int" against "SYNTAX: " matches 7 bytes, the blank taking no white space.
  size_t at = 0;
  for (const char *f = format; *f; ++f) {
    if (*f == ' ') {
      while (at < text.size() && IsCSpace(text[at]))
        ++at;
    } else if (*f == '#') {
      while (at < text.size() && IsCSpace(text[at]))
        ++at;
      if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
      size_t digits = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
      if (at == digits)
        return std::nullopt;
    } else {
      if (at >= text.size() || text[at] != *f)
        return std::nullopt;
      ++at;
    }
  }
  return at;
}

// The n of a "PARAMETERn:" keyword; 0 when it is not a plain number.
size_t ParameterNumber(std::string_view keyword) {
  // Only text of a kParameterKey token reaches here, so it always starts with PARAMETER; a '-'
  // sign finds no digit and gives 0, which Run ignores.
  size_t at = std::string_view("PARAMETER").size();
  while (at < keyword.size() && IsCSpace(keyword[at]))
    ++at;
  if (at < keyword.size() && keyword[at] == '+')
    ++at;
  size_t n = 0;
  for (; at < keyword.size() && std::isdigit(static_cast<unsigned char>(keyword[at])); ++at) {
    n = n * 10 + static_cast<size_t>(keyword[at] - '0');
    // Stopping once n passes the bound also keeps the accumulation from overflowing.
    if (n > FuncParameter::kDescriptionSize) // far beyond any parameter count
      return 0;
  }
  return n;
}

struct ParseFuncException {
  uint16_t message;
};

// One parsed declaration.
struct DeclPac {
  std::string text;
  std::string name;
  uint16_t identifiers = 0;
  uint16_t pointers = 0;
  size_t nameStart = 0;
};

std::string_view TrimWhite(std::string_view s) {
  while (!s.empty() && IsWhite(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back()))
    s.remove_suffix(1);
  return s;
}

// Used to take back the text of a token captured before it was known to end the construct.
void CutSuffix(std::string &text, std::string_view tail) {
  if (text.size() >= tail.size() && std::string_view(text).substr(text.size() - tail.size()) == tail)
    text.resize(text.size() - tail.size());
}

} // namespace

class FuncDescParser {
public:
  FuncDescParser(std::string_view text, FuncDescription &out) : text_(text), out_(out) {}
  void Run();

private:
  // At most seven captures and seven stops; pushes beyond that are only counted in the Ignored
  // fields, and pops take those first, so nested push and pop pairs stay balanced.
  static constexpr size_t kMaxSlots = 7;
  // Parentheses nest at most this deep in a declaration; deeper is an error
  // rather than a recursion without bound.
  static constexpr int kMaxNesting = 64;

  struct Capture {
    bool active;
    // active is cleared while a parameter list is read so its tokens stay out of the enclosing
    // declaration's text.
    std::string *target;
  };
  struct Stop {
    uint32_t code;
    uint16_t message;
  };

  // Scanner.
  Token RawToken();
  void Next();
  void PutBack(const Token *replacement = nullptr);
  void PushStop(uint32_t code, uint16_t message);
  void PopStop();
  void PushCapture(std::string *target);
  void PopCapture();
  void ResetState();
  [[noreturn]] static void Fail() { throw ParseFuncException{FuncDescription::kSyntaxError}; }

  // Parser.
  void Syntax();
  std::string SectionText();
  void Declaration(DeclPac &decl);
  void Declarator(DeclPac &decl, bool outermost, int nesting);
  void ParameterList();

  std::string_view text_;
  FuncDescription &out_;
  size_t pos_ = 0;
  Token previous_, current_, lookAhead_;
  bool skipWhite_ = true;
  std::array<Capture, kMaxSlots> captures_{};
  size_t captureCount_ = 0, capturesIgnored_ = 0;
  std::array<Stop, kMaxSlots> stops_{};
  size_t stopCount_ = 0, stopsIgnored_ = 0;

  std::string expectedName_;
  bool functionNameSeen_ = false;
  size_t parametersFound_ = 0;
  int declarationDepth_ = 0;
  int listDepth_ = 0;
};

// Never fails: past the end it returns kEnd each time without moving pos_. Exactly three dots make
// an ellipsis, two or four are kOther, and a two-byte character stays whole unless it is the
// text's last byte.
Token FuncDescParser::RawToken() {
  std::string_view rest = text_.substr(pos_);
  Token token;
  if (rest.empty()) {
    token.code = kEnd;
  } else if (IsWhite(rest[0])) {
    token = {kWhite, std::string(1, rest[0])};
  } else if (IsIdentStart(rest[0])) {
    size_t n = 1;
    while (n < rest.size() && IsIdentChar(rest[n]))
      ++n;
    token = {kIdentifier, std::string(rest.substr(0, n))};
    for (const SectionFormat &section : kSections) {
      if (std::optional<size_t> length = MatchFormat(rest, section.format)) {
        token = {section.code, std::string(rest.substr(0, *length))};
        break;
      }
    }
  } else if (std::string_view("*&[]();,").find(rest[0]) != std::string_view::npos) {
    token = {static_cast<uint32_t>(static_cast<unsigned char>(rest[0])), std::string(1, rest[0])};
  } else if (rest[0] == '.') {
    size_t n = rest.find_first_not_of('.');
    n = n == std::string_view::npos ? rest.size() : n;
    token = {n == 3 ? kEllipsis : kOther, std::string(rest.substr(0, n))};
  } else if (IsDigitChar(rest[0])) {
    size_t n = 1;
    while (n < rest.size() && IsDigitChar(rest[n]))
      ++n;
    token = {kNumber, std::string(rest.substr(0, n))};
  } else {
    size_t n = IsLeadOfTwo(rest[0]) && rest.size() > 1 ? 2 : 1;
    token = {kOther, std::string(rest.substr(0, n))};
  }
  pos_ += token.text.size();
  return token;
}

// Skipped white tokens still reach the captures, so captured syntax keeps its spacing; stops are
// checked only against the token finally kept.
void FuncDescParser::Next() {
  previous_ = std::move(current_);
  do {
    if (lookAhead_.code != kNoToken) {
      current_ = std::move(lookAhead_);
      lookAhead_ = Token{};
    } else {
      current_ = RawToken();
    }
    for (size_t i = 0; i < captureCount_; ++i)
      if (captures_[i].active)
        *captures_[i].target += current_.text;
  } while (skipWhite_ && current_.code == kWhite);
  for (size_t i = 0; i < stopCount_; ++i)
    if (stops_[i].code == current_.code)
      throw ParseFuncException{stops_[i].message};
}

// Only one token can wait: a second PutBack before the next Next does nothing. The token's text
// leaves every active capture, so it is captured once when read again; current_ becomes the
// replacement, or else the previous token.
void FuncDescParser::PutBack(const Token *replacement) {
  if (lookAhead_.code != kNoToken)
    return;
  for (size_t i = 0; i < captureCount_; ++i)
    if (captures_[i].active)
      CutSuffix(*captures_[i].target, current_.text);
  lookAhead_ = std::move(current_);
  current_ = replacement ? *replacement : previous_;
}

void FuncDescParser::PushStop(uint32_t code, uint16_t message) {
  if (stopCount_ < kMaxSlots)
    stops_[stopCount_++] = {code, message};
  else
    ++stopsIgnored_;
}

void FuncDescParser::PopStop() {
  if (stopsIgnored_ > 0)
    --stopsIgnored_;
  else if (stopCount_ > 0)
    --stopCount_;
}

void FuncDescParser::PushCapture(std::string *target) {
  if (captureCount_ < kMaxSlots)
    captures_[captureCount_++] = {true, target};
  else
    ++capturesIgnored_;
}

void FuncDescParser::PopCapture() {
  if (capturesIgnored_ > 0)
    --capturesIgnored_;
  else if (captureCount_ > 0)
    --captureCount_;
}

// After an error all nesting, slots and white skipping start afresh; expectedName_ and
// functionNameSeen_ are kept.
void FuncDescParser::ResetState() {
  parametersFound_ = 0;
  declarationDepth_ = 0;
  listDepth_ = 0;
  stopCount_ = stopsIgnored_ = 0;
  captureCount_ = capturesIgnored_ = 0;
  skipWhite_ = true;
}

void FuncDescParser::Run() {
  Next();
  // The text's first token is the name the syntax declares, used to tell the function's own
  // parameter list apart.
  expectedName_ = current_.text;
  for (;;) {
    try {
      Next();
      switch (current_.code) {
      // Tokens outside a known section are skipped.
      case kEnd: return;
      case kSyntaxKey: Syntax(); break;
      case kDescriptionKey: out_.description_ = SectionText(); break;
      case kReturnValueKey: out_.returnValue_ = SectionText(); break;
      case kKeyWordsKey: out_.keyWords_ = SectionText(); break;
      case kParameterKey: {
        size_t n = ParameterNumber(current_.text);
        std::string text = SectionText();
        // A description is kept only for a parameter the syntax found: PARAMETER3 with two
        // parameters is dropped.
        if (n >= 1 && n <= parametersFound_ && n <= out_.parameters_.size())
          out_.parameters_[n - 1].description = text.substr(0, FuncParameter::kDescriptionSize);
        break;
      }
      default: break;
      }
    } catch (const ParseFuncException &e) {
      // Only the last error's message survives; the token that raised it is put back so the next
      // section key still opens its section.
      out_.error_ = e.message;
      ResetState();
      PutBack();
    }
  }
}

// White space inside the section is kept and trailing white space trimmed; leading blanks were
// already taken by the key token. The next key or the end is put back for Run.
std::string FuncDescParser::SectionText() {
  skipWhite_ = false;
  std::string text;
  for (;;) {
    Next();
    if (IsSectionKey(current_.code) || current_.code == kEnd) {
      PutBack();
      break;
    }
    text += current_.text;
  }
  skipWhite_ = true;
  size_t end = text.size();
  while (end > 0 && IsWhite(text[end - 1]))
    --end;
  text.resize(end);
  return text;
}

// The stops make a declaration running into the next section or the end a syntax error; Declarator
// pops five of these six when the function's own parameter list closes, and this pops the
// remaining one.
void FuncDescParser::Syntax() {
  std::string syntax;
  PushCapture(&syntax);
  for (uint32_t code = kSyntaxKey; code <= kKeyWordsKey; ++code)
    PushStop(code, FuncDescription::kSyntaxError);
  PushStop(kEnd, FuncDescription::kSyntaxError);

  DeclPac function;
  Declaration(function);
  out_.returnType_ = function.text;
  out_.name_ = function.name;

  PopStop();
  PopCapture();
  // The token that ended the declaration goes back to Run.
  PutBack();
  out_.syntax_ = syntax;
}

// Example: "char *name," captures "char *name,"; the comma is cut, two identifiers leave the text
// up to nameStart 6, and trimming gives type "char *" with name "name".
void FuncDescParser::Declaration(DeclPac &decl) {
  bool outermost = declarationDepth_++ == 0;
  PushCapture(&decl.text);
  Next();
  Declarator(decl, outermost, 0);
  PopCapture();
  --declarationDepth_;
  CutSuffix(decl.text, current_.text);

  // A single identifier is the function's name when outermost, so its type is int; in a parameter,
  // as in "f(int)", it is the type and no name is kept.
  if (decl.identifiers == 1) {
    if (outermost)
      decl.text = "int"; // a function declared without a type
    else
      decl.name.clear(); // the one word was the type
  } else {
    decl.text.resize(std::min(decl.nameStart, decl.text.size()));
  }
  decl.text = std::string(TrimWhite(decl.text));
}

void FuncDescParser::Declarator(DeclPac &decl, bool outermost, int nesting) {
  // Deeper nesting than kMaxNesting is a syntax error.
  if (nesting > kMaxNesting)
    Fail();
  for (bool more = true; more;) {
    more = false;
    while (current_.code == '*') {
      ++decl.pointers;
      Next();
    }
    if (current_.code == '(') {
      Next();
      Declarator(decl, false, nesting + 1);
      Next(); // the closing parenthesis
    } else if (current_.code == kIdentifier) {
      if (current_.text == "struct" || current_.text == "union" || current_.text == "enum")
        Next(); // the tag names the type
      decl.name = current_.text;
      decl.nameStart = decl.text.size() >= current_.text.size() ? decl.text.size() - current_.text.size() : 0;
      ++decl.identifiers;
      if (decl.name == expectedName_)
        functionNameSeen_ = true;
      Next();
      // A '(' after a name continues the declarator only inside a parameter list or while the
      // expected function name has not appeared; otherwise it opens the list handled below.
      more = current_.code == kIdentifier || current_.code == '*' ||
             (current_.code == '(' && (listDepth_ > 0 || !functionNameSeen_));
    } else if (current_.code == kEllipsis) {
      out_.variadic_ = true;
      Next();
    }
  }

  if (current_.code == '(') {
    // The declaration's own capture, unless it found no free slot.
    size_t slot = capturesIgnored_ == 0 && captureCount_ > 0 ? captureCount_ - 1 : kMaxSlots;
    // Only the outermost declaration's first list is the function's; its captured "(" is removed,
    // while a nested list's "(" is closed with ')' to stay balanced.
    bool functionList = outermost && listDepth_ == 0;
    if (functionList)
      CutSuffix(decl.text, "(");
    if (slot < kMaxSlots)
      captures_[slot].active = false;
    ++listDepth_;
    ParameterList();
    --listDepth_;
    if (slot < kMaxSlots)
      captures_[slot].active = true;
    if (functionList) {
      // Drops the five stops above the SYNTAX one that Syntax pushed.
      for (int i = 0; i < 5; ++i)
        PopStop();
    } else {
      decl.text += ')';
    }
    if (current_.code != ')')
      Fail();
    Next();
  }
  if (current_.code == '[') {
    // Brackets are skipped up to the first ']', without nesting; reaching the end is a syntax
    // error.
    while (current_.code != ']') {
      if (current_.code == kEnd)
        Fail();
      Next();
    }
    Next();
  }
}

void FuncDescParser::ParameterList() {
  // Tokens are skipped up to the first ')', so a parenthesis inside such a list ends it early.
  if (listDepth_ > 1) { // a function-pointer parameter's own list is skipped
    while (current_.code != ')') {
      Next();
      if (current_.code == kEnd)
        Fail();
    }
    return;
  }
  while (current_.code != ')') {
    if (current_.code == kEnd)
      Fail();
    DeclPac param;
    Declaration(param);
    // An empty parameter or a plain void ends the list, so "f(void)" has no parameters while "void
    // *p" is kept.
    bool present = !param.text.empty() && !(param.text == "void" && param.pointers == 0);
    if (!present)
      break;
    out_.parameters_.push_back({param.text.substr(0, FuncParameter::kTypeSize),
                                param.name.substr(0, FuncParameter::kNameSize), std::string()});
    ++parametersFound_;
    // An ellipsis written straight after a parameter is read as if a comma came first: the comma
    // becomes the current token and the ellipsis waits in the look-ahead for the next Declaration.
    if (current_.code == kEllipsis) {
      Token comma{',', ","};
      PutBack(&comma);
    }
  }
}

// Any syntax error ends up in error_; the constructor itself does not throw it.
FuncDescription::FuncDescription(std::string_view text) { FuncDescParser(text, *this).Run(); }

FuncParameter FuncDescription::GetParameter(size_t index) const {
  return index < parameters_.size() ? parameters_[index] : FuncParameter{};
}

// Tabs expand to the next multiple of tab within the line; a piece ends at the last blank at or
// before column `columns`, or is cut hard there. Example: width 10, "aaaa bbbbbbbb" gives "aaaa"
// and "bbbbbbbb".
std::vector<std::string> WrapLines(const std::vector<std::string> &lines, size_t columns, size_t tab) {
  std::vector<std::string> wrapped;
  // A zero width or tab becomes 1 so the loop always advances and the modulo is defined.
  columns = std::max<size_t>(columns, 1);
  tab = std::max<size_t>(tab, 1);
  for (const std::string &line : lines) {
    std::string spelled;
    for (char c : line) {
      if (c == '\t')
        spelled.append(tab - spelled.size() % tab, ' ');
      else
        spelled += c;
    }
    std::string_view rest = spelled;
    while (rest.size() > columns) {
      const size_t blank = rest.find_last_of(' ', columns);
      const size_t cut = blank == std::string_view::npos || blank == 0 ? columns : blank;
      std::string_view piece = rest.substr(0, cut);
      // Trailing blanks are trimmed, keeping at least one character so a run of blanks still
      // yields a piece.
      while (piece.size() > 1 && piece.back() == ' ')
        piece.remove_suffix(1);
      wrapped.emplace_back(piece);
      rest.remove_prefix(cut);
      // The blank a line was cut at starts no line.
      if (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    }
    // The remainder is always added, so an empty input line stays one empty line.
    wrapped.emplace_back(rest);
  }
  return wrapped;
}

} // namespace tsw
