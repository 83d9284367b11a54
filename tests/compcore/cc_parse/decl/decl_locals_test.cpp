#include "compcore/decl_program_fixture.h"

#include "compcore/cc_in/cc_directive_targets.h"
#include "compcore/common/cc_session.h"

#include <gtest/gtest.h>

#include <algorithm>

// Local declarations compiled as whole programs: where the frame rows of the
// map put the autos (IX frames, whose offsets are the declarations' own),
// which locals become static data, and what is reported.
namespace tsw::testing {
namespace {

using Offsets = std::vector<std::pair<std::string, int>>;

class DeclLocals : public DeclProgramTest {};

TEST_F(DeclLocals, AutosGetFrameOffsetsBelowEachOtherAcrossDeclarations) {
  Compile("useix void f() {\n int a, b[3];\n char c;\n long d;\n}\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  EXPECT_EQ(FrameOffsets("f"), (Offsets{{"a", -2}, {"b", -8}, {"c", -9}, {"d", -13}}));
  for (const MapDataRow &row : FrameRows("f"))
    EXPECT_EQ(row.frame, "IX") << row.name;
  EXPECT_TRUE(DataRows().empty());
  // Without IX the same locals lie above the stack pointer, the frame as
  // large as all of them.
  Restart();
  Compile("void f() {\n int a, b[3];\n char c;\n long d;\n}\n");
  EXPECT_EQ(FrameOffsets("f"), (Offsets{{"a", 11}, {"b", 5}, {"c", 4}, {"d", 0}}));
}

TEST_F(DeclLocals, AutoWithInitializerIsReportedAndItsLineDropped) {
  Compile("useix void f() {\n auto int x = 1, y;\n int z;\n}\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{412}));
  EXPECT_EQ(FrameOffsets("f"), (Offsets{{"x", -2}, {"z", -4}}));
}

TEST_F(DeclLocals, StaticsAndRegisters) {
  Compile("void fn() {\n static int s = 2;\n register int r;\n register long q;\n}\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{548, 411}));
  // Register variables are kept in static places of their own, the
  // refused one too (its symbol is entered all the same).
  EXPECT_EQ(DataSymbols(), (std::vector<std::string>{"fn:s@PROG.C", "fn:r@PROG.C", "fn:q@PROG.C"}));
  const std::optional<MapDataRow> s = DataRow("fn:s");
  ASSERT_TRUE(s.has_value());
  std::vector<uint8_t> bytes(2);
  ASSERT_TRUE(ReadEmittedBytes(MakeAddr24(0, uint16_t(std::stoul(s->where, nullptr, 16))), 2, bytes.data()));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0}));
  // A register local takes no frame slot.
  EXPECT_TRUE(FrameRows("fn").empty());
}

TEST_F(DeclLocals, ClassWithoutAClassWord) {
  // The #class default, except in a cofunction, whose locals are autos.
  Compile("#class static\nvoid f() {\n int s;\n}\n");
  EXPECT_EQ(DataSymbols(), (std::vector<std::string>{"f:s@PROG.C"}));
  EXPECT_TRUE(FrameRows("f").empty());
  Restart();
  Compile("typedef struct { char bytes[13]; } FuncBlk;\n"
          "#asm\ncofprolog_::\n ret\ncofepilog_::\n ret\n#endasm\n"
          "#class static\ncofunc int g() {\n int a;\n}\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  EXPECT_EQ(FrameOffsets("g"), (Offsets{{"a", -2}}));
  // A fragment compile gives its own class.
  Restart();
  LocalClasses().fragmentCompile = true;
  LocalClasses().fragmentClass = kClassStaticLocal;
  Compile("void h() {\n int v;\n}\n");
  EXPECT_EQ(DataSymbols(), (std::vector<std::string>{"h:v@PROG.C"}));
}

// In the BIOS, a local without a class word is warned about while the IDE
// asks for it, but not in a cofunction, whose locals are autos, nor in a
// fragment compile.
TEST_F(DeclLocals, BiosLocalsWithoutClassWordWarnWhenTheIdeAsks) {
  class WarningSetting : public DirectiveShell {
  public:
    bool StorageClassWarning() override { return on; }
    bool on = false;
  } ide;
  // The BIOS brings its own frame routines (it uses no library) and keeps
  // its functions in root code.
  const std::string frames = "#memmap root\n#asm\nsspixffn_::\nrspixffn_::\nsspixff_::\nrspixff_::\n ret\n#endasm\n";
  struct Case {
    bool warn, fragment;
    const char *program;
    std::vector<unsigned> messages;
  } cases[] = {
      {true, false, "void f() {\n int a;\n static int b;\n}\n", {561}},
      {false, false, "void f() {\n int a;\n}\n", {}},
      {true, true, "void f() {\n int a;\n}\n", {}},
      {true,
       false,
       "typedef struct { char bytes[13]; } FuncBlk;\n#asm\ncofprolog_::\n ret\ncofepilog_::\n ret\n#endasm\n"
       "cofunc int f() {\n int a;\n}\n",
       {}},
  };
  directiveShell = &ide;
  for (const Case &c : cases) {
    Restart();
    ide.on = c.warn;
    BiosCompileFlag() = true;
    LocalClasses().fragmentCompile = c.fragment;
    Compile(frames + c.program + kKernelMark);
    EXPECT_EQ(Messages(), c.messages) << c.program << ::testing::PrintToString(Records());
  }
}

TEST_F(DeclLocals, ConstAutoIsRefusedAndFunctionsInsideAreExterns) {
  Compile("void f() {\n auto const int c;\n}\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{564}));
  // A function declared inside is no local: its call reaches the
  // definition that follows.
  Restart();
  Compile("#memmap root\nvoid f() {\n int g();\n g();\n}\nint g() { return 0; }\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  EXPECT_TRUE(FrameRows("f").empty());
  constexpr uint8_t kCall = 0xCD;
  const uint16_t g = LabelAddress("g");
  const std::vector<uint8_t> call = {kCall, uint8_t(g), uint8_t(g >> 8)}, f = FunctionCode("f").code;
  EXPECT_NE(std::search(f.begin(), f.end(), call.begin(), call.end()), f.end());
}

TEST_F(DeclLocals, LocalTypedefsServeLaterDeclarations) {
  Compile("useix void f() {\n typedef long L;\n L v[2];\n}\n");
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
  const std::vector<MapDataRow> frame = FrameRows("f");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].name, "v");
  EXPECT_EQ(frame[0].type, "long [2]");
  EXPECT_EQ(frame[0].where, "-8");
}

} // namespace
} // namespace tsw::testing
