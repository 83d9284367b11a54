#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gui/help_viewer_fixture.h"
#include "gui/ide_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/main_frame.h"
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

// Whichever window has the focus, the Help menu's Contents and Index open
// the help's contents and Using Help its own topic; F1 is help on the focused
// window: a debugger pane's own topic, the editor's word or the contents.
TEST_F(Ide, TheHelpMenuOpensItsOwnTopicsAndF1TheFocusedPanes) {
  testing::RecordingViewer viewer;
  SetHelpViewer(&viewer);
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  Run({file}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    QWidget *editor = area.subWindowList().front()->widget();
    struct Case {
      const char *name;
      QMdiSubWindow *frame;
      std::string f1;
    };
    const Case cases[] = {
        {"editor", area.subWindowList().front(), "contents"},
        {"watch", area.ShowPane(DebugPane::Watch), "context " + std::to_string(0x2000300)},
        {"stdio", area.ShowPane(DebugPane::Stdio), "context " + std::to_string(0x2000400)},
        {"assembly", area.ShowPane(DebugPane::Assembly), "context " + std::to_string(0x2000500)},
        {"registers", area.ShowPane(DebugPane::Register), "context " + std::to_string(0x2000600)},
        {"stack", area.ShowPane(DebugPane::Stack), "context " + std::to_string(0x2000700)},
        {"dump", area.ShowPane(DebugPane::Dump), "context " + std::to_string(0x1001000)},
    };
    ASSERT_EQ(editor, cases[0].frame->widget());
    const std::pair<uint16_t, std::string> menu[] = {
        {cmd::kHelpContents, "contents"},
        {cmd::kHelpIndex, "contents"},
        {cmd::kUsingHelp, "context " + std::to_string(kHelpUsingHelp)},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_NE(c.frame, nullptr);
      area.setActiveSubWindow(c.frame);
      Activate(*app.MainFrame());
      c.frame->widget()->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), c.frame->widget());
      for (const auto &[id, opened] : menu) {
        SCOPED_TRACE(id);
        viewer.calls.clear();
        app.MainFrame()->Action(id)->trigger();
        ASSERT_EQ(viewer.calls.size(), 1u);
        EXPECT_TRUE(Opens(viewer.calls[0], opened)) << viewer.calls[0];
      }
      viewer.calls.clear();
      QTest::keyClick(c.frame->widget(), Qt::Key_F1);
      ASSERT_EQ(viewer.calls.size(), 1u);
      EXPECT_TRUE(Opens(viewer.calls[0], c.f1)) << viewer.calls[0];
    }
  });
  SetHelpViewer(nullptr);
}

} // namespace
} // namespace tsw
