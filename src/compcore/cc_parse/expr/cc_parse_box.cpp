#include "compcore/cc_parse/expr/cc_parse_box.h"

// The token types come before the generated and support headers.
#include "tokens.h"

#include "ATokenBuffer.h"
#include "CParser.h"
#include "DLGLexer.h"

#include "compcore/cc_parse/expr/cc_parse_panic.h"
#include "compcore/cc_parse/expr/cc_parse_token.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace tsw {
namespace {
constexpr int kLexerBufferSize = 2000;
constexpr int kTokenBufferLookahead = 1;
constexpr int kTokenChunkSize = 50;
const char kEmptyInput[] = "";
// The parser recurses for every bracket, prefix operator, assignment and
// conditional it nests; each level costs the generated parser several rule
// frames on the stack, so nesting deeper than this is refused.
constexpr int kMaxExpressionNesting = 256;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// A name, a keyword, a number, a literal, or a member's dot.
bool IsOperand(ANTLRTokenType type) { return type >= PCCTS_AUTO || type == DOT; }
bool IsAssignment(ANTLRTokenType type) { return type >= ASSIGNEQUAL && type <= BITWISEOREQUAL; }
bool IsPrefixOperator(ANTLRTokenType type) {
  return type == NOT || type == ONESCOMPLEMENT || type == STAR || type == AMPERSAND || type == PLUS || type == MINUS;
}

// The characters the scan below reads as the lexer does: the starts of
// names, numbers and operators, and blanks.
bool IsPlainTextChar(char c) {
  return IsWordChar(c) || std::isspace(static_cast<unsigned char>(c)) || std::strchr("[]()?:,=*/%+-<>|^&!~", c);
}

// Whether the start rule can match `text` at all: it ends on the ")" that
// closes the list, outside braces no rule takes a ";", and every "]" closes
// a "[" before it. Most statements and the dimensions of a declarator fail
// this before a single token is made. Where the text holds anything the
// scan does not read as the lexer would (a brace, a comment, a character
// constant, a directive, a character no token starts with), the parser is
// left to decide.
bool MayCloseTheList(const char *text) {
  int open = 0;
  int openSquare = 0;
  for (const char *p = text; *p; ++p) {
    const char c = *p;
    if (c == '"') {
      while (p[1] && p[1] != '"')
        p += p[1] == '\\' && p[2] ? 2 : 1;
      if (!p[1])
        return false;
      ++p;
    } else if (c == '(') {
      ++open;
    } else if (c == ')') {
      if (open == 0)
        return true;
      --open;
    } else if (c == '[') {
      ++openSquare;
    } else if (c == ']') {
      if (openSquare == 0)
        return false;
      --openSquare;
    } else if (c == ';') {
      return false;
    } else if ((c == '/' && p[1] == '*') || !IsPlainTextChar(c)) {
      return true;
    }
  }
  return false;
}
} // namespace

// The lexer's tokens as the parser reads them, up to the depth the parser
// will recurse to on them: a bracket nests what it holds; a prefix operator
// nests until its operand's expression goes on with a binary operator; an
// assignment or a "?" nests the rest of its list element. A token deeper
// than the limit reads as the end of the text, where the parse fails before
// it recurses any further. Counted on the tokens the parser takes, so that
// no text past the end of its parse is looked at.
class NestingLimitedTokens : public ANTLRTokenStream {
public:
  explicit NestingLimitedTokens(ANTLRTokenStream &lexer) : lexer_(lexer) {}
  _ANTLRTokenPtr getToken() override {
    _ANTLRTokenPtr token = lexer_.getToken();
    if (tooDeep_ || !Allows(token->getType()))
      token->setType(ANTLRTokenType(Eof));
    return token;
  }

private:
  struct Level {
    int base;      // the depth where this bracket's elements start
    int current;   // grows with assignments and conditionals
    int prefixRun; // prefix operators waiting for their operand to end
  };
  // Follows one token; false when it goes past the limit.
  bool Allows(ANTLRTokenType type) {
    Level &l = levels_.back();
    switch (type) {
    case LPARENTHESIS:
    case LSQUAREBRACKET: {
      const int depth = l.current + l.prefixRun + 1;
      levels_.push_back({depth, depth, 0});
      operandBefore_ = false;
      return Deepest(depth);
    }
    case RPARENTHESIS:
    case RSQUAREBRACKET:
      if (levels_.size() > 1)
        levels_.pop_back();
      operandBefore_ = true;
      return true;
    case COMMA:
      l.current = l.base;
      l.prefixRun = 0;
      operandBefore_ = false;
      return true;
    case SIZEOF:
      ++l.prefixRun;
      operandBefore_ = false;
      return Deepest(l.current + l.prefixRun);
    case PLUSPLUS:
    case MINUSMINUS:
      if (operandBefore_) // a postfix operator: the operand goes on
        return true;
      ++l.prefixRun;
      return Deepest(l.current + l.prefixRun);
    default:
      if (type == QUESTIONMARK || IsAssignment(type)) {
        l.prefixRun = 0;
        ++l.current;
        operandBefore_ = false;
        return Deepest(l.current);
      }
      if (!operandBefore_ && IsPrefixOperator(type)) {
        ++l.prefixRun;
        return Deepest(l.current + l.prefixRun);
      }
      if (IsOperand(type)) {
        operandBefore_ = true;
        return true;
      }
      break;
    }
    // a binary operator ends the operands of the prefix operators
    l.prefixRun = 0;
    operandBefore_ = false;
    return true;
  }
  bool Deepest(int depth) {
    tooDeep_ = depth > kMaxExpressionNesting;
    return !tooDeep_;
  }

