/*
 * Checks how the main window opens editors and manages debug panes, using a fresh window per test
 * built from a placeholder editor factory and a pane maker that hands out recording `Pane`
 * objects. `SetUp` resets the shared shell state, installs a recording notifier, shows the window
 * and installs the pane maker. `TearDown` undoes the notifier and shell state. The tests cover
 * restoring a recent file's saved layout, refusing missing paths, inheriting maximisation, tearing
 * down debugging when the program's editor goes, toggling the register window, and keeping pane
 * records across debug sessions.
 */
#include "gui/shell/main_window.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "foundation/xerr.h"
#include "gui/qt_fixture.h"
#include "gui/settings_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/shell_state.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

// Stands in for a real text pane, with a fixed 8×16 cell and a count of how often `Clear` was
// called, so a test can see that closing debugging wiped it.
class Pane : public TextPane {
public:
  QWidget *Widget() override { return widget; }
  Size CellSize() const override { return {8, 16}; }
  void Clear() override { ++clears; }
  QWidget *widget = new QPlainTextEdit();
  int clears = 0;
};

class MainWindowTest : public testing::QtSuite {
protected:
  void SetUp() override {
    // `Shell()` holds state shared across tests, such as the current program frame and the editor
    // list, so it is reset both before and after each test.
    ResetShellState();
    plat::SetNotifier(&notifier);
    window.resize(900, 600);
    window.show();
    // Every pane the window asks for is kept in `panes`, which owns it, so a test can inspect the
    // panes in creation order.
    window.SetPaneMaker([this](PaneFrameKind) {
      panes.push_back(std::make_unique<Pane>());
      return panes.back().get();
    });
  }
  void TearDown() override {
    // Unhooked before the fixture's `notifier` member is destroyed, so nothing reports into a dead
    // object.
    plat::SetNotifier(nullptr);
    ResetShellState();
  }

  testing::ConfigHome home;
  testing::TempDir sources;
  testing::InstalledTexts texts{{{5023, "Cannot open '%s'."}, {5148, "The directory %s does not exist."}}};
  plat::RecordingNotifier notifier;
  Settings settings{"7.06P", "/nowhere/"};
  BoardEngine engine{settings};
  CompileDriverControl compiler;
  PlaceholderEditorFactory editors;
  std::vector<std::unique_ptr<Pane>> panes;
  // Declared last so that it is built after the engine, compiler, settings and factory it takes by
  // reference, and destroyed before them.
  cMainWindow window{engine, compiler, settings, editors};
};

TEST_F(MainWindowTest, OpeningAListedFileRestoresItAndTakesItOffTheList) {
  std::string listed = sources.Write("a.c", "x\n"), other = sources.Write("b.c", "y\n");
  RecentFiles &recent = settings.recentFiles;
  RecentFileRecord *record = recent.GetRecord(*recent.Add(listed));
  *record = {listed, 40, 50, 300, 200, 0, 7, 12, 3};
  cEditFrame *frame = window.OpenFile(listed);
  EXPECT_EQ(frame->geometry(), QRect(40, 50, 300, 200));
  EXPECT_EQ(frame->View()->TopLine(), 7);
  // The caret packs the line in the upper 16 bits and the column in the lower: `(12 << 16) | 3` is
  // 786435.
  EXPECT_EQ(frame->View()->Caret(), (12u << 16) | 3);
  EXPECT_EQ(recent.Count(), 0);
  // A file with no record on the list opens with the caret at zero.
  cEditFrame *fresh = window.OpenFile(other);
  EXPECT_EQ(fresh->View()->Caret(), 0u);
}

TEST_F(MainWindowTest, OpenFileRefusesMissingDirectoriesAndFiles) {
  try {
    // The missing directory is reported rather than the missing file, and the error names the
    // directory.
    window.OpenFile(sources / "gone/a.c");
    FAIL();
  } catch (const xFileOpen &error) {
    EXPECT_EQ(error.Message(), kMsgNoDirectory);
    EXPECT_EQ(error.FileName(), sources / "gone");
  }
  EXPECT_THROW(window.OpenFile(sources / "none.c"), xFileOpen);
  // Neither failed open leaves a child frame behind.
  EXPECT_TRUE(window.subWindowList().isEmpty());
}

TEST_F(MainWindowTest, WithTheActiveChildMaximisedANewEditorIsMaximisedToo) {
  cEditFrame *first = window.OpenFile(std::nullopt);
  first->showMaximized();
  cEditFrame *second = window.OpenFile(std::nullopt);
  EXPECT_TRUE(second->isMaximized());
}

TEST_F(MainWindowTest, ClosingTheProgramsEditorEndsDebuggingAndClosesTheMessageWindow) {
  cEditFrame *program = window.OpenFile(std::nullopt);
  Shell().currentProgramFrame = program;
  window.Core().ArrangeDebugWindows(RunState::Stopped);
  ASSERT_NE(window.ShowMessageWindow(), nullptr);
  // Deleting the frame directly must end debugging, close the message window and clear the first
  // pane created exactly once.
  delete program;
  EXPECT_FALSE(window.Core().Debugging());
  EXPECT_EQ(window.MessageFrame(), nullptr);
  EXPECT_EQ(panes.front()->clears, 1);
}

TEST_F(MainWindowTest, RegisterWindowToggles) {
  int fills = 0;
  // Counts only the openings of the register pane.
  window.paneOpened = [&](DebugPane pane, TextPane &) { fills += pane == DebugPane::Register; };
  window.Core().SetRunState(RunState::Stopped);
  window.Commands().Find(cmd::kToggleRegisters)->worker();
  EXPECT_NE(window.PaneFrame(DebugPane::Register), nullptr);
  window.Commands().Find(cmd::kToggleRegisters)->worker();
  EXPECT_EQ(window.PaneFrame(DebugPane::Register), nullptr);
  // Closing through the toggle marks the pane's record as not open, unlike leaving debugging
  // below.
  EXPECT_FALSE(window.PaneRecord(DebugPane::Register).open);
  window.Commands().Find(cmd::kToggleRegisters)->worker();
  EXPECT_NE(window.PaneFrame(DebugPane::Register), nullptr);
  // Two, because only the two openings fill the pane and closing it does not.
  EXPECT_EQ(fills, 2);
}

TEST_F(MainWindowTest, LeavingDebuggingClosesPanesAndEnteringReopensThem) {
  window.Core().ArrangeDebugWindows(RunState::Stopped);
  window.ShowPane(DebugPane::Stack);
  // Leaving debugging closes the stack frame but its record stays open, and that is what makes it
  // come back when debugging resumes.
  window.Core().ArrangeDebugWindows(RunState::NotDebugging);
  EXPECT_EQ(window.PaneFrame(DebugPane::Stack), nullptr);
  EXPECT_TRUE(window.PaneRecord(DebugPane::Stack).open);
  window.Core().ArrangeDebugWindows(RunState::Stopped);
  EXPECT_NE(window.PaneFrame(DebugPane::Stack), nullptr);
}

} // namespace
} // namespace tsw
