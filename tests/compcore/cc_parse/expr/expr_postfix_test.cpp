#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_parse/expr/expr_postfix.h"
#include "compcore/expr_code_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tsw::testing {
namespace {

using enum BasicType;

constexpr uint16_t kIntAt = 0x2000;
constexpr uint16_t kPointerAt = 0x2004;
constexpr uint16_t kArrayAt = 0x2010;
constexpr uint16_t kStructAt = 0x2020;
constexpr uint16_t kStructPointerAt = 0x2030;
constexpr uint16_t kArrayDimensions[] = {4};

struct PostfixCase {
  const char *text;
  std::vector<std::string> listing;
  ValueStorage storage;
  TypeCode type;
  uint32_t declarator = 0;
  uint32_t offset = 0;
  std::vector<unsigned> messages = {};
  uint32_t attributes = 0;
};

// Subscripts, members and designators over a small set of globals and
// locals: int g, int *p, int a[4], struct pt { int x; char c; long l; } s
// and *sp, int j on the stack.
class ExprPostfixTest : public ExprCodeTest {
protected:
  void SetUp() override {
    ExprCodeTest::SetUp();
    Global("g", kInt, kIntAt);
    Global("p", kInt, kPointerAt, kLevelPointer);
    Global("a", kInt, kArrayAt, kLevelArray, kArrayDimensions);
    Local("j", kInt, 2);
    point = DeclareStructure("pt", {{"x", kInt, 0}, {"c", kChar, 2}, {"l", kLong, 4}}, 8);
    Global("s", point, kStructAt);
    Global("sp", point, kStructPointerAt, kLevelPointer);
  }
  void Check(const PostfixCase &c) {
    SCOPED_TRACE(c.text);
    Attributes().current = c.attributes;
    ValueRecord value;
    EXPECT_TRUE(DecodesAs(TargetCpu::Z180, CompileAt(TargetCpu::Z180, c.text, value), c.listing));
    EXPECT_EQ(value.storage, c.storage);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.declarator, c.declarator);
    if (value.storage != ValueStorage::kPrimary) {
      EXPECT_EQ(value.value, c.offset);
    }
    EXPECT_EQ(reported.Messages(), c.messages);
    EXPECT_EQ(Cursor().Rest(), std::string_view(""));
  }
  TypeCode point;
};

