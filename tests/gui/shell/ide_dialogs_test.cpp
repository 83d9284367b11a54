/*
 * Tests that run the IDE through its fixture and drive its dialogs. Each menu dialog, opened and
 * left as it came up, must leave the workspace's child windows as they were. The memory map's
 * captions must read in order, and Discover, pointed at a fake board on this machine, must fill
 * the communications dialog. Each test runs the app through Run with a callback, and a NextDialog
 * handler acts on the next dialog while it is open, so it is set before the action that opens it.
 */
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compcore/link/tcs/discovery.h"
#include "fakes/fake_board.h"

#include "gui/dialogs/discovery_dialog.h"
#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "link/udp_port.h"

namespace tsw {
namespace {

using testing::Ide;

// The communications dialog's controls.
constexpr uint32_t kTcpLinkId = 108, kAddressId = 110, kNameId = 115, kControlPortId = 121, kDiscoverId = 126;

// The workspace holds only editors and panes.
std::vector<std::string> StrayChildren(const QMdiArea &area) {
  std::vector<std::string> stray;
  // A child that is no cFrame is named by its title, so a failing expectation shows which window
  // stayed.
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
    // Counted once before any dialog, so every dialog is checked against the starting workspace,
    // not against the one before it.
    const qsizetype children = area.subWindowList().size();
    for (uint16_t id :
         {cmd::kEditorOptions, cmd::kCompilerOptions, cmd::kDebuggerOptions, cmd::kMemoryMap, cmd::kRootMap,
          cmd::kReservedMemory, cmd::kTargetOptions, cmd::kDisplayOptions, cmd::kInformation, cmd::kFunctionHelp,
          cmd::kDasmDialog, cmd::kFind, cmd::kReplace, cmd::kGotoLine}) {
      SCOPED_TRACE(id);
      // As the desktop gives the main window back its focus after a dialog.
      app.MainFrame()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
      editor->setFocus();
      // The handler touches nothing. It must exist before the trigger, since the dialog comes up
      // within that call.
      testing::NextDialog cancel([](QDialog &) {});
      app.MainFrame()->Action(id)->trigger();
      EXPECT_TRUE(cancel.shown);
      EXPECT_EQ(StrayChildren(area), std::vector<std::string>{});
      EXPECT_EQ(area.subWindowList().size(), children);
    }
  });
}

// The memory map lists each area's start above its end.
TEST_F(Ide, TheMemoryMapListsEachStartAboveItsEnd) {
  std::vector<std::string> labels;
  Run({}, [&](tswApp &app) {
    testing::NextDialog read([&](QDialog &dialog) {
      QList<QLabel *> shown = dialog.findChildren<QLabel *>();
      // Sorted by their y, the labels come in the order a user reads them, whatever order the
      // dialog made them in.
      std::sort(shown.begin(), shown.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
      for (QLabel *label : shown)
        if (label->text().endsWith(':'))
          labels.push_back(label->text().remove('&').toStdString());
    });
    app.MainFrame()->Action(cmd::kMemoryMap)->trigger();
    EXPECT_TRUE(read.shown);
  });
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "Extended code start:", "Extended code end:", "RAM start:", "RAM end:", "RAM gap:"}));
}

// Discover's Select takes the first board that answered without a click on
// its row, and the board fills the communications dialog.
TEST_F(Ide, DiscoversSelectTakesTheFirstBoardFound) {
  testing::UdpPort replyPort;
  replyPort.Release();
  // The responder is built on the reply port's number, and the same number is the third field of
  // the discovery config below.
  testing::FakeDiscoveryResponder responder(replyPort.port);
  responder.SetReplies(
      {testing::DiscoveryReply("bench", 1, {10, 1, 2, 3}, {0x00, 0x90, 0xc2, 0x0a, 0x0b, 0xfe}, 4300)});
  bool selected = false;
  std::string address, name, port;
  Run({}, [&](tswApp &app) {
    // This points the search at the local responder. It is put back after the dialog so later runs
    // start from the default.
    CurrentDiscoveryConfig = {"127.0.0.1", responder.Port(), replyPort.port};
    app.AppSettings().comm.enableTcp = true;
    testing::NextDialog options([&](QDialog &dialog) {
      Control<QRadioButton>(dialog, kTcpLinkId)->click();
      // Select, once a board is listed, as the user presses it.
      QTimer select;
      select.setInterval(1);
      QObject::connect(&select, &QTimer::timeout, [&] {
        cDiscovery *open = cDiscovery::Open();
        if (!open || open->List()->topLevelItemCount() == 0)
          return;
        select.stop();
        open->SelectButton()->click();
        // Select is expected to close the search's dialog itself. If it does not, the dialog is
        // rejected so the click returns and the test can fail instead of hanging.
        selected = !open->Dialog()->isVisible();
        if (!selected)
          open->Dialog()->reject();
      });
      select.start();
      Control<QPushButton>(dialog, kDiscoverId)->click();
      // Read once Discover returns, these fields hold what the chosen board answered.
      address = Control<QLineEdit>(dialog, kAddressId)->text().toStdString();
      name = Control<QLineEdit>(dialog, kNameId)->text().toStdString();
      port = Control<QLineEdit>(dialog, kControlPortId)->text().toStdString();
    });
    app.MainFrame()->Action(cmd::kTargetOptions)->trigger();
    EXPECT_TRUE(options.shown);
    CurrentDiscoveryConfig = DiscoveryConfig{};
  });
  EXPECT_TRUE(selected) << "Select closed the search's dialog";
  EXPECT_EQ(address, "10.1.2.3");
  EXPECT_EQ(name, "bench");
  EXPECT_EQ(port, "4300");
}

} // namespace
} // namespace tsw
