#pragma once

#include "foundation/type_code.h"

#include <cstdint>

class AST;

// The nonterminals the parser's lower layers call back into: a statement
// holds statements, an expression's operand holds expressions, a
// declaration holds constant expressions, declarations and function
// definitions. Each stays
// defined in the unit of its layer (named above each group); the lower
// units include this header instead of that unit's, so that includes run
// one way: statements over expressions and declarations, expressions over
// the declarators and structure members of type names and member access,
// and within a layer from its entry down to its helpers.
namespace tsw {

struct ValueRecord;

// Declarations (decl/cc_decl.cpp). A structure member's type and a
// parameter's type are base types, which may be structures of their own; a
// parameter's declaration and a member's are declarations, ended like one.

// Where a declaration stands.
enum : int {
  kLevelPrototypeParameters = -2,
  kLevelOldStyleParameters = -1,
  kLevelLocal = 0,
  kLevelTop = 1,
};

// Results of DeclareDeclarators besides a running frame offset.
enum : int16_t { kDeclaredFunction = 1, kDeclaredWithoutType = 2, kDeclaredNothing = 3 };

// The base type, or the type of a typedef name, which becomes the
// declaration's typedef symbol; 0 (nothing consumed) when neither. Also
// the start of a cast's or sizeof's type name.
TypeCode ParseBaseTypeOrTypedef();
// The declarators of one declaration; the running frame offset of its
// autos, or a kDeclared... result at top level.
int16_t DeclareDeclarators(TypeCode baseType, int16_t storageClass, int level, bool implicitInt);
// Enters the parameter the declarator state describes, with the
// declaration's flags.
void EnterParameter(TypeCode baseType, int16_t storageClass);
// The line the declaration being parsed begins on.
uint16_t DeclarationStartLine();
// Consumes ";" or reports it missing (nothing when the rest of the line
// was dropped after an error).
void ExpectSemicolon();

// Expressions (expr/expr_entry.cpp unless named). Brackets, subscripts,
// arguments and a cofunction's index hold expressions again; a
// declaration's dimensions, "@" addresses and xdata items are constant
// expressions.

// The walk of a comma list inside an expression already parsed, `node`
// the list's tree (or null); the value is the last element's.
void CompileExpressionList(ValueRecord &value, bool valueUsed, AST *node);
void CompileExpressionList(ValueRecord &value);
// (expr/expr_assign.cpp) A conditional expression and, when an assignment
// operator follows it, the assignment with it as the destination. Without
// `valueUsed` a constant may be stored without passing through the value
// register. `node` is the parser's tree of the expression, or null.
void CompileAssignmentExpression(ValueRecord &value, bool valueUsed, AST *node = nullptr);
// (expr/expr_binary.cpp) The conditional level, the loosest of the binary
// operators. `node` is the parser's tree of the text at the cursor, or
// null: the levels walk it in step with the text, which alone decides the
// code.
void CompileConditional(ValueRecord &result, AST *node = nullptr);
// (expr/expr_waitfordone.cpp) waitfordone and waitforfirstdone after their
// keyword (`firstDone` for the second): an expression that calls
// cofunctions step by step until all of them (or the first of them) ran to
// their end, leaving the task in between through the multitasking
// statements' resume points. Its value, in HL, is the result byte the
// routines leave in the task buffer.
void CompileWaitfordone(ValueRecord &value, bool firstDone);

// The constant expression at the cursor: its low 16 bits, or 0 after 427
// when it is no constant (a float is none either).
uint16_t CompileConstantExpression();
// The same with all 32 bits.
int32_t CompileConstantExpressionLong();
// One expression, no comma list (a comma after a dimension starts the
// next declarator), without 427: false when it is no integer constant, for
// callers that name the failure themselves. `faultTold`, when given, tells
// whether the constant stands for an operand whose fault is already told
// (an undeclared name), whose value is then no answer.
bool ReadConstantExpression(int32_t &value, bool *faultTold = nullptr);
// The same for an "@" address, which takes no assignment either: an "="
// after it is left for the placed object's initializer.
bool ReadConstantAddress(int32_t &value);
// One expression read as a constant reader reads it, its record given back
// for readers that take more than integers (an initializer takes an
// address known at link time, "a + 1" of an array a included): true when
// no step needed run-time code. Nothing is emitted either way.
bool ReadConstantOperand(ValueRecord &value);

// Function definitions (stmt/function_body.cpp). A function body holds
// declarations, and a declarator there may be a function's again: the
// declaration parser hands every function declarator over, at top level
// and inside a body.

// After a function's declarator (kFunctionWithParameters: its parameters
// stand at the cursor): true when a body was compiled, false for a mere
// prototype. Inside a body a function may only be declared: true when a
// body was there and refused.
bool CompileFunctionDefinition(int declaratorResult, TypeCode baseType, int16_t storageClass, uint16_t memoryCode);

// Statements (stmt/statement.cpp). Loops, switch, if, labels, costates and
// the "c" lines of assembly hold statements; a cofunction's sections are
// compound statements.

// A statement with the segment-overflow retry: one that overflows its
// segment is compiled once more in the following origin. Its result code.
uint16_t CompileStatement();
// The statement itself, without the retry.
uint16_t CompileStatementBody();
// After "{": the statements up to and with "}"; the last one's result, 2
// for an empty block.
uint16_t CompileCompoundStatement();
// What a dispatcher row without a keyword answers when the text at the
// cursor is not its statement (the input left as it was).
inline constexpr uint16_t kNotThisStatement = 0xFFFF;

} // namespace tsw
