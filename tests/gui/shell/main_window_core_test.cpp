/*
 * Drives MainWindowCore against World, a single fake that implements all five interfaces the core
 * depends on and logs each call as a short string in the order made. Its hooks let a test throw
 * from, or re-enter the core from inside, a poll, keep-alive, step, reset, flags reset or pane
 * close. Each test calls core methods, then uses Take to compare the log with the expected
 * sequence, and reads boxes through the recording notifier. Shell state and the error module are
 * reset before and after every test, because the core keeps its poll guard, last polled state and
 * CurrentActivity there. The last test checks the menu enabling rules one row per rule, without a
 * core.
 */
#include "gui/shell/main_window_core.h"

#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/xerr.h"
#include "gui/shell/commands.h"
#include "gui/shell/shell_state.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"

namespace tsw {
namespace {

// Maps a pane to its word in the log by the enum's integer value, so the names follow the
// enumerators' order.
const char *PaneName(DebugPane pane) {
  static const char *names[] = {"watch", "stdio", "assembly", "dump", "register", "stack"};
  return names[int(pane)];
}

// One log of everything the core asks of the world around it, in order.
class World : public DebugEngine, public CompilerControl, public DebugWindows, public PollTimer, public BusyState {
public:
  // Engine.
  bool LinkIsTcp() const override { return tcp; }
  // Logs the number the core hands over; the tables below expect 0 when not debugging, 2 when
  // stopped and 3 when running.
  void SetLinkRunState(int s) override { Log("link " + std::to_string(s)); }
  // Logging comes before the hook, so a poll that throws still appears in the log.
  void PollTargetStatus() override {
    Log("poll");
    if (onPoll)
      onPoll();
  }
  void KeepLinkAlive() override {
    Log("keep alive");
    if (onKeepAlive)
      onKeepAlive();
  }
  void OpenSerialPort() override { Log("open port"); }
  void DisconnectTcp() override { Log("disconnect"); }
  void DiscardBreakpointMarkers() override { Log("discard breakpoints"); }
  void ResetProgram() override {
    Log("reset");
    if (onReset)
      onReset();
  }
  void StartProgram() override { Log("start"); }
  void StopProgram() override { Log("stop program"); }
  void StepOver() override {
    Log("step over");
    if (onStep)
      onStep();
  }
  void StepInto() override { Log("step into"); }
  void ToggleInterrupts() override { Log("toggle interrupts"); }
  void RefreshPanes() override { Log("refresh"); }
  void RedisplayDisassembly() override { Log("disassembly"); }
  // Compiler.
  void MarkCompileChanged() override { Log("compile changed"); }
  void ResetTargetCompileFlags() override {
    Log("reset target flags");
    if (onResetFlags)
      onResetFlags();
  }
  void CloseOutputFile() override { Log("close output"); }
  bool OfflineCompileActive() const override { return offline; }
  // Windows.
  bool PaneOpen(DebugPane p) const override { return open.count(p) != 0; }
  // The hook runs first, so a close that throws leaves the pane open, unrecorded and unlogged.
  void ClosePane(DebugPane p) override {
    if (onClose)
      onClose();
    open.erase(p);
    // Closing records the pane, which is what lets a later ArrangeDebugWindows reopen it.
    records.insert(p);
    Log(std::string("close ") + PaneName(p));
  }
  bool PaneRecordOpen(DebugPane p) const override { return records.count(p) != 0; }
  void ReopenPane(DebugPane p) override {
    open.insert(p);
    Log(std::string("reopen ") + PaneName(p));
  }
  void SetMarkExecution(bool m) override { Log(m ? "mark on" : "mark off"); }
  void ShowPriority(int v) override { Log("priority " + std::to_string(v)); }
  // Kept so a test can read the last mode without parsing the log.
  void SetModeText(int i) override {
    mode = i;
    Log("mode " + std::to_string(i));
  }
  void ClearExecutionColours() override { Log("clear colours"); }
  void RestoreProgramFrame() override { Log("restore program frame"); }
  void EnterDebugMode() override { Log("debug mode"); }
  bool HasProgramFrame() const override { return programFrame; }
  // Clearing the flag makes a second end of debugging find no program frame to restore.
  void ForgetProgramFrame() override {
    programFrame = false;
    Log("forget program frame");
  }
  // Timer.
  void Start() override {
    timer = true;
    Log("timer on");
  }
  void Stop() override {
    timer = false;
    Log("timer off");
  }
  bool Running() const override { return timer; }
  // Please-wait.
  bool Busy() const override { return busy; }
  // Closing the please-wait dialog clears busy, which RunGuarded tests read back.
  void Close() override {
    busy = false;
    Log("close dialog");
  }

