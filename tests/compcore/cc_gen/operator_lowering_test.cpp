/*
 * Tests how binary operators are lowered to machine code for the Z180 and Corvid processors, and
 * how a conditional jump then uses the result. The fixture registers a fixed set of globals,
 * builds operand records from short text forms, and calls BeginBinaryOperation. RunCases then
 * decodes the emitted bytes against an expected listing. It also checks the pending
 * runtime-routine labels in order, that the stack offset is back to zero, the reported message
 * numbers, and where the left record ends up. The later tests read the carry and skip words a
 * comparison leaves on its result, and check that EmitConditionalJump takes back the 0/1 tail
 * before branching.
 */
#include "compcore/codegen_fixture.h"

#include "compcore/cc_gen/codegen_layer.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/operator_lowering.h"
#include "compcore/cc_gen/routine_calls.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_attrs.h"

#include <functional>
#include <map>

namespace tsw::testing {
namespace {

// Globals at fixed addresses: a 2000, b 2002, u 2004, v 2006, l 2010,
// m 2014, f 2020, g 2024, p 2030 and q 2032 (both int *), w 2034 (void *).
struct GlobalSpec {
  // Base type and declarator level (kLevelNone or kLevelPointer) handed to AddSymbol; address is
  // the 16-bit logical address in bank 0.
  TypeCode type;
  uint32_t declarator;
  uint16_t address;
};
// Also holds c, a char at 2036. The four-byte l and m take two words each: the listings load their
// high halves from 2012 and 2016.
const std::map<std::string, GlobalSpec> kGlobals = {
    {"a", {BasicType::kInt, kLevelNone, 0x2000}},          {"b", {BasicType::kInt, kLevelNone, 0x2002}},
    {"u", {BasicType::kUnsigned, kLevelNone, 0x2004}},     {"v", {BasicType::kUnsigned, kLevelNone, 0x2006}},
    {"l", {BasicType::kLong, kLevelNone, 0x2010}},         {"m", {BasicType::kLong, kLevelNone, 0x2014}},
    {"f", {BasicType::kFloat, kLevelNone, 0x2020}},        {"g", {BasicType::kFloat, kLevelNone, 0x2024}},
    {"p", {BasicType::kInt, kLevelPointer, 0x2030}},       {"q", {BasicType::kInt, kLevelPointer, 0x2032}},
    {"w", {BasicType::kVoid, kLevelPointer, 0x2034}},      {"c", {BasicType::kChar, kLevelNone, 0x2036}},
};

// Fixture whose globals exist before every test; the public helpers let the free function RunCases
// reach its protected state.
class LoweringTest : public CodegenTest {
protected:
  // The base setup runs first and the codegen upcalls are installed before any symbol is added.
  // Each address goes through MakeAddr24 into the long form kept on the symbol, so a load of a
  // shows up as ld hl,(2000).
  void SetUp() override {
    CodegenTest::SetUp();
    upcalls.reset();
    SetCodegenUpcalls(&CodegenLayerUpcalls());
    for (const auto &[name, spec] : kGlobals) {
      SymbolRecord *symbol = AddSymbol(name, spec.declarator, spec.type, 0, kKindGlobal);
      symbol->address = Addr24ToLong(MakeAddr24(0, spec.address));
    }
  }

public:
  // Gives RunCases, which is not a member, the diagnostics so it can clear and read them per case.
  ReportedDiagnostics &Reported() { return reported; }
  std::vector<uint8_t> Code() { return Emitted(); }
  // The code as it stands in memory: bytes taken back and emitted again
  // over, up to the emit address.
  std::vector<uint8_t> CodeInPlace() {
    // The end is read before the flush. Bytes written past it, which are left over from a tail
    // longer than the jump that replaced it, are then dropped.
    const ADDR24 end = Here();
    Caches().currentCode->Flush();
    // Keyed by address, so a later run overwrites earlier bytes at the same place and iteration
    // comes out in address order. For example, a retracted ld hl,0000 is replaced by the jp
    // written over it.
    std::map<uint16_t, uint8_t> image;
    for (const testing::Run &run : writer.runs)
      for (size_t i = 0; i < run.bytes.size(); ++i)
        image[uint16_t(run.address.logical + i)] = run.bytes[i];
    // Emptied so that the next call sees only the bytes written after this one.
    writer.runs.clear();
    std::vector<uint8_t> bytes;
    for (const auto &[address, byte] : image)
      if (address < end.logical)
        bytes.push_back(byte);
    return bytes;
  }
  // A global by name, an int constant ("#5"), or a value already in the
  // registers ("=long").
  static ValueRecord Operand(const std::string &text) {
    if (text[0] == '#')
      return MakeIntConstantFromHostInt(std::stoi(text.substr(1)));
    if (text[0] == '\'')
      return MakeCharConstantValue(uint8_t(std::stoi(text.substr(1))));
    if (text == "=long")
      return MakeValue(BasicType::kLong, kLevelNone, ValueStorage::kPrimary, false);
    if (text == "=int")
      return MakeValue(BasicType::kInt, kLevelNone, ValueStorage::kPrimary, false);
    // A char already held in A: the byte-result flag is what makes the listings widen it with ld
    // l,a and ld h,00 before use.
    if (text == "=charA") {
      ValueRecord held = MakeValue(BasicType::kChar, kLevelNone, ValueStorage::kPrimary, false);
      held.SetByteResult(true);
      return held;
    }
    ValueRecord value = MakeValueFromSymbol(*LookupSymbol(text, false, SymbolTableId::kGlobal));
    return value;
  }
};

// One operation and its expected effects. listing is the decoded code; routines are the runtime
// routine names whose labels must be pending, in order; messages are the expected diagnostic
// numbers.
struct LoweringCase {
  TargetCpu cpu;
  const char *left;
  const char *op;
  const char *right;
  std::vector<std::string> listing;
  std::vector<std::string> routines = {};
  std::vector<unsigned> messages = {};
  // The left record afterwards: in registers unless it is the result as it
  // stands (a folded identity).
  ValueStorage storage = ValueStorage::kPrimary;
};

// Each case resets the CPU choice, the fixup tables, the messages and the stack offset first, so
// nothing from the previous case leaks into its listing, labels or stack check.
void RunCases(LoweringTest &test, const std::vector<LoweringCase> &cases) {
  for (const LoweringCase &k : cases) {
    SCOPED_TRACE(std::string(k.cpu == TargetCpu::Corvid ? "corvid " : "z180 ") + k.left + " " + k.op + " " + k.right);
    SelectTargetCpu(k.cpu);
    // Without this reset, labels left pending by earlier cases would be added to this case's list.
    ResetFixupTables(kResetFinal);
    test.Reported().Clear();
    Emission().stackOffset = 0;
    ValueRecord left = LoweringTest::Operand(k.left);
    ValueRecord right = LoweringTest::Operand(k.right);
    BeginBinaryOperation(k.op, left, right);
    EXPECT_TRUE(DecodesAs(k.cpu, test.Code(), k.listing));
    std::vector<std::string> labels;
    for (const std::string &routine : k.routines) {
      labels.push_back(RoutineLabelName(routine));
      // A routine name with no contract would still produce a label, so its contract is checked
      // separately.
      EXPECT_NE(FindRoutineContract(routine), nullptr) << routine;
    }
    EXPECT_EQ(PendingLabelList(), labels);
    // Whatever was pushed for the operation is consumed by its end.
    EXPECT_EQ(Emission().stackOffset, 0);
    EXPECT_EQ(test.Reported().Messages(), k.messages);
    // The left record's storage is only meaningful when the operation was accepted, so a case
    // expecting a diagnostic skips this check.
    if (k.messages.empty()) {
      EXPECT_EQ(left.storage, k.storage);
    }
  }
}

// Short names keep the case tables on one line each; these are the CPU selectors, not the globals
// named "c".
const TargetCpu z = TargetCpu::Z180, c = TargetCpu::Corvid;

// Constants of magnitude up to 3 become inc or dec steps; a+#3 gives three inc hl, while #4 loads
// DE and adds. A subtraction clears the carry with or a first because sbc also subtracts the
// carry. Adding #0 emits nothing and leaves a as a global.
TEST_F(LoweringTest, AdditiveOperatorsStepSmallConstantsAndAddPairs) {
  RunCases(*this, {
      {z, "a", "+", "#3", {"ld    hl,(2000)", "inc   hl", "inc   hl", "inc   hl"}},
      {z, "a", "-", "#2", {"ld    hl,(2000)", "dec   hl", "dec   hl"}},
      {c, "a", "+", "#-1", {"ld    hl,(2000)", "dec   hl"}},
      {z, "a", "+", "#4", {"ld    hl,(2000)", "ld    de,0004", "add   hl,de"}},
      {z, "a", "+", "b", {"ld    hl,(2000)", "ld    de,(2002)", "add   hl,de"}},
      {c, "a", "-", "b", {"ld    hl,(2000)", "ld    de,(2002)", "or    a", "sbc   hl,de"}},
      // The right operand in the registers moves to DE before the left
      // one is loaded.
      {z, "a", "-", "=int", {"ex    de,hl", "ld    hl,(2000)", "or    a", "sbc   hl,de"}},
      // A char result in A is widened before it leaves for DE.
      {z, "a", "-", "=charA", {"ld    l,a", "ld    h,00", "ex    de,hl", "ld    hl,(2000)", "or    a", "sbc   hl,de"}},
      {z, "=charA", "+", "b", {"ld    l,a", "ld    h,00", "ld    de,(2002)", "add   hl,de"}},
      // A char and an int add as ints.
      {z, "c", "+", "#1", {"ld    a,(2036)", "ld    l,a", "ld    h,00", "inc   hl"}},
      {z, "a", "+", "#0", {}, {}, {}, ValueStorage::kGlobal},
      // Two chars add as chars: in A, or in HL with H kept 0.
      {z, "c", "+", "'1", {"ld    a,(2036)", "inc   a"}},
      // The left char is pushed before the right one is widened into HL.
      {z, "c", "+", "c", {"ld    a,(2036)", "ld    l,a", "ld    h,00", "push  hl", "ld    a,(2036)", "ld    l,a",
                          "ld    h,00", "ex    de,hl", "pop   hl", "add   hl,de", "ld    h,00"}},
  });
}

TEST_F(LoweringTest, MultiplyByAConstantOfTheTableIsInline) {
  RunCases(*this, {
      {z, "a", "*", "#2", {"ld    hl,(2000)", "add   hl,hl"}},
      {z, "a", "*", "#3", {"ld    hl,(2000)", "push  hl", "add   hl,hl", "pop   de", "add   hl,de"}},
      {z, "a", "*", "#5", {"ld    hl,(2000)", "push  hl", "add   hl,hl", "add   hl,hl", "pop   de", "add   hl,de"}},
      {z, "a", "*", "#6", {"ld    hl,(2000)", "add   hl,hl", "push  hl", "add   hl,hl", "pop   de", "add   hl,de"}},
      {z, "a", "*", "#10",
       {"ld    hl,(2000)", "add   hl,hl", "push  hl", "add   hl,hl", "add   hl,hl", "pop   de", "add   hl,de"}},
      {z, "a", "*", "#12",
       {"ld    hl,(2000)", "add   hl,hl", "add   hl,hl", "push  hl", "add   hl,hl", "pop   de", "add   hl,de"}},
      {c, "a", "*", "#20",
       {"ld    hl,(2000)", "add   hl,hl", "add   hl,hl", "push  hl", "add   hl,hl", "add   hl,hl", "pop   de",
        "add   hl,de"}},
      {z, "a", "*", "#40",
       {"ld    hl,(2000)", "add   hl,hl", "add   hl,hl", "add   hl,hl", "push  hl", "add   hl,hl", "add   hl,hl",
        "pop   de", "add   hl,de"}},
      {z, "a", "*", "#64",
       {"ld    hl,(2000)", "add   hl,hl", "add   hl,hl", "add   hl,hl", "add   hl,hl", "add   hl,hl",
        "add   hl,hl"}},
      {z, "a", "*", "#-8", {"ld    hl,(2000)", "add   hl,hl", "add   hl,hl", "add   hl,hl", "call  0000"}, {"c.neg"}},
      {z, "#16", "*", "a", {"ld    hl,(2000)", "add   hl,hl", "add   hl,hl", "add   hl,hl", "add   hl,hl"}},
      {z, "a", "*", "#7", {"ld    hl,(2000)", "ld    de,0007", "call  0000"}, {"c.mult"}},
      {c, "a", "*", "#7", {"ld    hl,(2000)", "ld    de,0007", "ld    b,h", "ld    c,l", "mul", "ld    h,b",
                           "ld    l,c"}},
      {z, "a", "*", "b", {"ld    hl,(2000)", "ld    de,(2002)", "call  0000"}, {"c.mult"}},
      {z, "a", "*", "#1", {}, {}, {}, ValueStorage::kGlobal},
      {z, "a", "*", "#0", {}, {}, {}, ValueStorage::kConstant},
  });
}

TEST_F(LoweringTest, DivisionAndShiftsTakeTheDividendInDe) {
  RunCases(*this, {
      {c, "a", "/", "#8", {"ld    hl,(2000)", "ld    b,00", "ld    a,03", "call  0000", "nop"}, {"c.divt"}},
      {c, "a", "/", "#-2", {"ld    hl,(2000)", "ld    b,80", "ld    a,01", "call  0000", "nop"}, {"c.divt"}},
      {c, "u", "/", "#16", {"ld    hl,0004", "ld    de,(2004)", "call  0000", "nop"}, {"c.usr"}},
      {z, "a", "/", "#8", {"ld    hl,0008", "ld    de,(2000)", "call  0000"}, {"c.div"}},
      {c, "a", "/", "#6", {"ld    hl,0006", "ld    de,(2000)", "call  0000", "nop"}, {"c.div"}},
      {z, "u", "/", "v", {"ld    hl,(2006)", "ld    de,(2004)", "call  0000"}, {"c.udv"}},
      {z, "a", "%", "b", {"ld    hl,(2002)", "ld    de,(2000)", "call  0000", "ex    de,hl"}, {"c.div"}},
      {z, "u", "%", "#10", {"ld    hl,000A", "ld    de,(2004)", "call  0000", "ex    de,hl"}, {"c.udv"}},
      {z, "a", "<<", "b", {"ld    hl,(2002)", "ld    de,(2000)", "call  0000"}, {"c.asl"}},
      {z, "a", ">>", "#2", {"ld    hl,0002", "ld    de,(2000)", "call  0000"}, {"c.asr"}},
      {c, "u", ">>", "#2", {"ld    hl,0002", "ld    de,(2004)", "call  0000", "nop"}, {"c.usr"}},
      {z, "a", "/", "#1", {}, {}, {}, ValueStorage::kGlobal},
      {z, "a", "/", "#0", {}, {}, {400}},
  });
}

// The Corvid compares and masks inline. It applies bool to the difference for !=, and for == it
// adds dec and a second bool. The Z180 pushes the left operand and calls a routine for ==, !=, |
// and &, but builds ^ inline a byte at a time through A.
TEST_F(LoweringTest, EqualityAndBitwiseOperatorsByProcessor) {
  RunCases(*this, {
      {c, "a", "==", "b", {"ld    hl,(2002)", "ld    de,(2000)", "or    a", "sbc   hl,de", "bool  hl", "dec   hl",
                           "bool  hl"}},
      {c, "a", "!=", "b", {"ld    hl,(2002)", "ld    de,(2000)", "or    a", "sbc   hl,de", "bool  hl"}},
      {z, "a", "==", "b", {"ld    hl,(2000)", "push  hl", "ld    hl,(2002)", "call  0000"}, {"e."}},
      {z, "a", "!=", "#5", {"ld    hl,(2000)", "push  hl", "ld    hl,0005", "call  0000"}, {"n."}},
      {c, "a", "|", "b", {"ld    hl,(2002)", "ld    de,(2000)", "or    hl,de"}},
      {c, "a", "&", "b", {"ld    hl,(2002)", "ld    de,(2000)", "and   hl,de"}},
      {z, "a", "|", "b", {"ld    hl,(2000)", "push  hl", "ld    hl,(2002)", "call  0000"}, {"o."}},
      {z, "a", "&", "b", {"ld    hl,(2000)", "push  hl", "ld    hl,(2002)", "call  0000"}, {"a."}},
      {z, "a", "^", "b", {"ld    hl,(2002)", "ld    de,(2000)", "ld    a,l", "xor   e", "ld    l,a", "ld    a,h",
                          "xor   d", "ld    h,a"}},
      // The left operand in the registers is pushed where it is.
      {z, "=int", "==", "b", {"push  hl", "ld    hl,(2002)", "call  0000"}, {"e."}},
  });
}

// Signed words compare as unsigned ones with both sign bits flipped; a
// constant in DE comes with its bias already applied. The carry holds the
// answer; HL gets it as 0 or 1 in a tail a jump on the carry may take
// back.
TEST_F(LoweringTest, OrderedComparisonsOfWords) {
  // Turns the carry into HL: ld hl,0000 (3 bytes) then adc hl,hl (2 bytes) leaves 0 or 1.
  const std::vector<std::string> z180Tail = {"ld    hl,0000", "adc   hl,hl"};
  // sbc hl,hl spreads the carry across HL and bool then leaves 0 or 1; the two instructions take 3
  // bytes, as the skip words show.
  const std::vector<std::string> corvidTail = {"sbc   hl,hl", "bool  hl"};
  const auto with = [](std::vector<std::string> head, const std::vector<std::string> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Flips the high bytes of both operands when neither is a constant.
  const std::vector<std::string> z180FlipBoth = {"ld    a,h", "xor   80", "ld    h,a", "ld    a,d", "xor   80",
                                                 "ld    d,a"};
  // Only HL is flipped when the constant in DE is already biased: 5 becomes 8005, -3 (FFFD)
  // becomes 7FFD, and 32767 (7FFF) becomes FFFF.
  const std::vector<std::string> z180FlipH = {"ld    a,h", "xor   80", "ld    h,a"};
  // carry is -1 when the comparison ends on sbc and 1 when it ends on ccf. skip is minus the byte
  // length of the tail plus any trailing ccf: -5 for the Z180 tail, -6 with a ccf, -3 and -4 on
  // the Corvid.
  struct Words {
    int16_t carry;
    int16_t skip;
  };
  struct Case {
    LoweringCase lowering;
    Words words;
  };
  const auto cat = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto &part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // a<b is HL-DE. For > and >= the operands are swapped so the right one is in HL. For <= and >=
  // an scf before sbc makes equality borrow too. A constant on the left is mirrored: #5<a is
  // computed as a-5-1, which borrows when a≤5, and ccf inverts that. Unsigned values skip the flip
  // and clear the carry with or a. On the Corvid, rl, ccf, rr flips the sign bit of DE, and add,
  // ccf, rr flips the sign bit of HL.
  const std::vector<Case> cases = {
      {{z, "a", "<", "b", cat({{"ld    hl,(2000)", "ld    de,(2002)"}, z180FlipBoth, {"sbc   hl,de"}, z180Tail})},
       {-1, -5}},
      {{z, "a", "<=", "b",
        cat({{"ld    hl,(2000)", "ld    de,(2002)"}, z180FlipBoth, {"scf", "sbc   hl,de"}, z180Tail})},
       {-1, -5}},
      {{z, "a", ">", "b", cat({{"ld    hl,(2002)", "ld    de,(2000)"}, z180FlipBoth, {"sbc   hl,de"}, z180Tail})},
       {-1, -5}},
      {{z, "a", ">=", "b",
        cat({{"ld    hl,(2002)", "ld    de,(2000)"}, z180FlipBoth, {"scf", "sbc   hl,de"}, z180Tail})},
       {-1, -5}},
      {{z, "a", "<", "#5", cat({{"ld    hl,(2000)", "ld    de,8005"}, z180FlipH, {"sbc   hl,de"}, z180Tail})},
       {-1, -5}},
      {{z, "a", ">=", "#5",
        cat({{"ld    hl,(2000)", "ld    de,8005"}, z180FlipH, {"sbc   hl,de", "ccf"}, z180Tail})},
       {1, -6}},
      {{z, "#5", "<", "a",
        cat({{"ld    hl,(2000)", "ld    de,8005"}, z180FlipH, {"scf", "sbc   hl,de", "ccf"}, z180Tail})},
       {1, -6}},
      // The biased constant FFFF: the comparison can never hold, and HL
      // still ends 0.
      {{z, "#32767", "<", "a",
        cat({{"ld    hl,(2000)", "ld    de,FFFF"}, z180FlipH, {"scf", "sbc   hl,de", "ccf"}, z180Tail})},
       {1, -6}},
      {{z, "#-3", ">", "a", cat({{"ld    hl,(2000)", "ld    de,7FFD"}, z180FlipH, {"sbc   hl,de"}, z180Tail})},
       {-1, -5}},
      {{z, "u", "<", "v", cat({{"ld    hl,(2004)", "ld    de,(2006)", "or    a", "sbc   hl,de"}, z180Tail})},
       {-1, -5}},
      {{z, "u", ">", "#7", cat({{"ld    hl,(2004)", "ld    de,0007", "scf", "sbc   hl,de", "ccf"}, z180Tail})},
       {1, -6}},
      {{c, "a", "<", "b",
        with({"ld    hl,(2000)", "ld    de,(2002)", "rl    de", "ccf", "rr    de", "add   hl,hl", "ccf", "rr    hl",
              "sbc   hl,de"},
             corvidTail)},
       {-1, -3}},
      {{c, "a", "<", "#5",
        with({"ld    hl,(2000)", "ld    de,8005", "add   hl,hl", "ccf", "rr    hl", "sbc   hl,de"}, corvidTail)},
       {-1, -3}},
      {{c, "#5", "<=", "a",
        with({"ld    hl,(2000)", "ld    de,8005", "add   hl,hl", "ccf", "rr    hl", "sbc   hl,de", "ccf"},
             corvidTail)},
       {1, -4}},
      {{c, "u", "<=", "v", with({"ld    hl,(2004)", "ld    de,(2006)", "scf", "sbc   hl,de"}, corvidTail)}, {-1, -3}},
      // Pointers compare as unsigned words.
      {{z, "p", "<", "q", cat({{"ld    hl,(2030)", "ld    de,(2032)", "or    a", "sbc   hl,de"}, z180Tail})},
       {-1, -5}},
  };
  // RunCases keeps its left record local, so each operation is lowered a second time to read the
  // words left on the result.
  for (const Case &k : cases) {
    RunCases(*this, {k.lowering});
    // The words the conditional jump reads, in the result record.
    ValueRecord left = Operand(k.lowering.left);
    ValueRecord right = Operand(k.lowering.right);
    SelectTargetCpu(k.lowering.cpu);
    BeginBinaryOperation(k.lowering.op, left, right);
    Code();
    EXPECT_EQ(left.carryFlagCondition, k.words.carry) << k.lowering.left << k.lowering.op << k.lowering.right;
    EXPECT_EQ(left.skipLength, k.words.skip) << k.lowering.left << k.lowering.op << k.lowering.right;
    EXPECT_EQ(left.type, BasicType::kInt);
    // The result is an int that both stands in HL and is held as a condition in the flags.
    EXPECT_TRUE(Emission().flagsValid && Emission().valueIsCondition);
  }
}

// A long travels in DE (low word) and BC (high word). The left one is pushed high word first, and
// the right one is loaded before the routine call. When the right long is already in the registers
// it is pushed as it is. Then < is called as cl.gt, and - swaps the two stacked operands with
// swap4. before L.sub. An int times a long widens the int with Hi.Bl and then calls G_mul.
TEST_F(LoweringTest, FourByteOperandsGoToTheirRoutines) {
  RunCases(*this, {
      {z, "l", "+", "m", {"ld    de,(2010)", "ld    bc,(2012)", "push  bc", "push  de", "ld    de,(2014)",
                          "ld    bc,(2016)", "call  0000"}, {"L.add"}},
      {c, "l", "<", "m", {"ld    de,(2010)", "ld    bc,(2012)", "push  bc", "push  de", "ld    de,(2014)",
                          "ld    bc,(2016)", "call  0000", "nop"}, {"cl.lt"}},
      // The right operand was in the registers: pushed first, so the
      // comparison is mirrored and the subtraction exchanges the two.
      {z, "l", "<", "=long", {"push  bc", "push  de", "ld    de,(2010)", "ld    bc,(2012)", "call  0000"}, {"cl.gt"}},
      {z, "l", "-", "=long", {"push  bc", "push  de", "ld    de,(2010)", "ld    bc,(2012)", "call  0000",
                              "call  0000"}, {"swap4.", "L.sub"}},
      {z, "a", "*", "l", {"ld    hl,(2000)", "call  0000", "push  bc", "push  de", "ld    de,(2010)",
                          "ld    bc,(2012)", "call  0000"}, {"Hi.Bl", "G_mul"}},
  });
}

// The seventh instruction is the call to F_add. Code must follow it, and the stack offset must end
// at zero, so the routine's leftover operand is removed within the operation.
TEST_F(LoweringTest, FloatArithmeticDropsTheOperandItsRoutineLeaves) {
  SelectTargetCpu(TargetCpu::Z180);
  ValueRecord left = Operand("f");
  ValueRecord right = Operand("g");
  Emission().stackOffset = 0;
  BeginBinaryOperation("+", left, right);
  const std::vector<std::string> listing = DecodeAll(TargetCpu::Z180, Code());
  ASSERT_GE(listing.size(), 7u);
  EXPECT_EQ(listing[6], "call  0000");
  EXPECT_EQ(PendingLabelList(), (std::vector<std::string>{"F_add"}));
  // Whatever follows the call raises SP by the 4 bytes left behind.
  EXPECT_GT(listing.size(), 7u);
  EXPECT_EQ(Emission().stackOffset, 0);
  EXPECT_TRUE(reported.Empty());
}

// An int pointer steps by 2 bytes per element: p+#3 adds 6, and p-#1 is two dec hl. A variable
// offset is doubled before the add. A difference of pointers is divided by 2: through c.div with
// HL=2 on the Z180, or through c.divt with a shift count of 1 on the Corvid.
TEST_F(LoweringTest, PointerArithmeticScalesByTheElementSize) {
  RunCases(*this, {
      {z, "p", "+", "#3", {"ld    hl,(2030)", "ld    de,0006", "add   hl,de"}},
      {z, "p", "-", "#1", {"ld    hl,(2030)", "dec   hl", "dec   hl"}},
      {z, "#1", "+", "p", {"ld    hl,(2030)", "inc   hl", "inc   hl"}},
      {z, "p", "+", "a", {"ld    hl,(2000)", "add   hl,hl", "ex    de,hl", "ld    hl,(2030)", "add   hl,de"}},
      {z, "p", "-", "q", {"ld    hl,(2030)", "ld    de,(2032)", "or    a", "sbc   hl,de", "ex    de,hl",
                          "ld    hl,0002", "call  0000"}, {"c.div"}},
      {c, "p", "-", "q", {"ld    hl,(2030)", "ld    de,(2032)", "or    a", "sbc   hl,de", "ld    b,00",
                          "ld    a,01", "call  0000", "nop"}, {"c.divt"}},
  });
}

// The sum of a pointer and an offset is still the pointer; the difference
// of two pointers is an int count of elements; any other operator takes
// the address as a number of the larger base type and gives a number.
TEST_F(LoweringTest, PointerResultsKeepTheirType) {
  // Expected base type and declarator level of the result; u makes % unsigned and l makes | long.
  const struct {
    const char *left, *op, *right;
    TypeCode type;
    uint32_t level;
  } cases[] = {
      // A case a line.
      // clang-format off
      {"p", "+", "a", BasicType::kInt, kLevelPointer},
      {"#2", "+", "p", BasicType::kInt, kLevelPointer},
      {"p", "-", "#1", BasicType::kInt, kLevelPointer},
      {"p", "-", "q", BasicType::kInt, kLevelNone},
      {"p", "==", "q", BasicType::kInt, kLevelNone},
      {"p", "*", "a", BasicType::kInt, kLevelNone},
      {"#3", "*", "p", BasicType::kInt, kLevelNone},
      {"p", "*", "#1", BasicType::kInt, kLevelNone},
      {"p", "/", "#1", BasicType::kInt, kLevelNone},
      {"p", "%", "u", BasicType::kUnsigned, kLevelNone},
      {"p", ">>", "#8", BasicType::kInt, kLevelNone},
      {"a", "&", "p", BasicType::kInt, kLevelNone},
      {"p", "|", "l", BasicType::kLong, kLevelNone},
      // clang-format on
  };
  SelectTargetCpu(TargetCpu::Z180);
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.left) + k.op + k.right);
    ValueRecord left = Operand(k.left);
    ValueRecord right = Operand(k.right);
    BeginBinaryOperation(k.op, left, right);
    Code();
    EXPECT_EQ(left.type, k.type);
    EXPECT_EQ(left.Level(), k.level);
    EXPECT_EQ(left.storage, ValueStorage::kPrimary);
    // Only +, - and == are ordinary on pointers; every other operator in the table must also
    // report kMsgPointerArithmetic once.
    const bool number = k.op != std::string("+") && k.op != std::string("-") && k.op != std::string("==");
    EXPECT_EQ(reported.Messages(), number ? std::vector<unsigned>{kMsgPointerArithmetic} : std::vector<unsigned>{});
    reported.Clear();
  }
}

