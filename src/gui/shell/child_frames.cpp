/*
 * Implements the child frames of the MDI workspace. cFrame wraps one text pane in a QMdiSubWindow
 * and notes its normal geometry on every move and resize. It writes that geometry into its
 * WindowPlacement record when it closes or switches records. cEditFrame owns an editor view, joins
 * Shell().editorFrames, asks before discarding edits and leaves its file in the recent list.
 * cPaneFrame gives a debugger pane its caption, icon, clipboard commands and first placement from
 * kPaneFrameSpecs. A close runs CanClose and then PassCurrentOn in closeEvent; WA_DeleteOnClose
 * deletes the frame, and the destructors save placement and run the `closed` callback.
 */
#include "gui/shell/child_frames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>

#include "foundation/restext.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/printing.h"
#include "gui/shell/status_bar.h"
#include "gui/widgets/text_widget.h"
#include "platform/format.h"
#include "platform/notify.h"

namespace tsw {
namespace {

constexpr int kTitleSize = 80;
constexpr int kMessageCaptionSize = 100;
constexpr int kFormatSize = 256;
constexpr size_t kQuestionSize = 516;
constexpr int kIconSize = 16;

// The buffer gives LoadResourceString `size` bytes to fill, and the string is then resized to the
// count it returns.
std::string LoadText(unsigned id, int size) {
  std::string buf(size_t(size), '\0');
  buf.resize(size_t(LoadResourceString(id, buf.data(), size)));
  return buf;
}

// The frames' icons are the program's own: the initial of the kind.
QIcon FrameIcon(const char *name) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::darkCyan);
  QPainter painter(&pixmap);
  painter.setPen(Qt::white);
  std::string_view kind(name);
  kind.remove_prefix(std::min(kind.size(), std::string_view("ICON_").size()));
  painter.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter,
                   QString::fromUtf8(kind.substr(0, 1).data(), kind.empty() ? 0 : 1));
  return QIcon(pixmap);
}

// FrameSpec indexes this array by PaneFrameKind, so the rows must stay in the enum's order:
// Message, Watch, Stdio, Assembly, Register, Stack, Dump. Each row gives the caption resource id,
// the icon name, rows and columns (0 meaning the lower third of the client area), the help context
// and the settings kind. Dump reuses the assembly icon.
constexpr PaneFrameSpec kPaneFrameSpecs[] = {
    {48, "ICON_MESSAGE", 0, 0, 0, PaneKind::kMessage},
    {49, "ICON_WATCH", 0, 0, kWatchPaneHelpContext, PaneKind::kWatch},
    {50, "ICON_STDIO", 26, 81, kStdioPaneHelpContext, PaneKind::kStdio},
    {51, "ICON_ASSEMBLY", 25, 35, kAssemblyPaneHelpContext, PaneKind::kAssembly},
    {52, "ICON_REGISTER", 12, 42, kRegisterPaneHelpContext, PaneKind::kRegister},
    {53, "ICON_STACK", 12, 14, kStackPaneHelpContext, PaneKind::kStack},
    {54, "ICON_ASSEMBLY", 11, 74, kDumpHelpContext, PaneKind::kDump},
};

} // namespace

void SavePlacement(WindowPlacement &record, const QMdiSubWindow &frame, const QRect &normal) {
  // Maximized is tested before minimized, and anything else counts as normal.
  record.placement.showCmd = frame.isMaximized()   ? WindowPlacement::kShowMaximized
                             : frame.isMinimized() ? WindowPlacement::kShowMinimized
                                                   : WindowPlacement::kShowNormal;
  // The rectangle is stored as edges: a frame at (10, 20) sized 300×200 gives left 10, top 20,
  // right 310 and bottom 220, and RestorePlacement turns these back into a width and height.
  record.placement.normalPosition = {normal.x(), normal.y(), normal.x() + normal.width(), normal.y() + normal.height()};
  record.state = WindowPlacement::kCaptured;
}

void RestorePlacement(const WindowPlacement &record, QMdiSubWindow &frame) {
  // A record in kNone leaves the frame untouched. Any other state restores the normal geometry.
  // Only kCaptured then also reapplies the maximized or minimized state.
  if (record.state == WindowPlacement::kNone)
    return;
  const PlacementRect &r = record.placement.normalPosition;
  // Leaves any maximized or minimized state first, so the geometry applies to the normal frame.
  frame.showNormal();
  frame.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (record.state != WindowPlacement::kCaptured)
    return;
  if (record.placement.showCmd == WindowPlacement::kShowMaximized)
    frame.showMaximized();
  else if (record.placement.showCmd == WindowPlacement::kShowMinimized)
    frame.showMinimized();
}

