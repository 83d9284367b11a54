#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_in/cc_pragma.h"
#include "compcore/cc_parse/cc_loop.h"
#include "compcore/cc_rom/brk_table.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/decode_check.h"
#include "compcore/front_end_fixture.h"
#include "compcore/program_compile_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>

namespace tsw::testing {
namespace {

// A compiled function as the compile reports it to the map: where it was
// defined (the file by its name alone) and where its code went.
struct Item {
  Item() = default;
  Item(std::string name, std::string file, uint32_t line) : name(std::move(name)), file(std::move(file)), line(line) {}
  std::string name;
  std::string file;
  uint32_t line = 0;
  ADDR24 address;
  uint32_t size = 0;
};
bool operator==(const Item &a, const Item &b) { return a.name == b.name && a.file == b.file && a.line == b.line; }
std::ostream &operator<<(std::ostream &os, const Item &i) { return os << i.name << "@" << i.file << ":" << i.line; }

// The top-level items of whole programs compiled by the assembled compiler:
// each function the map reports, in the order compiled.
class CompileLoop : public ProgramCompileTest {
protected:
  // A library beside the default header in the library directory.
  std::string AddLibrary(const std::string &name, const std::string &text) {
    dir.Write("LIB.DIR", libraryDirectory + "LIB\\" + name + "\n");
    const std::string path = dir.Write("LIB/" + name, text);
    Assemble();
    return path;
  }
  // The functions of the last compile: its map file, or, after a failed
  // compile, what it had gathered for one.
  std::vector<Item> Functions() const {
    std::ostringstream text;
    WriteMapText(text);
    text << dir.Read("PROG.map");
    std::istringstream lines(text.str());
    std::vector<Item> functions;
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("//"))
        inSection = line.starts_with("//  Addr") && line.find("Function") != line.npos;
      if (!inSection || line.starts_with("//") || line.empty())
        continue;
      std::istringstream row(line);
      std::string address, size;
      Item item;
      row >> address >> size >> item.name >> item.file >> item.line;
      // An assembler label has no size of its own.
      if (size == "*")
        continue;
      item.file = std::filesystem::path(item.file).filename().string();
      item.size = uint32_t(std::stoul(size));
      const size_t colon = address.find(':');
      item.address = colon == address.npos
                         ? MakeAddr24(0, uint16_t(std::stoul(address, nullptr, 16)))
                         : MakeAddr24(uint8_t(std::stoul(address.substr(0, colon), nullptr, 16)),
                                      uint16_t(std::stoul(address.substr(colon + 1), nullptr, 16)));
      functions.push_back(item);
    }
    return functions;
  }
  std::vector<std::string> FunctionNames(const std::string &file = {}) const {
    std::vector<std::string> names;
    for (const Item &f : Functions())
      if (file.empty() || f.file == file)
        names.push_back(f.name);
    return names;
  }
  Item Function(const std::string &name) const {
    for (const Item &f : Functions())
      if (f.name == name)
        return f;
    ADD_FAILURE() << "no function " << name;
    return {};
  }
  // The function's code as the debugger decodes it.
  std::vector<std::string> Listing(const std::string &name) const {
    const Item f = Function(name);
    std::vector<uint8_t> code(f.size);
    EXPECT_TRUE(ReadEmittedBytes(f.address, f.size, code.data())) << name;
    return DecodeAll(TargetCpu::Z180, code, f.address.logical);
  }
  // Debug code marks the start of every statement for the debugger.
  bool HasDebugCode(const std::string &name) const {
    return std::ranges::any_of(Listing(name), [](const std::string &line) {
      return line.starts_with("rst") && line.ends_with("28h");
    });
  }
  static bool InExtendedMemory(const Item &f) { return Addr24InWindow(f.address); }
  static bool Declared(const char *name) { return LookupSymbol(name, false, SymbolTableId::kGlobal) != nullptr; }