// An unknown operator reports 632. Assignment emits nothing and leaves a global. A void pointer
// under * or & reports 2107 and then the invalid-type message, and so do float % and <<. Adding
// two pointers reports 401, and adding to a void pointer reports 2024.
TEST_F(LoweringTest, OperatorsAndTypesWithoutALowering) {
  // A case a line.
  // clang-format off
  RunCases(*this, {
      {z, "a", "@", "b", {}, {}, {632}},
      {z, "a", "=", "b", {}, {}, {}, ValueStorage::kGlobal},
      {z, "w", "*", "a", {}, {}, {2107, kMsgInvalidOperatorType}},
      {z, "a", "&", "w", {}, {}, {2107, kMsgInvalidOperatorType}},
      {z, "f", "%", "g", {}, {}, {kMsgInvalidOperatorType}},
      {z, "f", "<<", "a", {}, {}, {kMsgInvalidOperatorType}},
      {z, "p", "+", "q", {}, {}, {401}},
      {z, "w", "+", "a", {}, {}, {2024}},
  });
  // clang-format on
  SelectTargetCpu(TargetCpu::Z180);
  reported.Clear();
  // With the text reduced to "%s", the second record, the invalid-type one, carries only the
  // operator it names.
  reported.SetText(kMsgInvalidOperatorType, "%s");
  ValueRecord left = Operand("w");
  ValueRecord right = Operand("a");
  BeginBinaryOperation("*", left, right);
  ASSERT_EQ(reported.Records().size(), 2u);
  EXPECT_EQ(reported.Records()[1].text, "*") << "the operator is named";
  Code();
}

}  // namespace
}  // namespace tsw::testing

