/*
 * Tests of BuildCommands, driven through a fake World that stands in for every interface the build
 * workers call and records each call as a short string in `log`. The tests check which strings
 * appear, sometimes their exact order, and also fields of BuildState and flags on World. The
 * fixture ties these together: a recording notifier, a paths callback, a MainWindowCore and the
 * BuildCommands under test, all built on one World. Loaded() puts the board in the state a load
 * leaves it in. The table-driven tests reset world, and usually state, for each case.
 */
#include "gui/compile/build_commands.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/msgnumbers.h"
#include "foundation/xerr.h"
#include "gui/shell/commands.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

// Status words returned by the fake CompileFile. One case combines them as kFailed | kMessages to
// model a failed compile that also recorded messages.
constexpr uint16_t kOk = 0, kMessages = kCompileMessagesStatus, kFailed = kCompileFailedStatus;

// The world around the build workers, logging what they ask of it in
// order: the main window's engine and windows, the compile driver and the
// board, the shell's windows.
class World : public DebugEngine,
              public CompilerControl,
              public DebugWindows,
              public PollTimer,
              public BusyState,
              public BuildTarget,
              public BuildWindows {
public:
  // DebugEngine.
  bool LinkIsTcp() const override { return tcp; }
  // Only members that log a word are ones the tests look for. The others do nothing, so calls to
  // them leave no trace in the log.
  void SetLinkRunState(int) override {}
  void PollTargetStatus() override { Log("poll"); }
  void KeepLinkAlive() override { Log("keep alive"); }
  void OpenSerialPort() override { Log("open port"); }
  void DisconnectTcp() override { Log("disconnect"); }
  void DiscardBreakpointMarkers() override {}
  void ResetProgram() override {}
  void StartProgram() override { Log("start program"); }
  void StopProgram() override {}
  void StepOver() override {}
  void StepInto() override {}
  void ToggleInterrupts() override {}
  void RefreshPanes() override {}
  void RedisplayDisassembly() override {}
  // CompilerControl.
  void MarkCompileChanged() override { changed = true; }
  // Besides logging, this sets `changed`. That is why the failing-load test expects world.changed
  // to be true afterwards, so the next compile loads the BIOS again.
  void ResetTargetCompileFlags() override {
    Log("reset target flags");
    changed = true;
  }
  void CloseOutputFile() override { Log("close output"); }
  bool OfflineCompileActive() const override { return false; }
  // DebugWindows.
  bool PaneOpen(DebugPane) const override { return false; }
  void ClosePane(DebugPane) override {}
  bool PaneRecordOpen(DebugPane) const override { return false; }
  void ReopenPane(DebugPane) override {}
  void SetMarkExecution(bool) override {}
  void ShowPriority(int) override {}
  void SetModeText(int) override {}
  void ClearExecutionColours() override {}
  void RestoreProgramFrame() override {}
  void EnterDebugMode() override { Log("debugging"); }
  bool HasProgramFrame() const override { return true; }
  void ForgetProgramFrame() override {}
  // PollTimer.
  void Start() override { timer = true; }
  void Stop() override { timer = false; }
  bool Running() const override { return timer; }
  // BusyState.
  bool Busy() const override { return busy; }
  // Close goes to ClosePleaseWait, so BusyState and the please-wait dialog share the single `busy`
  // flag. The tests check `busy` is false to prove no dialog was left open.
  void Close() override { ClosePleaseWait(); }

  // BuildTarget.
  uint16_t CompileFile(uint16_t mode) override {
    // The log line names the BIOS or the program by the `biosCompile` mark. For example, a BIOS
    // compile in mode 0 logs "compile bios /tsw/target/BIOS.C mode 0". Both forms start with
    // "compile ", so Count("compile ") counts every compile.
    Log((biosCompile ? "compile bios " : "compile ") + path + " mode " + std::to_string(mode));
    // Records the option-B flag as each compile sees it, in call order. The option-B test compares
    // this list per case.
    optionBAtCompile.push_back(optionBFlag);
    // The hook runs before the status is chosen. A hook may throw to simulate a failure inside the
    // compile, or it may change programStatus so that this same call returns the changed status.
    if (onCompile)
      onCompile(biosCompile);
    return biosCompile ? biosStatus : programStatus;
  }
  void SetCompilePath(const std::string &p) override { path = p; }
  bool CompileChanged() const override { return changed; }
  void SetCompileChanged(bool c) override { changed = c; }
  bool BiosWanted() const override { return biosWanted; }
  void SetBiosWanted(bool w) override { biosWanted = w; }
  void SetBiosCompile(bool on) override { biosCompile = on; }
  // Appends one entry per call: true when the reset was for a BIOS compile, false for a program
  // compile.
  void ResetLoadBounds(bool bios) override { boundsResetForBios.push_back(bios); }
  void SetOptionBFlag(bool on) override { optionBFlag = on; }
  void ClearCompileProducts() override {}
  // Both recorded-diagnostics queries answer from the one `recorded` flag. The failure cases set
  // it to decide whether the message window is shown.
  bool RecordedErrorsOrWarnings() const override { return recorded; }
  bool DiagnosticsRecorded() const override { return recorded; }
  CompileOutcome LastOutcome() const override { return outcome; }
  bool LibrariesChanged() override { return librariesChanged; }
  bool CompileOptionsChanged() override { return optionsChanged; }
  void RememberCompileOptions() override {}
  // An unknown path has no time. Only biosPath is given one, by Loaded() or a test case.
  std::optional<int64_t> FileTime(const std::string &p) override {
    auto it = times.find(p);
    return it == times.end() ? std::nullopt : std::optional<int64_t>(it->second);
  }
  void OpenBiosInfo(const std::string &p) override { Log("open info " + p); }
  void CloseBiosInfo() override { Log("close info"); }
  void SetAssumeCorvidCpu() override {}
  void RemoveEarlierOutputs(const std::string &path) override { Log("remove outputs of " + path); }
  void UseUserBaudRate() override {}
  void DrainAndCloseSerialPort() override { Log("close port"); }
  void SyncKernelForCompile() override { Log("sync kernel"); }
  void ConnectTcp() override { Log("connect tcp"); }
  std::optional<std::string> ProcessorMismatch() override { return std::nullopt; }
  void ReadBoardInfoTcp() override { Log("board info"); }
  bool ColdLoadBareBoard() override {
    Log("cold load");
    return coldLoadWorks;
  }
  void HandOverBaudRate() override { Log("hand over baud"); }
  void TargetConnect() override {
    Log("connect kernel");
    // The thrown kMsgKernelNoSync is what the tests later find as "report <number>". In the load
    // path it also leaves state.targetUnreachable set.
    if (connectFails)
      throw xTCErr(kMsgKernelNoSync, "test", 1);
  }
  void ResetTargetProgram() override { Log("reset program"); }
  void RefreshPanesAfterReset() override { Log("refresh panes"); }

  // BuildWindows.
  std::optional<std::string> TakeProgramFrame() override {
    // An empty `editor` means no program frame. The default "/src/prog.c" is the path the program
    // compile logs.
    if (editor.empty())
      return std::nullopt;
    return editor;
  }
  void TakeBiosFrame(const std::string &) override {}
  // Only the path in `modifiedEditor` counts as modified. Setting it to biosPath models a BIOS
  // that was edited but not saved.
  bool EditorModified(const std::string &p) override { return p == modifiedEditor; }
  void RaiseRecentEditor() override {}
  std::optional<std::string> ProgramFile() override {
    return editor.empty() ? std::nullopt : std::optional<std::string>(editor);
  }
  bool PleaseWaitOpen() override { return busy; }
  void OpenPleaseWait(bool) override { busy = true; }
  void SetPleaseWaitText(const std::string &) override {}
  void ClosePleaseWait() override { busy = false; }
  // Boxes, warnings and reports are logged with a fixed prefix and the message number, so tests
  // can filter them with rfind(prefix, 0) == 0.
  void ShowBox(unsigned message) override { Log("box " + std::to_string(message)); }
  void ShowWarning(const std::string &text) override { Log("warning " + text); }
  void Report(const xErr &error) override { Log("report " + std::to_string(error.Message())); }
  void Wait(uint32_t) override {}
  bool MessageWindowOpen() override { return messageWindow; }
  void ShowMessageWindow() override {
    messageWindow = true;
    Log("show messages");
  }
  void FocusMessageWindow() override { Log("focus messages"); }
  void ForgetMessageWindow() override { messageWindow = false; }
  void ClearAndHideMessageWindow() override {}
  void HideMessageWindow() override {}
  // Compile reports are collected apart from `log`, so they do not disturb the order checks on the
  // log.
  void ShowCompileReport(const std::string &text) override { reports.push_back(text); }

  void Log(std::string s) { log.push_back(std::move(s)); }
  bool Logged(const std::string &s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
  // Counts entries that start with `prefix`: rfind at position 0 only matches at the start.
  size_t Count(const std::string &prefix) const {
    return size_t(std::count_if(log.begin(), log.end(), [&](const std::string &s) { return s.rfind(prefix, 0) == 0; }));
  }

  bool tcp = false, timer = false, busy = false;
  bool changed = false, biosWanted = false, biosCompile = false, recorded = false;
  bool librariesChanged = false, optionsChanged = false, coldLoadWorks = true, connectFails = false;
  bool messageWindow = false;
  uint16_t programStatus = kOk, biosStatus = kOk;
  // `path` is whatever SetCompilePath last set. `editor` defaults to an open program so that
  // compile commands have something to compile.
  std::string path, editor = "/src/prog.c", modifiedEditor;
  std::map<std::string, int64_t> times;
  std::function<void(bool bios)> onCompile;
  std::vector<std::string> log;
  // Starts true. The option-B test expects it back at true after every compile, whatever value the
  // compile saw.
  bool optionBFlag = true;
  // Compared whole in the option-B test, so their order is the order of the compiles.
  std::vector<bool> optionBAtCompile, boundsResetForBios;
  CompileOutcome outcome;
  std::vector<std::string> reports;
};

class BuildCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Installs the recording notifier for the test. TearDown removes it so nothing keeps pointing
    // at the fixture's member after it is gone.
    plat::SetNotifier(&notifier);
    // The lambda reads `paths` at each call, not when it is set. So the values assigned below, and
    // later changes such as biosFileType, are what BuildCommands sees.
    builds.SetPaths([this] { return paths; });
    paths.programDirectory = "/tsw/bin/";
    paths.defaultBios = "bios.c";
    paths.rtiFile = "bios/corvbios.rti";
  }
  void TearDown() override { plat::SetNotifier(nullptr); }
  // The board as a load left it: its BIOS built from what is there now.
  void Loaded() {
    // The source time 7 equals the BIOS time stored in state, so the BIOS counts as current. A
    // case that sets the source time to 8 makes them differ and forces a BIOS load.
    world.times[biosPath] = 7;
    state.biosFileTime = 7;
    world.changed = false;
  }

  // Installs the text for kMsgCompiling for the fixture's lifetime.
  testing::InstalledTexts texts{{{kMsgCompiling, "Compiling %s"}}};
  plat::RecordingNotifier notifier;
  World world;
  // The one World serves as all five interfaces. `world` is declared before `core` and `builds`,
  // which are given it at construction, and `state` is declared before `builds`.
  MainWindowCore core{world, world, world, world, world};
  BuildState state;
  BuildCommands builds{core, state, world, world};
  BuildPaths paths;
  // This matches the mapping checked in BiosSourcePathTest: with program directory "/tsw/bin/" and
  // default "bios.c", the BIOS is compiled from the target folder under the upper-cased name.
  const std::string biosPath = "/tsw/target/BIOS.C";
};