// Returns true when the close may go on. An unmodified view skips the question.
bool AskToCloseEditor(EditorPane &view) {
  // Ending on a signal, the file stays as it is on disk.
  if (!view.Modified() || Shell().endingWithoutQuestions)
    return true;
  std::string text = plat::FormatText(LoadText(kMsgSaveChanges, kFormatSize), view.FileName());
  // Caps the question at kQuestionSize - 1, that is 515 bytes; a long file name is cut off there.
  text.resize(std::min(text.size(), kQuestionSize - 1));
  plat::Answer answer = plat::Notifier().MessageBox(LoadText(kMsgMessageTitle, kTitleSize), text,
                                                    plat::Buttons::YesNoCancel, plat::Icon::Question);
  if (answer == plat::IDCANCEL)
    return false;
  // Returns Save's result, so a failed save keeps the frame open; No returns true without saving.
  if (answer == plat::IDYES)
    return view.Save();
  return true;
}

void RememberClosedEditor(RecentFiles &recent, const EditorPane &view, const WindowPlacement &own, bool zoomed) {
  if (view.Untitled())
    return;
  // Files that recent.Add gives no position, or whose record cannot be fetched, leave nothing.
  std::optional<uint16_t> position = recent.Add(view.FileName());
  if (!position)
    return;
  RecentFileRecord *record = recent.GetRecord(*position);
  if (!record)
    return;
  const PlacementRect &r = own.placement.normalPosition;
  record->x = r.left;
  record->y = r.top;
  record->width = r.right - r.left;
  record->height = r.bottom - r.top;
  record->zoomed = zoomed ? 1 : 0;
  record->topRow = view.TopLine();
  record->caretLine = uint16_t(view.Caret() >> 16);
  record->caretColumn = uint16_t(view.Caret() & 0xFFFF);
}

cFrame::cFrame(TextPane *pane, WindowPlacement *record, std::function<void()> closed)
    : record_(record), closed_(std::move(closed)) {
  // The frame deletes itself when closed, so owners hold it only until `closed` runs.
  setAttribute(Qt::WA_DeleteOnClose);
  // The keys are the language module's accelerators alone: the system
  // menu's own Close keys (Ctrl+F4, Ctrl+W) would make them ambiguous, and
  // an ambiguous key runs nothing.
  if (QMenu *menu = systemMenu())
    for (QAction *action : menu->actions())
      action->setShortcuts({});
  SetPane(pane);
  // A null pane or record is accepted; only a record is marked open here.
  if (record_)
    record_->open = true;
  // Every child closes by File > Close and Ctrl+F4, as in any workspace.
  // The keys are the accelerators' alone: the system menu's own (Ctrl+F4,
  // Ctrl+W) would make them ambiguous, and then neither would act.
  commands_.Add(cmd::kClose, [this] { close(); });
  if (QMenu *menu = systemMenu())
    for (QAction *item : menu->actions())
      item->setShortcuts({});
}

bool cFrame::IsCurrent() const {
  const QMdiArea *area = mdiArea();
  // False for a frame not yet placed in a workspace.
  return area && area->currentSubWindow() == this;
}

void cFrame::PassCurrentOn() {
  QMdiArea *area = mdiArea();
  if (!area || !IsCurrent())
    return;
  // Left to the focus, the first editor in the focus chain would take it
  // and come in front of every pane.
  const QList<QMdiSubWindow *> order = area->subWindowList(QMdiArea::StackingOrder);
  // Walks the stacking order from the front-most frame back, counting i from size - 1 down to 0
  // without underflow. The first other frame that is visible and not minimized becomes current and
  // takes the focus. When there is none, the current frame is left to Qt.
  for (qsizetype i = order.size(); i-- > 0;) {
    QMdiSubWindow *front = order[i];
    if (front != this && front->isVisible() && !front->isMinimized()) {
      area->setActiveSubWindow(front);
      if (QWidget *widget = front->widget())
        widget->setFocus();
      return;
    }
  }
}

