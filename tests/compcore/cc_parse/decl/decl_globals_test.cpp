#include "compcore/decl_program_fixture.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_reloc/fixups.h"
#include "foundation/msgnumbers.h"

#include <gtest/gtest.h>

namespace tsw::testing {
namespace {

using Dims = std::vector<uint16_t>;

class DeclGlobals : public DeclProgramTest {};

// One declared object: where it went and with which type.
struct Declared {
  const char *source;
  const char *name;
  TypeCode type;
  uint8_t kind;
  uint32_t word;
  Dims dims;
  uint16_t byteSize; // of the object's data row in the map; 0: no row
};

TEST_F(DeclGlobals, BaseTypesAndDeclaratorWords) {
  const Declared cases[] = {
      {"unsigned u;", "u", BasicType::kUnsigned, kKindGlobal, 0, {}, 2},
      {"unsigned long int ul;", "ul", BasicType::kUnsignedLong, kKindGlobal, 0, {}, 4},
      {"unsigned short int us;", "us", BasicType::kUnsigned, kKindGlobal, 0, {}, 2},
      {"unsigned char uc;", "uc", BasicType::kChar, kKindGlobal, 0, {}, 1},
      {"long int l;", "l", BasicType::kLong, kKindGlobal, 0, {}, 4},
      {"short int s;", "s", BasicType::kInt, kKindGlobal, 0, {}, 2},
      {"double d;", "d", BasicType::kFloat, kKindGlobal, 0, {}, 4},
      {"char c;", "c", BasicType::kChar, kKindGlobal, 0, {}, 1},
      // An array of 3 pointers: the array is the outermost level.
      {"int *a[3];", "a", BasicType::kInt, kKindGlobal, 0x21, {3}, 6},
      {"char m[2][3];", "m", BasicType::kChar, kKindGlobal, 0x11, {2, 3}, 6},
      {"int (*ap)[4];", "ap", BasicType::kInt, kKindGlobal, 0x12, {4}, 2},
      {"int (*pa[3])[4];", "pa", BasicType::kInt, kKindGlobal, 0x121, {3, 4}, 6},
      {"int (*fp)();", "fp", BasicType::kInt, kKindGlobal, 0x32, {}, 2},
      // The parameter types of a function only pointed to are passed over.
      {"int (*fp)(int);", "fp", BasicType::kInt, kKindGlobal, 0x32, {}, 2},
      {"int (*fp)(int), g;", "g", BasicType::kInt, kKindGlobal, 0, {}, 2},
      {"long (*lf)(long v,\n char *(*pick)(int));", "lf", BasicType::kLong, kKindGlobal, 0x32, {}, 2},
      {"int (*ops[2])(int, int);", "ops", BasicType::kInt, kKindGlobal, 0x321, {2}, 4},
      {"void (*h)(void);", "h", BasicType::kVoid, kKindGlobal, 0x32, {}, 2},
      {"int apply(int (*f)(int), int x);", "apply", BasicType::kInt, kKindGlobal, 0x3, {}, 0},
      {"long **pp;", "pp", BasicType::kLong, kKindGlobal, 0x22, {}, 2},
      // A function returning a pointer. The function compiler enters a
      // prototype's name as it would enter its definition's.
      {"int *f();", "f", BasicType::kInt, kKindGlobal, 0x23, {}, 0},
      {"static int st;", "st", BasicType::kInt, kKindStatic, 0, {}, 2},
      {"extern int e;", "e", BasicType::kInt, kKindExtern, 0, {}, 0},
      // Typedef'd pointers and arrays inside further declarators.
      {"typedef int *IP; IP a[3];", "a", BasicType::kInt, kKindGlobal, 0x21, {3}, 6},
      {"typedef int *IP; IP *pp;", "pp", BasicType::kInt, kKindGlobal, 0x22, {}, 2},
      {"typedef char Row[4]; Row grid[2];", "grid", BasicType::kChar, kKindGlobal, 0x11, {2, 4}, 8},
      {"typedef char Row[4]; Row *rp;", "rp", BasicType::kChar, kKindGlobal, 0x12, {4}, 2},
      {"typedef int (*Handler)(); Handler table[5];", "table", BasicType::kInt, kKindGlobal, 0x321, {5}, 10},
      {"typedef char Row[4];", "Row", BasicType::kChar, kClassTypedefTop, 0x1, {4}, 0},
      // Const: the const flag stays above the levels; a const level marks
      // a const object.
      {"const int k = 1;", "k", BasicType::kInt, kKindGlobal, 0x4, {}, 2},
      {"char * const cp = 0;", "cp", BasicType::kChar, kKindGlobal, 0x6, {}, 2},
      {"const char *pc = 0;", "pc", BasicType::kChar, kKindGlobal, 0x42, {}, 2},
      {"const int ka[2] = {1, 2};", "ka", BasicType::kInt, kKindGlobal, 0x45, {2}, 4},
      {"typedef int *IP; const IP cip = 0;", "cip", BasicType::kInt, kKindGlobal, 0x6, {}, 2},
      {"char big[32767];", "big", BasicType::kChar, kKindGlobal, 0x1, {32767}, 32767},
      {"int wide[20000];", "wide", BasicType::kInt, kKindGlobal, 0x1, {20000}, 40000},
      {"char text[] = {1, 2, 3};", "text", BasicType::kChar, kKindGlobal, 0x1, {3}, 3},
  };
  for (const Declared &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    SymbolRecord *r = Global(c.name);
    ASSERT_NE(r, nullptr) << c.source;
    EXPECT_EQ(r->type, c.type) << c.source;
    EXPECT_EQ(r->kind, c.kind) << c.source;
    EXPECT_EQ(r->declarator, c.word) << c.source;
    EXPECT_EQ(Dims(r->list.begin(), r->list.end()), c.dims) << c.source;
    const std::optional<MapDataRow> row = DataRow(c.name);
    EXPECT_EQ(row ? row->size : 0, c.byteSize) << c.source;
  }
}

// Initialized data goes with the root code, whichever memory the functions
// take; data without an initializer goes to root data.
TEST_F(DeclGlobals, StorageGoesThroughTheInitializedDataPath) {
  Compile("int g = 5, h;\nconst char msg[] = {7, 8};\nvoid f() { }\n");
  // Only "g" is an initialized object that is not const.
  EXPECT_EQ(Messages(), (std::vector<unsigned>{548}));
  EXPECT_EQ(BytesOf("g", 2), (std::vector<uint8_t>{5, 0}));
  EXPECT_EQ(BytesOf("msg", 2), (std::vector<uint8_t>{7, 8}));
  EXPECT_EQ(Dims(Global("msg")->list.begin(), Global("msg")->list.end()), Dims{2});
  EXPECT_EQ(DataSymbols(), (std::vector<std::string>{"g@PROG.C", "h@PROG.C", "msg@PROG.C"}));
  // The function went to extended memory, the initialized data did not.
  ASSERT_NE(FunctionRow("f").first.find(':'), std::string::npos);
  const ADDR24 g = Addr24FromLong(Global("g")->address), msg = Addr24FromLong(Global("msg")->address);
  const ADDR24 h = Addr24FromLong(Global("h")->address);
  EXPECT_EQ(g.segment, 0);
  EXPECT_EQ(msg.logical, g.logical + 2);
  // Root data is placed downwards from the top of the root data area,
  // root code upwards from the bottom.
  EXPECT_EQ(h.segment, 0);
  EXPECT_GT(h.logical, msg.logical);
}

TEST_F(DeclGlobals, ExternMetAgainAsDefinitionGetsItsLabelAndBecomesGlobal) {
  Compile("extern int e;\nint e;\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  SymbolRecord *e = Global("e");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, kKindGlobal);
  EXPECT_NE(e->address, 0u);
  ASSERT_NE(FindGlobalLabel("e"), nullptr);
  EXPECT_EQ(FindGlobalLabel("e")->value, e->address);
  EXPECT_TRUE(DataRow("e").has_value());
}

TEST_F(DeclGlobals, AtPlacementTakesAConstantRootAddress) {
  Compile("int port @ 0x4000;\nchar *where @ 0x4100;\nint somewhere;\nint other @ somewhere;\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{2004, 2003}));
  SymbolRecord *port = Global("port");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->address, 0x4000u);
  EXPECT_EQ(port->flagsA & kFlagsAAddressMask, kAddressPlaced << kFlagsAAddressShift);
  EXPECT_EQ(Global("where")->address, 0x4100u);
  // Placed objects take no data of the program's own: the map lists them
  // where they were placed.
  EXPECT_EQ(DataRow("port").value_or(MapDataRow{}).where, "4000");
  EXPECT_EQ(DataRow("where").value_or(MapDataRow{}).where, "4100");
  // The flag belongs to one declarator only.
  Restart();
  Compile("int a @ 0x10, b;\n");
  EXPECT_EQ(Global("b")->flagsA & kFlagsAAddressMask, 0);
  EXPECT_TRUE(DataRow("b").has_value());
}

// An initializer after an "@" address is the object's, not an assignment
// to the address: refused whole with 2011, as its data would not go to the
// placed address, and the declarators after it declared as ever.
TEST_F(DeclGlobals, AnInitializerOfAPlacedObjectIsRefusedWhole) {
  struct Case {
    const char *source;
    std::vector<unsigned> messages;
    const char *placed;
    uint32_t address;
    bool nextDeclarator; // a "y" after it
  } cases[] = {
      {"int x @ 0x4000 = 5;", {2011}, "x", 0x4000, false},
      {"int a[3] @ 0x4000 = {1, (2), 3}, y;", {2011}, "a", 0x4000, true},
      {"char s[5] @ 0x4100 = \"a,;}\", y;", {2011}, "s", 0x4100, true},
      {"int x @ 0x4000 + 2 * 3, y;", {}, "x", 0x4006, true},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\nint after;\n");
    EXPECT_EQ(Messages(), c.messages) << c.source;
    const SymbolRecord *placed = Global(c.placed);
    ASSERT_NE(placed, nullptr) << c.source;
    EXPECT_EQ(placed->address, c.address) << c.source;
    EXPECT_NE(Global("after"), nullptr) << c.source;
    EXPECT_EQ(DataRow("y").has_value(), c.nextDeclarator) << c.source;
  }
}

TEST_F(DeclGlobals, MemberQualifiersAndTypedAreStoredInTheSymbol) {
  Compile("shared int s;\nprotected long *pp;\nTyped int t;\nextern shared int x;\nint x;\n"
          "static protected int st;\nshared int at @ 0x200;\n");
  auto qualifier = [](const char *name) { return (Global(name)->flagsA & kFlagsAQualifierMask) >> 2; };
  EXPECT_EQ(qualifier("s"), kQualifierShared);
  EXPECT_EQ(qualifier("pp"), kQualifierProtected);
  EXPECT_EQ(Global("t")->flagsC & kFlagsCTyped, kFlagsCTyped);
  EXPECT_EQ(Global("s")->flagsC & kFlagsCTyped, 0);
  // x differs from its extern; st is a static non-pointer; at is placed.
  EXPECT_EQ(Messages(), (std::vector<unsigned>{532, 413, 413}));
}

TEST_F(DeclGlobals, FaultFixObjectsPastSixtyFourKilobytesAreRefusedNotWrapped) {
  Compile("long a[20000];\nlong b[20000] = {1};\nint ok;\n");
  // b's initializer line is dropped, so nothing else is reported for it.
  EXPECT_EQ(Messages(), (std::vector<unsigned>{kMsgObjectTooLarge, 548, kMsgObjectTooLarge}));
  // Nothing is allocated for them, and the map shows none; the next
  // object is declared as usual.
  EXPECT_EQ(DataSymbols(), (std::vector<std::string>{"ok@PROG.C"}));
  ASSERT_NE(Global("a"), nullptr);
  EXPECT_EQ(Global("a")->address, 0u);
}

TEST_F(DeclGlobals, FaultFixParenthesesNestedThousandsDeepAreReportedNotRecursedInto) {
  std::string deep = "int ";
  for (int i = 0; i < 5000; ++i)
    deep += "(\n";
  deep += "x";
  for (int i = 0; i < 5000; ++i)
    deep += ")\n";
  Compile(deep + ";\nint after;\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{416, 490}));
  EXPECT_NE(Global("after"), nullptr);
}

TEST_F(DeclGlobals, ErrorsByNumber) {
  struct Case {
    const char *source;
    std::vector<unsigned> messages; // as listed: a line's later message first
  } cases[] = {
      {"auto int x;", {525}},
      {"x;", {517}},
      {"x = f(1) + 2;", {517}},
      // Nothing declared: said once, the next declaration kept.
      {"@ int y;", {408}},
      {"int a[40000];", {544}},
      {"char c[100][400];", {545}},
      {"int d[1][1][1][1][1][1][1][1];", {444}},
      {"int ********p;", {416}},
      // The function level is the eighth: the parameters and a body on the
      // line are passed over, the next declarator declared.
      {"int *******f(void);", {416}},
      {"int *******f(int a, int b), g;", {416}},
      {"int *******f(void) { return 0; }", {416}},
      {"typedef char ****P4; P4 ****x;", {417}},
      {"const int const k = 1;", {560}},
      {"const int k;", {549}},
      {"void v;", {410}},
      // The bracket left open is listed too.
      {"int a[3;", {2090, 2007}},
      {"int (*p;", {2085, 2006}},
      {"int (*fp)(int;", {2085, 2006}},
      {"int (*fp)(int, g;", {2085, 2006}},
      {"int f[3](int);", {2009}},
      {"int i = 5;", {548}},
      // 0 is the null pointer, as in an assignment; another int has fewer
      // levels than the pointer.
      {"int *p = 0;", {565, 548}},
      {"int *p = 1;", {437, 565, 548}},
      {"int x;\nint x;", {491}},
      {"int a, ;", {490}},
      {"int z[];", {415}},
      {"int y", {492}},
      {"const int f();", {564}},
      {"int nope;\nint n[nope];", {427}},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    EXPECT_EQ(Messages(), c.messages) << c.source;
  }
}

// A type name's size, and through a cast of 0 the size of what its
// pointer points at, as the constants of an initializer.
TEST_F(DeclGlobals, TypeNamesOfCastsAndSizeof) {
  struct Case {
    const char *type;
    uint8_t size;
    uint8_t pointedAt; // 0: not a pointer
  } cases[] = {
      {"long", 4, 0},        {"char *", 2, 1},      {"int (*)[4]", 2, 8},
      {"int [2][3]", 12, 0}, {"int (*)()", 2, 0},
  };
  for (const Case &c : cases) {
    Restart();
    std::string program = std::string("const char bytes = sizeof(") + c.type + ");\n";
    if (c.pointedAt)
      program += std::string("const char target = sizeof(*(") + c.type + ")0);\n";
    Compile(program);
    EXPECT_TRUE(Messages().empty()) << c.type << ::testing::PrintToString(Records());
    EXPECT_EQ(BytesOf("bytes", 1)[0], c.size) << c.type;
    if (c.pointedAt) {
      EXPECT_EQ(BytesOf("target", 1)[0], c.pointedAt) << c.type;
    }
  }
  // A type name inside a declarator being parsed: a dimension's sizeof.
  Restart();
  Compile("char a[sizeof(long)];\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  ASSERT_NE(Global("a"), nullptr);
  EXPECT_EQ(Dims(Global("a")->list.begin(), Global("a")->list.end()), Dims{4});
}

// An error that ends the compile (the error limit) leaves a declarator
// half parsed; the next compile parses one as usual, not refused as a
// re-entry.
TEST_F(DeclGlobals, FaultFixADeclaratorLeftByAnExceptionDoesNotBlockTheNext) {
  // The list is full: the declarator's first error ends the compile.
  std::string full;
  for (uint32_t i = 0; i < kMaxErrorRecords; ++i)
    full += "void v" + std::to_string(i) + ";\n";
  Compile(full + "int x[3;\n");
  EXPECT_EQ(Messages().back(), kMsgErrorLimit);
  Compile("char *p;\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  ASSERT_NE(Global("p"), nullptr);
  EXPECT_EQ(Global("p")->declarator, uint32_t(kLevelPointer));
}

TEST_F(DeclGlobals, RegisterAtTopLevelIsReportedAndDeclaredGlobal) {
  Compile("register int r;\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{526}));
  ASSERT_NE(Global("r"), nullptr);
  EXPECT_EQ(Global("r")->kind, kKindGlobal);
  EXPECT_TRUE(DataRow("r").has_value());
}

} // namespace
} // namespace tsw::testing
