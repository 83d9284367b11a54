// Unary expressions compiled by the product's expression compiler and code
// generator for the Z180 and run on the simulator: the value each yields
// and what each leaves in the variables it names are held to what C
// computes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/expr_code_fixture.h"
#include "runner/routine_harness.h"
#include "runner/z180_library.h"
#include "support/tempdir.h"

namespace tsw::target {
namespace {

using enum BasicType;

// Fixed addresses of the globals, spaced so none overlaps: the long spans 0x9006 to 0x9009, the
// four-int array 0x9010 to 0x9017 and the seven-byte struct 0x9030 to 0x9036.
constexpr uint16_t kIntAt = 0x9000;
constexpr uint16_t kCharAt = 0x9002;
constexpr uint16_t kPointerAt = 0x9004;
constexpr uint16_t kLongAt = 0x9006;
constexpr uint16_t kArrayAt = 0x9010;
constexpr uint16_t kTextAt = 0x9020;
constexpr uint16_t kStructAt = 0x9030;
constexpr uint16_t kStructPointerAt = 0x9040;
// The frame the expression runs in: three words pushed, k at SP+0, i at
// SP+2 and q at SP+4; SP starts at 0.
constexpr uint16_t kLocalIAt = 0xFFFC;

// The variables as every case starts with them, and as a case leaves them.
struct Variables {
  uint16_t g = 0x1234;
  uint8_t c = 0xF0;
  // p starts at a[0], so *p reads a0 and p[k] with k = 1 reads a1; p++ moves it by one int, from
  // kArrayAt to kArrayAt + 2.
  uint16_t p = kArrayAt;
  // Stored little-endian as two words, 0x2345 at kLongAt and 0x0001 at kLongAt + 2.
  uint32_t l = 0x00012345;
  uint16_t a0 = 0x0101, a1 = 0x0202;
  uint16_t i = 7;
  // q points at text0, with kTextSecond in the next byte, so *q++ leaves q at kTextAt + 1 and q[k]
  // reads 'z'.
  uint16_t q = kTextAt;
  uint8_t text0 = 'x';
  // k is 1, the index the a[k], p[k] and q[k] cases use.
  uint16_t k = 1;
  // struct pt { int x; char c; long l; } s, *sp = &s;
  uint16_t sx = 0x1111;
};
constexpr uint8_t kStructChar = 0x22;
constexpr uint8_t kTextSecond = 'z';
// Stored by a case that ran to its end.
constexpr uint16_t kCaseEnded = 0xE0D5;
// The fourth element, at kArrayAt + 6, is the last in bounds and is read as a[k+2] once indexes
// are checked.
constexpr uint16_t kLastElement = 0x0404; // a[3]
// s.l lies at kStructAt + 3, unaligned, and is written as two words at +3 and +5.
constexpr uint32_t kStructLong = 0x33334444;

// One case: its expression, the value it must yield (all 32 bits for a long result, else the low
// word), and the variables it must leave, which by default are the start values.
struct UnaryRun {
  const char *text;
  uint32_t result;
  Variables after = {};
};

// Builds the start values and applies one change, so a case names only the fields its expression
// alters; the cases pass capture-free lambdas, which convert to this function pointer.
Variables With(void (*change)(Variables &)) {
  Variables v;
  change(v);
  return v;
}

class UnaryRunTest : public testing::ExprCodeTest {
protected:
  void SetUp() override {
    ExprCodeTest::SetUp();
    Global("g", kInt, kIntAt);
    Global("c", kChar, kCharAt);
    Global("p", kInt, kPointerAt, kLevelPointer);
    Global("l", kLong, kLongAt);
    Global("a", kInt, kArrayAt, kLevelArray, kArrayDimensions);
    // These offsets hold only because CaseText pushes q, then i, then k, which leaves k at SP+0, i
    // at SP+2 and q at SP+4.
    Local("i", kInt, 2);
    Local("q", kChar, 4, kLevelPointer);
    Local("k", kInt, 0);
    // No padding: x at 0, c at 2 and l at 3 give a size of 7, matching the stores at kStructAt +
    // 2, +3 and +5 in CaseText.
    const TypeCode point = DeclareStructure("pt", {{"x", kInt, 0}, {"c", kChar, 2}, {"l", kLong, 3}}, 7);
    Global("s", point, kStructAt);
    Global("sp", point, kStructPointerAt, kLevelPointer);
  }

