#include "compcore/byte_road_fixture.h"
#include "compcore/cc_gen/function_tail.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/segchain.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_parse/cc_loop.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/decl_fixture.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace tsw::testing {
namespace {

struct Item {
  std::string name;
  uint16_t line;
  std::string file;
  bool operator==(const Item &o) const { return name == o.name && line == o.line && file == o.file; }
};
std::ostream &operator<<(std::ostream &os, const Item &i) { return os << i.name << "@" << i.file << ":" << i.line; }

// The declaration parser's objects as the loop's items, where and with
// which attributes each was declared, and what the loop left for the code
// generator when each began.
class LoopBackEnd : public FakeBackEnd {
public:
  uint32_t EmitInitializer(uint32_t word, TypeCode type, std::vector<uint16_t> &dims, bool hasInitializer) override {
    items.push_back({Declarator().name, CurrentSourceLine(), CurrentSourceFileName()});
    itemAttributes.push_back(Attributes().declaration);
    literalsWaiting.push_back(FunctionStringPool().count);
    if (itemsLeaveALiteral)
      FunctionStringPool() = {{'s', 0}, 1};
    return FakeBackEnd::EmitInitializer(word, type, dims, hasInitializer);
  }
  // Only debug code records the statements' positions.
  void RecordStatementPosition(const std::string &, uint16_t line, uint16_t) override {
    positionLines.push_back(line);
  }
  std::vector<Item> items;
  std::vector<uint32_t> itemAttributes;
  std::vector<uint16_t> positionLines;
  std::vector<uint16_t> literalsWaiting;
  // Each item leaves a string literal for the end of the item.
  bool itemsLeaveALiteral = false;
};

class Front2Loop : public DeclFixture {
protected:
  static constexpr uint32_t kOriginSize = 0x1000;
  static constexpr ADDR24 kRootCode = {0x4000, 0, 0}, kXmemCode = {0xE000, 0x10, 0};
  // What the loop's end generates: the function of a segment chain.
  static constexpr char kChain[] = "chain";

