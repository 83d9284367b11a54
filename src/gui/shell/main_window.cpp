/*
 * Runs the IDE's workspace, an MDI area holding editor frames, the message window and the six
 * debugger panes, along with the poll and keep-alive timers that drive the board while debugging.
 * RegisterCommands fills the window's command handlers with workers. Each worker is enabled
 * through MainWindowEnabled over a fresh Inputs() snapshot, and many of them stop the poll timer
 * around board reads or dialogs and restart it only while still debugging. Pane frames are made on
 * demand by ShowPane and ShowMessageWindow and dropped in FrameClosed once their records say
 * closed. Cascade, tiling and placement arithmetic is left to free helpers working on plain Rects.
 */
#include "gui/shell/main_window.h"

#include "gui/shell/executable_lock.h"

#include <QApplication>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>
#include <sstream>

#include "compcore/link/linkservices.h"
#include "compcore/link/targetmem.h"
#include "compcore/link/tc/flashvalues.h"
#include "compcore/link/tc/serial.h"
#include "compcore/link/tcs/tcplink.h"
#include "compcore/link/tcs/tcpmessage.h"
#include "debugger/debugengine.h"
#include "debugger/dumppane.h"
#include "debugger/registerframe.h"
#include "foundation/msgcatalog.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/compile/driver_link.h"
#include "gui/dialogs/communication_options_dialog.h"
#include "gui/dialogs/function_help_dialogs.h"
#include "gui/dialogs/memory_options_dialogs.h"
#include "gui/dialogs/option_dialogs.h"
#include "gui/dialogs/watch_dialog.h"
#include "gui/editor/function_help.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debugger_panes.h"
#include "gui/panes/message_window.h"
#include "gui/panes/watch_list.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "gui/shell/window_placement.h"
#include "platform/file_handle.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/pleasewait.h"
#include "platform/writefile.h"

namespace tsw {
namespace {

// The frame of each debugger pane, in the order of DebugPane.
constexpr PaneFrameKind kDebugPaneFrames[] = {PaneFrameKind::Watch, PaneFrameKind::Stdio,    PaneFrameKind::Assembly,
                                              PaneFrameKind::Dump,  PaneFrameKind::Register, PaneFrameKind::Stack};
// Indexes kDebugPaneFrames by the pane's value, so DebugPane's order must match that table.
PaneKind SettingsKindOf(DebugPane pane) { return FrameSpec(kDebugPaneFrames[size_t(pane)]).settings; }
// Given to the status bar when the caret position is unknown.
constexpr uint32_t kNoPosition = 0xFFFFFFFF;

// The viewport's size, so the area's frame and scroll bars are not counted.
Size AreaSize(const QMdiArea &area) { return {area.viewport()->width(), area.viewport()->height()}; }

// Only visible children: the minimised ones when `minimised` is set, else the others.
QList<QMdiSubWindow *> ShownChildren(const QMdiArea &area, bool minimised) {
  QList<QMdiSubWindow *> children;
  for (QMdiSubWindow *child : area.subWindowList())
    if (child->isVisible() && child->isMinimized() == minimised)
      children.push_back(child);
  return children;
}

// One cascade step: a child's title bar.
int TitleStep(const QMdiSubWindow &child) {
  // The child's own style and widget are asked, so the step matches that child's title bar.
  return child.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &child);
}

// `rects` must have at least one entry for each child. Each child is shown normal first, so the
// geometry applies to its normal state.
void Apply(const std::vector<Rect> &rects, const QList<QMdiSubWindow *> &children) {
  for (qsizetype i = 0; i < children.size(); ++i) {
    const Rect &r = rects[size_t(i)];
    children[i]->showNormal();
    children[i]->setGeometry(r.x, r.y, r.width, r.height);
  }
}

// What Add Watch proposes from a frame's pane: the selection when it lies
// within one line, else the word at the caret.
std::string WatchProposal(QMdiSubWindow *child) {
  auto *frame = dynamic_cast<cFrame *>(child);
  // Any other frame, or a pane that is not a text widget, proposes an empty text.
  auto *shown = frame && frame->Pane() ? dynamic_cast<gui::cTextWidget *>(frame->Pane()->Widget()) : nullptr;
  if (!shown)
    return {};
  gui::cTextDisplay &pane = shown->Model();
  if (std::optional<std::string> selected = pane.GetSelectionText())
    return *selected;
  // With no word at the caret the proposal is empty.
  return pane.WordAt(pane.GetCursor()).value_or("");
}

} // namespace

// The link's run state is narrowed to 16 bits.
void BoardEngine::SetLinkRunState(int state) { tsw::SetLinkRunState(uint16_t(state)); }
void BoardEngine::PollTargetStatus() { tsw::PollTargetStatus(); }
void BoardEngine::KeepLinkAlive() {
  // Keeping alive matters only on a TCP link and does nothing on serial.
  if (LinkIsTcp())
    KeepTcpLinkAlive();
}
void BoardEngine::OpenSerialPort() { tsw::OpenSerialPort(); }
void BoardEngine::DisconnectTcp() { tsw::DisconnectTcp(); }
void BoardEngine::DiscardBreakpointMarkers() { DiscardBreakpoints(); }
void BoardEngine::ResetProgram() { ResetTargetProgram(); }
void BoardEngine::StartProgram() { StartTargetRun(); }
void BoardEngine::StopProgram() { StopTargetProgram(); }
void BoardEngine::StepOver() { StepOverCommand(); }
void BoardEngine::StepInto() { TraceIntoCommand(); }
void BoardEngine::ToggleInterrupts() { ToggleTargetInterrupts(); }
void BoardEngine::RefreshPanes() { RefreshDebugWindows(); }
void BoardEngine::RedisplayDisassembly() { ShowOpenAssemblyAtPc(); }

void CompileDriverControl::MarkCompileChanged() { driver::MarkCompileChanged(); }
void CompileDriverControl::ResetTargetCompileFlags() { driver::ResetTargetCompileFlags(); }
bool CompileDriverControl::OfflineCompileActive() const { return LinkOfflineMode(); }

