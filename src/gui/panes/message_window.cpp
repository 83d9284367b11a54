/*
 * Provides the shell's ring pane base and the compiler message window built on it. The base owns
 * its ring, fills it with whole rows and keeps the display options it follows. cTextMessage shows
 * a MessageList's rows and colours the current row. Each change of the current message goes to
 * showSource_, with Raise for a load or a single click and Activate for Next, Previous or a double
 * click. MessageRows and MessageLimitsOf derive the ring size and limits from the compiler
 * settings.
 */
#include "gui/panes/message_window.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

#include "foundation/restext.h"
#include "gui/editor/source_editor.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"

namespace tsw {
// cRingPane is given the ring held by RingStore.
cShellRingPane::cShellRingPane(uint16_t rows, uint16_t width, uint16_t minRows, gui::PaneHost &host)
    : RingStore(rows, width, minRows), gui::cRingPane(*RingStore::ring, host) {}

cShellRingPane::cShellRingPane(const MakeRing &make, gui::PaneHost &host)
    : RingStore(make), gui::cRingPane(*RingStore::ring, host) {}

Size cShellRingPane::CellSize() const {
  QSize cell = cTextWidget::CellSize();
  return {cell.width(), cell.height()};
}

// All earlier rows are replaced.
void cShellRingPane::ShowRows(const std::vector<std::string> &rows) {
  gui::cTextCircular &ring = Ring();
  ring.Clear();
  for (const std::string &row : rows)
    ring.AppendLine(row);
}

void cShellRingPane::FollowDisplayOptions(const PaneSettings &own) {
  // Only a pointer to the settings is kept, so they must outlive the pane.
  displayOptions_ = &own;
  ApplyDisplayOptions();
}

void cShellRingPane::ApplyDisplayOptions() {
  if (displayOptions_)
    ShowDisplayOptions(*this, *displayOptions_);
}

cTextMessage::cTextMessage(uint16_t rows, gui::PaneHost &host, SourceShower showSource)
    : cShellRingPane(rows, kWidth, 0, host), showSource_(std::move(showSource)) {
  setObjectName("MessageWindow");
  SetHelpKey([this] { ShowCurrentHelp(); });
}

// The stored colours are used by HighlightCurrent, which redraws at once.
void cTextMessage::SetCurrentColors(uint32_t foreground, uint32_t background) {
  currentFg_ = foreground;
  currentBg_ = background;
  HighlightCurrent();
}

void cTextMessage::ApplyDisplayOptions() {
  cShellRingPane::ApplyDisplayOptions();
  // The highlight takes the kind's colours as they stand, default or not.
  if (const PaneSettings *own = DisplayOptions())
    SetCurrentColors(own->Color(ColorRole::kCurrentMessageFg).color, own->Color(ColorRole::kCurrentMessageBg).color);
}

// The first message becomes current and its source is raised.
void cTextMessage::Reload(std::vector<Diagnostic> records, const MessageLimits &limits) {
  list_.Load(std::move(records), limits);
  Refill();
  SelectCurrent(SourceShow::Raise);
}

void cTextMessage::Refill() {
  gui::cTextCircular &ring = Ring();
  // The caret may not drag the view along while the rows go in.
  ring.SetKeepCaretInView(false);
  ShowRows(list_.Rows());
  ring.SetKeepCaretInView(true);
  // With keeping in view on again, the cursor is set at its own place.
  ring.SetCursor(ring.GetCursor());
  // This drops the highlight, so callers draw it again afterwards.
  ClearColorRanges(true);
}

void cTextMessage::SelectCurrent(SourceShow how) {
  std::optional<size_t> current = list_.Current();
  if (current) {
    Ring().SetCursor(gui::MakePos(int32_t(*current), 0));
    HighlightCurrent();
  }
  // The source shower is called even with an empty list, and then receives a null record.
  if (showSource_)
    showSource_(list_.CurrentRecord(), how);
}

void cTextMessage::HighlightCurrent() {
  ClearColorRanges(true);
  if (std::optional<size_t> current = list_.Current()) {
    const int32_t row = int32_t(*current);
    // The colour covers the whole row, from its start to the start of the next row.
    AddColorRange(gui::MakePos(row, 0), gui::MakePos(row + 1, 0), currentBg_, currentFg_, true);
  }
}

void cTextMessage::NextMessage() {
  list_.Next();
  SelectCurrent(SourceShow::Activate);
}

void cTextMessage::PreviousMessage() {
  list_.Previous();
  SelectCurrent(SourceShow::Activate);
}

void cTextMessage::AdjustPositions(const std::string &fileName, const std::string &programPath, gui::TextPos from,
                                   gui::TextPos oldEnd, gui::TextPos newEnd) {
  // The rows are rebuilt only when some record moved or went.
  if (!list_.AdjustPositions(fileName, programPath, from, oldEnd, newEnd))
    return;
  Refill();
  if (std::optional<size_t> current = list_.Current())
    Ring().SetCursor(gui::MakePos(int32_t(*current), 0));
  HighlightCurrent();
}

// No typed character is taken by the message window.
bool cTextMessage::KeyTyped(QKeyEvent *) { return false; }

void cTextMessage::keyPressEvent(QKeyEvent *event) {
  // The rows are the compiler's, and moving among them is the next and
  // previous message commands' work; F1 is the pane's help key.
  event->ignore();
}

void cTextMessage::ShowCurrentHelp() {
  const Diagnostic *current = list_.CurrentRecord();
  if (!current)
    return;
  // A message without its own help text shows the resource text instead.
  std::string help = current->help.empty() ? std::string(GetResourceString(kMsgNoMessageHelp)) : current->help;
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), help, plat::Buttons::Ok, plat::Icon::Information);
}

void cTextMessage::mousePressEvent(QMouseEvent *event) {
  // The base handler runs first so the caret is on the clicked row. A negative row counts as 0,
  // and Select clamps a row below the last.
  cShellRingPane::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || list_.Empty())
    return;
  list_.Select(size_t(std::max(0, gui::PosLine(Ring().GetCursor()))));
  SelectCurrent(SourceShow::Raise);
}

void cTextMessage::mouseDoubleClickEvent(QMouseEvent *event) {
  cShellRingPane::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && !list_.Empty())
    SelectCurrent(SourceShow::Activate);
}

uint16_t MessageRows(const Settings &settings) {
  const CompilerPreferences &compiler = settings.compiler;
  // The ring keeps every row the limits let through, with the closing
  // note, so that a row always stands for its message.
  const unsigned kept = unsigned(compiler.maxErrors) + compiler.maxSeriousWarnings + compiler.maxTrivialWarnings + 2;
  // The result is also capped at the 16-bit row limit.
  return uint16_t(std::min<unsigned>(std::max<unsigned>(compiler.maxRows, kept), 0xFFFF));
}

MessageLimits MessageLimitsOf(const Settings &settings) {
  const CompilerPreferences &compiler = settings.compiler;
  // The serious and trivial warning limits share one warning limit.
  return {compiler.maxErrors, uint16_t(compiler.maxSeriousWarnings + compiler.maxTrivialWarnings)};
}

} // namespace tsw
