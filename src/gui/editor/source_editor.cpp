/*
 * Builds the source editor. cTextEdit owns an edit core and its cEditWidget, every live editor
 * sits in one list, and several views can share one cBufFile in a ring. Document notices reach the
 * views through a DocumentRelay that the document's deleter keeps alive. Keys and typed text go
 * from the widget to cTextEdit and on to the core. Clipboard, search, replace and save run through
 * the host, the search dialogs and the file operations EditorEnvironment supplies, falling back to
 * system defaults. Save As can move a view to a copy, and makes views of another document already
 * open under the chosen name show this one.
 */
#include "gui/editor/source_editor.h"

#include "gui/dialogs/search_dialogs.h"
#include "gui/editor/function_help.h"
#include "gui/shell/executable_lock.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/printing.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/format.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"

namespace tsw {

namespace {

using gui::cBufFile;
using gui::cEditCore;
using gui::EditorKind;

// Weights from 600 up read as bold: 700 is bold and 400 is normal.
constexpr int kBoldFrom = 600;

// Newest editor first, since Start pushes to the front; a view leaves the list in its destructor.
std::list<cTextEdit *> &EditorList() {
  static std::list<cTextEdit *> editors;
  return editors;
}

// A document's notices go to the views that show it: its modified state to
// the host of each (the host shows the one of the view it has in front),
// its boxes over the screen.
class DocumentRelay : public gui::DocumentEvents {
public:
  // The host is used only for message boxes; SetFile must be called once the document exists, or
  // no view matches.
  explicit DocumentRelay(EditorHost &host) : host_(host) {}
  void SetFile(const cBufFile *file) { file_ = file; }

  // Every view of this document that has a widget tells its own host, and a view's host may differ
  // from the relay's.
  void ModifiedChanged(bool modified) override {
    for (cTextEdit *edit : cTextEdit::Editors())
      if (&edit->File() == file_ && edit->EditWidget())
        edit->Host().ModifiedChanged(edit->EditWidget(), modified);
  }
  // The box has no parent widget.
  void ShowMessage(uint32_t message, uint32_t caption) override { host_.ShowMessage(nullptr, message, caption); }

private:
  EditorHost &host_;
  const cBufFile *file_ = nullptr;
};

std::string Formatted(unsigned message, const std::string &argument) {
  return plat::FormatText(GetResourceString(message), argument);
}

void ShowNotFound(const std::string &text) {
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), Formatted(kMsgNotFound, text), plat::Buttons::Ok,
                              plat::Icon::Warning);
}

// While a window over the pane has the focus, the pane's selection stays
// as it was, shown and in force.
class SelectionKept {
public:
  // The selection is kept while this object lives. Copying is forbidden so the setting is switched
  // off exactly once.
  explicit SelectionKept(gui::cTextWidget &pane) : pane_(pane) { pane_.SetKeepSelectionOnFocusLoss(true); }
  ~SelectionKept() { pane_.SetKeepSelectionOnFocusLoss(false); }
  SelectionKept(const SelectionKept &) = delete;
  SelectionKept &operator=(const SelectionKept &) = delete;

private:
  gui::cTextWidget &pane_;
};

plat::Answer AskReplaceThis(gui::cTextWidget &pane, plat::Buttons buttons) {
  // The box takes the focus, and the match it asks about stays shown.
  SelectionKept kept(pane);
  return plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), GetResourceString(kMsgReplaceThis), buttons,
                                     plat::Icon::Question);
}

} // namespace

std::optional<uint32_t> ChosenColor(const ColorSetting &setting) {
  return setting.useDefault ? std::nullopt : std::optional<uint32_t>(setting.color);
}

// Starts from the system's fixed font. An empty face or "System" keeps that face, a height of zero
// keeps its size, and a weight of zero keeps its weight. A negative height counts by its size: -12
// gives 12 pixels.
QFont PaneFontOf(const FontSetting &setting) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (!setting.faceName.empty() && setting.faceName != "System")
    font.setFamily(QString::fromStdString(setting.faceName));
  if (setting.height != 0)
    font.setPixelSize(std::abs(setting.height));
  if (setting.weight != 0)
    font.setWeight(setting.weight >= kBoldFrom ? QFont::Bold : QFont::Normal);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// Foreground and background fall back to the colours passed in. Selection colours have no
