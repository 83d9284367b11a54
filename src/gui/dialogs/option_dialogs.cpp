/*
 * Builds and runs the option dialogs from the module's templates: editor, debugger, display and
 * compile information. Each one loads its template, finds its controls by id and returns without
 * showing when one is missing. The editor and debugger dialogs fill their controls from the
 * settings and write them back only after OK. The display dialog is driven by the DisplayKinds
 * table: choosing a kind fills the item list, and each OK opens a font or colour chooser on that
 * pane's settings. CompileInformationTexts turns compile statistics into id and text pairs, which
 * the information dialog puts into its labels.
 */
#include "gui/dialogs/option_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <QLabel>

#include <cstdio>
#include <memory>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "gui/dialogs/number_field.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"

namespace tsw {
namespace {

constexpr const char *kEditorOptionsTemplate = "DIALOG_EDOPT";
constexpr uint32_t kTabsId = 101, kAutoIndentId = 102, kTrailingId = 103;
constexpr const char *kDisplayOptionsTemplate = "DIALOG_DISPOPT";
constexpr const char *kDebuggerOptionsTemplate = "DIALOG_DBGOPT";
constexpr uint32_t kOutputPathId = 101, kAutoOpenId = 102, kOutputToFileId = 103, kAppendOutputId = 104;
// The field's maximum length and the stored path are both held to 259 characters, one less than
// this.
constexpr size_t kPathFieldSize = 260;
constexpr const char *kInformationTemplate = "DIALOG_INFO";
constexpr uint32_t kMsPerMinute = 60000;
// The first of each range's three controls, then the single texts.
constexpr uint32_t kRootCodeRowId = 101, kXmemCodeRowId = 104, kStackRowId = 107, kFreeRowId = 110,
                   kRootDataRowId = 113;
constexpr uint32_t kCodeSizeId = 125, kRootDataSizeId = 126, kLinesId = 128, kTimeId = 129, kRateId = 130,
                   kBytesWrittenId = 134, kBytesSentId = 135, kWarningsId = 136;
constexpr uint32_t kKindsId = 101, kItemsId = 102;

// The five items that every kind but Dump starts with. A font item's role is never read, because
// the dialog opens the font chooser before it looks at roles.
std::vector<DisplayItem> CommonItems() {
  return {{"Font", true, ColorRole::kForeground},
          {"Background Color", false, ColorRole::kBackground},
          {"Foreground Color", false, ColorRole::kForeground},
          {"Selection Bg", false, ColorRole::kSelectionBg},
          {"Selection Fg", false, ColorRole::kSelectionFg}};
}

// Kind-specific items follow the common five, so the common ones keep their rows in every list.
std::vector<DisplayItem> CommonItemsAnd(std::initializer_list<DisplayItem> more) {
  std::vector<DisplayItem> items = CommonItems();
  items.insert(items.end(), more);
  return items;
}

// Colours are kept red in the low byte.
QColor ToQColor(uint32_t rgb) { return QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)); }
// Undoes ToQColor: red 12h, green 34h and blue 56h give 563412h.
uint32_t FromQColor(const QColor &c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

} // namespace

// Built once, on the first call. The dialog lists the kinds in this order and uses a list row as
// an index into this table, so the two orders must match.
const std::vector<DisplayKind> &DisplayKinds() {
  static const std::vector<DisplayKind> kinds = {
      {"Editor", PaneKind::kEditor, CommonItems()},
      {"Error Editor", PaneKind::kErrorEditor, CommonItems()},
      {"Debug Editor", PaneKind::kDebugEditor,
       CommonItemsAnd({{"Execution Bg", false, ColorRole::kExecutionCursorBg},
                       {"Execution Fg", false, ColorRole::kExecutionCursorFg},
                       {"Breakpoint Bg", false, ColorRole::kBreakpointBg},
                       {"Breakpoint Fg", false, ColorRole::kBreakpointFg}})},
      {"Message", PaneKind::kMessage,
       CommonItemsAnd({{"Highlight Bg", false, ColorRole::kCurrentMessageBg},
                       {"Highlight Fg", false, ColorRole::kCurrentMessageFg}})},
      {"Watch", PaneKind::kWatch, CommonItems()},
      {"Stdio", PaneKind::kStdio, CommonItems()},
      {"Assembly", PaneKind::kAssembly, CommonItems()},
      {"Register", PaneKind::kRegister, CommonItems()},
      {"Stack", PaneKind::kStack, CommonItems()},
      {"Library Lookup", PaneKind::kLibraryLookup, CommonItems()},
      {"Dump",
       PaneKind::kDump,
       {{"Font", true, ColorRole::kForeground},
        {"Background Color", false, ColorRole::kBackground},
        {"Foreground Color", false, ColorRole::kForeground}}},
  };
  return kinds;
}

