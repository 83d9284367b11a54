/*
 * Tests the compiler's key = value configuration. A missing or unreadable file gives the defaults,
 * the last line of a repeated key wins, and writing then reading restores every table entry.
 * WithConfigValues rewrites only the lines of the changed keys in a user's own text. It also
 * checks table sizes derived from the symbol count, that InitCompilerTables sizes the tables once
 * per run while still zeroing the error counters, and MakeIniName's extension swap.
 */
#include "compcore/compiler_fixture.h"
#include "compcore/product_shell.h"
#include "support/tempdir.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tsw::testing {
namespace {

using ConfigTest = CompilerFixture;

TEST_F(ConfigTest, MissingFileGivesDefaults) {
  TempDir dir;
  // A value other than the default is set first, so the check below shows that the read put back
  // 4000 and did not just leave the old value.
  CompilerConfig().sym = 7;
  EXPECT_EQ(ReadCompilerConfig(dir / "none.cfg"), 0);
  EXPECT_EQ(CompilerConfig().sym, 4000);
  EXPECT_EQ(CompilerConfig().ustk, 0x800);
  EXPECT_EQ(CompilerConfig().warn, 2);
}

// What stands in the configuration's place and is no regular file of a
// configuration's size gives the defaults too, not a wait on a pipe nor a
// read without end, and a box names it with the reason.
TEST_F(ConfigTest, AFileThatCannotBeReadGivesDefaultsAndIsNamed) {
  namespace fs = std::filesystem;
  struct Case {
    const char *what;
    std::function<void(const std::string &path)> make;
    const char *box;
  };
  // Each case puts something at the configuration path that is not a regular file of an accepted
  // size. The first two expect box 5270 and the oversized file expects 5271, each followed by the
  // path in brackets.
  const Case cases[] = {
      {"a pipe", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, "[5270 "},
      {"a link to an endless device", [](const std::string &path) { fs::create_symlink("/dev/zero", path); },
       "[5270 "},
      {"a file past a configuration's size",
       [](const std::string &path) {
         std::ofstream(path) << "sym   = 100\n";
         // The file is one byte past plat::kLargestListFile, so its size alone rejects it; its
         // valid sym line is not applied and sym stays 4000.
         fs::resize_file(path, plat::kLargestListFile + 1);
       },
       "[5271 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RecordedMessages output;
    SetMessageOutput(&output);
    const std::string path = dir / "tsw.cfg";
    c.make(path);
    CompilerConfig().sym = 7;
    EXPECT_EQ(ReadCompilerConfig(path), 0);
    EXPECT_EQ(CompilerConfig().sym, 4000);
    // Exactly one box per case, and that box names this path.
    EXPECT_EQ(output.boxes.size(), 1u);
    EXPECT_EQ(output.BoxesWith(c.box + path + "]"), 1u) << ::testing::PrintToString(output.boxes);
    // The recorder is detached here because `output` is destroyed at the end of each iteration.
    SetMessageOutput(nullptr);
  }
}

TEST_F(ConfigTest, LinesAreMatchedByTheirOwnKey) {
  TempDir dir;
  // This text covers a key with and without spaces and hex values (1000 → 0x1000, a00 → 0xA00). It
  // also has a blank and a garbage line that are skipped, sym given twice so 200 wins, and ptr -1
  // stored as 0xFFFF. logr and index are absent from the file and are expected at 2 and 1.
  std::string path = dir.Write("tsw.cfg", "stack = 1\n"
                                           "ustk=1000\n"
                                           "logrs = a00\n"
                                           "\n"
                                           "garbage line\n"
                                           "sym   = 100\n"
                                           "sym   = 200\n"
                                           "ptr = -1\n");
  ReadCompilerConfig(path);
  const CompilerSettings &c = CompilerConfig();
  EXPECT_EQ(c.stack, 1);
  EXPECT_EQ(c.ustk, 0x1000);
  EXPECT_EQ(c.logrs, 0xA00);
  EXPECT_EQ(c.logr, 2);
  EXPECT_EQ(c.sym, 200);
  EXPECT_EQ(c.ptr, 0xFFFF);
  EXPECT_EQ(c.index, 1);
}

TEST_F(ConfigTest, WriteReadRoundTrip) {
  TempDir dir;
  // Reading a missing file loads the defaults, so the text written is the default table: 32
  // newline-ended lines in the table's column layout.
  ReadCompilerConfig(dir / "none.cfg");
  ASSERT_TRUE(WriteCompilerConfig(dir / "tsw.cfg"));
  std::string text = dir.Read("tsw.cfg");
  EXPECT_NE(text.find("ptr   = 1\n"), std::string::npos);
  EXPECT_NE(text.find("ustk  = 800\n"), std::string::npos);
  EXPECT_NE(text.find("ramcfg= 1\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 32);

  CompilerConfig().heap = 0x1234;
  CompilerConfig().ptr = 0xFFFF;
  CompilerConfig().tcdmtn = 0;
  CompilerSettings before = CompilerConfig();
  ASSERT_TRUE(WriteCompilerConfig(dir / "tsw.cfg"));
  // Reading the missing file first resets every value to its default, so the loop compares only
  // what came back from tsw.cfg.
  ReadCompilerConfig(dir / "none.cfg");
  ReadCompilerConfig(dir / "tsw.cfg");
  // Each entry holds a pointer to a CompilerSettings member, so one loop compares every value the
  // table covers.
  for (const CompilerConfigEntry &e : CompilerConfigTable)
    EXPECT_EQ(CompilerConfig().*e.variable, before.*e.variable) << e.format;
}

// What an options dialog changed is written into the user's own text: the
// lines of a changed key get the new value (each of them, a key given twice
// too, and one the reader refused), with what stands before the key and
// after the value kept; a key no line gives is added at the end, and every
// other line stays byte for byte.
TEST_F(ConfigTest, ChangedValuesAreWrittenIntoTheUsersText) {
  CompilerSettings values = CompilerConfig();
  values.stack = 1;
  values.ustk = 0x1000;
  values.ramcfg = 0;
  // Indices 3, 9 and 21 are fixed positions in CompilerConfigTable. The asserts confirm they are
  // stack, ustk and ramcfg, so a reordered table fails here rather than in the cases.
  const CompilerConfigEntry *const stack = &CompilerConfigTable[3];
  const CompilerConfigEntry *const ustk = &CompilerConfigTable[9];
  const CompilerConfigEntry *const ramcfg = &CompilerConfigTable[21];
  ASSERT_EQ(stack->variable, &CompilerSettings::stack);
  ASSERT_EQ(ustk->variable, &CompilerSettings::ustk);
  ASSERT_EQ(ramcfg->variable, &CompilerSettings::ramcfg);
  struct Case {
    const char *name;
    std::string text;
    std::vector<const CompilerConfigEntry *> changed;
    std::string written;
  };
  // A line counts as a key's line even with a bad value: "ustk = 123456" is rewritten to 1000. A
  // misspelt key does not match, so its line stays and the key is appended in the table's layout,
  // "stack = 1".
  const Case cases[] = {
      {"a line replaced, a comment kept",
       "# my board\nstack=0\nsym = 500\n",
       {stack},
       "# my board\nstack = 1\nsym = 500\n"},
      {"a key added", "sym = 500\n", {ustk}, "sym = 500\nustk  = 1000\n"},
      {"a key given twice", "stack = 0\nstack = 0\n", {stack}, "stack = 1\nstack = 1\n"},
      {"a line without its value, and one out of range",
       "stack =\nustk = 123456\n",
       {stack, ustk},
       "stack = 1\nustk  = 1000\n"},
      {"lines the reader refused, in another case, with other signs or indented",
       "STACK: 0\n  Stack = 1.9 # was on\nustk=0x800x\n",
       {stack, ustk},
       "stack = 1\n  stack = 1 # was on\nustk  = 1000\n"},
      {"the comments after the values", "stack = 0 # fast board\nustk=800# mine\n", {stack, ustk},
       "stack = 1 # fast board\nustk  = 1000# mine\n"},
      {"a misspelt key's line stays, and the key is added", "stak = 0\n", {stack}, "stak = 0\nstack = 1\n"},
      {"the last line without its end", "sym = 500", {ramcfg}, "sym = 500\nramcfg= 0\n"},
      {"lines ended the other way", "stack = 0\r\nsym = 5\r\nstack 1\r\n", {stack},
       "stack = 1\r\nsym = 5\r\nstack = 1\r\n"},
      {"another key's line", "logrs = a00\n", {}, "logrs = a00\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithConfigValues(c.text, values, c.changed), c.written);
  }
  // A file not there yet is the whole table.
  TempDir dir;
  // An empty text lacks every key, so all 32 lines are added from `values`, and ramcfg reads back
  // as 0 even though only stack is named as changed.
  const std::string whole = WithConfigValues("", values, std::vector{stack});
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 32);
  dir.Write("tsw.cfg", whole);
  EXPECT_EQ(ReadCompilerConfigFile(dir / "tsw.cfg").values.ramcfg, 0);
  EXPECT_EQ(ReadCompilerConfigFile(dir / "tsw.cfg").values.stack, 1);
}

TEST_F(ConfigTest, WriteFailureIsReported) {
  TempDir dir;
  EXPECT_FALSE(WriteCompilerConfig(dir / "missing/dir/tsw.cfg"));
}

TEST_F(ConfigTest, TableSizesIn32Bits) {
  // Hash slots come to one and a quarter per symbol: 4000 → 5000 and 60000 → 75000, with the undo
  // entries matching the 75000. With 100 symbols the local table has 128 slots.
  CompilerTableSizes s = ComputeCompilerTableSizes(4000, 15000);
  EXPECT_EQ(s.symbolHashSlots, 5000u);
  EXPECT_EQ(s.localHashSlots, 1000u);
  EXPECT_EQ(s.namePoolBytes, 65280u);
  s = ComputeCompilerTableSizes(60000, 0);
  EXPECT_EQ(s.symbolHashSlots, 75000u);
  EXPECT_EQ(s.insertUndoEntries, 75000u);
  s = ComputeCompilerTableSizes(100, 0);
  EXPECT_EQ(s.localHashSlots, 128u);
  EXPECT_EQ(s.namePoolBytes, 3300u);
}

TEST_F(ConfigTest, InitSizesOnceAndResetsCounters) {
  CompileErrorCount() = 5;
  ErrorSuppression() = 1;
  CompilerConfig().sym = 100;
  // The first call sizes the tables from sym 100. The second call, made after sym becomes 200 and
  // with a BIOS compile flagged, keeps that size but still zeroes the error count and the
  // suppression.
  InitCompilerTables();
  CompilerConfig().sym = 200; // sized once per run
  BiosCompileFlag() = true;
  InitCompilerTables();
  EXPECT_EQ(CompilerTables().symbolRecords, 100u);
  EXPECT_EQ(CompileErrorCount(), 0);
  EXPECT_EQ(ErrorSuppression(), 0);
}

TEST_F(ConfigTest, IniNameReplacesTheExtension) {
  // Only the last extension is replaced; a name without one gets ".ini" appended.
  EXPECT_EQ(MakeIniName("C:\\P\\PROG.C"), "C:\\P\\PROG.ini");
  EXPECT_EQ(MakeIniName("PROG"), "PROG.ini");
}

} // namespace
} // namespace tsw::testing