  // The case's assembly: the variables set, the frame pushed, the
  // expression's code with its value loaded, then the value and the
  // variables stored.
  std::string CaseText(const UnaryRun &run, bool &isLong) {
    // Each case is compiled from reset fixup tables, so the pending labels gathered below belong
    // to this expression.
    ResetFixupTables(kResetFinal);
    ValueRecord value;
    std::vector<uint8_t> code = CompileAt(TargetCpu::Z180, run.text, value);
    // Decides where the value is read from: DE for the low word and BC for the high word of a long
    // or float, HL otherwise.
    isLong = IsLongOrFloatValue(value);
    LoadOperandToValueRegister(value);
    const std::vector<uint8_t> load = Emitted();
    code.insert(code.end(), load.begin(), load.end());
    // A case that draws any compiler message fails here but is still assembled.
    EXPECT_EQ(reported.Messages(), std::vector<unsigned>{}) << run.text;
    // Maps each routine reference's offset within code to its label; the patch address minus
    // kCodeStart gives that offset.
    std::map<size_t, std::string> routineAt;
    for (const std::string &label : PendingLabelList())
      for (const auto &item : FindGlobalLabel(label)->pending)
        routineAt[Addr24FromLong(item->patchAddress).logical - kCodeStart] = label;

    // A default Variables holds the start values each case is set up with.
    const Variables v;
    std::string text = fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", v.g, kIntAt);
    text += fmt::format("\tld a,#{:#04x}\n\tld ({:#06x}),a\n", v.c, kCharAt);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", v.p, kPointerAt);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", uint16_t(v.l), kLongAt);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", uint16_t(v.l >> 16), kLongAt + 2);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", v.a0, kArrayAt);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", v.a1, kArrayAt + 2);
    // a[3] is set so the index-check test has a known last element.
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", kLastElement, kArrayAt + 6);
    text += fmt::format("\tld a,#{:#04x}\n\tld ({:#06x}),a\n", v.text0, kTextAt);
    text += fmt::format("\tld a,#{:#04x}\n\tld ({:#06x}),a\n", kTextSecond, kTextAt + 1);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", v.sx, kStructAt);
    text += fmt::format("\tld a,#{:#04x}\n\tld ({:#06x}),a\n", kStructChar, kStructAt + 2);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", uint16_t(kStructLong), kStructAt + 3);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", uint16_t(kStructLong >> 16), kStructAt + 5);
    text += fmt::format("\tld hl,#{:#06x}\n\tld ({:#06x}),hl\n", kStructAt, kStructPointerAt);
    // q is pushed first and k last, building the frame that the Local offsets in SetUp describe.
    text += fmt::format("\tld hl,#{:#06x}\n\tpush hl\n\tld hl,#{:#06x}\n\tpush hl\n", v.q, v.i);
    text += fmt::format("\tld hl,#{:#06x}\n\tpush hl\n", v.k);
    // Code goes out byte by byte, except at a routine reference, where a .dw with the label lets
    // the assembler fill in the routine's address.
    for (size_t at = 0; at < code.size(); ++at) {
      if (const auto routine = routineAt.find(at); routine != routineAt.end()) {
        text += "\t.dw " + routine->second + "\n";
        // Together with the loop's own step, this moves past both bytes of the two-byte address.
        ++at;
        continue;
      }
      text += fmt::format("\t.db {:#04x}\n", code[at]);
    }
    // OUT layout: value at 0 to 3, g 4, c 6, p 8, l 10 to 13, a0 14, a1 16, text0 18, i 20, q 22,
    // SP 24, sx 26, k 28, end marker 30.
    text += isLong ? "\tld (OUT),de\n\tld (OUT+2),bc\n" : "\tld (OUT),hl\n";
    // Stored right after the value, so a run that stops inside the expression's code never writes
    // the marker.
    text += fmt::format("\tld hl,#{:#06x}\n\tld (OUT+30),hl\n", kCaseEnded);
    text += fmt::format("\tld hl,({:#06x})\n\tld (OUT+4),hl\n", kIntAt);
    text += fmt::format("\tld a,({:#06x})\n\tld (OUT+6),a\n", kCharAt);
    text += fmt::format("\tld hl,({:#06x})\n\tld (OUT+8),hl\n", kPointerAt);
    text += fmt::format("\tld hl,({:#06x})\n\tld (OUT+10),hl\n", kLongAt);
    text += fmt::format("\tld hl,({:#06x})\n\tld (OUT+12),hl\n", kLongAt + 2);
    text += fmt::format("\tld hl,({:#06x})\n\tld (OUT+14),hl\n", kArrayAt);
    text += fmt::format("\tld hl,({:#06x})\n\tld (OUT+16),hl\n", kArrayAt + 2);
    text += fmt::format("\tld a,({:#06x})\n\tld (OUT+18),a\n", kTextAt);
    text += fmt::format("\tld hl,({:#06x})\n\tld (OUT+26),hl\n", kStructAt);
    // Pops come in the reverse order of the pushes: k first, then i, then q.
    text += "\tpop hl\n\tld (OUT+28),hl\n\tpop hl\n\tld (OUT+20),hl\n\tpop hl\n\tld (OUT+22),hl\n";
    // After three pops SP should be back at 0; code that leaves the stack unbalanced shows up in
    // this word.
    text += "\tld (OUT+24),sp\n";
    return text;
  }

  // A single dimension of four elements, the bound that the index check tests against.
  static constexpr uint16_t kArrayDimensions[] = {4};
};