  static constexpr char kLibrary[] = "M.LIB";
  // One module defining two functions, on lines 5 and 6.
  static constexpr char kTwoFunctions[] = "/*** beginheader lib1, lib2 */\nvoid lib1();\nvoid lib2();\n"
                                          "/*** endheader */\nvoid lib1() {}\nvoid lib2() {}\n";
  // More modules than the program may wait for before they are compiled
  // among its items.
  static constexpr int kWaiting = int(kInterleaveThreshold) + 1;
  // A library of `count` modules, module N defining "void mN() {}" on line
  // ModuleLine(N), after a first line that no module holds.
  std::string WaitingModules(int count) {
    std::string text = "/* modules */\n";
    for (int i = 0; i < count; ++i) {
      const std::string name = "m" + std::to_string(i);
      text += "/*** beginheader " + name + " */\nvoid " + name + "();\n/*** endheader */\nvoid " + name + "() {}\n";
    }
    return AddLibrary(kLibrary, text);
  }
  static uint32_t ModuleLine(int module) { return uint32_t(4 * module + 5); }
  // The calls that leave every module of WaitingModules waiting.
  static std::string CallsOfModules(int count) {
    std::string calls;
    for (int i = 0; i < count; ++i)
      calls += "m" + std::to_string(i) + "(); ";
    return calls;
  }
};

TEST_F(CompileLoop, FlushlibResumesTheProgramExactlyAtTheCursor) {
  AddLibrary(kLibrary, kTwoFunctions);
  ASSERT_EQ(Compile("#use \"M.LIB\"\n#makechain chain\nvoid a() { lib1(); } #flushlib void b() {}\n  void c() {}\n"),
            0)
      << ::testing::PrintToString(Records());
  const std::vector<Item> expected = {{"a", "PROG.C", 3},  {"lib1", kLibrary, 5}, {"lib2", kLibrary, 6},
                                      {"b", "PROG.C", 3}, {"c", "PROG.C", 4}};
  EXPECT_EQ(Functions(), expected);
  // The loop went on to its end: the segment chain is generated.
  EXPECT_NE(LabelAddress("chain"), 0);
}

