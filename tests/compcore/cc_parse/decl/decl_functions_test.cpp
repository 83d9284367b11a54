#include "compcore/decl_program_fixture.h"

#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_parse/grammar_entries.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

// Function declarations and definitions compiled as whole programs: what the
// parameter lists, the old-style declarations and the qualifier words leave
// in the function's symbol, its recorded prototype, its frame and its code.
namespace tsw::testing {
namespace {

using Kinds = std::vector<uint8_t>;
using Names = std::vector<std::string>;

class DeclFunctions : public DeclProgramTest {
protected:
  static Names FrameNames(const std::vector<MapDataRow> &rows) {
    Names names;
    for (const MapDataRow &row : rows)
      names.push_back(row.name);
    return names;
  }
};

TEST_F(DeclFunctions, PrototypeParametersAreRecordedAndDeclared) {
  struct Case {
    const char *prototype;
    Kinds list;
    // The same list in a definition, and the parameters its frame has.
    const char *definition;
    Names parameters;
  } cases[] = {
      {"int f(int a, char *b);", {kPassedAsWord, kPassedAsWord, kListEnds}, "int f(int a, char *b) { }", {"a", "b"}},
      {"int f(void);", {kListEnds}, "int f(void) { }", {}},
      {"int f(int, char);", {kPassedAsWord, kPassedAsWord, kListEnds}, nullptr, {}},
      {"int f(long a, ...);", {kPassedAsLong, kListEndsWithEllipsis}, "int f(long a, ...) { }", {"a"}},
      {"int f(register int r, shared char *p);",
       {kPassedAsWord, kPassedAsWord, kListEnds},
       "int f(register int r, shared char *p) { }",
       {"r", "p"}},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.prototype) + "\n");
    EXPECT_TRUE(Messages().empty()) << c.prototype << ::testing::PrintToString(Records());
    EXPECT_EQ(PrototypeKinds("f"), c.list) << c.prototype;
    // A prototype declares the function and defines nothing.
    const SymbolRecord *f = Global("f");
    ASSERT_NE(f, nullptr) << c.prototype;
    EXPECT_EQ(OutermostKind(f->declarator), kLevelFunction) << c.prototype;
    EXPECT_EQ(f->address, 0u) << c.prototype;
    EXPECT_EQ(LabelAddress("f"), 0) << c.prototype;
    if (!c.definition)
      continue;
    Restart();
    Compile(std::string(c.definition) + "\n");
    EXPECT_TRUE(Messages().empty()) << c.definition << ::testing::PrintToString(Records());
    EXPECT_EQ(PrototypeKinds("f"), c.list) << c.definition;
    EXPECT_EQ(FrameNames(FrameRows("f")), c.parameters) << c.definition;
    EXPECT_TRUE(Defined("f")) << c.definition;
  }
}

TEST_F(DeclFunctions, ArrayParametersArePointers) {
  Compile("int h(int a[], long m[][4]) { }\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  const SymbolRecord *h = Global("h");
  ASSERT_NE(h, nullptr);
  const PrototypeEntry *list = PrototypeOf(*h);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0].declarator, uint32_t(kLevelPointer));
  EXPECT_EQ(list[1].declarator, 0x12u);
  const std::vector<MapDataRow> frame = FrameRows("h");
  ASSERT_EQ(frame.size(), 2u);
  EXPECT_EQ(frame[0].type, "int *");
  EXPECT_EQ(frame[1].type, "long (*)[4]");
  // A pointer's two bytes each, not the arrays'.
  EXPECT_EQ(frame[0].size + frame[1].size, 4u);
  EXPECT_TRUE(Defined("h"));
}