TEST_F(UnaryRunTest, ValuesAndStoresMatchC) {
  // For example, -g is 0x10000 − 0x1234 = 0xEDCC, and (char)-g keeps its low byte, 0xCC.
  const UnaryRun runs[] = {
      {"-g", 0xEDCC},
      {"~g", 0xEDCB},
      {"!g", 0},
      {"-(-g)", 0x1234},
      {"-c", 0x10},
      {"~c", 0x0F},
      {"!c", 0},
      {"-l", 0xFFFEDCBB},
      {"*p", 0x0101},
      {"*q", 'x'},
      {"&g", kIntAt},
      {"&i", kLocalIAt},
      {"*&i", 7},
      {"(long)g", 0x1234},
      {"(long)-g", 0xFFFFEDCC},
      {"(char)g", 0x34},
      {"(char)-g", 0xCC},
      {"(unsigned)c", 0xF0},
      {"++g", 0x1235, With([](Variables &v) { v.g = 0x1235; })},
      {"g++", 0x1234, With([](Variables &v) { v.g = 0x1235; })},
      {"--c", 0xEF, With([](Variables &v) { v.c = 0xEF; })},
      {"c--", 0xF0, With([](Variables &v) { v.c = 0xEF; })},
      {"p++", kArrayAt, With([](Variables &v) { v.p = kArrayAt + 2; })},
      {"--p", kArrayAt - 2, With([](Variables &v) { v.p = kArrayAt - 2; })},
      {"l++", 0x12345, With([](Variables &v) { v.l = 0x12346; })},
      {"--l", 0x12344, With([](Variables &v) { v.l = 0x12344; })},
      {"i++", 7, With([](Variables &v) { v.i = 8; })},
      {"--i", 6, With([](Variables &v) { v.i = 6; })},
      {"(*p)++", 0x0101, With([](Variables &v) { v.a0 = 0x0102; })},
      {"*q++", 'x', With([](Variables &v) { v.q = kTextAt + 1; })},
      {"++*q", 'y', With([](Variables &v) { v.text0 = 'y'; })},
      {"-i++", uint16_t(-7), With([](Variables &v) { v.i = 8; })},
      {"a[1]", 0x0202},
      {"a[k]", 0x0202},
      {"p[k]", 0x0202},
      {"&a[k]", kArrayAt + 2},
      {"a[k]++", 0x0202, With([](Variables &v) { v.a1 = 0x0203; })},
      {"--p[k]", 0x0201, With([](Variables &v) { v.a1 = 0x0201; })},
      {"q[k]", kTextSecond},
      {"s.x", 0x1111},
      {"s.c", kStructChar},
      {"s.l", kStructLong},
      {"sp->c", kStructChar},
      {"sp->l", kStructLong},
      {"(*sp).l", kStructLong},
      {"&sp->c", kStructAt + 2},
      {"++sp->x", 0x1112, With([](Variables &v) { v.sx = 0x1112; })},
      {"s.x--", 0x1111, With([](Variables &v) { v.sx = 0x1110; })},
  };
  // Kept by index, so block k is read with case k's width.
  std::vector<std::string> texts;
  std::vector<bool> longs;
  for (const UnaryRun &run : runs) {
    bool isLong = false;
    texts.push_back(CaseText(run, isLong));
    longs.push_back(isLong);
  }
  testing::TempDir dir;
  // Every case runs in one assembly, which yields one block of OUT bytes per case.
  const AsmRun result = RunAsmCases(Z180LibraryForSimulator(TSW_Z180_LIBRARY), texts, dir.path());
  ASSERT_TRUE(result.ok) << result.log;
  ASSERT_EQ(result.blocks.size(), std::size(runs));
  for (size_t k = 0; k < std::size(runs); ++k) {
    const UnaryRun &run = runs[k];
    SCOPED_TRACE(run.text);
    const std::vector<uint8_t> &b = result.blocks[k];
    // Little-endian: the byte at at is the low one.
    auto word = [&](size_t at) { return uint16_t(b[at] | b[at + 1] << 8); };
    // For -l, DE gives 0xDCBB at 0 and BC gives 0xFFFE at 2, which combine into 0xFFFEDCBB.
    const uint32_t value = longs[k] ? word(0) | uint32_t(word(2)) << 16 : word(0);
    EXPECT_EQ(value, run.result);
    EXPECT_EQ(word(4), run.after.g);
    EXPECT_EQ(b[6], run.after.c);
    EXPECT_EQ(word(8), run.after.p);
    EXPECT_EQ(word(10) | uint32_t(word(12)) << 16, run.after.l);
    EXPECT_EQ(word(14), run.after.a0);
    EXPECT_EQ(word(16), run.after.a1);
    EXPECT_EQ(b[18], run.after.text0);
    EXPECT_EQ(word(20), run.after.i);
    EXPECT_EQ(word(22), run.after.q);
    EXPECT_EQ(word(26), run.after.sx);
    EXPECT_EQ(word(28), run.after.k);
    // Any nonzero value here is the stack the expression's code left.
    EXPECT_EQ(word(24), 0) << "the stack as the case left it";
  }
}