  void SetUp() override {
    DeclFixture::SetUp();
    SetDeclarationBackEnd(&compiler);
    SetCodeGenerator(&compiler);
    AddImplicitOrigin("rc", Caches().rootCode, kRootCode, kOriginSize);
    AddImplicitOrigin("xc", Caches().xmemCode, kXmemCode, kOriginSize);
    SetRunWriter(&writer);
  }
  // The names of the compiled items, of one file or of all.
  std::vector<std::string> ItemNames(const std::string &file = {}) const {
    std::vector<std::string> names;
    for (const Item &i : compiler.items)
      if (file.empty() || i.file == file)
        names.push_back(i.name);
    return names;
  }
  // A library of `count` modules after a line no module holds, each module
  // one declaration "int mN;" on its own line, all of them waiting to be
  // linked.
  std::string WaitingModules(int count) {
    const std::string skipped = "skip\n";
    std::string text = skipped;
    std::vector<std::pair<uint32_t, uint32_t>> extents;
    for (int i = 0; i < count; ++i) {
      const uint32_t start = uint32_t(text.size());
      text += "int m" + std::to_string(i) + ";\n";
      extents.emplace_back(start, uint32_t(text.size()));
    }
    const std::string lib = dir.Write("M.LIB", text);
    for (size_t i = 0; i < extents.size(); ++i)
      index.bodies.push_back({lib, extents[i].first, extents[i].second, uint16_t(i + 1)});
    return lib;
  }
  // The bytes emitted into extended-memory code.
  std::vector<uint8_t> XmemCodeBytes() {
    Caches().xmemCode->Flush();
    std::vector<uint8_t> bytes;
    for (const testing::Run &run : writer.runs)
      if (Addr24InWindow(run.address))
        bytes.insert(bytes.end(), run.bytes.begin(), run.bytes.end());
    return bytes;
  }
  LoopBackEnd compiler;
  RecordingWriter writer;
  TempDir dir;
};

TEST_F(Front2Loop, FlushlibResumesTheProgramExactlyAtTheCursor) {
  std::string lib = dir.Write("M.LIB", "int lib1;\nint lib2;\n");
  index.bodies = {{lib, 0, 100, 0}};
  AddSegChainName(kChain);
  Compile("int a; #flushlib int b;\n  int c;\n");
  std::vector<Item> expected = {
      {"a", 1, "PROG.C"}, {"lib1", 1, lib}, {"lib2", 2, lib}, {"b", 1, "PROG.C"}, {"c", 2, "PROG.C"}};
  EXPECT_EQ(compiler.items, expected);
  EXPECT_TRUE(reported.Empty());
  EXPECT_NE(FindGlobalLabel(kChain), nullptr);
}

// Macro text cannot be read again from its source position (that names the
// macro): the program is left only after the cursor has passed it.
TEST_F(Front2Loop, InterleaveWaitsUntilTheCursorIsPastMacroText) {
  WaitingModules(65);
  Compile("#define TWO int a; int b;\nTWO int c;\nint d;\n");
  EXPECT_EQ(ItemNames("PROG.C"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The library's items come after the expansion, before "int c;".
  std::vector<std::string> firstItems = ItemNames();
  firstItems.resize(3);
  EXPECT_EQ(firstItems, (std::vector<std::string>{"a", "b", "m0"}));
}

TEST_F(Front2Loop, FlushlibFromMacroTextWaitsForItsEnd) {
  std::string lib = dir.Write("M.LIB", "int lib1;\n");
  index.bodies = {{lib, 0, 100, 0}};
  // The macro's arguments run over lines that hold a directive and the
  // #flushlib: once compiled, the expansion must not come back.
  AddSegChainName(kChain);
  Compile("#define F(a,b) a##b\nF( int x; \n#flushlib\n int y; , ) int z;\n");
  EXPECT_EQ(ItemNames(), (std::vector<std::string>{"x", "y", "lib1", "z"}));
  EXPECT_NE(FindGlobalLabel(kChain), nullptr);
}

TEST_F(Front2Loop, FlushlibOnALineNumberedPast65535) {
  std::string lib = dir.Write("M.LIB", "int lib1;\n");
  index.bodies = {{lib, 0, 100, 0}};
  Compile("#linenum 65535\nint a;\nint b; #flushlib int c;\nint d;\n");
  EXPECT_EQ(ItemNames(), (std::vector<std::string>{"a", "b", "lib1", "c", "d"}));
}

TEST_F(Front2Loop, ThresholdInterleaveLosesAndDoublesNothing) {
  // 65 names waiting: the interleave starts after the first item.
  const std::string lib = WaitingModules(65);
  Compile("int a; int b;\nint c;\n");
  ASSERT_GE(compiler.items.size(), 3u);
  EXPECT_EQ(compiler.items.front(), (Item{"a", 1, "PROG.C"}));
  std::vector<Item> program;
  size_t libraryItems = 0;
  for (const Item &i : compiler.items)
    if (i.file == "PROG.C")
      program.push_back(i);
    else
      ++libraryItems;
  EXPECT_EQ(program, (std::vector<Item>{{"a", 1, "PROG.C"}, {"b", 1, "PROG.C"}, {"c", 2, "PROG.C"}}));
  EXPECT_EQ(libraryItems, 65u);
  EXPECT_EQ(compiler.items[1], (Item{"m0", 2, lib}));
}

TEST_F(Front2Loop, NointerleaveCompilesModulesAfterTheProgram) {
  const std::string lib = WaitingModules(65);
  Compile("#nointerleave\nint a;\nint b;\n");
  ASSERT_GE(compiler.items.size(), 3u);
  EXPECT_EQ(compiler.items[0].name, "a");
  EXPECT_EQ(compiler.items[1].name, "b");
  EXPECT_EQ(compiler.items[2].file, lib);
}

TEST_F(Front2Loop, UnknownItemIsReportedAndSkipped) {
  Compile("int a; ) int b;");
  // The parser names what it could not declare, then the loop the item it
  // skips (listed first, as the later message of the line).
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{kMsgNothingCompiled, kMsgNoType}));
  EXPECT_EQ(compiler.items.size(), 2u);
}

// The block goes to root code, with debug code only where the line or the
// default asks for it, whatever else the line asked; code went on in
// extended memory before it.
TEST_F(Front2Loop, AsmLineOptionsAndUnknownWords) {
  struct Case {
    const char *program;
    std::vector<unsigned> messages;
    std::vector<uint16_t> positionLines;
  };
  const Case cases[] = {
      {"#asm nodebug xmem bogus\nnop\n#endasm\nint a;", {524}, {}},
      {"#asm xmem\nnop\n#endasm\nint a;", {}, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    TearDown();
    reported.Clear();
    compiler = LoopBackEnd();
    SetUp();
    SelectCodeCache(kXmemCode);
    Compile(c.program);
    EXPECT_EQ(reported.Messages(), c.messages);
    EXPECT_EQ(compiler.positionLines, c.positionLines);
    EXPECT_EQ(AddressText(Caches().rootCode->Current()), AddressText(Addr24Add(kRootCode, 1)));
    EXPECT_EQ(AddressText(Caches().xmemCode->Current()), AddressText(kXmemCode));
  }
}

TEST_F(Front2Loop, EveryItemStartsFromTheDirectiveDefaultsAndTheMemmapDefault) {
  // The directives after an item are read before the next item starts.
  Compile("int z;\n#memmap xmem\nint a;\n#nodebug\n#memmap root\nint b;\n#memmap anymem\nint c;");
  ASSERT_EQ(compiler.itemAttributes.size(), 4u);
  EXPECT_EQ(compiler.itemAttributes[1] & (kAttrXmem | kAttrDebug), kAttrXmem | kAttrDebug);
  EXPECT_EQ(compiler.itemAttributes[2] & (kAttrXmem | kAttrDebug), 0u);
  // Anymem with no BIOS data origin: root code plus the threshold is past 0.
  EXPECT_EQ(compiler.itemAttributes[3] & kAttrXmem, kAttrXmem);
  EXPECT_TRUE(reported.Empty());
}

TEST_F(Front2Loop, StepDirectivesLeaveTheNextLinePreprocessed) {
  Compile("#define T int\n#nostep\n#define U 1\nT a;\n");
  ASSERT_EQ(compiler.items.size(), 1u);
  EXPECT_EQ(compiler.items[0].name, "a");
  EXPECT_FALSE(Attributes().directiveDefaults & kAttrStep);
}

TEST_F(Front2Loop, StepItemsEndLikeEveryOtherItem) {
  // A literal an earlier item left waits for the end of "#norst".
  FunctionStringPool() = {{'s', 0}, 1};
  compiler.itemsLeaveALiteral = true;
  Compile("#norst\nint a;\n");
  EXPECT_EQ(compiler.literalsWaiting, std::vector<uint16_t>{0});
  EXPECT_EQ(FunctionStringPool().count, 0); // after "int a;"
  EXPECT_TRUE(reported.Empty());
}

TEST_F(Front2Loop, XimportEmitsSizeAndBytesAndDefinesTheAddress) {
  std::string data = dir.Write("blob.bin", std::string("\x01\x02\x03", 3));
  std::string empty = dir.Write("empty.bin", "");
  Compile("#ximport \"" + data + "\" BLOB\n#ximport \"" + empty + "\" NONE\nint a;");
  EXPECT_EQ(XmemCodeBytes(), (std::vector<uint8_t>{3, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0}));
  // 10:E000 is physical 1E000.
  EXPECT_STREQ(IsMacroDefined("BLOB"), "0x1e000L");
  EXPECT_STREQ(IsMacroDefined("NONE"), "0x1e007L");
  EXPECT_EQ(compiler.items.size(), 1u);
  EXPECT_TRUE(reported.Empty());
}

TEST_F(Front2Loop, XimportErrors) {
  std::string data = dir.Write("blob.bin", "x");
  Compile("#ximport \"" + dir.path() + "/missing.bin\" M\n#ximport \"" + data + "\"\n#ximport \"open\nint a;");
  // The unclosed name is also an unclosed literal for the macro expander.
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{2014, 2015, 2013, 492}));
  ASSERT_EQ(compiler.items.size(), 1u) << reported.Records().back().text;
  EXPECT_EQ(compiler.items[0].name, "a");
}

