/*
 * Provides two library-function dialogs: a modal browser that lists the described library
 * functions for one to be picked, and a modeless assistant that shows one function's description.
 * In insert mode the assistant steps through the function's parameters and can write a call into
 * the editor. Its state lives in FunctionAssistant, a child QObject of its dialog, which puts
 * HelpDisplay ring panes in place of two placeholders and lays out, resizes and wires the
 * controls. OpenFunctionAssistant shows the dialog before calling SetUp, which reads the
 * description block, drafts a call from the editor's cursor and sets the parameter scroller. A
 * static set lets new display options reach every open assistant, and a guarded pointer tracks the
 * last one opened.
 */
#include "gui/dialogs/function_help_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>

#include <memory>
#include <set>
#include <vector>

#include "compcore/cc_mod/cc_mod.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/document/function_description.h"
#include "gui/document/ring_text.h"
#include "gui/document/text_viewer.h"
#include "gui/editor/compiler_char_rules.h"
#include "gui/editor/function_insert.h"
#include "gui/editor/source_editor.h"
#include "gui/shell/commands.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/printing.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "gui/shell/shell_state.h"
#include "gui/widgets/ring_widget.h"
#include "platform/notify.h"

namespace tsw {
namespace {

constexpr const char *kBrowseTemplate = "DIALOG_BROWSE";
constexpr const char *kAssistantTemplate = "DIALOG_FNCINS";
constexpr uint32_t kBrowseId = 46;
constexpr uint32_t kCategoriesId = 101, kFunctionsId = 102;
constexpr uint32_t kDescriptionOnlyId = 103, kInsertCallId = 104;
constexpr uint32_t kWholeTextId = 113, kParameterTextId = 105, kTypeId = 109, kNameId = 108, kNumberId = 106,
                   kArgumentId = 110, kScrollerId = 107;
// The whole block and one parameter's text, as rows of their panes.
constexpr uint16_t kWholeTextRows = 200, kParameterTextRows = 100;
// One column more than the longest description line.
constexpr uint16_t kHelpRowWidth = kMaxDescriptionLine + 1;
// A variadic function's scroller reaches this far beyond its parameters.
constexpr int kVariadicSteps = 50;
// In insert mode the description stops this far above the parameter panes.
constexpr int kDescriptionGap = 17;
// Shown only in insert mode.
constexpr uint32_t kParameterControls[] = {kArgumentId, kNumberId, kTypeId, kNameId, kParameterTextId, kScrollerId};
// Along the dialog's top right.
constexpr uint32_t kRightButtons[] = {kBrowseId, kHelpButtonId, kOkButtonId, kCancelButtonId};

// Help on the library functions, when the settings name the help file.
void ConnectHelp(QDialog &dialog, const Settings *settings) {
  // Without settings the Help button stays disabled.
  auto *help = Control<QPushButton>(dialog, kHelpButtonId);
  if (!help)
    return;
  help->setEnabled(settings != nullptr);
  if (settings)
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [settings] { ShowHelpTopic(ShellHelpViewer(), MakeHelpFiles(*settings), kFunctionHelpContext); });
}

// The pointer is released only after the type check, so a template that loads as no dialog is
// deleted together with made.
std::unique_ptr<QDialog> Load(const LanguageModule &module, const char *name, QWidget *parent) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, name, parent, nullptr);
  if (!dynamic_cast<QDialog *>(made.get()))
    return nullptr;
  return std::unique_ptr<QDialog>(static_cast<QDialog *>(made.release()));
}

