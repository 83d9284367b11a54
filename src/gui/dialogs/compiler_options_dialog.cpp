/*
 * Loads dialog templates from the language module, finds their controls by number, fills them from
 * the settings and option values, and writes back only after OK. RunCompilerOptionsDialog checks
 * that every control it uses exists before touching any of them. It then groups the radio buttons
 * and makes each path field and its chooser follow their check box. Its defines button opens
 * RunDefinesDialog, whose text goes out through the services. Number fields are read inside the OK
 * handler, so a refused number keeps the dialog open with nothing stored.
 * RunBoardDescriptionDialog follows the same pattern for a board type and three sizes, which it
 * walks through a table of member pointers.
 */
#include "gui/dialogs/compiler_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "gui/dialogs/number_field.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/executable_lock.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "platform/paths.h"

namespace tsw {
namespace {

constexpr const char *kCompilerOptionsTemplate = "DIALOG_CCOPT";
constexpr const char *kDefinesTemplate = "DIALOG_DEFINES";
constexpr uint32_t kDefinesHelpId = 998;
constexpr uint32_t kWarnAllId = 101, kWarnNoneId = 102, kWarnSeriousId = 103;
constexpr uint32_t kIndexId = 104, kPtrId = 105, kSizeId = 107, kSpeedId = 108;
constexpr uint32_t kTcProtId = 117, kTcPtrId = 119, kTcDmtnId = 118;
constexpr uint32_t kBiosFileType0Id = 128, kBiosFileType1Id = 125;
constexpr uint32_t kUserLibId = 113, kUserLibDirId = 114, kUserLibChooseId = 115;
constexpr uint32_t kUserBiosId = 130, kUserBiosFileId = 132, kUserBiosChooseId = 131;
constexpr uint32_t kWatchAnyId = 109, kWatchRestrictedId = 110;
constexpr uint32_t kMaxErrorsId = 116, kWarningTotalId = 111, kDefinesId = 106;
constexpr uint32_t kDefinesTextId = 101;

// "warn" by radio button: every warning, none, the serious ones.
constexpr uint16_t kWarnAll = 2, kWarnNone = 0, kWarnSerious = 1;

// Path fields hold one character less than this: 259, both as each edit's maximum length and where
// FieldText cuts.
constexpr size_t kPathFieldSize = 260;
// The default library directory name is cut to this many characters before it is appended to the
// program directory.
constexpr size_t kLibDirAppendLimit = 260;

const FileChoice kLibraryDirectoryChoice = {
    "Library Directory Files (*.dir);;Text Files (*.txt);;Any File (*)", "Choose a Library Directory File", {}};
const FileChoice kBiosChoice = {"BIOS Files (*.c *.C)", "Choose a BIOS to Compile", {}};

std::string FieldText(QLineEdit *edit) { return edit->text().toStdString().substr(0, kPathFieldSize - 1); }

std::optional<std::string> SystemFileChoice(QWidget *parent, const FileChoice &choice) {
  ExecutableReleased released;
  const QString chosen =
      QFileDialog::getOpenFileName(parent, QString::fromStdString(choice.title), QString::fromStdString(choice.initial),
                                   QString::fromStdString(choice.filter));
  // Qt gives an empty name when the user cancels, and that becomes no choice.
  if (chosen.isEmpty())
    return std::nullopt;
  return chosen.toStdString();
}

} // namespace

// The user's directory is used as stored. The default one is the program directory with the
// default name appended directly, adding no separator, and the result is then passed through
// NativePath.
std::string CompilerLibraryDirectory(const Settings &settings, const std::string &programDirectory) {
  if (settings.main.userLibEnabled)
    return plat::NativePath(settings.locations.userLibDir);
  return plat::NativePath(programDirectory + settings.locations.defaultLibDir.substr(0, kLibDirAppendLimit));
}

std::optional<std::string> RunDefinesDialog(const LanguageModule &module, QWidget *parent, const std::string &text) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kDefinesTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  // A template that is not a QDialog, or that lacks the text control, gives none, the same result
  // as Cancel.
  auto *edit = dialog ? Control<QPlainTextEdit>(*dialog, kDefinesTextId) : nullptr;
  if (!edit)
    return std::nullopt;
  edit->setPlainText(QString::fromStdString(text));
  edit->setFocus();
  // The edited text is read only when the dialog ends accepted.
  if (!ExecTemplateDialog(*dialog, {}, {kDefinesHelpContext, kDefinesHelpId}))
    return std::nullopt;
  return edit->toPlainText().toStdString();
}

