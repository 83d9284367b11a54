// The handler groups other than ld and ldp: each reads its operands from
// the statement's lexer and writes its instruction into the statement's
// buffer (or emits it itself, for jumps, calls and the run-time copies).
#include "compcore/cc_gen/asm/asm_context.h"

#include "compcore/cc_gen/asm/asm_statement.h"
#include "compcore/cc_gen/codegen_upcalls.h"
#include "compcore/cc_gen/far_jumps.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_pragma.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/common/cc_codegen.h"
#include "foundation/msgnumbers.h"

namespace tsw::assembler {
namespace {

using Form = MemoryOperand::Form;

// A one-byte class makes PlainGroup put only opcode1. The memory-move class also marks the
// statement as touching memory.
constexpr uint8_t kClassOneByte = 0xC0;
constexpr uint8_t kClassMemoryMove = 0xC2;
// The classes that tell apart mnemonics sharing a handler.
constexpr uint8_t kClassPush = 0xC6;
// The In0 and Out0 classes choose the ED-prefixed port forms that refuse (c). Lcall and Ljp send
// Call and Jp through LongForm instead of the short encodings.
constexpr uint8_t kClassIn0 = 0xE3;
constexpr uint8_t kClassOut0 = 0xE4;
constexpr uint8_t kClassLcall = 0xF6;
constexpr uint8_t kClassLjp = 0xF7;
// The lower bound handed to EvaluateByte: -128 for data and immediates, -127 for port numbers.
constexpr int32_t kByteLowest = -128;
constexpr int32_t kPortLowest = -127;

// The prefix of an index register; the register then acts as hl.
AsmReg PutIndexPrefix(Statement &st, AsmReg reg) {
  // A plain register comes back unchanged. For ix or iy the prefix byte is put first and hl is
  // returned, so the caller encodes the rest with hl's code and field.
  if (!IsIndex(reg))
    return reg;
  st.Put(IndexPrefix(reg));
  return AsmReg::kHL;
}

// The pair field sits in bits 4-5: the pair's code distance from bc, times 16. So bc adds 0, and
// the pair two codes after bc adds 0x20.
uint8_t PairOffset(AsmReg reg) { return uint8_t(16 * (Code(reg) - Code(AsmReg::kBC))); }

// A condition name at the current token; -1 (nothing consumed) when none.
// Only the first `allowed` codes may stand here (766 at the name).
int TakeCondition(Statement &st, int allowed = 8) {
  const AsmToken &token = st.lex.Current();
  // A token that is not a name cannot be a condition and is left for the caller to read as an
  // expression.
  if (token.code != kTokName)
    return -1;
  const int condition = FindCondition(st.cpu, token.text);
  // Jr passes 4, so a condition beyond the first four is reported at its name.
  if (condition >= allowed)
    st.lex.Fail(Plain<kMsgBadCondition>());
  // An unknown name gives -1 and is not consumed, so a label used as a jump target stays the
  // current token.
  if (condition >= 0)
    st.lex.Next();
  return condition;
}

// A small number that selects the instruction's form (restart vector,
// interrupt mode, priority): known now, reported at itself when it selects
// nothing.
int32_t SelectorValue(Statement &st, bool (*valid)(int32_t value, bool corvid), PlainDiagnostic message) {
  // The start column is kept before evaluation moves the lexer, so a bad value is reported at its
  // first token.
  const uint16_t start = st.lex.Current().start;
  const int32_t value = st.eval.EvaluateKnown();
  // The check also gets whether the CPU is the Corvid, since the set of valid restart vectors
  // differs there.
  if (!valid(value, st.Corvid()))
    st.lex.FailAt(message, start);
  return value;
}

void PlainGroup(Statement &st) {
  // Every plain instruction has opcode1; every class except the one-byte class adds opcode2 as a
  // second byte.
  st.Put(st.entry->opcode1);
  if (st.entry->mnemonicClass != kClassOneByte)
    st.Put(st.entry->opcode2);
  if (st.entry->mnemonicClass == kClassMemoryMove)
    st.memoryOperand = true;
}

void BlockMove(Statement &st) {
  // Set on both paths, whether the bytes are put here or the run-time routine is called.
  st.memoryOperand = true;
  const std::string_view text = st.entry->text;
  // With data wait states the repeating copies cannot run at full speed:
  // a run-time routine does the copy instead.
  if (DataWaitsUsed() && !st.ioPrefixed && (text == "lddr" || text == "ldir")) {
    // The position is recorded first because the routine call is emitted directly. selfEmitted
    // marks that the statement's buffer holds nothing of its own.
    st.RecordPosition();
    Upcalls().EmitCallNamedRoutine(text == "ldir" ? "ldir_func" : "lddr_func");
    st.selfEmitted = true;
    return;
  }
  // Every other block move, and ldir or lddr with an I/O prefix, is its two opcode bytes.
  st.Put(st.entry->opcode1);
  st.Put(st.entry->opcode2);
}

void Ret(Statement &st) {
  // A ret with no operand is the single byte 0xC9.
  if (st.lex.AtStatementEnd()) {
    st.Put(0xC9);
    return;
  }
  // A conditional ret is 0xC0 plus eight times the condition code: code 2 gives 0xD0. A name that
  // is no condition is reported.
  const int condition = TakeCondition(st);
  if (condition < 0)
    st.lex.Fail(Plain<kMsgBadCondition>());
  st.Put(uint8_t(0xC0 + 8 * condition));
}

// Jumps and calls go through the code generator's own emitters, which
// choose the form that reaches the target from here. A target not known yet
// is referenced at the operand the short form leaves, with its opcode, so
// the label's definition can emit the right form then.
void EmitTarget(Statement &st, uint8_t opcode, uint16_t flags, const LcallFixup *lcall = nullptr) {
  // Prefixes cannot stand before a jump or call: an I/O prefix gets its own message, and any other
  // prefix the altd one.
  if (st.prefixes)
    st.lex.Fail(st.ioPrefixed ? Plain<kMsgIoNeedsMemory>() : Plain<kMsgAltdNotAllowed>());
  if (st.lex.AtStatementEnd())
    st.lex.Fail(Plain<kMsgAsmExpression>());
  // Masking with 0xC7 clears the condition bits, so a conditional call matches kOpCallIf whatever
  // its condition. The call flag chooses between the call and jump emitters.
  const bool call = opcode == kOpCall || opcode == kOpLongCall || (opcode & 0xC7) == kOpCallIf;
  // A jump to another routine is a call that leaves that routine to return
  // for this one (premain's "jp main"): the call graph goes on through it.
  if (st.lex.Is(kTokName))
    CurrentAsmHost().NoteMapCall(st.lex.Current().text);
  // The operand field starts one byte after the opcode. That address, as a long, is what an
  // unresolved target is referenced at.
  const uint32_t operand = Addr24ToLong(Addr24Add(st.address, 1));
  const OperandValue v = st.eval.Evaluate({operand, flags, opcode, lcall});
  // An unresolved target stays a default address; a known one keeps only its low 24 bits.
  ADDR24 target = v.unresolved ? ADDR24{} : Addr24FromLong(uint32_t(v.value) & 0xFFFFFF);
  // With a page given, the page overwrites the target's segment whether or not the target is known
  // yet.
  if (lcall) {
    // A target inside the window is reached on the page given, not where
    // the compiler placed it: the user is told.
    if (!v.unresolved && target.logical >= ExtWindowStart)
      CompileWarningSerious<kMsgLongCallIntoWindow>();
    target.segment = uint8_t(lcall->page);
  }
  // Recorded before emitting, because the emitters write the instruction themselves rather than
  // through the buffer.
  st.RecordPosition();
  if (call)
    EmitCallToAddr24(target, opcode);
  else
    EmitJumpToAddr24(target, opcode);
  st.selfEmitted = true;
}

// The Corvid's long jump and call: "target" takes the target's own page,
// "page, target" the page given.
void LongForm(Statement &st, uint8_t opcode) {
  // An empty operand is reported and nothing is emitted.
  if (st.lex.AtStatementEnd()) {
    CompileError<kMsgLongCallAddress>();
    return;
  }
  // Only a number followed by a comma is a page. Anything else is the target alone, evaluated with
  // a 24-bit address fixup so the target's own page is used.
  if (!(st.lex.Is(kTokNumber) && st.lex.Peek() == ',')) {
    EmitTarget(st, opcode, kFixCaptureOpcode | kFixAddress24);
    return;
  }
  // The block carries the page together with the current source line and file into the evaluation
  // of the target.
  LcallFixup block;
  block.line = CurrentSourceLine();
  block.file = CurrentSourceFileName();
  block.longCall = 1;
  block.page = uint32_t(st.lex.Current().value);
  // The two Next calls step over the page number and the comma that Peek already saw.
  st.lex.Next();
  st.lex.Next(); // the ","
  if (st.lex.AtStatementEnd()) {
    CompileError<kMsgLongCallAddress>();
    return;
  }
  // No 24-bit address flag here: the segment comes from the block's page instead.
  EmitTarget(st, opcode, kFixCaptureOpcode, &block);
}

void Jp(Statement &st) {
  // ljp is encoded with opcode 0xC7 through LongForm.
  if (st.entry->mnemonicClass == kClassLjp) {
    LongForm(st, 0xC7);
    return;
  }
  // (hl), (ix) or (iy) is the register jump. For any other parenthesised operand the lexer is
  // sought back to after-1, so the "(" is read again as the start of an address expression.
  if (st.lex.Is('(')) {
    const size_t after = st.lex.Position();
    const MemoryOperand op = TakeHlOrIndexed(st);
    // A nonzero displacement such as (ix+2) has no jump form.
    if (op.form == Form::kIndexed && op.displacement != 0)
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    if (op.form == Form::kHl || op.form == Form::kIndexed) {
      // jp (ix) is the index prefix then 0xE9. memoryOperand is cleared even though the operand is
      // written in parentheses.
      PutIndexPrefix(st, op.base);
      st.Put(0xE9);
      st.memoryOperand = false;
      return;
    }
    // A parenthesised target address: read it as an expression.
    st.lex.Seek(after - 1);
  }
  // A conditional jump is 0xC2 plus eight times the condition: code 1 gives 0xCA. With no
  // condition the opcode is 0xC3.
  const int condition = TakeCondition(st);
  if (condition >= 0) {
    Expect(st, ',', Plain<kMsgCommaExpected>());
    EmitTarget(st, uint8_t(0xC2 + 8 * condition), kFixCaptureOpcode);
    return;
  }
  EmitTarget(st, 0xC3, kFixCaptureOpcode);
}

void Call(Statement &st) {
  if (st.entry->mnemonicClass == kClassLcall) {
    LongForm(st, 0xCF);
    return;
  }
  // On the Corvid no condition is looked for, so the first name is always taken as the target of a
  // plain 0xCD.
  if (!st.Corvid()) {
    const int condition = TakeCondition(st);
    if (condition >= 0) {
      Expect(st, ',', Plain<kMsgCommaExpected>());
      EmitTarget(st, uint8_t(0xC4 + 8 * condition), kFixCaptureOpcode);
      return;
    }
  }
  EmitTarget(st, 0xCD, kFixCaptureOpcode);
}

void Jr(Statement &st) {
  // Only the 0x18 opcode takes a condition, and only the first four. Condition 3 gives 0x20 + 24 =
  // 0x38.
  uint8_t opcode = st.entry->opcode1;
  if (opcode == 0x18) {
    const int condition = TakeCondition(st, 4);
    if (condition >= 0) {
      Expect(st, ',', Plain<kMsgCommaExpected>());
      opcode = uint8_t(0x20 + 8 * condition);
    }
  }
  st.Put(opcode);
  const uint16_t start = st.lex.Current().start;
  // The displacement counts from the byte after the displacement field, the address where the next
  // instruction begins.
  const ADDR24 next = Addr24Add(Addr24FromLong(st.FieldAddress()), 1);
  const OperandValue v = st.eval.Evaluate({st.FieldAddress(), kFixRelative8});
  // An unresolved target leaves a zero byte in the field, which the relative fixup refers to.
  if (v.unresolved) {
    st.Put(0);
    return;
  }
  // Only the target's low 16 bits count. With next at 0x1000, target 0x1005 gives 5, and target
  // 0x0FF0 gives -16, put as 0xF0.
  const int32_t displacement = int32_t(uint16_t(v.value)) - int32_t(next.logical);
  if (displacement < -128 || displacement > 127)
    st.lex.FailAt(Plain<kMsgDisplacementRange>(), start);
  st.Put(uint8_t(displacement));
}

void Rst(Statement &st) {
  const int32_t vector = SelectorValue(
      st,
      [](int32_t v, bool corvid) {
        // Vectors 0x00, 0x08 and 0x30 are refused on the Corvid; the other five listed are valid
        // on both CPUs.
        const bool both = v == 0x10 || v == 0x18 || v == 0x20 || v == 0x28 || v == 0x38;
        const bool z180Only = v == 0x00 || v == 0x08 || v == 0x30;
        return both || (z180Only && !corvid);
      },
      Plain<kMsgBadRestart>());
  // The vector is added straight to 0xC7: rst 0x28 gives 0xEF.
  st.Put(uint8_t(0xC7 + vector));
}

void Im(Statement &st) {
  // Modes 0, 1 and 2 index this table for the byte after the ED prefix.
  constexpr uint8_t kModes[] = {0x46, 0x56, 0x5E};
  const int32_t mode = SelectorValue(
      st, [](int32_t v, bool) { return v >= 0 && v <= 2; }, Plain<kMsgBadInterruptMode>());
  st.Put(kPrefixEd);
  st.Put(kModes[mode]);
}

void Ipset(Statement &st) {
  // Levels 0 to 3 index this table, which is not in ascending order, for the byte after ED.
  constexpr uint8_t kLevels[] = {0x46, 0x56, 0x4E, 0x5E};
  const int32_t level = SelectorValue(
      st, [](int32_t v, bool) { return v >= 0 && v <= 3; }, Plain<kMsgAsmByteRange>());
  st.Put(kPrefixEd);
  st.Put(kLevels[level]);
}

void Tst(Statement &st) {
  st.Put(kPrefixEd);
  // tstio is ED 74 followed by an immediate byte.
  if (st.entry->group == HandlerGroup::kTstio) {
    st.Put(0x74);
    st.Put(EvaluateByte(st, 0, kByteLowest));
    return;
  }
  if (const AsmReg reg = TakeRegister(st); reg != AsmReg::kNone) {
    if (!IsByteRegister(reg))
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    // tst r is ED then eight times the register code plus 4: code 7 gives 0x3C.
    st.Put(uint8_t(8 * Code(reg) + 4));
    return;
  }
  const MemoryOperand op = TakeHlOrIndexed(st);
  // tst (hl) is ED 34. An indexed or other parenthesised operand is refused. An operand without
  // parentheses is an immediate, ED 64 n.
  if (op.form == Form::kHl) {
    st.Put(0x34);
    return;
  }
  if (op.form != Form::kNone)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  st.Put(0x64);
  st.Put(EvaluateByte(st, 0, kByteLowest));
}

void Mlt(Statement &st) {
  const AsmReg reg = RequireRegister(st);
  // Only the pairs from bc to sp are accepted. mlt is ED then 0x4C plus the pair field, so the
  // pair after bc gives 0x5C.
  if (reg < AsmReg::kBC || reg > AsmReg::kSP)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  st.Put(kPrefixEd);
  st.Put(uint8_t(0x4C + PairOffset(reg)));
}

// The slower indexed forms of the CB groups are named in a warning: the
// (hl)-form opcode and the index register pick the text.
void WarnIndexedForm(uint8_t hlFormOpcode, AsmReg index) {
  // bit, res and set give 0, 1 and 2 from their top two bits. The rotates give 3 onwards by their
  // place in the table, so 0x06 gives 4.
  int form = 0;
  if (hlFormOpcode >= 0x40) {
    form = (hlFormOpcode >> 6) - 1; // bit 1, res 2, set 3
  } else {
    constexpr uint8_t kRotateForms[] = {0x16, 0x06, 0x1E, 0x0E, 0x26, 0x2E, 0x3E}; // rl rlc rr rrc sla sra srl
    for (int i = 0; i < 7; ++i)
      if (kRotateForms[i] == hlFormOpcode)
        form = 3 + i;
  }
  // The flag chooses the iy text over the ix text.
  CompileWarningTrivial<kMsgSlowIndexedForm>(std::string(IndexedFormText(form, index == AsmReg::kIY)));
}

void CbOperand(Statement &st, uint8_t base, bool bitGroup) {
  // A byte register is CB then base plus its code.
  if (const AsmReg reg = TakeRegister(st); reg != AsmReg::kNone) {
    if (!IsByteRegister(reg))
      st.lex.Fail(bitGroup ? Plain<kMsgNoSuchInstruction>() : Plain<kMsgRegisterNotAllowed>());
    st.Put(kPrefixCb);
    st.Put(uint8_t(base + Code(reg)));
    return;
  }
  const MemoryOperand op = TakeHlOrIndexed(st);
  if (op.form == Form::kHl) {
    st.Put(kPrefixCb);
    st.Put(uint8_t(base + 6));
    return;
  }
  // An operand that is neither a byte register, (hl) nor indexed is reported. The bit group
  // reports it as no such instruction, and the rotates as a bad register.
  if (op.form != Form::kIndexed)
    st.lex.Fail(bitGroup ? Plain<kMsgNoSuchInstruction>() : Plain<kMsgRegisterNotAllowed>());
  WarnIndexedForm(uint8_t(base + 6), op.base);
  // In the indexed form the displacement comes before the final opcode byte: prefix, CB, d,
  // base+6.
  st.Put(IndexPrefix(op.base));
  st.Put(kPrefixCb);
  st.Put(uint8_t(op.displacement));
  st.Put(uint8_t(base + 6));
}

void Rotate(Statement &st) {
  // On the Corvid, rr hl/ix/iy/de and rl de are one-byte forms outside the CB page: rr de is 0xFB,
  // rl de 0xF3, and rr hl 0xFC after any index prefix. The register is only peeked here, so any
  // other operand reaches CbOperand untouched.
  if (st.Corvid()) {
    const AsmToken &token = st.lex.Current();
    const AsmReg reg = token.code == kTokName ? FindRegister(token.text) : AsmReg::kNone;
    const bool rr = st.entry->opcode1 == 0x18, rl = st.entry->opcode1 == 0x10;
    if ((rr && (reg == AsmReg::kHL || IsIndex(reg) || reg == AsmReg::kDE)) || (rl && reg == AsmReg::kDE)) {
      TakeRegister(st);
      if (reg == AsmReg::kDE) {
        st.Put(rr ? 0xFB : 0xF3);
        return;
      }
      PutIndexPrefix(st, reg);
      st.Put(0xFC);
      return;
    }
  }
  CbOperand(st, st.entry->opcode1, false);
}

void Bit(Statement &st) {
  // The bit number is a literal or a name resolved by LookupBiosSymbol. The all-ones default marks
  // a name it does not know, which then leaves -1.
  const AsmToken bitToken = st.lex.Current();
  int32_t bit = -1;
  if (bitToken.code == kTokNumber) {
    bit = bitToken.value;
  } else if (bitToken.code == kTokName) {
    const ADDR24 none{0xFFFF, 0xFF, 0xFF};
    const ADDR24 value = LookupBiosSymbol(bitToken.text, none);
    if (!Addr24Equal(value, none))
      bit = int32_t(value.logical);
  }
  if (bit < 0 || bit > 7)
    st.lex.Fail(Plain<kMsgBadBitNumber>());
  st.lex.Next();
  Expect(st, ',', Plain<kMsgCommaExpected>());
  // The bit number lands in bits 3-5: bit 3 adds 24 to opcode1.
  CbOperand(st, uint8_t(8 * bit + st.entry->opcode1), true);
}

// An 8-bit operand of the accumulator groups: r, (hl), (ix+d), (iy+d) or n.
void Alu8Operand(Statement &st, uint8_t opcode) {
  // A byte register is 0x80 plus the group's opcode plus the register code.
  if (const AsmReg reg = TakeRegister(st); reg != AsmReg::kNone) {
    if (!IsByteRegister(reg))
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    st.Put(uint8_t(0x80 + opcode + Code(reg)));
    return;
  }
  const MemoryOperand op = TakeHlOrIndexed(st);
  // A parenthesised operand that is neither (hl) nor indexed is refused. (hl) is opcode+0x86, with
  // the index prefix and then the displacement for (ix+d) or (iy+d).
  if (op.form == Form::kOther)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  if (op.form != Form::kNone) {
    PutIndexPrefix(st, op.base);
    st.Put(uint8_t(opcode + 0x86));
    if (op.form == Form::kIndexed)
      st.Put(uint8_t(op.displacement));
    return;
  }
  // No register and no parentheses means an immediate: opcode+0xC6 followed by the byte.
  st.Put(uint8_t(opcode + 0xC6));
  st.Put(EvaluateByte(st, 0, kByteLowest));
}

// "a," may stand before the operand; another register there is 761.
void SkipAccumulator(Statement &st) {
  // Only a register name directly followed by a comma is skipped. Otherwise the lexer is sought
  // back to the register so the operand reads it.
  const AsmToken &token = st.lex.Current();
  if (token.code != kTokName || FindRegister(token.text) == AsmReg::kNone)
    return;
  const size_t mark = token.start;
  const AsmReg reg = TakeRegister(st);
  if (!st.lex.Is(',')) {
    st.lex.Seek(mark);
    return;
  }
  if (reg != AsmReg::kA)
    st.lex.FailAt(Plain<kMsgRegisterNotAllowed>(), uint16_t(mark));
  st.lex.Next();
}

void Alu8(Statement &st) {
  SkipAccumulator(st);
  Alu8Operand(st, st.entry->opcode1);
}

void Arith(Statement &st) {
  const std::string_view text = st.entry->text;
  // and and or share this handler with their 16-bit forms, which need hl first.
  const bool andOr = text == "and" || text == "or";
  const AsmToken &first = st.lex.Current();
  const AsmReg peek = first.code == kTokName ? FindRegister(first.text) : AsmReg::kNone;
  // bool takes only hl, ix or iy, and is 0xCC after any index prefix.
  if (text == "bool") {
    const AsmReg reg = RequireRegister(st);
    if (reg != AsmReg::kHL && !IsIndex(reg))
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    PutIndexPrefix(st, reg);
    st.Put(0xCC);
    return;
  }
  // and or or with anything but hl first is the 8-bit accumulator form, with an optional "a,".
  if (andOr && peek != AsmReg::kHL) {
    // The Corvid's and/or of the accumulator.
    SkipAccumulator(st);
    Alu8Operand(st, st.entry->opcode1);
    return;
  }
  // add sp,n on the Corvid is 0x27 followed by a signed byte.
  if (st.Corvid() && text == "add" && peek == AsmReg::kSP) {
    TakeRegister(st);
    Expect(st, ',', Plain<kMsgCommaExpected>());
    st.Put(0x27);
    st.Put(EvaluateByte(st, 0, kByteLowest));
    return;
  }
  const AsmReg dest = RequireRegister(st);
  Expect(st, ',', Plain<kMsgCommaExpected>());
  // With a as the destination the 8-bit form uses opcode2 instead of opcode1.
  if (dest == AsmReg::kA) {
    Alu8Operand(st, st.entry->opcode2);
    return;
  }
  // Only add takes ix or iy as the destination; every other mnemonic needs hl.
  const bool indexAllowed = text == "add";
  if (dest != AsmReg::kHL && !(indexAllowed && IsIndex(dest)))
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  const AsmReg source = RequireRegister(st);
  // and hl,de and or hl,de are the single bytes 0xDC and 0xEC; no other source is accepted.
  if (andOr) {
    if (source != AsmReg::kDE)
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    st.Put(text == "and" ? 0xDC : 0xEC);
    return;
  }
  // The source must be bc, de, sp or the destination itself, as in add ix,ix.
  if (source != AsmReg::kBC && source != AsmReg::kDE && source != AsmReg::kSP && source != dest)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  PutIndexPrefix(st, dest);
  // Every mnemonic but add gets the ED prefix after any index prefix.
  if (text != "add")
    st.Put(kPrefixEd);
  // A source equal to the destination takes hl's field, so add ix,ix is the index prefix followed
  // by the byte for add hl,hl.
  const AsmReg pair = source == dest ? AsmReg::kHL : source;
  st.Put(uint8_t(PairOffset(pair) + st.entry->opcode1));
}

void IncDec(Statement &st) {
  if (AsmReg reg = TakeRegister(st); reg != AsmReg::kNone) {
    if (IsByteRegister(reg)) {
      // A byte register is opcode2 plus eight times its code: code 2 adds 16.
      st.Put(uint8_t(st.entry->opcode2 + 8 * Code(reg)));
      return;
    }
    // Pairs from bc through iy are accepted. An index pair gets its prefix and then hl's field.
    if (reg < AsmReg::kBC || reg > AsmReg::kIY)
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    reg = PutIndexPrefix(st, reg);
    st.Put(uint8_t(PairOffset(reg) + st.entry->opcode1));
    return;
  }
  const MemoryOperand op = TakeHlOrIndexed(st);
  // Only (hl) or an indexed operand is accepted here. Its byte is opcode2+0x30, with the
  // displacement after it for the indexed form.
  if (op.form == Form::kNone || op.form == Form::kOther)
    st.lex.Fail(Plain<kMsgRegisterExpected>());
  PutIndexPrefix(st, op.base);
  st.Put(uint8_t(st.entry->opcode2 + 0x30));
  if (op.form == Form::kIndexed)
    st.Put(uint8_t(op.displacement));
}

void Ex(Statement &st) {
  // ex (sp),hl is 0xE3, or ED 54 on the Corvid. ex (sp),ix and ex (sp),iy are the index prefix
  // then 0xE3.
  if (st.lex.Is('(')) {
    st.lex.Next();
    if (RequireRegister(st) != AsmReg::kSP)
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    Expect(st, ')', Plain<kMsgParamListOpen>());
    Expect(st, ',', Plain<kMsgCommaExpected>());
    const AsmReg reg = RequireRegister(st);
    if (reg == AsmReg::kHL) {
      if (st.Corvid()) {
        st.Put(kPrefixEd);
        st.Put(0x54);
      } else {
        st.Put(0xE3);
      }
      return;
    }
    if (!IsIndex(reg))
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    st.Put(IndexPrefix(reg));
    st.Put(0xE3);
    return;
  }
  bool firstPrimed = false, secondPrimed = false;
  const AsmReg first = RequireRegister(st, &firstPrimed);
  Expect(st, ',', Plain<kMsgCommaExpected>());
  const AsmReg second = RequireRegister(st, &secondPrimed);
  // ex de,hl is 0xEB. With de primed it becomes 0xE3 instead, and the statement's altd byte is
  // dropped.
  if (first == AsmReg::kDE && second == AsmReg::kHL && !secondPrimed) {
    // The Corvid's exchange with the alternate de encodes the prime itself.
    if (firstPrimed)
      st.DropAltdByte();
    st.Put(firstPrimed ? 0xE3 : 0xEB);
    return;
  }
  // Only af then af' is accepted. It is 0x08, and its altd byte is dropped the same way.
  if (first == AsmReg::kAF && second == AsmReg::kAF && !firstPrimed && secondPrimed) {
    st.DropAltdByte();
    st.Put(0x08);
    return;
  }
  st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
}

void PushPop(Statement &st) {
  const bool push = st.entry->mnemonicClass == kClassPush;
  const AsmToken &token = st.lex.Current();
  // push ip and pop ip on the Corvid are ED 76 and ED 7E. The name is matched in all-lower or
  // all-upper case only.
  if (st.Corvid() && token.code == kTokName && (token.text == "ip" || token.text == "IP")) {
    st.lex.Next();
    st.Put(kPrefixEd);
    st.Put(push ? 0x76 : 0x7E);
    return;
  }
  bool primed = false;
  AsmReg reg = RequireRegister(st, &primed);
  // A primed register is refused for push and accepted for pop.
  if (primed && push)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  uint8_t field = 0;
  // The field is 0 for bc, 1 for de, 2 for hl/ix/iy and 3 for af. So push de is 0xC5 + 16 = 0xD5,
  // and pop ix is the prefix then 0xE1.
  switch (reg) {
  case AsmReg::kBC: field = 0; break;
  case AsmReg::kDE: field = 1; break;
  case AsmReg::kHL:
  case AsmReg::kIX:
  case AsmReg::kIY: field = 2; break;
  case AsmReg::kAF: field = 3; break;
  default: st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  }
  reg = PutIndexPrefix(st, reg);
  st.Put(uint8_t((push ? 0xC5 : 0xC1) + 16 * field));
}

// The port's field follows the opcode bytes, so the bytes before it are
// written first and the port's byte is put last.
void Out(Statement &st) {
  const bool zero = st.entry->mnemonicClass == kClassOut0;
  if (!st.lex.Is('('))
    st.lex.Fail(Plain<kMsgOpenParenExpected>());
  // portAt marks the "(" so the port expression can be read again once the register is known.
  const size_t portAt = st.lex.Position();
  st.lex.Next();
  const AsmToken &token = st.lex.Current();
  const bool viaC = token.code == kTokName && FindRegister(token.text) == AsmReg::kC;
  // Skip the port up to ")" to see the register first.
  int depth = 0;
  // depth counts nested parentheses, so a ")" inside the port expression does not end it.
  while (!st.lex.AtStatementEnd() && (depth > 0 || !st.lex.Is(')'))) {
    depth += st.lex.Is('(') ? 1 : st.lex.Is(')') ? -1 : 0;
    st.lex.Next();
  }
  Expect(st, ')', Plain<kMsgParamListOpen>());
  Expect(st, ',', Plain<kMsgCommaExpected>());
  const AsmReg reg = RequireRegister(st);
  if (!IsByteRegister(reg))
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  // The position after the register, restored once the port has been read.
  const size_t resume = st.lex.Current().start;
  // out (c),r is ED then eight times the code plus 0x41. out0 refuses (c).
  if (viaC) {
    if (zero)
      st.lex.Fail(Plain<kMsgNumberExpected>());
    st.Put(kPrefixEd);
    st.Put(uint8_t(8 * Code(reg) + 0x41));
    return;
  }
  // Plain out needs a and is 0xD3. out0 takes any byte register and is ED then eight times the
  // code plus 1. The port byte follows in both cases.
  if (!zero && reg != AsmReg::kA)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  if (zero) {
    st.Put(kPrefixEd);
    st.Put(uint8_t(8 * Code(reg) + 0x01));
  } else {
    st.Put(0xD3);
  }
  // The lexer goes back to the port mark to evaluate the port, then on to the position after the
  // register.
  st.lex.Seek(portAt);
  st.Put(EvaluateByte(st, 0, kPortLowest));
  st.lex.Seek(resume);
}

void In(Statement &st) {
  const bool zero = st.entry->mnemonicClass == kClassIn0;
  const AsmReg reg = RequireRegister(st);
  if (!IsByteRegister(reg))
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  Expect(st, ',', Plain<kMsgCommaExpected>());
  if (!st.lex.Is('('))
    st.lex.Fail(Plain<kMsgOpenParenExpected>());
  // The token after "(" decides the form: c is the register form.
  const AsmToken &inner = st.lex.Next();
  if (inner.code == kTokName && FindRegister(inner.text) == AsmReg::kC) {
    if (zero)
      st.lex.Fail(Plain<kMsgNumberExpected>());
    st.lex.Next();
    Expect(st, ')', Plain<kMsgParamListOpen>());
    st.Put(kPrefixEd);
    // in r,(c) is ED then eight times the code plus 0x40.
    st.Put(uint8_t(8 * Code(reg) + 0x40));
    return;
  }
  // in0 r,(n) is ED then eight times the code. in a,(n) is 0xDB and accepts only a. The port byte
  // follows both.
  if (zero) {
    st.Put(kPrefixEd);
    st.Put(uint8_t(8 * Code(reg)));
  } else {
    if (reg != AsmReg::kA)
      st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
    st.Put(0xDB);
  }
  st.Put(EvaluateByte(st, 0, kPortLowest));
  Expect(st, ')', Plain<kMsgParamListOpen>());
}

void Db(Statement &st) {
  for (;;) {
    // Each string byte is put as it is, with no terminator; any other item is one evaluated byte.
    // Items go on while a comma follows.
    if (st.lex.Is(kTokString)) {
      for (char c : st.lex.Current().text)
        st.Put(uint8_t(c));
      st.lex.Next();
    } else {
      st.Put(EvaluateByte(st, 0, kByteLowest));
    }
    if (!st.lex.Is(','))
      return;
    st.lex.Next();
  }
}

void Dw(Statement &st) {
  for (;;) {
    // Each comma-separated item is evaluated as a word and put through PutWord.
    st.PutWord(EvaluateWord(st, 0));
    if (!st.lex.Is(','))
      return;
    st.lex.Next();
  }
}

} // namespace

// Dispatches on the entry's handler group. The prefix and label-line groups are not instructions,
// so they are reported.
void RunHandler(Statement &st) {
  switch (st.entry->group) {
  case HandlerGroup::kPlain: PlainGroup(st); return;
  case HandlerGroup::kBlockMove: BlockMove(st); return;
  case HandlerGroup::kRet: Ret(st); return;
  case HandlerGroup::kAlu8: Alu8(st); return;
  case HandlerGroup::kIm: Im(st); return;
  case HandlerGroup::kIn: In(st); return;
  case HandlerGroup::kOut: Out(st); return;
  case HandlerGroup::kIncDec: IncDec(st); return;
  case HandlerGroup::kDb: Db(st); return;
  case HandlerGroup::kDw: Dw(st); return;
  case HandlerGroup::kJp: Jp(st); return;
  case HandlerGroup::kJr: Jr(st); return;
  case HandlerGroup::kEx: Ex(st); return;
  case HandlerGroup::kMlt: Mlt(st); return;
  case HandlerGroup::kPushPop: PushPop(st); return;
  case HandlerGroup::kRotate: Rotate(st); return;
  case HandlerGroup::kRst: Rst(st); return;
  case HandlerGroup::kBit: Bit(st); return;
  case HandlerGroup::kArith: Arith(st); return;
  case HandlerGroup::kTst:
  case HandlerGroup::kTstio: Tst(st); return;
  case HandlerGroup::kLd: AssembleLd(st); return;
  case HandlerGroup::kLdp: AssembleLdp(st); return;
  case HandlerGroup::kIpset: Ipset(st); return;
  case HandlerGroup::kCall: Call(st); return;
  case HandlerGroup::kPrefix:
  case HandlerGroup::kLabelLine: st.lex.Fail(Plain<kMsgNoSuchInstruction>());
  }
}

} // namespace tsw::assembler
