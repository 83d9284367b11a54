#include "compcore/cc_go/cc_go.h"
#include "compcore/cc_go/compile_request.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/compiler_fixture.h"
#include "compcore/product_shell.h"
#include "foundation/xerr.h"
#include "support/tempdir.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace tsw::testing {
namespace {

class FakeIndex : public LibraryIndexService {
public:
  int buildResult = 0, builds = 0;
  bool throwOnBuild = false, libDirChanged = false;
  std::vector<std::string> libraries;
  std::vector<std::string> changed;
  int Build(const std::string &) override {
    ++builds;
    if (throwOnBuild)
      throw xTCErr(5035, "index", 1);
    return buildResult;
  }
  std::string libDirTested;
  bool LibDirChanged(const std::string &path) override {
    libDirTested = path;
    return libDirChanged;
  }
  std::vector<std::string> LibraryPaths() override { return libraries; }
  bool LibraryChanged(const std::string &p) override {
    return std::find(changed.begin(), changed.end(), p) != changed.end();
  }
};

class DriverTest : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    shell.programDir = dir.path();
    shell.libDir = dir.Write("LIB.DIR", "DEFAULT.H\n");
    shell.compilePath = "PROG.C";
    shell.boxSeparator = "/";
    SetCompilerShell(&shell);
    SetLibraryIndexService(&index);
  }
  TempDir dir;
  ProgramShell shell;
  FakeIndex index;
};

// A library directory file that cannot be read, or lists no library, stops
// the compile before it starts, with a box naming the file (and why it was
// refused); a pipe is not waited on.
TEST_F(DriverTest, AnUnusableLibDirGivesMessageAndStatus2) {
  struct Case {
    const char *name;
    std::string libDir;
    unsigned message;
  };
  std::filesystem::create_directory(dir / "FOLDER.DIR");
  ASSERT_EQ(::mkfifo((dir / "PIPE.DIR").c_str(), 0644), 0);
  const Case cases[] = {
      {"missing", dir / "NONE.DIR", kMsgNoLibDir},
      {"a folder", dir / "FOLDER.DIR", kMsgFileNotRegular},
      {"a pipe", dir / "PIPE.DIR", kMsgFileNotRegular},
      {"empty", dir.Write("EMPTY.DIR", ""), kMsgLibDirEmpty},
      {"comments only", dir.Write("COMMENT.DIR", "* no library\n\n"), kMsgLibDirEmpty},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    shell.libDir = c.libDir;
    shell.boxes.clear();
    shell.waitOpen = true;
    SetErrorFileName("A.C", 1);
    RecordCompileError(1, 1, "old");
    EXPECT_EQ(CompileFile(1), 2);
    EXPECT_EQ(ErrorListHead(), nullptr);
    EXPECT_FALSE(shell.waitOpen);
    EXPECT_EQ(shell.boxes,
              (std::vector<std::string>{"[5000]/[" + std::to_string(c.message) + " " + c.libDir + "]"}));
  }
}

TEST_F(DriverTest, StagesReadConfigBuildIndexAndRetry) {
  dir.Write("tsw.cfg", "sym   = 123\n");
  index.buildResult = 1;
  EXPECT_EQ(CompileStage(false), 1);
  EXPECT_EQ(GetCompileStage(), 1);
  EXPECT_EQ(CompilerConfig().sym, 123);
  EXPECT_EQ(CompilerConfigPath(), dir / "tsw.cfg");
  index.buildResult = 0;
  EXPECT_EQ(PrepareCompilerSession(false), 0);
  EXPECT_EQ(GetCompileStage(), 3);
  EXPECT_EQ(index.builds, 2);
}

// The configuration's "sym" where no file sets it.
constexpr uint16_t kDefaultSym = 4000;

// The process's own folder, moved to `dir` for a test's length.
class ProcessFolder {
public:
  explicit ProcessFolder(const std::string &dir) : kept_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ProcessFolder() { std::filesystem::current_path(kept_); }

private:
  std::filesystem::path kept_;
};