// fallback, and a colour left unset goes to the pane as nullopt.
void ShowDisplayOptions(gui::cTextWidget &pane, const PaneSettings &own, std::optional<uint32_t> foreground,
                        std::optional<uint32_t> background) {
  auto chosen = [&own](ColorRole role, std::optional<uint32_t> otherwise = std::nullopt) {
    std::optional<uint32_t> color = ChosenColor(own.Color(role));
    return color ? color : otherwise;
  };
  pane.SetColors(chosen(ColorRole::kForeground, foreground), chosen(ColorRole::kBackground, background),
                 chosen(ColorRole::kSelectionFg), chosen(ColorRole::kSelectionBg));
  pane.SetPaneFont(PaneFontOf(own.font));
}

// The text alternates names and patterns and ends with its separator. For example "C
// files|*.c;*.h|All|*.*|" gives "C files (*.c *.h);;All (*.*)". A name that already holds '(' is
// kept as it is, and a name with no pattern after it is dropped.
QString QtFileFilter(const std::string &filter) {
  if (filter.empty())
    return {};
  // The last character is the separator, whatever it is.
  char separator = filter.back();
  std::vector<std::string> parts;
  std::string part;
  for (char c : filter.substr(0, filter.size() - 1)) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  QStringList filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = QString::fromStdString(parts[i + 1]).replace(';', ' ');
    QString name = QString::fromStdString(parts[i]);
    filters << (name.contains('(') ? name : name + " (" + patterns + ")");
  }
  return filters.join(";;");
}

namespace {

// Qt's dialog asks before it overwrites a file. A document without a name
// starts in the directory the last save went to.
class QtSaveDialog : public SaveNameDialog {
public:
  // Starts at the current name, or at the directory remembered from the last save through this
  // dialog. Cancel gives an empty name and so nullopt, and leaves the remembered directory as it
  // was.
  std::optional<std::string> Ask(QWidget *parent, const std::string &current) override {
    QString start = current.empty() ? lastDirectory_ : QString::fromStdString(current);
    QString name =
        QFileDialog::getSaveFileName(parent, QString(), start, QtFileFilter(GetResourceString(kMsgSourceFilter)));
    if (name.isEmpty())
      return std::nullopt;
    lastDirectory_ = QFileInfo(name).absolutePath();
    return name.toStdString();
  }

private:
  QString lastDirectory_;
};

} // namespace

SaveNameDialog &SystemSaveDialog() {
  static QtSaveDialog dialog;
  return dialog;
}