TEST_F(UnaryRunTest, AnIndexOutsideItsArrayEndsTheProgramWhenIndexesAreChecked) {
  // With the index check on, an out-of-bounds element access calls the handler instead of reading
  // memory.
  Attributes().current = kAttrIndexCheck;
  bool isLong = false;
  // The four cases share one run, so the third, whose index k + 3 = 4 equals the dimension, should
  // stop the fourth as well.
  const std::vector<std::string> texts = {
      CaseText({"a[k]", 0x0202}, isLong),
      CaseText({"a[k+2]", kLastElement}, isLong),
      CaseText({"a[k+3]", 0}, isLong),      // one past: the handler ends the run
      CaseText({"a[k]", 0x0202}, isLong),
  };
  testing::TempDir dir;
  const AsmRun result = RunAsmCases(Z180LibraryForSimulator(TSW_Z180_LIBRARY), texts, dir.path());
  // The run counts as ok even though the handler ended it; the end markers are what tell the cases
  // apart.
  ASSERT_TRUE(result.ok) << result.log;
  ASSERT_EQ(result.blocks.size(), texts.size());
  auto word = [&](size_t block, size_t at) {
    return uint16_t(result.blocks[block][at] | result.blocks[block][at + 1] << 8);
  };
  EXPECT_EQ(word(0, 0), 0x0202);
  // Word 30 is the end marker, present only when a case ran to its end.
  EXPECT_EQ(word(0, 30), kCaseEnded);
  EXPECT_EQ(word(1, 0), kLastElement);
  EXPECT_EQ(word(1, 30), kCaseEnded);
  EXPECT_NE(word(2, 30), kCaseEnded) << "the out-of-bounds index ran on";
  EXPECT_NE(word(3, 30), kCaseEnded) << "the program went on after the handler";

  // A negative index, taken unsigned, lies past the bound too.
  const AsmRun negative =
      RunAsmCases(Z180LibraryForSimulator(TSW_Z180_LIBRARY), {CaseText({"a[k-2]", 0}, isLong)}, dir.path());
  // Run apart from the others, because it ends its program: k − 2 = −1 is 0xFFFF when taken
  // unsigned, which lies past the bound of 4.
  ASSERT_TRUE(negative.ok) << negative.log;
  ASSERT_EQ(negative.blocks.size(), 1u);
  EXPECT_NE(uint16_t(negative.blocks[0][30] | negative.blocks[0][31] << 8), kCaseEnded);
}

} // namespace
} // namespace tsw::target