cMainWindow::cMainWindow(DebugEngine &engine, CompilerControl &compiler, Settings &settings, EditorFactory &editors,
                         QWidget *parent)
    : QMdiArea(parent), settings_(settings), editors_(editors), core_(engine, compiler, *this, *this, *this) {
  setObjectName("MainWindow");
  pollTimer_.setInterval(kPollPeriodMs);
  connect(&pollTimer_, &QTimer::timeout, this, [this] { core_.PollTick(); });
  keepAliveTimer_.setInterval(kPollPeriodMs);
  // Both timers share kPollPeriodMs. The keep-alive timer stops itself at its first tick after
  // debugging has ended.
  connect(&keepAliveTimer_, &QTimer::timeout, this, [this] {
    if (core_.Debugging())
      core_.KeepAliveTick();
    else
      keepAliveTimer_.stop();
  });
  connect(this, &QMdiArea::subWindowActivated, this, &cMainWindow::OnActivated);
  // Each display-options change reaches every open editor and the assistants.
  connect(this, &cMainWindow::DisplayOptionsChanged, this, [] {
    for (cTextEdit *edit : cTextEdit::Editors())
      edit->ApplyDisplayOptions();
    ApplyDisplayOptionsToAssistants();
  });
  SetDialogHelpSettings(&settings_);
  // Starts from a clean shared state, with no poll reentry and no please-wait dialog left busy.
  Shell().pollReentry = false;
  if (Shell().pleaseWait && Shell().pleaseWait->Busy())
    Shell().pleaseWait->Close();
  RegisterCommands();
}

cMainWindow::~cMainWindow() {
  SetDialogHelpSettings(nullptr);
  // The timers stop first so that no tick reaches a window being torn down.
  pollTimer_.stop();
  keepAliveTimer_.stop();
  // The frames go with this window; what they tell it on the way is moot.
  closing_ = true;
  // Closed ones waiting for their deletion among them.
  for (cFrame *child : findChildren<cFrame *>())
    delete child;
}

// Pane records live in the settings, so placements are kept with them.
WindowPlacement &cMainWindow::PaneRecord(DebugPane pane) { return settings_.Pane(SettingsKindOf(pane)).placement; }
WindowPlacement &cMainWindow::MessageRecord() { return settings_.Pane(PaneKind::kMessage).placement; }

bool cMainWindow::PaneRecordOpen(DebugPane pane) const { return settings_.Pane(SettingsKindOf(pane)).placement.open; }

namespace {

// Closes a file written to: `writeError`, the system's error number of a
// write that failed, or else the close's; 0 when it went through.
int CloseWritten(plat::FilePtr file, int writeError) {
  // A failed fclose counts only when the write itself had no error. An errno of 0 is reported as
  // EIO, so a failure is never returned as 0.
  if (std::fclose(file.release()) != 0 && writeError == 0)
    return errno ? errno : EIO;
  return writeError;
}

void SayUnwritten(const std::string &text) {
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), text, plat::Buttons::Ok, plat::Icon::Error);
}

// The board's whole flash into a binary file, the please-wait dialog telling
// how far it got.
void CopyFlashToFile(const std::string &name, uint32_t flashSize) {
  plat::WritableFile created = plat::OpenFileForWriting(name, "wb");
  if (!created.file) {
    SayUnwritten(UnwrittenFileText(name, created.fault));
    return;
  }
  plat::FilePtr file = std::move(created.file);
  // Each block reaches the system as it is written: a full disk stops the
  // copy at the block it did not take.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  plat::PleaseWaitService &wait = plat::PleaseWait();
  // The dialog is opened, and later closed, only when no please-wait dialog was already up. An
  // outer one is left to whoever opened it.
  const bool opened = !wait.Busy();
  if (opened)
    wait.Open(false);
  FlashCopy copy;
  copy.read = [](uint32_t physical, uint32_t count, uint8_t *out) {
    // Physical flash addresses are turned into 24-bit addresses for the board read.
    ReadTargetMemory(count, PhysicalToAddr24(physical), out);
  };
  copy.write = [&](const uint8_t *bytes, uint32_t count) {
    // A short fwrite reports the block as not taken, which stops the copy.
    return std::fwrite(bytes, 1, count, file.get()) == count;
  };
  copy.progress = [&](uint32_t done, uint32_t total) {
    // For example, it reads "Writing 4096 of 262144 to flash.bin".
    wait.SetText(fmt::format("Writing {} of {} to {}", done, total, name));
  };
  int error = 0;
  try {
    error = CopyFlash(flashSize, copy);
  } catch (...) {
    // A dialog opened here is closed on an exception too, before the exception goes on.
    if (opened)
      wait.Close();
    throw;
  }
  if (opened)
    wait.Close();
  // A flash image the file did not take whole goes: no part of it stands
  // for the board's flash.
  if (const int failed = CloseWritten(std::move(file), error)) {
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    SayUnwritten(FailedWriteText(name, failed));
  }
}

} // namespace

void cMainWindow::changeEvent(QEvent *event) {
  QMdiArea::changeEvent(event);
  // A palette change is handled as a display-options change, so editors and assistants reapply
  // their options.
  if (event->type() == QEvent::PaletteChange)
    NotifyDisplayOptionsChanged();
}