TEST_F(Front2Loop, LoopDirectivesReachTheCompiler) {
  Compile("#precompile printf, puts\nint c;\n#pragma Corvid\nint TARGETCPU;");
  // The precompiled names wait for the library link.
  EXPECT_NE(FindGlobalLabel("printf"), nullptr);
  EXPECT_NE(FindGlobalLabel("puts"), nullptr);
  ASSERT_EQ(compiler.items.size(), 2u);
  EXPECT_EQ(compiler.items[1].name, "CRV");
  EXPECT_TRUE(reported.Empty());
}

TEST_F(Front2Loop, BoardMacros) {
  FakeLink link;
  TargetMacroSettings settings;
  settings.projectMacros = {"A", "1", "B", "", "C"};
  settings.memoryMode = 1;
  DefineBoardMacros(settings, &link);
  EXPECT_STREQ(IsMacroDefined("A"), "1");
  EXPECT_EQ(IsMacroDefined("B"), nullptr);
  EXPECT_EQ(IsMacroDefined("C"), nullptr);
  EXPECT_STREQ(IsMacroDefined("_ID_BLOCK_SIZE_"), "128L");
  EXPECT_STREQ(IsMacroDefined("_ID_BLOCK_PTR_"), "8064L");
  EXPECT_STREQ(IsMacroDefined("_SECTOR_SIZE_"), "4096");
  EXPECT_STREQ(IsMacroDefined("_FLASH_SIZE_"), "64");
  EXPECT_STREQ(IsMacroDefined("_RAM_SIZE_"), "32");
  EXPECT_STREQ(IsMacroDefined("_USE115KBAUD_"), "1");
  EXPECT_STREQ(IsMacroDefined("_RAM_"), "1");

  link.readable = false;
  link.flashId = 0x9999;
  DefineBoardMacros(settings, &link);
  EXPECT_STREQ(IsMacroDefined("_ID_BLOCK_SIZE_"), "0L");
  EXPECT_STREQ(IsMacroDefined("_SECTOR_SIZE_"), "128");
  EXPECT_STREQ(IsMacroDefined("_FLASH_SIZE_"), "32");

  TargetMacroSettings offline;
  offline.withoutBoard = true;
  offline.crystalSpeed = 30 * 614400;
  DefineBoardMacros(offline, nullptr);
  EXPECT_STREQ(IsMacroDefined("_FREQ_DIV_19200_"), "30");
  offline.crystalSpeed -= 1;
  DefineBoardMacros(offline, nullptr);
  EXPECT_STREQ(IsMacroDefined("_FREQ_DIV_19200_"), "29");
}

