/*
 * Runs the Find, Replace and Go to line dialogs from the language module's templates and stores
 * their results in two places. The text and option bits go into the shared last search from
 * gui::LastSearch; the replacement text, no-prompt, selection-only and which dialog ran last go
 * into the SearchDialogState passed in. When that state has settings attached, TakeKept copies
 * their case, from-cursor and no-prompt values in before a dialog, and GiveKept copies them back
 * after it; the histories come from the same settings. Each call loads its dialog afresh and
 * destroys it on return.
 */
#include "gui/dialogs/search_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "gui/dialogs/number_field.h"
#include "gui/document/text_viewer.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"

namespace tsw {
namespace {

constexpr const char *kFindTemplate = "DIALOG_FIND";
constexpr const char *kReplaceTemplate = "DIALOG_REPLACE";
constexpr const char *kGotoTemplate = "DIALOG_GOTO";
// The find box has this id in both templates; Replace reads its find text through it as well.
constexpr uint32_t kFindTextId = 101;
// The find dialog's boxes.
constexpr uint32_t kFindCaseId = 102, kFindBackwardId = 104, kFindFromCaretId = 105;
// The replace dialog's.
constexpr uint32_t kReplaceTextId = 102, kReplaceCaseId = 103, kReplaceBackwardId = 105, kNoPromptId = 106,
                   kReplaceAllId = 107, kReplaceFromCaretId = 108, kSelectionOnlyId = 109;
constexpr uint32_t kGotoTextId = 101;

// Yields null when the template is missing or is not a dialog; the widget that was made is then
// destroyed along with `made`.
std::unique_ptr<QDialog> Load(const LanguageModule &module, const char *name, QWidget *parent) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, name, parent, nullptr);
  if (!dynamic_cast<QDialog *>(made.get()))
    return nullptr;
  // The type was checked above, so the released pointer goes straight into the new owner without
  // passing through a moment with no owner.
  return std::unique_ptr<QDialog>(static_cast<QDialog *>(made.release()));
}

// The history newest first, the current text selected: the first entry
// equal to it, else the newest.
void Fill(QComboBox &combo, const cComboList *history, const std::string &current) {
  // The combo must be editable before its line edit exists to take the length limit.
  MakeEditableList(combo);
  combo.lineEdit()->setMaxLength(int(gui::kMaxSearchText));
  if (history)
    history->ForEach(
        [&](const std::string &text) { combo.addItem(QString::fromLatin1(text.data(), int(text.size()))); });
  // The match is exact and case sensitive, so "abc" does not select an "ABC" entry.
  const int equal = combo.findText(QString::fromLatin1(current.data(), int(current.size())),
                                   Qt::MatchExactly | Qt::MatchCaseSensitive);
  // Example: history {"x", "y"} and current "y" select index 1. Current "z" first selects index 0,
  // then the edit text is overwritten with "z". With an empty history only the edit text is set.
  if (combo.count() > 0)
    combo.setCurrentIndex(equal >= 0 ? equal : 0);
  if (combo.count() == 0 || equal < 0)
    combo.setEditText(QString::fromLatin1(current.data(), int(current.size())));
}

std::string TextOf(const QComboBox &combo) {
  // Latin-1 both ways, cut to at most gui::kMaxSearchText bytes.
  const QByteArray bytes = combo.currentText().toLatin1();
  return std::string(bytes.constData(), std::min<size_t>(size_t(bytes.size()), gui::kMaxSearchText));
}

void SetOption(uint8_t &options, uint8_t option, bool on) {
  // Example: options 0b101 with option 0b100 switched off gives 0b001.
  options = uint8_t(on ? options | option : options & ~option);
}

void Check(QDialog &dialog, uint32_t id, bool on) {
  // When the template has no such box nothing is ticked, and Checked then reads false.
  if (auto *box = Control<QCheckBox>(dialog, id))
    box->setChecked(on);
}
bool Checked(QDialog &dialog, uint32_t id) {
  auto *box = Control<QCheckBox>(dialog, id);
  return box && box->isChecked();
}

} // namespace

