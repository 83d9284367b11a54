#include "compcore/decl_fixture.h"

#include "compcore/cc_reloc/fixups.h"
#include "foundation/xerr.h"

#include <gtest/gtest.h>

namespace tsw::testing {
namespace {

using Dims = std::vector<uint16_t>;

class DeclGlobals : public DeclFixture {};

// One declared object: where it went and with which type.
struct Declared {
  const char *source;
  const char *name;
  TypeCode type;
  uint8_t kind;
  uint32_t word;
  Dims dims;
  uint16_t byteSize; // of the emitted object; 0: nothing emitted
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
      {"int apply(int (*f)(int), int x);", "apply", BasicType::kInt, kKindExtern, 0x3, {}, 0},
      {"long **pp;", "pp", BasicType::kLong, kKindGlobal, 0x22, {}, 2},
      // A function returning a pointer; a prototype is an extern.
      {"int *f();", "f", BasicType::kInt, kKindExtern, 0x23, {}, 0},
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
      {"char text[] = {1, 2, 3};", "text", BasicType::kChar, kKindGlobal, 0x1, {3}, 0},
  };
  for (const Declared &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    SymbolRecord *r = Symbol(c.name);
    ASSERT_NE(r, nullptr) << c.source;
    EXPECT_EQ(r->type, c.type) << c.source;
    EXPECT_EQ(r->kind, c.kind) << c.source;
    EXPECT_EQ(r->declarator, c.word) << c.source;
    EXPECT_EQ(Dims(r->list.begin(), r->list.end()), c.dims) << c.source;
    const EmittedObject *o = backEnd.Object(c.name);
    EXPECT_EQ(o ? o->byteSize : 0, c.byteSize) << c.source;
  }
}

TEST_F(DeclGlobals, StorageGoesThroughTheInitializedDataPath) {
  Compile("int g = 5, h;\nconst char msg[] = {7, 8};\n");
  ASSERT_EQ(backEnd.objects.size(), 3u);
  const EmittedObject &g = backEnd.objects[0], &h = backEnd.objects[1], &msg = backEnd.objects[2];
  EXPECT_TRUE(g.hasInitializer);
  EXPECT_FALSE(h.hasInitializer);
  EXPECT_EQ(msg.dimensions, Dims{2});
  EXPECT_EQ(Symbol("g")->address, FakeBackEnd::kFirstDataAddress);
  EXPECT_EQ(Symbol("h")->address, FakeBackEnd::kFirstDataAddress + FakeBackEnd::kDataStep);
  EXPECT_EQ(Dims(Symbol("msg")->list.begin(), Symbol("msg")->list.end()), Dims{2});
  EXPECT_EQ(MapDataSymbols(), (std::vector<std::string>{"g@PROG.C", "h@PROG.C", "msg@PROG.C"}));
  // Only "g" is an initialized object that is not const.
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{548}));
  EXPECT_EQ(backEnd.initializerCodeCaches, std::vector<const EmitCache *>(3, Caches().rootCode));
}

TEST_F(DeclGlobals, ExternMetAgainAsDefinitionGetsItsLabelAndBecomesGlobal) {
  Compile("extern int e;\nint e;\n");
  SymbolRecord *e = Symbol("e");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, kKindGlobal);
  EXPECT_EQ(e->address, FakeBackEnd::kFirstDataAddress);
  ASSERT_NE(FindGlobalLabel("e"), nullptr);
  EXPECT_EQ(FindGlobalLabel("e")->value, FakeBackEnd::kFirstDataAddress);
  EXPECT_TRUE(reported.Empty());
}

TEST_F(DeclGlobals, AtPlacementTakesAConstantRootAddress) {
  Compile("int port @ 0x4000;\nchar *where @ 0x4100;\nint somewhere;\nint other @ somewhere;\n");
  SymbolRecord *port = Symbol("port");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->address, 0x4000u);
  EXPECT_EQ(port->flagsA & kFlagsAAddressMask, kAddressPlaced << kFlagsAAddressShift);
  EXPECT_EQ(Symbol("where")->address, 0x4100u);
  // Placed objects take no initialized data.
  EXPECT_EQ(backEnd.Object("port"), nullptr);
  EXPECT_EQ(backEnd.Object("where"), nullptr);
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{2004, 2003}));
  // The flag belongs to one declarator only.
  Restart();
  Compile("int a @ 0x10, b;\n");
  EXPECT_EQ(Symbol("b")->flagsA & kFlagsAAddressMask, 0);
  EXPECT_NE(backEnd.Object("b"), nullptr);
}

TEST_F(DeclGlobals, MemberQualifiersAndTypedAreStoredInTheSymbol) {
  Compile("shared int s;\nprotected long *pp;\nTyped int t;\nextern shared int x;\nint x;\n"
          "static protected int st;\nshared int at @ 0x200;\n");
  auto qualifier = [](const char *name) { return (Symbol(name)->flagsA & kFlagsAQualifierMask) >> 2; };
  EXPECT_EQ(qualifier("s"), kQualifierShared);
  EXPECT_EQ(qualifier("pp"), kQualifierProtected);
  EXPECT_EQ(Symbol("t")->flagsC & kFlagsCTyped, kFlagsCTyped);
  EXPECT_EQ(Symbol("s")->flagsC & kFlagsCTyped, 0);
  // x differs from its extern; st is a static non-pointer; at is placed.
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{532, 413, 413}));
}

