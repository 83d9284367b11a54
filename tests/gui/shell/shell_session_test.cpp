/*
 * Drives the main window through a debug session on a simulated CPU whose `script` chooses where
 * each resume stops, and checks the program counter, run state, poll timer and editor caret after
 * each command. Each test first pokes code bytes and records statements with the fake products, so
 * that addresses map to source lines. It then opens the port and connects. The third test reaches
 * the board through an editor's own command table rather than the window's.
 */
#include "gui/shell_debug_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "debugger/debug_fake_board.h"
#include "debugger/debug_fake_products.h"
#include "debugger/debugengine.h"
#include "debugger/debuglink_adapter.h"
#include "gui/editor/source_editor.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/debug_ui.h"
#include "gui/shell/editor_breakpoints.h"
#include "gui/shell/main_window.h"
#include "gui/shell/shell_state.h"

namespace tsw::testing {
namespace {

// The IDE debugging on the board, with the editors' placeholders: the
// compiler cannot yet compile a program's statements to a board.
using ShellSession = ShellDebugSession<PlaceholderEditorFactory>;

TEST_F(ShellSession, RunStopsAtABreakpointAndStepsOverTheNextStatement) {
  // Statements start at 0x4100, 0x4103, 0x4106 and 0x4108; the one at 0x4106 carries no kDebugHook
  // byte.
  cpu.Poke(0x4100, {kDebugHook, 0x3E, 0x01});
  cpu.Poke(0x4103, {kDebugHook, 0x3E, 0x02});
  cpu.Poke(0x4106, {0x3E, 0x03});
  cpu.Poke(0x4108, {kDebugHook, 0x18, 0xFD});
  const std::string source = dir.Write("main.c", "a = 1;\nb = 2;\nc = 3;\nfor (;;);\n");
  const uint16_t statements[] = {0x4100, 0x4103, 0x4106, 0x4108};
  for (uint16_t line = 1; line <= 4; ++line)
    products.AddStatement(MakeAddr24(0, statements[line - 1]), source, line, 5);
  // A copy of memory from 0x3000 up, taken before any breakpoint; once the breakpoint is toggled
  // off, memory must match it byte for byte.
  const std::vector<uint8_t> loaded(cpu.Memory().begin() + 0x3000, cpu.Memory().end());
  // The reset stops at the first statement; the run steps off its hook and
  // stops at the breakpoint; the step over from the breakpoint takes two
  // resumes to the next statement.
  std::vector<uint16_t> stops = {0x4100, 0x4101, 0x4106, 0x4108, 0x4108};
  // Called once per resume: the n-th call returns the n-th entry of `stops`, and once the list is
  // used up it returns no stop.
  cpu.script = [&, n = size_t(0)](const TargetRegisterFrame &, DebugFakeBoard &) mutable {
    std::optional<DebugFakeBoard::Stop> stop;
    if (n < stops.size())
      stop = DebugFakeBoard::Stop{stops[n], 0, {}, {}};
    ++n;
    return stop;
  };
  Open();
  TargetConnect();
  // Where a compile and load to the board leaves the IDE.
  window.Core().ArrangeDebugWindows(RunState::Stopped);
  Command(cmd::kReset);
  EXPECT_EQ(ProgramFrame().pc, 0x4100);
  ToggleBreakpoint(MakeAddr24(0, 0x4106), kTrapRst20);

  // Run only starts the poll timer; the stop is seen after a PollTick.
  Command(cmd::kRun);
  EXPECT_EQ(window.Core().State(), RunState::Running);
  EXPECT_TRUE(window.PollTimerRunning());
  window.Core().PollTick();
  EXPECT_EQ(window.Core().State(), RunState::Stopped);
  EXPECT_EQ(ProgramFrame().pc, 0x4106);
  // The stop opened the program's file and put the caret on the statement.
  EXPECT_EQ(ui.ActiveEditorCaret(), std::make_optional(std::make_pair(source, MakeTextPosition(2, 4))));

  Command(cmd::kStepOver);
  EXPECT_TRUE(window.PollTimerRunning()) << "polling again after the step";
  window.Core().PollTick();
  EXPECT_EQ(window.Core().State(), RunState::Stopped);
  EXPECT_EQ(ProgramFrame().pc, 0x4108);
  EXPECT_EQ(ui.ActiveEditorCaret(), std::make_optional(std::make_pair(source, MakeTextPosition(3, 4))));
  EXPECT_EQ(Shell().editorFrames.Frames().size(), 1u) << "one editor for the file";

  ToggleBreakpoint(MakeAddr24(0, 0x4106), kTrapRst20);
  EXPECT_TRUE(std::vector<uint8_t>(cpu.Memory().begin() + 0x3000, cpu.Memory().end()) == loaded);
  EXPECT_TRUE(notifier.boxes.empty());
}

TEST_F(ShellSession, ClosePortLetsGoOfTheSerialPort) {
  Open();
  ASSERT_TRUE(IsSerialPortOpen());
  Command(cmd::kClosePort);
  EXPECT_FALSE(IsSerialPortOpen());
  EXPECT_TRUE(port.closed);
}

TEST_F(ShellSession, TheEditorsBreakpointCommandsPlantOnTheStatementUnderTheCaret) {
  cpu.Poke(0x4100, {kDebugHook, 0x3E, 0x01});
  cpu.Poke(0x4103, {kDebugHook, 0x3E, 0x02});
  const std::string source = dir.Write("main.c", "a = 1;\nb = 2;\n");
  products.AddStatement(MakeAddr24(0, 0x4100), source, 1, 1);
  products.AddStatement(MakeAddr24(0, 0x4103), source, 2, 1);
  ShellBreakpoints breakpoints;
  cTextEdit edit(source, EditorEnvironment{.breakpoints = &breakpoints});
  edit.SetCaret(1, 0);
  const CommandHandlers &commands = edit.EditWidget()->OwnCommands();
  Open();
  TargetConnect();
  window.Core().ArrangeDebugWindows(RunState::Stopped);

  struct Case {
    const char *name;
    bool attached;
    uint16_t id;
    bool enabled;
    uint8_t byteAfter;
  };
  const Case cases[] = {
      {"before the main window exists", false, cmd::kBreakpoint20, false, kDebugHook},
      {"a restart 20 breakpoint", true, cmd::kBreakpoint20, true, kTrapRst20},
      {"toggled off again", true, cmd::kBreakpoint20, true, kDebugHook},
      {"a restart 18 breakpoint", true, cmd::kBreakpoint18, true, kTrapRst18},
      {"and off", true, cmd::kBreakpoint18, true, kDebugHook},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared on every round so that each case's attachment comes from its own flag alone.
    breakpoints.window = nullptr;
    if (c.attached)
      breakpoints.window = [this] { return &window; };
    const CommandHandlers::Entry *entry = commands.Find(c.id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->enabler(), c.enabled);
    if (c.enabled)
      entry->worker();
    EXPECT_EQ(cpu.Memory()[0x4103], c.byteAfter);
    EXPECT_EQ(cpu.Memory()[0x4100], kDebugHook) << "only the caret's statement";
    EXPECT_TRUE(window.PollTimerRunning()) << "polling again after the exchange";
  }
  EXPECT_TRUE(notifier.boxes.empty());
}

} // namespace
} // namespace tsw::testing