  void Log(std::string s) { log.push_back(std::move(s)); }
  // Hands over the log and leaves it empty, so each check sees only the calls made since the
  // previous Take.
  std::vector<std::string> Take() {
    std::vector<std::string> l;
    l.swap(log);
    return l;
  }

  // Answers for the query overrides; tests set them directly to steer the core.
  bool tcp = false, offline = false, timer = false, busy = false, programFrame = false;
  int mode = -1;
  std::set<DebugPane> open, records;
  // Extra behaviour run inside the matching call; an empty function means the call is only logged.
  std::function<void()> onPoll, onResetFlags, onClose, onStep, onReset, onKeepAlive;
  std::vector<std::string> log;
};

class MainWindowCoreTest : public ::testing::Test {
protected:
  // Shell state and the error module are cleared on both sides so a poll guard or a stored error
  // cannot leak between tests.
  void SetUp() override {
    ResetShellState();
    ResetErrorModule();
    plat::SetNotifier(&notifier);
  }
  void TearDown() override {
    plat::SetNotifier(nullptr);
    ResetShellState();
    ResetErrorModule();
  }
  // Keeps only the first line of each box, because internal errors append where they were raised.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    // The first line: internal errors add where they were raised.
    for (const auto &box : notifier.boxes)
      texts.push_back(box.text.substr(0, box.text.find('\n')));
    return texts;
  }

  // Texts for the ids the tests raise: 4000 and 4001 for thrown errors, 5017 for the
  // internal-error box shown for foreign exceptions.
  testing::InstalledTexts texts{
      {{5017, "Internal error."}, {5016, "Cancelled."}, {4000, "Bad thing."}, {4001, "Worse."}}};
  plat::RecordingNotifier notifier;
  World world;
  // The same World serves as engine, compiler, windows, timer and busy state.
  MainWindowCore core{world, world, world, world, world};
};

// The mode and activity depend on state and timer: stopped gives mode 1 and activity 7; running
// gives mode 2 and activity 6 with the timer, or mode 3 and activity 7 without it; not debugging
// gives mode 0 and leaves activity alone.
TEST_F(MainWindowCoreTest, SetRunState) {
  struct Case {
    RunState state;
    bool timer;
    int mode;
    uint32_t activity; // 99: left as it was
    const char *link;
  };
  const Case cases[] = {
      {RunState::NotDebugging, false, 0, 99, "link 0"}, {RunState::NotDebugging, true, 0, 99, "link 0"},
      {RunState::Stopped, false, 1, 7, "link 2"},       {RunState::Stopped, true, 1, 7, "link 2"},
      {RunState::Running, true, 2, 6, "link 3"},        {RunState::Running, false, 3, 7, "link 3"},
  };
  for (const Case &c : cases) {
    // Gives each state and timer pair its own trace value.
    SCOPED_TRACE(int(c.state) * 10 + c.timer);
    world.timer = c.timer;
    // 99 marks the activity as untouched, for the not-debugging rows.
    CurrentActivity = 99;
    core.SetRunState(c.state);
    EXPECT_EQ(core.State(), c.state);
    EXPECT_EQ(world.mode, c.mode);
    EXPECT_EQ(CurrentActivity, c.activity);
    std::vector<std::string> log = world.Take();
    // The link is told the new state last, after the windows.
    EXPECT_EQ(log.back(), c.link);
    // Only leaving debugging clears the message window's execution mark.
    EXPECT_EQ(std::count(log.begin(), log.end(), "mark off"), c.state == RunState::NotDebugging ? 1 : 0);
  }
}

// A cancel ends quietly and keeps debugging; an xErr, or anything else reported as an internal
// error, resets the target flags once and ends debugging; nothing escapes RunGuarded.
TEST_F(MainWindowCoreTest, RunGuarded) {
  struct Case {
    const char *name;
    std::function<void()> worker;
    bool debugging;
    std::vector<std::string> boxes;
    bool resetFlags, debuggingAfter;
  };
  const Case cases[] = {
      {"success", [] {}, true, {}, false, true},
      {"user cancel ends quietly", [] { throw xUserCancel("t", 1); }, true, {}, false, true},
      {"xErr is reported and ends debugging", [] { throw xErr(4000, "t", 1); }, true, {"Bad thing."}, true, false},
      {"xErr while not debugging", [] { throw xErr(4000, "t", 1); }, false, {"Bad thing."}, true, false},
      // Not one of ours: reported, no longer swallowed.
      {"bad_alloc is an internal error", [] { throw std::bad_alloc(); }, true, {"Internal error."}, true, false},
      {"anything else too", [] { throw 42; }, true, {"Internal error."}, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notifier.boxes.clear();
    if (c.debugging)
      core.ArrangeDebugWindows(RunState::Stopped);
    else
      core.ArrangeDebugWindows(RunState::NotDebugging);
    // Drops the log of the setup so only the guarded run is counted.
    world.Take();
    EXPECT_NO_THROW(core.RunGuarded(c.worker));
    EXPECT_EQ(Boxes(), c.boxes);
    std::vector<std::string> log = world.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "reset target flags"), c.resetFlags ? 1 : 0);
    EXPECT_EQ(core.Debugging(), c.debuggingAfter);
  }
}

