/*
 * Turns the debugger engine's output into the shell's ring panes and turns clicks, keys and the
 * wheel on those panes into requests back to the debugger. The register pane maps a right click to
 * a register name, and the watch pane compiles and formats watches from the program's lists or its
 * own. The listing pane keeps a clock count beside each row so that a drag can sum them, and the
 * dump pane turns every key, wheel and scroll-bar move into a ScrollDump step followed by a Refill
 * read of the board. The stdio pane re-reads the stdio settings before each write, read or key and
 * passes bytes to and from its terminal.
 */
#include "gui/panes/debugger_panes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "debugger/debugengine.h"
#include "foundation/xerr.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debug_info.h"
#include "gui/panes/watch_list.h"
#include "gui/shell/settings.h"

namespace tsw {

cLinePane::cLinePane(gui::PaneHost &host, uint16_t rows, uint16_t width) : cShellRingPane(rows, width, 0, host) {}

namespace {

// Register names are at most this long; a longer word is the value after one.
constexpr size_t kMaxRegisterNameLength = 3;
// From this column (counted from 1) on, a row shows the alternate register.
constexpr int32_t kAlternateColumn = 10;

struct RegisterRow {
  char initial;
  const char *alternate; // right of the main column
};
constexpr RegisterRow kRegisterRows[] = {
    {'A', "af"}, {'B', "bc"}, {'D', "de"}, {'H', "hl"}, {'I', "IY"},
};

} // namespace

// The row's first letter, upper-cased, picks its RegisterRow, so a row starting with any other
// letter gives none. The click's word is then walked leftwards while it is longer than a register
// name. The final column chooses between the alternate name, "A" and the word found, which may
// itself be none.
std::optional<std::string> RegisterNameAt(gui::cTextDisplay &pane, gui::TextPos at) {
  const int32_t line = gui::PosLine(at);
  const char *text = pane.GetLine(line);
  // A null row gives '\0', which matches no RegisterRow.
  const char initial = text ? char(std::toupper(static_cast<unsigned char>(text[0]))) : '\0';
  // The row is released as soon as its first letter has been copied, so `text` is not touched
  // after this.
  pane.ReleaseLine(line);
  const auto *row = std::find_if(std::begin(kRegisterRows), std::end(kRegisterRows),
                                 [initial](const RegisterRow &r) { return r.initial == initial; });
  if (row == std::end(kRegisterRows))
    return std::nullopt;
  // A click on a value finds the name before it.
  int32_t column = int32_t(gui::PosColumn(at));
  std::optional<std::string> word = pane.WordAt(at);
  // The walk stops at a short word, at no word, or at column 0.
  while (word && word->size() > kMaxRegisterNameLength && column > 0) {
    word = pane.WordAt(gui::MakePos(line, uint32_t(--column)));
    // A column with no word, such as the gap between a name and its value, is skipped by stepping
    // one column further left.
    if (!word && column > 0)
      word = pane.WordAt(gui::MakePos(line, uint32_t(--column)));
  }
  // The column is 0-based here, so column 9 onward counts: on the "D" row a click at column 12
  // gives "de", whatever word stands there.
  if (column + 1 >= kAlternateColumn)
    return std::string(row->alternate);
  // Left of the alternate column the A row always names "A", wherever the click fell on it.
  if (initial == 'A')
    return std::string("A");
  return word;
}

cRegisterPane::cRegisterPane(gui::PaneHost &host) : cLinePane(host, kRegisterPaneRows, kRegisterPaneWidth) {}

// Only a right click is handled here; it moves the caret and focus to the click, selects the word
// there and passes the name found to changeRegister when one is set.
void cRegisterPane::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::RightButton) {
    cLinePane::mousePressEvent(event);
    return;
  }
  gui::cTextCircular &ring = Ring();
  const gui::TextPos at = PositionAt(event->position().toPoint());
  ring.SetCursor(at);
  setFocus(Qt::MouseFocusReason);
  gui::TextPos start = 0, end = 0;
  if (ring.WordRangeAt(at, start, end))
    ring.SetSelection(start, end);
  event->accept();
  if (std::optional<std::string> name = RegisterNameAt(ring, at); name && changeRegister)
    changeRegister(*name);
}

// The services hear of the window before the first compile, which runs at `pc` straight away.
cWatchPane::cWatchPane(gui::PaneHost &host, InfoSource program, WatchServices &services, ADDR24 pc)
    : cLinePane(host, kWatchPaneRows, kWatchPaneWidth), program_(std::move(program)),
      own_(std::make_unique<cDebugInfo>()), services_(services) {
  services_.WindowOpened();
  CompileIfStale(pc);
}