// Edit, print and find-next commands are always there. Find, replace and go-to-line need search
// dialogs, F1 needs settings, function help needs its dialogs, and breakpoints need a breakpoint
// service.
cEditWidget::cEditWidget(cTextEdit &edit, gui::cEditCore &core, gui::PaneHost &host)
    : cTextWidget(core, host), edit_(edit) {
  commands_.Add(cmd::kCut, [this] { EditCut(); });
  commands_.Add(cmd::kCopy, [this] { EditCopy(); });
  commands_.Add(cmd::kPaste, [this] { EditPaste(); });
  commands_.Add(cmd::kUndo, [this] { EditUndo(); });
  commands_.Add(cmd::kRedo, [this] { EditRedo(); });
  commands_.Add(cmd::kFindNext, [this] { edit_.FindNext(); });
  if (edit_.environment_.searchDialogs) {
    commands_.Add(cmd::kFind, [this] { edit_.FindCommand(); });
    commands_.Add(cmd::kReplace, [this] { edit_.ReplaceCommand(); });
    commands_.Add(cmd::kGotoLine, [this] { edit_.GotoLineCommand(); });
  }
  AddPrintCommands(commands_, *this);
  if (const Settings *settings = edit_.environment_.settings) {
    // F1 on a word of the dialect at the caret goes to where the help
    // explains it; elsewhere it is the help's contents.
    SetHelpKey([this, settings] {
      // The help files are made at each key press, from the settings as they are then.
      const HelpFiles files = MakeHelpFiles(*settings);
      const std::optional<std::string> word = Model().WordAt(Model().GetCursor());
      if (word && IsDialectHelpWord(*word))
        ShowHelpKeyword(ShellHelpViewer(), files, *word);
      else
        ShowHelpTopic(ShellHelpViewer(), files, kHelpContents);
    });
  }
  if (FunctionHelpDialogs *help = edit_.environment_.functionHelp)
    commands_.Add(cmd::kFunctionHelp, [this, help] { PaneFunctionHelp(*help, this, Model(), !edit_.ReadOnly()); });
  if (BreakpointService *breakpoints = edit_.environment_.breakpoints) {
    // Both breakpoint commands take the service's Debugging state as their extra condition.
    auto debugging = [breakpoints] { return breakpoints->Debugging(); };
    commands_.Add(
        cmd::kBreakpoint18, [this, breakpoints] { RunBreakpointCommand(*breakpoints, edit_, BreakpointKind::Rst18); },
        debugging);
    commands_.Add(
        cmd::kBreakpoint20, [this, breakpoints] { RunBreakpointCommand(*breakpoints, edit_, BreakpointKind::Rst20); },
        debugging);
  }
}

// If ToggleAtCursor throws, the poll timer is not restarted here. Link errors go to the service,
// other xErr report themselves, and anything else is reported as an internal error on the line for
// its kind.
void RunBreakpointCommand(BreakpointService &service, cTextEdit &view, BreakpointKind kind) {
  try {
    // Both kinds stop the poll first: a tick inside the breakpoint's
    // exchange with the board would break into it.
    service.StopPollTimer();
    service.ToggleAtCursor(view, kind);
    service.StartPollTimer();
  } catch (const xTCErr &error) {
    service.LinkFailed(error);
  } catch (const xErr &error) {
    error.Report();
  } catch (...) {
    xInternal(kEditorModule, kind == BreakpointKind::Rst18 ? kRst18FailureLine : kRst20FailureLine).Report();
  }
}

void cEditWidget::EditCut() { edit_.Cut(); }
void cEditWidget::EditCopy() { edit_.Copy(); }
void cEditWidget::EditPaste() { edit_.Paste(); }
void cEditWidget::EditUndo() { edit_.Undo(); }
void cEditWidget::EditRedo() { edit_.Redo(); }
bool cEditWidget::KeyTyped(QKeyEvent *event) { return edit_.KeyTyped(event); }
void cEditWidget::TextCommitted(const QString &text) { edit_.TypeText(text); }

const std::list<cTextEdit *> &cTextEdit::Editors() { return EditorList(); }

namespace {

// The first listed view that shows `doc`.
cTextEdit *FirstViewOf(const cBufFile *doc) {
  // The list is newest first, so this is the most recently opened view; nothing matches a null
  // doc.
  auto listed =
      std::find_if(EditorList().begin(), EditorList().end(), [doc](cTextEdit *edit) { return &edit->File() == doc; });
  return listed == EditorList().end() ? nullptr : *listed;
}

} // namespace

// The host falls back to the lone host. A path already open joins the ring of that document's
// first view, and otherwise a new document is made, untitled when there is no path.
cTextEdit::cTextEdit(const std::optional<std::string> &path, EditorEnvironment environment)
    : environment_(environment), host_(environment.host ? *environment.host : LoneEditorHost()) {
  cTextEdit *ringOf = path ? FirstViewOf(cBufFile::FindByName(*path)) : nullptr;
  Start(ringOf ? ringOf->core_->SharedFile() : MakeDocument(path), ringOf);
}

