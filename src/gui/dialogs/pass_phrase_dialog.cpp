#include "gui/dialogs/pass_phrase_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "gui/shell/resource_builder.h"
#include "gui/shell/window_centering.h"

namespace tsw {
namespace {

// Whether `window` is `owner` or a window of its own (its help).
bool OwnedBy(const QWidget *window, const QWidget &owner) {
  for (; window; window = window->parentWidget())
    if (window == &owner)
      return true;
  return false;
}

// The box keeps the keyboard while it runs, its field the focus: it is
// made the active window once it shows, and takes that back from any
// window of the IDE it blocks, such as the please-wait window that opens
// just before it and that the window manager may activate after it.
class KeyboardKeeper : public QObject {
public:
  KeyboardKeeper(QDialog &dialog, QLineEdit &field) : QObject(&dialog), dialog_(dialog), field_(field) {
    dialog.installEventFilter(this);
    QTimer::singleShot(0, this, [this] { TakeKeyboard(); });
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == &dialog_ && event->type() == QEvent::WindowDeactivate)
      QTimer::singleShot(0, this, [this] {
        if (QWidget *active = QApplication::activeWindow(); active && !OwnedBy(active, dialog_))
          TakeKeyboard();
      });
    return QObject::eventFilter(watched, event);
  }

private:
  void TakeKeyboard() {
    if (!dialog_.isVisible())
      return;
    dialog_.raise();
    dialog_.activateWindow();
    if (!dialog_.focusWidget() || dialog_.focusWidget() == &field_)
      field_.setFocus(Qt::ActiveWindowFocusReason);
  }

  QDialog &dialog_;
  QLineEdit &field_;
};

} // namespace

PassPhraseEntry RunPassPhraseDialog(const LanguageModule &module, QWidget *mainWindow) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kPassPhraseTemplate, mainWindow, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  auto *edit = made ? dynamic_cast<QLineEdit *>(FindControl(*made, kPassPhraseEditId)) : nullptr;
  auto *remember = made ? dynamic_cast<QCheckBox *>(FindControl(*made, kPassPhraseRememberId)) : nullptr;
  if (!dialog || !edit || !remember)
    return {};
  edit->setMaxLength(int(cTCPPassPhraseControl::kMaxPassPhrase));
  edit->setEchoMode(QLineEdit::Password);
  edit->clear();
  dialog->setModal(true);
  CenterOver(*dialog, mainWindow);
  edit->setFocus();
  new KeyboardKeeper(*dialog, *edit);
  PassPhraseEntry entry;
  entry.accepted = ExecTemplateDialog(*dialog);
  if (entry.accepted) {
    // The board takes the pass phrase's bytes; characters beyond Latin-1
    // have none.
    entry.text = edit->text().toLatin1().toStdString().substr(0, cTCPPassPhraseControl::kMaxPassPhrase);
    entry.remember = remember->isChecked();
  }
  return entry;
}

bool RunInformationDialog(const LanguageModule &module, const char *name, QWidget *owner,
                          const std::vector<std::pair<uint32_t, std::string>> &texts) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, name, owner, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  if (!dialog)
    return false;
  for (const auto &[id, text] : texts)
    if (auto *label = Control<QLabel>(*dialog, id))
      label->setText(QString::fromStdString(text));
  dialog->adjustSize();
  CenterOver(*dialog, owner);
  ExecTemplateDialog(*dialog);
  return true;
}

} // namespace tsw