// Text passes to and from the library as Latin-1, one character per byte; characters outside
// Latin-1 are not kept by Bytes.
QString Latin1(const std::string &text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }
std::string Bytes(const QString &text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

// Every described function; the one category is all of them.
void FillFunctions(QListWidget &categories, QComboBox &functions) {
  // Cleared first, so that a deselected category leaves the list empty.
  functions.clear();
  if (categories.count() > 0 && categories.item(0)->isSelected())
    ListLibraryFunctions([&](const std::string &entry) { functions.addItem(Latin1(entry)); });
}

// A double click on the chosen function is OK.
class DoubleClickAccepts : public QObject {
public:
  // Parented to the dialog, so it is deleted with it. The double click is consumed, so the watched
  // control does not also handle it.
  explicit DoubleClickAccepts(QDialog &dialog) : QObject(&dialog), dialog_(dialog) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      dialog_.accept();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QDialog &dialog_;
};

// A read-only pane of rows in place of a template's placeholder. Its lines
// wrap at the pane's width, again whenever that changes.
class HelpDisplay : public QObject {
public:
  // The ring holds the given number of rows, each kHelpRowWidth wide. The pane takes the
  // placeholder's parent and geometry, and labels that pointed at the placeholder now point at the
  // pane before the placeholder is deleted.
  HelpDisplay(QDialog &dialog, uint32_t id, uint16_t rows, const gui::CharRules &rules)
      : ring_(rules, rows, kHelpRowWidth, 1) {
    QWidget *placeholder = FindControl(dialog, id);
    widget_ = new gui::cRingPane(ring_, gui::DefaultPaneHost(), placeholder ? placeholder->parentWidget() : &dialog);
    widget_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    widget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (placeholder) {
      widget_->setGeometry(placeholder->geometry());
      // The label that names the placeholder names the pane.
      for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->buddy() == placeholder)
          label->setBuddy(widget_);
      delete placeholder;
    }
    widget_->setObjectName(QString("c%1").arg(id));
    // The viewport's own size: the pane's comes before its viewport follows.
    viewport_ = widget_->viewport();
    widget_->viewport()->installEventFilter(this);
  }
  // The window reads its rows to the end: it goes before them, whichever
  // of the dialog's children is deleted first.
  ~HelpDisplay() override { delete widget_.data(); }
  HelpDisplay(const HelpDisplay &) = delete;
  HelpDisplay &operator=(const HelpDisplay &) = delete;
  void SetText(const std::vector<std::string> &lines) {
    lines_ = lines;
    Wrap();
  }
  // Splits at each newline: "a\n" gives "a" and an empty last line, and empty text gives one empty
  // line.
  void SetText(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    SetText(lines);
  }
  // The lines again at the pane's width, as a new font gives it.
  void Wrap() {
    // Wraps to the pane's columns, keeps only as many lines as the ring has rows and puts the
    // cursor at the top. For example, 250 wrapped lines in the 200-row whole pane show only the
    // first 200.
    const std::vector<std::string> shown = WrapLines(lines_, Columns(), gui::TabSize());
    ring_.Clear();
    ring_.SetUsedRows(int32_t(std::min(shown.size(), size_t(ring_.Rows()))));
    for (size_t i = 0; i < shown.size() && i < ring_.Rows(); ++i)
      ring_.SetLine(int32_t(i), shown[i]);
    ring_.SetCursor(0);
    widget_->UpdateScrollRange();
    widget_->viewport()->update();
  }
  gui::cRingPane &Widget() const { return *widget_; }
  gui::cTextCircular &Ring() { return ring_; }

protected:
  // The pane's destruction sends its viewport's last events here when the
  // pane is a pane no more: only a resize of the viewport reads it.
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Skipped once the pane is gone, or before any text was set.
    if (event->type() == QEvent::Resize && watched == viewport_ && widget_ && !lines_.empty())
      Wrap();
    return QObject::eventFilter(watched, event);
  }

private:
  // The whole characters the pane shows across.
  size_t Columns() const {
    // A 400-pixel viewport with a 10-pixel margin and 8-pixel cells gives 48 columns; no cell
    // width, or room for at most one cell, gives 1.
    const int cell = widget_->CellSize().width();
    const int room = widget_->viewport()->width() - widget_->LeftMargin();
    return cell > 0 && room > cell ? size_t(room / cell) : 1;
  }

  gui::cTextCircular ring_;
  QPointer<gui::cRingPane> widget_;
  const QObject *viewport_ = nullptr;
  std::vector<std::string> lines_;
};

// A word counts as described when FindLibraryFunction returns 1.
bool DescribedFunction(const std::string &word) {
  ZModEntry *entry = nullptr;
  return FindLibraryFunction(word, &entry, true) == 1;
}

// The QPointer turns null once that dialog is deleted on close.
QPointer<QDialog> &LastAssistant() {
  static QPointer<QDialog> last;
  return last;
}

class FunctionAssistant;
// Every open assistant, so that new display options reach each.
std::set<FunctionAssistant *> &OpenAssistants() {
  static std::set<FunctionAssistant *> open;
  return open;
}

// The assistant's state; it lives as long as its dialog.
class FunctionAssistant : public QObject {
public:
  // Members are built in declaration order, so rules_ exists before the two panes that take it by
  // reference.
  FunctionAssistant(QDialog &dialog, const LanguageModule &module, const AssistantRequest &request, QWidget *paneWidget,
                    const Settings *settings)
      : QObject(&dialog), dialog_(dialog), module_(module), request_(request), paneWidget_(paneWidget),
        settings_(settings), whole_(dialog, kWholeTextId, kWholeTextRows, rules_),
        parameterText_(dialog, kParameterTextId, kParameterTextRows, rules_) {
    OpenAssistants().insert(this);
  }
  ~FunctionAssistant() override { OpenAssistants().erase(this); }
  FunctionAssistant(const FunctionAssistant &) = delete;
  FunctionAssistant &operator=(const FunctionAssistant &) = delete;

