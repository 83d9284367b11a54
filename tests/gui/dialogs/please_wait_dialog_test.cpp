/*
 * Tests the please-wait dialog opened over a main window through cDialogControl and
 * QtMessageDialogHost. While the dialog is up, the frame's client widget is disabled. When asked
 * for, its Cancel button raises xUserCancel only at the next pump. Its text is cut to a limit, and
 * Alt keys and closing the frame are refused until CloseMessageDialog.
 */
#include "gui/dialogs/please_wait_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include "foundation/xerr.h"
#include "gui/qt_fixture.h"
#include "gui/shell_fakes.h"

namespace tsw {
namespace {

class PleaseWaitWindow : public testing::QtSuite {
protected:
  void SetUp() override {
    frame.setCentralWidget(new QLabel("client"));
    frame.resize(640, 480);
    frame.show();
  }
  testing::InstalledTexts texts{{{kMsgPleaseWaitCancel, "Cancel"}}};
  QMainWindow frame;
  int statusClears = 0;
  // The callback counts how often the status line is cleared.
  QtMessageDialogHost host{&frame, [this] { ++statusClears; }};
  cDialogControl holder{host};
};

TEST_F(PleaseWaitWindow, CancelButtonRaisesAtThePumpAndTheFrameStaysDisabled) {
  // A second argument of 1 gives a Cancel button; 0, in the other cases, gives none.
  OpenMessageDialog(holder, 1);
  auto *dialog = dynamic_cast<const cDlgMsg *>(holder.Dialog());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->CancelButton(), nullptr);
  EXPECT_EQ(dialog->CancelButton()->text(), "Cancel");
  EXPECT_FALSE(frame.centralWidget()->isEnabled());
  dialog->CancelButton()->click();
  // The click alone raises nothing. The pump throws and drops the dialog, yet the frame stays
  // disabled until CloseMessageDialog.
  EXPECT_THROW(PumpMessageDialog(holder), xUserCancel);
  EXPECT_FALSE(holder.HasDialog());
  EXPECT_FALSE(frame.centralWidget()->isEnabled());
  CloseMessageDialog(holder);
  EXPECT_TRUE(frame.centralWidget()->isEnabled());
}

TEST_F(PleaseWaitWindow, TextIsCutAtItsLimit) {
  OpenMessageDialog(holder, 0);
  auto *dialog = dynamic_cast<const cDlgMsg *>(holder.Dialog());
  EXPECT_EQ(dialog->CancelButton(), nullptr);
  SetMessageDialogText(holder, std::string(300, 'x'));
  EXPECT_EQ(dialog->Text().size(), kPleaseWaitTextLimit);
  EXPECT_EQ(statusClears, 1);
  CloseMessageDialog(holder);
}

TEST_F(PleaseWaitWindow, WhileBusyAltKeysAndTheFramesCloseAreRefused) {
  OpenMessageDialog(holder, 0);
  QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  QCloseEvent close;
  // True means the host swallowed the event.
  EXPECT_TRUE(host.eventFilter(frame.centralWidget(), &altF4));
  EXPECT_TRUE(host.eventFilter(&frame, &close));
  EXPECT_FALSE(close.isAccepted());
  CloseMessageDialog(holder);
  EXPECT_TRUE(frame.close());
}

} // namespace
} // namespace tsw
