/*
 * Tests the shell's start-up core without a window: command-line parsing, the choice of project
 * file, the memory-error handler and its place behind the pools, the once-only exit clean-up, and
 * the ways out of FinishStartup. FakeStartup serves both as the start-up services and as their
 * please-wait dialog, and logs each call, so a case compares the order of the steps FinishStartup
 * took. FinishStartupTest installs a recording notifier for each test so the message boxes a case
 * raised can be counted.
 */
#include "gui/shell/application_core.h"

#include <new>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/xerr.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "platform/pool.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

TEST(CommandLineSwitches, Table) {
  struct Case {
    std::vector<const char *> args;
    bool verbose;
    const char *version;
    const char *file; // null: none
  };
  // Read from the table: a "/debug" switch counts in any letter case and with text after it, but
  // only before the file name; "-c" appends the next argument to the version text; "-c" with
  // nothing after it, or a shortened "/debu", is taken as the file name.
  const Case cases[] = {
      {{}, false, "7.06P", nullptr},
      {{"/DEBUGx", "a.c"}, true, "7.06P", "a.c"},
      {{"a.c", "/debug"}, false, "7.06P", "a.c"},
      {{"-c", "beta", "a.c"}, false, "7.06Pbeta", "a.c"},
      {{"/debug", "-c", "beta"}, true, "7.06Pbeta", nullptr},
      // Nothing follows: "-c" is the file to open.
      {{"-c"}, false, "7.06P", "-c"},
      {{"/debu", "a.c"}, false, "7.06P", "/debu"},
  };
  for (const Case &c : cases) {
    std::vector<const char *> argv{"tsw"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // argv[0] is the program name, so the trace shows the first real argument, or "none" for the
    // empty case.
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "none");
    CommandLine line = ParseCommandLine(int(argv.size()), argv.data());
    EXPECT_EQ(line.verbose, c.verbose);
    EXPECT_EQ(line.versionText, c.version);
    EXPECT_EQ(line.file.has_value(), c.file != nullptr);
    // The value is compared only when both sides have a file, so a wrong answer fails at the check
    // above without reading an empty optional.
    if (c.file && line.file) {
      EXPECT_EQ(*line.file, c.file);
    }
  }
}

TEST(ProjectFile, OnlyAReadableTspFileIsTheProject) {
  testing::TempDir dir;
  std::string source = dir.Write("a.c", "main(){}\n");
  std::string project = dir.Write("p.TSP", "[DEFINES]\n");
  const std::string fallback = dir / "tswd.tsp";
  // The upper-case ".TSP" is accepted. A source file, a missing .tsp or no file at all each fall
  // back to tswd.tsp in the given directory.
  EXPECT_EQ(ProjectFilePath(project, dir.path()), project);
  EXPECT_EQ(ProjectFilePath(source, dir.path()), fallback);
  EXPECT_EQ(ProjectFilePath(dir / "missing.tsp", dir.path()), fallback);
  EXPECT_EQ(ProjectFilePath(std::nullopt, dir.path()), fallback);
}

TEST(MemErrHandler, OutOfMemoryOrInternalEachFromItsOwnLine) {
  std::set<uint32_t> lines;
  std::vector<int> codes{1, 2, 99};
  for (int code = 3; code <= 15; ++code)
    codes.push_back(code);
  // Code 2 gives message 5018 and every other code gives 5017. Each code must throw from a line no
  // other code used.
  for (int code : codes) {
    SCOPED_TRACE(code);
    try {
      MemErrHandler(code);
    } catch (const xErr &error) {
      EXPECT_EQ(error.Message(), code == 2 ? 5018u : 5017u);
      EXPECT_STREQ(error.Module(), kAppModule);
      EXPECT_TRUE(lines.insert(error.Line()).second);
    }
  }
  // The set grows only when a code threw, so an equal size also proves that every code threw.
  EXPECT_EQ(lines.size(), codes.size());
}

TEST(MemErrHandler, InstalledBehindThePools) {
  InstallMemErrHandler();
  // With a 16-byte limit, the 1024-byte request fails inside the pool and reaches the installed
  // handler. The handler turns it into xNoMem. ResetPoolModule undoes the pool state for later
  // tests.
  plat::MEM_POOL pool = plat::MemPoolInit(0);
  plat::MemPoolSetLimit(pool, 16);
  EXPECT_THROW(plat::MemAllocPtr(pool, 1024, 0), xNoMem);
  plat::ResetPoolModule();
}