  // The template's size is recorded first, so that resizes are measured from it and the dialog
  // cannot shrink below it. A description that fails to read is reported, and SetUp returns with
  // description_ and stepper_ null; the later handlers check stepper_ for this.
  void SetUp() {
    laidOut_ = dialog_.size();
    dialog_.setMinimumSize(laidOut_);
    dialog_.installEventFilter(this);
    dialog_.setWindowTitle(QString::fromLatin1(GetResourceString(kMsgInsertCaption)) + Latin1(request_.name));
    ConnectControls();
    ApplyDisplayOptions();
    ConnectPrint();
    try {
      std::vector<std::string> lines = ReadDescriptionBlock(request_.entry);
      whole_.SetText(lines);
      std::string text;
      // Joined again with newlines, because FuncDescription takes one text.
      for (const std::string &line : lines)
        text += line + "\n";
      description_ = std::make_unique<FuncDescription>(text);
    } catch (const xErr &error) {
      error.Report();
      return;
    }
    TakeDraft();
    if (auto *scroller = Control<QScrollBar>(dialog_, kScrollerId)) {
      const int count = int(description_->ParameterCount());
      // Scroller values are 1-based parameter numbers: three parameters give 1..3, a variadic
      // function with three gives 1..53, and none gives 1..1.
      scroller->setRange(1, std::max(1, count + (description_->Variadic() ? kVariadicSteps : 0)));
      scroller->setValue(1);
    }
    if (auto *only = Control<QRadioButton>(dialog_, kDescriptionOnlyId))
      only->setChecked(true);
    SetMode(false);
    ShowParameter();
  }

  // The panes show the library lookup window's font and colours.
  void ApplyDisplayOptions() {
    // Without settings the panes keep their defaults.
    if (!settings_)
      return;
    const PaneSettings &kind = settings_->Pane(PaneKind::kLibraryLookup);
    for (HelpDisplay *pane : {&whole_, &parameterText_}) {
      ShowDisplayOptions(pane->Widget(), kind);
      pane->Wrap();
    }
    const QFont font = PaneFontOf(kind.font);
    for (uint32_t id : {kArgumentId, kTypeId})
      if (QWidget *field = FindControl(dialog_, id))
        field->setFont(font);
  }

private:
  // The print key prints the whole description.
  void ConnectPrint() {
    // Print runs only when its command is registered and any enabler allows it.
    AddPrintCommands(printCommands_, whole_.Widget());
    auto *print = new QShortcut(QKeySequence::Print, &dialog_);
    connect(print, &QShortcut::activated, this, [this] {
      const CommandHandlers::Entry *entry = printCommands_.Find(cmd::kPrint);
      if (entry && (!entry->enabler || entry->enabler()))
        entry->worker();
    });
  }

  // A call goes into the pane only for a request that is not view-only while the parent widget
  // still exists; paneWidget_ is guarded, so a deleted parent gives null.
  gui::cTextViewer *Editor() const {
    if (request_.viewOnly || !paneWidget_)
      return nullptr;
    return dynamic_cast<gui::cTextViewer *>(request_.pane);
  }

  void TakeDraft() {
    gui::cTextViewer *editor = Editor();
    // Without an editor the call is drafted from position 0.
    draft_ = DraftCall(editor, editor ? editor->GetCursor() : 0, *description_, DescribedFunction);
    if (draft_.tooManyArguments)
      plat::Notifier().MessageBox(GetResourceString(kMsgReportAltTitle), GetResourceString(kMsgTooManyArguments),
                                  plat::Buttons::Ok, plat::Icon::Warning);
    stepper_ = std::make_unique<ParameterStepper>(draft_.arguments, description_->Variadic());
  }

  void ConnectControls() {
    ConnectOkCancel(dialog_, [this] { Ok(); });
    if (auto *browse = Control<QPushButton>(dialog_, kBrowseId))
      connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    if (auto *insert = Control<QRadioButton>(dialog_, kInsertCallId))
      connect(insert, &QRadioButton::toggled, this, [this](bool on) { SetMode(on); });
    if (auto *scroller = Control<QScrollBar>(dialog_, kScrollerId))
      connect(scroller, &QScrollBar::valueChanged, this, [this](int value) { Scrolled(value); });
    if (auto *argument = Control<QLineEdit>(dialog_, kArgumentId))
      argument->setMaxLength(int(kMaxArgumentText));
    for (uint32_t id : {kTypeId, kNameId, kNumberId})
      if (auto *field = Control<QLineEdit>(dialog_, id))
        field->setReadOnly(true);
  }

