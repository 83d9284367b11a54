/*
 * Asks for the run-time-information file through the save dialog, or through a test's chooser when
 * one is set, and shows its messages as error boxes.
 */
#include "gui/dialogs/rti_dialogs.h"

#include <QFileDialog>

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "platform/notify.h"

namespace tsw {

std::optional<std::string> ShellRti::ChooseRtiFile() {
  // A chooser that is set replaces the system dialog entirely.
  if (chooser)
    return chooser();
  QString chosen = QFileDialog::getSaveFileName(parent_, QString(), QString(), "*.RTI");
  // Cancel gives an empty name, which means no file.
  if (chosen.isEmpty())
    return std::nullopt;
  return chosen.toStdString();
}

void ShellRti::ShowMessageBox(const std::string &text) {
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), text, plat::Buttons::Ok, plat::Icon::Error);
}

} // namespace tsw