// tsw.cfg is looked for in the program's folder, then in the shell's
// current folder and then in its Windows folder; without one in any, it is
// written to the program's folder. The folder the compiler runs in, and
// the system's configuration folder, are none of them.
TEST_F(DriverTest, ConfigIsLookedForInTheShellsFoldersInOrder) {
  struct Case {
    const char *name;
    std::vector<std::string> holding; // the folders with a tsw.cfg
    std::string chosen;
    uint16_t sym;
  };
  const std::string current = "current", windows = "windows", program = ".";
  const Case cases[] = {
      {"in all three", {program, current, windows}, program, 1},
      {"current and Windows", {current, windows}, current, 2},
      {"Windows only", {windows}, windows, 3},
      {"none", {}, program, kDefaultSym},
  };
  TempDir elsewhere;
  elsewhere.Write("tsw.cfg", "sym   = 999\n");
  ::setenv("TSW_SYSCONFDIR", elsewhere.path().c_str(), 1);
  ProcessFolder runsIn(elsewhere.path());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir / current);
    std::filesystem::remove_all(dir / windows);
    std::filesystem::remove(dir / "tsw.cfg");
    std::filesystem::create_directory(dir / current);
    std::filesystem::create_directory(dir / windows);
    shell.currentDir = dir / current;
    shell.windowsDir = dir / windows;
    const std::map<std::string, uint16_t> sym = {{program, 1}, {current, 2}, {windows, 3}};
    for (const std::string &folder : c.holding)
      dir.Write(folder + "/tsw.cfg", "sym   = " + std::to_string(sym.at(folder)) + "\n");
    SetCompileStage(0);
    EXPECT_EQ(CompileStage(false), 0);
    EXPECT_EQ(CompilerConfig().sym, c.sym);
    const std::filesystem::path chosen = std::filesystem::path(dir.path()) / c.chosen / "tsw.cfg";
    EXPECT_EQ(std::filesystem::path(CompilerConfigPath()).lexically_normal(), chosen.lexically_normal());
    const CompilerSettings before = CompilerConfig();
    CompilerConfig().stack = 1;
    EXPECT_TRUE(SaveCompilerConfig(before));
    const std::string written = dir.Read(c.chosen + "/tsw.cfg");
    EXPECT_NE(written.find("sym   = " + std::to_string(c.sym)), std::string::npos) << written;
    EXPECT_NE(written.find("stack = 1\n"), std::string::npos) << written;
  }
  ::unsetenv("TSW_SYSCONFDIR");
  EXPECT_EQ(elsewhere.Read("tsw.cfg"), "sym   = 999\n");
}

// Without a shell no folder is looked in: the defaults apply, and there is
// nowhere to write them.
TEST(DriverWithoutShell, ReadsAndWritesNoConfig) {
  TempDir elsewhere;
  elsewhere.Write("tsw.cfg", "sym   = 999\n");
  ProcessFolder runsIn(elsewhere.path());
  ResetCompiler();
  EXPECT_EQ(CompileStage(false), 1) << "no library index without a shell";
  EXPECT_EQ(CompilerConfig().sym, kDefaultSym);
  const CompilerSettings before = CompilerConfig();
  CompilerConfig().stack = 1;
  EXPECT_FALSE(SaveCompilerConfig(before));
  EXPECT_EQ(elsewhere.Read("tsw.cfg"), "sym   = 999\n");
  ResetCompiler();
}

TEST_F(DriverTest, FailedBiosLoadLowersStageAndIsAbsorbed) {
  SetCompileStage(3);
  CompileErrorCount() = 4;
  try {
    CompileStage(true);
    FAIL();
  } catch (const xTCErr &e) { // the original exception, not a sliced copy
    EXPECT_EQ(e.Message(), kMsgBiosSymbolsFailed);
  }
  EXPECT_EQ(GetCompileStage(), 2);
  EXPECT_EQ(CompileErrorCount(), 0); // the tables were reset on the way out
  EXPECT_EQ(PrepareCompilerSession(true), 1);
  EXPECT_EQ(PrepareCompilerSession(false), 0);
  EXPECT_EQ(GetCompileStage(), 3);
  EXPECT_EQ(index.builds, 0);
}

