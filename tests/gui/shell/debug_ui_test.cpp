/*
 * Tests ShellDebugUi, the adapter between the debugger and the main window. A RecordingEngine logs
 * the board calls that the window's debugger commands make, and the notifier and please-wait fakes
 * record boxes and progress. The fixture builds the window from the engine, the compile control,
 * the settings and a placeholder editor factory, and ui wraps that window. Members are built in
 * declaration order, so everything the window uses exists before it, and the window exists before
 * ui. The tests cover the command enablers and workers for each run state, the run-state mapping,
 * finding editors for stop positions, and the message and please-wait routes.
 */
#include "gui/shell/debug_ui.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gui/qt_fixture.h"
#include "gui/settings_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/settings.h"
#include "gui/shell/shell_state.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

// The board as far as the main window's commands reach it.
class RecordingEngine : public DebugEngine {
public:
  bool LinkIsTcp() const override { return false; }
  void SetLinkRunState(int) override {}
  void PollTargetStatus() override { calls.push_back("poll"); }
  void KeepLinkAlive() override { calls.push_back("keep alive"); }
  void OpenSerialPort() override {}
  void DisconnectTcp() override {}
  void DiscardBreakpointMarkers() override {}
  void ResetProgram() override { calls.push_back("reset"); }
  void StartProgram() override { calls.push_back("start"); }
  void StopProgram() override { calls.push_back("stop"); }
  void StepOver() override { calls.push_back("step over"); }
  void StepInto() override { calls.push_back("step into"); }
  void ToggleInterrupts() override { calls.push_back("interrupts"); }
  void RefreshPanes() override { calls.push_back("refresh"); }
  void RedisplayDisassembly() override { calls.push_back("disassembly"); }
  std::vector<std::string> calls;
};

class ShellDebugUiTest : public testing::QtSuite {
protected:
  void SetUp() override {
    ResetShellState();
    plat::SetNotifier(&notifier);
    pleaseWait.openMarksBusy = false;
    plat::SetPleaseWait(&pleaseWait);
    window.resize(900, 600);
    window.show();
  }
  void TearDown() override {
    plat::SetPleaseWait(nullptr);
    plat::SetNotifier(nullptr);
    ResetShellState();
  }

  testing::ConfigHome home;
  testing::TempDir sources;
  testing::InstalledTexts texts{{{5000, "Tessel C"}, {730, "Compiling"}}};
  plat::RecordingNotifier notifier;
  testing::RecordingPleaseWait pleaseWait;
  Settings settings{"7.06P", "/nowhere/"};
  RecordingEngine engine;
  CompileDriverControl compiler;
  PlaceholderEditorFactory editors;
  cMainWindow window{engine, compiler, settings, editors};
  ShellDebugUi ui{window};
};

TEST_F(ShellDebugUiTest, DebuggerCommandsAreEnabledByTheRunStateAndReachTheEngine) {
  struct Command {
    uint16_t id;
    // Stop has no call here, because it is disabled when stopped and is tested on its own while
    // running.
    const char *call; // what the worker asks of the board when stopped
  };
  const Command commands[] = {
      {cmd::kReset, "reset"},        {cmd::kRun, "start"},           {cmd::kRunNoPoll, "start"},
      {cmd::kStop, nullptr},         {cmd::kStepOver, "step over"},  {cmd::kStepInto, "step into"},
      {cmd::kToggleInterrupts, "interrupts"},
  };
  struct Row {
    RunState state;
    std::map<uint16_t, bool> enabled;
  };
  // The expected enabler result for every debugger command in each run state.
  const Row rows[] = {
      // Without the compile worker there is nothing to run yet.
      {RunState::NotDebugging,
       {{cmd::kReset, false}, {cmd::kRun, false}, {cmd::kRunNoPoll, false}, {cmd::kStop, false},
        {cmd::kStepOver, false}, {cmd::kStepInto, false}, {cmd::kToggleInterrupts, false}}},
      {RunState::Stopped,
       {{cmd::kReset, true}, {cmd::kRun, true}, {cmd::kRunNoPoll, true}, {cmd::kStop, false},
        {cmd::kStepOver, true}, {cmd::kStepInto, true}, {cmd::kToggleInterrupts, true}}},
      {RunState::Running,
       {{cmd::kReset, false}, {cmd::kRun, true}, {cmd::kRunNoPoll, false}, {cmd::kStop, true},
        {cmd::kStepOver, false}, {cmd::kStepInto, false}, {cmd::kToggleInterrupts, false}}},
  };
  // Run needs a program to run.
  window.OpenFile(sources.Write("a.c", "main(){}\n"));
  for (const Row &row : rows) {
    window.Core().SetRunState(row.state);
    for (const Command &c : commands) {
      SCOPED_TRACE(std::to_string(int(row.state)) + " " + std::to_string(c.id));
      const CommandHandlers::Entry *entry = window.Commands().Find(c.id);
      ASSERT_NE(entry, nullptr);
      // Every command has a worker even when the state leaves it disabled.
      ASSERT_TRUE(entry->worker);
      EXPECT_EQ(entry->enabler(), row.enabled.at(c.id));
    }
  }
  window.Core().SetRunState(RunState::NotDebugging);
  // Once a compile step is set, Run is enabled even while not debugging.
  window.Core().compileProgram = [] {};
  EXPECT_TRUE(window.Commands().Find(cmd::kRun)->enabler()) << "run compiles and loads first";
  // Cleared so the workers below do not compile.
  window.Core().compileProgram = nullptr;
  for (const Command &c : commands) {
    if (!c.call)
      continue;
    SCOPED_TRACE(c.id);
    window.Core().SetRunState(RunState::Stopped);
    engine.calls.clear();
    window.Commands().Find(c.id)->worker();
    // Only the first call is checked, because a worker may make further calls after it.
    EXPECT_EQ(engine.calls.front(), c.call);
  }
  window.Core().SetRunState(RunState::Running);
  engine.calls.clear();
  window.Commands().Find(cmd::kStop)->worker();
  // While running, Stop asks the board only to stop.
  EXPECT_EQ(engine.calls, std::vector<std::string>{"stop"});
}

