/*
 * Drives the whole IDE through its real menu actions, dialogs and keys. The tests check that the
 * editor commands are enabled whenever an editor is the current child, however it got there, and
 * that the status bar follows the current editor's modified state. They also check that Ctrl+F4
 * closes a debugger pane as well as an editor. DisabledEditorCommands refreshes the command states
 * before reading them, so each check sees the child that is current at that moment. CurrentShows
 * says whether that child is an editor showing a given file.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/status_bar.h"

namespace tsw {
namespace {

using CommandStates = testing::Ide;

// What the File and Edit menus and the tool bar offer for the editor that
// is current.
constexpr uint16_t kEditorCommands[] = {cmd::kSaveAs,   cmd::kClose, cmd::kPrint, cmd::kPrintPreview, cmd::kCut,
                                        cmd::kCopy,     cmd::kPaste, cmd::kFind,  cmd::kReplace,      cmd::kFindNext,
                                        cmd::kGotoLine, cmd::kUndo,  cmd::kRedo};

// The editor commands the menus would show disabled now.
std::vector<uint16_t> DisabledEditorCommands(cMainFrame &frame) {
  // Refreshed first, so the enabled flags match the current child and not an earlier update.
  frame.UpdateCommandStates();
  std::vector<uint16_t> disabled;
  for (uint16_t id : kEditorCommands)
    if (!frame.Action(id)->isEnabled())
      disabled.push_back(id);
  return disabled;
}

bool CurrentShows(const cMainWindow &area, const std::string &file) {
  // The cast gives null when there is no current child or when it is a pane frame, so both count
  // as not showing the file.
  auto *frame = dynamic_cast<cEditFrame *>(area.currentSubWindow());
  return frame && frame->View()->ShowsFile(file);
}

// Every road by which an editor becomes the current child leaves its
// commands enabled at once, wherever the keyboard focus went on the way.
TEST_F(CommandStates, EditorCommandsFollowTheCurrentEditorHoweverItBecameCurrent) {
  const std::string a = sources.Write("a.c", "main()\n{\n}\n");
  const std::string b = sources.Write("b.c", "int b;\n");
  Run({}, [&](tswApp &app) {
    cMainFrame &frame = *app.MainFrame();
    cMainWindow &area = *app.MainClient();
    // With no child at all, every editor command must start disabled.
    area.closeAllSubWindows();
    EXPECT_EQ(DisabledEditorCommands(frame).size(), std::size(kEditorCommands)) << "no child, no editor commands";

    frame.Action(cmd::kNew)->trigger();
    EXPECT_NE(dynamic_cast<cEditFrame *>(area.currentSubWindow()), nullptr);
    EXPECT_EQ(DisabledEditorCommands(frame), std::vector<uint16_t>{}) << "new";

    // The handler runs on the next dialog shown: it selects a.c and accepts, just as the user
    // would.
    testing::NextDialog choose([&](QDialog &dialog) {
      auto &files = dynamic_cast<QFileDialog &>(dialog);
      files.selectFile(QString::fromStdString(a));
      QMetaObject::invokeMethod(&files, "accept");
    });
    frame.Action(cmd::kOpen)->trigger();
    ASSERT_TRUE(choose.shown);
    EXPECT_TRUE(CurrentShows(area, a));
    EXPECT_EQ(DisabledEditorCommands(frame), std::vector<uint16_t>{}) << "open";

    frame.Action(cmd::kClose)->trigger();
    // Lets the close finish before checking that a.c is gone.
    QApplication::processEvents();
    ASSERT_FALSE(CurrentShows(area, a));
    // The first recent entry is a.c, which the close has just recorded, so triggering it reopens
    // a.c.
    frame.Action(cmd::kRecentFirst)->trigger();
    EXPECT_TRUE(CurrentShows(area, a));
    EXPECT_EQ(DisabledEditorCommands(frame), std::vector<uint16_t>{}) << "recent";

    area.OpenFile(b);
    QMenu *windows = frame.WindowMenu();
    ASSERT_NE(windows, nullptr);
    // Emitting aboutToShow makes the menu list the open children, as it does before it opens.
    emit windows->aboutToShow();
    QAction *listed = nullptr;
    for (QAction *item : windows->actions())
      if (item->text().endsWith(QString::fromStdString(a)))
        listed = item;
    ASSERT_NE(listed, nullptr) << "the window menu lists the open children";
    listed->trigger();
    EXPECT_TRUE(CurrentShows(area, a));
    EXPECT_EQ(DisabledEditorCommands(frame), std::vector<uint16_t>{}) << "window menu";

    // Each of these commands opens a dialog. The current editor and its commands must be unchanged
    // after the dialog goes.
    for (uint16_t id :
         {cmd::kGotoLine, cmd::kFind, cmd::kReplace, cmd::kFunctionHelp, cmd::kEditorOptions, cmd::kCompilerOptions,
          cmd::kDebuggerOptions, cmd::kMemoryMap, cmd::kRootMap, cmd::kReservedMemory, cmd::kTargetOptions,
          cmd::kDisplayOptions, cmd::kInformation, cmd::kDasmDialog, cmd::kAbout, cmd::kTips}) {
      SCOPED_TRACE(id);
      // The handler leaves the dialog untouched; the test only needs it to have been shown.
      testing::NextDialog cancel([](QDialog &) {});
      frame.Action(id)->trigger();
      EXPECT_TRUE(cancel.shown);
      EXPECT_TRUE(CurrentShows(area, a));
      EXPECT_EQ(DisabledEditorCommands(frame), std::vector<uint16_t>{});
    }
    // Save follows the current editor's modified state.
    frame.UpdateCommandStates();
    // a.c was just reopened and is unmodified, so Save is disabled.
    EXPECT_FALSE(frame.Action(cmd::kSave)->isEnabled());
    // Typing into the editor's own widget modifies the document, which must enable Save.
    QTest::keyClicks(dynamic_cast<cEditFrame *>(area.currentSubWindow())->View()->Widget(), "x");
    frame.UpdateCommandStates();
    EXPECT_TRUE(frame.Action(cmd::kSave)->isEnabled());
  });
}

// A menu command changes the current editor's document wherever the focus
// is, and the status bar shows that document's state, not another's.
TEST_F(CommandStates, TheStatusBarShowsTheCurrentEditorsModifiedStateAfterAMenuEdit) {
  const std::string a = sources.Write("a.c", "int a;\n"), b = sources.Write("b.c", "int b;\n");
  Run({a}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    const StatusBarModel &bar = app.MainFrame()->StatusBar()->Model();
    // A non-empty clipboard is needed for the paste to change the document.
    QApplication::clipboard()->setText("x");
    // Dispatching through the router reaches the current editor without the keyboard focus being
    // on it.
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kPaste));
    QApplication::processEvents();
    EXPECT_EQ(bar.Text(StatusField::Modified), "Modified");
    QMdiSubWindow *first = area.currentSubWindow();
    area.OpenFile(b);
    QApplication::processEvents();
    // b.c was just opened unmodified, so the field must be empty, not a.c's state.
    EXPECT_EQ(bar.Text(StatusField::Modified), "") << "the other editor's own state";
    area.BringToFront(first);
    EXPECT_EQ(bar.Text(StatusField::Modified), "Modified");
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kUndo));
    QApplication::processEvents();
    // Undoing the paste brings the text back to what is on disk, which clears the field.
    EXPECT_EQ(bar.Text(StatusField::Modified), "") << "undone to the text on disk";
  });
}

// Ctrl+F4 and File > Close close whatever child is current: an editor or a
// debugger pane.
TEST_F(CommandStates, CloseClosesTheCurrentChildAPaneToo) {
  const std::string a = sources.Write("a.c", "main()\n{\n}\n");
  Run({a}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    // Showing the Watch pane and bringing it to the front makes a pane the current child.
    area.BringToFront(area.ShowPane(DebugPane::Watch));
    app.MainFrame()->activateWindow();
    // Key clicks reach the shortcut only once the main window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    QTest::keyClick(app.MainFrame(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(area.PaneFrame(DebugPane::Watch), nullptr);
    // With the pane gone, the editor for a.c is current again.
    ASSERT_TRUE(CurrentShows(area, a));
    QTest::keyClick(app.MainFrame(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
    // The second Ctrl+F4 closes that editor, leaving the editor-frame list empty.
    EXPECT_TRUE(Shell().editorFrames.Empty());
  });
}

} // namespace
} // namespace tsw
