/*
 * Tests the compiler's shared state across compiles. It checks which globals survive table
 * initialisation under the BIOS compile flag, what a state reset clears, and how counted
 * allocations are tracked and freed by a module reset. It also checks how a profile table fills
 * its targets from an INI file, with defaults. Each test starts from the fixture with the config's
 * sym set to 100.
 */
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/compiler_fixture.h"
#include "support/tempdir.h"

namespace tsw::testing {
namespace {

constexpr TypeCode kInt = BasicType::kInt;
// Passed as the kind of a symbol that is then found in the local table.
constexpr int16_t kAutomatic = 2;

class CompilerStateTest : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    CompilerConfig().sym = 100;
  }
};

// The BIOS compile's globals serve every program compile after it; a
// program's own globals end with its compile.
TEST_F(CompilerStateTest, TablesKeepOnlyTheBiosGlobals) {
  BiosCompileFlag() = true;
  InitCompilerTables();
  ASSERT_NE(AddSymbol("biosg", 0, kInt, 1, kKindGlobal), nullptr);
  BiosCompileFlag() = false;
  // Two program compiles in a row: the second must not see the first's "g", while the BIOS
  // compile's "biosg" stays.
  for (int compile = 1; compile <= 2; ++compile) {
    InitCompilerTables();
    EXPECT_NE(LookupSymbol("biosg", false, SymbolTableId::kGlobal), nullptr) << compile;
    EXPECT_EQ(LookupSymbol("g", false, SymbolTableId::kGlobal), nullptr) << compile;
    ASSERT_NE(AddSymbol("g", 0, kInt, 1, kKindGlobal), nullptr);
  }
  // Turning the BIOS flag back on and reinitialising drops the BIOS globals too.
  BiosCompileFlag() = true;
  InitCompilerTables();
  EXPECT_EQ(LookupSymbol("biosg", false, SymbolTableId::kGlobal), nullptr);
}

TEST_F(CompilerStateTest, ResetCompilerStateClearsLocalsAndCounters) {
  InitCompilerTables();
  ASSERT_NE(AddSymbol("g", 0, kInt, 1, kKindGlobal), nullptr);
  ASSERT_NE(AddSymbol("local", 0, kInt, 2, kAutomatic), nullptr);
  ASSERT_NE(LookupSymbol("local", false, SymbolTableId::kLocal), nullptr);
  CompileErrorCount() = 3;
  ErrorSuppression() = 1;
  // Clears the local table and both counters but keeps the global "g".
  ResetCompilerState();
  EXPECT_EQ(LookupSymbol("local", false, SymbolTableId::kLocal), nullptr);
  EXPECT_NE(LookupSymbol("g", false, SymbolTableId::kGlobal), nullptr);
  EXPECT_EQ(CompileErrorCount(), 0);
  EXPECT_EQ(ErrorSuppression(), 0);
}

TEST_F(CompilerStateTest, CountedAllocationsAreCountedCopies) {
  char *copy = CountedStrDup("name");
  EXPECT_STREQ(copy, "name");
  EXPECT_NE(CountedAlloc(16), nullptr);
  // Two allocations: the string copy and the 16-byte block.
  EXPECT_EQ(CountedAllocations(), 2u);
  ResetCompilerConfigModule(); // releases them
  EXPECT_EQ(CountedAllocations(), 0u);
}

TEST_F(CompilerStateTest, ProfileTableReadsIntegersAndStringsWithDefaults) {
  TempDir dir;
  std::string ini = dir.Write("TSW.INI", "[Lib]\nUserLibEnabled=1\nLevel=x\nUserLibDir=C:\\TSW\\MY.DIR\n");
  int32_t enabled = -1, level = -1, missing = -1;
  char path[8], other[16];
  ProfileTableEntry table[] = {
      {"UserLibEnabled", "Lib", ProfileEntryType::kInteger, 0, 0, 5, "", &enabled, nullptr},
      {"Level", "Lib", ProfileEntryType::kInteger, 0, 0, 5, "", &level, nullptr},
      {"Missing", "Lib", ProfileEntryType::kInteger, 0, 0, 5, "", &missing, nullptr},
      {"UserLibDir", "Lib", ProfileEntryType::kString, 0, sizeof path, 0, "lib.dir", nullptr, path},
      {"Other", "Lib", ProfileEntryType::kString, 0, sizeof other, 0, "lib.dir", nullptr, other},
  };
  ReadProfileTable(table, ini);
  EXPECT_EQ(enabled, 1);
  // "x" is no integer, so Level reads as 0 rather than its default 5, while the absent Missing
  // takes 5.
  EXPECT_EQ(level, 0);
  EXPECT_EQ(missing, 5);
  // The 8-byte buffer holds 7 characters and the terminator, and lengthRead reports those 7.
  EXPECT_STREQ(path, "C:\\TSW\\"); // cut to the buffer
  EXPECT_EQ(table[3].lengthRead, 7);
  // The absent key gets the default "lib.dir", 7 characters.
  EXPECT_STREQ(other, "lib.dir");
  EXPECT_EQ(table[4].lengthRead, 7);
}

} // namespace
} // namespace tsw::testing