TEST_F(ExprPostfixTest, SubscriptsReachTheirElement) {
  const PostfixCase cases[] = {
      // A constant index into an array at a known place: no code at all.
      {"a[2]", {}, ValueStorage::kGlobal, kInt, 0, 4},
      {"a[j]", {"ld    hl,0002", "add   hl,sp", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a", "add   hl,hl", "ex    de,hl", "ld    hl,2010", "add   hl,de"}, ValueStorage::kPrimary, kInt},
      {"p[1]", {"ld    hl,(2004)", "inc   hl", "inc   hl"}, ValueStorage::kPrimary, kInt},
      {"p[j]", {"ld    hl,0002", "add   hl,sp", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a", "add   hl,hl", "ex    de,hl", "ld    hl,(2004)", "add   hl,de"}, ValueStorage::kPrimary, kInt},
      {"a[4]", {}, ValueStorage::kGlobal, kInt, 0, 8, {kMsgIndexOutOfBounds}},
      {"g[1]", {}, ValueStorage::kConstant, kInt, 0, 0, {kMsgNotSubscriptable}},
      // With run-time index checking an index at or above the bound, or
      // negative, calls the handler.
      {"a[j]", {"ld    hl,0002", "add   hl,sp", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a", "ex    de,hl", "ld    hl,FFFC", "add   hl,de", "ex    de,hl", "call  c,0000", "add   hl,hl",
        "ex    de,hl", "ld    hl,2010", "add   hl,de"}, ValueStorage::kPrimary, kInt, 0, 0, {}, kAttrIndexCheck},
      // A pointer has no bound to check.
      {"p[j]", {"ld    hl,0002", "add   hl,sp", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a", "add   hl,hl", "ex    de,hl", "ld    hl,(2004)", "add   hl,de"}, ValueStorage::kPrimary, kInt, 0, 0, {},
       kAttrIndexCheck},
  };
  for (const PostfixCase &c : cases)
    Check(c);
}

TEST_F(ExprPostfixTest, MembersTakeTheirOffsetAndType) {
  const PostfixCase cases[] = {
      {"s.x", {}, ValueStorage::kGlobal, kInt, 0, 0},
      {"s.l", {}, ValueStorage::kGlobal, kLong, 0, 4},
      {"sp->c", {"ld    hl,(2030)", "inc   hl", "inc   hl"}, ValueStorage::kPrimary, kChar},
      {"sp->x", {"ld    hl,(2030)"}, ValueStorage::kPrimary, kInt},
      {"(*sp).l", {"ld    hl,(2030)", "ld    de,0004", "add   hl,de"}, ValueStorage::kPrimary, kLong},
      // A structure's missing member stands as an int at its start, so the
      // expression goes on without a message for each operator around it;
      // a value that is no structure stays what it was.
      {"s.y", {}, ValueStorage::kGlobal, kInt, 0, 0, {kMsgNoSuchMember}},
      {"sp->y", {"ld    hl,(2030)"}, ValueStorage::kPrimary, kInt, 0, 0, {kMsgNoSuchMember}},
      {"g.x", {}, ValueStorage::kGlobal, kInt, 0, 0, {kMsgNoSuchMember}},
  };
  for (const PostfixCase &c : cases)
    Check(c);
}

TEST_F(ExprPostfixTest, AFunctionNamedWithoutACallIsItsAddress) {
  SymbolRecord *f = Global("f", kInt, 0x3000, kLevelFunction);
  SymbolRecord *far = Global("far", kInt, 0xE100, kLevelFunction);
  const PostfixCase cases[] = {
      {"f", {}, ValueStorage::kGlobal, kInt, 0x31},
      {"far", {}, ValueStorage::kGlobal, kInt, 0x31},
  };
  for (const PostfixCase &c : cases)
    Check(c);
  EXPECT_EQ(f->flagsC & 1, 1) << "marked as having its address taken";
  EXPECT_EQ(far->flagsC & 1, 1);

  // Without stubs a function in the window cannot be pointed at from root.
  CodeGenSetup().noBouncers = false;
  Check({"far", {}, ValueStorage::kGlobal, kInt, 0x31, 0, {kMsgFunctionAddressInXmem}});
  Check({"f", {}, ValueStorage::kGlobal, kInt, 0x31});
  CodeGenSetup().noBouncers = true;
}

} // namespace
} // namespace tsw::testing

namespace tsw::testing {
namespace {

struct IntrinsicCase {
  const char *text;
  TargetCpu cpu;
  std::vector<std::string> listing;
  ValueStorage storage;
  TypeCode type;
  std::vector<unsigned> messages = {};
};

// A function declared and not defined, as the library declares the
// intrinsics.
SymbolRecord *Prototype(const char *name) { return AddSymbol(name, kLevelFunction, kInt, 0, kClassGlobal); }

TEST_F(ExprPostfixTest, IntrinsicsCompileTheirArgumentsAndOperation) {
  for (const char *name : {"BIT", "SET", "res", "CofuncMaxInstance", "ipset", "ipres"})
    Prototype(name);
  SymbolRecord *worker = Global("worker", kInt, 0x3000, kLevelFunction);
  // Three instances: bits 7-12 of the attribute word flags A and B form.
  const uint16_t attributes = uint16_t(SymbolAttributeWord(*worker) | 3 << 7);
  worker->flagsA = uint8_t(attributes);
  worker->flagsB = uint8_t(attributes >> 8);
  const IntrinsicCase cases[] = {
      {"BIT(&g, 3)", TargetCpu::Z180, {"ld    hl,2000", "bit   3,(hl)", "ld    hl,0000", "jr    z,100B", "inc   hl"}, ValueStorage::kPrimary, kUnsigned},
      {"SET(&g, 0)", TargetCpu::Z180, {"ld    hl,2000", "set   0,(hl)"}, ValueStorage::kPrimary, kVoid},
      {"res(&g, 7)", TargetCpu::Z180, {"ld    hl,2000", "res   7,(hl)"}, ValueStorage::kPrimary, kVoid},
      {"CofuncMaxInstance(worker)", TargetCpu::Z180, {}, ValueStorage::kConstant, kInt},
      {"CofuncMaxInstance(g)", TargetCpu::Z180, {}, ValueStorage::kConstant, kInt, {kMsgBadInstanceArgument}},
      {"ipset(2)", TargetCpu::Corvid, {"ipset 2"}, ValueStorage::kPrimary, kVoid},
      {"ipres()", TargetCpu::Corvid, {"ipres"}, ValueStorage::kPrimary, kVoid},
  };
  for (const IntrinsicCase &c : cases) {
    SCOPED_TRACE(c.text);
    ValueRecord value;
    EXPECT_TRUE(DecodesAs(c.cpu, CompileAt(c.cpu, c.text, value), c.listing));
    EXPECT_EQ(value.storage, c.storage);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.intrinsic, 0u);
    EXPECT_EQ(reported.Messages(), c.messages);
    EXPECT_EQ(Cursor().Rest(), std::string_view(""));
  }
  ValueRecord value;
  CompileAt(TargetCpu::Z180, "CofuncMaxInstance(worker)", value);
  EXPECT_EQ(value.value, 3u);
}

// A name of the table is an intrinsic only while the program knows it as a
// function it has not defined; ipset and ipres are the Corvid's only.
TEST_F(ExprPostfixTest, AnIntrinsicNameIsOneOnlyWhileDeclaredAndNotDefined) {
  constexpr uint32_t kBit = 4, kIpset = 17;
  Prototype("BIT");
  Prototype("bit");
  Prototype("ipset");
  Global("SET", kInt, 0x3000, kLevelFunction);
  Global("res", kInt, kIntAt);
  Prototype("RES");
  Local("RES", kInt, 4);
  struct Case {
    const char *name;
    TargetCpu cpu;
    uint32_t code;
  } cases[] = {
      {"BIT", TargetCpu::Z180, kBit},
      {"bit", TargetCpu::Corvid, kBit},
      {"ipset", TargetCpu::Corvid, kIpset},
      {"ipset", TargetCpu::Z180, 0},
      {"set", TargetCpu::Z180, 0},   // never declared
      {"SET", TargetCpu::Z180, 0},   // the program's own function
      {"res", TargetCpu::Z180, 0},   // a variable
      {"RES", TargetCpu::Z180, 0},   // a local hides the declaration
      {"bits", TargetCpu::Z180, 0},  // a longer name
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SelectTargetCpu(c.cpu);
    EXPECT_EQ(ClassifyIntrinsic(c.name), c.code);
  }
}

TEST_F(ExprPostfixTest, UndeclaredNamesFindBiosRegisters) {
  AddBiosSymbol("CNTLA0", MakeAddr24(0, 0x0000));
  AddBiosSymbol("IOP_PADDR", MakeAddr24(0, 0x0140));
  AddBiosSymbol("farAway", MakeAddr24(0, 0x4000));
  struct Case {
    const char *text;
    uint32_t value;
    std::vector<unsigned> messages;
  } cases[] = {
      {"CNTLA0", 0, {}},
      {"PADDR", 0x140, {}},
      {"farAway", 0, {kMsgUndeclaredName}},
      {"nowhere", 0, {kMsgUndeclaredName}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ValueRecord value;
    EXPECT_TRUE(CompileAt(TargetCpu::Z180, c.text, value).empty());
    EXPECT_EQ(value.storage, ValueStorage::kConstant);
    EXPECT_EQ(value.type, kUnsigned);
    EXPECT_EQ(value.value, c.value);
    EXPECT_EQ(reported.Messages(), c.messages);
  }
}

} // namespace
} // namespace tsw::testing