cTextEdit::cTextEdit(cTextEdit &shown, EditorEnvironment environment)
    : environment_(environment), host_(environment.host ? *environment.host : LoneEditorHost()) {
  cTextEdit *ringOf = FirstViewOf(&shown.File());
  // The new view joins the ring of the first listed view of the document, or of `shown` itself.
  Start(shown.core_->SharedFile(), ringOf ? ringOf : &shown);
}

// The first ApplyDisplayOptions runs with no widget and sets only options_, which the core takes.
// The second runs once the widget exists and gives it colours and font. The widget needs the core,
// so the core is built first.
void cTextEdit::Start(std::shared_ptr<cBufFile> doc, cTextEdit *ringOf) {
  ApplyDisplayOptions();
  core_ = std::make_unique<cEditCore>(std::move(doc), rules_, Seam(), options_, ringOf ? ringOf->core_.get() : nullptr);
  widget_ = new cEditWidget(*this, *core_, host_);
  EditorList().push_front(this);
  ApplyDisplayOptions();
  FollowMode();
}

cTextEdit::~cTextEdit() {
  // The view leaves the list first, so no relay reaches it. The widget was built on *core_, so it
  // goes before the core.
  EditorList().remove(this);
  delete widget_.data();
  core_.reset();
}

// The deleter holds the relay, so the relay lives exactly as long as the document. An untitled
// document gets an empty name.
std::shared_ptr<cBufFile> cTextEdit::MakeDocument(const std::optional<std::string> &path) {
  auto relay = std::make_shared<DocumentRelay>(host_);
  gui::DocumentOptions options;
  options.pool = environment_.undoPool;
  options.events = relay.get();
  options.debugInfo = environment_.debugInfo;
  // The relay lives as long as its document.
  std::shared_ptr<cBufFile> doc(new cBufFile(path.value_or(""), !path, std::move(options)),
                                [relay](cBufFile *file) { delete file; });
  relay->SetFile(doc.get());
  return doc;
}

void cTextEdit::ShowDocument(std::shared_ptr<cBufFile> doc, cTextEdit *ringOf) {
  // The new core is built and handed to the widget before the old one is released; the caret is
  // carried over.
  gui::TextPos caret = core_->GetCursor();
  std::unique_ptr<cEditCore> old = std::move(core_);
  core_ = std::make_unique<cEditCore>(std::move(doc), rules_, Seam(), options_, ringOf ? ringOf->core_.get() : nullptr);
  // A document outside any ring keeps the old core's editor kind.
  if (!ringOf)
    core_->SetDebugMode(old->Kind());
  widget_->SetModel(*core_);
  old.reset();
  core_->SetCursor(caret);
  FollowMode();
}