// Both lists of the info in use at this moment drop their pointer to this pane's services, so
// lists that belong to the program hold none once the pane is gone.
cWatchPane::~cWatchPane() {
  cDebugInfo &info = Info();
  info.Watches().SetServices(nullptr);
  info.History().SetServices(nullptr);
}

// The program's info is looked up again on each call and own_ is used when there is none. The
// kinds and services are set again every time, so whichever lists come back are ready to use.
cDebugInfo &cWatchPane::Info() {
  cDebugInfo *info = program_ ? program_() : nullptr;
  if (!info)
    info = own_.get();
  info->Watches().SetKind(cWatchList::kWatchKind);
  info->History().SetKind(cWatchList::kHistoryKind);
  info->Watches().SetServices(&services_);
  info->History().SetServices(&services_);
  return *info;
}

cWatchList &cWatchPane::Watches() { return Info().Watches(); }
cWatchList &cWatchPane::History() { return Info().History(); }

// The single watch is compiled, formatted, cut to the pane width and released before its line is
// appended.
void cWatchPane::EvaluateOnce(const std::string &text, ADDR24 pc) {
  cWatchList &watches = Watches();
  cWatchList::cWatch once;
  once.expression = text;
  once.compileFlag = cWatchList::kWatchKind;
  once.tcp = services_.UsesTcp();
  try {
    watches.Compile(once, pc, cWatchList::ScopeNote::kTold);
  } catch (const xWatch &failure) {
    failure.Report();
  }
  const std::string line = watches.FormatWatch(once, pc).substr(0, kWatchPaneWidth);
  watches.Release(once);
  AppendLine(line);
}

void cWatchPane::CompileIfStale(ADDR24 pc) {
  cWatchList &watches = Watches();
  // A compile since the last one emptied the watch code area.
  if (compiledIn_ != services_.CompileCount()) {
    watches.MarkUncompiled();
    compiledIn_ = services_.CompileCount();
  }
  if (!watches.IsCompiled())
    watches.CompileAll(pc);
}

// The program counter's place comes first, then at most kMaxWatchLines watch lines, each cut to
// kWatchPaneWidth.
void cWatchPane::ShowValues(ADDR24 pc) {
  CompileIfStale(pc);
  WritePcLocationLines(pc, *this);
  cWatchList &watches = Watches();
  watches.ShownAt(pc);
  for (size_t i = 0; i < std::min(watches.Count(), kMaxWatchLines); ++i)
    AppendLine(watches.FormatLine(i, pc).substr(0, kWatchPaneWidth));
}

void cWatchPane::StoreValues(size_t count, const uint8_t *entries, size_t size) {
  Watches().StoreTargetValues(count, entries, size);
}

// The lists cleared are those of the info in use now, the program's or the pane's own.
void cWatchPane::Clear() {
  cDebugInfo &info = Info();
  info.Watches().Clear();
  info.History().Clear();
  cLinePane::Clear();
}

void cLinePane::CaretHome() { Ring().SetCursor(gui::MakePos(0, 0)); }

std::vector<std::string> cLinePane::Lines() const {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < Ring().UsedRows(); ++i)
    lines.emplace_back(Ring().GetLine(i));
  return lines;
}

// The row width is 65 for a Corvid and kSumEndColumn + 1 = 45 otherwise.
cListingPane::cListingPane(gui::PaneHost &host, const PaneSettings &debugEditor, bool corvid)
    : cShellRingPane(kAssemblyPaneRows, corvid ? kCorvidAssemblyPaneWidth : kZ180AssemblyPaneWidth, 0, host),
      debugEditor_(debugEditor) {}

uint16_t cListingPane::FirstVisibleColumn() {
  // The display counts columns from 1, the listing from 0.
  return uint16_t(gui::DisplayColumn(Ring().FirstVisible()) - 1);
}

void cListingPane::Clear() {
  Ring().Clear();
  clocks_.clear();
}

// clocks_ stays one entry per ring row: with 100 rows and 100 counts, the oldest count goes before
// the new one is pushed.
void cListingPane::AppendLine(const std::string &line, int16_t clockCount) {
  Ring().AppendLine(line);
  // The ring drops its oldest row when full; the counts follow it.
  if (clocks_.size() >= Ring().Rows())
    clocks_.erase(clocks_.begin());
  clocks_.push_back(clockCount);
}