// The colour chooser keeps a reference to settings, so the choosers must not outlive it.
DisplayChoosers SystemChoosers(Settings &settings) {
  DisplayChoosers choosers;
  choosers.font = [](QWidget *parent, const FontSetting &current) -> std::optional<FontSetting> {
    QFont initial;
    if (!current.faceName.empty())
      initial.setFamily(QString::fromStdString(current.faceName));
    // A negative height is taken by its size; 0 keeps the default size.
    if (current.height != 0)
      initial.setPixelSize(current.height < 0 ? -current.height : current.height);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent, QString(), QFontDialog::MonospacedFonts);
    if (!ok)
      return std::nullopt;
    // Starts from the current setting, so fields the dialog does not set are kept.
    FontSetting chosen = current;
    chosen.faceName = font.family().toStdString().substr(0, FontSetting::kFaceNameSize - 1);
    // Stored negative. A font given in points has a pixelSize of -1, so its pixel size is asked
    // from QFontInfo: 13 pixels is stored as -13.
    chosen.height = -(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
    chosen.weight = font.bold() ? 700 : 400;
    // Always fixed pitch, since the dialog offers only monospaced fonts.
    chosen.pitchAndFamily = FontSetting::kFixedPitch;
    return chosen;
  };
  choosers.color = [&settings](QWidget *parent, uint32_t current) -> std::optional<uint32_t> {
    // The settings' custom colours fill the dialog's slots first, so the user finds them there.
    auto &custom = settings.environment.customColors;
    for (size_t i = 0; i < custom.size(); ++i)
      QColorDialog::setCustomColor(int(i), ToQColor(custom[i]));
    const QColor color = QColorDialog::getColor(ToQColor(current), parent);
    // The dialog's custom colours are the user's, chosen or not.
    for (size_t i = 0; i < custom.size(); ++i)
      custom[i] = FromQColor(QColorDialog::customColor(int(i)));
    // getColor returns an invalid colour when cancelled.
    if (!color.isValid())
      return std::nullopt;
    return FromQColor(color);
  };
  return choosers;
}

void RunDisplayOptionsDialog(const LanguageModule &module, QWidget *parent, Settings &settings,
                             const DisplayChoosers &choosers, const std::function<void()> &changed) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kDisplayOptionsTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  auto *kinds = dialog ? Control<QListWidget>(*dialog, kKindsId) : nullptr;
  auto *items = dialog ? Control<QListWidget>(*dialog, kItemsId) : nullptr;
  // Without the template or either list, the dialog is not shown.
  if (!kinds || !items)
    return;
  const std::vector<DisplayKind> &table = DisplayKinds();
  for (const DisplayKind &kind : table)
    kinds->addItem(kind.name);
  // Lists the selected kind's items and selects the first; every kind in the table has items, so
  // OK finds one selected.
  auto fillItems = [=, &table] {
    items->clear();
    const int row = kinds->currentRow();
    if (row < 0)
      return;
    for (const DisplayItem &item : table[size_t(row)].items)
      items->addItem(item.name);
    items->setCurrentRow(0);
  };
  QObject::connect(kinds, &QListWidget::currentRowChanged, dialog, fillItems);
  // Row 0 may already emit currentRowChanged; the direct call fills the items whether or not it
  // did.
  kinds->setCurrentRow(0);
  fillItems();
  // OK chooses; only Cancel ends the dialog.
  ExecTemplateDialog(*dialog, [&] {
    const int kindRow = kinds->currentRow(), itemRow = items->currentRow();
    if (kindRow < 0 || itemRow < 0)
      return;
    const DisplayKind &kind = table[size_t(kindRow)];
    const DisplayItem &item = kind.items[size_t(itemRow)];
    PaneSettings &pane = settings.Pane(kind.kind);
    if (item.isFont) {
      if (choosers.font)
        if (std::optional<FontSetting> font = choosers.font(dialog, pane.font))
          pane.font = *font;
      // Shown again either way, as a cancelled font dialog may still
      // have changed what the system shows.
      if (changed)
        changed();
      return;
    }
    // Looked up before the chooser check; the pair changes only when a colour is chosen.
    ColorSetting &pair = pane.Color(item.role);
    if (!choosers.color)
      return;
    if (std::optional<uint32_t> color = choosers.color(dialog, pair.color)) {
      pair.color = *color;
      // Cleared so that the chosen colour is used rather than the default. A cancelled chooser
      // leaves the pair alone and skips changed.
      pair.useDefault = 0;
      if (changed)
        changed();
    }
  }, {kDisplayOptionsHelpContext});
}

