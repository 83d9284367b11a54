// The inline word code of the binary operators, compiled by the product's
// code generator for the Z180 and run on the simulator over the edges of
// the int and unsigned ranges: each result is held to what C computes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compcore/byte_road_fixture.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/operand_moves.h"
#include "compcore/cc_gen/operator_lowering.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_stab/cc_stab.h"
#include "runner/routine_harness.h"
#include "runner/z180_library.h"
#include "support/tempdir.h"

namespace tsw::target {
namespace {

using enum BasicType;

constexpr uint16_t kLeftAt = 0x9000;
constexpr uint16_t kRightAt = 0x9002;
// The code is emitted at this address, the same place the SetUp origin puts it, so a pending
// fixup's patch address minus kCodeAt is its byte offset within the compiled bytes.
constexpr uint16_t kCodeAt = 0x1000;

// Twelve values around zero, the sign change and the byte boundary; every test pairs each value
// with each, so an operator in one form makes 144 cases.
const std::vector<uint16_t> kWordEdges = {0x0000, 0x0001, 0x0002, 0x7FFE, 0x7FFF, 0x8000,
                                          0x8001, 0xFFFE, 0xFFFF, 0x1234, 0x00FF, 0x0100};

// One operator under test: its C text, the type given to both operands, and the host computation
// whose 16-bit result the simulated code must reproduce.
struct WordOperator {
  const char *text;
  TypeCode type;
  std::function<uint16_t(uint16_t, uint16_t)> expect;
  // Chars are read from memory only: a constant would make the operation int.
  bool variablesOnly = false;
};

// The low byte, which is all a char operand holds.
uint8_t C(uint16_t v) { return uint8_t(v); }

// The same 16 bits read as a signed int, so that 0x8000 compares below 0x7FFF as it does in C.
int16_t S(uint16_t v) { return int16_t(v); }

// Operators whose inline code needs no library routine; each is run in the three forms of the
// first test unless it is marked for variables only.
const std::vector<WordOperator> kOperators = {
    {"<", kInt, [](uint16_t a, uint16_t b) { return uint16_t(S(a) < S(b)); }},
    {"<=", kInt, [](uint16_t a, uint16_t b) { return uint16_t(S(a) <= S(b)); }},
    {">", kInt, [](uint16_t a, uint16_t b) { return uint16_t(S(a) > S(b)); }},
    {">=", kInt, [](uint16_t a, uint16_t b) { return uint16_t(S(a) >= S(b)); }},
    {"<", kUnsigned, [](uint16_t a, uint16_t b) { return uint16_t(a < b); }},
    {"<=", kUnsigned, [](uint16_t a, uint16_t b) { return uint16_t(a <= b); }},
    {">", kUnsigned, [](uint16_t a, uint16_t b) { return uint16_t(a > b); }},
    {">=", kUnsigned, [](uint16_t a, uint16_t b) { return uint16_t(a >= b); }},
    {"+", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a + b); }},
    {"-", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a - b); }},
    {"^", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a ^ b); }},
    // A char sum stays a char (H 0); chars compare unsigned.
    {"+", kChar, [](uint16_t a, uint16_t b) { return uint16_t(uint8_t(C(a) + C(b))); }, true},
    {"-", kChar, [](uint16_t a, uint16_t b) { return uint16_t(uint8_t(C(a) - C(b))); }, true},
    {"<", kChar, [](uint16_t a, uint16_t b) { return uint16_t(C(a) < C(b)); }, true},
    {">=", kChar, [](uint16_t a, uint16_t b) { return uint16_t(C(a) >= C(b)); }, true},
};

