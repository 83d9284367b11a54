/*
 * Assembles one statement of an #asm line. AssembleLine makes a lexer over the rest of the line
 * and publishes it in the module state so AsmError can point at the current token. A line starting
 * with "c" goes to the installed AsmHost as C. Otherwise a Statement collects an optional label,
 * prefixes and one instruction, whose handler fills the byte buffer through Put. The bytes then go
 * out through EmitCodeByte. The helpers after the anonymous namespace (register, memory-operand,
 * displacement and value readers) are what the handlers call, in token order, on the same
 * Statement and lexer.
 */
#include "compcore/cc_gen/asm/asm_statement.h"

#include "compcore/cc_gen/asm/asm_context.h"
#include "compcore/cc_gen/code_output.h"
#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_codegen.h"
#include "foundation/msgnumbers.h"
#include "compcore/common/cc_session.h"

#include "foundation/xerr.h"

#include <cctype>

namespace tsw::assembler {
namespace {

constexpr const char *kModule = "compcore\\asm_statement";

// The CPU, the lexer of the line being assembled (null between lines) and the installed host,
// shared by every function here.
struct AssemblerState {
  AsmCpu cpu = AsmCpu::kZ180;
  const AsmLexer *lexer = nullptr;
  AsmHost *host = nullptr;
};

AssemblerState &State() {
  static AssemblerState state;
  return state;
}

// With no host installed, a default AsmHost stands in: its map hooks do nothing and its
// CompileCStatement throws an internal error.
AsmHost &Host() {
  static AsmHost neutral;
  return State().host ? *State().host : neutral;
}

// Symbol entries of asm labels: a global label is a global of its own kind,
// a local one lives in the function's table.
constexpr uint32_t kGlobalLabelDeclarator = 3;
constexpr TypeCode kGlobalLabelType = BasicType::kInt;
constexpr uint32_t kLocalLabelDeclarator = 2;
constexpr TypeCode kLocalLabelType = BasicType::kLabel;
constexpr int16_t kLocalLabelKind = 11;

// Labels and operands are placed at this address; it is the null address while no code cache is
// current.
ADDR24 CodeAddressNow() {
  EmitCache *code = Caches().currentCode;
  return code ? code->Current() : ADDR24{};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// "name:" places a local label, "name::" a global one; "equ" gives it a
// value instead of the current address.
void DefineStatementLabel(Statement &st) {
  // Copied, not referenced: the Next calls below replace the current token.
  const AsmToken name = st.lex.Current();
  if (st.lex.Next().code != ':')
    st.lex.Fail(Plain<kMsgLabelExpected>());
  const bool global = st.lex.Next().code == ':';
  if (global)
    st.lex.Next();
  const SymbolTableId table = global ? SymbolTableId::kGlobal : SymbolTableId::kLocal;
  // A local label is looked up locally first, then globally, so a global record made by an earlier
  // reference to the name is reused rather than duplicated.
  SymbolRecord *symbol = LookupSymbol(name.text, false, table);
  if (!symbol && !global)
    symbol = LookupSymbol(name.text, false, SymbolTableId::kGlobal);
  // A second definition keeps the first value. Its "equ" expression is still read so that the
  // statement-end check in AssembleLine does not fail on it.
  if (symbol && symbol->definition) {
    // The first place stays; the statement after the label still assembles.
    CompileError<kMsgRedeclared>(name.text);
    if (st.lex.Current().mnemonic && st.lex.Current().mnemonic->group == HandlerGroup::kLabelLine) {
      st.lex.Next();
      st.eval.EvaluateKnown();
    }
    return;
  }
  if (!symbol)
    symbol = global ? AddSymbol(name.text, kGlobalLabelDeclarator, kGlobalLabelType, 0, kKindGlobal)
                    : AddSymbol(name.text, kLocalLabelDeclarator, kLocalLabelType, 0, kLocalLabelKind);
  else if (symbol->address)
    CompileWarningSerious<kMsgLabelAlreadyPlaced>(name.text, name.text, int(symbol->line),
                                                  std::string(symbol->file ? symbol->file : ""));

  // The masking keeps the value to 24 bits, so "x: equ -1" gives 0xFFFFFF.
  uint32_t value = Addr24ToLong(st.address);
  if (st.lex.Current().mnemonic && st.lex.Current().mnemonic->group == HandlerGroup::kLabelLine) {
    st.lex.Next();
    // The value is taken now: a name placed later would leave the label
    // with a value nothing corrects.
    value = uint32_t(st.eval.EvaluateKnown()) & 0xFFFFFF;
  } else if (global) {
    // Only a global label placed at an address opens a map function; an "equ" label is a constant
    // and does not.
    Host().EnterMapFunction(name.text);
  }
  if (global) {
    DefineLabel(name.text, value, kFixGlobal);
  } else {
    // Earlier references went to the global table before the name was
    // known to be local: they are patched too.
    DefineTemporaryLabel(name.text, value, kFixGlobal);
    DefineLabel(name.text, value, kFixLocal);
  }
  symbol->address = value;
  symbol->definition = 1;
}

// The instruction at the current token, prefixes first.
void AssembleInstruction(Statement &st) {
  // On the Corvid, each backtick stands for an altd prefix byte. CountPrefix stops a second prefix
  // of any kind.
  while (st.Corvid() && st.lex.Is('`')) {
    st.CountPrefix();
    st.bytes.push_back(kAltdByte);
    st.altdBeforeOpcode = true;
    st.alternateDestination = true;
    st.lex.Next();
  }
  const AsmToken &token = st.lex.Current();
  // Mnemonic token codes run from 0xC0 to 0xFF. Anything else here, or a code with no table entry,
  // is no instruction.
  if (token.code < kTokFirstMnemonic || token.code > 0xFF || !token.mnemonic)
    st.lex.Fail(Plain<kMsgNoSuchInstruction>());
  st.entry = token.mnemonic;
  const uint16_t mnemonicStart = token.start;
  // A prefix mnemonic writes its byte and recurses for the instruction after it. An opcode other
  // than the altd byte is an I/O prefix.
  if (st.entry->group == HandlerGroup::kPrefix) {
    const bool io = st.entry->opcode1 != kAltdByte;
    st.CountPrefix();
    st.bytes.push_back(st.entry->opcode1);
    if (io) {
      st.ioPrefixed = true;
    } else {
      st.altdBeforeOpcode = true;
      st.alternateDestination = true;
    }
    st.lex.Next();
    AssembleInstruction(st);
    return;
  }
  st.lex.Next();
  // Marks where the opcode bytes begin, after any prefix bytes, so Put and DropAltdByte can insert
  // or remove an altd byte just before them.
  st.instructionStart = st.bytes.size();
  RunHandler(st);
  // These checks run after the handler because only the handler learns whether the operand touched
  // memory. The error points back at the mnemonic.
  if (st.Corvid()) {
    if (st.altdBeforeOpcode && !(st.entry->permission & kPermitAltd))
      st.lex.FailAt(Plain<kMsgAltdNotAllowed>(), mnemonicStart);
    if (st.ioPrefixed && !st.memoryOperand)
      st.lex.FailAt(Plain<kMsgIoNeedsMemory>(), mnemonicStart);
  }
}

} // namespace

// ---- the statement's shared pieces ----------------------------------------

void Statement::Put(uint8_t byte) {
  // A primed register asks for altd while the operands are being read. The byte goes in before the
  // opcode only when the first byte is put, so a handler that drops the request leaves no trace of
  // it.
  if (altdPending) {
    altdPending = false;
    bytes.insert(bytes.begin() + std::ptrdiff_t(instructionStart), kAltdByte);
    altdBeforeOpcode = true;
  }
  if (bytes.size() >= kStatementBufferSize)
    CompileErrorAt<kMsgAsmStatementTooLong>(CurrentSourceLine(), uint16_t(column + lex.Current().start + 1));
  bytes.push_back(byte);
}

void Statement::RecordPosition() const {
  // The column is reported 1-based. No position is recorded under the BIOS compile flag.
  if (recordPositions && !BiosCompileFlag())
    CodeGen().RecordStatementPosition(CurrentSourceFileName(), CurrentSourceLine(), uint16_t(column + 1));
}

void Statement::CountPrefix() {
  if (++prefixes > 1)
    lex.Fail(Plain<kMsgOnePrefix>());
}

void Statement::AskForAltdByte() {
  CountPrefix();
  altdPending = true;
}

// Withdraws the altd request: the pending one if it is not placed yet, else an altd byte that
// stands right before the instruction.
void Statement::DropAltdByte() {
  if (altdPending) {
    altdPending = false;
    return;
  }
  if (instructionStart > 0 && bytes[instructionStart - 1] == kAltdByte) {
    bytes.erase(bytes.begin() + std::ptrdiff_t(instructionStart - 1));
    --instructionStart;
    altdBeforeOpcode = false;
  }
}

AsmReg TakeRegister(Statement &st, bool *primed, bool primeAllowed) {
  const AsmToken &token = st.lex.Current();
  // Returns kNone without consuming anything, so the caller can try another operand form on the
  // same token.
  if (token.code != kTokName)
    return AsmReg::kNone;
  const AsmReg reg = FindRegister(token.text);
  if (reg == AsmReg::kNone)
    return reg;
  st.lex.Next();
  if (primed)
    *primed = false;
  if (!st.lex.Is('\''))
    return reg;
  // A primed register is refused for i, r and sp, for an index register unless the Corvid entry
  // permits it, and wherever the caller forbids primes.
  const bool indexAllowed = st.Corvid() && (st.entry->permission & kPermitPrimedIndex);
  if (reg == AsmReg::kI || reg == AsmReg::kR || reg == AsmReg::kSP || (IsIndex(reg) && !indexAllowed) || !primeAllowed)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  // The Z180 has only the alternate af and the exchange of the sets.
  if (!st.Corvid() && reg != AsmReg::kAF)
    st.lex.Fail(Plain<kMsgRegisterNotAllowed>());
  if (primed)
    *primed = true;
  // On the Corvid a prime means an altd prefix. On the Z180 only af' gets here, and the opcode
  // itself carries it.
  if (st.Corvid())
    st.AskForAltdByte();
  st.lex.Next();
  return reg;
}

AsmReg RequireRegister(Statement &st, bool *primed) {
  const AsmReg reg = TakeRegister(st, primed);
  if (reg == AsmReg::kNone)
    st.lex.Fail(Plain<kMsgRegisterExpected>());
  return reg;
}

void Expect(Statement &st, uint16_t code, PlainDiagnostic message) {
  if (!st.lex.Is(code))
    st.lex.Fail(message);
  st.lex.Next();
}

int32_t ReadDisplacement(Statement &st, bool stackOffset) {
  // "(ix)" with no displacement is read as displacement 0.
  if (st.lex.Is(')')) {
    st.lex.Next();
    return 0;
  }
  const uint16_t start = st.lex.Current().start;
  const int32_t d = st.eval.EvaluateKnown();
  // A displacement is one byte: anything wider would silently address
  // another object.
  if (stackOffset ? (d < 0 || d > 255) : (d < -128 || d > 127))
    st.lex.FailAt(Plain<kMsgAsmByteRange>(), start);
  Expect(st, ')', Plain<kMsgParamListOpen>());
  return d;
}

MemoryOperand TakeHlOrIndexed(Statement &st) {
  MemoryOperand op;
  if (!st.lex.Is('('))
    return op;
  st.lex.Next();
  const AsmToken &token = st.lex.Current();
  const AsmReg reg = token.code == kTokName ? FindRegister(token.text) : AsmReg::kNone;
  if (reg == AsmReg::kHL) {
    st.lex.Next();
    if (st.lex.Is(')')) {
      st.lex.Next();
      op.form = MemoryOperand::Form::kHl;
      op.base = reg;
      st.memoryOperand = true;
      return op;
    }
    st.lex.Fail(Plain<kMsgParamListOpen>());
  }
  if (IsIndex(reg)) {
    st.lex.Next();
    op.form = MemoryOperand::Form::kIndexed;
    op.base = reg;
    op.displacement = ReadDisplacement(st, false);
    st.memoryOperand = true;
    return op;
  }
  // The "(" has been consumed here, so the caller reads the rest of the operand, such as a direct
  // address, from the token after it.
  op.form = MemoryOperand::Form::kOther;
  return op;
}

uint8_t EvaluateByte(Statement &st, uint16_t flags, int32_t lowest) {
  const uint16_t start = st.lex.Current().start;
  const OperandValue v = st.eval.Evaluate({st.FieldAddress(), uint16_t(flags | kFixAbsolute8)});
  // An unresolved value is left for the 8-bit fixup and is not range-checked. With lowest -128, -1
  // passes and is stored as 0xFF.
  if (!v.unresolved && (v.value < lowest || v.value > 255))
    st.lex.FailAt(Plain<kMsgAsmByteRange>(), start);
  return uint8_t(v.value);
}

uint16_t EvaluateWord(Statement &st, uint16_t flags, uint8_t opcode, const LcallFixup *lcall) {
  const OperandValue v = st.eval.Evaluate({st.FieldAddress(), flags, opcode, lcall});
  return uint16_t(v.value);
}

// ---- the line -------------------------------------------------------------

void AsmHost::CompileCStatement(std::string_view) { throw xInternal(kModule, __LINE__); }

void SetAsmHost(AsmHost *host) { State().host = host; }
AsmHost &CurrentAsmHost() { return Host(); }

// Must run again whenever the target CPU changes; AssembleLine only reads the stored choice.
void SelectAsmCpuTables() { State().cpu = CodeGenSetup().cpu == TargetCpu::Corvid ? AsmCpu::kCorvid : AsmCpu::kZ180; }

AsmCpu SelectedAsmCpu() { return State().cpu; }

void AsmError(PlainDiagnostic message) {
  // Fail never returns, so CompileErrorHere is reached only when no line is being assembled.
  if (const AsmLexer *lexer = State().lexer)
    lexer->Fail(message);
  CompileErrorHere(message);
}

void StartAssemblerPass() { ClearNopRequirement(); }

void ResetAssemblerModule() {
  // Resetting the state also puts the CPU back to the Z180 default and forgets the host.
  State() = AssemblerState{};
  ClearNopRequirement();
  SetAsmSizeofReader(nullptr);
  SetAsmFrameValues(nullptr);
}

uint16_t AssembleLine(std::string_view line, size_t &position, bool recordPositions, uint16_t firstColumn) {
  AssemblerState &s = State();
  const std::string_view text = line.substr(position);
  // The lexer's token positions are relative to `text`. Adding the offset into the line gives
  // diagnostics their source column.
  const uint16_t column = uint16_t(firstColumn + position);
  AsmLexer lexer(text, s.cpu, column);
  s.lexer = &lexer;
  // Clears the published lexer on every exit, including the exceptions thrown by Fail, so no stale
  // pointer outlives the line.
  struct ClearLexer {
    ~ClearLexer() { State().lexer = nullptr; }
  } clearLexer;

  lexer.Next();
  if (lexer.Is(kTokName) && EqualsIgnoringCase(lexer.Current().text, "c")) {
    const std::string_view rest = lexer.Rest();
    // The C statement takes the whole rest of the line, "$" included, so the caller sees no
    // further statement.
    position = line.size();
    // The C statement is compiled once, as it stands: no snapshot to go
    // back to, which the language mode tells the code generator.
    struct BackToAssembly {
      // The destructor returns to assembly mode even if compiling the C statement throws.
      ~BackToAssembly() { SourceLanguageMode = kLangAsm; }
    } backToAssembly;
    SourceLanguageMode = kLangCInAsm;
    Host().CompileCStatement(rest);
    return 0;
  }

  Statement st(lexer, s.cpu, CodeAddressNow());
  st.recordPositions = recordPositions;
  // The statement's position is its first token's.
  st.column = uint16_t(column + lexer.Current().start);
  if (lexer.Is(kTokName))
    DefineStatementLabel(st);
  if (!lexer.AtStatementEnd())
    AssembleInstruction(st);
  if (!lexer.AtStatementEnd())
    lexer.Fail(Plain<kMsgNothingCompiled>());

  // A handler that emitted its own bytes sets selfEmitted. Otherwise the buffer goes out byte by
  // byte, so the NOP rule and the caches see each byte.
  if (!st.selfEmitted && !st.bytes.empty()) {
    st.RecordPosition();
    for (uint8_t byte : st.bytes)
      EmitCodeByte(byte);
  }
  // Set after this statement's own bytes are out, so the next code byte, whatever emits it, is
  // checked.
  if (st.ioPrefixed)
    RequireNopBeforeMemoryAccess();

  if (lexer.Is('$')) {
    // Lexer positions are relative to the text, which began at `position`. For "ld a,1$nop" from
    // 0, the lexer stands at 7 after "$", and 7 < 10 gives 1.
    position += lexer.Position();
    return position < line.size() ? 1 : 0;
  }
  position = line.size();
  return 0;
}

} // namespace tsw::assembler
