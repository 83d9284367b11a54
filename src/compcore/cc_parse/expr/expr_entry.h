#pragma once

#include "compcore/cc_gen/far_jumps.h"
#include "compcore/cc_parse/grammar_entries.h"
#include "foundation/addr24.h"

#include <cstdint>

class AST;

namespace tsw {
class ParserOutput;
}

// The entries of the expression compiler: an expression list at the cursor
// into a value record, and the constant readers of the directives and the
// declarations.
namespace tsw {

struct ValueRecord;

// The entries: the expression (or comma list) at the cursor, parsed by the
// generated parser and compiled from the text, the parser's tree walked in
// step. Without `valueUsed` the (last) value is not wanted.
void ParseAndCompileExpression(ValueRecord &value, bool valueUsed);
void ParseAndCompileExpressionList(ValueRecord &value, bool valueUsed);
// Whether the entries run the parser at all: a test compiles each
// expression with its tree and without one, and compares.
bool &ExpressionTreesWanted();
// Where the parser's own texts go; null: the standard error stream.
void RedirectParserTexts(ParserOutput *sink);

// An expression statement: the list up to, not including, ';'. Its value is
// not kept; without `valueUsed` a constant costs no code at all.
void CompileExpressionForEffect(bool valueUsed);
// The list's value left in the value register (a structure's address in HL,
// a structure pushed by a call released), for switch and return.
void CompileConditionValue(ValueRecord &value);
// The condition at the cursor, then `terminator` (")" or ";", 2051 when it
// is missing), then a jump to `target` taken when the condition is true
// (`jumpWhenTrue`) or false. A zero target is a forward jump the caller
// patches with EmitFarJumpFixup; a placed one (a loop's head) is reached
// by a relative jump when it lies near enough.
JumpRecord CompileConditionJump(ADDR24 target, bool jumpWhenTrue, const char *terminator);

// One expression, no comma list, read as an integer constant with its
// record, whose type the caller checks; false when it is none.
bool ReadConstantRecord(ValueRecord &value);

// Set by the statement compiler while the statement keeps a word of its
// own on the stack: the stack check after each expression expects it.
bool &StatementExtraWord();

void ResetExpressionCompiler();
// What the expression compiler keeps beside the code generator takes part in
// every save point (after each reset of the statement snapshot).
void InstallExpressionCodeState();

} // namespace tsw