TEST_F(DeclFunctions, OldStyleDefinitionsTakeOnlyNamesOfTheirList) {
  Compile("int g(a, b)\nint a;\nchar *b;\n{\n}\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  // A list of names only records no prototype.
  EXPECT_TRUE(PrototypeKinds("g").empty());
  const std::vector<MapDataRow> frame = FrameRows("g");
  ASSERT_EQ(frame.size(), 2u);
  EXPECT_EQ(frame[0].name + " " + frame[0].type, "a int");
  EXPECT_EQ(frame[1].name + " " + frame[1].type, "b char *");
  EXPECT_TRUE(Defined("g"));

  Restart();
  Compile("int g(a)\nint a;\nint c;\n{\n}\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{414}));
  EXPECT_EQ(FrameNames(FrameRows("g")), (Names{"a"}));

  // Names are those of the function's own list, not of an earlier one.
  for (const char *earlier : {"int g(a)\nint a;\n{\n}\n", "int p(a);\n"}) {
    Restart();
    Compile(std::string(earlier) + "int h(b)\nint a;\n{\n}\n");
    EXPECT_EQ(Messages(), (std::vector<unsigned>{414})) << earlier;
  }
}

// The caller pushes the arguments in the list's order, so the frame takes
// them so, whatever order the declarations come in; a name of the list
// never declared is an int.
TEST_F(DeclFunctions, OldStyleParametersLieInTheListsOrder) {
  struct Case {
    const char *definition;
    // Each parameter's type and its offset past the first's.
    std::vector<std::string> rows;
  } cases[] = {
      {"long f(a, b) long b; int a; { return a; }", {"a int 0", "b long 2"}},
      {"long f(a, b, c) char a, c; int b; { return a; }", {"a char 0", "b int 2", "c char 4"}},
      {"int f(a, b, c) long b; { return a; }", {"a int 0", "b long 2", "c int 6"}},
      {"int f(p, n) int n; char *p; { return n; }", {"p char * 0", "n int 2"}},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.definition) + "\n");
    EXPECT_TRUE(Messages().empty()) << c.definition << ::testing::PrintToString(Records());
    const std::vector<MapDataRow> frame = FrameRows("f");
    std::vector<std::string> rows;
    for (const MapDataRow &row : frame)
      rows.push_back(fmt::format("{} {} {}", row.name, row.type, std::stoi(row.where) - std::stoi(frame[0].where)));
    EXPECT_EQ(rows, c.rows) << c.definition;
  }
  // A second declaration of a name is reported where it stands.
  Restart();
  Compile("int f(a, b)\nint a;\nlong a;\n{\n  return a;\n}\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{491}));
  ASSERT_NE(ErrorListHead(), nullptr);
  EXPECT_EQ(ErrorListHead()->line, 3);
  EXPECT_EQ(FrameNames(FrameRows("f")), (Names{"a", "b"}));
}

TEST_F(DeclFunctions, ParameterErrorsByNumber) {
  struct Case {
    const char *source;
    std::vector<unsigned> messages;
  } cases[] = {
      {"int f(int a, b);", {702}},    {"int f(a, int b);", {703}}, {"int f(const int a);", {564}},
      {"int f(int const a);", {564}}, {"int f(void v);", {410}},
      // A definition names every parameter; its prototype need not.
      {"int f(int, char);\nint f(int a, char) { return a; }", {490}},
      {"int f(int, char);\nint f(int a, char b) { return a + b; }", {}},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    EXPECT_EQ(Messages(), c.messages) << c.source;
  }
  // Neither "," nor the list's end: the list ends there.
  Restart();
  Compile("int f(int a b);\n");
  ASSERT_FALSE(Messages().empty());
  // The line's first report, listed last.
  EXPECT_EQ(Messages().back(), 492u);
}

// A function declared again is checked once against what stands, and a
// fault reported once, at the later declaration's line.
TEST_F(DeclFunctions, ARedeclarationIsReportedOnceAtItsLine) {
  struct Case {
    const char *source;
    std::vector<std::string> records; // "line:number"
  } cases[] = {
      {"int f();\nchar f();", {"2:499"}},
      {"int f();\nint *f();", {"2:499"}},
      {"int f() { }\nlong f();", {"2:499"}},
      {"int f();\nint f();\nint f() { }\nint f();", {}},
      {"int f() { }\nint f() { }", {"2:491"}},
      {"int sizeof();", {"1:2096"}},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    std::vector<std::string> records;
    for (const sError *e = ErrorListHead(); e; e = e->next)
      records.push_back(std::to_string(e->line) + ":" + std::to_string(Messages()[records.size()]));
    EXPECT_EQ(records, c.records) << c.source;
  }
}

TEST_F(DeclFunctions, DefinitionsAreCompiledWithTheirTypeAndClass) {
  Compile("main() {\n}\nlong *get(void) {\n}\nstatic void s() {\n}\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  const SymbolRecord *m = Global("main"), *get = Global("get"), *s = Global("s");
  ASSERT_TRUE(m && get && s);
  // An empty list records no prototype; "(void)" one of no parameters.
  EXPECT_TRUE(PrototypeKinds("main").empty());
  EXPECT_EQ(PrototypeKinds("get"), (Kinds{kListEnds}));
  EXPECT_EQ(m->type, BasicType::kInt); // the implicit int of a definition
  EXPECT_EQ(m->kind, kKindGlobal);
  EXPECT_EQ(get->type, BasicType::kLong);
  EXPECT_EQ(get->declarator, 0x23u);
  EXPECT_EQ(s->kind, kKindStatic);
  for (const char *name : {"main", "get", "s"})
    EXPECT_TRUE(Defined(name)) << name;
}

// The qualifier words, seen in what the function became: its symbol, its
// frame, its code.
// An interrupt function is left through the exit routine of its kind,
// whose address its code loads (ld hl,exit) before the body.
TEST_F(DeclFunctions, InterruptKindsChooseTheirExitRoutine) {
  constexpr uint8_t kLdHlWord = 0x21;
  const std::string routines = "#asm\nentint_::\n ret\nintr1::\n reti\nintr2::\n ret\nintr3::\n retn\n#endasm\n";
  struct Case {
    const char *source;
    const char *exit;
  } cases[] = {
      {"interrupt void isr() { }", "intr2"},
      {"interrupt reti void isr() { }", "intr1"},
      {"interrupt ret void isr() { }", "intr2"},
      {"interrupt retn void isr() { }", "intr3"},
      // Without a type an interrupt function is an int function.
      {"interrupt isr() { }", "intr2"},
  };
  for (const Case &c : cases) {
    Restart();
    Compile("#nodebug\n" + routines + c.source + "\n");
    EXPECT_TRUE(Messages().empty()) << c.source << ::testing::PrintToString(Records());
    const EmittedFunction isr = FunctionCode("isr");
    const uint16_t exit = LabelAddress(c.exit);
    const std::vector<uint8_t> load = {kLdHlWord, uint8_t(exit), uint8_t(exit >> 8)};
    EXPECT_NE(std::search(isr.code.begin(), isr.code.end(), load.begin(), load.end()), isr.code.end()) << c.source;
    // An interrupt is entered in root memory.
    EXPECT_EQ(FunctionRow("isr").first.find(':'), std::string::npos) << c.source;
  }
  // "retn" is a Z180 word only: elsewhere it is taken for a name.
  Restart();
  Compile("#pragma Corvid\ninterrupt retn void isr() { }\n");
  EXPECT_NE(Global("retn"), nullptr);
}

TEST_F(DeclFunctions, CofunctionAndFrameWordsSetTheFunctionsKindAndFrame) {
  // The cofunction kind the calls read from the symbol: bit 6 single
  // user, bits 7 to 12 the instance count.
  constexpr unsigned kSingleUser = 1u << 6, kInstancesShift = 7, kInstancesMask = 0x3Fu;
  struct Case {
    const char *source;
    unsigned instances;
    bool singleUser;
    const char *frame; // the frame the parameter is addressed on
    std::vector<unsigned> messages;
  } cases[] = {
      {"cofunc int isr(int p) { }", 1, false, "IX", {}},
      {"cofunc int isr[4](int p) { }", 4, false, "IX", {}},
      {"scofunc int isr(int p) { }", 1, true, "IX", {}},
      {"cofunc nouseix int isr(int p) { }", 1, false, "IX", {3000}},
      {"useix int isr(int p) { }", 0, false, "IX", {}},
      {"useix nouseix int isr(int p) { }", 0, false, "SP", {}},
  };
  // The library's task buffer type and stepping routines, as small as
  // the cofunctions need them.
  const std::string library = "typedef struct { char bytes[13]; } FuncBlk;\n"
                              "#asm\ncofprolog_::\n ret\ncofepilog_::\n ret\nscofprolog_::\n ret\n"
                              "scofepilog_::\n ret\n__scofabandon::\n ret\n#endasm\n";
  for (const Case &c : cases) {
    Restart();
    Compile(library + c.source + kTaskStartupRoutines);
    EXPECT_EQ(Messages(), c.messages) << c.source << ::testing::PrintToString(Records());
    const SymbolRecord *isr = Global("isr");
    ASSERT_NE(isr, nullptr) << c.source;
    const unsigned word = unsigned(isr->flagsA | isr->flagsB << 8);
    EXPECT_EQ((word >> kInstancesShift) & kInstancesMask, c.instances) << c.source;
    EXPECT_EQ((word & kSingleUser) != 0, c.singleUser) << c.source;
    const std::vector<MapDataRow> frame = FrameRows("isr");
    ASSERT_EQ(frame.size(), 1u) << c.source;
    EXPECT_EQ(frame[0].frame, c.frame) << c.source;
  }
}

TEST_F(DeclFunctions, TypedAndFirstTimeAreKeptInTheSymbol) {
  struct Case {
    const char *source;
    uint8_t flags;
  } cases[] = {
      {"void isr() { }", 0},
      {"Typed volatile void isr() { }", kFlagsATyped},
      {"firsttime void isr(int *p) { }", kFlagsAFirstTime},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    EXPECT_TRUE(Messages().empty()) << c.source << ::testing::PrintToString(Records());
    ASSERT_NE(Global("isr"), nullptr) << c.source;
    EXPECT_EQ(Global("isr")->flagsA & (kFlagsATyped | kFlagsAFirstTime), c.flags) << c.source;
  }
}

// Debug code, the statement hooks and the size-or-speed choice change the
// code of one and the same body; each word against the plain function.
TEST_F(DeclFunctions, DebugStepAndSizeWordsChangeTheCode) {
  const std::string body = "(int n) { int a[4]; a[n] = n; }\n";
  auto code = [&](const std::string &words) {
    Restart();
    Compile("#memmap root\n" + words + " void isr" + body);
    EXPECT_TRUE(Messages().empty()) << words << ::testing::PrintToString(Records());
    return FunctionCode("isr").code;
  };
  const std::vector<uint8_t> plain = code(""), noDebug = code("nodebug");
  EXPECT_LT(noDebug.size(), plain.size());
  // "step" is kept only with debug code; "norst" drops the hooks only.
  EXPECT_EQ(code("nodebug step"), noDebug);
  const std::vector<uint8_t> noHooks = code("norst");
  EXPECT_NE(noHooks, plain);
  EXPECT_NE(noHooks, noDebug);
  // "speed" after "size" undoes it.
  EXPECT_NE(code("nodebug size"), noDebug);
  EXPECT_EQ(code("nodebug size speed"), noDebug);
}

TEST_F(DeclFunctions, MemoryKeywordsPlaceTheFunction) {
  struct Case {
    const char *source;
    uint16_t placement; // as the symbol keeps it for later declarations
    bool xmem;          // placed in extended memory
  } cases[] = {
      {"void f() { }", kMemmapAnymem, true},
      {"root void f() { }", kMemmapRoot, false},
      {"xmem void f() { }", kMemmapXmem, true},
      {"anymem 100 void f() { }", kMemmapAnymem, true},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string("#nodebug\n") + c.source + "\n");
    EXPECT_TRUE(Messages().empty()) << c.source << ::testing::PrintToString(Records());
    const SymbolRecord *f = Global("f");
    ASSERT_NE(f, nullptr) << c.source;
    EXPECT_EQ(f->sizeWord, c.placement) << c.source;
    EXPECT_EQ(FunctionRow("f").first.find(':') != std::string::npos, c.xmem) << c.source;
  }
  EXPECT_EQ(AnymemThreshold(), 100u);
}

} // namespace
} // namespace tsw::testing