// Macro text cannot be read again from its source position (that names the
// macro): the program is left only after the cursor has passed it.
TEST_F(CompileLoop, InterleaveWaitsUntilTheCursorIsPastMacroText) {
  WaitingModules(kWaiting);
  Compile("#use \"M.LIB\"\n#define TWO void a() { " + CallsOfModules(kWaiting) +
          "} void b() {}\nTWO void c() {}\nvoid d() {}\n");
  EXPECT_EQ(Records(), std::vector<std::string>{});
  EXPECT_EQ(FunctionNames("PROG.C"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The library's items come after the expansion, before "void c".
  const std::vector<Item> functions = Functions();
  ASSERT_GE(functions.size(), 3u);
  EXPECT_EQ(functions[1].name, "b");
  EXPECT_EQ(functions[2].file, kLibrary);
}

TEST_F(CompileLoop, FlushlibFromMacroTextWaitsForItsEnd) {
  AddLibrary(kLibrary, kTwoFunctions);
  // The macro's arguments run over lines that hold a directive and the
  // #flushlib: once compiled, the expansion must not come back.
  Compile("#use \"M.LIB\"\n#makechain chain\n#define F(a,b) a##b\nF( void x() { lib1(); } \n#flushlib\n"
          " void y() {} , ) void z() {}\n");
  EXPECT_EQ(Records(), std::vector<std::string>{});
  EXPECT_EQ(FunctionNames(), (std::vector<std::string>{"x", "y", "lib1", "lib2", "z"}));
  EXPECT_NE(LabelAddress("chain"), 0);
}

TEST_F(CompileLoop, FlushlibOnALineNumberedPast65535) {
  AddLibrary(kLibrary, kTwoFunctions);
  Compile("#use \"M.LIB\"\n#linenum 65535\nvoid a() { lib1(); }\nvoid b() {} #flushlib void c() {}\nvoid d() {}\n");
  EXPECT_EQ(FunctionNames(), (std::vector<std::string>{"a", "b", "lib1", "lib2", "c", "d"}));
}

TEST_F(CompileLoop, ThresholdInterleaveLosesAndDoublesNothing) {
  WaitingModules(kWaiting);
  ASSERT_EQ(Compile("#use \"M.LIB\"\nvoid a() { " + CallsOfModules(kWaiting) + "} void b() {}\nvoid c() {}\n"), 0)
      << ::testing::PrintToString(Records());
  const std::vector<Item> functions = Functions();
  ASSERT_GE(functions.size(), 2u);
  // The interleave starts right after the item that left the modules
  // waiting.
  EXPECT_EQ(functions[0], (Item{"a", "PROG.C", 2}));
  EXPECT_EQ(functions[1].file, kLibrary);
  std::vector<Item> program;
  std::vector<bool> compiled(kWaiting);
  for (const Item &f : functions) {
    if (f.file == "PROG.C") {
      program.push_back(f);
      continue;
    }
    // Each module once, read from its own lines.
    const int module = std::stoi(f.name.substr(1));
    ASSERT_TRUE(module >= 0 && module < kWaiting && !compiled[size_t(module)]) << f;
    compiled[size_t(module)] = true;
    EXPECT_EQ(f, (Item{f.name, kLibrary, ModuleLine(module)}));
  }
  EXPECT_EQ(program, (std::vector<Item>{{"a", "PROG.C", 2}, {"b", "PROG.C", 2}, {"c", "PROG.C", 3}}));
  EXPECT_EQ(std::ranges::count(compiled, true), kWaiting);
}

TEST_F(CompileLoop, NointerleaveCompilesModulesAfterTheProgram) {
  WaitingModules(kWaiting);
  Compile("#use \"M.LIB\"\n#nointerleave\nvoid a() { " + CallsOfModules(kWaiting) + "}\nvoid b() {}\n");
  const std::vector<std::string> names = FunctionNames();
  ASSERT_EQ(names.size(), size_t(kWaiting) + 2);
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "b");
  EXPECT_EQ(FunctionNames(kLibrary).size(), size_t(kWaiting));
}

TEST_F(CompileLoop, UnknownItemIsReportedAndSkipped) {
  Compile("int a; ) int b;");
  // Nothing there is a declaration: the loop says so once and goes on.
  EXPECT_EQ(Messages(), (std::vector<unsigned>{kMsgNothingCompiled}));
  EXPECT_TRUE(Declared("a"));
  EXPECT_TRUE(Declared("b"));
}

// The block goes to root code, with debug code only where the line or the
// default asks for it, whatever else the line asked; code goes on in
// extended memory around it.
TEST_F(CompileLoop, AsmLineOptionsAndUnknownWords) {
  struct Case {
    const char *line;
    std::vector<unsigned> messages;
    bool debug;
  };
  const Case cases[] = {
      {"#asm nodebug xmem bogus", {kMsgAsmWord}, false},
      {"#asm nodebug xmem", {}, false},
      {"#asm xmem", {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Compile(std::string("void k() {}\n") + c.line + "\nblock::\n nop\n#endasm\nvoid g() {}\n");
    EXPECT_EQ(Messages(), c.messages);
    const ADDR24 block = MakeAddr24(0, LabelAddress("block"));
    EXPECT_FALSE(Addr24InWindow(block)) << AddressText(block);
    uint8_t code = 0xFF;
    ASSERT_TRUE(ReadEmittedBytes(block, 1, &code));
    EXPECT_EQ(code, 0x00); // nop
    // The debugger finds the instruction's line only in a debug block.
    uint16_t line = 0;
    uint8_t column = 0;
    std::string file;
    EXPECT_EQ(FindSourceForAddress(block, line, column, file) && line == 4, c.debug);
    const Item k = Function("k"), g = Function("g");
    EXPECT_TRUE(InExtendedMemory(k));
    EXPECT_EQ(AddressText(g.address), AddressText(Addr24Add(k.address, k.size)));
  }
}

TEST_F(CompileLoop, EveryItemStartsFromTheDirectiveDefaultsAndTheMemmapDefault) {
  // The directives after an item are read before the next item starts.
  ASSERT_EQ(Compile("void z() {}\n#memmap xmem\nvoid a() {}\n#nodebug\n#memmap root\nvoid b() {}\n"
                    "#memmap anymem\nvoid c() {}\n"),
            0)
      << ::testing::PrintToString(Records());
  struct Expected {
    const char *name;
    bool xmem;
    bool debug;
  };
  // Anymem: extended memory has its origin.
  for (const Expected e : {Expected{"a", true, true}, Expected{"b", false, false}, Expected{"c", true, false}}) {
    EXPECT_EQ(InExtendedMemory(Function(e.name)), e.xmem) << e.name;
    EXPECT_EQ(HasDebugCode(e.name), e.debug) << e.name;
  }
}

// The line after a step directive is read like any other: a directive on
// it acts, and macros on the next are expanded. The step hooks of the
// function that follows go with the directive.
TEST_F(CompileLoop, StepDirectivesLeaveTheNextLinePreprocessed) {
  struct Case {
    const char *directive;
    bool hooks;
  };
  for (const Case c : {Case{"#nostep", false}, Case{"#step", true}, Case{"#norst", false}}) {
    EXPECT_EQ(Compile(std::string("#define T void\n") + c.directive + "\n#define U u\nT U() {}\n"), 0)
        << c.directive << ::testing::PrintToString(Records());
    EXPECT_EQ(FunctionNames(), std::vector<std::string>{"u"}) << c.directive;
    EXPECT_EQ(Listing("u").front() == "exx", c.hooks) << c.directive << ::testing::PrintToString(Listing("u"));
  }
}

// An item that ends inside macro text leaves the interleave to the end of
// the next item: a "#norst" there ends like any other, and the modules
// waiting are compiled after it, before the item that follows.
TEST_F(CompileLoop, StepItemsEndLikeEveryOtherItem) {
  WaitingModules(kWaiting);
  Compile("#use \"M.LIB\"\n#define A void a() { " + CallsOfModules(kWaiting) + "} #norst\nA\nvoid c() {}\n");
  EXPECT_EQ(Records(), std::vector<std::string>{});
  const std::vector<std::string> names = FunctionNames();
  ASSERT_EQ(names.size(), size_t(kWaiting) + 2);
  EXPECT_EQ(names.front(), "a");
  EXPECT_EQ(names.back(), "c");
}

TEST_F(CompileLoop, XimportEmitsSizeAndBytesAndDefinesTheAddress) {
  const std::string data = dir.Write("blob.bin", std::string("\x01\x02\x03", 3));
  const std::string empty = dir.Write("empty.bin", "");
  EXPECT_EQ(Compile("#ximport \"" + data + "\" BLOB\n#ximport \"" + empty + "\" NONE\nint a;"), 0)
      << ::testing::PrintToString(Records());
  const char *blob = IsMacroDefined("BLOB"), *none = IsMacroDefined("NONE");
  ASSERT_TRUE(blob && none);
  const uint32_t start = uint32_t(std::stoul(blob, nullptr, 16));
  EXPECT_EQ(std::stoul(none, nullptr, 16), start + 7);
  std::vector<uint8_t> bytes(11);
  ASSERT_TRUE(ReadEmittedBytes(PhysicalToAddr24(start), uint32_t(bytes.size()), bytes.data()));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0}));
  EXPECT_TRUE(Declared("a"));
}