TEST_F(BuildCommandsTest, TheCompileCommandLoadsTheBiosOnlyWhenSomethingItIsBuiltFromChanged) {
  struct Case {
    const char *name;
    std::function<void(World &, BuildState &)> change;
    bool loadsBios;
  };
  const Case cases[] = {
      {"nothing changed", [](World &, BuildState &) {}, false},
      {"the BIOS source touched", [this](World &w, BuildState &) { w.times[biosPath] = 8; }, true},
      {"a library changed", [](World &w, BuildState &) { w.librariesChanged = true; }, true},
      {"the compile options changed", [](World &w, BuildState &) { w.optionsChanged = true; }, true},
      {"the BIOS edited and not saved", [this](World &w, BuildState &) { w.modifiedEditor = biosPath; }, true},
      {"the compile state marked changed", [](World &w, BuildState &) { w.changed = true; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Only world is rebuilt per case. State carries over, but Loaded() below sets its BIOS time
    // again.
    world = World();
    Loaded();
    c.change(world, state);
    builds.CompileProgramCommand();
    EXPECT_EQ(world.Logged("cold load"), c.loadsBios);
    EXPECT_EQ(world.Logged("compile bios " + biosPath + " mode 0"), c.loadsBios);
    EXPECT_TRUE(world.Logged("compile /src/prog.c mode 0")) << "the program is compiled either way";
    EXPECT_EQ(core.State(), RunState::Stopped) << "loaded and stopped at its start";
    EXPECT_TRUE(world.Logged("reset program"));
    EXPECT_FALSE(state.biosCompileActive);
    EXPECT_FALSE(world.biosCompile) << "the driver's BIOS mark goes with it";
    // Takes the core out of the stopped debug state so that the next case starts outside
    // debugging.
    core.ArrangeDebugWindows(RunState::NotDebugging);
  }
}

TEST_F(BuildCommandsTest, AFailedLoadStepKeepsTheProgramFromCompiling) {
  struct Case {
    const char *name;
    std::function<void(World &)> fault;
    std::vector<std::string> shown; // boxes and reports after the cold load
    bool unreachable;
  };
  const Case cases[] = {
      {"the board does not take the cold loader", [](World &w) { w.coldLoadWorks = false; }, {}, false},
      {"the BIOS does not compile", [](World &w) { w.biosStatus = kFailed; }, {}, false},
      {"the kernel does not answer after the load",
       [](World &w) { w.connectFails = true; },
       {"report " + std::to_string(kMsgKernelNoSync)},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world = World();
    // Both are reset, and `changed` is forced to true so that every case reaches the BIOS load
    // step where its fault is raised.
    state = BuildState();
    world.changed = true;
    c.fault(world);
    builds.CompileProgramCommand();
    EXPECT_FALSE(world.Logged("compile /src/prog.c mode 0"));
    std::vector<std::string> shown;
    for (const std::string &line : world.log)
      if (line.rfind("box", 0) == 0 || line.rfind("report", 0) == 0)
        shown.push_back(line);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(state.targetUnreachable, c.unreachable);
    EXPECT_FALSE(state.programLoaded);
    EXPECT_TRUE(world.changed) << "the next compile loads again";
    EXPECT_FALSE(world.busy) << "no please-wait dialog left open";
    EXPECT_FALSE(core.Debugging());
  }
  // While the board cannot be reached, a compile to it is refused.
  world = World();
  ASSERT_TRUE(state.targetUnreachable);
  EXPECT_FALSE(builds.Compile(BuildCommands::CompileMode::Load));
  EXPECT_TRUE(world.Logged("box " + std::to_string(kMsgTargetUnreachable)));
  // The count matches BIOS and program compiles alike, so zero means neither ran.
  EXPECT_EQ(world.Count("compile "), 0u);
  EXPECT_FALSE(MainWindowEnabled(cmd::kCompile, {.editorOpen = true, .targetUnreachable = true}).value());
}

TEST_F(BuildCommandsTest, FailuresInsideTheCompileEndItWithoutLeavingTheDialogOrFlagsBehind) {
  struct Case {
    const char *name;
    bool tcp;
    std::function<void()> raise;
    bool recorded;
    std::vector<std::string> expected; // what follows the compile, in order
  };
  const std::string noSync = std::to_string(kMsgKernelNoSync);
  const Case cases[] = {
      {"cancelled: no report", true, [] { throw xUserCancel("test", 1); }, false, {"close output", "disconnect"}},
      {"an error with messages recorded",
       false,
       [] { throw xTCErr(kMsgKernelNoSync, "test", 1); },
       true,
       {"report " + noSync, "reset target flags", "show messages", "focus messages"}},
      // Nothing recorded: no empty message window for it.
      {"an error before any message",
       false,
       [] { throw xTCErr(kMsgKernelNoSync, "test", 1); },
       false,
       {"report " + noSync, "reset target flags"}},
      {"failed with messages on TCP/IP",
       true,
       [this] { world.programStatus = kFailed | kMessages; },
       true,
       {"show messages", "focus messages", "disconnect"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world = World();
    state = BuildState();
    // Set beforehand so the test can show that a failed compile clears it.
    state.offlineCompile = true;
    world.tcp = c.tcp;
    world.recorded = c.recorded;
    // The hook runs on every compile. In the last case it throws nothing and only sets
    // programStatus, which CompileFile then returns.
    world.onCompile = [&](bool) { c.raise(); };
    EXPECT_FALSE(builds.Compile(BuildCommands::CompileMode::Load));
    auto compiled = std::find(world.log.begin(), world.log.end(), "compile /src/prog.c mode 0");
    ASSERT_NE(compiled, world.log.end());
    // Only what follows the program compile is compared, and in exact order.
    EXPECT_EQ(std::vector<std::string>(compiled + 1, world.log.end()), c.expected);
    EXPECT_FALSE(world.busy);
    EXPECT_FALSE(state.offlineCompile);
    EXPECT_FALSE(world.biosWanted);
    EXPECT_FALSE(core.Debugging());
  }
}

TEST_F(BuildCommandsTest, WithDebuggingOffTheProgramIsLoadedToRunOnItsOwn) {
  struct Case {
    int biosFileType;
    unsigned box;
  };
  for (const Case &c : {Case{0, kMsgLoadedNoDebugger}, Case{1, kMsgLoadedImageNoDebugger}}) {
    SCOPED_TRACE(c.biosFileType);
    world = World();
    state = BuildState();
    Loaded();
    // The BIOS file type selects which "loaded without debugger" box is shown: 0 gives
    // kMsgLoadedNoDebugger, 1 gives kMsgLoadedImageNoDebugger.
    paths.biosFileType = c.biosFileType;
    state.optionA = false;
    builds.CompileProgramCommand();
    EXPECT_TRUE(world.Logged("box " + std::to_string(c.box)));
    EXPECT_EQ(state.downloadState, 2u);
    EXPECT_FALSE(core.Debugging());
    EXPECT_FALSE(world.Logged("reset program"));
    EXPECT_FALSE(MainWindowEnabled(cmd::kRun,
                                   {.editorOpen = true, .downloadState = state.downloadState, .optionA = state.optionA})
                     .value());
  }
  // Run from the menu says why it will not run under the debugger.
  world = World();
  // The log must hold exactly this one box, so the run attempt touches nothing else.
  builds.RunCheckedCommand(true);
  EXPECT_EQ(world.log, (std::vector<std::string>{"box " + std::to_string(kMsgDebuggingOff)}));
}

TEST_F(BuildCommandsTest, ACompileWithoutABoardNeverTouchesTheBoard) {
  for (uint16_t status : {kOk, kFailed}) {
    SCOPED_TRACE(status);
    world = World();
    state = BuildState();
    world.programStatus = status;
    world.biosStatus = status;
    builds.OfflineCompileCommand();
    for (const char *traffic :
         {"open port", "close port", "cold load", "sync kernel", "connect kernel", "hand over baud", "reset program"})
      EXPECT_FALSE(world.Logged(traffic)) << traffic;
    // Even without a board, the BIOS is still compiled, for both the good and the failed status.
    EXPECT_TRUE(world.Logged("compile bios " + biosPath + " mode 0"));
    EXPECT_FALSE(state.offlineCompile);
    EXPECT_FALSE(core.Debugging());
  }
}

TEST_F(BuildCommandsTest, TheStartupLoadStepLoadsTheBiosAndConnects) {
  // Cleared beforehand; the log below must be exactly this sequence.
  state.startupLoadStep = false;
  builds.StartupLoadCommand();
  EXPECT_EQ(world.log, (std::vector<std::string>{"close port", "cold load", "open info /tsw/bin/bios/corvbios.rti",
                                                 "open port", "compile bios " + biosPath + " mode 0", "close info",
                                                 "hand over baud", "connect kernel"}));
  EXPECT_TRUE(state.programLoaded);
  EXPECT_FALSE(state.targetUnreachable);
  EXPECT_FALSE(world.changed) << "the board's BIOS is current";
  EXPECT_FALSE(world.busy);
}

TEST(BiosSourcePathTest, TheUsersBiosOrTheDefaultOneShippedBesideTheProgram) {
  struct Case {
    bool userEnabled;
    const char *user;
    bool commandForm;
    const char *path;
  };
  const Case cases[] = {
      {false, "/my/mine.c", false, "/tsw/target/CORVBIOS.C"},
      {true, "/my/mine.c", false, "/my/mine.c"},
      {true, "\\my\\sub\\mine.c", false, "/my/sub/mine.c"},
      {true, "", false, "/tsw/target/CORVBIOS.C"},
      // The compile command takes the user's name whenever it is enabled.
      {true, "", true, ""},
  };
  for (const Case &c : cases) {
    // Positional fields. The second-to-last is kernelWorkDirectory, left empty here, and the user
    // path is given exactly as in the case.
    BuildPaths paths{"/tsw/bin/", "corvbios.c", c.user, "", c.userEnabled, 0, ""};
    EXPECT_EQ(BiosSourcePath(paths, c.commandForm), c.path) << c.user << " " << c.commandForm;
  }
}

// The shipped kernel may lie where nobody writes: it is compiled from its
// copy in the work folder, made again only when the shipped text changed.
TEST(BiosSourcePathTest, TheShippedBiosIsCompiledFromItsCopyInTheWorkFolder) {
  testing::TempDir dir;
  const std::string shipped = dir.Write("target/SIMBIOS.C", "kernel 1\n");
  BuildPaths paths{dir / "bin/", "simbios.c", "", "", false, 0, dir / "cache/kernel"};
  const std::string copy = BiosSourcePath(paths, false);
  EXPECT_EQ(copy, dir / "cache/kernel/SIMBIOS.C");
  EXPECT_EQ(dir.Read("cache/kernel/SIMBIOS.C"), "kernel 1\n");
  // The copy's time is moved back 10 seconds. An unchanged kernel must leave that time alone,
  // while a rewrite would change it.
  const auto madeAt = std::filesystem::last_write_time(copy) - std::chrono::seconds(10);
  std::filesystem::last_write_time(copy, madeAt);
  EXPECT_EQ(BiosSourcePath(paths, false), copy);
  EXPECT_EQ(std::filesystem::last_write_time(copy), madeAt) << "an unchanged kernel keeps its time";
  // A changed shipped text must be copied over the work copy.
  dir.Write("target/SIMBIOS.C", "kernel 2\n");
  EXPECT_EQ(BiosSourcePath(paths, false), copy);
  EXPECT_EQ(dir.Read("cache/kernel/SIMBIOS.C"), "kernel 2\n");
  paths.kernelWorkDirectory.clear();
  EXPECT_EQ(BiosSourcePath(paths, false), shipped) << "without a work folder, where it lies";
}

TEST_F(BuildCommandsTest, AProgramCompileReportsItsCountsAndSizesTheBiosCompileNothing) {
  // The first %u takes the error count and the second the warning count, so warnings 2 and errors
  // 0 give "0/2".
  testing::InstalledTexts reports{
      {{kMsgCompiledReport, "ok %u/%u code %u data %u"}, {kMsgFailedReport, "failed %u/%u"}}};
  world.outcome.warnings = 2;
  world.outcome.statistics.rootCodeStart = 0x100;
  // Sizes are end − start + 1. Root code 0x1FF − 0x100 + 1 = 256 and root data 0xBFFF − 0xBF00 + 1
  // = 256.
  world.outcome.statistics.rootCodeEnd = 0x1FF;
  // No extended code: its end is one below its start.
  world.outcome.statistics.xmemCodeStart = 0x10000;
  // 0xFFFF − 0x10000 + 1 = 0 bytes of extended code, so the code figure of 256 comes from the root
  // code alone.
  world.outcome.statistics.xmemCodeEnd = 0xFFFF;
  world.outcome.statistics.rootDataStart = 0xBF00;
  world.outcome.statistics.rootDataEnd = 0xBFFF;
  builds.CompileProgramCommand();
  EXPECT_EQ(world.reports, std::vector<std::string>{"ok 0/2 code 256 data 256"}) << "one report, the program's";

  // State is kept from the first half. Loaded() makes the BIOS current, so only the failed program
  // compile can report.
  world = World();
  Loaded();
  world.programStatus = kFailed;
  world.outcome.errors = 3;
  builds.CompileProgramCommand();
  EXPECT_EQ(world.reports, std::vector<std::string>{"failed 3/0"});
}

TEST_F(BuildCommandsTest, OptionBReachesOnlyTheCompileAndLoadsProgramAndBoardCompilesStartFromResetBounds) {
  struct Case {
    const char *name;
    bool optionB;
    bool loaded;                          // the BIOS on the board is up to date
    std::function<void()> fault;          // raised by the program compile
    bool compileAndLoad;                  // else the compile command
    std::vector<bool> optionBAtCompile;   // the BIOS's (when compiled), then the program's
    std::vector<bool> boundsResetForBios; // one per compile to the board
  };
  auto noFault = [] {};
  // In each case the BIOS compile records true for option B, and the program compile records
  // state.optionB. In the compile-and-load cases a single bounds reset marked for the BIOS is
  // expected. The compile command gets one reset per compile, false for the program's.
  const Case cases[] = {
      {"compile and load, B off", false, false, noFault, true, {true, false}, {true}},
      {"compile and load, B on", true, false, noFault, true, {true, true}, {true}},
      {"a failed compile", false, false, [] { throw xErr(kMsgKernelNoSync, "test", 1); }, true, {true, false}, {true}},
      {"a cancelled compile", false, false, [] { throw xUserCancel("test", 1); }, true, {true, false}, {true}},
      {"the compile command, B off", false, true, noFault, false, {true}, {false}},
      {"the compile command loading the BIOS", false, false, noFault, false, {true, true}, {true, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world = World();
    state = BuildState();
    world.changed = true;
    if (c.loaded)
      Loaded();
    state.optionB = c.optionB;
    // Faults are raised only from the program compile, never from the BIOS compile.
    world.onCompile = [&](bool bios) {
      if (!bios)
        c.fault();
    };
    if (c.compileAndLoad)
      core.RunGuarded([&] { builds.CompileAndLoadCommand(); });
    else
      builds.CompileProgramCommand();
    EXPECT_EQ(world.optionBAtCompile, c.optionBAtCompile);
    EXPECT_EQ(world.boundsResetForBios, c.boundsResetForBios);
    EXPECT_TRUE(world.optionBFlag) << "back to 1 after every compile";
    core.ArrangeDebugWindows(RunState::NotDebugging);
  }
}

} // namespace
} // namespace tsw
