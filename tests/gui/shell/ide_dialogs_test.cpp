#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"

namespace tsw {
namespace {

using testing::Ide;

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
      testing::NextDialog cancel([](QDialog &) {});
      app.MainFrame()->Action(id)->trigger();
      EXPECT_TRUE(cancel.shown);
      EXPECT_EQ(StrayChildren(area), std::vector<std::string>{});
      EXPECT_EQ(area.subWindowList().size(), children);
    }
  });
}

} // namespace
} // namespace tsw