TEST_F(CompileLoop, XimportErrors) {
  const std::string data = dir.Write("blob.bin", "x");
  Compile("#ximport \"" + dir.path() + "/missing.bin\" M\n#ximport \"" + data + "\"\n#ximport \"open\nint a;");
  // The unclosed name is also an unclosed literal for the macro expander.
  EXPECT_EQ(Messages(),
            (std::vector<unsigned>{kMsgImportNotFound, kMsgImportIdentifier, kMsgImportName, kMsgExpected}));
  EXPECT_TRUE(Declared("a"));
}

TEST_F(CompileLoop, LoopDirectivesReachTheCompiler) {
  AddLibrary("X.LIB", "/*** beginheader printf */\n/*** endheader */\nvoid printf() {}\n"
                      "/*** beginheader puts */\n/*** endheader */\nvoid puts() {}\n");
  EXPECT_EQ(Compile("#use \"X.LIB\"\n#precompile printf, puts\nint c;\n#pragma Corvid\n"
                    "#rcodorg rootcode 0 0x1000 0x1000 apply\n#rvarorg rootdata 0 0xbfff 0x1000 apply\nint TARGETCPU;"),
            0)
      << ::testing::PrintToString(Records());
  // The precompiled names are linked from the library, called or not.
  EXPECT_EQ(FunctionNames("X.LIB"), (std::vector<std::string>{"puts", "printf"}));
  EXPECT_TRUE(Declared("CRV"));
}

