/*
 * Reads a type name by saving the current declarator state, parsing a base type and its declarator
 * into a cleared state, then copying the word, byte size and dimensions out to the caller. The
 * guard puts the enclosing declaration's state back on every return.
 */
#include "compcore/cc_parse/expr/expr_type_name.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_parse/expr/expr_walk.h"
#include "compcore/cc_parse/grammar_entries.h"

#include <utility>

namespace tsw {

namespace {

class DeclaratorStateGuard {
public:
  DeclaratorStateGuard() : saved_(Declarator()) { Declarator() = {}; }
  ~DeclaratorStateGuard() { Declarator() = std::move(saved_); }
  DeclaratorStateGuard(const DeclaratorStateGuard &) = delete;
  DeclaratorStateGuard &operator=(const DeclaratorStateGuard &) = delete;

private:
  DeclaratorState saved_;
};

} // namespace

bool ReadTypeName(TypeName &name) {
  DeclaratorStateGuard guard;
  SkipBlanksAcrossLines();
  name.baseType = ParseBaseTypeOrTypedef();
  if (name.baseType == BasicType::kNone)
    return false;
  ParseTypeNameDeclarator(name.baseType);
  const DeclaratorState &s = Declarator();
  name.declarator = s.word;
  name.byteSize = s.byteSize;
  name.dimensionCount = s.dimensions.size();
  if (!s.dimensions.empty()) {
    // The dimensions are copied into the walk's list, because the guard's restore at return
    // discards the parsed state that holds them.
    Walk().typeNameDimensions.push_back(s.dimensions);
    name.dimensions = Walk().typeNameDimensions.back().data();
  }
  return true;
}

} // namespace tsw