// A code generator that writes into captured runs instead of a file, set up so that word operators
// can be compiled one at a time and their bytes assembled into simulator cases.
class WordOperatorRun : public tsw::testing::ByteRoadTest {
protected:
  void SetUp() override {
    ByteRoadTest::SetUp();
    // Room for the few globals the tests declare: a, b, c, la and lb.
    AllocateSymbolTables(kSymbolLimit);
    Origin("code 0 0x1000 0x1000 apply", Caches().rootCode);
    Caches().currentCode = Caches().rootCode;
    // Selects the Z180 before any code is generated, because the inline sequences are chosen per
    // processor.
    SelectTargetCpu(TargetCpu::Z180);
  }
  // Adds the global on its first use and afterwards reuses it; its type and address are always
  // overwritten, so one name such as "a" can serve an int operator and then an unsigned or char
  // one.
  ValueRecord Global(const char *name, TypeCode type, uint16_t address) {
    SymbolRecord *symbol = LookupSymbol(name, false, SymbolTableId::kGlobal);
    if (!symbol)
      symbol = AddSymbol(name, kLevelNone, type, 0, kKindGlobal);
    symbol->type = type;
    symbol->address = Addr24ToLong(MakeAddr24(0, address));
    return MakeValueFromSymbol(*symbol);
  }
  // The bytes of `left op right` over the two globals, or of `left op c`;
  // the run-time routines it calls are named where their addresses go.
  struct Compiled {
    std::vector<uint8_t> bytes;
    std::map<size_t, std::string> routineAt;
  };
  // Resets the fixup tables first, so that the pending labels found afterwards were asked for by
  // this compile alone; each label's patch address is turned into an offset from kCodeAt.
  Compiled CompileLinked(const WordOperator &op) {
    ResetFixupTables(kResetFinal);
    Compiled compiled{Compile(op, std::nullopt, std::nullopt), {}};
    for (const std::string &label : PendingLabelList())
      for (const auto &item : FindGlobalLabel(label)->pending)
        compiled.routineAt[Addr24FromLong(item->patchAddress).logical - kCodeAt] = label;
    return compiled;
  }
  // Compiles one operation and returns the bytes it emitted; an operand given as a constant
  // replaces the global on that side.
  std::vector<uint8_t> Compile(const WordOperator &op, std::optional<uint16_t> constantRight,
                               std::optional<uint16_t> constantLeft) {
    // Each compile starts from the same address and an empty capture, so the bytes of one case
    // never run into those of the case before.
    Caches().currentCode->SetEmitAddress(MakeAddr24(0, kCodeAt));
    writer.runs.clear();
    ValueRecord left = constantLeft ? MakeIntConstantFromHostInt(int16_t(*constantLeft)) : Global("a", op.type, kLeftAt);
    ValueRecord right =
        constantRight ? MakeIntConstantFromHostInt(int16_t(*constantRight)) : Global("b", op.type, kRightAt);
    // A constant is made as an int; for an unsigned operator it is retyped so that the operation,
    // and with it the comparison, stays unsigned.
    if (op.type == kUnsigned) {
      if (constantLeft)
        left.type = kUnsigned;
      if (constantRight)
        right.type = kUnsigned;
    }
    // The result is left described in `left`, and the following load brings it into the value
    // register that CaseText stores to OUT.
    BeginBinaryOperation(op.text, left, right);
    // An identity (x + 0) leaves the operand where it was.
    LoadOperandToValueRegister(left);
    // Flushes the code cache so that every buffered byte reaches the writer before the runs are
    // joined.
    Caches().currentCode->Flush();
    std::vector<uint8_t> bytes;
    for (const tsw::testing::Run &run : writer.runs)
      bytes.insert(bytes.end(), run.bytes.begin(), run.bytes.end());
    // A diagnostic during the compile fails the case for that operator.
    EXPECT_TRUE(reported.Empty()) << op.text;
    return bytes;
  }
  static constexpr uint16_t kSymbolLimit = 200;
};

// Builds one simulator case: stores `a` and `b` into the two globals, lays the compiled bytes down
// as .db lines and stores HL to OUT. At an offset named in `routineAt` a .dw of the label takes
// the two address bytes, so the assembler supplies the routine's real address; with routineAt {3:
// "x"}, bytes 0 to 2 become .db, bytes 3 and 4 become ".dw x", and byte 5 goes on as .db.
std::string CaseText(uint16_t a, uint16_t b, const std::vector<uint8_t> &code,
                     const std::map<size_t, std::string> &routineAt = {}) {
  std::string text = fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", a,
                                 kLeftAt, b, kRightAt);
  for (size_t at = 0; at < code.size(); ++at) {
    if (const auto routine = routineAt.find(at); routine != routineAt.end()) {
      text += "\t.dw " + routine->second + "\n";
      // Together with the loop's own step this skips both bytes the routine address fills.
      ++at;
      continue;
    }
    text += fmt::format("\t.db {:#04x}\n", code[at]);
  }
  // The result is taken from HL, the register the loaded value ends in.
  text += "\tld (OUT),hl\n";
  return text;
}