  std::string ArgumentText() const {
    auto *argument = Control<QLineEdit>(dialog_, kArgumentId);
    return argument ? Bytes(argument->text()) : std::string();
  }

  // The number field is blank for a function without parameters, and the argument field is empty
  // past the drafted arguments.
  void ShowParameter() {
    if (!stepper_)
      return;
    const size_t index = stepper_->Current();
    const bool none = description_->ParameterCount() == 0;
    const FuncParameter parameter = description_->GetParameter(index);
    auto set = [this](uint32_t id, const std::string &text) {
      if (auto *field = Control<QLineEdit>(dialog_, id))
        field->setText(Latin1(text));
    };
    set(kNumberId, none ? "  " : std::to_string(index + 1));
    set(kTypeId, parameter.type);
    set(kNameId, parameter.name);
    parameterText_.SetText(parameter.description);
    set(kArgumentId, index < stepper_->Arguments().size() ? stepper_->Arguments()[index] : "");
  }

  // Scroller value v is parameter index v-1. Moving from 2 to 4 asks the stepper for a step of 2 -
  // 4 = -2 and hands it the text typed so far; the blocker keeps the reset value from calling here
  // again.
  void Scrolled(int value) {
    if (!stepper_ || value == int(stepper_->Current()) + 1)
      return;
    stepper_->Step(int(stepper_->Current()) + 1 - value, ArgumentText());
    // A step the stepper refused puts the scroller back.
    if (auto *scroller = Control<QScrollBar>(dialog_, kScrollerId)) {
      QSignalBlocker still(scroller);
      scroller->setValue(int(stepper_->Current()) + 1);
    }
    ShowParameter();
  }

  // insertMode_ follows the radio button, while inserting_ also needs a request that is not
  // view-only, so a view-only request shows the parameters but Ok writes nothing.
  void SetMode(bool insert) {
    insertMode_ = insert;
    inserting_ = insert && !request_.viewOnly;
    std::set<const QWidget *> parameterControls;
    for (uint32_t id : kParameterControls)
      if (QWidget *control = FindControl(dialog_, id)) {
        control->setVisible(insert);
        parameterControls.insert(control);
      }
    // Each caption goes with the control it names.
    for (QLabel *label : dialog_.findChildren<QLabel *>())
      if (parameterControls.count(label->buddy()))
        label->setVisible(insert);
    LayOutDescription();
    if (insert)
      if (QWidget *argument = FindControl(dialog_, kArgumentId))
        argument->setFocus();
  }

  // The whole description across the dialog: down to its bottom, or in
  // insert mode to a gap above the parameter's row.
  void LayOutDescription() {
    // The left margin is also kept on the right and at the bottom: a 400-high dialog with a left
    // edge at 10 ends the pane at row 389 outside insert mode. The bottom never goes above the
    // top.
    QWidget &whole = whole_.Widget();
    QRect area = whole.geometry();
    const int margin = area.left();
    const QWidget *name = FindControl(dialog_, kNameId);
    const int bottom = insertMode_ && name ? name->geometry().top() - kDescriptionGap : dialog_.height() - margin;
    area.setRight(dialog_.width() - margin - 1);
    area.setBottom(std::max(area.top(), bottom - 1));
    whole.setGeometry(area);
  }