// With no widget yet, only the edit options and tab size are set; with no settings, the widget's
// colours all go back to their defaults.
void cTextEdit::ApplyDisplayOptions() {
  const Settings *settings = environment_.settings;
  if (settings) {
    options_.autoIndent = settings->editor.autoIndent;
    options_.removeTrailingWhitespace = settings->editor.removeTrailingWhitespace;
    if (settings->editor.tabs)
      gui::SetTabSize(settings->editor.tabs);
  }
  if (!widget_)
    return;
  if (!settings) {
    widget_->SetColors(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return;
  }
  const PaneSettings &editor = settings->Pane(PaneKind::kEditor);
  const PaneSettings *own = &editor;
  // Error and debug editors take their own pane settings, and everything else takes the editor's.
  if (core_->Kind() == EditorKind::ErrorEditor)
    own = &settings->Pane(PaneKind::kErrorEditor);
  else if (core_->Kind() == EditorKind::DebugEditor)
    own = &settings->Pane(PaneKind::kDebugEditor);
  // A kind's colour or font left at its default is the editor's.
  PaneSettings shown = *own;
  for (ColorRole role :
       {ColorRole::kForeground, ColorRole::kBackground, ColorRole::kSelectionFg, ColorRole::kSelectionBg})
    if (shown.Color(role).useDefault)
      shown.Color(role) = editor.Color(role);
  if (shown.font.faceName.empty())
    shown.font = editor.font;
  ShowDisplayOptions(*widget_, shown);
}

void cTextEdit::FollowMode() {
  if (widget_)
    widget_->SetCaretShape(core_->InsertMode(), core_->IsReadOnly());
}

void cTextEdit::SetKind(EditorKind kind) {
  // Every view of the same document then updates its caret shape, colours and font.
  core_->SetDebugMode(kind);
  for (cTextEdit *edit : EditorList())
    if (&edit->File() == &File()) {
      edit->FollowMode();
      edit->ApplyDisplayOptions();
    }
}

void cTextEdit::InsertModeChanged(bool insertMode) {
  FollowMode();
  host_.InsertModeChanged(widget_, insertMode);
}

void cTextEdit::TextEdited(gui::TextPos from, gui::TextPos to, gui::TextPos newEnd) {
  // Messages that point into this file follow the edit, when there is a message list.
  if (environment_.messages)
    environment_.messages->AdjustPositions(GetFileName(), from, to, newEnd);
}

bool cTextEdit::KeyTyped(QKeyEvent *event) {
  // Keys with Ctrl, Alt or Meta are not handled here, nor are Shift+Insert and Shift+Delete.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
  case Qt::Key_Insert:
    if (shift)
      return false;
    core_->PressInsert();
    return true;
  case Qt::Key_Delete:
    if (shift)
      return false;
    core_->PressDelete();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter: core_->Char(gui::kEnter); return true;
  case Qt::Key_Backspace: core_->Char(gui::kBackspace); return true;
  case Qt::Key_Tab: core_->Char(gui::kTab); return true;
  // Escape counts as handled only when the core says so.
  case Qt::Key_Escape: return core_->Char(gui::kEscape);
  default: break;
  }
  QString text = event->text();
  if (text.isEmpty())
    return false;
  TypeText(text);
  return true;
}

void cTextEdit::TypeText(const QString &text) {
  // A character beyond Latin-1 has no byte.
  std::optional<std::string> bytes = gui::TextToBytes(text);
  if (!bytes) {
    host_.Beep();
    return;
  }
  // Control bytes below 0x20 are dropped, and typed text never carries them into the document.
  for (char byte : *bytes)
    if (uint8_t(byte) >= 0x20)
      core_->Char(uint8_t(byte));
}

void cTextEdit::Copy() {
  std::optional<std::string> bytes = core_->CopySelection();
  // Nothing selected means nothing is copied and no box is shown.
  if (!bytes)
    return;
  if (!host_.SetClipboardText(gui::BytesToText(*bytes)))
    host_.ShowMessage(widget_, kMsgClipboardFailed, 0);
}

void cTextEdit::Cut() {
  if (core_->IsReadOnly()) {
    host_.Beep();
    return;
  }
  std::optional<std::string> bytes = core_->CopySelection();
  if (!bytes)
    return;
  // Only text that reached the clipboard leaves the document.
  if (!host_.SetClipboardText(gui::BytesToText(*bytes))) {
    host_.ShowMessage(widget_, kMsgClipboardFailed, 0);
    return;
  }
  core_->Cut();
}

void cTextEdit::Paste() {
  if (core_->IsReadOnly()) {
    host_.Beep();
    return;
  }
  // An empty clipboard does nothing. Text with a character that has no byte is refused whole, with
  // a beep.
  std::optional<QString> text = host_.ClipboardText();
  if (!text)
    return;
  std::optional<std::string> bytes = gui::TextToBytes(*text);
  if (!bytes) {
    host_.Beep();
    return;
  }
  core_->Paste(*bytes);
}

void cTextEdit::FindNext() {
  // No earlier search text gives a beep, and a search that found nothing gives the not-found box.
  if (core_->FindNext() == gui::kNoPos) {
    const std::string &text = gui::LastSearch().text;
    if (text.empty())
      host_.Beep();
    else
      ShowNotFound(text);
    return;
  }
  // After the replace dialog each match found is offered for replacing; a
  // read-only view only finds.
  std::optional<std::string> replacement =
      environment_.searchDialogs ? environment_.searchDialogs->FindNextReplacement() : std::nullopt;
  if (!replacement || core_->IsReadOnly() || AskReplaceThis(*widget_, plat::Buttons::OkCancel) != plat::IDOK)
    return;
  // The replacement is its own undo step, begun at the match's start.
  core_->BeginUndoAction(core_->LastMatchStart());
  core_->ReplaceSelection(*replacement);
  core_->BeginUndoAction(core_->GetCursor());
}