void cMainWindow::RegisterCommands() {
  // Each enabler asks MainWindowEnabled with a fresh Inputs(). An id it gives no answer for stays
  // enabled.
  auto enabled = [this](uint16_t id) { return [this, id] { return MainWindowEnabled(id, Inputs()).value_or(true); }; };
  auto add = [&](uint16_t id, std::function<void()> worker) { commands_.Add(id, std::move(worker), enabled(id)); };
  // New opens an editor with no file name.
  add(cmd::kNew, [this] { OpenFile(std::nullopt); });
  add(cmd::kOpen, [this] {
    // Held through the dialog and the open, until the command returns.
    ExecutableReleased released;
    // chooseOpenFile, when set, stands in for the file dialog.
    std::optional<std::string> chosen = chooseOpenFile ? chooseOpenFile() : AskForFileToOpen();
    if (!chosen)
      return;
    ShowFile(*chosen);
    // The next Open starts in the chosen file's directory.
    openDirectory_ = QString::fromStdString(plat::SplitPath(*chosen).dir);
  });
  // The listing around the statement under the editor's caret; the poll
  // waits while the board is read.
  add(cmd::kDasmAtCaret, [this] {
    core_.StopPollTimer();
    DisassembleAtCursor();
    // Polling restarts only if still debugging.
    if (core_.Debugging())
      core_.StartPollTimer();
  });
  // Null when the watch pane is closed or its frame holds another kind of pane.
  auto watchPane = [this]() -> cWatchPane * {
    auto *frame = dynamic_cast<cFrame *>(PaneFrame(DebugPane::Watch));
    return frame ? dynamic_cast<cWatchPane *>(frame->Pane()) : nullptr;
  };
  add(cmd::kClearWatches, [watchPane] {
    if (cWatchPane *pane = watchPane())
      pane->Clear();
  });
  add(cmd::kUpdateWatches, [this, watchPane] {
    cWatchPane *pane = watchPane();
    if (!pane)
      return;
    core_.StopPollTimer();
    // Reading the board: a failure is the guarded command's to report, the
    // poll goes on either way.
    struct PollAgain {
      MainWindowCore &core;
      // The destructor restarts polling on every way out, a return or an exception, as long as the
      // core is still debugging.
      ~PollAgain() {
        if (core.Debugging())
          core.StartPollTimer();
      }
    } pollAgain{core_};
    // Over TCP the values are read and stored into the pane first. Otherwise ShowValues works from
    // the program counter alone.
    if (settings_.comm.useTcp) {
      ReadWatchValuesTcp();
      pane->StoreValues(CurrentWatchResults.count, CurrentWatchResults.bytes.data(), CurrentWatchResults.bytes.size());
    }
    pane->ShowValues(ProgramCounterOf(tsw::ProgramFrame()));
    BringToFront(PaneFrame(DebugPane::Watch));
  });
  add(cmd::kAddWatch, [this, watchPane] {
    // The dialogs are built from the language module, so without one the command does nothing.
    if (!module_)
      return;
    // Taken first: the pane loses its selection with the focus.
    const std::string proposed = WatchProposal(currentSubWindow());
    const ExecutionMarker &stop = ExecutionMarkerInUse();
    // The stop's editor comes forward as at the stop, behind the panes, and
    // the watches in front of them.
    if (stop.marked)
      if (auto *editor = dynamic_cast<cEditFrame *>(FindEditFrameByName(Shell().editorFrames, stop.file)))
        BringEditorForward(editor, PanesOfAStop(editor));
    BringPaneForward(DebugPane::Watch);
    cWatchPane *pane = watchPane();
    if (!pane)
      return;
    const bool tcp = settings_.comm.useTcp;
    // Only a TCP link is told of watch-list changes.
    auto listChanged = [tcp] {
      if (tcp)
        NotifyWatchListChangedTcp();
    };
    core_.StopPollTimer();
    struct PollAgain {
      MainWindowCore &core;
      ~PollAgain() {
        if (core.Debugging())
          core.StartPollTimer();
      }
    } pollAgain{core_};
    WatchDialogResult chosen = RunWatchDialog(*module_, this, pane->Watches(), pane->History(), proposed, listChanged);
    // The command goes on only when the dialog ended with a text.
    if (chosen.end != WatchDialogEnd::Text)
      return;
    const ADDR24 pc = ProgramCounterOf(tsw::ProgramFrame());
    if (tcp) {
      ReadWatchValuesTcp();
      pane->StoreValues(CurrentWatchResults.count, CurrentWatchResults.bytes.data(), CurrentWatchResults.bytes.size());
    }
    pane->ShowValues(pc);
    // Checks whether the chosen text is already one of the watched expressions.
    bool watched = false;
    for (const std::string &text : pane->Watches().Expressions())
      watched = watched || text == chosen.text;
    // A new expression goes to the front of the history and is evaluated once at the pc read
    // above. One already watched is not evaluated again.
    if (!watched) {
      PutInFront(pane->History(), chosen.text);
      pane->EvaluateOnce(chosen.text, pc);
      listChanged();
    }
  });
  // What an options dialog's OK changes is written at once, so that the
  // session's choices outlive an end that writes nothing. A dialog of the
  // compiler's configuration shows what the next compile will use: tsw.cfg
  // as it is when the dialog opens.
  add(cmd::kDisplayOptions, [this] {
    if (module_)
      RunDisplayOptionsDialog(*module_, this, settings_, SystemChoosers(settings_), [this] {
        NotifyDisplayOptionsChanged();
        SaveSettings();
      });
  });
  // New editor options reach every open editor at once.
  add(cmd::kEditorOptions, [this] {
    if (module_ && RunEditorOptionsDialog(*module_, this, settings_.editor)) {
      NotifyDisplayOptionsChanged();
      SaveSettings();
    }
  });
  add(cmd::kCompilerOptions, [this] {
    if (!module_)
      return;
    // The configuration is taken fresh before its options are read, and stored back only on OK.
    // The memory-map, root-map and reserved-memory commands follow the same order.
    driver::TakeConfigForOptions();
    CompilerOptionValues values = driver::CompilerOptions();
    if (RunCompilerOptionsDialog(*module_, this, settings_, values, compilerOptionServices)) {
      driver::StoreConfigOptions([&values] { driver::SetCompilerOptions(values); });
      SaveSettings();
    }
  });
  add(cmd::kDebuggerOptions, [this] {
    if (module_ && RunDebuggerOptionsDialog(*module_, this, settings_.stdio))
      SaveSettings();
  });
  add(cmd::kInformation, [this] {
    if (!module_)
      return;
    CompileStatistics statistics = driver::LastCompileStatistics();
    // The message window lists no more warnings than Max warnings.
    statistics.warningsListed = std::min<uint32_t>(statistics.warningsListed, MessageLimitsOf(settings_).maxWarnings);
    RunCompileInformationDialog(*module_, this, statistics);
  });
  add(cmd::kMemoryMap, [this] {
    if (!module_)
      return;
    MemoryMapServices services;
    services.assumeCorvidCpu = settings_.main.assumeCorvidCpu;
    // A port in use is left open: closing it would end the board's session.
    services.tryPort = [] {
      if (IsSerialPortOpen())
        return true;
      // Without an open port it tries an open and a close, and an xErr from either means the port
      // cannot be used.
      try {
        OpenSerialPort();
        CloseSerialPort();
        return true;
      } catch (const xErr &) {
        return false;
      }
    };
    driver::TakeConfigForOptions();
    MemoryMapOptionValues values = driver::MemoryMapOptions();
    if (RunMemoryMapDialog(*module_, this, values, services))
      driver::StoreConfigOptions([&values] { driver::SetMemoryMapOptions(values); });
  });
  add(cmd::kRootMap, [this] {
    if (!module_)
      return;
    driver::TakeConfigForOptions();
    RootMapOptionValues values = driver::RootMapOptions();
    if (RunRootMapDialog(*module_, this, values))
      driver::StoreConfigOptions([&values] { driver::SetRootMapOptions(values); });
  });
  add(cmd::kReservedMemory, [this] {
    if (!module_)
      return;
    driver::TakeConfigForOptions();
    ReservedMemoryOptionValues values = driver::ReservedMemoryOptions();
    if (RunReservedMemoryDialog(*module_, this, values))
      driver::StoreConfigOptions([&values] { driver::SetReservedMemoryOptions(values); });
  });
  add(cmd::kTargetOptions, [this] {
    if (!module_)
      return;
    // The values from before the dialog are kept to find what changed.
    const CommunicationSettings before = settings_.comm;
    TargetOptionsServices services;
    // Choosing a link sets build_.optionA, which Inputs hands to the enablers.
    services.linkChosen = [this] { build_.optionA = true; };
    if (!RunTargetOptionsDialog(*module_, this, settings_.comm, services))
      return;
    // A new rate needs the BIOS built for it; a new link, a new compile.
    if (settings_.comm.baudRate != before.baudRate)
      driver::ResetTargetCompileFlags();
    if (settings_.comm.useTcp != before.useTcp)
      driver::MarkCompileChanged();
    // The port opens anew with the new values.
    CloseSerialPort();
    // linkSettingsChanged is optional.
    if (linkSettingsChanged)
      linkSettingsChanged();
    SaveSettings();
  });
  AddHelpCommands(commands_, settings_);
  add(cmd::kFunctionHelp, [this] {
    if (!module_)
      return;
    ModuleFunctionHelpDialogs dialogs(*module_, &settings_);
    BrowseFunctionHelp(dialogs, this);
  });
  add(cmd::kDumpDialog, [this] {
    if (!module_)
      return;
    DumpActions actions;
    // Showing a dump goes to the pane, with length 0 and no stream.
    actions.showPane = [](const DumpAddressing &at) { ShowDumpAtAddress(at, 0, nullptr); };
    // A dump the file did not take whole goes: no part of it stands for
    // the whole.
    actions.writeFile = [](const DumpAddressing &at, uint32_t length,
                           const std::string &file) -> std::optional<std::string> {
      plat::WritableFile opened = plat::OpenFileForWriting(file, "w");
      if (!opened.file)
        return UnwrittenFileText(file, opened.fault);
      std::ostringstream out;
      ShowDumpAtAddress(at, length, &out);
      const std::string text = std::move(out).str();
      const bool written = std::fwrite(text.data(), 1, text.size(), opened.file.get()) == text.size();
      // A short write passes errno, or EIO when errno is 0, and CloseWritten keeps that error over
      // the close's.
      const int error = CloseWritten(std::move(opened.file), written ? 0 : (errno ? errno : EIO));
      if (error == 0)
        return std::nullopt;
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
      return FailedWriteText(file, error);
    };
    // The flash size is read when the dialog opens, and the copy reads it again when it runs.
    actions.flashSize = GetFlashSize();
    actions.copyFlash = [](const std::string &file) { CopyFlashToFile(file, GetFlashSize()); };
    // The directory a browse ended in is where the next one starts.
    actions.chooseFile = [this](QWidget *dialog) -> std::optional<std::string> {
      // Starts in dumpDirectory_, which is empty until a browse ends somewhere.
      const QString chosen = QFileDialog::getSaveFileName(dialog, QString(), dumpDirectory_);
      if (chosen.isEmpty())
        return std::nullopt;
      dumpDirectory_ = QString::fromStdString(plat::SplitPath(chosen.toStdString()).dir);
      return chosen.toStdString();
    };
    // Polling pauses for the whole dialog.
    core_.StopPollTimer();
    RunDumpDialog(*module_, this, dumpState_, actions);
    if (core_.Debugging())
      core_.StartPollTimer();
    // The dump pane, if open, is raised afterwards however the dialog ended.
    BringToFront(PaneFrame(DebugPane::Dump));
  });
  add(cmd::kDasmDialog, [this] {
    if (!module_)
      return;
    // A cancelled dialog gives no address, and nothing is shown.
    std::optional<ADDR24> address = RunDasmDialog(*module_, this, dasmHistory_);
    if (!address)
      return;
    core_.StopPollTimer();
    ShowAssemblyAtAddress(*address);
    if (core_.Debugging())
      core_.StartPollTimer();
  });
  // One command for each recent-file slot, the slot being the id's offset from kRecentFirst
  // (kRecentFirst + 2 reads slot 2). An empty slot does nothing.
  for (uint16_t id = cmd::kRecentFirst; id <= cmd::kRecentLast; ++id)
    add(id, [this, id] {
      std::string path = settings_.recentFiles.Get(id - cmd::kRecentFirst);
      if (!path.empty())
        ShowFile(path);
    });
  add(cmd::kExit, [this] {
    // Debugging is left inside RunGuarded before exitRequested is called.
    core_.RunGuarded([this] {
      CurrentActivity = 0;
      core_.ArrangeDebugWindows(RunState::NotDebugging);
    });
    if (exitRequested)
      exitRequested();
  });
  add(cmd::kLeaveDebugging, [this] {
    CurrentActivity = 0;
    core_.ArrangeDebugWindows(RunState::NotDebugging);
  });
  add(cmd::kTogglePolling, [this] {
    // Toggles by the timer's own state, not by whether the core is debugging.
    if (pollTimer_.isActive())
      core_.StopPollTimer();
    else
      core_.StartPollTimer();
  });
  add(cmd::kNoAction, [] {});
  add(cmd::kReset, [this] { core_.ResetCommand(); });
  // Run from outside the debugger compiles and loads first, which needs
  // the compile worker.
  commands_.Add(
      cmd::kRun, [this] { core_.RunCommand(); },
      [this] {
        // Outside debugging, Run stays disabled until SetBuildTarget has set compileProgram.
        return MainWindowEnabled(cmd::kRun, Inputs()).value_or(true) &&
               (core_.Debugging() || bool(core_.compileProgram));
      });
  add(cmd::kRunNoPoll, [this] { core_.RunWithoutPollingCommand(); });
  add(cmd::kStop, [this] { core_.StopCommand(); });
  add(cmd::kStepOver, [this] { core_.StepOverCommand(); });
  add(cmd::kStepInto, [this] { core_.StepIntoCommand(); });
  add(cmd::kToggleInterrupts, [this] { core_.ToggleInterruptsCommand(); });
  add(cmd::kClosePort, [] { CloseSerialPort(); });
  add(cmd::kShowMessages, [this] { BringMessagesForward(); });
  add(cmd::kShowWatch, [this] { BringPaneForward(DebugPane::Watch); });
  add(cmd::kShowStdio, [this] { BringPaneForward(DebugPane::Stdio); });
  add(cmd::kToggleAssembly, [this] { TogglePane(DebugPane::Assembly); });
  add(cmd::kToggleRegisters, [this] { TogglePane(DebugPane::Register); });
  add(cmd::kToggleStack, [this] { TogglePane(DebugPane::Stack); });
  add(cmd::kSaveWindowStates, [this] { SaveWindowStates(); });
  add(cmd::kCascade, [this] { Cascade(); });
  add(cmd::kTileRows, [this] { TileInRows(); });
  add(cmd::kTileColumns, [this] { TileInColumns(); });
  add(cmd::kArrangeIcons, [this] { ArrangeIcons(); });
}

