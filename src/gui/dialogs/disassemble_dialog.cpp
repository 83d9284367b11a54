/*
 * Parses hexadecimal disassembly addresses and runs the disassemble dialog over an editable list
 * of earlier entries. RunDasmDialog fills the list from DasmHistory and records the text when OK
 * is pressed. It closes only when ParseDasmAddress gives an address; otherwise it shows an error
 * and stays open.
 */
#include "gui/dialogs/disassemble_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/resource_builder.h"
#include "platform/notify.h"
#include "platform/number_text.h"

namespace tsw {
namespace {

constexpr const char *kErrorCaption = "Error";

} // namespace

std::optional<ADDR24> ParseDasmAddress(const std::string &text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    // An offset alone gets segment 0, and anything above kDasmOffsetLimit is clamped down to it,
    // so "FFFF" gives 0:DEF0. An offset given with a segment is not clamped.
    const std::optional<int64_t> offset = plat::ParseWholeNumber(text, 0, UINT16_MAX, 16);
    if (!offset)
      return std::nullopt;
    return MakeAddr24(0, uint16_t(std::min<int64_t>(*offset, kDasmOffsetLimit)));
  }
  // The offset may follow the colon with a star.
  std::string_view offsetText = std::string_view(text).substr(colon + 1);
  if (offsetText.starts_with('*'))
    offsetText.remove_prefix(1);
  // Both parts must parse as hexadecimal within range, the segment up to FF and the offset up to
  // FFFF. For example, "12:*3456" gives segment 12, offset 3456.
  const std::optional<int64_t> segment = plat::ParseWholeNumber(text.substr(0, colon), 0, UINT8_MAX, 16);
  const std::optional<int64_t> offset = plat::ParseWholeNumber(offsetText, 0, UINT16_MAX, 16);
  if (!segment || !offset)
    return std::nullopt;
  return MakeAddr24(uint8_t(*segment), uint16_t(*offset));
}

void DasmHistory::Add(const std::string &text) {
  // A repeated text keeps its old place. A new one goes first, and a sixteenth entry pushes out
  // the oldest.
  if (std::find(entries.begin(), entries.end(), text) != entries.end())
    return;
  entries.push_front(text);
  if (entries.size() > kMaxEntries)
    entries.pop_back();
}

std::optional<ADDR24> RunDasmDialog(const LanguageModule &module, QWidget *mainWindow, DasmHistory &history) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kDasmTemplate, mainWindow, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  auto *combo = made ? dynamic_cast<QComboBox *>(FindControl(*made, kDasmAddressId)) : nullptr;
  if (!dialog || !combo)
    return std::nullopt;
  MakeEditableList(*combo);
  for (const std::string &entry : history.entries)
    combo->addItem(QString::fromStdString(entry));
  const int last = combo->findText(QString::fromStdString(history.last), Qt::MatchExactly);
  if (last >= 0)
    combo->setCurrentIndex(last);
  else if (combo->count() > 0)
    combo->setCurrentIndex(0);
  combo->lineEdit()->setMaxLength(int(DasmHistory::kTextLimit));
  combo->lineEdit()->selectAll();

  std::optional<ADDR24> address;
  const bool accepted = ExecTemplateDialog(*dialog, [&] {
    const std::string text = combo->currentText().toStdString().substr(0, DasmHistory::kTextLimit);
    // The text is recorded before it is checked, so even a refused address joins the history.
    history.last = text;
    history.Add(text);
    address = ParseDasmAddress(text);
    if (!address) {
      plat::Notifier().MessageBox(kErrorCaption, GetResourceString(kMsgInvalidAddress), plat::Buttons::Ok,
                                  plat::Icon::Error);
      return;
    }
    dialog->accept();
  }, {kDasmDialogHelpContext});
  if (!accepted)
    return std::nullopt;
  return address;
}

} // namespace tsw
