#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QStyle>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/window_placement.h"

namespace tsw {
namespace {

using FramesInIde = testing::Ide;

// New editors take the workspace's cascade slots, a usable share of it
// each, and Window > Cascade lines every child up the same way, the
// current one on top.
TEST_F(FramesInIde, NewEditorsAndTheCascadeTakeAUsableShareOfTheWorkspace) {
  const std::string a = sources.Write("a.c", "int a;\n"), b = sources.Write("b.c", "int b;\n");
  Run({}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    // Out of its first start's maximised state, larger than the screen.
    QApplication::processEvents();
    app.MainFrame()->showNormal();
    app.MainFrame()->resize(1300, 960);
    QApplication::processEvents();
    area.closeAllSubWindows();
    const Size workspace{area.viewport()->width(), area.viewport()->height()};
    ASSERT_GT(workspace.width, 1000);
    const int step = area.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area.subWindowList().value(0));
    std::vector<QMdiSubWindow *> editors = {area.OpenFile(a), area.OpenFile(b)};
    for (size_t i = 0; i < editors.size(); ++i) {
      const Rect slot = CascadeSlot(workspace, int(i), step);
      EXPECT_EQ(editors[i]->geometry(), QRect(slot.x, slot.y, slot.width, slot.height)) << i;
    }
    EXPECT_GE(editors[0]->width(), workspace.width * 3 / 4);

    area.BringToFront(area.ShowPane(DebugPane::Stack));
    editors[1]->resize(260, 220);
    area.setActiveSubWindow(editors[0]);
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCascade));
    const QList<QMdiSubWindow *> stacked = area.subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 3);
    EXPECT_EQ(stacked.back(), editors[0]) << "the current child on top";
    for (qsizetype i = 0; i < stacked.size(); ++i) {
      const Rect slot = CascadeSlot(workspace, int(i), step);
      EXPECT_EQ(stacked[i]->geometry(), QRect(slot.x, slot.y, slot.width, slot.height)) << i;
    }
  });
}

} // namespace
} // namespace tsw