// Until this runs, the build commands are not registered and compileProgram is empty.
void cMainWindow::SetBuildTarget(BuildTarget &target, BuildWindows &windows, std::function<BuildPaths()> paths) {
  builds_ = std::make_unique<BuildCommands>(core_, build_, target, windows);
  builds_->SetPaths(std::move(paths));
  // The core's compile step is the build commands' compile.
  core_.compileProgram = [this] { builds_->CompileProgramCommand(); };
  RegisterBuildCommands();
}

void cMainWindow::RegisterBuildCommands() {
  auto enabled = [this](uint16_t id) { return [this, id] { return MainWindowEnabled(id, Inputs()).value_or(true); }; };
  // The compile command guards each of its steps itself, and the load
  // step commands only their load.
  commands_.Add(cmd::kCompile, [this] { builds_->CompileProgramCommand(); }, enabled(cmd::kCompile));
  commands_.Add(cmd::kCompileLoad, [this] { builds_->CompileAndLoadCommand(); }, enabled(cmd::kCompileLoad));
  commands_.Add(cmd::kSaveRti, [] { driver::SaveRti(); }, enabled(cmd::kSaveRti));
  // Both load-step ids run the same startup load.
  for (uint16_t id : {cmd::kLoadStep, cmd::kLoadStep2})
    commands_.Add(id, [this] { builds_->StartupLoadCommand(); }, enabled(id));
  // Next and Previous share one worker through a member pointer, and with no message pane neither
  // does anything.
  for (auto [id, step] : {std::pair{cmd::kNextMessage, &cTextMessage::NextMessage},
                          std::pair{cmd::kPreviousMessage, &cTextMessage::PreviousMessage}})
    commands_.Add(
        id,
        [this, step] {
          if (cTextMessage *messages = MessagePane())
            (messages->*step)();
        },
        enabled(id));
  // Run checked is told whether any editor is open.
  commands_.Add(
      cmd::kRunChecked, [this] { builds_->RunCheckedCommand(!Shell().editorFrames.Empty()); },
      enabled(cmd::kRunChecked));
}