cFrame::~cFrame() {
  // Cleared before `closed` runs, so the callback sees Pane() as null; for an editor frame, its
  // view is already gone by then.
  pane_ = nullptr;
  if (closed_)
    closed_();
}

void cFrame::SetPane(TextPane *pane) {
  pane_ = pane;
  // setWidget puts the pane's widget inside this frame; a null pane or a pane without a widget
  // leaves the frame empty.
  if (pane_ && pane_->Widget())
    setWidget(pane_->Widget());
  // Every text pane prints, also those that offer no commands of their own.
  if (auto *text = pane_ ? dynamic_cast<gui::cTextWidget *>(pane_->Widget()) : nullptr)
    AddPrintCommands(commands_, *text);
}

void cFrame::SetPlacementRecord(WindowPlacement *record) {
  // The old record receives the current geometry before the switch, so it keeps where the frame
  // last stood; the new record is written only at close or at the next switch.
  if (record_ && record != record_)
    SavePlacementInto(*record_);
  record_ = record;
}

void cFrame::SizeToText(int rows, int columns) {
  // Without a pane the size is left as it is.
  if (!pane_)
    return;
  Size size = FrameSizeForText(rows, columns, pane_->CellSize());
  resize(size.width, size.height);
}

// The base class never refuses; it only saves placement. cEditFrame calls it first, before its
// question.
bool cFrame::CanClose() {
  if (record_)
    SavePlacementInto(*record_);
  return true;
}

void cFrame::closeEvent(QCloseEvent *event) {
  // CanClose runs before PassCurrentOn, so a refused close leaves the current frame as it was.
  if (!CanClose()) {
    event->ignore();
    return;
  }
  PassCurrentOn();
  QMdiSubWindow::closeEvent(event);
}

void cFrame::NoteNormal() {
  // Only a normal frame updates normal_, so a maximize or minimize keeps the size that
  // SavePlacement writes for a later restore.
  if (!isMinimized() && !isMaximized())
    normal_ = geometry();
}

void cFrame::moveEvent(QMoveEvent *event) {
  QMdiSubWindow::moveEvent(event);
  NoteNormal();
}

void cFrame::resizeEvent(QResizeEvent *event) {
  QMdiSubWindow::resizeEvent(event);
  NoteNormal();
}

// The base gets no pane and no record: the view is set once view_ exists, and the editor keeps its
// placements in own_, whose first entry RememberClosedEditor reads.
cEditFrame::cEditFrame(std::unique_ptr<EditorPane> view, RecentFiles *recent, std::function<void()> recentChanged,
                       std::function<void()> closed)
    : cFrame(nullptr, nullptr, std::move(closed)), view_(std::move(view)), recent_(recent),
      recentChanged_(std::move(recentChanged)) {
  for (WindowPlacement &record : own_)
    record.Init(false);
  SetPane(view_.get());
  ResetCaption();
  setWindowIcon(FrameIcon("ICON_EDIT"));
  // The frame joins the editor list before its commands are registered, so RecentEditor can find
  // it from here on.
  Shell().editorFrames.Insert(this);
  RegisterCommands();
}

cEditFrame::~cEditFrame() {
  ShellState &shell = Shell();
  // Leaving the list and clearing currentProgramFrame keeps RecentEditor and the build code from
  // reaching a deleted frame. The view is released here, before cFrame's destructor runs `closed`.
  shell.editorFrames.Remove(this);
  if (shell.currentProgramFrame == this)
    shell.currentProgramFrame = nullptr;
  view_.reset();
}

void cEditFrame::ResetCaption() {
  const std::string name = view_->FileName();
  setWindowTitle(
      QString::fromUtf8(view_->CutShort() ? plat::FormatText(GetResourceString(kMsgCutShortTitle), name) : name));
}