TEST_F(DriverTest, IndexExceptionKeepsItsClass) {
  index.throwOnBuild = true;
  SetCompileStage(1);
  EXPECT_THROW(CompileStage(false), xTCErr);
}

TEST_F(DriverTest, OptionsChangeOnceThenSettle) {
  EXPECT_EQ(CompileOptionsChanged(), 1); // the defaults differ from the empty record
  EXPECT_EQ(CurrentRunTimeCheckMask(), 6);
  EXPECT_EQ(CompileOptionsChanged(), 0);
  shell.userBiosPath = "X.C"; // switch off: the path alone is no change
  EXPECT_EQ(CompileOptionsChanged(), 0);
  shell.userBios = true;
  EXPECT_EQ(CompileOptionsChanged(), 1);
  shell.userBiosPath = "x.c";
  EXPECT_EQ(CompileOptionsChanged(), 0);
  CompilerConfig().stack = 1;
  EXPECT_EQ(CompileOptionsChanged(), 1);
  EXPECT_EQ(CurrentRunTimeCheckMask(), 14);
}

TEST_F(DriverTest, LibrariesChangedLooksAtUsedLibrariesOnly) {
  AddUsedLibrary("STDIO.LIB");
  AddUsedLibrary("STDIO.LIB");
  EXPECT_EQ(UsedLibraries().size(), 1u);
  index.libraries = {"LIB\\STDIO.LIB", "/LIB/MATH.LIB"};
  index.changed = {"/LIB/MATH.LIB"};
  EXPECT_FALSE(LibrariesChanged());
  index.changed.push_back("LIB\\STDIO.LIB");
  EXPECT_TRUE(LibrariesChanged());
  index.libDirChanged = true;
  index.changed.clear();
  EXPECT_FALSE(LibrariesChanged());
  EXPECT_EQ(index.builds, 1);
  shell.libDir = dir / "NONE.DIR";
  EXPECT_TRUE(LibrariesChanged());
  // A bare name is looked for in the program's directory, whatever its case.
  shell.libDir = "lib.dir";
  EXPECT_FALSE(LibrariesChanged());
  EXPECT_EQ(index.libDirTested, dir / "LIB.DIR"); // the file found is the one whose time counts
}

TEST_F(DriverTest, ResetTargetCompileFlags) {
  BiosCompileFlag() = true;
  BiosFirstFlag() = true;
  ResetTargetCompileFlags();
  EXPECT_EQ(GetCompileOptionFlag(), 1);
  EXPECT_FALSE(BiosCompileFlag());
  EXPECT_FALSE(BiosFirstFlag());
  EXPECT_FALSE(shell.waitOpen);
}

} // namespace
} // namespace tsw::testing

namespace tsw::testing {
namespace {

TEST_F(DriverTest, OptionAccessorsRoundTripAndClearRomc) {
  CompilerConfig().romc = 5;
  SetCompilerOptions(1, 0, 1, 1, 0, 2000, 3, 500, 1, {0, 1, 0});
  uint16_t v[9];
  ProtocolSwitches tc{};
  EXPECT_EQ(GetCompilerOptions(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], tc), 0);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 9), (std::vector<uint16_t>{1, 0, 1, 1, 0, 2000, 3, 500, 1}));
  EXPECT_EQ(CompilerConfig().tcptr, 1);
  EXPECT_EQ(CompilerConfig().tcprot, 0);
  SetRootMapOptions(1, 2, 3, 4);
  GetRootMapOptions(v[0], v[1], v[2], v[3]);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 4), (std::vector<uint16_t>{1, 2, 3, 4}));
  SetReservedMemoryOptions(7, 8);
  GetReservedMemoryOptions(v[0], v[1]);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(v[1], 8);
  SetMemoryMapOptions(1, 2, 3, 4, 5, 0);
  GetMemoryMapOptions(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  EXPECT_EQ(std::vector<uint16_t>(v, v + 7), (std::vector<uint16_t>{1, 2, 3, 4, 5, 0, 0}));
}

} // namespace
} // namespace tsw::testing