std::optional<std::string> cMainWindow::AskForFileToOpen() {
  // The "All files" filter is the one shown first.
  constexpr int kShownFilter = 2;
  const QString filter = QtFileFilter(GetResourceString(kMsgSourceFilter));
  const QStringList filters = filter.split(";;");
  QFileDialog dialog(window(), QString(), openDirectory_, filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The filters are split on ";;", and the third is selected only when there are at least three.
  if (filters.size() > kShownFilter)
    dialog.selectNameFilter(filters[kShownFilter]);
  // The first pattern's extension is added to a name typed without one.
  const qsizetype dot = filter.indexOf("*.");
  if (dot >= 0)
    dialog.setDefaultSuffix(filter.mid(dot + 2).section(QRegularExpression("[ ;)]"), 0, 0));
  // A cancel or an empty selection gives none.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

cTextMessage *cMainWindow::MessagePane() const {
  // Null when the message window is closed or holds another pane.
  auto *frame = dynamic_cast<cFrame *>(messageFrame_);
  return frame ? dynamic_cast<cTextMessage *>(frame->Pane()) : nullptr;
}

void cMainWindow::BringToFront(QMdiSubWindow *frame) {
  if (!frame)
    return;
  // A minimised frame is restored and a hidden one shown before it is raised, made active and
  // given the focus.
  if (frame->isMinimized())
    frame->showNormal();
  else if (frame->isHidden())
    frame->show();
  frame->raise();
  setActiveSubWindow(frame);
  if (QWidget *widget = frame->widget())
    widget->setFocus();
  // A pane raised in front of the others, of its default size or where the
  // user left it, can cover their title bars, and the editor the user last
  // clicked can cover theirs.
  if (IsPaneFrame(frame))
    StandPanesWhereSeen();
}

QMdiSubWindow *cMainWindow::BringPaneForward(DebugPane pane) {
  QMdiSubWindow *frame = ShowPane(pane);
  BringToFront(frame);
  return frame;
}

QMdiSubWindow *cMainWindow::BringMessagesForward() {
  QMdiSubWindow *frame = ShowMessageWindow();
  // The message window is always brought to its normal state first, even from maximised.
  if (frame)
    frame->showNormal();
  BringToFront(frame);
  return frame;
}

bool cMainWindow::IsPaneFrame(const QMdiSubWindow *frame) const {
  // A pane frame is the message window or one of the debugger pane slots.
  return frame && (frame == messageFrame_ || std::find(panes_.begin(), panes_.end(), frame) != panes_.end());
}

// Stacking order runs bottom to top. The last match marks where the panes begin: the given editor,
// or the topmost editor when none is given.
QList<QMdiSubWindow *> cMainWindow::PanesInFrontOf(const QMdiSubWindow *editor) const {
  const QList<QMdiSubWindow *> order = subWindowList(QMdiArea::StackingOrder);
  qsizetype from = 0;
  for (qsizetype i = 0; i < order.size(); ++i)
    if (editor ? order[i] == editor : dynamic_cast<cEditFrame *>(order[i]) != nullptr)
      from = i + 1;
  QList<QMdiSubWindow *> panes;
  // Only visible, non-minimised children that are not editors count. For example, with [E1, P1,
  // E2, P2, P3] and no editor given, the result is P2 and P3.
  for (qsizetype i = from; i < order.size(); ++i)
    if (!dynamic_cast<cEditFrame *>(order[i]) && order[i]->isVisible() && !order[i]->isMinimized())
      panes.push_back(order[i]);
  return panes;
}

// Adds to those every visible, non-minimised debugger pane below the editor, keeping bottom-to-top
// order. The message window counts only when it is in front.
QList<QMdiSubWindow *> cMainWindow::PanesOfAStop(const QMdiSubWindow *editor) const {
  const QList<QMdiSubWindow *> inFront = PanesInFrontOf(editor);
  QList<QMdiSubWindow *> panes;
  for (QMdiSubWindow *frame : subWindowList(QMdiArea::StackingOrder))
    if (inFront.contains(frame) ||
        (std::find(panes_.begin(), panes_.end(), frame) != panes_.end() && frame->isVisible() && !frame->isMinimized()))
      panes.push_back(frame);
  return panes;
}

void cMainWindow::BringEditorForward(QMdiSubWindow *editor, const QList<QMdiSubWindow *> &panes) {
  BringToFront(editor);
  // The panes are raised in the order given, bottom first, which keeps their stacking over the
  // editor.
  for (QMdiSubWindow *pane : panes)
    pane->raise();
}

void cMainWindow::PlaceCaret(EditorPane &editor, uint16_t line, uint16_t column) {
  // The flag lets CaretStatus tell a caret placed here from one the user moved.
  placingCaret_ = true;
  editor.SetCaret(line, column);
  placingCaret_ = false;
}

void cMainWindow::ShowClearOfPanes(cEditFrame &editor, uint32_t at) {
  // Lines shown above a stop moved clear of the panes below it.
  constexpr uint16_t kLinesAbove = 3;
  // Only a text editor with an edit widget can be checked.
  auto *edit = dynamic_cast<cTextEdit *>(editor.View());
  cEditWidget *widget = edit ? edit->EditWidget() : nullptr;
  if (!widget)
    return;
  const QList<QMdiSubWindow *> panes = PanesInFrontOf(&editor);
  auto hidden = [&] {
    // The rectangles of the character at `at`, up to the next position, are mapped into the
    // workspace's viewport and tested against each pane in front.
    for (const QRect &cell : widget->RangeRects(at, edit->Core().NextPosition(at))) {
      const QRect shown(widget->viewport()->mapTo(viewport(), cell.topLeft()), cell.size());
      for (const QMdiSubWindow *pane : panes)
        if (pane->geometry().intersects(shown))
          return true;
    }
    return false;
  };
  const uint16_t line = uint16_t(at >> 16);
  if (hidden())
    edit->ScrollToTop(line > kLinesAbove ? uint16_t(line - kLinesAbove) : 0);
}

void cMainWindow::TogglePane(DebugPane pane) {
  if (QMdiSubWindow *open = PaneFrame(pane)) {
    if (auto *frame = dynamic_cast<cFrame *>(open))
      frame->PassCurrentOn();
    // The slot is cleared before the delete, so nothing finds a frame on its way out.
    panes_[size_t(pane)] = nullptr;
    delete open;
    return;
  }
  QMdiSubWindow *frame = BringPaneForward(pane);
  // paneOpened hears only of a pane the toggle opened and whose frame holds a pane.
  if (auto *shown = dynamic_cast<cFrame *>(frame); shown && shown->Pane() && paneOpened)
    paneOpened(pane, *shown->Pane());
}

// A snapshot of the state the enablers decide by.
EnableInputs cMainWindow::Inputs() const {
  EnableInputs in;
  in.runState = core_.State();
  in.editorOpen = !Shell().editorFrames.Empty();
  in.linkSerial = !settings_.comm.useTcp;
  in.serialPortOpen = IsSerialPortOpen();
  in.compileChanged = driver::CompileChanged();
  in.targetUnreachable = build_.targetUnreachable;
  in.downloadState = build_.downloadState;
  in.optionA = build_.optionA;
  in.messageWindowOpen = messageFrame_ != nullptr;
  in.programFrame = Shell().currentProgramFrame != nullptr;
  in.childWindows = !subWindowList().isEmpty();
  return in;
}

cEditFrame *cMainWindow::OpenFile(const std::optional<std::string> &name) {
  RecentFiles &recent = settings_.recentFiles;
  std::optional<uint16_t> listed;
  if (name) {
    // The recent-file slot is found before the checks. A name not listed opens at the next cascade
    // slot.
    listed = recent.Find(*name);
    std::string dir = plat::SplitPath(*name).dir;
    std::error_code error;
    // A missing directory and an unreadable file throw xFileOpen with different messages.
    if (!dir.empty() && !std::filesystem::is_directory(dir, error))
      throw xFileOpen(kMsgNoDirectory, dir.c_str(), kMainWindowModule, __LINE__);
    if (!plat::CanRead(*name))
      throw xFileOpen(kMsgCannotOpen, name->c_str(), kMainWindowModule, __LINE__);
  }
  // The factory is told whether debugging, and a null view counts as a failure to open too.
  std::unique_ptr<EditorPane> view = editors_.Create(name, core_.Debugging(), *this);
  if (!view)
    throw xFileOpen(kMsgCannotOpen, name ? name->c_str() : "", kMainWindowModule, __LINE__);
  EditorPane *shown = view.get();
  // Taken before the new frame exists, so the new one follows a maximised child.
  const bool maximised = activeSubWindow() && activeSubWindow()->isMaximized();
  auto *frame = new cEditFrame(
      std::move(view), &recent,
      [this] {
        if (recentChanged)
          recentChanged();
      },
      [this] { FrameClosed(); });
  // The cascade slot is the number of visible, non-minimised children before this one is added.
  // With two such children it is slot 2.
  const int slot = int(ShownChildren(*this, false).size());
  addSubWindow(frame);
  const RecentFileRecord *record = listed ? recent.GetRecord(*listed) : nullptr;
  // A record of zero width carries no placement.
  if (record && record->width != 0) {
    frame->setGeometry(record->x, record->y, record->width, record->height);
  } else {
    const Rect place = CascadeSlot(AreaSize(*this), slot, TitleStep(*frame));
    frame->setGeometry(place.x, place.y, place.width, place.height);
  }
  frame->show();
  // A listed file takes its scroll and caret from the record and leaves the recent-file list while
  // it is open.
  if (record) {
    shown->ScrollToTop(record->topRow);
    shown->SetCaret(record->caretLine, record->caretColumn);
    recent.Remove(*listed);
    if (recentChanged)
      recentChanged();
  } else {
    // An unlisted file starts with the caret at the top.
    shown->SetCaret(0, 0);
  }
  frame->SetPlacementRecord(&frame->OwnRecord(0));
  if (maximised)
    frame->showMaximized();
  BringToFront(frame);
  return frame;
}

cEditFrame *cMainWindow::ShowFile(const std::string &name) {
  // A closed frame stays listed until it is deleted.
  auto *open = dynamic_cast<cEditFrame *>(FindEditFrameByName(Shell().editorFrames, name));
  // A hidden frame is opened anew rather than shown.
  if (!open || open->isHidden())
    return OpenFile(name);
  BringToFront(open);
  return open;
}

void cMainWindow::OnActivated(QMdiSubWindow *window) {
  if (auto *editor = dynamic_cast<cEditFrame *>(window))
    editor->FocusGained();
}

void cMainWindow::FrameClosed() {
  // Nothing happens while the window or the session is closing.
  if (closing_)
    return;
  cEditFrame *program = ProgramFrame();
  // Once the message window's record says closed, outside debugging the program editor leaves
  // debug mode and goes back to its own placement.
  if (!MessageRecord().open) {
    messageFrame_ = nullptr;
    if (!core_.Debugging() && program) {
      program->View()->SetDebugMode(false);
      program->SetPlacementRecord(&program->OwnRecord(0));
      RestorePlacement(program->OwnRecord(0), *program);
    }
  }
  // Any pane whose record says closed loses its slot.
  for (size_t i = 0; i < panes_.size(); ++i)
    if (!PaneRecord(DebugPane(i)).open)
      panes_[i] = nullptr;
  ShowStepKind();
  // With no program frame left, debugging ends, and the message window is cleared and closed. Its
  // pointer is cleared before the close.
  if (!program) {
    if (core_.Debugging())
      core_.ArrangeDebugWindows(RunState::NotDebugging);
    if (QMdiSubWindow *message = messageFrame_) {
      if (auto *frame = dynamic_cast<cFrame *>(message); frame && frame->Pane())
        frame->Pane()->Clear();
      messageFrame_ = nullptr;
      message->close();
    }
  }
}

bool cMainWindow::QueryEndSession() {
  // The least recently worked on first: each goes to the front of the
  // recent-file list, so the one worked on last ends first there.
  const std::list<EditorFrameRef *> &frames = Shell().editorFrames.Frames();
  // The list is walked reversed. Any editor that refuses to close stops the whole end.
  for (EditorFrameRef *ref : std::vector<EditorFrameRef *>(frames.rbegin(), frames.rend()))
    if (auto *frame = dynamic_cast<cEditFrame *>(ref); frame && !frame->CanClose())
      return false;
  // Set only once every editor agreed, so FrameClosed stays out of the way from here on.
  closing_ = true;
  if (sessionEnding)
    sessionEnding();
  return true;
}

void cMainWindow::SaveWindowStates() {
  // Every open pane and the program editor save their placements into their records before
  // saveSettings runs.
  if (auto *message = dynamic_cast<cFrame *>(messageFrame_))
    message->SavePlacementInto(MessageRecord());
  for (size_t i = 0; i < panes_.size(); ++i)
    if (auto *frame = dynamic_cast<cFrame *>(panes_[i]))
      frame->SavePlacementInto(PaneRecord(DebugPane(i)));
  if (cEditFrame *program = ProgramFrame(); program && program->PlacementRecord())
    program->SavePlacementInto(*program->PlacementRecord());
  if (saveSettings)
    saveSettings();
}

bool cMainWindow::CanClose() { return QueryEndSession(); }

cPaneFrame *cMainWindow::MakePaneFrame(PaneFrameKind kind, WindowPlacement &record) {
  // Null without a pane maker, or when it makes no pane of this kind.
  if (!paneMaker_)
    return nullptr;
  TextPane *pane = paneMaker_(kind);
  if (!pane)
    return nullptr;
  auto *frame = new cPaneFrame(kind, pane, &record, [this] { FrameClosed(); });
  // Function help on the word at a pane's caret; the assistant only shows.
  if (auto *text = dynamic_cast<gui::cTextWidget *>(pane->Widget()))
    frame->Commands().Add(cmd::kFunctionHelp, [this, text] {
      if (!module_)
        return;
      ModuleFunctionHelpDialogs dialogs(*module_, &settings_);
      PaneFunctionHelp(dialogs, text, text->Model(), false);
    });
  addSubWindow(frame);
  // Sized against the viewport, then kept inside the workspace.
  frame->SetUp(viewport()->size());
  frame->show();
  KeepInside(*frame);
  return frame;
}

void cMainWindow::KeepInside(QMdiSubWindow &frame) {
  // A minimised frame is left where it is.
  if (frame.isMinimized())
    return;
  // A frame maximised beside a maximised child comes back to its normal
  // place when restored: that place too lies in the workspace.
  const bool maximised = frame.isMaximized();
  if (maximised)
    frame.showNormal();
  const QRect now = frame.geometry();
  const Rect inside = InsideArea({now.x(), now.y(), now.width(), now.height()}, AreaSize(*this));
  frame.setGeometry(inside.x, inside.y, inside.width, inside.height);
  if (maximised)
    frame.showMaximized();
}

QMdiSubWindow *cMainWindow::ShowPane(DebugPane pane) {
  // A reference into the slot, so a new frame fills it directly.
  QMdiSubWindow *&frame = panes_[size_t(pane)];
  if (!frame) {
    frame = MakePaneFrame(kDebugPaneFrames[size_t(pane)], PaneRecord(pane));
    // Opening the assembly pane can change how the status bar shows stepping.
    ShowStepKind();
  }
  return frame;
}

void cMainWindow::ReopenPane(DebugPane pane) {
  ShowPane(pane);
  StandPanesWhereSeen();
}

void cMainWindow::StandPanesWhereSeen() {
  QList<QMdiSubWindow *> frames;
  std::vector<Rect> rects;
  for (QMdiSubWindow *frame : subWindowList(QMdiArea::StackingOrder))
    if (IsPaneFrame(frame) && frame->isVisible() && !frame->isMinimized() && !frame->isMaximized()) {
      const QRect at = frame->geometry();
      frames.push_back(frame);
      rects.push_back({at.x(), at.y(), at.width(), at.height()});
    }
  if (frames.isEmpty())
    return;
  std::optional<size_t> current;
  if (const qsizetype at = frames.indexOf(currentSubWindow()); at >= 0)
    current = size_t(at);
  // The helper gets their rects, the lowest frame's title step, the area's size and which one is
  // current.
  const StackedPanes stacked = StackWithTitlesSeen(rects, TitleStep(*frames.front()), AreaSize(*this), current);
  for (size_t i : stacked.order) {
    const Rect &r = stacked.rects[i];
    // A frame moves only where its rect changed, and each is raised in the returned order, so the
    // last one ends on top.
    if (r != rects[i])
      frames[qsizetype(i)]->setGeometry(r.x, r.y, r.width, r.height);
    frames[qsizetype(i)]->raise();
  }
}

void cMainWindow::ShowStepKind() {
  if (cStatBar *bar = Shell().statusBar)
    bar->SetStepsByInstruction(PaneFrame(DebugPane::Assembly) != nullptr);
}

QMdiSubWindow *cMainWindow::ShowMessageWindow() {
  if (!messageFrame_)
    messageFrame_ = MakePaneFrame(PaneFrameKind::Message, MessageRecord());
  return messageFrame_;
}

void cMainWindow::CaretStatus(QWidget *pane, bool known, gui::DisplayPos caret) {
  cStatBar *bar = Shell().statusBar;
  if (!bar)
    return;
  QWidget *frame = pane;
  // Climbs to the enclosing subwindow to find whose caret this is.
  while (frame && !qobject_cast<QMdiSubWindow *>(frame))
    frame = frame->parentWidget();
  // An editor frame's caret is Editor, or EditorPlaced while PlaceCaret runs. Any other owner's is
  // Pane.
  const CaretOwner owner = !dynamic_cast<cEditFrame *>(frame) ? CaretOwner::Pane
                           : placingCaret_                    ? CaretOwner::EditorPlaced
                                                              : CaretOwner::Editor;
  bar->SetLineColumn(known ? caret : kNoPosition, owner);
}

void cMainWindow::InsertModeChanged(QWidget *, bool insert) {
  if (cStatBar *bar = Shell().statusBar)
    bar->SetInsertMode(insert);
}

// Only the current child's document is shown, whatever has the focus.
void cMainWindow::ModifiedChanged(QWidget *pane, bool modified) {
  QPointer<QWidget> from(pane);
  // Queued, so the current child is checked once the present event is done. The QPointer drops the
  // update if the pane is gone by then.
  QMetaObject::invokeMethod(
      this,
      [this, from, modified] {
        const QMdiSubWindow *current = currentSubWindow();
        if (from && current && current->isAncestorOf(from))
          ApplyModified(modified);
      },
      Qt::QueuedConnection);
}

void cMainWindow::ApplyModified(bool modified) {
  if (cStatBar *bar = Shell().statusBar)
    bar->SetModified(modified);
}

void cMainWindow::ShowPriority(int value) {
  if (cStatBar *bar = Shell().statusBar)
    bar->SetPriority(int16_t(value), settings_.main.assumeCorvidCpu);
}

void cMainWindow::SetModeText(int index) {
  if (cStatBar *bar = Shell().statusBar)
    bar->SetModeText(index);
}

void cMainWindow::ClosePane(DebugPane pane) {
  QMdiSubWindow *frame = panes_[size_t(pane)];
  panes_[size_t(pane)] = nullptr;
  // At once, so its record can be marked for reopening afterwards.
  delete frame;
  PaneRecord(pane).open = true;
}

void cMainWindow::ClearExecutionColours() { RemoveExecutionMarker(); }

void cMainWindow::ShowReadOnly(const cEditFrame &frame) {
  // Shown only when this frame is the current child.
  if (cStatBar *bar = Shell().statusBar; bar && currentSubWindow() == &frame)
    bar->SetReadOnly(frame.View()->ReadOnly());
}

cEditFrame *cMainWindow::ProgramFrame() const { return dynamic_cast<cEditFrame *>(Shell().currentProgramFrame); }

void cMainWindow::RestoreProgramFrame() {
  cEditFrame *program = ProgramFrame();
  if (!program)
    return;
  setActiveSubWindow(program);
  // The show command is recorded only if the frame did become active.
  if (activeSubWindow() == program)
    program->OwnRecord(0).placement.showCmd =
        program->isMaximized() ? WindowPlacement::kShowMaximized : WindowPlacement::kShowNormal;
  program->View()->SetDebugMode(false);
  ShowReadOnly(*program);
  program->SetPlacementRecord(&program->OwnRecord(0));
  RestorePlacement(program->OwnRecord(0), *program);
  program->raise();
  if (QWidget *widget = program->View()->Widget())
    widget->setFocus();
}

void cMainWindow::EnterDebugMode() {
  cEditFrame *program = ProgramFrame();
  if (!program)
    return;
  // The editor enters debug mode before DebuggingEntered is emitted, and is then raised and
  // focused.
  program->View()->SetDebugMode(true);
  ShowReadOnly(*program);
  emit DebuggingEntered();
  program->raise();
  setActiveSubWindow(program);
  if (QWidget *widget = program->View()->Widget())
    widget->setFocus();
}

bool cMainWindow::HasProgramFrame() const { return Shell().currentProgramFrame != nullptr; }
void cMainWindow::ForgetProgramFrame() { Shell().currentProgramFrame = nullptr; }

// Busy only when a please-wait holder exists and reports busy.
bool cMainWindow::Busy() const { return Shell().pleaseWait && Shell().pleaseWait->Busy(); }
void cMainWindow::Close() {
  if (Shell().pleaseWait)
    Shell().pleaseWait->Close();
}

void cMainWindow::Cascade() {
  // Bottom first, so that the current child ends on top.
  QList<QMdiSubWindow *> children;
  for (QMdiSubWindow *child : subWindowList(QMdiArea::StackingOrder))
    if (child->isVisible() && !child->isMinimized())
      children.push_back(child);
  // The i-th child from the bottom takes slot i and is raised in turn.
  for (qsizetype i = 0; i < children.size(); ++i) {
    const Rect place = CascadeSlot(AreaSize(*this), int(i), TitleStep(*children[i]));
    children[i]->showNormal();
    children[i]->setGeometry(place.x, place.y, place.width, place.height);
    children[i]->raise();
  }
}

void cMainWindow::TileInRows() {
  QList<QMdiSubWindow *> children = ShownChildren(*this, false);
  // The visible, non-minimised children are tiled in list order.
  Apply(tsw::TileInRows(AreaSize(*this), int(children.size())), children);
}

void cMainWindow::TileInColumns() {
  QList<QMdiSubWindow *> children = ShownChildren(*this, false);
  Apply(tsw::TileInColumns(AreaSize(*this), int(children.size())), children);
}

void cMainWindow::ArrangeIcons() {
  QList<QMdiSubWindow *> icons = ShownChildren(*this, true);
  if (icons.isEmpty())
    return;
  // Every icon is taken to be the size of the first.
  QSize icon = icons.front()->size();
  std::vector<Point> at = tsw::ArrangeIcons(AreaSize(*this), {icon.width(), icon.height()}, int(icons.size()));
  for (qsizetype i = 0; i < icons.size(); ++i)
    icons[i]->move(at[size_t(i)].x, at[size_t(i)].y);
}

} // namespace tsw
