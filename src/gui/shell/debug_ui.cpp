/*
 * Turns each call the debugger engine makes on its user interface into work on the main window,
 * its editor frames and panes, the please-wait dialog and the stdio files. Editor calls look for
 * the open frame that shows the file and do nothing when there is none, while color marks go to
 * every view of the file. Each pane call looks the pane's frame up again, so a pane with no frame
 * yields null. Standard output always goes to the files and reaches the pane only when one exists.
 * FillOpenedPane works only while the program is stopped, and it pauses polling around its reads.
 */
#include "gui/shell/debug_ui.h"

#include <utility>

#include "debugger/debugengine.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debugger_panes.h"
#include "gui/panes/stdio_files.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/link_host.h"
#include "gui/shell/main_window.h"
#include "gui/shell/settings.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"

namespace tsw {

// firstOutput_ starts false, so output written before the first ResetStdioFiles neither clears nor
// auto-opens the stdio pane.
ShellDebugUi::ShellDebugUi(cMainWindow &window)
    : window_(window), files_(std::make_unique<StdioFiles>(window.SettingsToChange().stdio)) {}
ShellDebugUi::~ShellDebugUi() = default;

void ShellDebugUi::ShowPleaseWait(unsigned message) {
  plat::PleaseWait().Open(true);
  plat::PleaseWait().SetText(NumberedText(message, {}));
}

void ShellDebugUi::Pump() { plat::PleaseWait().Pump(); }

// The first frame that has a view and shows the file decides the result: if it is not a
// cEditFrame, the cast gives null and the search stops there.
cEditFrame *ShellDebugUi::FindFrame(const std::string &file) const {
  for (EditorFrameRef *ref : Shell().editorFrames.Frames())
    if (ref->HasView() && ref->ShowsFile(file))
      return dynamic_cast<cEditFrame *>(ref);
  return nullptr;
}

// A stop comes forward over the other editors, not over the panes: those
// in front stay there, and every debugger pane comes in front, as the stop
// is what they show.
void ShellDebugUi::Activate(cEditFrame &frame) { window_.BringEditorForward(&frame, window_.PanesOfAStop(&frame)); }

// True when the file ends up shown; a frame that is already open is only activated.
bool ShellDebugUi::OpenEditor(const std::string &file) {
  if (cEditFrame *frame = FindFrame(file)) {
    Activate(*frame);
    return true;
  }
  // A stop in a file that is not open opens it; one that cannot be read
  // leaves the stop unmarked rather than ending debugging.
  const QList<QMdiSubWindow *> panes = window_.PanesOfAStop(nullptr);
  try {
    window_.BringEditorForward(window_.OpenFile(file), panes);
    return true;
  } catch (const xErr &) {
    return false;
  }
}

void ShellDebugUi::SetEditorCursor(const std::string &file, TextPosition at) {
  // The high and low 16 bits of the position are passed as its two coordinates: 0x00050003 gives 5
  // and 3.
  if (cEditFrame *frame = FindFrame(file))
    window_.PlaceCaret(*frame->View(), uint16_t(at >> 16), uint16_t(at));
}

void ShellDebugUi::ShowEditorPosition(const std::string &file, TextPosition at) {
  if (cEditFrame *frame = FindFrame(file))
    frame->View()->ShowPosition(uint16_t(at >> 16), uint16_t(at));
}

void ShellDebugUi::BringEditorToTop(const std::string &file) {
  cEditFrame *frame = FindFrame(file);
  if (!frame)
    return;
  Activate(*frame);
  // The stop stays in view of the panes kept in front.
  const ExecutionMarker &marker = ExecutionMarkerInUse();
  // Only a marker that is set, in this same file, is kept clear of the panes.
  if (marker.marked && marker.file == file)
    window_.ShowClearOfPanes(*frame, marker.position);
}

std::optional<std::pair<std::string, TextPosition>> ShellDebugUi::ActiveEditorCaret() {
  auto *frame = dynamic_cast<cEditFrame *>(window_.activeSubWindow());
  // Null when the active subwindow is not an editor frame or has no view.
  if (!frame || !frame->HasView())
    return std::nullopt;
  return std::make_pair(frame->View()->FileName(), frame->View()->Caret());
}

void ShellDebugUi::SetRunState(MainRunState state) {
  switch (state) {
  case MainRunState::NotDebugging: window_.Core().SetRunState(RunState::NotDebugging); break;
  case MainRunState::Stopped: window_.Core().SetRunState(RunState::Stopped); break;
  case MainRunState::Running: window_.Core().SetRunState(RunState::Running); break;
  }
}

void ShellDebugUi::ShowPriority(int value) { window_.ShowPriority(value); }

void ShellDebugUi::ShowMessageBox(const std::string &text) {
  plat::Notifier().MessageBox(GetResourceString(kMsgReportTitle), text, plat::Buttons::Ok, plat::Icon::None);
}

void ShellDebugUi::ShowStopNote(const std::string &text) {
  if (cStatBar *bar = Shell().statusBar)
    bar->ShowStopNote(text);
}

namespace {

// Every view of the file: each one shows the marks.
template <class F> void ForEachView(const std::string &file, F apply) {
  for (cTextEdit *edit : cTextEdit::Editors())
    if (edit->EditWidget() && edit->ShowsFile(file))
      apply(*edit);
}

} // namespace

void ShellDebugUi::AddColorRange(const std::string &file, TextPosition at, DebugColor color) {
  // Every color other than ExecutionCursor takes the breakpoint colors of the debug editor's pane
  // settings.
  const PaneSettings &debug = window_.SettingsInUse().Pane(PaneKind::kDebugEditor);
  const bool cursor = color == DebugColor::ExecutionCursor;
  const uint32_t bg = debug.Color(cursor ? ColorRole::kExecutionCursorBg : ColorRole::kBreakpointBg).color;
  const uint32_t fg = debug.Color(cursor ? ColorRole::kExecutionCursorFg : ColorRole::kBreakpointFg).color;
  ForEachView(file, [&](cTextEdit &edit) {
    // Each view computes the range's end from its own core, as the position just after at.
    edit.EditWidget()->AddColorRange(at, edit.Core().NextPosition(at), bg, fg, true);
  });
}

void ShellDebugUi::RemoveColorRange(const std::string &file, TextPosition at) {
  ForEachView(file, [&](cTextEdit &edit) { edit.EditWidget()->RemoveColorRange(at, true); });
}

void ShellDebugUi::ClearColorRanges(const std::string &file) {
  ForEachView(file, [&](cTextEdit &edit) { edit.EditWidget()->ClearColorRanges(true); });
}

void ShellDebugUi::RefreshAfterReset() {
  // The flag reads true only while RefreshDebugWindows runs. The guard's destructor clears it on
  // every exit, including an exception.
  refreshFollowsReset_ = true;
  struct Clear {
    bool &flag;
    ~Clear() { flag = false; }
  } clear{refreshFollowsReset_};
  RefreshDebugWindows();
}

TextPane *ShellDebugUi::OpenPane(DebugPane pane) const {
  // Null when the pane has no frame or the frame is not a cFrame.
  auto *frame = dynamic_cast<cFrame *>(window_.PaneFrame(pane));
  return frame ? frame->Pane() : nullptr;
}

DebugListingPane *ShellDebugUi::AssemblyPane() { return dynamic_cast<DebugListingPane *>(OpenPane(DebugPane::Assembly)); }

DebugListingPane *ShellDebugUi::ShowAssemblyPane() {
  // The lookup comes after BringPaneForward, so a pane that the call just opened is found.
  window_.BringPaneForward(DebugPane::Assembly);
  return AssemblyPane();
}

DebugLinePane *ShellDebugUi::RegisterPane() { return dynamic_cast<DebugLinePane *>(OpenPane(DebugPane::Register)); }
DebugLinePane *ShellDebugUi::StackPane() { return dynamic_cast<DebugLinePane *>(OpenPane(DebugPane::Stack)); }
bool ShellDebugUi::IsDumpPaneOpen() { return dynamic_cast<cDumpPane *>(OpenPane(DebugPane::Dump)) != nullptr; }

DebugDumpPane *ShellDebugUi::ShowDumpPane() {
  window_.BringPaneForward(DebugPane::Dump);
  return dynamic_cast<cDumpPane *>(OpenPane(DebugPane::Dump));
}

void ShellDebugUi::RefillDumpPane() {
  if (auto *dump = dynamic_cast<cDumpPane *>(OpenPane(DebugPane::Dump)))
    dump->Refill();
}

bool ShellDebugUi::IsWatchPaneOpen() { return Watch() != nullptr; }
cWatchPane *ShellDebugUi::Watch() const { return dynamic_cast<cWatchPane *>(OpenPane(DebugPane::Watch)); }

void ShellDebugUi::StoreWatchValues() {
  // Copies the shared CurrentWatchResults into the pane; nothing is stored while the watch pane is
  // closed.
  if (cWatchPane *watch = Watch())
    watch->StoreValues(CurrentWatchResults.count, CurrentWatchResults.bytes.data(), CurrentWatchResults.bytes.size());
}

void ShellDebugUi::ShowWatchValues(ADDR24 pc) {
  if (cWatchPane *watch = Watch())
    watch->ShowValues(pc);
}

cStdioPane *ShellDebugUi::Stdio() { return dynamic_cast<cStdioPane *>(OpenPane(DebugPane::Stdio)); }

void ShellDebugUi::ResetStdioFiles() {
  files_->Reset();
  firstOutput_ = true;
}

void ShellDebugUi::WriteStdioBlock(const uint8_t *bytes, size_t count) {
  // The files take every block, whether or not the pane is open.
  files_->Write(bytes, count);
  const bool first = std::exchange(firstOutput_, false);
  // Only the first output of a run opens the pane, or brings it forward
  // where it stands when the editor hides part of it; once the user closes
  // it, the output goes to the file alone.
  if (first && window_.SettingsInUse().stdio.autoOpen)
    window_.BringPaneForward(DebugPane::Stdio);
  cStdioPane *stdio = Stdio();
  if (!stdio)
    return;
  // Only the first block after a reset clears the pane, and only when a pane exists to take it.
  if (first)
    stdio->ClearAndHome();
  stdio->Write(bytes, count);
}

std::optional<uint8_t> ShellDebugUi::ReadStdioChar() {
  // Input from the files comes first; typed input is read only when they have none, and nullopt
  // means neither has a character.
  if (std::optional<uint8_t> fromFile = files_->ReadInput())
    return fromFile;
  cStdioPane *stdio = Stdio();
  return stdio ? stdio->ReadTyped() : std::nullopt;
}

void ShellDebugUi::FillOpenedPane(DebugPane pane, TextPane &shown) {
  // Any other run state leaves the pane as it was opened.
  if (window_.Core().State() != RunState::Stopped)
    return;
  MainWindowCore &core = window_.Core();
  // Reading the board: no poll may cut in.
  const bool polling = window_.PollTimerRunning();
  core.StopPollTimer();
  core.RunGuarded([&] {
    switch (pane) {
    case DebugPane::Register:
      if (auto *lines = dynamic_cast<DebugLinePane *>(&shown))
        FormatRegisterWindow(*lines, ProgramFrame());
      break;
    case DebugPane::Stack:
      if (auto *lines = dynamic_cast<DebugLinePane *>(&shown))
        FormatStackWindow(*lines, ProgramFrame(), kStackPaneWords);
      break;
    case DebugPane::Assembly:
      if (auto *listing = dynamic_cast<DebugListingPane *>(&shown))
        ShowAssemblyAtPc(*listing);
      break;
    default: break;
    }
  });
  // Polling restarts only if debugging is still on after the reads.
  if (polling && core.Debugging())
    core.StartPollTimer();
}

} // namespace tsw
