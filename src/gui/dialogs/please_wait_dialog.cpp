/*
 * Shows a modeless please-wait window and keeps the user out of the main frame while an operation
 * runs. cDlgMsg sizes its text line and optional Cancel button from its own font's metrics and
 * places itself relative to the main window. The operation then calls SetText, pumps events
 * through HandlePending and polls CancelRequested, which reject and closeEvent set.
 * QtMessageDialogHost creates these windows. Its EnableMainWindow(false) disables the frame's
 * direct child widgets, remembers their focus, and installs an application-wide event filter that
 * swallows Alt key events and refuses the frame's Close; EnableMainWindow(true) undoes each step.
 */
#include "gui/dialogs/please_wait_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "foundation/restext.h"
#include "gui/shell/window_placement.h"

namespace tsw {
namespace {

// The text shown before the first one arrives, so the line keeps its height.
constexpr int kInitialBlanks = 22;

// Copies a Qt rectangle into the layout helper's Rect, field for field.
Rect ToRect(const QRect &r) { return {r.x(), r.y(), r.width(), r.height()}; }

} // namespace

cDlgMsg::cDlgMsg(QWidget *mainWindow, bool withCancel) : QDialog(mainWindow) {
  // Modeless, so the operation that owns it keeps running and pumps it through HandlePending
  // instead of a modal loop.
  setModal(false);
  setWindowTitle(QString());
  setObjectName("DIALOG_EMPTY");
  QFontMetrics metrics(font());
  // The layout comes from the dialog's own font (average character width and line height), so the
  // sizes follow the font.
  PleaseWaitLayout layout = LayOutPleaseWait(metrics.averageCharWidth(), metrics.height(), withCancel);
  setFixedSize(layout.client.width, layout.client.height);

  text_ = new QLabel(QString(kInitialBlanks, ' '), this);
  // Controls are named "c" followed by their id, here "c101" for the text line; the Cancel button
  // below takes "c2".
  text_->setObjectName(QString("c%1").arg(kPleaseWaitTextId));
  text_->setGeometry(layout.text.x, layout.text.y, layout.text.width, layout.text.height);
  text_->setFocusPolicy(Qt::NoFocus);
  if (withCancel) {
    cancel_ = new QPushButton(QString::fromUtf8(GetResourceString(kMsgPleaseWaitCancel)), this);
    cancel_->setObjectName("c2");
    // Default button, so Enter triggers Cancel as well; a click goes to reject, which sets
    // cancelRequested_.
    cancel_->setDefault(true);
    cancel_->setGeometry(layout.cancel.x, layout.cancel.y, layout.cancel.width, layout.cancel.height);
    connect(cancel_, &QPushButton::clicked, this, &cDlgMsg::reject);
  }

  // Without a main window the dialog stays wherever Qt puts it.
  if (mainWindow) {
    QWidget *top = mainWindow->window();
    // When the top window has no screen, the dialog's own size stands in for the screen size.
    QSize screen = top->screen() ? top->screen()->size() : QSize(layout.client.width, layout.client.height);
    // The title bar height is added to the client height, so the position is worked out for the
    // whole outer window.
    int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    Point at = PleaseWaitPosition(ToRect(top->frameGeometry()), top->isMaximized(),
                                  {layout.client.width, layout.client.height + caption},
                                  {screen.width(), screen.height()}, caption);
    move(at.x, at.y);
  }
}

void cDlgMsg::SetText(const std::string &text) {
  // Only the first kPleaseWaitTextLimit (240) bytes are shown; a shorter text is taken whole.
  text_->setText(QString::fromUtf8(text.substr(0, kPleaseWaitTextLimit)));
}

QString cDlgMsg::Text() const { return text_->text(); }

// Runs every pending event once, so repaints and a Cancel click reach the dialog while the
// operation holds the thread.
void cDlgMsg::HandlePending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void cDlgMsg::reject() {
  // The flag is set before the base reject hides the dialog, so CancelRequested stays true
  // afterwards.
  cancelRequested_ = true;
  QDialog::reject();
}

void cDlgMsg::closeEvent(QCloseEvent *event) {
  // The close box arrives here rather than in reject, so it counts as a cancel too.
  cancelRequested_ = true;
  QDialog::closeEvent(event);
}

QtMessageDialogHost::QtMessageDialogHost(QWidget *frame, std::function<void()> clearStatus)
    : frame_(frame), clearStatus_(std::move(clearStatus)) {}

// If the host goes while the frame is still disabled, the filter is removed so qApp no longer
// calls into this object.
QtMessageDialogHost::~QtMessageDialogHost() {
  if (filtering_)
    qApp->removeEventFilter(this);
}

std::unique_ptr<MessageDialogWindow> QtMessageDialogHost::CreateDialog(bool withCancel) {
  // Shown at once; the caller owns the returned window.
  auto dialog = std::make_unique<cDlgMsg>(frame_, withCancel);
  dialog->show();
  return dialog;
}

void QtMessageDialogHost::EnableMainWindow(bool enable) {
  if (auto *frame = qobject_cast<QMainWindow *>(frame_)) {
    // Only the first disable records the focus widget; a second disable does not replace it with a
    // widget that is already disabled.
    if (!enable && !focusBefore_)
      focusBefore_ = frame->focusWidget();
    // The frame itself stays enabled, or the dialog it parents would be
    // disabled with it.
    for (QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (!child->isWindow())
        child->setEnabled(enable);
    // QPointer turns null if that widget was destroyed in the meantime, so no focus is restored
    // then.
    if (enable && focusBefore_)
      focusBefore_->setFocus();
    if (enable)
      focusBefore_ = nullptr;
  }
  // The filter is installed or removed only when the state changes. Two calls with false: the
  // first finds filtering_ false and installs it, the second finds it true and does nothing.
  if (enable == filtering_) {
    filtering_ = !enable;
    if (filtering_)
      qApp->installEventFilter(this);
    else
      qApp->removeEventFilter(this);
  }
}

void QtMessageDialogHost::ClearStatusMessage() {
  // An empty function leaves the status message as it is.
  if (clearStatus_)
    clearStatus_();
}

bool QtMessageDialogHost::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
    // Any key event carrying Alt is swallowed, which keeps menu accelerators and system keys away
    // from the frame while it is busy.
    if (static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier)
      return true;
    break;
  case QEvent::Close:
    // Only the frame's own Close is refused; other windows, this dialog among them, still close.
    if (watched == frame_) {
      event->ignore();
      return true;
    }
    break;
  default: break;
  }
  // Every other event passes through unchanged.
  return QObject::eventFilter(watched, event);
}

} // namespace tsw