  // A resized dialog: the buttons keep to its right edge, the fields and
  // the parameter's description follow its width, and that description
  // its bottom.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == &dialog_ && event->type() == QEvent::Resize)
      FollowSize();
    return QObject::eventFilter(watched, event);
  }
  // Moves controls by the change since the last layout, so repeated resizes add up. Widening by 30
  // moves each right button 30 to the right and widens the argument, name and parameter text
  // fields by 30; the parameter text also takes the height change.
  void FollowSize() {
    const QSize now = dialog_.size();
    const int dw = now.width() - laidOut_.width(), dh = now.height() - laidOut_.height();
    laidOut_ = now;
    if (dw == 0 && dh == 0)
      return;
    for (uint32_t id : kRightButtons)
      if (QWidget *button = FindControl(dialog_, id))
        button->move(button->x() + dw, button->y());
    for (uint32_t id : {kArgumentId, kNameId, kParameterTextId})
      if (QWidget *field = FindControl(dialog_, id))
        field->resize(field->width() + dw, field->height() + (id == kParameterTextId ? dh : 0));
    LayOutDescription();
  }

  void Ok() {
    if (stepper_) {
      // The argument being typed is stored first, so the last edit is part of the call.
      stepper_->Store(ArgumentText());
      gui::cTextViewer *editor = Editor();
      if (inserting_ && editor)
        WriteCall(*editor, draft_, CallText(request_.name, stepper_->Arguments()));
    }
    dialog_.accept();
  }

  // A picked function opens another assistant parented to this dialog. The picked text is kept as
  // the shell's word, and the name is the part before its first space. A pick that does not look
  // up to one entry opens nothing.
  void Browse() {
    std::optional<std::string> chosen = RunBrowseDialog(module_, &dialog_, settings_);
    if (!chosen)
      return;
    Shell().functionHelpWord = *chosen;
    AssistantRequest next;
    if (FindLibraryFunction(Shell().functionHelpWord, &next.entry, false) != 1)
      return;
    next.name = Shell().functionHelpWord.substr(0, Shell().functionHelpWord.find(' '));
    OpenFunctionAssistant(module_, &dialog_, next, settings_);
  }

  QDialog &dialog_;
  const LanguageModule &module_;
  AssistantRequest request_;
  QPointer<QWidget> paneWidget_;
  const Settings *settings_;
  CompilerCharRules rules_;
  HelpDisplay whole_, parameterText_;
  CommandHandlers printCommands_;
  std::unique_ptr<FuncDescription> description_;
  CallDraft draft_;
  std::unique_ptr<ParameterStepper> stepper_;
  bool insertMode_ = false;
  bool inserting_ = false;
  // The dialog's size when its controls were last laid out.
  QSize laidOut_;
};

} // namespace

// Gives nothing when the template or its controls are missing, on cancel, or with no function
// selected; otherwise the chosen entry's text.
std::optional<std::string> RunBrowseDialog(const LanguageModule &module, QWidget *parent, const Settings *settings) {
  std::unique_ptr<QDialog> dialog = Load(module, kBrowseTemplate, parent);
  if (!dialog)
    return std::nullopt;
  auto *categories = Control<QListWidget>(*dialog, kCategoriesId);
  auto *functions = Control<QComboBox>(*dialog, kFunctionsId);
  if (!categories || !functions)
    return std::nullopt;
  ConnectHelp(*dialog, settings);
  categories->setSelectionMode(QAbstractItemView::MultiSelection);
  categories->addItem(QString::fromLatin1(GetResourceString(kMsgAllLibraryFunctions)));
  categories->item(0)->setSelected(true);
  functions->setEditable(false);
  FillFunctions(*categories, *functions);
  if (functions->count() > 0)
    functions->setCurrentIndex(0);
  QObject::connect(categories, &QListWidget::itemSelectionChanged, dialog.get(),
                   [categories, functions] { FillFunctions(*categories, *functions); });
  // The popup's viewport gets the filter too, because the list's mouse events arrive there.
  auto *accepts = new DoubleClickAccepts(*dialog);
  functions->installEventFilter(accepts);
  if (functions->view())
    functions->view()->viewport()->installEventFilter(accepts);
  ConnectOkCancel(*dialog);
  if (dialog->exec() != QDialog::Accepted || functions->currentIndex() < 0)
    return std::nullopt;
  return Bytes(functions->currentText());
}

QDialog *OpenFunctionAssistant(const LanguageModule &module, QWidget *parent, const AssistantRequest &request,
                               const Settings *settings) {
  std::unique_ptr<QDialog> made = Load(module, kAssistantTemplate, parent);
  if (!made)
    return nullptr;
  // Ownership passes to Qt: the dialog is deleted on close, and the assistant with it as its
  // child.
  QDialog *dialog = made.release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(false);
  ConnectHelp(*dialog, settings);
  auto *assistant = new FunctionAssistant(*dialog, module, request, parent, settings);
  LastAssistant() = dialog;
  dialog->show();
  // SetUp runs after show(), so the size it records is that of the shown dialog.
  assistant->SetUp();
  return dialog;
}

QDialog *CurrentFunctionAssistant() { return LastAssistant().data(); }

// Called when display options change, so each open assistant's panes and fields take them at once.
void ApplyDisplayOptionsToAssistants() {
  for (FunctionAssistant *assistant : OpenAssistants())
    assistant->ApplyDisplayOptions();
}

} // namespace tsw
