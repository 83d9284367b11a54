/*
 * Serves the build workers through the BuildWindows interface, using the shell's main window.
 * Workers can find and activate the program's editor, check it for unsaved edits, drive the
 * please-wait dialog and message boxes, pause on a nested event loop, and show, refresh, hide or
 * delete the message window. Editor lookups read Shell().editorFrames, whose head RecentEditor
 * takes. TakeProgramFrame and TakeBiosFrame write Shell().currentProgramFrame, which cEditFrame's
 * destructor clears. Each refresh reloads the message pane from driver::Diagnostics() under the
 * limits of the settings in use.
 */
#include "gui/shell/build_windows.h"

#include <QEventLoop>
#include <QTimer>

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/compile/driver_link.h"
#include "gui/panes/message_window.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/main_window.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"

namespace tsw {
namespace {

// dynamic_cast gives null both for a null ref and for a list entry that is not an editor frame, so
// callers test one pointer.
cEditFrame *FrameOf(EditorFrameRef *ref) { return dynamic_cast<cEditFrame *>(ref); }

// The editor worked on last, which a compile takes for the program's; none
// without one that holds a document.
cEditFrame *RecentEditor() {
  cEditFrame *frame = FrameOf(Shell().editorFrames.Head());
  return frame && frame->HasView() ? frame : nullptr;
}

// Callers pass only frames that RecentEditor accepted, so View() is non-null here; a view without
// a widget leaves the keyboard focus where it was.
void Activate(cMainWindow &window, cEditFrame &frame) {
  frame.raise();
  window.setActiveSubWindow(&frame);
  if (QWidget *widget = frame.View()->Widget())
    widget->setFocus();
}

} // namespace

std::optional<std::string> ShellBuildWindows::ProgramFile() {
  if (const cEditFrame *frame = RecentEditor())
    return frame->View()->FileName();
  return std::nullopt;
}

// Unlike ProgramFile, this also records the frame as the current program frame and brings it
// forward; with no editor, currentProgramFrame is left as it was.
std::optional<std::string> ShellBuildWindows::TakeProgramFrame() {
  cEditFrame *frame = RecentEditor();
  if (!frame)
    return std::nullopt;
  Shell().currentProgramFrame = frame;
  Activate(window_, *frame);
  return frame->View()->FileName();
}

void ShellBuildWindows::TakeBiosFrame(const std::string &biosPath) {
  // The lookup result is stored without the HasView test that TakeProgramFrame applies.
  Shell().currentProgramFrame = FindEditFrameByName(Shell().editorFrames, biosPath);
}

// False when no frame shows the path, when the match is not an editor frame or when it has no
// view.
bool ShellBuildWindows::EditorModified(const std::string &path) {
  cEditFrame *frame = FrameOf(FindEditFrameByName(Shell().editorFrames, path));
  return frame && frame->HasView() && frame->View()->Modified();
}

void ShellBuildWindows::RaiseRecentEditor() {
  if (cEditFrame *frame = RecentEditor())
    Activate(window_, *frame);
}

bool ShellBuildWindows::PleaseWaitOpen() { return plat::PleaseWait().Busy(); }
void ShellBuildWindows::OpenPleaseWait(bool withCancel) { plat::PleaseWait().Open(withCancel); }
void ShellBuildWindows::SetPleaseWaitText(const std::string &text) { plat::PleaseWait().SetText(text); }
// Closes only while busy, so it may be called whether or not the dialog was opened.
void ShellBuildWindows::ClosePleaseWait() {
  if (plat::PleaseWait().Busy())
    plat::PleaseWait().Close();
}

// `message` is a resource string id, while ShowWarning takes finished text.
void ShellBuildWindows::ShowBox(unsigned message) {
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), GetResourceString(message), plat::Buttons::Ok,
                              plat::Icon::Information);
}

void ShellBuildWindows::ShowWarning(const std::string &text) {
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), text, plat::Buttons::Ok, plat::Icon::Warning);
}

void ShellBuildWindows::Report(const xErr &error) { error.Report(); }

// A nested event loop quits on a single-shot timer, so painting and input, commands included, go
// on during the pause and may run before it returns.
void ShellBuildWindows::Wait(uint32_t milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(int(milliseconds), &loop, &QEventLoop::quit);
  loop.exec();
}

cTextMessage *ShellBuildWindows::Messages() { return window_.MessagePane(); }

void ShellBuildWindows::Reload() {
  // Does nothing while the main window has no message pane.
  if (cTextMessage *pane = Messages())
    pane->Reload(driver::Diagnostics(), MessageLimitsOf(window_.SettingsInUse()));
}

bool ShellBuildWindows::MessageWindowOpen() { return window_.MessageFrame() != nullptr; }

void ShellBuildWindows::ShowMessageWindow() {
  // Reloads only when BringMessagesForward returns true; FocusMessageWindow instead reloads first,
  // and only when a frame already exists.
  if (window_.BringMessagesForward())
    Reload();
}

void ShellBuildWindows::FocusMessageWindow() {
  if (!window_.MessageFrame())
    return;
  Reload();
  window_.BringMessagesForward();
}

// A compile without a message leaves nothing to show; the window goes, and
// the next show makes a fresh one.
void ShellBuildWindows::ForgetMessageWindow() { delete window_.MessageFrame(); }

void ShellBuildWindows::ClearAndHideMessageWindow() {
  // The pane is emptied before hiding, so a later show starts blank unless Reload runs again.
  if (cTextMessage *pane = Messages())
    pane->Reload({}, MessageLimitsOf(window_.SettingsInUse()));
  HideMessageWindow();
}

void ShellBuildWindows::HideMessageWindow() {
  if (QMdiSubWindow *frame = window_.MessageFrame())
    frame->hide();
}

void ShellBuildWindows::ShowCompileReport(const std::string &text) {
  // Without a status bar the report is dropped.
  if (Shell().statusBar)
    Shell().statusBar->ShowMessage(text);
}

} // namespace tsw