// Two variables, a constant on the right and a constant on the left: the
// three forms the comparisons take.
TEST_F(WordOperatorRun, ResultsMatchCOverTheEdgesOfTheRange) {
  // Printed as 0, 1 or 2 in each case's description.
  enum class Form { kVariables, kConstantRight, kConstantLeft };
  struct Expected {
    std::string what;
    uint16_t value;
  };
  // One run per operator and form: the output blocks of one run must fit
  // below the top of memory.
  for (const WordOperator &op : kOperators) {
    for (Form form : {Form::kVariables, Form::kConstantRight, Form::kConstantLeft}) {
      // A constant operand would turn a char operation into an int one, so chars run only with
      // both operands read from memory.
      if (op.variablesOnly && form != Form::kVariables)
        continue;
      std::vector<std::string> texts;
      std::vector<Expected> expected;
      for (uint16_t a : kWordEdges) {
        for (uint16_t b : kWordEdges) {
          // Compiled again for every pair, since the constant forms put `a` or `b` into the code;
          // CaseText still stores both values, and the code reads only the operand that is not a
          // constant.
          const std::vector<uint8_t> code =
              Compile(op, form == Form::kConstantRight ? std::optional<uint16_t>(b) : std::nullopt,
                      form == Form::kConstantLeft ? std::optional<uint16_t>(a) : std::nullopt);
          texts.push_back(CaseText(a, b, code));
          expected.push_back({fmt::format("{} {:04X} {} {:04X} (form {})", op.type == kInt ? "int" : op.type == kChar ? "char" : "unsigned",
                                          a, op.text, b, int(form)),
                              op.expect(a, b)});
        }
      }
      tsw::testing::TempDir dir;
      // No library is passed: these sequences must run without any routine. Each text is one case,
      // and `blocks` holds one output block per case in the same order.
      const AsmRun run = RunAsmCases("", texts, dir.path());
      ASSERT_TRUE(run.ok) << run.log;
      ASSERT_EQ(run.blocks.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        // The word at OUT, low byte first.
        const uint16_t got = uint16_t(run.blocks[i][0] | run.blocks[i][1] << 8);
        EXPECT_EQ(got, expected[i].value) << expected[i].what;
      }
    }
  }
}

// Every factor with an inline sequence, each run over the edges.
TEST_F(WordOperatorRun, MultiplyByATableConstantMatchesC) {
  // Factors 1 to 64 with inline sequences; with the twelve edge values they make 168 cases in one
  // run.
  const std::vector<uint16_t> factors = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 32, 40, 64};
  const WordOperator multiply{"*", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a * b); }};
  std::vector<std::string> texts;
  std::vector<std::string> what;
  std::vector<uint16_t> expected;
  for (uint16_t factor : factors) {
    for (uint16_t a : kWordEdges) {
      // The factor is the constant right operand; CaseText stores it in `b` as well, where the
      // code does not read it.
      texts.push_back(CaseText(a, factor, Compile(multiply, factor, std::nullopt)));
      what.push_back(fmt::format("{:04X} * {}", a, factor));
      expected.push_back(uint16_t(a * factor));
    }
  }
  tsw::testing::TempDir dir;
  const AsmRun run = RunAsmCases("", texts, dir.path());
  ASSERT_TRUE(run.ok) << run.log;
  ASSERT_EQ(run.blocks.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(uint16_t(run.blocks[i][0] | run.blocks[i][1] << 8), expected[i]) << what[i];
}