TEST_F(ShellDebugUiTest, TheEnginesRunStateIsTheMainWindows) {
  const std::pair<MainRunState, RunState> cases[] = {{MainRunState::Stopped, RunState::Stopped},
                                                     {MainRunState::Running, RunState::Running},
                                                     {MainRunState::NotDebugging, RunState::NotDebugging}};
  for (const auto &[shown, state] : cases) {
    // Each state shown by the UI maps to the matching state of the window's core.
    ui.SetRunState(shown);
    EXPECT_EQ(window.Core().State(), state);
  }
}

TEST_F(ShellDebugUiTest, StopsFindTheirEditors) {
  const std::string open = sources.Write("open.c", "a\nb\nc\nd\n");
  const std::string closed = sources.Write("closed.c", "x\n");
  cEditFrame *openFrame = window.OpenFile(open);
  // An empty path opens an untitled editor, which becomes the active child.
  cEditFrame *other = window.OpenFile(std::nullopt);
  ASSERT_EQ(window.activeSubWindow(), other);
  // The active editor is the untitled one, so the caret it reports is not in open.c.
  EXPECT_FALSE(ui.ActiveEditorCaret()->first == open);

  struct Case {
    const char *name;
    std::string file;
    bool found;
    size_t frames; // editor frames afterwards
  };
  // Opening a file not yet open adds a frame, and an unreadable file adds none.
  const Case cases[] = {
      {"an open file is brought up", open, true, 2},
      {"a file not open yet is opened", closed, true, 3},
      {"a file that cannot be read is none, without a box", sources / "gone.c", false, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui.OpenEditor(c.file), c.found);
    EXPECT_EQ(Shell().editorFrames.Frames().size(), c.frames);
    if (c.found) {
      EXPECT_EQ(ui.ActiveEditorCaret()->first, c.file);
    }
  }
  // Even the unreadable file produced no box.
  EXPECT_TRUE(notifier.boxes.empty());

  ui.SetEditorCursor(open, MakeTextPosition(2, 1));
  // The caret set through the UI is read back from the editor's own view.
  EXPECT_EQ(openFrame->View()->Caret(), MakeTextPosition(2, 1));
  ui.BringEditorToTop(open);
  // Bringing the editor to the top makes it the window's active child again.
  EXPECT_EQ(window.activeSubWindow(), openFrame);
  auto caret = ui.ActiveEditorCaret();
  ASSERT_TRUE(caret);
  EXPECT_EQ(*caret, std::make_pair(open, MakeTextPosition(2, 1)));
  // closed.c was opened by the second case, so it now has an editor.
  EXPECT_TRUE(ui.HasEditor(closed));
  EXPECT_FALSE(ui.HasEditor(sources / "gone.c"));
}

TEST_F(ShellDebugUiTest, BoxesAndThePleaseWaitDialogAreTheShells) {
  ui.ShowMessageBox("Program ended.");
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].title, "Tessel C");
  EXPECT_EQ(notifier.boxes[0].text, "Program ended.");
  // Text 730 was installed as "Compiling", so the dialog opens with a cancel button, shows that
  // text, and then pumps.
  ui.ShowPleaseWait(730);
  ui.Pump();
  EXPECT_EQ(pleaseWait.calls, (std::vector<std::string>{"open cancel", "text Compiling", "pump"}));
  // No debug pane is shown yet: the engine leaves them alone.
  EXPECT_EQ(ui.RegisterPane(), nullptr);
  EXPECT_EQ(ui.AssemblyPane(), nullptr);
  EXPECT_FALSE(ui.IsDumpPaneOpen());
}

} // namespace
} // namespace tsw