bool RunCompilerOptionsDialog(const LanguageModule &module, QWidget *parent, Settings &settings,
                              CompilerOptionValues &values, const CompilerOptionsServices &services) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kCompilerOptionsTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  if (!dialog)
    return false;
  QDialog &d = *dialog;
  auto check = [&](uint32_t id) { return Control<QCheckBox>(d, id); };
  auto radio = [&](uint32_t id) { return Control<QRadioButton>(d, id); };
  auto edit = [&](uint32_t id) { return Control<QLineEdit>(d, id); };
  // Every control used below is checked here first, so the later calls use Control's result
  // without testing it. A template missing any one of them makes the dialog fail with false before
  // anything is shown.
  for (uint32_t id : {kIndexId, kPtrId, kTcProtId, kTcPtrId, kTcDmtnId, kUserLibId, kUserBiosId})
    if (!check(id))
      return false;
  for (uint32_t id : {kWarnAllId, kWarnNoneId, kWarnSeriousId, kSizeId, kSpeedId, kBiosFileType0Id, kBiosFileType1Id,
                      kWatchAnyId, kWatchRestrictedId})
    if (!radio(id))
      return false;
  for (uint32_t id : {kUserLibDirId, kUserBiosFileId, kMaxErrorsId, kWarningTotalId})
    if (!edit(id))
      return false;

  // Each set of radio buttons chooses one value, whatever the template
  // put next to it.
  for (std::initializer_list<uint32_t> set : {std::initializer_list<uint32_t>{kWarnAllId, kWarnNoneId, kWarnSeriousId},
                                              {kSizeId, kSpeedId},
                                              {kBiosFileType0Id, kBiosFileType1Id},
                                              {kWatchAnyId, kWatchRestrictedId}}) {
    // The group is parented to the dialog so it is destroyed with it. Grouping makes the buttons
    // exclusive within their own set only, whatever the template put together.
    auto *group = new QButtonGroup(&d);
    for (uint32_t id : set)
      group->addButton(radio(id));
  }

  // Set-up: the controls from the values.
  radio(kWarnAllId)->setChecked(values.warn == kWarnAll);
  // A warn value other than 0, 1 or 2 leaves all three buttons unchecked, and OK then leaves
  // values.warn as it was.
  radio(kWarnNoneId)->setChecked(values.warn == kWarnNone);
  radio(kWarnSeriousId)->setChecked(values.warn == kWarnSerious);
  check(kIndexId)->setChecked(values.index != 0);
  check(kPtrId)->setChecked(values.ptr != 0);
  // Any nonzero size checks the size button and zero checks speed, so exactly one of the pair
  // starts checked.
  radio(values.size != 0 ? kSizeId : kSpeedId)->setChecked(true);
  check(kTcProtId)->setChecked(values.tcprot != 0);
  check(kTcPtrId)->setChecked(values.tcptr != 0);
  check(kTcDmtnId)->setChecked(values.tcdmtn != 0);
  // A BIOS file type other than 0 or 1 leaves both buttons unchecked, and the stored type then
  // survives OK unchanged.
  if (settings.main.biosFileType == 0)
    radio(kBiosFileType0Id)->setChecked(true);
  else if (settings.main.biosFileType == 1)
    radio(kBiosFileType1Id)->setChecked(true);
  check(kUserLibId)->setChecked(settings.main.userLibEnabled);
  edit(kUserLibDirId)->setMaxLength(int(kPathFieldSize - 1));
  edit(kUserLibDirId)->setText(QString::fromStdString(settings.locations.userLibDir));
  check(kUserBiosId)->setChecked(settings.main.userBiosEnabled);
  edit(kUserBiosFileId)->setMaxLength(int(kPathFieldSize - 1));
  edit(kUserBiosFileId)->setText(QString::fromStdString(settings.locations.defaultUserBios));
  radio(settings.main.restrictWatchExp ? kWatchRestrictedId : kWatchAnyId)->setChecked(true);
  const CompilerPreferences &limits = settings.compiler;
  edit(kMaxErrorsId)->setText(QString::number(limits.maxErrors));
  // The field shows the sum of the two warning limits, and OK splits the total back into two
  // halves.
  edit(kWarningTotalId)->setText(QString::number(limits.maxSeriousWarnings + limits.maxTrivialWarnings));

  // A path field and its chooser only while their check box is on.
  auto follow = [&](uint32_t box, uint32_t field, uint32_t chooser) {
    // These lookups are null-tested because the chooser buttons were not among the controls
    // required above.
    auto apply = [&d, field, chooser](bool on) {
      if (QWidget *w = FindControl(d, field))
        w->setEnabled(on);
      if (QWidget *w = FindControl(d, chooser))
        w->setEnabled(on);
    };
    // Applied once now so the starting state matches the box, then again on each toggle.
    apply(check(box)->isChecked());
    QObject::connect(check(box), &QCheckBox::toggled, &d, apply);
  };
  follow(kUserLibId, kUserLibDirId, kUserLibChooseId);
  follow(kUserBiosId, kUserBiosFileId, kUserBiosChooseId);

  // The click handler captures edit and services by reference. Clicks arrive only inside the modal
  // loop below, while both still exist.
  auto chooser = [&](uint32_t button, uint32_t field, const FileChoice &kind) {
    auto *b = Control<QPushButton>(d, button);
    if (!b)
      return;
    QObject::connect(b, &QPushButton::clicked, &d, [&, field, kind] {
      // A chooser starts at the path already in its field. An empty field starts at the executable
      // directory instead.
      FileChoice choice = kind;
      choice.initial = edit(field)->text().toStdString();
      if (choice.initial.empty())
        choice.initial = services.executableDirectory;
      const std::optional<std::string> chosen =
          services.chooseFile ? services.chooseFile(&d, choice) : SystemFileChoice(&d, choice);
      if (chosen)
        edit(field)->setText(QString::fromStdString(*chosen));
    });
  };
  chooser(kUserLibChooseId, kUserLibDirId, kLibraryDirectoryChoice);
  chooser(kUserBiosChooseId, kUserBiosFileId, kBiosChoice);

  // The defines button is optional; without it the defines text cannot be edited from this dialog.
  if (auto *defines = Control<QPushButton>(d, kDefinesId))
    QObject::connect(defines, &QPushButton::clicked, &d, [&] {
      const std::string text = services.definesText ? services.definesText() : std::string();
      // The confirmed text is handed on at once, not on this dialog's OK, so cancelling the
      // compiler options does not undo it.
      if (std::optional<std::string> confirmed = RunDefinesDialog(module, &d, text))
        if (services.setDefines)
          services.setDefines(*confirmed);
    });

  // OK closes only once both numbers are in range; an empty one keeps its
  // limits.
  std::optional<int64_t> errors, warnings;
  // The handler returns without accepting when a number is refused, which keeps the dialog open.
  // The true argument lets an empty field through with no value.
  const bool accepted = ExecTemplateDialog(d, [&] {
    const FieldNumber errorField =
        ReadNumberField(*edit(kMaxErrorsId), "Errors", kLeastMaxErrors, kMostMaxErrors, true);
    if (errorField.refused)
      return;
    const FieldNumber warningField =
        ReadNumberField(*edit(kWarningTotalId), "Warnings", kLeastWarningTotal, kMostWarningTotal, true);
    if (warningField.refused)
      return;
    // Both fields are set together, only after both have passed, so a refusal leaves neither set.
    errors = errorField.value;
    warnings = warningField.value;
    d.accept();
  }, {kCompilerOptionsHelpContext});
  if (!accepted)
    return false;

  // Everything from here on runs only after OK, so Cancel stores nothing.
  values.index = check(kIndexId)->isChecked();
  values.ptr = check(kPtrId)->isChecked();
  values.size = radio(kSizeId)->isChecked();
  // With no warn button checked, values.warn keeps its old value.
  if (radio(kWarnAllId)->isChecked())
    values.warn = kWarnAll;
  else if (radio(kWarnSeriousId)->isChecked())
    values.warn = kWarnSerious;
  else if (radio(kWarnNoneId)->isChecked())
    values.warn = kWarnNone;
  values.tcprot = check(kTcProtId)->isChecked();
  values.tcptr = check(kTcPtrId)->isChecked();
  values.tcdmtn = check(kTcDmtnId)->isChecked();
  if (radio(kBiosFileType0Id)->isChecked())
    settings.main.biosFileType = 0;
  else if (radio(kBiosFileType1Id)->isChecked())
    settings.main.biosFileType = 1;
  settings.main.userLibEnabled = check(kUserLibId)->isChecked();
  settings.main.userBiosEnabled = check(kUserBiosId)->isChecked();
  // Both paths are stored even while their check box is off, so a disabled path is kept for later
  // use.
  settings.locations.defaultUserBios = FieldText(edit(kUserBiosFileId));
  settings.locations.userLibDir = FieldText(edit(kUserLibDirId));
  settings.main.restrictWatchExp = radio(kWatchRestrictedId)->isChecked();
  CompilerPreferences &prefs = settings.compiler;
  if (errors)
    prefs.maxErrors = uint16_t(*errors);
  if (warnings) {
    // An odd total gives the extra warning to the trivial limit: 7 stores 3 serious and 4 trivial,
    // which add back to the 7 shown at set-up.
    prefs.maxSeriousWarnings = uint16_t(*warnings / 2);
    prefs.maxTrivialWarnings = uint16_t(*warnings - *warnings / 2);
    // The row count covers both limits plus a fixed margin. An empty errors field counts as 0
    // here, not as the stored maxErrors: errors left empty with 20 warnings gives 20 plus the
    // margin.
    prefs.maxRows = uint16_t(errors.value_or(0) + *warnings + kMessageRowsBeyondLimits);
  }
  return true;
}

