/*
 * Builds the watch-expression dialog from its template, fills the combo box with the history and
 * the list with the watches, wires the buttons, runs the dialog modally and reports how it ended.
 * The watch and history lists are changed in place while the dialog runs, so Add and Delete take
 * effect even if the dialog is then cancelled. The combo box and the list widget mirror the two
 * lists entry for entry: every insert or removal is made at index 0 in both.
 */
#include "gui/dialogs/watch_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

#include "gui/panes/watch_list.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/resource_builder.h"

namespace tsw {
namespace {

constexpr const char *kWatchTemplate = "DIALOG_WEXPR";
// Control ids inside the dialog template; each is looked up by id once the dialog has been built.
constexpr uint32_t kTextId = 101, kWatchesId = 102, kAddId = 103, kDeleteId = 104;

// Texts cross between byte strings and Qt as Latin-1, one byte per character, so lengths agree
// both ways.
QString Latin1(const std::string &text) { return QString::fromLatin1(text.data(), int(text.size())); }
std::string Bytes(const QString &text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// Linear scan for an exact byte-for-byte match; used to keep each list free of duplicates.
bool Holds(const cWatchList &list, const std::string &text) {
  for (size_t i = 0; i < list.Count(); ++i)
    if (list.GetExpression(i) == text)
      return true;
  return false;
}

} // namespace

void PutInFront(cWatchList &list, const std::string &text) {
  if (!Holds(list, text))
    list.Insert(0, text);
}

WatchDialogResult RunWatchDialog(const LanguageModule &module, QWidget *parent, cWatchList &watches,
                                 cWatchList &history, const std::string &proposed,
                                 const std::function<void()> &listChanged) {
  // `made` owns whatever the template built and deletes it on every return; the cast gives null
  // when that is not a QDialog.
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kWatchTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  auto *text = dialog ? Control<QComboBox>(*dialog, kTextId) : nullptr;
  auto *list = dialog ? Control<QListWidget>(*dialog, kWatchesId) : nullptr;
  auto *add = dialog ? Control<QPushButton>(*dialog, kAddId) : nullptr;
  auto *remove = dialog ? Control<QPushButton>(*dialog, kDeleteId) : nullptr;
  // A missing dialog or control gives the default result: Cancel with empty text.
  if (!text || !list || !add || !remove)
    return {};
  MakeEditableList(*text);
  text->lineEdit()->setMaxLength(int(kWatchTextLimit));
  for (size_t i = 0; i < history.Count(); ++i)
    text->addItem(Latin1(history.GetExpression(i)));
  // The proposal is cut to the field's maximum length, so a 300-byte proposal shows its first 255
  // bytes.
  text->setEditText(Latin1(proposed.substr(0, kWatchTextLimit)));
  text->lineEdit()->selectAll();
  for (size_t i = 0; i < watches.Count(); ++i)
    list->addItem(Latin1(watches.GetExpression(i)));

  // Add is enabled only while there is text to add, and Delete only while a watch exists; the
  // pointers are copied and the watch list is taken by reference.
  auto follow = [=, &watches] {
    add->setEnabled(!text->currentText().isEmpty());
    remove->setEnabled(watches.Count() > 0);
  };
  follow();
  QObject::connect(text, &QComboBox::editTextChanged, dialog, follow);
  // The list only shows: a selection goes at once.
  QObject::connect(list, &QListWidget::itemSelectionChanged, dialog, [list] { list->clearSelection(); });
  // Add and Delete compile watches and write them to the board: a failure
  // there ends the dialog and goes on to the command that opened it.
  QObject::connect(add, &QPushButton::clicked, dialog, DialogGuarded(*dialog, [&, follow] {
    const std::string typed = Bytes(text->currentText());
    if (typed.empty())
      return;
    // History and watches are checked separately, so a text already in the history but not yet
    // watched still joins the watches.
    if (!Holds(history, typed)) {
      history.Insert(0, typed);
      text->insertItem(0, Latin1(typed));
    }
    if (!Holds(watches, typed)) {
      watches.Insert(0, typed);
      list->insertItem(0, Latin1(typed));
    }
    // Keeps the typed text in the edit field after the item insert above.
    text->setEditText(Latin1(typed));
    follow();
  }));
  QObject::connect(remove, &QPushButton::clicked, dialog, DialogGuarded(*dialog, [&, follow] {
    if (watches.Count() == 0)
      return;
    // Row 0 of the list always matches watch 0, because both were filled in the same order and Add
    // inserts at 0 in both; takeItem hands the item over, hence the delete.
    watches.Remove(0);
    delete list->takeItem(0);
    // Only a deletion is reported; an Add does not call `listChanged`.
    if (listChanged)
      listChanged();
    follow();
  }));
  // A dialog that ends any way other than with OK returns the default Cancel result.
  if (!ExecTemplateDialog(*dialog, {}, {kWatchDialogHelpContext}))
    return {};
  WatchDialogResult result;
  result.text = Bytes(text->currentText());
  result.end = result.text.empty() ? WatchDialogEnd::Empty : WatchDialogEnd::Text;
  return result;
}

} // namespace tsw
