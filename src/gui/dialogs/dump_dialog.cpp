/*
 * Runs the memory dump dialog, and holds the two pieces of logic behind it: parsing a typed
 * address and copying the whole flash into a file block by block. RunDumpDialog loads the template
 * and fills the address and file combos from the kept histories. It wires the check box, the radio
 * buttons and Browse so that the enabled controls follow the chosen mode. On OK it parses the
 * address against the kept addressing, reads the length when writing to a file, records the state,
 * then hands the result to the caller's DumpActions. The flash choice skips the address and calls
 * copyFlash instead.
 */
#include "gui/dialogs/dump_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/dialogs/number_field.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/resource_builder.h"
#include "platform/notify.h"
#include "platform/number_text.h"

namespace tsw {
namespace {

// Ids of the template's controls; each required one must be found with the stated type, or the
// dialog does not run.
constexpr uint32_t kAddressId = 102, kToFileId = 103, kFileId = 104, kLengthId = 105;
constexpr uint32_t kLogicalId = 108, kPhysicalId = 109, kFlashId = 111, kBrowseId = 112;
// The labels that follow the controls they name.
constexpr uint32_t kAddressLabelId = 113, kLengthLabelId = 114, kFileLabelId = 115;
// Six hex digits, so a physical address reaches at most 0xFFFFFF.
constexpr size_t kPhysicalDigits = 6;
// The board's whole memory.
constexpr int64_t kMostDumpLength = int64_t(1) << 20;
// Caption of the box that refuses an address that does not parse.
constexpr const char *kAddressCaption = "Address Error";

// Text longer than maxDigits, or holding a sign or a space, is refused before the parse; for
// example "-1" and " 10" give nothing. The parse itself reads base 16 within 0..UINT32_MAX.
std::optional<uint32_t> Hex(const std::string &text, size_t maxDigits) {
  if (text.size() > maxDigits || text.find_first_of("+- ") != std::string::npos)
    return std::nullopt;
  std::optional<int64_t> value = plat::ParseWholeNumber(text, 0, UINT32_MAX, 16);
  return value ? std::optional<uint32_t>(uint32_t(*value)) : std::nullopt;
}

// Makes the combo an editable list of the history's entries and selects the last used text if it
// is one of them, else the first entry; an empty history leaves nothing selected.
void Fill(QComboBox &combo, const DasmHistory &history) {
  MakeEditableList(combo);
  for (const std::string &entry : history.entries)
    combo.addItem(QString::fromStdString(entry));
  const int last = combo.findText(QString::fromStdString(history.last), Qt::MatchExactly);
  if (last >= 0)
    combo.setCurrentIndex(last);
  else if (combo.count() > 0)
    combo.setCurrentIndex(0);
}

} // namespace

// There are three forms. The physical form is one hex number. Otherwise "SS:OOOO" gives a segment
// and an offset, and a bare number is a logical offset in segment 0. For example "1F:2000" gives
// MakeAddr24(0x1F, 0x2000) with segmentForm set. Fields the form does not set are kept from
// previous.
DumpAddressParse ParseDumpAddress(const std::string &text, bool physicalForm, const DumpAddressing &previous) {
  DumpAddressing at = previous;
  at.physicalForm = physicalForm;
  if (physicalForm) {
    std::optional<uint32_t> value = Hex(text, kPhysicalDigits);
    if (!value)
      return {std::nullopt, kMsgPhysicalAddress};
    at.physicalAddress = *value;
    return {at, 0};
  }
  // A colon chooses the segment form; both halves must parse, with up to two and up to four
  // digits.
  if (size_t colon = text.find(':'); colon != std::string::npos) {
    std::optional<uint32_t> segment = Hex(text.substr(0, colon), 2);
    std::optional<uint32_t> offset = Hex(text.substr(colon + 1), 4);
    if (!segment || !offset)
      return {std::nullopt, kMsgInvalidAddress};
    at.address = MakeAddr24(uint8_t(*segment), uint16_t(*offset));
    at.segmentForm = true;
    return {at, 0};
  }
  // Only a bare logical number is range checked: "E000" is refused with kMsgLogicalAddress, while
  // a segment-form offset may be any four digits.
  std::optional<uint32_t> logical = Hex(text, 4);
  if (!logical)
    return {std::nullopt, kMsgInvalidAddress};
  if (*logical >= kLogicalDumpLimit)
    return {std::nullopt, kMsgLogicalAddress};
  at.address = MakeAddr24(0, uint16_t(*logical));
  at.segmentForm = false;
  return {at, 0};
}

// Copies in blocks of kFlashCopyBlock, the last one shorter: a flashSize of 10000 reads 4096, 4096
// and 1808 bytes, and progress sees 4096, 8192 and 10000. errno is cleared before each write, so a
// failed write that sets none is still reported, as EIO. A flashSize of 0 writes nothing and
// returns 0.
int CopyFlash(uint32_t flashSize, const FlashCopy &copy) {
  std::vector<uint8_t> block(kFlashCopyBlock);
  for (uint32_t done = 0; done < flashSize;) {
    const uint32_t count = std::min(kFlashCopyBlock, flashSize - done);
    copy.read(done, count, block.data());
    errno = 0;
    if (!copy.write(block.data(), count))
      return errno ? errno : EIO;
    done += count;
    if (copy.progress)
      copy.progress(done, flashSize);
  }
  return 0;
}

bool RunDumpDialog(const LanguageModule &module, QWidget *mainWindow, DumpDialogState &state,
                   const DumpActions &actions) {
  // Returns false without showing anything when the template is not a dialog or a required control
  // is missing.
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kDumpTemplate, mainWindow, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  if (!dialog)
    return false;
  auto *address = Control<QComboBox>(*dialog, kAddressId);
  auto *toFile = Control<QCheckBox>(*dialog, kToFileId);
  auto *file = Control<QComboBox>(*dialog, kFileId);
  auto *length = Control<QLineEdit>(*dialog, kLengthId);
  auto *logical = Control<QRadioButton>(*dialog, kLogicalId);
  auto *physical = Control<QRadioButton>(*dialog, kPhysicalId);
  if (!address || !toFile || !file || !length || !logical || !physical)
    return false;
  // The flash choice is optional in the template, and it is enabled only when the caller supplies
  // copyFlash.
  auto *flash = Control<QRadioButton>(*dialog, kFlashId);
  if (flash)
    flash->setEnabled(bool(actions.copyFlash));
  Fill(*address, state.addresses);
  Fill(*file, state.files);
  address->lineEdit()->setMaxLength(int(DasmHistory::kTextLimit));
  // The address is what the user comes to type, whatever control comes
  // first.
  address->setFocus();
  address->lineEdit()->selectAll();
  (state.physicalForm ? physical : logical)->setChecked(true);
  toFile->setChecked(false);
  // Set when the flash choice filled the length field, so that going back to an address form
  // clears it again.
  bool lengthIsFlash = false;
  auto flashChosen = [=] { return flash && flash->isChecked(); };
  QPushButton *browse = Control<QPushButton>(*dialog, kBrowseId);
  QWidget *addressLabel = FindControl(*dialog, kAddressLabelId), *lengthLabel = FindControl(*dialog, kLengthLabelId),
          *fileLabel = FindControl(*dialog, kFileLabelId);
  // The file name, Browse and the file label are enabled only when writing to a file. The length
  // is enabled only for a file that is not the whole flash. The address and the to-file box are
  // enabled only when the flash is not chosen. An empty length gets the default once file output
  // is on.
  auto follow = [=] {
    const bool toAFile = toFile->isChecked(), wholeFlash = flashChosen();
    for (QWidget *control : {static_cast<QWidget *>(file), static_cast<QWidget *>(browse), fileLabel})
      if (control)
        control->setEnabled(toAFile);
    for (QWidget *control : {static_cast<QWidget *>(length), lengthLabel})
      if (control)
        control->setEnabled(toAFile && !wholeFlash);
    for (QWidget *control : {static_cast<QWidget *>(address), static_cast<QWidget *>(toFile), addressLabel})
      if (control)
        control->setEnabled(!wholeFlash);
    if (toFile->isChecked() && length->text().isEmpty())
      length->setText(QString::number(kDumpDefaultLength));
  };
  // Run once, so the controls match the initial choices before any signal.
  follow();
  QObject::connect(toFile, &QCheckBox::toggled, dialog, follow);
  if (browse && actions.chooseFile)
    QObject::connect(browse, &QPushButton::clicked, dialog, [&, file, dialog] {
      if (std::optional<std::string> chosen = actions.chooseFile(dialog))
        file->setCurrentText(QString::fromStdString(*chosen));
    });
  if (flash)
    QObject::connect(flash, &QRadioButton::clicked, dialog, [&, follow] {
      toFile->setChecked(true);
      length->setText(QString::number(actions.flashSize));
      lengthIsFlash = true;
      follow();
    });
  for (QRadioButton *form : {logical, physical})
    QObject::connect(form, &QRadioButton::clicked, dialog, [&, follow] {
      if (!lengthIsFlash)
        return;
      lengthIsFlash = false;
      toFile->setChecked(false);
      length->clear();
      follow();
    });

  bool done = false;
  // A given text wins; an empty one shows the resource string of the message number.
  auto refuse = [&](unsigned message, const std::string &caption, const std::string &text) {
    plat::Notifier().MessageBox(caption, text.empty() ? std::string(GetResourceString(message)) : text,
                                plat::Buttons::Ok, plat::Icon::Error);
  };
  // Returning without accept() keeps the dialog open, so the user can correct the entry.
  ExecTemplateDialog(*dialog, [&] {
    const std::string fileName = file->currentText().toStdString();
    // A typed file name enters its history even for a pane dump.
    if (!fileName.empty()) {
      state.files.last = fileName;
      state.files.Add(fileName);
    }
    state.physicalForm = physical->isChecked();
    // The flash path ignores address and length. Declining the overwrite still closes the dialog,
    // with done left false.
    if (flashChosen()) {
      // An existing file is written over only when the user agrees.
      const bool exists = std::filesystem::exists(fileName);
      if (!exists || plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), fileName + " Exists. Overwrite?",
                                                 plat::Buttons::OkCancel, plat::Icon::Question) == plat::IDOK) {
        actions.copyFlash(fileName);
        done = true;
      }
      dialog->accept();
      return;
    }
    // Cut to the history's limit before parsing, so that the parsed text and the stored text are
    // the same.
    const std::string text = address->currentText().toStdString().substr(0, DasmHistory::kTextLimit);
    DumpAddressParse parsed = ParseDumpAddress(text, state.physicalForm, state.at);
    if (!parsed.at) {
      refuse(parsed.error, kAddressCaption, {});
      return;
    }
    std::optional<int64_t> bytes;
    if (toFile->isChecked()) {
      // The length runs from 1 to the whole memory, and an empty field falls back to
      // kDumpDefaultLength. A refused field returns without accepting.
      const FieldNumber field = ReadNumberField(*length, "Length", 1, kMostDumpLength, true);
      if (field.refused)
        return;
      bytes = field.value.value_or(kDumpDefaultLength);
    }
    // The addressing and the address history change only once address and length are accepted.
    state.at = *parsed.at;
    state.addresses.last = text;
    state.addresses.Add(text);
    // The board is read from inside the dialog's event loop: what fails
    // there ends the dialog and goes on to the command that opened it.
    if (bytes) {
      if (actions.writeFile) {
        // A failure text is shown and the dialog stays open; the address and its history are
        // already stored.
        if (const std::optional<std::string> failure = actions.writeFile(state.at, uint32_t(*bytes), fileName)) {
          refuse(0, GetResourceString(kMsgMessageTitle), *failure);
          return;
        }
      }
    } else if (actions.showPane) {
      actions.showPane(state.at);
    }
    done = true;
    dialog->accept();
  }, {kDumpHelpContext});
  return done;
}

} // namespace tsw
