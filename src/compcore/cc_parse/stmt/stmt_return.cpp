#include "compcore/cc_parse/stmt/stmt_return.h"

#include "compcore/cc_gen/far_jumps.h"
#include "compcore/cc_gen/constant_convert.h"
#include "compcore/cc_gen/prolog_epilog.h"
#include "compcore/cc_gen/value_conversions.h"
#include "compcore/cc_gen/value_record.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/instructions.h"
#include "compcore/cc_gen/operand_moves.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_parse/expr/expr_entry.h"
#include "compcore/cc_parse/expr/value_ops.h"
#include "compcore/cc_parse/stmt/cofunction.h"
#include "compcore/cc_parse/stmt/costate_state.h"
#include "compcore/common/cc_session.h"
#include "foundation/msgnumbers.h"
#include "compcore/cc_parse/stmt/stmt_input.h"
#include "compcore/cc_parse/stmt/stmt_marks.h"
#include "compcore/cc_parse/stmt/stmt_state.h"

#include <cstdlib>

namespace tsw {

namespace {

// Whether the caller reserved space for a structure result above the
// arguments: a function of a basic type has none.
bool HasStructureResultSpace() {
  const FunctionStatementState &f = StatementState();
  const bool structureFunction = f.returnType.IsStructure() && OutermostLevel(f.returnDeclarator) == kLevelNone;
  return structureFunction || (Attributes().current & kAttrCofuncMask);
}

// A structure goes into the space its caller reserved; an interrupt, which
// no caller calls, has none either. Where there is none the structure is
// refused where it stands, at `line` and `column`.
void ReturnStructure(ValueRecord &value, uint16_t line, uint16_t column) {
  const FunctionStatementState &f = StatementState();
  const uint32_t attributes = Attributes().current;
  if (!HasStructureResultSpace()) {
    CompileErrorAtLine<kMsgStructResultNotAllowed>(line, column);
    RefuseStructureValue(value, false);
    return;
  }
  if (attributes & kAttrInterruptMask) {
    CompileError<kMsgNoStructResultHere>();
    return;
  }
  ValueRecord result = MakeValue(value.type, kLevelNone, ValueStorage::kAuto, true);
  result.value = uint32_t(f.frameOverhead + f.parametersSize);
  if (value.storage != ValueStorage::kStackStruct) {
    EmitStructCopy(result, value);
    return;
  }
  // A call's result lies on top of the stack: copied from there, and its
  // space given back.
  const EmissionState &e = Emission();
  const int32_t depth = std::abs(int32_t(e.stackOffset)) + std::abs(int32_t(e.ipStackOffset));
  ValueRecord onStack = MakeValue(value.type, kLevelNone, ValueStorage::kAuto, true);
  onStack.value = uint32_t(-e.frameBase - depth);
  EmitStructCopy(result, onStack);
  EmitStackAdjustAndTrack(int16_t(StackBytesOfType(value.type)));
}

} // namespace

void CompileReturn(bool withValue) {
  FunctionStatementState &f = StatementState();
  if (withValue && InEverytimeBlock())
    CompileError<kMsgInEverytimeBlock>();
  if (withValue && !AtStatementEnd()) {
    // The value is seen before it is loaded: a constant 0 is still one.
    // It is used: the value of a structure assignment, say, is returned.
    const uint16_t line = CurrentSourceLine(), column = CurrentSourceColumn();
    ValueRecord value;
    ParseAndCompileExpressionList(value, true);
    const bool nullPointer = f.returnDeclarator != 0 && IsNullPointerConstant(value);
    if (!value.IsStructureObject())
      LoadOperandToValueRegister(value);
    // A structure where the function's type is none is refused on its
    // own: that its type differs too follows from it.
    const bool structureRefused = value.IsStructureObject() && !HasStructureResultSpace();
    if (f.returnsValue && CompilerConfig().tcprot && !nullPointer && !structureRefused && !value.StandsForToldFault() &&
        TypeCompatibility(f.returnType, value.type, f.returnDeclarator, value.declarator) != TypeMatch::kCompatible)
      CompileWarningTrivial<kMsgReturnTypeDiffers>();
    if (!f.returnsValue)
      CompileWarningTrivial<kMsgValueFromVoidFunction>();
    else if (value.IsStructureObject())
      ReturnStructure(value, line, column);
    else if (Attributes().current & kAttrInterruptMask)
      CompileWarningTrivial<kMsgValueFromInterruptFunction>();
    // A basic value leaves as the function's type; pointers and
    // structures keep theirs.
    const bool basic = OutermostLevel(f.returnDeclarator) == kLevelNone && !f.returnType.IsStructure() &&
                       !value.HasLevel() && !value.IsStructureObject();
    if (f.returnsValue && basic && value.type != f.returnType)
      ConvertOperandTo(value, f.returnType, false, kConvertDefaultOptions);
  } else if (withValue && f.returnsValue) {
    CompileWarningTrivial<kMsgReturnWithoutValue>();
  }
  // The epilog releases the frame only: the words the enclosing slices
  // pushed go first, the value kept. The statements after the return are
  // still inside those slices, so the compile-time depth keeps them.
  EmitAdjustStackPointer(int16_t(f.sliceStackBytes), true);
  if (f.hasEpilog) {
    EmitJumpToAddr24(f.epilogAddress, kOpJump);
    return;
  }
  f.hasEpilog = f.inBody;
  f.epilogAddress = CurrentCodeAddress();
  if (CofunctionInstances() != 0) {
    CompileCofunctionEpilog();
    MarkStatementAtInput(0);
    return;
  }
  FunctionEpilog epilog(f.returnsValue);
}

} // namespace tsw
