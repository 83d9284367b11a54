/*
 * Drives the debugger's run state between not debugging, stopped and running, and keeps the
 * status-bar mode text, the link's run state and the poll timer in step with it.
 * ArrangeDebugWindows enters or leaves debugging: it closes the debugger panes and reopens those
 * whose records stay open. The run-control commands stop the poll timer around each conversation
 * with the board. Poll ticks, keep-alive ticks and command workers run inside guards that report
 * errors, and a failed board conversation ends debugging. MainWindowEnabled turns a command id and
 * a snapshot of the window's state into whether that command is enabled.
 */
#include "gui/shell/main_window_core.h"

#include <exception>

#include "foundation/xerr.h"
#include "gui/shell/commands.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar_model.h"

namespace tsw {
namespace {

// Activity codes the link-error report turns into its first sentence.
constexpr uint32_t kActivityIdle = 0;
constexpr uint32_t kActivityRunning = 6;
constexpr uint32_t kActivityStopped = 7;

// Run states as the link knows them.
constexpr int kLinkIdle = 0, kLinkStopped = 2, kLinkRunning = 3;

// Reports a failure that happened while handling another, followed by the
// internal error that says the handling itself went wrong.
void ReportSecondFailure(const xErr &second, uint32_t line) {
  // The second failure is reported first, then an internal error naming this module and the
  // caller's line.
  second.Report();
  xInternal(kMainWindowModule, line).Report();
}

} // namespace

// Records the state and pushes it out to the mode text, the activity code and the link. Whether
// the poll timer runs is read again on each call, so StartPollTimer and StopPollTimer call back
// here to bring the mode text up to date. Example: Running with the timer stopped shows the
// unpolled mode and records the stopped activity code.
void MainWindowCore::SetRunState(RunState state) {
  runState_ = state;
  const bool polled = timer_.Running();
  switch (state) {
  case RunState::NotDebugging:
    windows_.SetModeText(StatusBarModel::kModeIdle);
    // Only leaving debugging clears the execution mark here; the other states leave it as it is.
    windows_.SetMarkExecution(false);
    engine_.SetLinkRunState(kLinkIdle);
    break;
  case RunState::Stopped:
    windows_.SetModeText(StatusBarModel::kModeStopped);
    CurrentActivity = kActivityStopped;
    engine_.SetLinkRunState(kLinkStopped);
    break;
  case RunState::Running:
    windows_.SetModeText(polled ? StatusBarModel::kModePolled : StatusBarModel::kModeUnpolled);
    CurrentActivity = polled ? kActivityRunning : kActivityStopped;
    engine_.SetLinkRunState(kLinkRunning);
    break;
  }
}

// A second start leaves the timer as it is, but the state is applied again either way, so the mode
// text follows the timer.
void MainWindowCore::StartPollTimer() {
  if (!timer_.Running())
    timer_.Start();
  SetRunState(runState_);
}

void MainWindowCore::StopPollTimer() {
  if (timer_.Running())
    timer_.Stop();
  SetRunState(runState_);
}

// wasDebugging is read before runState_ changes, so the clean-up for leaving debugging runs only
// when debugging was on. All six panes are closed first. After runState_ takes the new state,
// Debugging() decides whether panes whose records stay open come back. ClosePane keeps the record
// marked open, so a pane closed here reopens when debugging resumes. Stdio is closed but never
// reopened.
void MainWindowCore::ArrangeDebugWindows(RunState state) {
  const bool wasDebugging = Debugging();
  if (state == RunState::NotDebugging) {
    windows_.SetMarkExecution(false);
    windows_.ShowPriority(-1);
    StopPollTimer();
    // A TCP link stays connected while an offline compile is active.
    if (engine_.LinkIsTcp() && !compiler_.OfflineCompileActive())
      engine_.DisconnectTcp();
  }
  if (state == RunState::Stopped) {
    StartPollTimer();
  } else if (state == RunState::Running) {
    // Running opens the serial port before polling starts.
    engine_.OpenSerialPort();
    StartPollTimer();
  } else {
    StopPollTimer();
  }
  for (DebugPane pane : kClosedOnArrange)
    if (windows_.PaneOpen(pane))
      windows_.ClosePane(pane);
  if (state == RunState::NotDebugging && wasDebugging) {
    engine_.DiscardBreakpointMarkers();
    windows_.ClearExecutionColours();
    if (windows_.HasProgramFrame())
      windows_.RestoreProgramFrame();
    windows_.ForgetProgramFrame();
  }
  if (state != RunState::NotDebugging && windows_.HasProgramFrame())
    windows_.EnterDebugMode();
  // Must be set before the reopen loop and before SetRunState, because both read it.
  runState_ = state;
  if (state == RunState::NotDebugging)
    windows_.ClearExecutionColours();
  if (Debugging())
    for (DebugPane pane : kReopenedOnArrange)
      if (windows_.PaneRecordOpen(pane))
        windows_.ReopenPane(pane);
  SetRunState(runState_);
}

// Returns at once when an earlier tick is still in progress or the timer has been stopped. The
// Reentry guard sets the shared flag for the length of the call and clears it when the call
// returns or unwinds.
void MainWindowCore::PollTick() {
  ShellState &shell = Shell();
  if (shell.pollReentry || !timer_.Running())
    return;
  struct Reentry {
    bool &flag;
    explicit Reentry(bool &f) : flag(f) { flag = true; }
    ~Reentry() { flag = false; }
  } reentry(shell.pollReentry);
  RunTick([&] {
    // The state is pushed out again only when it differs from what the previous tick recorded.
    if (int(runState_) != shell.lastPolledRunState)
      SetRunState(runState_);
    if (Debugging())
      engine_.PollTargetStatus();
    shell.lastPolledRunState = int(runState_);
  });
}

void MainWindowCore::KeepAliveTick() {
  // The please-wait dialog stands for a conversation with the board (a
  // connect, a download) that pumps the interface as it goes.
  if (!Debugging() || timer_.Running() || busy_.Busy() || Shell().pollReentry)
    return;
  RunTick([this] { engine_.KeepLinkAlive(); });
}

// A board error ends debugging: the compile is marked changed so the next run compiles and loads
// again, the error is reported and the windows leave debugging. An xErr raised while doing that is
// reported together with an internal error. Anything that is not an xErr goes through
// ReportAndEndDebugging as an internal error.
void MainWindowCore::RunTick(const std::function<void()> &talk) {
  try {
    talk();
  } catch (const xErr &error) {
    try {
      compiler_.MarkCompileChanged();
      error.Report();
      ArrangeDebugWindows(RunState::NotDebugging);
    } catch (const xErr &second) {
      ReportSecondFailure(second, __LINE__);
    }
  } catch (...) {
    ReportAndEndDebugging(xInternal(kMainWindowModule, __LINE__));
  }
}

// Takes a member pointer, so each run-control command below is one line. The timer is restarted
// only when talk returns normally; an exception leaves it stopped.
void MainWindowCore::WithPollingPaused(void (DebugEngine::*talk)()) {
  StopPollTimer();
  (engine_.*talk)();
  StartPollTimer();
}

// Reset also refreshes the panes while the timer is still stopped, before polling resumes.
void MainWindowCore::ResetCommand() {
  StopPollTimer();
  engine_.ResetProgram();
  engine_.RefreshPanes();
  StartPollTimer();
}

// Example: when not debugging, compileProgram runs first. If it leaves runState_ at Stopped, the
// timer and the program start; any other state returns without starting anything. Over TCP the
// status is polled at once.
void MainWindowCore::RunCommand() {
  if (!Debugging()) {
    if (!compileProgram)
      return;
    compileProgram();
    if (runState_ != RunState::Stopped)
      return;
    StartPollTimer();
    engine_.StartProgram();
    // A board on TCP/IP tells of the start only when asked.
    if (engine_.LinkIsTcp())
      engine_.PollTargetStatus();
    return;
  }
  // While debugging, only a stopped program is started; a running one returns without a call.
  if (runState_ != RunState::Stopped)
    return;
  StartPollTimer();
  engine_.StartProgram();
}

// Polling stays off. While the program runs with the timer stopped, the mode text reads unpolled
// and the keep-alive timer, started by Stop, keeps the link heard.
void MainWindowCore::RunWithoutPollingCommand() {
  StopPollTimer();
  engine_.StartProgram();
}

void MainWindowCore::StopCommand() { WithPollingPaused(&DebugEngine::StopProgram); }
void MainWindowCore::StepOverCommand() { WithPollingPaused(&DebugEngine::StepOver); }
void MainWindowCore::StepIntoCommand() { WithPollingPaused(&DebugEngine::StepInto); }
void MainWindowCore::ToggleInterruptsCommand() { WithPollingPaused(&DebugEngine::ToggleInterrupts); }
void MainWindowCore::RefreshPanesCommand() { WithPollingPaused(&DebugEngine::RefreshPanes); }
void MainWindowCore::RedisplayDisassemblyCommand() { WithPollingPaused(&DebugEngine::RedisplayDisassembly); }

// The flags are reset and the please-wait dialog closed before the report. Debugging ends only
// when it was on. Every failure inside is reported here and goes no further.
void MainWindowCore::ReportAndEndDebugging(const xErr &error) {
  try {
    compiler_.ResetTargetCompileFlags();
    busy_.Close();
    error.Report();
    if (Debugging())
      ArrangeDebugWindows(RunState::NotDebugging);
  } catch (const xErr &second) {
    ReportSecondFailure(second, __LINE__);
  } catch (...) {
    xInternal(kMainWindowModule, __LINE__).Report();
  }
}

// A user cancel only closes the output file: nothing is reported and debugging stays as it is. An
// xErr or any other exception is reported and ends debugging.
void MainWindowCore::RunGuarded(const std::function<void()> &worker) {
  // A command that opened the please-wait dialog and did not close it would
  // leave the main window disabled for good.
  const bool busyBefore = busy_.Busy();
  try {
    worker();
  } catch (const xUserCancel &) {
    try {
      compiler_.CloseOutputFile();
    } catch (const xErr &second) {
      ReportSecondFailure(second, __LINE__);
    }
  } catch (const xErr &error) {
    ReportAndEndDebugging(error);
  } catch (...) {
    // Not one of ours (out of memory, a library's error): still a failure.
    ReportAndEndDebugging(xInternal(kMainWindowModule, __LINE__));
  }
  // Closes the please-wait dialog only when it was not up before this worker ran; a dialog already
  // open at the start is left alone.
  if (!busyBefore && busy_.Busy())
    busy_.Close();
}

// Cancellation is silent and other failures are reported. Unlike RunGuarded, this leaves debugging
// and the please-wait dialog as they are.
void MainWindowCore::RunReported(const std::function<void()> &worker) {
  try {
    worker();
  } catch (const xUserCancel &) {
  } catch (const xErr &error) {
    error.Report();
  } catch (...) {
    xInternal(kMainWindowModule, __LINE__).Report();
  }
}

// Add Watch is answered before the owner check, because it comes from every frame. Any other id
// must belong to the main window or the result is nullopt. Owned ids not listed below are enabled.
std::optional<bool> MainWindowEnabled(uint16_t id, const EnableInputs &in) {
  const bool stopped = in.runState == RunState::Stopped;
  const bool running = in.runState == RunState::Running;
  const bool debugging = in.runState != RunState::NotDebugging;
  // Example: compileChanged true with downloadState 0 gives false; with downloadState 2 it gives
  // true whatever compileChanged is.
  const bool dumpReadable = !in.compileChanged || in.downloadState == 2;
  // Every frame offers Add Watch; the main window runs it.
  if (id == cmd::kAddWatch)
    return debugging;
  const CommandSpec *spec = FindCommand(id);
  if (!spec || spec->owner != CommandOwner::MainWindow)
    return std::nullopt;
  switch (id) {
  // The program's editor stays the compile's after debugging ended; there
  // is nothing to leave then.
  case cmd::kLeaveDebugging: return debugging && in.programFrame;
  // Over TCP/IP no serial port is in use.
  case cmd::kClosePort: return in.linkSerial && in.serialPortOpen;
  case cmd::kNextMessage:
  case cmd::kPreviousMessage: return in.messageWindowOpen;
  case cmd::kCompile: return in.editorOpen && !in.targetUnreachable;
  case cmd::kCompileLoad: return in.editorOpen && in.linkSerial;
  case cmd::kSaveRti: return !in.targetUnreachable;
  case cmd::kNoAction: return in.editorOpen;
  case cmd::kLoadStep:
  case cmd::kLoadStep2: return in.linkSerial;
  // Run does not look at the run state. RunCommand itself compiles first when not debugging and
  // does nothing unless the program is stopped.
  case cmd::kRun: return in.editorOpen && in.downloadState == 0 && in.optionA;
  case cmd::kRunNoPoll: return in.editorOpen && stopped;
  case cmd::kStepOver:
  case cmd::kStepInto:
  case cmd::kReset:
  case cmd::kToggleInterrupts: return stopped;
  case cmd::kStop: return running;
  case cmd::kTogglePolling:
  case cmd::kShowWatch:
  case cmd::kShowStdio:
  case cmd::kToggleAssembly:
  case cmd::kToggleRegisters:
  case cmd::kToggleStack:
  case cmd::kClearWatches:
  case cmd::kUpdateWatches:
  case cmd::kDasmAtCaret: return debugging;
  case cmd::kDasmDialog:
  case cmd::kDumpDialog: return dumpReadable;
  case cmd::kCascade:
  case cmd::kTileRows:
  case cmd::kTileColumns:
  case cmd::kArrangeIcons: return in.childWindows;
  default: return true;
  }
}

} // namespace tsw