TEST_F(DeclGlobals, FaultFixObjectsPastSixtyFourKilobytesAreRefusedNotWrapped) {
  Compile("long a[20000];\nlong b[20000] = {1};\nint ok;\n");
  ASSERT_EQ(reported.Records().size(), 3u);
  EXPECT_EQ(reported.Records()[0].message, kMsgObjectTooLarge);
  // b's initializer line is dropped, so nothing else is reported for it.
  EXPECT_EQ(reported.Records()[1].message, 548u);
  EXPECT_EQ(reported.Records()[2].message, kMsgObjectTooLarge);
  // Nothing is allocated for them; the next object is declared as usual.
  ASSERT_EQ(backEnd.objects.size(), 1u);
  EXPECT_EQ(backEnd.objects[0].name, "ok");
  ASSERT_NE(Symbol("a"), nullptr);
  EXPECT_EQ(Symbol("a")->address, 0u);
}

TEST_F(DeclGlobals, FaultFixParenthesesNestedThousandsDeepAreReportedNotRecursedInto) {
  std::string deep = "int ";
  for (int i = 0; i < 5000; ++i)
    deep += "(\n";
  deep += "x";
  for (int i = 0; i < 5000; ++i)
    deep += ")\n";
  Compile(deep + ";\nint after;\n");
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{416, 490}));
  EXPECT_NE(Symbol("after"), nullptr);
}

TEST_F(DeclGlobals, ErrorsByNumber) {
  struct Case {
    const char *source;
    std::vector<unsigned> messages; // as listed: a line's later message first
  } cases[] = {
      {"auto int x;", {525}},
      {"x;", {408, 517}},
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
      {"int *p = 0;", {565, 548}},
      {"int x;\nint x;", {491}},
      {"int a, ;", {490}},
      {"int z[];", {415}},
      {"int y", {492}},
      {"const int f();", {564}},
      {"int nope;\nint n[nope];", {415, 427}},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    EXPECT_EQ(reported.Messages(), c.messages) << c.source;
  }
}

TEST_F(DeclGlobals, TypeNamesOfCastsAndSizeof) {
  struct Case {
    const char *text;
    TypeCode type;
    uint32_t word;
    Dims dims;
    uint16_t byteSize;
  } cases[] = {
      {")", BasicType::kLong, 0, {}, 4},          {"*)", BasicType::kChar, 0x2, {}, 2},
      {"(*)[4])", BasicType::kInt, 0x12, {4}, 2}, {"[2][3])", BasicType::kInt, 0x11, {2, 3}, 12},
      {"(*)())", BasicType::kInt, 0x32, {}, 2},
  };
  for (const Case &c : cases) {
    Restart();
    Start(std::string(c.text) + "\n");
    ReadNextLineAndRewind();
    EXPECT_EQ(ParseTypeNameDeclarator(c.type), kNotFunction) << c.text;
    EXPECT_EQ(Declarator().word, c.word) << c.text;
    EXPECT_EQ(Declarator().dimensions, c.dims) << c.text;
    EXPECT_EQ(Declarator().byteSize, c.byteSize) << c.text;
    EXPECT_EQ(Cursor().Peek(), ')') << c.text;
    EXPECT_TRUE(reported.Empty()) << c.text;
  }
  // A type name inside a declarator being parsed (a dimension's sizeof)
  // cannot be parsed.
  Declarator().parsing = true;
  EXPECT_EQ(ParseTypeNameDeclarator(BasicType::kInt), kNotFunction);
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{416}));
}

// An error that ends the compile (the error limit, or any error of a watch
// expression) leaves a declarator half parsed; the next one is parsed as
// usual, not refused as a re-entry.
TEST_F(DeclGlobals, FaultFixADeclaratorLeftByAnExceptionDoesNotBlockTheNext) {
  // The list is full: the declarator's first error ends the compile.
  ReportedDiagnostics::FillUpTo(0);
  Start("[3)\n*)\n");
  ReadNextLineAndRewind();
  EXPECT_THROW(ParseTypeNameDeclarator(BasicType::kInt), xCCErrOvflo);
  EXPECT_EQ(reported.Count(kMsgErrorLimit), 1);
  EXPECT_EQ(CompileErrorCount(), 1u);
  reported.Clear();
  DiscardCurrentLine();
  ReadNextLineAndRewind();
  EXPECT_EQ(ParseTypeNameDeclarator(BasicType::kChar), kNotFunction);
  EXPECT_EQ(Declarator().word, uint32_t(kLevelPointer));
  EXPECT_TRUE(reported.Empty());
}

TEST_F(DeclGlobals, RegisterAtTopLevelIsReportedAndDeclaredGlobal) {
  Compile("register int r;\n");
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{526}));
  ASSERT_NE(Symbol("r"), nullptr);
  EXPECT_EQ(Symbol("r")->kind, kKindGlobal);
  EXPECT_NE(backEnd.Object("r"), nullptr);
}

} // namespace
} // namespace tsw::testing