void cTextEdit::FindCommand() {
  if (!environment_.searchDialogs->Find(widget_))
    return;
  // The whole text, from the caret only when the dialog says so.
  const gui::SearchState last = gui::LastSearch();
  if (core_->SearchRange(last.text, last.options, 0, -1) == gui::kNoPos)
    ShowNotFound(last.text);
}

void cTextEdit::ReplaceCommand() {
  std::optional<gui::ReplaceRequest> request;
  {
    // The dialog takes the focus; the selection it may replace within stays.
    SelectionKept kept(*widget_);
    request = environment_.searchDialogs->Replace(widget_, core_->HasSelection());
  }
  if (request)
    Replace(*request);
}

void cTextEdit::GotoLineCommand() {
  if (std::optional<int> line = environment_.searchDialogs->GotoLine(widget_, core_->LineCount()))
    core_->GoToLine(*line);
}

namespace {

// The replace loop's questions as the user sees them.
class BoxPrompt : public gui::ReplacePrompt {
public:
  explicit BoxPrompt(gui::cTextWidget &pane) : pane_(pane) {}
  gui::ReplaceAnswer Ask(bool all) override {
    // Replace-all asks Yes/No/Cancel, and a single replace asks OK/Cancel; any other answer counts
    // as Cancel.
    switch (AskReplaceThis(pane_, all ? plat::Buttons::YesNoCancel : plat::Buttons::OkCancel)) {
    case plat::IDOK: return gui::ReplaceAnswer::Ok;
    case plat::IDYES: return gui::ReplaceAnswer::Yes;
    case plat::IDNO: return gui::ReplaceAnswer::No;
    default: return gui::ReplaceAnswer::Cancel;
    }
  }
  void NotFound(const std::string &text) override { ShowNotFound(text); }
  void ShowCaret(bool shown) override { pane_.SetCaretHidden(!shown); }
  // The user's cancel in the please-wait dialog ends the run here.
  void Replaced() override {
    // The count is what Replace returns when the run is cancelled.
    ++replaced_;
    plat::PleaseWait().Pump();
  }
  int ReplacedCount() const { return replaced_; }

private:
  gui::cTextWidget &pane_;
  int replaced_ = 0;
};

} // namespace

// A read-only view beeps and replaces nothing. Otherwise the count comes from RunReplace, or from
// the prompt when the user cancels.
int cTextEdit::Replace(const gui::ReplaceRequest &request) {
  if (core_->IsReadOnly()) {
    host_.Beep();
    return 0;
  }
  BoxPrompt prompt(*widget_);
  // A replace of every match without questions runs unattended: the
  // please-wait dialog shows it runs and lets the user stop it.
  plat::PleaseWaitShown unattended(true, request.all && request.noPrompt);
  try {
    return gui::RunReplace(*core_, request, prompt);
  } catch (const xUserCancel &) {
    // What was replaced stays, as one step to undo.
    return prompt.ReplacedCount();
  }
}

Size cTextEdit::CellSize() const {
  // Without a widget the size is QSize's default, -1 by -1.
  QSize cell = widget_ ? widget_->CellSize() : QSize();
  return {cell.width(), cell.height()};
}

bool cTextEdit::ShowsFile(std::string_view path) const {
  // The name is matched through the document it names, and an untitled view never matches.
  return !IsUntitled() && cBufFile::FindByName(std::string(path)) == &File();
}