// The colours are read at each call, from the start of `fromLine` to the start of `toLine`.
void cListingPane::MarkExecutionLines(uint16_t fromLine, uint16_t toLine) {
  AddColorRange(gui::MakePos(fromLine, 0), gui::MakePos(toLine, 0),
                debugEditor_.Color(ColorRole::kExecutionCursorBg).color,
                debugEditor_.Color(ColorRole::kExecutionCursorFg).color, true);
}

// The row that holds a sum gets its saved text back.
void cListingPane::RestoreAnnotated() { Ring().SetLine(annotated_, savedText_); }

// A press takes down any sum that is showing and anchors the next sum at `row`. It also saves that
// row's text, although nothing is restored until a sum is shown.
void cListingPane::SumPress(int32_t row) {
  pressed_ = true;
  if (sumShown_) {
    RestoreAnnotated();
    sumShown_ = false;
  }
  anchor_ = annotated_ = lastRow_ = row;
  savedText_ = Ring().GetLine(row);
}

void cListingPane::SumDrag(int32_t row) {
  // Nothing happens until the mouse is at least two rows below the anchor, and a row already
  // handled is skipped. Moving back up therefore leaves the last sum showing.
  if (!pressed_ || row == lastRow_ || row - 1 <= anchor_)
    return;
  const int32_t last = row - 1;
  long sum = 0;
  bool complete = true;
  // The rows summed run from the anchor to the row above the mouse: anchor 3 with the mouse on row
  // 6 sums rows 3, 4 and 5 and writes on row 5.
  for (int32_t r = anchor_; r <= last; ++r) {
    // A row with no count, or a zero count, counts as 0 and marks the sum incomplete, which shows
    // as "  *N".
    const int16_t count = size_t(r) < clocks_.size() ? clocks_[size_t(r)] : 0;
    if (count == 0)
      complete = false;
    sum += count;
  }
  const std::string text = complete ? fmt::format("{}", sum) : fmt::format("  *{}", sum);
  // The earlier sum's row is restored before the new row's text is saved, so no saved text ever
  // contains a sum.
  if (sumShown_)
    RestoreAnnotated();
  annotated_ = last;
  savedText_ = Ring().GetLine(last);
  std::string shown = savedText_;
  // A short row is padded with spaces so the sum can end at column 44; a sum of 27 fills 0-based
  // columns 42 and 43.
  if (shown.size() < kSumEndColumn)
    shown.resize(kSumEndColumn, ' ');
  shown.replace(kSumEndColumn - std::min(text.size(), kSumEndColumn), std::min(text.size(), kSumEndColumn), text);
  Ring().SetLine(last, shown);
  lastRow_ = row;
  sumShown_ = true;
}

void cListingPane::mousePressEvent(QMouseEvent *event) {
  // The base handler runs first so the caret is already on the clicked row when CaretRow reads it.
  cShellRingPane::mousePressEvent(event);
  if (event->button() == Qt::LeftButton)
    SumPress(CaretRow());
}

void cListingPane::mouseMoveEvent(QMouseEvent *event) {
  cShellRingPane::mouseMoveEvent(event);
  // This runs on every move, but SumDrag does nothing unless a left press is active.
  SumDrag(CaretRow());
}

void cListingPane::mouseReleaseEvent(QMouseEvent *event) {
  cShellRingPane::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton)
    SumRelease();
}

// The logical forms move within their 64 KB, their segment kept; moving
// by the physical line of a segment address would leave the segment.
DumpAddressing ScrollDump(DumpAddressing at, DumpScroll code, int32_t position) {
  const bool physical = at.physicalForm;
  const int32_t limit = physical ? kPhysicalDumpTopLimit : kLogicalDumpTopLimit;
  const uint32_t address = physical ? at.physicalAddress : at.address.logical;
  // The address splits into a line number and the byte offset within that line.
  const int32_t line = int32_t(address / kDumpBytesPerLine);
  const uint32_t within = address % kDumpBytesPerLine;
  constexpr int32_t kPage = int32_t(kDumpLines);
  int32_t next = line;
  switch (code) {
  case DumpScroll::LineUp: next = line == 0 ? limit : line - 1; break;
  case DumpScroll::LineDown:
    // Only the logical forms continue past `limit`, by adding a line's bytes to the 16-bit offset;
    // once the offset passes 0xFFFF the cast wraps it to the start of the segment.
    if (!physical && line + 1 > limit) {
      // Past the last page the logical forms go on through the top of
      // their 64 KB.
      at.address.logical = uint16_t(at.address.logical + kDumpBytesPerLine);
      return at;
    }
    next = line + 1;
    break;
  case DumpScroll::PageUp: next = line - kPage; break;
  case DumpScroll::PageDown: next = line + kPage; break;
  case DumpScroll::Position: next = position; break;
  case DumpScroll::Top: next = 0; break;
  case DumpScroll::Bottom: next = limit; break;
  }
  if (next < 0 || next > limit)
    next = 0;
  // The physical form snaps to the start of a line, while the logical forms keep their offset
  // within the line.
  if (physical)
    at.physicalAddress = uint32_t(next) * kDumpBytesPerLine;
  else
    at.address.logical = uint16_t(uint32_t(next) * kDumpBytesPerLine + within);
  return at;
}