// The operators lowered to run-time routine calls, with the library linked
// in: the operands must reach each routine in the registers its contract
// names. Division by 0, the quotient of -32768 by -1 and shift counts of 16
// or more have no C result and are left out.
TEST_F(WordOperatorRun, RoutineOperatorsMatchC) {
  // Operators that call library routines, each checked on every edge pair that has a defined C
  // result.
  const std::vector<WordOperator> operators = {
      {"*", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a * b); }},
      {"/", kInt, [](uint16_t a, uint16_t b) { return uint16_t(S(a) / S(b)); }},
      {"%", kInt, [](uint16_t a, uint16_t b) { return uint16_t(S(a) % S(b)); }},
      {"/", kUnsigned, [](uint16_t a, uint16_t b) { return uint16_t(a / b); }},
      {"%", kUnsigned, [](uint16_t a, uint16_t b) { return uint16_t(a % b); }},
      {"<<", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a << b); }},
      {">>", kInt, [](uint16_t a, uint16_t b) { return uint16_t(S(a) >> b); }},
      {">>", kUnsigned, [](uint16_t a, uint16_t b) { return uint16_t(a >> b); }},
      {"==", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a == b); }},
      {"!=", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a != b); }},
      {"|", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a | b); }},
      {"&", kInt, [](uint16_t a, uint16_t b) { return uint16_t(a & b); }},
  };
  // The library is linked into every case, so each .dw label resolves to the routine it names.
  const std::string library = Z180LibraryForSimulator(TSW_Z180_LIBRARY);
  for (const WordOperator &op : operators) {
    const std::string name = std::string(op.type == kInt ? "int " : "unsigned ") + op.text;
    const bool division = op.text[0] == '/' || op.text[0] == '%';
    // Among these operators only the shifts begin with '<' or '>'.
    const bool shift = op.text[0] == '<' || op.text[0] == '>';
    std::vector<std::string> texts;
    std::vector<std::string> what;
    std::vector<uint16_t> expected;
    for (uint16_t a : kWordEdges) {
      for (uint16_t b : kWordEdges) {
        // Skips the cases with no C result, for example the int quotient 0x8000 / 0xFFFF, which is
        // -32768 / -1.
        if ((division && (b == 0 || (op.type == kInt && a == 0x8000 && b == 0xFFFF))) || (shift && b >= 16))
          continue;
        const Compiled compiled = CompileLinked(op);
        // An operator that came out inline instead of as a call fails here, because this test is
        // about the registers a routine receives.
        ASSERT_FALSE(compiled.routineAt.empty()) << name << ": no routine called";
        texts.push_back(CaseText(a, b, compiled.bytes, compiled.routineAt));
        what.push_back(fmt::format("{}: {:04X}, {:04X}", name, a, b));
        expected.push_back(op.expect(a, b));
      }
    }
    tsw::testing::TempDir dir;
    const AsmRun run = RunAsmCases(library, texts, dir.path());
    ASSERT_TRUE(run.ok) << name << ": " << run.log;
    ASSERT_EQ(run.blocks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(uint16_t(run.blocks[i][0] | run.blocks[i][1] << 8), expected[i]) << what[i];
  }
}

