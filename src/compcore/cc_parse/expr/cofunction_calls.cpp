/*
 * Compiles the index of an indexed cofunction call as a detached block of code, and keeps the
 * bookkeeping that ties each index to its call. A single static state holds the loader callback, a
 * running count of indexed calls and a stack of numbers whose calls are still to come.
 * CompileCofunctionIndex pushes a number and TakeIndexedCallNumber pops it, so an index must be
 * compiled before the call that takes it. RegisterIndexedCallCodeState makes that stack follow the
 * code state's saves, restores and discards.
 */
#include "compcore/cc_parse/expr/cofunction_calls.h"

#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/constant_convert.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/operand_moves.h"
#include "compcore/cc_gen/value_conversions.h"
#include "compcore/cc_gen/value_record.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_parse/expr/expr_walk.h"
#include "compcore/cc_parse/grammar_entries.h"
#include "compcore/cc_parse/stmt/costate_state.h"
#include "compcore/cc_reloc/fixups.h"
#include "foundation/msgnumbers.h"

#include <fmt/format.h>

#include <vector>

namespace tsw {

namespace {

struct CofunctionCallState {
  CoBufferLoader loader = nullptr;
  // Only increased here, starting at 1, so each index gets its own pair of labels.
  uint16_t indexedCalls = 0;
  // The numbers of the indexes compiled whose calls are still to come.
  std::vector<uint16_t> pending;
  std::vector<std::vector<uint16_t>> savedPending;
};
CofunctionCallState &State() {
  static CofunctionCallState state;
  return state;
}

} // namespace

CofunctionCallContext &CofunctionCalls() { return CostateState().calls; }

void SetCoBufferLoader(CoBufferLoader loader) { State().loader = loader; }

void LoadCoBufferAddress() {
  // Without the multitasking statements no construct is open and no
  // cofunction call gets this far.
  if (State().loader)
    State().loader();
}

// Last in, first out: the most recently compiled index goes with the next call. An empty stack
// gives 0.
uint16_t TakeIndexedCallNumber() {
  std::vector<uint16_t> &pending = State().pending;
  // A cofunction called without its index was reported (2018).
  if (pending.empty())
    return 0;
  const uint16_t number = pending.back();
  pending.pop_back();
  return number;
}

void RegisterIndexedCallCodeState() {
  State().pending.clear();
  State().savedPending.clear();
  // A save pushes a copy of the pending numbers; a restore copies the top one back without popping
  // it, so it can be restored again; a discard pops it.
  RegisterCodeStateParticipant({CodeStateSide::kCode, [] { State().savedPending.push_back(State().pending); },
                                [] {
                                  if (!State().savedPending.empty())
                                    State().pending = State().savedPending.back();
                                },
                                [] {
                                  if (!State().savedPending.empty())
                                    State().savedPending.pop_back();
                                }});
}

// index-part = "[" expression "]"
void CompileCofunctionIndex(const ValueRecord &callee) {
  // A missing index is reported only for a cofunction with more than one instance; an index on a
  // single instance is reported but still compiled.
  if (SkipToOperand() != '[') {
    if (callee.Instances() != 1)
      CompileError<kMsgInstanceIndexMissing>();
    return;
  }
  ConsumeChar();
  if (callee.Instances() == 1)
    CompileError<kMsgSingleInstanceIndexed>();
  // The jump's target is left empty and patched at the end of this method to land after the index
  // code, so that code runs only when something jumps to the "_1" label.
  const JumpRecord over = EmitJumpToAddr24(ADDR24{}, kOpJump);
  const uint16_t number = ++State().indexedCalls;
  // Number 10 names the labels "$cofif_000a_1" and "$cofif_000a_2": four hex digits.
  State().pending.push_back(number);
  DefineLabelHere(fmt::format("$cofif_{:04x}_1", number), kFixLocal);
  ValueRecord index;
  CompileExpressionList(index);
  ConvertOperandTo(index, BasicType::kInt, false, kConvertDefaultOptions);
  LoadOperandToValueRegister(index);
  ExpectChar(']');
  // Back into the call, with the index in HL.
  const std::string back = fmt::format("$cofif_{:04x}_2", number);
  // The address patched is one byte past the jump's start, where its target follows the opcode.
  const ADDR24 patch = Addr24Add(Caches().currentCode->Current(), 1);
  EmitJumpToAddr24(Addr24FromLong(ReferenceLabel(back, Addr24ToLong(patch), kFixCaptureOpcode | kFixLocal, 0, kOpJump)),
                   kOpJump);
  EmitFarJumpFixup(over, Caches().currentCode->Current());
}

} // namespace tsw
