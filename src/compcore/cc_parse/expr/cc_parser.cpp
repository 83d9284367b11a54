// Hand-written members of the generated parser and lexer classes.
#include "tokens.h"

#include "CParser.h"
#include "DLGLexer.h"

#include <cstdarg>
#include <cstdlib>
#include <vector>

#include <fmt/printf.h>

#include "compcore/cc_parse/expr/cc_parse_panic.h"
#include "compcore/cc_parse/expr/cc_parse_token.h"

namespace {

// Type-specifier groups for combining keywords of one declaration.
constexpr int kStandaloneTypes =
    CParser::kVoid | CParser::kFloat | CParser::kTypedefName | CParser::kStruct | CParser::kEnum | CParser::kUnion;
constexpr int kSizeTypes = CParser::kShort | CParser::kLong;
constexpr int kSignTypes = CParser::kSigned | CParser::kUnsigned;
constexpr int kIntegerSizes = CParser::kShort | CParser::kInt | CParser::kLong;

// True when `add` cannot join `have`: a repeat, anything next to void, float, a typedef name or a
// tag, short with long, two signs, or char with an integer size. Double only pairs with long in
// either order, so "long double" passes while "short double" fails; "unsigned char" passes because
// no group holds both.
bool Incompatible(int have, int add) {
  return (have & add) || (have & kStandaloneTypes) || (add & kStandaloneTypes) ||
         ((have & kSizeTypes) && (add & kSizeTypes)) || ((have & CParser::kDouble) && add != CParser::kLong) ||
         (add == CParser::kDouble && have != CParser::kLong) || ((have & kSignTypes) && (add & kSignTypes)) ||
         ((have & CParser::kChar) && (add & kIntegerSizes)) || ((have & kIntegerSizes) && (add & CParser::kChar));
}

} // namespace

// The guess maps are keyed by token index, which starts again on new text; kept entries would fail
// or skip guesses at unrelated places.
void CParser::init() {
  ANTLRParser::init();
  suppressScopeDump_ = false;
  openGuesses_.clear();
  failedGuesses_.clear();
  knownUnaries_.clear();
}

// Gives 0 when the lookahead token is not a ParserToken.
uint32_t CParser::tokenPlace() {
  const auto *token = dynamic_cast<const tsw::ParserToken *>(LT(1));
  return token ? token->Index() : 0;
}

// Skips a stretch already parsed from `start`, consuming until the token index reaches the
// recorded end; it stops early at Eof and returns false when nothing is recorded.
bool CParser::passKnownUnary(uint32_t start) {
  auto known = knownUnaries_.find(start);
  if (known == knownUnaries_.end())
    return false;
  while (tokenPlace() < known->second && LA(1) != Eof)
    consume();
  return true;
}

// A failed guess marks the site its `seq` opened. A guess starting again at a marked rule and
// token index fails at once instead of being parsed a second time.
void CParser::guessStarted(const char *rule, int seq, int failed) {
  if (failed) {
    auto open = openGuesses_.find(seq);
    if (open != openGuesses_.end())
      failedGuesses_.insert(open->second);
    return;
  }
  const auto *token = dynamic_cast<const tsw::ParserToken *>(LT(1));
  if (!token)
    return;
  GuessSite site{rule, token->Index()};
  openGuesses_[seq] = site;
  if (failedGuesses_.count(site))
    guess_fail();
}

void CParser::panic(const char *msg) { tsw::ParserPanic(msg); }

int CParser::printMessage(FILE *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = printMessageV(stream, format, args);
  va_end(args);
  return n;
}

// The FILE is ignored; the text goes only to `output_`. The first vsnprintf measures on a copy
// because it uses up its va_list; the second fills the buffer from the original.
int CParser::printMessageV(FILE *, const char *format, va_list args) {
  if (!output_)
    return 0;
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0)
    return n;
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  output_->write(text.data());
  return n;
}

// The first specifier is taken as it stands. On a conflict the error is counted and the earlier
// specifiers are kept, so the parse goes on.
int CParser::combineTypeSpecifiers(int accumulated, int bits, ANTLRTokenPtr tok) {
  if (accumulated == 0)
    return bits;
  if (Incompatible(accumulated, bits)) {
    syntaxError("multiple incompatible type specifiers", tok);
    return accumulated;
  }
  return accumulated | bits;
}

int CParser::addQualifier(int accumulated, int bit, ANTLRTokenPtr tok) {
  if (accumulated & bit) {
    syntaxError("multiple type qualifier", tok);
    return accumulated;
  }
  return accumulated | bit;
}

void CParser::syntaxError(const char *msg, ANTLRTokenPtr tok) {
  printMessage(stderr, "line %d: %s before '%s'\n", tok->getLine(), msg, tok->getText());
  ++syntaxErrCount;
}

void CParser::setDeclarationSpecifiers(int storage, int quals, int types) {
  storageClass_ = static_cast<uint32_t>(storage);
  qualifiers_ = static_cast<uint32_t>(quals);
  typeSpecifiers_ = static_cast<uint32_t>(types);
  hooks_->setDeclarationSpecifiers(storageClass_, qualifiers_, typeSpecifiers_);
}

void CParser::setPointerQualifiers(int quals) {
  qualifiers_ = static_cast<uint32_t>(quals);
  hooks_->setPointerQualifiers(qualifiers_);
}

// The scope line is only printed when dumps are not suppressed; the hook always runs.
void CParser::endFunctionParameters() {
  if (!suppressScopeDump_)
    printMessage(stderr, "parameter scope:\n");
  hooks_->endFunctionParameters();
}

// Lexer messages reach the parser's output; with no parser they are dropped.
int DLGLexer::printMessage(FILE *stream, const char *format, ...) {
  ANTLRParser *parser = getParser();
  if (!parser)
    return 0;
  va_list args;
  va_start(args, format);
  const int n = parser->printMessageV(stream, format, args);
  va_end(args);
  return n;
}

// Switching to `ended_` makes every later read end the input, so the parse stops at this Eof.
ANTLRTokenType DLGLexer::erraction() {
  errstd("invalid token");
  setInputStream(&ended_);
  return ANTLRTokenType(Eof);
}

void DLGLexer::panic(const char *msg) {
  if (ANTLRParser *p = getParser())
    p->panic(msg);
  tsw::ParserPanic(msg);
}

// strtol reads from after the backslash and the mask keeps one byte: "\101" in base 8 gives 65,
// and "\777" gives 511 masked to 255.
char DLGLexer::escapeValue(int base) {
  // The match starts at the backslash; base 16 accepts the "0x" after it.
  return static_cast<char>(std::strtol(begexpr() + 1, nullptr, base) & 0xFF);
}

// The number starts after the first matched character and is read in decimal up to the first
// non-digit.
void DLGLexer::setLineFromDirective() { _line = static_cast<int>(std::strtol(begexpr() + 1, nullptr, 10)); }
