/*
 * Tests the map file a compile writes beside the program: its header line, the label and function
 * rows, macros, globals and statics, the frame rows of parameters and locals, and the call graph
 * at its end. The MapCompile fixture reads PROG.map from the test directory as lines, cuts out a
 * section by its header, and builds expected frame rows with the program's padded file name. Most
 * tests compile a source string whose root code starts at 0x1000 and check rows by their fixed
 * column offsets. The last test drives the map reporter and code generator directly and renders
 * the text without compiling.
 */
#include "compcore/cc_gen/value_record.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_go/compile_request.h"
#include "compcore/cc_parse/map_entries.h"
#include "compcore/cc_rom/map_file.h"
#include "compcore/cc_rom/map_text.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_codegen.h"
#include "compcore/decode_check.h"
#include "compcore/program_compile_fixture.h"
#include "support/tempdir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The map file as the product writes it beside a compiled program.
namespace tsw::testing {
namespace {

class MapCompile : public ProgramCompileTest {
protected:
  // Returns the map's lines without their newlines; an empty or absent text yields no lines, which
  // the failed-compile test relies on, and a final newline adds no empty line.
  std::vector<std::string> MapLines() {
    std::vector<std::string> lines;
    std::istringstream in(dir.Read("PROG.map"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  // The call graph stands last in the map.
  void ExpectMapEndsWith(const std::vector<std::string> &expected) {
    const std::vector<std::string> lines = MapLines();
    // This guard keeps the iterator arithmetic below from stepping before begin() when the map is
    // shorter than the expected tail.
    ASSERT_GE(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(expected.size()), lines.end()), expected)
        << ::testing::PrintToString(lines);
  }
  // The rows between a section's header and the next empty line.
  std::vector<std::string> Section(const std::string &title) {
    std::vector<std::string> lines = MapLines();
    std::vector<std::string> rows;
    // If the title is never found, i ends at lines.size(), the loop below starts past the end and
    // the section comes back empty.
    size_t i = 0;
    while (i < lines.size() && lines[i] != title)
      ++i;
    // Adding 2 skips the header and the one line after it; for example, a header at index 10 puts
    // the first row at index 12.
    for (i += 2; i < lines.size() && !lines[i].empty(); ++i)
      rows.push_back(lines[i]);
    return rows;
  }
  // A row of the frame section: the offset, base, size and name columns as
  // given, then the program's file, the line and the type.
  std::string FrameRow(const char *head, int line, const char *type) {
    // The file column is left-aligned to 31 characters, so a name longer than that widens the row
    // rather than being cut.
    const std::string file = fmt::format("{:<31}", MapSourceNameText(shell.compilePath));
    // The head already holds the offset, base, size and name columns padded; the line is
    // right-aligned in 5 and the type left-aligned in 16 after two spaces.
    return fmt::format("{}{} {:>5}  {:<16}", head, file, line, type);
  }
};

// Every test's program starts with these two lines, which is why a program's own lines are counted
// from 3 and why root code is expected to start at 0x1000.
constexpr const char *kCorvidRoot = "#pragma Corvid\n#rcodorg rc 0 0x1000 0x1000 apply\n";

TEST_F(MapCompile, LabelsAndMacrosOfTheProgramAreListedWithTheirLines) {
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#define LIMIT 3\n"
                                                             "#asm\n"
                                                             "first::\n"
                                                             "  ld a,LIMIT\n"
                                                             "  nop\n"
                                                             "second::\n"
                                                             "  jr second\n"
                                                             "#endasm\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  std::vector<std::string> lines = MapLines();
  ASSERT_FALSE(lines.empty()) << "no map written";
  EXPECT_EQ(lines.front(),
            "// Compilers view of MMU. Note these values are determined by the origin statements in the BIOS.");
  const std::vector<std::string> functions = Section("// * The size of labels is indeterminate and so is denoted "
                                                     "with an asterisk.");
  ASSERT_EQ(functions.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(functions[0].substr(0, 26), "    1000        *   first ");
  EXPECT_EQ(functions[1].substr(0, 27), "    1003        *   second ");
  EXPECT_TRUE(functions[0].ends_with(" 5")) << functions[0];
  EXPECT_TRUE(functions[1].ends_with(" 8")) << functions[1];
  const std::vector<std::string> macros = Section("// Macro listing and source reference.");
  ASSERT_EQ(macros.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(macros[0].substr(0, 35), "   LIMIT                           ");
  EXPECT_TRUE(macros[0].ends_with(" 3")) << macros[0];
  // Neither label is premain, from which the graph of assembler calls starts in a later test, so
  // the map ends with this line instead.
  EXPECT_EQ(lines.back(), "No call graph information available.");
}

TEST_F(MapCompile, TheMapTakesTheProgramsNameInADottedDirectory) {
  // The directory's dot must not be taken as the start of the extension; cutting the path at its
  // first dot would put the map one level up as release.map.
  shell.compilePath = dir.Write("release.v2/PROG.C", std::string(kCorvidRoot) + "#define ONE 1\n");
  ASSERT_EQ(CompileFile(1), 0) << ::testing::PrintToString(Records());
  const std::string map = dir.Read("release.v2/PROG.map");
  EXPECT_NE(map.find("   ONE "), std::string::npos) << map;
  EXPECT_FALSE(std::filesystem::exists(dir / "release.map"));
}

TEST_F(MapCompile, AFailedCompileWritesNoMap) {
  // A displacement of 200 lies outside the signed byte an index operand takes, so the assembly
  // fails.
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#asm\n"
                                                             "here::\n"
                                                             "  ld a,(ix+200)\n"
                                                             "#endasm\n");
  ASSERT_NE(status, 0);
  EXPECT_TRUE(MapLines().empty());
}

TEST_F(MapCompile, GlobalsAndStaticsAreListedWithTheirSizesAndTypes) {
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#rvarorg rv 0 0xb000 0x1000 apply\n"
                                                             "int counter;\n"
                                                             "char buffer[10];\n"
                                                             "long table[2][3];\n"
                                                             "static char *cursor;\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  const std::vector<std::string> rows = Section("// Global/static data symbol mapping and source reference.");
  struct Row {
    const char *name;
    const char *size;
    const char *line;
    const char *type;
  };
  // Each row's size is the whole object's, every dimension included.
  const Row expected[] = {
      {"counter", "2", "4", "int"},
      {"buffer", "10", "5", "char [10]"},
      {"table", "24", "6", "long [2][3]"},
      {"cursor", "2", "7", "char *"},
  };
  ASSERT_EQ(rows.size(), std::size(expected)) << ::testing::PrintToString(MapLines());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &row = expected[i];
    const std::string &text = rows[i];
    // At least 95 characters lets every substr below start inside the row; substr throws when its
    // start lies past the end.
    ASSERT_GE(text.size(), 95u) << text;
    // Columns: size right-aligned in characters 8 to 16, name from 20 padded to 31 plus a space,
    // line in 84 to 88 and type from 91.
    EXPECT_EQ(text.substr(8, 9), fmt::format("{:>9}", row.size)) << text;
    EXPECT_EQ(text.substr(20, 32), fmt::format("{:<31} ", row.name)) << text;
    EXPECT_EQ(text.substr(84, 5), fmt::format("{:>5}", row.line)) << text;
    EXPECT_EQ(text.substr(91), fmt::format("{:<16}", row.type)) << text;
  }
}

// A jump to another routine continues the graph as a call does: premain's
// tail jump to main.
TEST_F(MapCompile, CallsOfAssemblerCodeMakeTheCallGraphFromPremain) {
  // not_placed_here is an equ, not a routine in the program, so its call adds no node; "jp main"
  // is what carries the graph from premain into main.
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#asm\n"
                                                             "premain::\n"
                                                             "  call not_placed_here\n"
                                                             "  jp main\n"
                                                             "main::\n"
                                                             "  call main\n"
                                                             "  jr nz, main\n"
                                                             "  lcall 2, helper\n"
                                                             "  jp z, spare\n"
                                                             "  ret\n"
                                                             "helper::\n"
                                                             "  ret\n"
                                                             "spare::\n"
                                                             "  ret\n"
                                                             "not_placed_here: equ 0x1000\n"
                                                             "#endasm\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  // main calls itself and jumps to itself, yet appears under itself once; its callees stand in
  // name order, not in the order the code reaches them.
  const std::vector<std::string> expected = {
      "// Function call graph.",
      "premain",
      "   main",
      "      helper",
      "      main->***recurses***",
      "      spare", // a jump on a condition too
  };
  ExpectMapEndsWith(expected);
}

// A function's row, read back by its columns.
struct FunctionRow {
  // Read from hex digits, unlike the decimal size.
  uint32_t address = 0;
  uint32_t size = 0;
  std::string name;
  std::string file;
  uint32_t line = 0;
};

// Reads the columns by the same fixed offsets the globals test checks; stoul skips the leading
// spaces of the right-aligned numbers and throws if a column holds no digits.
FunctionRow ReadFunctionRow(const std::string &text) {
  FunctionRow row;
  row.address = uint32_t(std::stoul(text.substr(1, 7), nullptr, 16));
  row.size = uint32_t(std::stoul(text.substr(8, 9)));
  row.name = text.substr(20, 31);
  // Trims the padding; an all-space column gives npos, and npos + 1 wraps to 0, so the whole name
  // is erased.
  row.name.erase(row.name.find_last_not_of(' ') + 1);
  row.file = text.substr(52, 31);
  row.file.erase(row.file.find_last_not_of(' ') + 1);
  row.line = uint32_t(std::stoul(text.substr(84, 5)));
  return row;
}

// A program's functions, compiled by the product, each sized by the code
// up to the next one and referenced to the line of its name; its
// parameters and locals at the offsets the code reaches them by.
TEST_F(MapCompile, CompiledFunctionsAreListedWithTheirSizesLinesAndFrames) {
  // The trailing numbers are the source lines: add's name on 7, main on 14, and twice on 16 after
  // #useix switches it to an IX frame.
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#rvarorg rv 0 0xb000 0x1000 apply\n" // 3
                                                             "#memmap root\n"
                                                             "#nodebug\n"
                                                             "int total;\n"                // 6
                                                             "int add(int a, long b)\n"    // 7
                                                             "{\n"
                                                             "  char c;\n"
                                                             "  int sum;\n"
                                                             "  sum = a + 2;\n"
                                                             "  return sum;\n"
                                                             "}\n"
                                                             "void main(void) { total = add(1, 2L); }\n" // 14
                                                             "#useix\n"
                                                             "int twice(int n) { int r; r = n + n; return r; }\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  const std::vector<std::string> rows = Section("// * The size of labels is indeterminate and so is denoted "
                                                "with an asterisk.");
  ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(MapLines());
  const FunctionRow add = ReadFunctionRow(rows[0]), main = ReadFunctionRow(rows[1]),
                    twice = ReadFunctionRow(rows[2]);
  EXPECT_EQ(add.name, "add");
  EXPECT_EQ(main.name, "main");
  EXPECT_EQ(twice.name, "twice");
  EXPECT_EQ(add.address, 0x1000u);
  // The functions follow each other: each one's size reaches the next.
  EXPECT_EQ(main.address, add.address + add.size);
  EXPECT_EQ(twice.address, main.address + main.size);
  const std::string image = dir.Read("PROG.bin");
  // The image starts at 0x1000, so its size marks where the last function's code must end.
  EXPECT_EQ(twice.address + twice.size, 0x1000u + image.size());
  EXPECT_GT(main.size, 0u);
  EXPECT_EQ(add.file, MapSourceNameText(shell.compilePath));
  EXPECT_EQ(add.line, 7u);
  EXPECT_EQ(main.line, 14u);
  EXPECT_EQ(twice.line, 16u);

  // Through SP the locals lie from the stack pointer up (the first declared
  // highest), the return address above them and then the arguments; through
  // IX the locals lie below the frame and the arguments above the saved IX
  // and the return address.
  const std::vector<std::string> frame = Section("// Parameter and local auto symbol mapping and source reference.");
  // add's locals are c (1 byte) and sum (2): sum at 0, c at 2, the 2-byte return address at 3, so
  // a sits at 5 and b at 7; twice keeps its saved IX at +0 and its return address at +2, so n is
  // at +4 and r at -2.
  const std::vector<std::string> expected = {
      FrameRow("       5      SP        2   add:a                           ", 7, "int"),
      FrameRow("       7      SP        4   add:b                           ", 7, "long"),
      FrameRow("       2      SP        1   add:c                           ", 9, "char"),
      FrameRow("       0      SP        2   add:sum                         ", 10, "int"),
      FrameRow("       4      IX        2   twice:n                         ", 16, "int"),
      FrameRow("      -2      IX        2   twice:r                         ", 16, "int"),
  };
  EXPECT_EQ(frame, expected);
}

// A root function's initialized static stands in root code just before the
// function's entry: the function's row is where calls go, and its size
// counts only its own code.
TEST_F(MapCompile, AFunctionIsListedAtItsEntryPastTheStaticsItPlacedBeforeIt) {
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#rvarorg rv 0 0xb000 0x1000 apply\n"
                                                             "#memmap root\n"
                                                             "#nodebug\n"
                                                             "int next(void) { static const int seed = 3; return seed; }\n"
                                                             "void main(void) { static const long k = 9L; next(); }\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  const std::vector<std::string> rows = Section("// * The size of labels is indeterminate and so is denoted "
                                                "with an asterisk.");
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(MapLines());
  const FunctionRow next = ReadFunctionRow(rows[0]), main = ReadFunctionRow(rows[1]);
  // An immediately invoked lambda fills a map from name to row; a repeated name keeps its last
  // row.
  const std::map<std::string, target::MapFunction> statics = [this] {
    std::map<std::string, target::MapFunction> byName;
    for (const target::MapFunction &row : target::ReadMapDataObjects(dir.Read("PROG.map")))
      byName[row.name] = row;
    return byName;
  }();
  ASSERT_TRUE(statics.contains("next:seed") && statics.contains("main:k")) << ::testing::PrintToString(MapLines());
  // seed, a 2-byte int, comes first at the origin, so next's entry should be 0x1002.
  EXPECT_EQ(statics.at("next:seed").address, 0x1000u);
  EXPECT_EQ(next.address, LabelAddress("next"));
  EXPECT_EQ(next.address, 0x1000u + statics.at("next:seed").size);
  // k, a 4-byte long, sits right after next's code and before main's entry, so neither function's
  // size counts the other's statics.
  EXPECT_EQ(statics.at("main:k").address, next.address + next.size);
  EXPECT_EQ(main.address, LabelAddress("main"));
  EXPECT_EQ(main.address, statics.at("main:k").address + statics.at("main:k").size);
  EXPECT_EQ(main.address + main.size, 0x1000u + dir.Read("PROG.bin").size());
}

TEST_F(MapCompile, CallsOfCompiledFunctionsMakeTheCallGraph) {
  // The source calls helper before fact, yet fact is listed first, and helper's second call adds
  // no second row.
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#rvarorg rv 0 0xb000 0x1000 apply\n"
                                                             "#memmap root\n"
                                                             "int main(void);\n"
                                                             "void premain(void) { main(); }\n"
                                                             "int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); }\n"
                                                             "int helper(void) { return 1; }\n"
                                                             "int main(void) { return helper() + fact(3) + helper(); }\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  // Each callee once, in the order of their names; a function that is
  // already on the path is not followed again.
  const std::vector<std::string> expected = {
      "// Function call graph.",
      "premain",
      "   main",
      "      fact",
      "         fact->***recurses***",
      "      helper",
  };
  ExpectMapEndsWith(expected);
}

// The rows of a function's own variables, each checked against the operand
// its code reaches the variable by: on an SP frame the register variables'
// saved values lie below the locals, so parameters and locals stand that
// much higher; a register variable itself is kept at its static place.
TEST_F(MapCompile, LocalRowsGiveTheOperandsTheCodeReachesThemBy) {
  const uint16_t status = Compile(std::string(kCorvidRoot) + "#rvarorg rv 0 0xb000 0x1000 apply\n"
                                                             "#memmap root\n"
                                                             "#nodebug\n"
                                                             "int total;\n"
                                                             "int keep(int a, void *p)\n" // 7
                                                             "{\n"
                                                             "  register int r;\n"
                                                             "  int sum;\n"
                                                             "  r = a;\n"
                                                             "  sum = r + (int)p;\n"
                                                             "  return sum;\n"
                                                             "}\n"
                                                             "void main(void) { total = keep(1, &total); }\n"
                                                             "#useix\n"
                                                             "int kept(int n) { register int s; int t; s = n; t = s; return t; }\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  // Saving r's old value takes 2 bytes below the locals, so sum moves from 0 to 2, the return
  // address to 4, and a and p to 6 and 8; register variables get no frame row.
  const std::vector<std::string> frame = {
      FrameRow("       6      SP        2   keep:a                          ", 7, "int"),
      FrameRow("       8      SP        2   keep:p                          ", 7, "void *"),
      FrameRow("       2      SP        2   keep:sum                        ", 10, "int"),
      FrameRow("       4      IX        2   kept:n                          ", 17, "int"),
      FrameRow("      -2      IX        2   kept:t                          ", 17, "int"),
  };
  EXPECT_EQ(Section("// Parameter and local auto symbol mapping and source reference."), frame);
  std::map<std::string, uint32_t> statics;
  for (const target::MapFunction &object : target::ReadMapDataObjects(dir.Read("PROG.map")))
    statics[object.name] = object.address;
  ASSERT_TRUE(statics.contains("keep:r") && statics.contains("kept:s")) << ::testing::PrintToString(MapLines());
  // Each function's register variable gets its own static place.
  EXPECT_NE(statics.at("keep:r"), statics.at("kept:s"));

  struct Reached {
    const char *function;
    std::string operand;
  };
  const Reached reached[] = {
      {"keep", "(sp+6)"},
      {"keep", "(sp+8)"},
      {"keep", "(sp+2)"},
      {"keep", fmt::format("({:04X})", statics.at("keep:r"))},
      {"kept", "(ix+4)"},
      {"kept", "(ix-2)"},
      {"kept", fmt::format("({:04X})", statics.at("kept:s"))},
  };
  for (const Reached &variable : reached) {
    const EmittedFunction function = FunctionCode(variable.function);
    // Decodes the function's bytes from its entry address so the listing shows the operands as the
    // map reports them.
    const std::vector<std::string> listing = DecodeAll(TargetCpu::Corvid, function.code, function.entry.logical);
    EXPECT_TRUE(std::any_of(listing.begin(), listing.end(),
                            [&](const std::string &line) {
                              // The operand may be the source, ending the line after a comma, or
                              // the destination, followed by one.
                              return line.ends_with("," + variable.operand) ||
                                     line.find(" " + variable.operand + ",") != std::string::npos;
                            }))
        << variable.function << " never reaches " << variable.operand << ":\n"
        << ::testing::PrintToString(listing);
  }
}

// What the function-body compiler reports: a function's entry sized by the
// code between its start and its end, its calls, its parameters and locals.
TEST_F(MapCompile, CompiledFunctionsReportTheirCodeCallsAndFrames) {
  CodeGenerator &generator = CodeGen();
  MapEntryReporter &map = MapEntries();
  // The root code emit address is what FunctionBegins and FunctionEnds read, so moving it between
  // them sets premain's size: 0x2008 - 0x2000 = 8.
  generator.SetCacheEmitAddress(OriginCache::kRootCode, MakeAddr24(0, 0x2000));
  map.FunctionBegins("premain", 0);
  map.CallsFunction("count");
  generator.SetCacheEmitAddress(OriginCache::kRootCode, MakeAddr24(0, 0x2008));
  map.FunctionEnds("premain");
  // An entry that shares its code with the next function.
  map.FunctionBegins("count_entry", 0);
  // No code lies between this begin and end, yet the expected row gives count_entry count's
  // address and size, 0x2014 - 0x2008 = 12.
  map.FunctionEnds("count_entry");
  map.FunctionBegins("count", 0);
  map.CallsFunction("count");
  SymbolRecord parameter;
  parameter.type = BasicType::kInt;
  SymbolRecord local;
  local.type = BasicType::kLong;
  map.FrameSymbol("count:n", "PROG.C", parameter, 4, true);
  map.FrameSymbol("count:sum", "PROG.C", local, -4, false);
  generator.SetCacheEmitAddress(OriginCache::kRootCode, MakeAddr24(0, 0x2014));
  map.FunctionEnds("count");
  std::ostringstream out;
  // Renders the map into a stream, so nothing is written to the test directory.
  WriteMapText(out);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // rfind from position 0 matches only at the start, so each expected row is a prefix test against
  // some line.
  auto has = [&lines](const std::string &start) {
    for (const std::string &line : lines)
      if (line.rfind(start, 0) == 0)
        return true;
    return false;
  };
  const char *const rows[] = {
      "    2000        8   premain ",
      "    2008       12   count_entry ",
      "    2008       12   count ",
      "       4      IX        2   count:n                         PROG.C                              0  int ",
      "      -4      SP        4   count:sum                       PROG.C                              0  long ",
      "premain",
      "   count",
      "      count->***recurses***",
  };
  for (const char *row : rows)
    EXPECT_TRUE(has(row)) << row << "\n" << out.str();
}

} // namespace
} // namespace tsw::testing