void AddToSearchHistory(cComboList &history, const std::string &text) {
  // The whole history is searched, not only the newest entry, and a text already present is not
  // moved to the front.
  const auto &entries = history.Entries();
  if (std::find(entries.begin(), entries.end(), text) == entries.end())
    history.Push(text);
}

cComboList *ModuleSearchDialogs::History(bool replacement) const {
  // Without settings there are no histories; every caller tests for null.
  if (!state_.kept)
    return nullptr;
  return replacement ? &state_.kept->replaceHistory : &state_.kept->findHistory;
}

void ModuleSearchDialogs::TakeKept() {
  if (!state_.kept)
    return;
  // The settings overwrite the shared case and from-caret bits, so a run with settings starts from
  // what they hold; the backward bit is not kept there.
  gui::SearchState &last = gui::LastSearch();
  SetOption(last.options, gui::kCaseSensitive, state_.kept->caseSensitiveSearch);
  SetOption(last.options, gui::kFromCaret, state_.kept->searchFromCursor);
  state_.noPromptReplace = state_.kept->noPromptReplace;
}

void ModuleSearchDialogs::GiveKept() {
  if (!state_.kept)
    return;
  const gui::SearchState &last = gui::LastSearch();
  // Each masked bit becomes a bool through the conversion of the nonzero value.
  state_.kept->caseSensitiveSearch = last.options & gui::kCaseSensitive;
  state_.kept->searchFromCursor = last.options & gui::kFromCaret;
  state_.kept->noPromptReplace = state_.noPromptReplace;
}

bool ModuleSearchDialogs::Find(QWidget *parent) {
  std::unique_ptr<QDialog> dialog = Load(module_, kFindTemplate, parent);
  // A missing template or text box makes Find return false, as Cancel would.
  auto *text = dialog ? Control<QComboBox>(*dialog, kFindTextId) : nullptr;
  if (!text)
    return false;
  // TakeKept runs before the boxes are ticked, so they show the kept options.
  TakeKept();
  gui::SearchState &last = gui::LastSearch();
  Fill(*text, History(false), last.text);
  Check(*dialog, kFindCaseId, last.options & gui::kCaseSensitive);
  Check(*dialog, kFindBackwardId, last.options & gui::kBackward);
  Check(*dialog, kFindFromCaretId, last.options & gui::kFromCaret);
  text->setFocus();
  // Cancel leaves everything as it was.
  if (!ExecTemplateDialog(*dialog, {}, {kFindHelpContext}))
    return false;
  last.text = TextOf(*text);
  // After a plain find, find-next offers no replacement.
  state_.lastWasReplace = false;
  SetOption(last.options, gui::kFromCaret, Checked(*dialog, kFindFromCaretId));
  SetOption(last.options, gui::kBackward, Checked(*dialog, kFindBackwardId));
  SetOption(last.options, gui::kCaseSensitive, Checked(*dialog, kFindCaseId));
  if (cComboList *history = History(false))
    AddToSearchHistory(*history, last.text);
  GiveKept();
  return true;
}

