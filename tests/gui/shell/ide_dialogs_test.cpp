#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QDialog>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "gui/help_viewer_fixture.h"
#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"

namespace tsw {
namespace {

using testing::Ide;

// Cancels the modal dialog the next command opens, whichever it is.
void CancelNextDialog(bool &shown) {
  QTimer::singleShot(0, [&shown] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    shown = dialog != nullptr;
    if (dialog)
      dialog->reject();
  });
}

// The workspace holds only editors and panes.
std::vector<std::string> StrayChildren(const QMdiArea &area) {
  std::vector<std::string> stray;
  for (QMdiSubWindow *child : area.subWindowList())
    if (!dynamic_cast<cFrame *>(child))
      stray.push_back(child->windowTitle().toStdString());
  return stray;
}

TEST_F(Ide, EveryMenuDialogLeavesTheWorkspaceAsItWas) {
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  Run({file}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    QWidget *editor = area.subWindowList().front()->widget();
    // Add Watch shows the watch pane before its dialog, and it stays open.
    const qsizetype children = area.subWindowList().size() + 1;
    for (uint16_t id : {cmd::kAddWatch, cmd::kEditorOptions, cmd::kCompilerOptions, cmd::kDebuggerOptions,
                        cmd::kMemoryMap, cmd::kRootMap, cmd::kReservedMemory, cmd::kTargetOptions,
                        cmd::kDisplayOptions, cmd::kInformation, cmd::kFunctionHelp, cmd::kDasmDialog, cmd::kFind,
                        cmd::kReplace, cmd::kGotoLine}) {
      SCOPED_TRACE(id);
      // As the desktop gives the main window back its focus after a dialog.
      app.MainFrame()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
      editor->setFocus();
      bool shown = false;
      CancelNextDialog(shown);
      app.MainFrame()->Action(id)->trigger();
      EXPECT_TRUE(shown);
      EXPECT_EQ(StrayChildren(area), std::vector<std::string>{});
      EXPECT_EQ(area.subWindowList().size(), children);
    }
  });
}

// Help in a dialog or a focused pane opens the help at that window's topic.
TEST_F(Ide, EachDialogAndPaneOpensItsOwnHelp) {
  testing::RecordingViewer viewer;
  SetHelpViewer(&viewer);
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  Run({file}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    QWidget *editor = area.subWindowList().front()->widget();
    auto lastContext = [&] {
      return viewer.calls.empty() ? std::string() : viewer.calls.back().substr(0, viewer.calls.back().find(' ', 8));
    };
    const std::pair<uint16_t, uint32_t> dialogs[] = {
        {cmd::kEditorOptions, 0x1000700}, {cmd::kCompilerOptions, 0x1000800}, {cmd::kDebuggerOptions, 0x1000900},
        {cmd::kMemoryMap, 0x1000A00},     {cmd::kRootMap, 0x1000B00},         {cmd::kReservedMemory, 0x1000C00},
        {cmd::kTargetOptions, 0x1000D00}, {cmd::kDisplayOptions, 0x1000F00},
        {cmd::kAddWatch, 0x1000500},      {cmd::kFind, 0x1000000},
        {cmd::kReplace, 0x1000100},
    };
    for (auto [id, context] : dialogs) {
      SCOPED_TRACE(id);
      app.MainFrame()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
      editor->setFocus();
      viewer.calls.clear();
      QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *help = dynamic_cast<QPushButton *>(FindControl(*dialog, kHelpButtonId));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isEnabled());
        help->click();
        dialog->reject();
      });
      app.MainFrame()->Action(id)->trigger();
      EXPECT_EQ(lastContext(), "context " + std::to_string(context));
    }
    const std::pair<DebugPane, uint32_t> panes[] = {
        {DebugPane::Watch, 0x2000300},    {DebugPane::Stdio, 0x2000400}, {DebugPane::Assembly, 0x2000500},
        {DebugPane::Register, 0x2000600}, {DebugPane::Stack, 0x2000700}, {DebugPane::Dump, 0x1001000},
    };
    for (auto [pane, context] : panes) {
      SCOPED_TRACE(int(pane));
      QMdiSubWindow *frame = area.ShowPane(pane);
      ASSERT_NE(frame, nullptr);
      app.MainFrame()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
      area.setActiveSubWindow(frame);
      frame->widget()->setFocus();
      viewer.calls.clear();
      EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpContents2));
      EXPECT_EQ(lastContext(), "context " + std::to_string(context));
      // A pane's text goes to the clipboard as the editor's does.
      EXPECT_TRUE(app.MainFrame()->Router().State(cmd::kCopy).enabled);
    }
  });
  SetHelpViewer(nullptr);
}

} // namespace
} // namespace tsw