// A cancel closes the output file and does nothing else the World can see.
TEST_F(MainWindowCoreTest, RunGuardedClosesOutputFileOnCancel) {
  core.RunGuarded([] { throw xUserCancel("t", 1); });
  EXPECT_EQ(world.Take(), std::vector<std::string>{"close output"});
}

// When resetting the flags throws during error handling, that failure's box comes first and the
// internal-error box follows; the first error's own box never appears.
TEST_F(MainWindowCoreTest, AFailureWhileHandlingIsReportedWithAnInternalError) {
  world.onResetFlags = [] { throw xErr(4001, "t", 2); };
  core.RunGuarded([] { throw xErr(4000, "t", 1); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Worse.", "Internal error."}));
}

// RunGuarded closes a please-wait dialog only if it was not up before the command, whatever way
// the command ended.
TEST_F(MainWindowCoreTest, RunGuardedClosesAPleaseWaitDialogItsCommandLeftOpen) {
  struct Case {
    const char *name;
    bool busyBefore;
    std::function<void()> worker;
    bool busyAfter;
  };
  World &w = world;
  const Case cases[] = {
      {"cancel that skipped the close", false, [&w] { w.busy = true, throw xUserCancel("t", 1); }, false},
      {"success that forgot the close", false, [&w] { w.busy = true; }, false},
      {"error", false, [&w] { w.busy = true, throw xErr(4000, "t", 1); }, false},
      // A nested command keeps the outer operation's dialog.
      {"dialog of an outer operation", true, [] {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world.busy = c.busyBefore;
    core.RunGuarded(c.worker);
    EXPECT_EQ(world.busy, c.busyAfter);
  }
}

// RunReported is static and only reports: the boxes appear but debugging goes on.
TEST_F(MainWindowCoreTest, RunReportedShowsTheBoxButLeavesDebugging) {
  core.ArrangeDebugWindows(RunState::Stopped);
  MainWindowCore::RunReported([] { throw xErr(4000, "t", 1); });
  MainWindowCore::RunReported([] { throw std::bad_alloc(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Bad thing.", "Internal error."}));
  EXPECT_TRUE(core.Debugging());
}

// A tick arriving while a poll runs must not poll again, and the guard must be down again once the
// outer tick returns.
TEST_F(MainWindowCoreTest, ANestedPollTickDoesNothing) {
  core.ArrangeDebugWindows(RunState::Running);
  int polls = 0;
  world.onPoll = [&] {
    ++polls;
    core.PollTick(); // the poll pumps and the next tick arrives
  };
  core.PollTick();
  EXPECT_EQ(polls, 1);
  EXPECT_FALSE(Shell().pollReentry);
  core.PollTick();
  EXPECT_EQ(polls, 2);
}

// Not debugging, and debugging without the timer, both make a tick do nothing; once the timer
// runs, the tick first applies the state changed since the last poll, then polls, and stores 1 for
// stopped as the last polled state.
TEST_F(MainWindowCoreTest, PollTickOnlyPollsWhileDebuggingAndTheTimerRuns) {
  core.PollTick();
  core.SetRunState(RunState::Stopped);
  world.Take();
  core.PollTick(); // no timer
  EXPECT_TRUE(world.Take().empty());
  world.timer = true;
  core.PollTick();
  // The state changed since the last tick: it is applied first.
  EXPECT_EQ(world.Take(), (std::vector<std::string>{"mode 1", "link 2", "poll"}));
  EXPECT_EQ(Shell().lastPolledRunState, 1);
}

// Both kinds of failure are caught inside the tick, which ends debugging, stops the timer, drops
// the poll guard and shows one box.
TEST_F(MainWindowCoreTest, AFailingPollEndsDebuggingAndClearsTheGuard) {
  struct Case {
    const char *name;
    std::function<void()> poll;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"link failure", [] { throw xTCErr(4000, "compcore\\tcs", 1); }, {"Bad thing."}},
      {"foreign exception", [] { throw std::bad_alloc(); }, {"Internal error."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notifier.boxes.clear();
    core.ArrangeDebugWindows(RunState::Running);
    world.Take();
    world.onPoll = c.poll;
    EXPECT_NO_THROW(core.PollTick());
    EXPECT_FALSE(Shell().pollReentry);
    EXPECT_FALSE(core.Debugging());
    EXPECT_FALSE(world.timer);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// The poll's failure is shown, then the failure of closing the watch pane while debugging ends,
// then the internal-error box, and the guard still ends up cleared.
TEST_F(MainWindowCoreTest, AFailureWhileEndingAfterAPollFailureIsReportedTwice) {
  world.open.insert(DebugPane::Watch);
  core.ArrangeDebugWindows(RunState::Running);
  world.onPoll = [] { throw xTCErr(4000, "compcore\\tcs", 1); };
  // Closing the watch pane fails on the way out of debugging.
  world.onClose = [] { throw xErr(4001, "t", 2); };
  EXPECT_NO_THROW(core.PollTick());
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Bad thing.", "Worse.", "Internal error."}));
  EXPECT_FALSE(Shell().pollReentry);
}

// While the poll stands (a dialog that reads the board is open, or the
// program runs without polling) the board still hears from the IDE; not
// while the poll speaks to it, nor inside a conversation with it (the
// please-wait dialog up, or a poll pumping the interface).
TEST_F(MainWindowCoreTest, TheKeepAliveTickTalksOnlyWhileThePollStandsInDebugging) {
  // timer, busy and inPoll each block the keep-alive on their own; only debugging with all three
  // clear lets it talk.
  struct Case {
    const char *name;
    RunState state;
    bool timer, busy, inPoll;
    bool keepsAlive;
  } cases[] = {
      {"stopped, the poll standing", RunState::Stopped, false, false, false, true},
      {"running without polling", RunState::Running, false, false, false, true},
      {"not debugging", RunState::NotDebugging, false, false, false, false},
      {"the poll running", RunState::Stopped, true, false, false, false},
      {"the please-wait dialog up", RunState::Stopped, false, true, false, false},
      {"inside a poll", RunState::Stopped, false, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    core.SetRunState(c.state);
    world.timer = c.timer;
    world.busy = c.busy;
    // Sets the guard by hand to act as if the tick came from inside a poll, and clears it at the
    // end of the case so the next case and teardown start clear.
    Shell().pollReentry = c.inPoll;
    world.Take();
    core.KeepAliveTick();
    EXPECT_EQ(world.Take(), c.keepsAlive ? std::vector<std::string>{"keep alive"} : std::vector<std::string>{});
    Shell().pollReentry = false;
  }
}

// The poll timer is stopped first because a running poll keeps the keep-alive silent.
TEST_F(MainWindowCoreTest, AFailingKeepAliveEndsDebuggingAsAFailingPollDoes) {
  core.ArrangeDebugWindows(RunState::Stopped);
  core.StopPollTimer();
  world.onKeepAlive = [] { throw xTCErr(4000, "compcore\\tcs", 1); };
  EXPECT_NO_THROW(core.KeepAliveTick());
  EXPECT_FALSE(core.Debugging());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Bad thing."});
}

// Open panes close in a fixed order; then every pane open before or recorded as closed reopens in
// the same order, except stdio, and the stopped state is applied last.
TEST_F(MainWindowCoreTest, ArrangeDebugWindowsClosesAndReopensPanesInOrder) {
  world.open = {DebugPane::Stack, DebugPane::Watch, DebugPane::Stdio, DebugPane::Register};
  world.records = {DebugPane::Dump, DebugPane::Assembly};
  world.programFrame = true;
  core.ArrangeDebugWindows(RunState::Stopped);
  EXPECT_EQ(world.Take(),
            (std::vector<std::string>{"timer on", "mode 0", "mark off", "link 0", // the timer re-applies the old state
                                      "close watch", "close stdio", "close register", "close stack", "debug mode",
                                      // stdio is not reopened
                                      "reopen watch", "reopen assembly", "reopen dump", "reopen register",
                                      "reopen stack", "mode 1", "link 2"}));
}

// On TCP/IP, leaving debugging disconnects, closes the open panes while recording them, discards
// breakpoints and restores and forgets the program frame before the not-debugging state is
// applied.
TEST_F(MainWindowCoreTest, LeavingDebuggingRestoresTheProgramFrame) {
  world.programFrame = true;
  world.tcp = true;
  core.ArrangeDebugWindows(RunState::Running);
  world.open = {DebugPane::Assembly};
  world.Take();
  core.ArrangeDebugWindows(RunState::NotDebugging);
  EXPECT_EQ(world.Take(),
            (std::vector<std::string>{"mark off", "priority -1", "timer off", "mode 3", "link 3", "disconnect",
                                      "mode 3", "link 3", "close assembly", "discard breakpoints", "clear colours",
                                      "restore program frame", "forget program frame", "clear colours", "mode 0",
                                      "mark off", "link 0"}));
  // The closed pane stays recorded, so the next debugging session reopens it.
  EXPECT_TRUE(world.records.count(DebugPane::Assembly));
  // A second end of debugging has no program to restore.
  core.ArrangeDebugWindows(RunState::NotDebugging);
  std::vector<std::string> log = world.Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "discard breakpoints"), 0);
}

// While an offline compile is active, leaving debugging keeps the TCP/IP link.
TEST_F(MainWindowCoreTest, AnOfflineCompileKeepsTheTcpConnection) {
  world.tcp = true;
  world.offline = true;
  core.ArrangeDebugWindows(RunState::NotDebugging);
  std::vector<std::string> log = world.Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "disconnect"), 0);
}

// What a run-control command asks of the board and the poll timer, apart
// from the run-state bookkeeping around it.
std::vector<std::string> BoardTalk(const std::vector<std::string> &log) {
  // Mode, link, mark and window entries are dropped, leaving the board calls, the timer and the
  // compile.
  static const std::set<std::string> kept = {"timer on",     "timer off",   "reset",     "start",
                                             "stop program", "step over",   "step into", "toggle interrupts",
                                             "refresh",      "disassembly", "poll",      "compile"};
  std::vector<std::string> talk;
  for (const std::string &entry : log)
    if (kept.count(entry))
      talk.push_back(entry);
  return talk;
}

// With the timer running, a board command is bracketed by timer off and timer on; run starts the
// timer, run without polling stops it, and run from not debugging first needs a compile worker
// that leaves the program stopped.
TEST_F(MainWindowCoreTest, RunControlCommandsPauseThePollTimerAroundTheBoard) {
  enum class Compile { None, LeavesStopped, Fails };
  struct Case {
    const char *name;
    RunState before;
    bool timer, tcp;
    Compile compile;
    void (MainWindowCore::*command)();
    std::vector<std::string> talk;
    RunState after;
  };
  using C = MainWindowCore;
  // Short names keep each case to a line or two.
  const RunState N = RunState::NotDebugging, S = RunState::Stopped, R = RunState::Running;
  // A case a line, or two where it is long.
  // clang-format off
  const Case cases[] = {
      {"reset refreshes the panes", S, true, false, Compile::None, &C::ResetCommand,
       {"timer off", "reset", "refresh", "timer on"}, S},
      {"run while stopped starts polling", S, false, false, Compile::None, &C::RunCommand, {"timer on", "start"}, S},
      {"run while running does nothing", R, true, false, Compile::None, &C::RunCommand, {}, R},
      {"run without the compile worker", N, false, false, Compile::None, &C::RunCommand, {}, N},
      {"run compiles and loads first", N, false, false, Compile::LeavesStopped, &C::RunCommand,
       {"compile", "timer on", "start"}, S},
      {"run on TCP/IP asks the board once", N, false, true, Compile::LeavesStopped, &C::RunCommand,
       {"compile", "timer on", "start", "poll"}, S},
      {"run after a failed compile", N, false, false, Compile::Fails, &C::RunCommand, {"compile"}, N},
      {"run without polling", S, true, false, Compile::None, &C::RunWithoutPollingCommand, {"timer off", "start"}, S},
      {"stop", R, true, false, Compile::None, &C::StopCommand, {"timer off", "stop program", "timer on"}, R},
      {"step over", S, true, false, Compile::None, &C::StepOverCommand, {"timer off", "step over", "timer on"}, S},
      {"step into", S, true, false, Compile::None, &C::StepIntoCommand, {"timer off", "step into", "timer on"}, S},
      {"interrupts", S, true, false, Compile::None, &C::ToggleInterruptsCommand,
       {"timer off", "toggle interrupts", "timer on"}, S},
      {"panes shown anew", S, true, false, Compile::None, &C::RefreshPanesCommand,
       {"timer off", "refresh", "timer on"}, S},
      {"disassembly listed anew", S, true, false, Compile::None, &C::RedisplayDisassemblyCommand,
       {"timer off", "disassembly", "timer on"}, S},
      {"disassembly listed anew while running", R, true, false, Compile::None, &C::RedisplayDisassemblyCommand,
       {"timer off", "disassembly", "timer on"}, R},
  };
  // clang-format on
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    core.ArrangeDebugWindows(c.before);
    if (c.timer)
      core.StartPollTimer();
    else
      core.StopPollTimer();
    world.tcp = c.tcp;
    // Cleared in every case, so a None row runs without a worker from an earlier row.
    core.compileProgram = nullptr;
    if (c.compile != Compile::None)
      core.compileProgram = [this, &c] {
        world.Log("compile");
        if (c.compile == Compile::LeavesStopped)
          core.ArrangeDebugWindows(RunState::Stopped);
      };
    world.Take();
    (core.*c.command)();
    EXPECT_EQ(BoardTalk(world.Take()), c.talk);
    // The engine's own stop or start reports come through the interface;
    // the commands leave the state as the engine left it.
    EXPECT_EQ(core.State(), c.after);
  }
}

// The engine pumps the interface while it waits for the board; a poll tick
// let through there would start a second conversation inside the first.
TEST_F(MainWindowCoreTest, NoPollTickGetsInsideABoardConversation) {
  // during points at the World hook run inside the command's board call.
  struct Case {
    const char *name;
    void (MainWindowCore::*command)();
    std::function<void()> *during;
  };
  const Case cases[] = {{"reset", &MainWindowCore::ResetCommand, &world.onReset},
                        {"step over", &MainWindowCore::StepOverCommand, &world.onStep}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    core.ArrangeDebugWindows(RunState::Stopped);
    *c.during = [this] { core.PollTick(); };
    world.Take();
    (core.*c.command)();
    std::vector<std::string> log = world.Take();
    // The command must keep the poll from running inside its board call.
    EXPECT_EQ(std::count(log.begin(), log.end(), "poll"), 0);
    *c.during = nullptr;
  }
}

// The step command turns the timer off around the board call; once its failure ends debugging, the
// timer must stay off.
TEST_F(MainWindowCoreTest, AFailedStepEndsDebuggingWithThePollTimerStopped) {
  core.ArrangeDebugWindows(RunState::Stopped);
  world.onStep = [] { throw xErr(4000, "t", 1); };
  world.Take();
  core.RunGuarded([this] { core.StepOverCommand(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Bad thing."});
  EXPECT_FALSE(core.Debugging());
  EXPECT_FALSE(world.timer);
}

// Each row flips only the inputs its rule needs away from the defaults; the rows that switch off
// linkSerial or optionA to disable a command show that both are on by default.
TEST(MainWindowEnablers, OneRowPerRule) {
  using S = RunState;
  struct Case {
    const char *name;
    uint16_t id;
    EnableInputs in;
    bool enabled;
  };
  const EnableInputs idle{};
  // Applies a change to default inputs and returns them, so a row shows only what differs from
  // idle.
  auto with = [](std::function<void(EnableInputs &)> f) {
    EnableInputs in;
    f(in);
    return in;
  };
  const Case cases[] = {
      {"leave debugging needs the program frame", cmd::kLeaveDebugging, idle, false},
      {"leave debugging after the debugging ended", cmd::kLeaveDebugging, with([](auto &i) { i.programFrame = true; }),
       false},
      {"leave debugging", cmd::kLeaveDebugging, with([](auto &i) { i.programFrame = true, i.runState = S::Stopped; }),
       true},
      {"close the port while none is open", cmd::kClosePort, idle, false},
      {"close the open port", cmd::kClosePort, with([](auto &i) { i.serialPortOpen = true; }), true},
      {"close the port over TCP/IP", cmd::kClosePort,
       with([](auto &i) { i.serialPortOpen = true, i.linkSerial = false; }), false},
      {"next message needs the message window", cmd::kNextMessage, idle, false},
      {"previous message", cmd::kPreviousMessage, with([](auto &i) { i.messageWindowOpen = true; }), true},
      {"compile needs an editor", cmd::kCompile, idle, false},
      {"compile", cmd::kCompile, with([](auto &i) { i.editorOpen = true; }), true},
      {"compile: target unreachable", cmd::kCompile, with([](auto &i) { i.editorOpen = i.targetUnreachable = true; }),
       false},
      {"compile and load over TCP/IP", cmd::kCompileLoad,
       with([](auto &i) { i.editorOpen = true, i.linkSerial = false; }), false},
      {"compile and load", cmd::kCompileLoad, with([](auto &i) { i.editorOpen = true; }), true},
      {"rti file: unreachable", cmd::kSaveRti, with([](auto &i) { i.targetUnreachable = true; }), false},
      {"rti file", cmd::kSaveRti, idle, true},
      {"load step over TCP/IP", cmd::kLoadStep2, with([](auto &i) { i.linkSerial = false; }), false},
      {"load step", cmd::kLoadStep, idle, true},
      {"run", cmd::kRun, with([](auto &i) { i.editorOpen = true; }), true},
      {"run: loaded without debugger", cmd::kRun, with([](auto &i) { i.editorOpen = true, i.downloadState = 2; }),
       false},
      {"run: option A off", cmd::kRun, with([](auto &i) { i.editorOpen = true, i.optionA = false; }), false},
      {"checked run always", cmd::kRunChecked, idle, true},
      {"run without polling while stopped", cmd::kRunNoPoll,
       with([](auto &i) { i.editorOpen = true, i.runState = S::Stopped; }), true},
      {"run without polling while running", cmd::kRunNoPoll,
       with([](auto &i) { i.editorOpen = true, i.runState = S::Running; }), false},
      {"step while stopped", cmd::kStepOver, with([](auto &i) { i.runState = S::Stopped; }), true},
      {"step while running", cmd::kStepInto, with([](auto &i) { i.runState = S::Running; }), false},
      {"stop while running", cmd::kStop, with([](auto &i) { i.runState = S::Running; }), true},
      {"stop while stopped", cmd::kStop, with([](auto &i) { i.runState = S::Stopped; }), false},
      {"polling toggle while debugging", cmd::kTogglePolling, with([](auto &i) { i.runState = S::Running; }), true},
      {"register window not debugging", cmd::kToggleRegisters, idle, false},
      {"dump dialog after a changed compile", cmd::kDumpDialog, with([](auto &i) { i.compileChanged = true; }), false},
      {"dump dialog after a run-only load", cmd::kDasmDialog,
       with([](auto &i) { i.compileChanged = true, i.downloadState = 2; }), true},
      {"cascade without children", cmd::kCascade, idle, false},
      {"arrange icons", cmd::kArrangeIcons, with([](auto &i) { i.childWindows = true; }), true},
      {"options always", cmd::kTargetOptions, idle, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MainWindowEnabled(c.id, c.in), c.enabled);
  }
  // Not the main window's.
  EXPECT_FALSE(MainWindowEnabled(cmd::kCut, idle));
  EXPECT_FALSE(MainWindowEnabled(cmd::kAbout, idle));
}

} // namespace
} // namespace tsw