  ANTLRTokenStream &lexer_;
  std::vector<Level> levels_{{0, 0, 0}};
  bool operandBefore_ = false;
  bool tooDeep_ = false;
};

// The parser's token buffer: it owns its tokens and panics by throwing.
class CTokenBuffer : public ANTLRTokenBuffer {
public:
  explicit CTokenBuffer(ANTLRTokenStream *in) : ANTLRTokenBuffer(in, kTokenBufferLookahead, kTokenChunkSize) {
    garbageCollectTokens();
  }
  void panic(const char *msg) override { ParserPanic(msg); }
  int printMessage(FILE *, const char *, ...) override { return 0; }
};

StringParserBlackBox::StringParserBlackBox(ParserHooks &hooks, ParserOutput *output)
    : hooks_(hooks), output_(output), input_(std::make_unique<DLGStringInput>(kEmptyInput)),
      lexer_(std::make_unique<DLGLexer>(input_.get(), kLexerBufferSize)),
      tokens_(std::make_unique<NestingLimitedTokens>(*lexer_)),
      tokenBuffer_(std::make_unique<CTokenBuffer>(tokens_.get())), prototype_(std::make_unique<ParserToken>()),
      parser_(std::make_unique<CParser>(tokenBuffer_.get())) {
  lexer_->setToken(prototype_.get());
  lexer_->setParser(parser_.get());
  parser_->connect(hooks, output);
}

StringParserBlackBox::~StringParserBlackBox() {
  input_.reset();
  lexer_.reset();
  tokenBuffer_.reset();
  tokens_.reset();
  parser_.reset();
  prototype_.reset();
}

void StringParserBlackBox::ResetParserInput(const char *text) {
  input_->DLGStringReset(text);
  // A lexical error ended the last parse's input.
  lexer_->setInputStream(input_.get());
  lexer_->reset();
  // The token buffer keeps what it read ahead of a failed parse (its end
  // token among them): a fresh one starts on the new text, counted afresh.
  parser_.reset();
  tokenBuffer_.reset();
  tokens_ = std::make_unique<NestingLimitedTokens>(*lexer_);
  tokenBuffer_ = std::make_unique<CTokenBuffer>(tokens_.get());
  parser_ = std::make_unique<CParser>(tokenBuffer_.get());
  lexer_->setParser(parser_.get());
  parser_->connect(hooks_, output_);
  parser_->init();
}

AST *StringParserBlackBox::RunExpressionParser(const char *text) {
  parser_->clearSyntaxErrors();
  arena_.Clear();
  if (!MayCloseTheList(text)) {
    parser_->countRefusedText();
    return nullptr;
  }
  AstArena::Installed installed(arena_);
  ResetParserInput(text);
  ASTBase *root = nullptr;
  int signal = 0;
  parser_->expression(&root, &signal);
  if (parser_->syntaxErrors() > 0 || signal != 0 || !root)
    return nullptr;
  auto *tree = static_cast<AST *>(root);
  tree->double_link(nullptr, nullptr);
  tree->rootFlag = 1;
  return tree;
}

void StringParserBlackBox::ReleaseTree() { arena_.Clear(); }

} // namespace tsw