// The pane's own bar moves one line per step and kDumpLines lines per page. Each of its actions
// goes through BarAction, and the constructor then sets the bar to the starting place.
cDumpPane::cDumpPane(gui::PaneHost &host) : cLinePane(host, kDumpPaneRows, kDumpPaneWidth) {
  KeepOwnVerticalBar();
  QScrollBar *bar = verticalScrollBar();
  bar->setSingleStep(1);
  bar->setPageStep(int(kDumpLines));
  connect(bar, &QScrollBar::actionTriggered, this, [this](int action) { BarAction(action); });
  ShowPlaceOnBar();
}

void cDumpPane::BarAction(int action) {
  QScrollBar *bar = verticalScrollBar();
  std::optional<DumpScroll> code;
  // Slider actions with no DumpScroll equivalent are ignored.
  switch (action) {
  case QAbstractSlider::SliderSingleStepAdd: code = DumpScroll::LineDown; break;
  case QAbstractSlider::SliderSingleStepSub: code = DumpScroll::LineUp; break;
  case QAbstractSlider::SliderPageStepAdd: code = DumpScroll::PageDown; break;
  case QAbstractSlider::SliderPageStepSub: code = DumpScroll::PageUp; break;
  case QAbstractSlider::SliderToMinimum: code = DumpScroll::Top; break;
  case QAbstractSlider::SliderToMaximum: code = DumpScroll::Bottom; break;
  case QAbstractSlider::SliderMove: code = DumpScroll::Position; break;
  default: break;
  }
  if (!code)
    return;
  // Only Position uses the slider's place; every other step ignores it.
  const int32_t position = bar->sliderPosition();
  Exchange([&] { Scroll(*code, position); });
  // The bar ends the action at the place the dump went to, which may lie
  // elsewhere than the bar's own step (a wrap at either end).
  ShowPlaceOnBar();
}

void cDumpPane::ShowPlaceOnBar() {
  const bool physical = at_.physicalForm;
  const int32_t limit = physical ? kPhysicalDumpTopLimit : kLogicalDumpTopLimit;
  const int32_t line = int32_t((physical ? at_.physicalAddress : at_.address.logical) / kDumpBytesPerLine);
  QScrollBar *bar = verticalScrollBar();
  bar->setRange(0, limit);
  // A logical offset beyond the last page shows as the bar's end.
  bar->setValue(std::min(line, limit));
}

void cDumpPane::Scroll(DumpScroll code, int32_t position) {
  at_ = ScrollDump(at_, code, position);
  // Refill reads the board and may raise an error, so the key, wheel and bar paths call this
  // inside Exchange.
  Refill();
}

void cDumpPane::keyPressEvent(QKeyEvent *event) {
  const int32_t row = gui::PosLine(Ring().GetCursor());
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  std::optional<DumpScroll> code;
  switch (event->key()) {
  // Up and Down scroll memory only from the first or last row; on any other row the base handler
  // moves the caret.
  case Qt::Key_Up: code = row == 0 ? std::optional(DumpScroll::LineUp) : std::nullopt; break;
  case Qt::Key_Down:
    code = row >= int32_t(kDumpLines) - 1 ? std::optional(DumpScroll::LineDown) : std::nullopt;
    break;
  case Qt::Key_PageUp: code = DumpScroll::PageUp; break;
  case Qt::Key_PageDown: code = DumpScroll::PageDown; break;
  // Home and End scroll only with Ctrl held; without it they go to the base handler.
  case Qt::Key_Home: code = ctrl ? std::optional(DumpScroll::Top) : std::nullopt; break;
  case Qt::Key_End: code = ctrl ? std::optional(DumpScroll::Bottom) : std::nullopt; break;
  default: break;
  }
  if (!code) {
    cLinePane::keyPressEvent(event);
    return;
  }
  event->accept();
  // Refill puts the caret at home, so it is saved here and put back after the scroll.
  const gui::TextPos caret = Ring().GetCursor();
  Exchange([&] { Scroll(*code); });
  Ring().SetCursor(caret);
}