bool RunEditorOptionsDialog(const LanguageModule &module, QWidget *parent, EditorSettings &editor) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kEditorOptionsTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  auto *tabs = dialog ? Control<QLineEdit>(*dialog, kTabsId) : nullptr;
  auto *indent = dialog ? Control<QCheckBox>(*dialog, kAutoIndentId) : nullptr;
  auto *trailing = dialog ? Control<QCheckBox>(*dialog, kTrailingId) : nullptr;
  if (!tabs || !indent || !trailing)
    return false;
  // Filled from the settings; only OK writes them back.
  tabs->setText(QString::number(editor.tabs));
  indent->setChecked(editor.autoIndent);
  trailing->setChecked(editor.removeTrailingWhitespace);
  std::optional<int64_t> width;
  const bool accepted = ExecTemplateDialog(*dialog, [&] {
    // An empty field gives no value and passes. Text that is no whole number in range refuses,
    // which keeps the dialog open with the field selected.
    const FieldNumber field = ReadNumberField(*tabs, "Tab width", kLeastTabs, kMostTabs, true);
    if (field.refused)
      return;
    width = field.value;
    dialog->accept();
  }, {kEditorOptionsHelpContext});
  // The check boxes are always stored, the width only when the field held one, so an empty field
  // keeps the old width.
  if (!accepted)
    return false;
  editor.autoIndent = indent->isChecked();
  editor.removeTrailingWhitespace = trailing->isChecked();
  if (width)
    editor.tabs = uint16_t(*width);
  return true;
}

} // namespace tsw

namespace tsw {

bool RunDebuggerOptionsDialog(const LanguageModule &module, QWidget *parent, StdioSettings &stdio) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kDebuggerOptionsTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  auto *path = dialog ? Control<QLineEdit>(*dialog, kOutputPathId) : nullptr;
  auto *autoOpen = dialog ? Control<QCheckBox>(*dialog, kAutoOpenId) : nullptr;
  auto *toFile = dialog ? Control<QCheckBox>(*dialog, kOutputToFileId) : nullptr;
  auto *append = dialog ? Control<QCheckBox>(*dialog, kAppendOutputId) : nullptr;
  if (!path || !autoOpen || !toFile || !append)
    return false;
  autoOpen->setChecked(stdio.autoOpen);
  toFile->setChecked(stdio.outputToFile);
  append->setChecked(stdio.appendOutput);
  path->setMaxLength(int(kPathFieldSize - 1));
  path->setText(QString::fromStdString(stdio.outputPath));
  // Cancel returns false with stdio untouched.
  if (!ExecTemplateDialog(*dialog, {}, {kDebuggerOptionsHelpContext}))
    return false;
  stdio.autoOpen = autoOpen->isChecked();
  stdio.outputToFile = toFile->isChecked();
  stdio.appendOutput = append->isChecked();
  stdio.outputPath = path->text().toStdString().substr(0, kPathFieldSize - 1);
  // The dialog offers no half duplex: confirming it switches that off.
  stdio.halfDuplex = false;
  return true;
}

} // namespace tsw

