/*
 * Lets the user type a hexadecimal value for one register and writes it into the register frame
 * read from the board. Three free functions do the work apart from any window: DialogRegisterName
 * maps the pane's name, ParseRegisterValue reads the digits, and SetRegisterValue places the value
 * into the frame. cDlgRegChange loads the template and adds a prompt and an edit field above its
 * buttons. Execute runs it with Ok as the OK handler, which reads, changes and writes the frame
 * through RegisterAccess and reports each refusal in a message box.
 */
#include "gui/dialogs/register_change_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cctype>

#include "foundation/msgnumbers.h"
#include "foundation/rescatalog.h"
#include "foundation/restext.h"
#include "gui/shell/resource_builder.h"
#include "platform/notify.h"

namespace tsw {
namespace {

constexpr const char *kErrorCaption = "Error";
constexpr const char *kPrompt = "Enter new hex value for ";
constexpr uint32_t kMaxWordValue = 0xFFFF;
constexpr uint32_t kMaxByteValue = 0xFF;
constexpr int kHighByteShift = 8;
constexpr uint16_t kLowByteMask = 0x00FF;
// The room the prompt takes at the least.
constexpr int kPromptWidth = 208, kPromptHeight = 16;

// Pairs a register's dialog name with the frame member that holds it, so one loop can find and set
// any word register.
struct WordRegister {
  const char *name;
  uint16_t TargetRegisterFrame::*word;
};
// Nine word registers. Besides these only A is known; any other name, plain AF too, gets
// kMsgUnknownRegister.
constexpr WordRegister kWordRegisters[] = {
    {"BC", &TargetRegisterFrame::bc},   {"DE", &TargetRegisterFrame::de},   {"HL", &TargetRegisterFrame::hl},
    {"IX", &TargetRegisterFrame::ix},   {"IY", &TargetRegisterFrame::iy},   {"AF'", &TargetRegisterFrame::af_},
    {"BC'", &TargetRegisterFrame::bc_}, {"DE'", &TargetRegisterFrame::de_}, {"HL'", &TargetRegisterFrame::hl_},
};

} // namespace

std::string DialogRegisterName(const std::string &paneName) {
  // Only a name starting with a lower-case letter is an alternate register: "de" becomes "DE'",
  // while "HL" or an empty name comes back unchanged.
  if (paneName.empty() || !std::islower(static_cast<unsigned char>(paneName[0])))
    return paneName;
  std::string name;
  for (char c : paneName)
    name += char(std::toupper(static_cast<unsigned char>(c)));
  return name + "'";
}

std::optional<uint64_t> ParseRegisterValue(const std::string &text) {
  // Leading blanks are skipped; an empty or all-blank text yields none.
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos)
    return std::nullopt;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    // Any character that is not a hex digit, a trailing blank too, refuses the whole text.
    if (!std::isxdigit(c))
      return std::nullopt;
    // Example "1aF": 1, then 1*16+10 = 26, then 26*16+15 = 431. Ok passes at most 10 characters,
    // so the value stays below 2^40.
    value = value * 16 + uint64_t(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return value;
}

unsigned SetRegisterValue(TargetRegisterFrame &frame, const std::string &name, uint64_t value) {
  // This check comes first for every register, so a word register accepts 0 to 0xFFFF.
  if (value > kMaxWordValue)
    return kMsgRegisterValueTooLarge;
  if (name == "A") {
    // A holds one byte: 0x100 passes the word check but is refused here.
    if (value > kMaxByteValue)
      return kMsgRegisterValueTooLarge;
    // Example: AF = 0x12C5 and value 0x3A give 0x3A00 | 0x00C5 = 0x3AC5, the flags byte kept.
    frame.af = uint16_t(value << kHighByteShift | (frame.af & kLowByteMask));
    return 0;
  }
  for (const WordRegister &r : kWordRegisters)
    if (name == r.name) {
      // The pointer-to-member picks the field; the cast loses no bits because the value was
      // checked against 0xFFFF.
      frame.*r.word = uint16_t(value);
      return 0;
    }
  // The frame is left untouched on this path.
  return kMsgUnknownRegister;
}

cDlgRegChange::cDlgRegChange(const LanguageModule &module, QWidget *mainWindow, const std::string &name)
    : name_(DialogRegisterName(name)), made_(LoadDialogTemplate(module, kRegChangeTemplate, mainWindow, nullptr)) {
  dialog_ = qobject_cast<QDialog *>(made_.get());
  if (!dialog_)
    return;
  // The template holds the buttons; the prompt and the value are the
  // dialog's own, above them.
  auto *prompt = new QLabel(QString::fromStdString(kPrompt + name_), dialog_);
  prompt->setMinimumSize(kPromptWidth, kPromptHeight);
  value_ = new QLineEdit(dialog_);
  // Named as prefix plus id, the same way the template's controls are named.
  value_->setObjectName(QString(kControlNamePrefix) + QString::number(kRegValueId));
  value_->setMaxLength(kRegValueMaxLength);
  value_->clear();
  // Without a vertical layout the prompt and the field are still children of the dialog but are
  // not placed in a column.
  if (auto *column = qobject_cast<QVBoxLayout *>(dialog_->layout())) {
    column->insertWidget(0, prompt);
    column->insertWidget(1, value_);
  }
  // The field starts empty and focused, so typing goes straight into it.
  value_->setFocus();
}

cDlgRegChange::~cDlgRegChange() = default;

void cDlgRegChange::Refuse(unsigned message) {
  plat::Notifier().MessageBox(kErrorCaption, GetResourceString(message), plat::Buttons::Ok, plat::Icon::Error);
}

void cDlgRegChange::Ok(const RegisterAccess &access, bool &written) {
  // Only the first kRegValueReadLength characters are parsed; anything typed past them is ignored
  // rather than refused.
  const std::string text = value_->text().toStdString().substr(0, kRegValueReadLength);
  const std::optional<uint64_t> value = ParseRegisterValue(text);
  // A bad value keeps the dialog open, with the focus back in the field.
  if (!value) {
    Refuse(kMsgBadHexEscape);
    value_->setFocus();
    return;
  }
  std::optional<TargetRegisterFrame> frame = access.read();
  // When the board cannot be read the dialog closes without writing; the caller reports that
  // failure.
  if (!frame) {
    dialog_->reject();
    return;
  }
  const unsigned refused = SetRegisterValue(*frame, name_, *value);
  // A value that is too large also keeps the dialog open for another try.
  if (refused == kMsgRegisterValueTooLarge) {
    Refuse(refused);
    value_->setFocus();
    return;
  }
  // A name the dialog does not know leaves the frame as it was.
  if (refused)
    Refuse(refused);
  // The write's own result goes back through `written`; the dialog closes whether or not the write
  // succeeded.
  written = access.write(*frame);
  dialog_->accept();
}

bool cDlgRegChange::Execute(const RegisterAccess &access) {
  // Nothing runs when the template did not load.
  if (!dialog_ || !value_)
    return false;
  bool written = false;
  // Ok decides whether the dialog closes, so `written` changes only on a path that writes the
  // frame.
  ExecTemplateDialog(*dialog_, [&] { Ok(access, written); });
  return written;
}

} // namespace tsw