// Longs: the left operand pushed, the right in DE:BC, the routine popping
// the left; comparisons answer in HL, the rest in DE:BC.
TEST_F(WordOperatorRun, LongOperatorsMatchC) {
  // Each long takes four bytes, low word first, so a value at 0x9010 ends at 0x9013, just below
  // the right operand.
  constexpr uint16_t kLongLeftAt = 0x9010, kLongRightAt = 0x9014;
  // Ten edges of the long range; every pair is one case unless it is a skipped division.
  const std::vector<uint32_t> edges = {0, 1, 2, 0xFFFFFFFF, 0xFFFFFFFE, 0x7FFFFFFF, 0x80000000, 0x12345678, 0xFFFF,
                                       0x10000};
  // The bits read as a signed long, for the signed quotients, remainders and comparisons.
  const auto l = [](uint32_t v) { return int32_t(v); };
  struct LongOperator {
    const char *text;
    TypeCode type;
    std::function<uint32_t(uint32_t, uint32_t)> expect;
    // A comparison answers with a word in HL; every other operator answers with a long, stored as
    // two words.
    bool comparison = false;
  };
  const std::vector<LongOperator> operators = {
      {"+", kLong, [](uint32_t a, uint32_t b) { return a + b; }},
      {"-", kLong, [](uint32_t a, uint32_t b) { return a - b; }},
      {"*", kLong, [](uint32_t a, uint32_t b) { return a * b; }},
      {"/", kLong, [l](uint32_t a, uint32_t b) { return uint32_t(l(a) / l(b)); }},
      {"%", kLong, [l](uint32_t a, uint32_t b) { return uint32_t(l(a) % l(b)); }},
      {"/", kUnsignedLong, [](uint32_t a, uint32_t b) { return a / b; }},
      {"%", kUnsignedLong, [](uint32_t a, uint32_t b) { return a % b; }},
      {"&", kLong, [](uint32_t a, uint32_t b) { return a & b; }},
      {"|", kLong, [](uint32_t a, uint32_t b) { return a | b; }},
      {"^", kLong, [](uint32_t a, uint32_t b) { return a ^ b; }},
      {"==", kLong, [](uint32_t a, uint32_t b) { return uint32_t(a == b); }, true},
      {"!=", kLong, [](uint32_t a, uint32_t b) { return uint32_t(a != b); }, true},
      {"<", kLong, [l](uint32_t a, uint32_t b) { return uint32_t(l(a) < l(b)); }, true},
      {">=", kLong, [l](uint32_t a, uint32_t b) { return uint32_t(l(a) >= l(b)); }, true},
      {"<", kUnsignedLong, [](uint32_t a, uint32_t b) { return uint32_t(a < b); }, true},
      {">", kUnsignedLong, [](uint32_t a, uint32_t b) { return uint32_t(a > b); }, true},
  };
  const std::string library = Z180LibraryForSimulator(TSW_Z180_LIBRARY);
  for (const LongOperator &op : operators) {
    const std::string name = std::string(op.type == kLong ? "long " : "unsigned long ") + op.text;
    const bool division = op.text[0] == '/' || op.text[0] == '%';
    std::vector<std::string> texts;
    std::vector<std::string> what;
    std::vector<uint32_t> expected;
    for (uint32_t a : edges) {
      for (uint32_t b : edges) {
        if (division && (b == 0 || (op.type == kLong && a == 0x80000000 && b == 0xFFFFFFFF)))
          continue;
        ResetFixupTables(kResetFinal);
        Caches().currentCode->SetEmitAddress(MakeAddr24(0, kCodeAt));
        writer.runs.clear();
        ValueRecord left = Global("la", op.type, kLongLeftAt);
        ValueRecord right = Global("lb", op.type, kLongRightAt);
        BeginBinaryOperation(op.text, left, right);
        Caches().currentCode->Flush();
        std::vector<uint8_t> bytes;
        for (const tsw::testing::Run &run : writer.runs)
          bytes.insert(bytes.end(), run.bytes.begin(), run.bytes.end());
        std::map<size_t, std::string> routineAt;
        for (const std::string &label : PendingLabelList())
          for (const auto &item : FindGlobalLabel(label)->pending)
            routineAt[Addr24FromLong(item->patchAddress).logical - kCodeAt] = label;
        ASSERT_TRUE(reported.Empty()) << name;
        // Stores each long as two words, low word first; a = 0x12345678 puts 0x5678 at 0x9010 and
        // 0x1234 at 0x9012.
        std::string text = fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n",
                                       a & 0xFFFF, kLongLeftAt, a >> 16, kLongLeftAt + 2);
        text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", b & 0xFFFF,
                            kLongRightAt, b >> 16, kLongRightAt + 2);
        // The operands' loads and pushes first, so the stored words come
        // from the code under test.
        const std::string code = CaseText(0, 0, bytes, routineAt);
        // Drops the word stores CaseText writes for the placeholder values 0 and 0, keeping
        // everything from the first .db or .dw, where the compiled code starts.
        text += code.substr(code.find("\t.d"));
        // Cuts off the HL store, so that the store chosen for the operator's result can take its
        // place.
        text = text.substr(0, text.rfind("\tld (OUT),hl"));
        // For a long result the word in DE goes to OUT and the word in BC to OUT+2, which the
        // check reads as the low and high halves.
        text += op.comparison ? "\tld (OUT),hl\n" : "\tld (OUT),de\n\tld (OUT+2),bc\n";
        texts.push_back(text);
        what.push_back(fmt::format("{}: {:08X}, {:08X}", name, a, b));
        expected.push_back(op.expect(a, b));
      }
    }
    tsw::testing::TempDir dir;
    const AsmRun run = RunAsmCases(library, texts, dir.path());
    ASSERT_TRUE(run.ok) << name << ": " << run.log;
    ASSERT_EQ(run.blocks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const std::vector<uint8_t> &block = run.blocks[i];
      // A comparison is read as a word, any other result as four bytes with the low byte first.
      const uint32_t got = op.comparison ? uint32_t(block[0] | block[1] << 8)
                                         : uint32_t(block[0] | block[1] << 8 | block[2] << 16 | uint32_t(block[3]) << 24);
      EXPECT_EQ(got, expected[i]) << what[i];
    }
  }
}