namespace tsw {
namespace {

// format takes one unsigned number; 16 characters hold the four- and five-digit addresses printed
// here.
std::string Hex(const char *format, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A range's three controls: start, end, size. An area the compile left
// empty (its end before its start) has neither start nor end: dashes as
// wide as an address stand there, and the size is 0.
void AddRange(std::vector<std::pair<uint32_t, std::string>> &texts, uint32_t firstId, const char *format,
              uint32_t start, uint32_t end) {
  // An end before the start marks an empty area. With "%04X", its start and end show as "----", as
  // wide as "0000", and its size as 0000.
  const bool empty = end < start;
  const std::string none(Hex(format, 0).size(), '-');
  texts.emplace_back(firstId, empty ? none : Hex(format, start));
  texts.emplace_back(firstId + 1, empty ? none : Hex(format, end));
  // The end is inclusive: 0000 to 1FFF is a size of 2000.
  texts.emplace_back(firstId + 2, Hex(format, empty ? 0 : end - start + 1));
}

} // namespace

std::vector<std::pair<uint32_t, std::string>> CompileInformationTexts(const CompileStatistics &s) {
  std::vector<std::pair<uint32_t, std::string>> texts;
  // Each range fills three consecutive ids from its first. Xmem addresses are printed five digits
  // wide, the others four.
  AddRange(texts, kRootCodeRowId, "%04X", s.rootCodeStart, s.rootCodeEnd);
  AddRange(texts, kXmemCodeRowId, "%05X", s.xmemCodeStart, s.xmemCodeEnd);
  AddRange(texts, kStackRowId, "%04X", s.stackStart, s.stackEnd);
  AddRange(texts, kFreeRowId, "%04X", s.freeStart, s.freeEnd);
  AddRange(texts, kRootDataRowId, "%04X", s.rootDataStart, s.rootDataEnd);
  texts.emplace_back(kCodeSizeId, FormatMessage<kMsgCodeSize>(CodeBytes(s)));
  texts.emplace_back(kRootDataSizeId, FormatMessage<kMsgRootDataSize>(RootDataBytes(s)));
  texts.emplace_back(kLinesId, FormatMessage<kMsgLinesCompiled>(unsigned(s.lines)));
  const uint32_t ms = s.endMs - s.startMs;
  // Most compiles take well under a second: the time is shown as it was
  // measured, so that the rate below follows from the figures shown.
  texts.emplace_back(kTimeId, FormatMessage<kMsgCompileTime>(unsigned(ms)));
  // A compile measured at 0 ms gets no rate, which would divide by zero.
  if (ms == 0)
    texts.emplace_back(kRateId, FormatMessage<kMsgNoLineRate>());
  else
    texts.emplace_back(kRateId, FormatMessage<kMsgLinesPerMinute>(unsigned(uint64_t(s.lines) * kMsPerMinute / ms)));
  // Every warning found, also those Max warnings kept off the list.
  texts.emplace_back(kWarningsId, s.warningsListed < s.warningsFound
                                      ? FormatMessage<kMsgWarningsListed>(s.warningsFound, s.warningsListed)
                                      : FormatMessage<kMsgWarningsFound>(s.warningsFound));
  texts.emplace_back(kBytesWrittenId, std::to_string(s.bytesWritten));
  texts.emplace_back(kBytesSentId, std::to_string(s.bytesSent));
  return texts;
}

void RunCompileInformationDialog(const LanguageModule &module, QWidget *parent, const CompileStatistics &statistics) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kInformationTemplate, parent, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  if (!dialog)
    return;
  // A label the template lacks is skipped; the others are still shown.
  for (const auto &[id, text] : CompileInformationTexts(statistics))
    if (auto *label = Control<QLabel>(*dialog, id))
      label->setText(QString::fromStdString(text));
  // Shown modally until closed; nothing is read back.
  ExecTemplateDialog(*dialog, {}, {kInformationHelpContext});
}

} // namespace tsw