// The loop's reports with the files they are filed under.
class Front2LoopReports : public Front2Loop {
protected:
  // A library whose one header block is `text`.
  std::string UseableLibrary(const std::string &name, const std::string &text) {
    std::string path = dir.Write(name, text);
    index.libraries[name] = {{path, 0, uint32_t(text.size()), 0}};
    return path;
  }
  // Each record as "file:line:[message]" or, for a text of its own,
  // "file:line:text".
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (const Diagnostic &d : reported.Records())
      out.push_back(d.file + ":" + std::to_string(d.line) + ":" +
                    (d.message ? "[" + std::to_string(d.message) + "]" : "") + d.text);
    return out;
  }
};

TEST_F(Front2LoopReports, DiagnosticsAreFiledUnderTheFileBeingRead) {
  std::string lib = UseableLibrary("X.LIB", "#error in the library\nint h;\n");
  Compile("#use X.LIB\n#error in the program\nint a;\n");
  EXPECT_EQ(Records(), (std::vector<std::string>{lib + ":1:in the library", "PROG.C:2:in the program"}));
}

struct UnclosedCase {
  const char *name;
  const char *header;
  const char *program;
  std::vector<std::string> records; // "LIB" stands for the library's path
};

TEST_F(Front2LoopReports, ACommentOrAsmBlockLeftOpenIsReportedAtTheEndOfItsFile) {
  const UnclosedCase cases[] = {
      {"comment in the program", "", "int a; /* open\nint b;\n", {"PROG.C:1:[464]"}},
      {"comment in a library header", "int h;\n/* open\n", "#use X.LIB\nint a;\n", {"LIB:2:[464]"}},
      {"asm block", "", "int a;\n#asm\nnop\n", {"PROG.C:2:[2091]"}},
      {"all closed", "", "int a; /* one\ntwo */ int b;\n#asm\n#endasm\nint c;\n", {}},
  };
  for (const UnclosedCase &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string lib = UseableLibrary("X.LIB", c.header);
    Compile(c.program);
    std::vector<std::string> expected;
    for (std::string r : c.records)
      expected.push_back(r.rfind("LIB", 0) == 0 ? lib + r.substr(3) : r);
    EXPECT_EQ(Records(), expected);
  }
}

TEST_F(Front2Loop, TheProgramStartsWithDebugCodeWhateverTheHeadersLeft) {
  std::string header = "int h;\n#nodebug\n";
  index.libraries["DEFAULT.H"] = {{dir.Write("DEFAULT.H", header), 0, uint32_t(header.size()), 0}};
  Compile("int a;\n");
  ASSERT_EQ(compiler.itemAttributes.size(), 2u);
  EXPECT_TRUE(compiler.itemAttributes[1] & kAttrDebug);
}

struct ProgramJumpCase {
  const char *name;
  const char *program;
  bool biosCode;
  bool patched;
};

TEST_F(Front2Loop, BiosEndPatchesTheProgramJumpOnlyWithAProgramLoaded) {
  const ProgramJumpCase cases[] = {
      {"BIOS code, program loaded", "#pragma CompileProgram\nint a;\n", true, true},
      {"program code", "#pragma CompileProgram\nint a;\n", false, false},
      {"no jump was left", "int a;\n", true, false},
  };
  BiosCompileFlag() = true;
  for (const ProgramJumpCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    FakeCodeGen codegen(log);
    FakeDirectiveShell shell(&log);
    FakeLink board;
    shell.loaded = true;
    codegen.biosCode = c.biosCode;
    SetCodeGenerator(&codegen);
    SetDirectiveTargets(&shell, &board);
    ResetPragmaModule();
    Compile(c.program);
    EXPECT_EQ(!log.empty() && log.back() == "patch 00:1234", c.patched);
  }
  BiosCompileFlag() = false;
  SetCodeGenerator(&compiler);
  SetDirectiveTargets(nullptr, nullptr);
}

} // namespace
} // namespace tsw::testing