std::optional<gui::ReplaceRequest> ModuleSearchDialogs::Replace(QWidget *parent, bool hasSelection) {
  std::unique_ptr<QDialog> dialog = Load(module_, kReplaceTemplate, parent);
  auto *find = dialog ? Control<QComboBox>(*dialog, kFindTextId) : nullptr;
  auto *replacement = dialog ? Control<QComboBox>(*dialog, kReplaceTextId) : nullptr;
  if (!find || !replacement)
    return std::nullopt;
  TakeKept();
  gui::SearchState &last = gui::LastSearch();
  // The selection box defaults to whether there is a selection; without one it is disabled and
  // unticked.
  state_.selectionOnly = hasSelection;
  Fill(*find, History(false), last.text);
  Fill(*replacement, History(true), state_.replaceText);
  Check(*dialog, kReplaceCaseId, last.options & gui::kCaseSensitive);
  Check(*dialog, kReplaceFromCaretId, last.options & gui::kFromCaret);
  Check(*dialog, kReplaceBackwardId, last.options & gui::kBackward);
  Check(*dialog, kNoPromptId, state_.noPromptReplace);
  if (auto *selection = Control<QCheckBox>(*dialog, kSelectionOnlyId)) {
    selection->setEnabled(hasSelection);
    selection->setChecked(hasSelection);
  }
  // Both texts start selected, so typing replaces them.
  find->lineEdit()->selectAll();
  replacement->lineEdit()->selectAll();
  bool all = false;
  // Replace All ends the dialog through accept with `all` set; plain OK leaves `all` false. The
  // lambda takes locals by reference and only runs during the modal call below.
  if (auto *replaceAll = Control<QPushButton>(*dialog, kReplaceAllId))
    QObject::connect(replaceAll, &QPushButton::clicked, dialog.get(), [&] {
      all = true;
      dialog->accept();
    });
  const bool confirmed = ExecTemplateDialog(*dialog, {}, {kReplaceHelpContext});
  // Even a cancelled replace keeps what was typed and ticked.
  last.text = TextOf(*find);
  // Written even after Cancel, as are the ticks and lastWasReplace below.
  state_.replaceText = TextOf(*replacement);
  SetOption(last.options, gui::kCaseSensitive, Checked(*dialog, kReplaceCaseId));
  SetOption(last.options, gui::kBackward, Checked(*dialog, kReplaceBackwardId));
  SetOption(last.options, gui::kFromCaret, Checked(*dialog, kReplaceFromCaretId));
  state_.noPromptReplace = Checked(*dialog, kNoPromptId);
  // A template without the selection box reads as unticked, so selectionOnly becomes false.
  state_.selectionOnly = Checked(*dialog, kSelectionOnlyId);
  // Set even when cancelled, so find-next goes on offering this replacement.
  state_.lastWasReplace = true;
  if (cComboList *history = History(false))
    AddToSearchHistory(*history, last.text);
  if (cComboList *history = History(true))
    AddToSearchHistory(*history, state_.replaceText);
  GiveKept();
  // Cancel returns none only after everything has been stored.
  if (!confirmed)
    return std::nullopt;
  // The request is built from the values just stored, so it matches what the next dialog will
  // show.
  gui::ReplaceRequest request;
  request.text = last.text;
  request.replacement = state_.replaceText;
  request.caseSensitive = last.options & gui::kCaseSensitive;
  request.backward = last.options & gui::kBackward;
  request.fromCaret = last.options & gui::kFromCaret;
  request.inSelection = state_.selectionOnly;
  request.all = all;
  request.noPrompt = state_.noPromptReplace;
  return request;
}

std::optional<std::string> ModuleSearchDialogs::FindNextReplacement() const {
  if (!state_.lastWasReplace)
    return std::nullopt;
  return state_.replaceText;
}

std::optional<int> ModuleSearchDialogs::GotoLine(QWidget *parent, int lastLine) {
  std::unique_ptr<QDialog> dialog = Load(module_, kGotoTemplate, parent);
  auto *text = dialog ? Control<QLineEdit>(*dialog, kGotoTextId) : nullptr;
  if (!text)
    return std::nullopt;
  // At most kGotoTextLimit (19) characters can be typed.
  text->setMaxLength(int(kGotoTextLimit));
  std::optional<int> line;
  const bool accepted = ExecTemplateDialog(*dialog, [&] {
    const FieldNumber field = ReadNumberField(*text, "Line", 1, std::max(lastLine, 1), false);
    // A refused number returns without accepting, so the dialog stays open for another try.
    if (field.refused)
      return;
    line = int(*field.value);
    dialog->accept();
  });
  // `line` is read only when the dialog was accepted.
  if (!accepted)
    return std::nullopt;
  return line;
}

} // namespace tsw