// Operators whose operand is the result of another, still in the
// registers: it moves to DE, or is pushed while the other one loads.
TEST_F(WordOperatorRun, NestedOperandsMatchC) {
  // A third word global placed directly after `b`.
  constexpr uint16_t kThirdAt = 0x9004;
  // Seven values per operand, giving up to 343 cases per expression.
  const std::vector<uint16_t> values = {0x0000, 0x0001, 0x0002, 0x7FFF, 0x8000, 0xFFFF, 0x1234};
  // An operation nested inside another: `inner` combines a and b, then `outer` combines that
  // result with c on the side `innerOnLeft` names.
  struct Nested {
    const char *what;
    const char *inner;
    const char *outer;
    bool innerOnLeft;
    std::function<uint16_t(uint16_t, uint16_t, uint16_t)> expect;
    // Whether C defines a result for these operands; by default it always does.
    std::function<bool(uint16_t, uint16_t, uint16_t)> defined = [](uint16_t, uint16_t, uint16_t) { return true; };
  };
  const std::vector<Nested> expressions = {
      {"(a + b) < c", "+", "<", true, [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t(S(uint16_t(a + b)) < S(c)); }},
      {"c < (a + b)", "+", "<", false, [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t(S(c) < S(uint16_t(a + b))); }},
      {"(a - b) - c", "-", "-", true, [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t(a - b - c); }},
      {"c - (a - b)", "-", "-", false, [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t(c - (a - b)); }},
      {"c / (a | b)", "|", "/", false,
       [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t(S(c) / S(uint16_t(a | b))); },
       [](uint16_t a, uint16_t b, uint16_t c) { return (a | b) != 0 && !(c == 0x8000 && uint16_t(a | b) == 0xFFFF); }},
      {"(a ^ b) == c", "^", "==", true, [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t((a ^ b) == c); }},
      {"c != (a & b)", "&", "!=", false, [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t(c != (a & b)); }},
      {"(a * b) >= c", "*", ">=", true,
       [](uint16_t a, uint16_t b, uint16_t c) { return uint16_t(S(uint16_t(a * b)) >= S(c)); }},
  };
  const std::string library = Z180LibraryForSimulator(TSW_Z180_LIBRARY);
  for (const Nested &e : expressions) {
    std::vector<std::string> texts;
    std::vector<std::string> what;
    std::vector<uint16_t> expected;
    for (uint16_t a : values)
      for (uint16_t b : values)
        for (uint16_t c : values) {
          // Cases with no C result, such as division by zero, are left out.
          if (!e.defined(a, b, c))
            continue;
          ResetFixupTables(kResetFinal);
          Caches().currentCode->SetEmitAddress(MakeAddr24(0, kCodeAt));
          writer.runs.clear();
          ValueRecord left = Global("a", kInt, kLeftAt);
          ValueRecord right = Global("b", kInt, kRightAt);
          // The inner result stays described in `left`, still in registers, when the outer
          // operation takes it as an operand.
          BeginBinaryOperation(e.inner, left, right);
          ValueRecord third = Global("c", kInt, kThirdAt);
          if (e.innerOnLeft)
            BeginBinaryOperation(e.outer, left, third);
          else
            BeginBinaryOperation(e.outer, third, left);
          // The outer operation's result is described by its left operand, which is `left` or
          // `third` depending on the side the inner result took.
          ValueRecord &result = e.innerOnLeft ? left : third;
          LoadOperandToValueRegister(result);
          Caches().currentCode->Flush();
          std::vector<uint8_t> bytes;
          for (const tsw::testing::Run &run : writer.runs)
            bytes.insert(bytes.end(), run.bytes.begin(), run.bytes.end());
          std::map<size_t, std::string> routineAt;
          for (const std::string &label : PendingLabelList())
            for (const auto &item : FindGlobalLabel(label)->pending)
              routineAt[Addr24FromLong(item->patchAddress).logical - kCodeAt] = label;
          ASSERT_TRUE(reported.Empty()) << e.what;
          // A nonzero stack offset would mean a push with no matching pop, for example around the
          // load of the other operand.
          ASSERT_EQ(Emission().stackOffset, 0) << e.what;
          // Stores c first; CaseText then stores a and b and lays down the compiled code.
          std::string text = fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", c, kThirdAt);
          texts.push_back(text + CaseText(a, b, bytes, routineAt));
          what.push_back(fmt::format("{}: a {:04X} b {:04X} c {:04X}", e.what, a, b, c));
          expected.push_back(e.expect(a, b, c));
        }
    tsw::testing::TempDir dir;
    const AsmRun run = RunAsmCases(library, texts, dir.path());
    ASSERT_TRUE(run.ok) << e.what << ": " << run.log;
    ASSERT_EQ(run.blocks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(uint16_t(run.blocks[i][0] | run.blocks[i][1] << 8), expected[i]) << what[i];
  }
}

} // namespace
} // namespace tsw::target
