/*
 * Maps the platform-neutral button sets, icons and answers onto QMessageBox, and shows boxes and
 * status text through the shell's shared state. ShowBox is modal and parented to the active
 * window. Status text goes to the status bar when there is one and is dropped otherwise.
 */
#include "gui/shell/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"

namespace tsw {
namespace {

QMessageBox::StandardButtons ToButtons(plat::Buttons buttons) {
  switch (buttons) {
  case plat::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
  case plat::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
  case plat::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  case plat::Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
  // Ok, and any value outside the listed cases, gives a single Ok button.
  case plat::Buttons::Ok: break;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(plat::Icon icon) {
  switch (icon) {
  case plat::Icon::Error: return QMessageBox::Critical;
  case plat::Icon::Warning: return QMessageBox::Warning;
  case plat::Icon::Information: return QMessageBox::Information;
  case plat::Icon::Question: return QMessageBox::Question;
  case plat::Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Any button not listed, Ok among them, gives IDOK.
plat::Answer ToAnswer(int button) {
  switch (button) {
  case QMessageBox::Cancel: return plat::IDCANCEL;
  case QMessageBox::Yes: return plat::IDYES;
  case QMessageBox::No: return plat::IDNO;
  case QMessageBox::Retry: return plat::IDRETRY;
  default: return plat::IDOK;
  }
}

} // namespace

plat::Answer QtNotifier::ShowBox(const std::string &title, const std::string &text, plat::Buttons buttons,
                                 plat::Icon icon) {
  // Ending on a signal, a box would wait for ever: its text goes to
  // standard error and the box is taken as cancelled.
  if (Shell().endingWithoutQuestions) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    // A plain Ok box answers IDOK, Yes/No answers IDNO, and OkCancel, YesNoCancel and RetryCancel
    // answer IDCANCEL.
    return buttons == plat::Buttons::Ok ? plat::IDOK : buttons == plat::Buttons::YesNo ? plat::IDNO : plat::IDCANCEL;
  }
  QMessageBox box(ToIcon(icon), QString::fromUtf8(title), QString::fromUtf8(text), ToButtons(buttons),
                  QApplication::activeWindow());
  return ToAnswer(box.exec());
}

void QtNotifier::ShowStatus(const std::string &text) {
  if (cStatBar *bar = Shell().statusBar)
    bar->ShowMessage(text);
}

} // namespace tsw