void cTextEdit::ShowSaveError(const std::string &path, const gui::SaveResult &result) {
  // A target that is not a regular file gets its own text, and every other failure gets the plain
  // cannot-save text.
  const std::string text = result.failure == gui::SaveFailure::NotRegular
                               ? UnwrittenFileText(path, plat::WriteFault::kNotRegular)
                               : Formatted(kMsgCannotSave, path);
  plat::Notifier().MessageBox("", text, plat::Buttons::Ok, plat::Icon::Warning);
}

bool cTextEdit::Save() {
  // An untitled document is saved through Save As; without file operations from the environment,
  // the system's are used.
  if (IsUntitled())
    return SaveAs();
  gui::SaveFileOps &ops = environment_.fileOps ? *environment_.fileOps : gui::SystemFileOps();
  ExecutableReleased released;
  if (const gui::SaveResult result = File().Save(GetFileName(), ops); !result) {
    ShowSaveError(GetFileName(), result);
    return false;
  }
  return true;
}

bool cTextEdit::SaveAs() {
  SaveNameDialog &dialog = environment_.saveDialog ? *environment_.saveDialog : SystemSaveDialog();
  ExecutableReleased released;
  std::optional<std::string> name = dialog.Ask(widget_, IsUntitled() ? std::string() : GetFileName());
  if (!name)
    return false;
  // The other views keep the document they had; this one goes on with a
  // copy under the new name.
  if (!core_->AloneInRing()) {
    auto relay = std::make_shared<DocumentRelay>(host_);
    gui::DocumentOptions options;
    options.pool = environment_.undoPool;
    options.events = relay.get();
    options.debugInfo = environment_.debugInfo;
    std::shared_ptr<cBufFile> copy(new cBufFile(File(), std::move(options)), [relay](cBufFile *file) { delete file; });
    relay->SetFile(copy.get());
    ShowDocument(copy, nullptr);
  }
  // A document open under the chosen name gives way: its views show this
  // one's. The dialog asked before the file is overwritten.
  std::string chosen = cBufFile::NormaliseName(*name);
  const cBufFile *replaced = nullptr;
  // Only a different, named document counts, and this view's own document never does.
  for (cTextEdit *edit : EditorList())
    if (edit != this && &edit->File() != &File() && !edit->IsUntitled() && edit->GetFileName() == chosen) {
      replaced = &edit->File();
      break;
    }
  if (replaced) {
    // The views are collected before any of them switches, and each joins this view's ring.
    std::vector<cTextEdit *> views;
    for (cTextEdit *edit : EditorList())
      if (&edit->File() == replaced)
        views.push_back(edit);
    for (cTextEdit *view : views)
      view->ShowDocument(core_->SharedFile(), this);
  }
  gui::SaveFileOps &ops = environment_.fileOps ? *environment_.fileOps : gui::SystemFileOps();
  const gui::SaveResult result = File().Save(*name, ops);
  const bool saved = bool(result);
  if (!saved)
    ShowSaveError(*name, result);
  // The whole text is reported as changed, whether or not the save worked.
  core_->TextChanged(0, gui::kNoPos, gui::kNoPos, gui::kNoPos);
  return saved;
}

void cTextEdit::SetCaret(uint16_t line, uint16_t column) { core_->SetCursor(gui::MakePos(line, column)); }

// DisplayLine counts from 1, and this line number counts from 0.
uint16_t cTextEdit::TopLine() const { return uint16_t(gui::DisplayLine(core_->FirstVisible()) - 1); }

void cTextEdit::ShowPosition(uint16_t line, uint16_t column) { core_->ShowPosition(gui::MakePos(line, column)); }
// The line counts from 0, and the scroll position counts from 1.
void cTextEdit::ScrollToTop(uint16_t line) { core_->VScroll(gui::ScrollCode::ThumbPosition, int32_t(line) + 1); }

std::unique_ptr<EditorPane> cTextEditFactory::Create(const std::optional<std::string> &path, bool, EditorHost &host) {
  // The environment is copied with the given host; the second argument is not used.
  EditorEnvironment environment = environment_;
  environment.host = &host;
  return std::make_unique<cTextEdit>(path, environment);
}

} // namespace tsw