// The loop's reports with the files they are filed under.
class CompileLoopReports : public CompileLoop {
protected:
  // A library with one header block, `header`, which every "#use" of it
  // reads.
  std::string HeaderLibrary(const std::string &header) {
    return AddLibrary("X.LIB", "/*** beginheader */\n" + header + "/*** endheader */\n");
  }
  // Each record as "file:line:[message]" or, for a text of its own,
  // "file:line:text", the file by its name alone.
  static std::vector<std::string> FiledRecords() {
    std::vector<std::string> out;
    for (const sError *e = ErrorListHead(); e; e = e->next) {
      std::string text = e->text.substr(e->text.rfind('|') + 1);
      out.push_back(std::filesystem::path(e->file).filename().string() + ":" + std::to_string(e->line) + ":" + text);
    }
    return out;
  }
};

TEST_F(CompileLoopReports, DiagnosticsAreFiledUnderTheFileBeingRead) {
  HeaderLibrary("#error in the library\nint h;\n");
  Compile("#use \"X.LIB\"\n#error in the program\nint a;\n");
  EXPECT_EQ(FiledRecords(), (std::vector<std::string>{"X.LIB:2:in the library", "PROG.C:2:in the program"}));
}

TEST_F(CompileLoopReports, ACommentOrAsmBlockLeftOpenIsReportedAtTheEndOfItsFile) {
  struct Case {
    const char *name;
    const char *header;
    const char *program;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"comment in the program", "", "int a; /* open\nint b;\n", {"PROG.C:2:[464]"}},
      {"comment in a library header", "int h;\n/* open\n", "int a;\n", {"X.LIB:3:[464]"}},
      {"asm block", "", "int a;\n#asm\nnop\n", {"PROG.C:3:[2091]"}},
      {"all closed", "", "int a; /* one\ntwo */ int b;\n#asm\n#endasm\nint c;\n", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HeaderLibrary(c.header);
    Compile(std::string("#use \"X.LIB\"\n") + c.program);
    EXPECT_EQ(FiledRecords(), c.records);
  }
}

TEST_F(CompileLoop, TheProgramStartsWithDebugCodeWhateverTheHeadersLeft) {
  dir.Write("LIB/DEFAULT.H", "/*** beginheader */\nint h;\n#nodebug\n/*** endheader */\n" + defaultHeader);
  Assemble();
  ASSERT_EQ(Compile("void a() {}\n"), 0) << ::testing::PrintToString(Records());
  EXPECT_TRUE(HasDebugCode("a"));
}

// Settings and the board the target macros are read from, and the BIOS's
// end, whose code generator is a fake that logs what it is asked to do.
class LoopBoundaries : public FrontEndFixture {
protected:
  static constexpr uint16_t kSymbolLimit = 600;

  void Compile(const std::string &program) {
    AllocateSymbolTables(kSymbolLimit);
    Start(program);
    ReadNextLineAndRewind();
    ProcessDirective();
    CompileTopLevel(false, {}, nullptr);
  }
};

TEST_F(LoopBoundaries, BoardMacros) {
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

TEST_F(LoopBoundaries, BiosEndPatchesTheProgramJumpOnlyWithAProgramLoaded) {
  struct Case {
    const char *name;
    const char *program;
    bool biosCode;
    bool patched;
  };
  const Case cases[] = {
      {"BIOS code, program loaded", "#pragma CompileProgram\nint a;\n", true, true},
      {"program code", "#pragma CompileProgram\nint a;\n", false, false},
      {"no jump was left", "int a;\n", true, false},
  };
  BiosCompileFlag() = true;
  for (const Case &c : cases) {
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
    SetCodeGenerator(nullptr);
  }
  BiosCompileFlag() = false;
  SetDirectiveTargets(nullptr, nullptr);
}

} // namespace
} // namespace tsw::testing