TEST(ExitCleanupSteps, EachStepRunsOnceInOrder) {
  std::vector<int> ran;
  ExitCleanup cleanup;
  cleanup.Add([&] { ran.push_back(1); });
  cleanup.Add([&] { ran.push_back(2); });
  cleanup.Run();
  // The second Run adds nothing to the log, so each step ran once.
  cleanup.Run();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

class FakeStartup : public StartupServices, public plat::PleaseWaitService {
public:
  plat::PleaseWaitService &PleaseWait() override { return *this; }
  void Open(bool withCancel) override { Log(withCancel ? "open with cancel" : "open"); }
  void SetText(const std::string &) override {}
  void Pump() override {}
  void Close() override { Log("close"); }
  bool Busy() const override { return false; }
  int PumpDepth() const override { return 0; }

  // The failPrepare and failLoad hooks, when set, throw from inside the step to stand for a
  // failing compiler preparation or load.
  void PrepareCompiler() override {
    Log("prepare");
    if (failPrepare)
      failPrepare();
  }
  bool LinkSerial() const override { return serial; }
  std::optional<std::string> AbsentSerialDevice() const override { return absent; }
  std::optional<std::string> MissingLoaderNote() override { return missingLoader; }
  void StartupLoadStep() override {
    Log("load step");
    if (failLoad)
      failLoad();
  }
  void ReinitCompilerTables() override { Log("tables back"); }
  void ShowMessageWindow() override { Log("message window"); }
  void EnableStatusBar() override { Log("status bar"); }
  void ShowStatusNote(const std::string &text) override { log.push_back("note " + text); }
  bool SessionEnding() const override { return sessionEnding; }
  void RunExitCleanup() override { Log("clean-up"); }

  void Log(const char *s) { log.push_back(s); }
  bool serial = true, sessionEnding = false;
  std::optional<std::string> absent, missingLoader;
  std::function<void()> failPrepare, failLoad;
  std::vector<std::string> log;
};

class FinishStartupTest : public ::testing::Test {
protected:
  // The notifier is removed in TearDown so that nothing later reaches it after the fixture is
  // gone.
  void SetUp() override { plat::SetNotifier(&notifier); }
  void TearDown() override { plat::SetNotifier(nullptr); }
  // Message 5181 with the hint makes the absent-device note; for "/dev/ttyUSB3" it reads "No
  // /dev/ttyUSB3. Try the simulated one.".
  testing::InstalledTexts texts{
      {{5044, "Cannot open the port."}, {5181, "No %s."}, {kMsgSimulatedBoardHint, "Try the simulated one."}}};
  plat::RecordingNotifier notifier;
  FakeStartup app;
};

TEST_F(FinishStartupTest, WaysOut) {
  struct Case {
    const char *name;
    bool serial;
    std::function<void()> failPrepare, failLoad;
    std::vector<std::string> log;
    size_t boxes;
    std::optional<std::string> absent = std::nullopt;
    std::optional<std::string> missingLoader = std::nullopt;
  };
  const Case cases[] = {
      {"serial", true, nullptr, nullptr, {"open", "prepare", "load step", "close", "status bar"}, 0},
      {"TCP/IP: no load step", false, nullptr, nullptr, {"open", "prepare", "close", "status bar"}, 0},
      {"link failure: reported after tables and close",
       true,
       nullptr,
       [] { throw xTCOpen("compcore\\tcs", 1); },
       {"open", "prepare", "load step", "tables back", "close", "status bar"},
       1},
      {"a port whose device is not there: no load step, a note",
       true,
       nullptr,
       nullptr,
       {"open", "prepare", "close", "status bar", "note No /dev/ttyUSB3. Try the simulated one."},
       0,
       "/dev/ttyUSB3"},
      {"no loader file: no load step, the note",
       true,
       nullptr,
       nullptr,
       {"open", "prepare", "close", "status bar", "note no cold.bin"},
       0,
       std::nullopt,
       "no cold.bin"},
      {"compile failure: the message window, no box",
       true,
       [] { throw xErr(400, "compcore\\cc_er", 1); },
       nullptr,
       {"open", "prepare", "tables back", "close", "message window", "status bar"},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh fake and cleared boxes, so logs and box counts from earlier cases do
    // not add up.
    FakeStartup fresh;
    fresh.serial = c.serial;
    fresh.failPrepare = c.failPrepare;
    fresh.failLoad = c.failLoad;
    fresh.absent = c.absent;
    fresh.missingLoader = c.missingLoader;
    notifier.boxes.clear();
    EXPECT_NO_THROW(FinishStartup(fresh));
    EXPECT_EQ(fresh.log, c.log);
    EXPECT_EQ(notifier.boxes.size(), c.boxes);
  }
}

TEST_F(FinishStartupTest, AnythingElseCleansUpAndPassesOn) {
  app.failPrepare = [] { throw std::bad_alloc(); };
  EXPECT_THROW(FinishStartup(app), std::bad_alloc);
  // An exception FinishStartup does not handle closes the wait dialog, runs the exit clean-up and
  // is passed on; the status bar is never enabled.
  EXPECT_EQ(app.log, (std::vector<std::string>{"open", "prepare", "close", "clean-up"}));
}

TEST_F(FinishStartupTest, ASessionEndedMeanwhileEndsStartUp) {
  app.sessionEnding = true;
  // Start-up completes as far as the status bar, then ends with xUserCancel.
  EXPECT_THROW(FinishStartup(app), xUserCancel);
  EXPECT_EQ(app.log.back(), "status bar");
}

} // namespace
} // namespace tsw