void cDumpPane::Exchange(const std::function<void()> &read) {
  // A set `exchange` handles the read and its failures itself.
  if (exchange) {
    exchange(read);
    return;
  }
  // Nothing raised may reach the event loop.
  try {
    read();
  } catch (const xErr &error) {
    error.Report();
  }
}

void cDumpPane::wheelEvent(QWheelEvent *event) {
  // One notch is a delta of 120, and integer division drops part steps: 240 gives two LineUp
  // steps, 60 gives none, and -120 gives one LineDown.
  const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
  event->accept();
  if (notches == 0)
    return;
  Exchange([&] {
    for (int i = 0; i < std::abs(notches); ++i)
      Scroll(notches > 0 ? DumpScroll::LineUp : DumpScroll::LineDown);
  });
}

// The rows are emptied, filled again from at_, the caret goes to the top and the bar follows at_.
void cDumpPane::Refill() {
  cLinePane::Clear();
  FillDumpWindow(at_, this, 0, nullptr);
  CaretHome();
  ShowPlaceOnBar();
}

namespace {

gui::TerminalSettings TerminalSettingsOf(const StdioSettings &stdio) {
  // The values are listed in gui::TerminalSettings' member order, so that order must match the
  // struct's.
  return {stdio.ansiEscapes, stdio.dosColors,       stdio.ansiArrows,
          stdio.dosArrows,   uint8_t(stdio.cursor), stdio.halfDuplex};
}

constexpr std::pair<int, gui::Arrow> kArrowKeys[] = {{Qt::Key_Up, gui::Arrow::Up},
                                                     {Qt::Key_Down, gui::Arrow::Down},
                                                     {Qt::Key_Right, gui::Arrow::Right},
                                                     {Qt::Key_Left, gui::Arrow::Left}};

} // namespace

cStdioPane::cStdioPane(gui::PaneHost &host, const Settings &settings)
    : cShellRingPane(
          [&settings](const gui::CharRules &rules) {
            // The ring is made as a cTextStdio, which is what lets Terminal() cast Ring() to it.
            return std::make_unique<gui::cTextStdio>(rules, TerminalSettingsOf(settings.stdio));
          },
          host),
      settings_(settings) {
  Terminal().SetBell([this] { Host().Beep(); });
  FollowDisplayOptions(settings.Pane(PaneKind::kStdio));
  // The screen in the colours just given.
  ClearAndHome();
}

void cStdioPane::ApplyDisplayOptions() {
  const PaneSettings *own = DisplayOptions();
  if (!own)
    return;
  // The terminal's own colour indices are given so the kind's colours apply to them, and the
  // terminal is then told those colours.
  ShowDisplayOptions(*this, *own, gui::cTextStdio::kOwnForeground, gui::cTextStdio::kOwnBackground);
  Terminal().SetOwnColors(Colors().foreground, Colors().background);
}

gui::cTextStdio &cStdioPane::Terminal() const { return static_cast<gui::cTextStdio &>(Ring()); }

// The stdio settings are read again on each write, read, clear and key, so a changed setting takes
// effect from the next one.
void cStdioPane::FollowSettings() { Terminal().SetSettings(TerminalSettingsOf(settings_.stdio)); }

void cStdioPane::Write(const uint8_t *bytes, size_t count) {
  FollowSettings();
  Terminal().Write(bytes, count);
}

std::optional<uint8_t> cStdioPane::ReadTyped() {
  FollowSettings();
  return Terminal().TakeKey();
}

void cStdioPane::ClearAndHome() {
  FollowSettings();
  Terminal().ClearAndHome();
}

bool cStdioPane::KeyTyped(QKeyEvent *event) {
  const QString text = event->text();
  FollowSettings();
  // Return and Enter both reach the program as a carriage return.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Terminal().QueueKey('\r');
    return true;
  }
  // Only a single character up to 0xFF is queued, as that byte; anything else returns false and is
  // left to the base handler.
  if (text.size() != 1 || text[0].unicode() > 0xFF)
    return false;
  Terminal().QueueKey(uint8_t(text[0].unicode()));
  return true;
}

void cStdioPane::keyPressEvent(QKeyEvent *event) {
  // With Ctrl held the arrows move about the pane's rows.
  if (!(event->modifiers() & Qt::ControlModifier))
    for (const auto &[key, arrow] : kArrowKeys)
      if (event->key() == key) {
        // Without Ctrl, an arrow key is queued for the program and goes no further.
        FollowSettings();
        Terminal().QueueArrow(arrow);
        event->accept();
        return;
      }
  cShellRingPane::keyPressEvent(event);
}

} // namespace tsw