namespace {

// One number field of the board dialog: its control, the name used when a value is refused, its
// allowed range, and the BoardDescriptionValues member it reads and writes.
struct BoardField {
  uint32_t id;
  const char *name;
  int32_t low, high;
  int32_t BoardDescriptionValues::*member;
};

} // namespace

bool RunBoardDescriptionDialog(const LanguageModule &module, QWidget *parent, BoardDescriptionValues &board,
                               uint16_t connectedBoardType) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kBoardDescriptionTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  if (!dialog)
    return false;
  QDialog &d = *dialog;
  // The table lets set-up and OK walk the same three fields in the same way.
  const BoardField sizes[] = {
      {kCrystalSpeedId, "Crystal speed", kLowestCrystal, kHighestCrystal, &BoardDescriptionValues::crystalSpeed},
      {kRamSizeId, "RAM size", kSizeUnitKb, kLargestSizeKb, &BoardDescriptionValues::ramSize},
      {kFlashSizeId, "Flash size", kSizeUnitKb, kLargestSizeKb, &BoardDescriptionValues::flashSize},
  };
  auto edit = [&](uint32_t id) { return Control<QLineEdit>(d, id); };
  auto *typeBox = Control<QComboBox>(d, kBoardTypeId);
  if (!typeBox)
    return false;
  for (uint32_t id : {kCrystalSpeedId, kRamSizeId, kFlashSizeId})
    if (!edit(id))
      return false;
  // The last one chosen, and the board connected last by its name; any
  // other number may be typed.
  MakeEditableList(*typeBox);
  // The box as wide as the name it offers.
  typeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // A connected board is offered by name, and the entry's item data holds its number.
  if (connectedBoardType != 0)
    typeBox->addItem(QString::fromStdString(FormatMessage<kMsgConnectedBoardType>(unsigned(connectedBoardType))),
                     connectedBoardType);
  // The last chosen type goes first as a bare number unless it equals the connected board's type,
  // which is already listed. For example, last 5 and connected 3 gives 5, then the board 3. Type 0
  // with no connected board gives an empty list.
  if (board.boardType != connectedBoardType)
    typeBox->insertItem(0, QString::number(board.boardType), board.boardType);
  typeBox->setCurrentIndex(0);
  // The dialog was laid out before the box had its entries.
  if (d.layout())
    d.layout()->activate();
  d.adjustSize();
  for (const BoardField &field : sizes)
    edit(field.id)->setText(QString::number(board.*field.member));
  // This is filled inside the OK handler and copied into board only after accept, so a refusal
  // followed by Cancel leaves board untouched.
  BoardDescriptionValues chosen;
  const bool accepted = ExecTemplateDialog(d, [&] {
    // Text that exactly matches an offered entry takes that entry's number, which is how the
    // connected board's name turns into its type. Any other text must parse as a board type within
    // range.
    const int offered = typeBox->findText(typeBox->currentText(), Qt::MatchExactly);
    FieldNumber type;
    if (offered >= 0)
      type.value = typeBox->itemData(offered).toInt();
    else
      type = ReadNumberField(*typeBox->lineEdit(), "Board type", kLowestBoardType, kHighestBoardType, false);
    if (type.refused)
      return;
    chosen.boardType = uint16_t(*type.value);
    for (const BoardField &field : sizes) {
      const FieldNumber value = ReadNumberField(*edit(field.id), field.name, field.low, field.high, false);
      if (value.refused)
        return;
      chosen.*field.member = int32_t(*value.value);
    }
    d.accept();
  });
  if (accepted)
    board = chosen;
  return accepted;
}

} // namespace tsw