#include "compcore/cc_gen/conditional_jumps.h"
#include "compcore/cc_gen/operand_moves.h"

namespace tsw::testing {
namespace {

// A jump on a comparison takes its 0/1 tail back (and a ccf with it) and
// branches on the carry while the expression compiler allows it; any other
// condition is tested for zero.
TEST_F(LoweringTest, ConditionalJumpsBranchOnTheComparisonsCarry) {
  // Jump target for most cases; it appears in the listings as 1234.
  constexpr ADDR24 kTarget = MakeAddr24(0, 0x1234);
  // The Z180 code for a<b up to the sbc, with both sign bits flipped and no 0/1 tail.
  const std::vector<std::string> z180Compare = {"ld    hl,(2000)", "ld    de,(2002)", "ld    a,h", "xor   80",
                                                "ld    h,a", "ld    a,d", "xor   80", "ld    d,a", "sbc   hl,de"};
  const auto then = [](std::vector<std::string> head, std::initializer_list<const char *> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // sense 0 jumps when the condition holds and 1 when it fails; retract is copied to
  // ExpressionFlags before the jump; shortJump asks for jr.
  struct Case {
    const char *what;
    TargetCpu cpu;
    const char *left, *op, *right;
    bool retract;
    uint8_t sense;
    bool shortJump;
    ADDR24 target;
    std::vector<std::string> listing;
    std::vector<unsigned> messages = {};
  };
  // For >= #5 the skip of -6 removes the tail and its ccf, so the sense flips to jp nc. Without
  // retract the tail stays and HL is tested with jp nz. A plain value is reduced to 0 or 1, and
  // the jump tests it for zero. Sense 9 reports 621 and emits nothing.
  const std::vector<Case> cases = {
      {"carry jump", z, "a", "<", "b", true, 0, false, kTarget, then(z180Compare, {"jp    c,1234"})},
      {"carry jump when false", z, "a", "<", "b", true, 1, false, kTarget, then(z180Compare, {"jp    nc,1234"})},
      {"the ccf goes too", z, "a", ">=", "#5", true, 0, false, kTarget,
       {"ld    hl,(2000)", "ld    de,8005", "ld    a,h", "xor   80", "ld    h,a", "sbc   hl,de", "jp    nc,1234"}},
      {"tail kept without retract", z, "a", "<", "b", false, 0, false, kTarget,
       then(z180Compare, {"ld    hl,0000", "adc   hl,hl", "jp    nz,1234"})},
      {"corvid carry jump", c, "u", "<", "v", true, 1, false, kTarget,
       {"ld    hl,(2004)", "ld    de,(2006)", "or    a", "sbc   hl,de", "jp    nc,1234"}},
      {"a value is tested for zero", z, "a", "", "", false, 1, false, kTarget,
       {"ld    hl,(2000)", "ld    a,h", "or    l", "ld    hl,0000", "jr    z,100B", "inc   hl", "jp    z,1234"}},
      // The displacement was counted from after the tail: it still
      // reaches 1008.
      {"backward short jump", z, "a", "<", "b", true, 0, true, MakeAddr24(0, 0xF0),
       then(z180Compare, {"jr    c,1008"})},
      {"sense out of range", z, "a", "", "", false, 9, false, kTarget, {}, {621}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    SelectTargetCpu(k.cpu);
    reported.Clear();
    // Cleared so that flags left valid by the previous case cannot mark this value as a condition.
    Emission() = {};
    ValueRecord left = Operand(k.left);
    if (*k.op) {
      ValueRecord right = Operand(k.right);
      BeginBinaryOperation(k.op, left, right);
    }
    ExpressionFlags().retract = k.retract;
    EmitConditionalJump(left, k.target, k.sense, k.shortJump);
    EXPECT_TRUE(DecodesAs(k.cpu, CodeInPlace(), k.listing));
    // Every case starts at 1000; the expected targets depend on this, for example jr z,100B lands
    // after the 1-byte inc hl at 100A.
    Caches().currentCode->SetEmitAddress(MakeAddr24(0, 0x1000));
    writer.runs.clear();
    EXPECT_EQ(reported.Messages(), k.messages);
    // After the jump, the carry word, the skip length and the retract flag are all back to zero.
    EXPECT_EQ(left.carryFlagCondition, 0);
    EXPECT_EQ(left.skipLength, 0);
    EXPECT_FALSE(ExpressionFlags().retract);
  }
}

}  // namespace
}  // namespace tsw::testing