void cEditFrame::RegisterCommands() {
  // Save is enabled only for a modified view in the current frame. Save As has no enabler, so it
  // stays enabled. Each of these commands resets the caption afterwards, because the name or the
  // cut-short state may have changed.
  auto focused = [this] { return IsCurrent(); };
  commands_.Add(
      cmd::kSave,
      [this] {
        view_->Save();
        ResetCaption();
      },
      [this] { return view_->Modified() && IsCurrent(); });
  commands_.Add(cmd::kSaveAs, [this] {
    view_->SaveAs();
    ResetCaption();
  });
  commands_.Add(
      cmd::kFind,
      [this] {
        view_->Find();
        ResetCaption();
      },
      focused);
  // Builds an undo or redo worker from a member pointer; a read-only view beeps instead of
  // editing.
  auto undoOrBeep = [this](void (EditorPane::*edit)()) {
    return [this, edit] {
      if (view_->ReadOnly())
        QApplication::beep();
      else
        (view_.get()->*edit)();
    };
  };
  commands_.Add(cmd::kUndo, undoOrBeep(&EditorPane::Undo), focused);
  commands_.Add(cmd::kRedo, undoOrBeep(&EditorPane::Redo), focused);
}

bool cEditFrame::CanClose() {
  // Placement is saved before the question, so a cancelled close has still written it.
  cFrame::CanClose();
  bool yes = AskToCloseEditor(*view_);
  // The caption is reset even on Cancel, since a Yes with a failed save may have changed the view.
  ResetCaption();
  if (!yes)
    return false;
  if (recent_) {
    RememberClosedEditor(*recent_, *view_, own_[0], isMaximized());
    // recentChanged_ runs for every titled file, whether or not RememberClosedEditor stored a
    // record.
    if (recentChanged_ && !view_->Untitled())
      recentChanged_();
  }
  return true;
}

void cEditFrame::FocusGained() {
  // The status bar is updated only when the shell has one.
  Shell().editorFrames.Focus(this);
  if (QWidget *widget = view_->Widget())
    widget->setFocus();
  if (cStatBar *bar = Shell().statusBar) {
    bar->SetInsertMode(view_->InsertMode());
    bar->SetModified(view_->Modified());
    bar->SetReadOnly(view_->ReadOnly());
  }
}

// The enumerator is cast to an index without a range check, so `kind` must be one of the seven
// listed kinds.
const PaneFrameSpec &FrameSpec(PaneFrameKind kind) { return kPaneFrameSpecs[size_t(kind)]; }

cPaneFrame::cPaneFrame(PaneFrameKind kind, TextPane *pane, WindowPlacement *record, std::function<void()> closed)
    : cFrame(pane, record, std::move(closed)), kind_(kind) {
  const PaneFrameSpec &spec = FrameSpec(kind);
  // The message pane's caption is read into a 100-byte buffer, every other caption into 80 bytes.
  setWindowTitle(
      QString::fromUtf8(LoadText(spec.caption, kind == PaneFrameKind::Message ? kMessageCaptionSize : kTitleSize)));
  setWindowIcon(FrameIcon(spec.icon));
  // The clipboard commands reach a focused pane as they reach the editor;
  // those a pane does not offer beep. F1 there is help on the pane.
  if (auto *text = pane ? dynamic_cast<gui::cTextWidget *>(pane->Widget()) : nullptr) {
    commands_.Add(cmd::kCut, [text] { text->EditCut(); });
    commands_.Add(cmd::kCopy, [text] { text->EditCopy(); });
    commands_.Add(cmd::kPaste, [text] { text->EditPaste(); });
    if (const uint32_t context = spec.helpContext)
      text->SetHelpKey([context] { ShowDialogHelp(context); });
  }
}

cPaneFrame::~cPaneFrame() {
  // However it goes (its close button, its toggle, the end of debugging, a
  // compile, the exit), the next one of its kind opens where it stood.
  if (WindowPlacement *record = PlacementRecord()) {
    // Marking the record closed here, and open in the constructor and SetUp, keeps `open` true
    // exactly while a frame of the kind exists.
    SavePlacementInto(*record);
    record->open = false;
  }
}

// A saved record wins, then the kind's rows and columns, then the lower third of `client`. Stdio
// with no saved state, for example, is sized to 26 rows by 81 columns, while Watch falls to the
// lower third. A frame without a record is left unplaced.
void cPaneFrame::SetUp(QSize client) {
  WindowPlacement *record = PlacementRecord();
  if (!record)
    return;
  record->open = true;
  if (record->state != WindowPlacement::kNone) {
    RestorePlacement(*record, *this);
    return;
  }
  const PaneFrameSpec &spec = FrameSpec(kind_);
  if (spec.rows) {
    SizeToText(spec.rows, spec.columns);
    return;
  }
  Rect third = LowerThirdOf({client.width(), client.height()});
  setGeometry(third.x, third.y, third.width, third.height);
}

} // namespace tsw
