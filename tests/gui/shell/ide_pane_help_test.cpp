#include <QApplication>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gui/help_viewer_fixture.h"
#include "gui/ide_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"

namespace tsw {
namespace {

using testing::Ide;

// The window the desktop makes active, as a click on it would. The
// offscreen platform hands the activation over on the next turn of the
// event loop, so no time passes waiting for it.
void Activate(QWidget &window) {
  window.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &window);
}

// What a call to the viewer opened, before the help file's name:
// "context <number>" or "contents".
bool Opens(const std::string &call, const std::string &opened) { return call.rfind(opened + " ", 0) == 0; }

// Help (123) in a focused pane opens the help at that pane's own topic (the
// message window shows its message's help instead: see its own tests).
TEST_F(Ide, HelpInAFocusedPaneOpensThatPanesTopic) {
  testing::RecordingViewer viewer;
  SetHelpViewer(&viewer);
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  Run({file}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    QWidget *editor = area.subWindowList().front()->widget();
    struct Case {
      const char *name;
      QMdiSubWindow *frame;
      std::string opened;
    };
    const Case cases[] = {
        {"editor", area.subWindowList().front(), "context " + std::to_string(0x2000000)},
        {"watch", area.ShowPane(DebugPane::Watch), "context " + std::to_string(0x2000300)},
        {"stdio", area.ShowPane(DebugPane::Stdio), "context " + std::to_string(0x2000400)},
        {"assembly", area.ShowPane(DebugPane::Assembly), "context " + std::to_string(0x2000500)},
        {"registers", area.ShowPane(DebugPane::Register), "context " + std::to_string(0x2000600)},
        {"stack", area.ShowPane(DebugPane::Stack), "context " + std::to_string(0x2000700)},
        {"dump", area.ShowPane(DebugPane::Dump), "context " + std::to_string(0x1001000)},
    };
    ASSERT_EQ(editor, cases[0].frame->widget());
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_NE(c.frame, nullptr);
      area.setActiveSubWindow(c.frame);
      Activate(*app.MainFrame());
      c.frame->widget()->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), c.frame->widget());
      viewer.calls.clear();
      EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpContents2));
      ASSERT_EQ(viewer.calls.size(), 1u);
      EXPECT_TRUE(Opens(viewer.calls[0], c.opened)) << viewer.calls[0];
    }
  });
  SetHelpViewer(nullptr);
}

} // namespace
} // namespace tsw
