#pragma once

#include <QMdiArea>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/msgnumbers.h"
#include "gui/compile/build_commands.h"
#include "gui/dialogs/compiler_options_dialog.h"
#include "gui/dialogs/disassemble_dialog.h"
#include "gui/dialogs/dump_dialog.h"
#include "gui/editor/editor_host.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window_core.h"
#include "gui/shell/settings.h"
#include "gui/shell/text_pane.h"

class QMdiSubWindow;

// The main client window: it holds the child frames, receives most menu
// commands, keeps the debug state through its core and relays the editors'
// status notifications to the status bar.
namespace tsw {

class cEditFrame;
class cPaneFrame;
class cTextMessage;
class LanguageModule;
enum class PaneFrameKind : uint8_t;

inline constexpr int kPollPeriodMs = 70;

// The debugger panes of later parts plug in here: a pane of a kind, whose
// widget the new frame takes over.
using PaneMaker = std::function<TextPane *(PaneFrameKind kind)>;

class cMainWindow : public QMdiArea, public EditorHost, private DebugWindows, private PollTimer, private BusyState {
  Q_OBJECT
public:
  cMainWindow(DebugEngine &engine, CompilerControl &compiler, Settings &settings, EditorFactory &editors,
              QWidget *parent = nullptr);
  ~cMainWindow() override;

  MainWindowCore &Core() { return core_; }
  const Settings &SettingsInUse() const { return settings_; }
  // For those that switch a setting off when it cannot be served.
  Settings &SettingsToChange() { return settings_; }
  // The build and load flags; the workers run once a target is given.
  BuildState &Build() { return build_; }
  BuildCommands *Builds() { return builds_.get(); }
  // The compile driver and board the build commands drive, with the
  // windows they use; from here on those commands have their workers.
  void SetBuildTarget(BuildTarget &target, BuildWindows &windows, std::function<BuildPaths()> paths);
  CommandHandlers &Commands() { return commands_; }
  const CommandHandlers &Commands() const { return commands_; }
  EnableInputs Inputs() const;

  void SetPaneMaker(PaneMaker maker) { paneMaker_ = std::move(maker); }
  // The dialogs' templates come from the language module; none while null.
  void SetLanguageModule(const LanguageModule *module) { module_ = module; }
  const LanguageModule *LanguageModuleInUse() const { return module_; }
  QMdiSubWindow *PaneFrame(DebugPane pane) const { return panes_[size_t(pane)]; }
  QMdiSubWindow *MessageFrame() const { return messageFrame_; }
  // The message window's pane, when it is open.
  cTextMessage *MessagePane() const;
  WindowPlacement &PaneRecord(DebugPane pane);
  WindowPlacement &MessageRecord();
  // Makes the pane's frame unless it is open; null while no pane of that
  // kind can be made.
  QMdiSubWindow *ShowPane(DebugPane pane);
  QMdiSubWindow *ShowMessageWindow();
  // The child on top of the others, current, and its pane focused. Every
  // pane that opens or gains something to show comes forward here: a pane
  // (a debugger pane or the message window) stands in view, and every open
  // pane in front of the editors where its title bar is seen.
  void BringToFront(QMdiSubWindow *frame);
  // The pane opened when it is not, and brought to the front. Null while no
  // pane of that kind can be made.
  QMdiSubWindow *BringPaneForward(DebugPane pane);
  // The message window, opened when it is not, shown and restored, and
  // brought to the front.
  QMdiSubWindow *BringMessagesForward();
  // The panes (debugger panes and the message window) shown in front of
  // `editor`, or in front of every editor when it is none; bottom first.
  QList<QMdiSubWindow *> PanesInFrontOf(const QMdiSubWindow *editor) const;
  // The editor in front of the other editors and current, `panes` in front
  // of it again: what the user sees of the panes stays in view.
  void BringEditorForward(QMdiSubWindow *editor, const QList<QMdiSubWindow *> &panes);
  // The panes a stop shows in front of `editor`: every open debugger pane,
  // and whatever else stands in front of it already; bottom first.
  QList<QMdiSubWindow *> PanesOfAStop(const QMdiSubWindow *editor) const;
  // The editor's caret put where the program shows something (a message's
  // place, a stop): no move of the user's.
  void PlaceCaret(EditorPane &editor, uint16_t line, uint16_t column);
  // The editor's text position clear of the panes in front of it: where one
  // hides it, the editor scrolls its line near the top.
  void ShowClearOfPanes(cEditFrame &editor, uint32_t at);

  bool PollTimerRunning() const { return pollTimer_.isActive(); }

  // Opens a file in an editor, or a new untitled one without a name, in
  // front of the others.
  cEditFrame *OpenFile(const std::optional<std::string> &name);
  // The file's editor in front: the one already open, else a new one.
  cEditFrame *ShowFile(const std::string &name);
  // Asked before the main frame closes: every editor agrees. The window
  // states and settings are saved once, by the frame's clean-up after it.
  bool CanClose();
  // What a session end asks: false when an editor refuses.
  bool QueryEndSession();
  void SaveWindowStates();
  bool Closing() const { return closing_; }

  // EditorHost: the caret of the focused pane (none when it lost the
  // focus), the insert mode and the modified state go to the status bar.
  void CaretStatus(QWidget *pane, bool known, gui::DisplayPos caret) override;
  void InsertModeChanged(QWidget *pane, bool insert) override;
  // Delivered queued, as a document changes it from deep inside an edit.
  void ModifiedChanged(QWidget *pane, bool modified) override;
  void ShowPriority(int value) override;

  void Cascade();
  void TileInRows();
  void TileInColumns();
  void ArrangeIcons();

  // Fills a pane that was just opened (the assembly, register and stack
  // windows show the debugger's current state).
  std::function<void(DebugPane pane, TextPane &shown)> paneOpened;
  // Asks which file to open; none when the user cancels. The system's file
  // dialog while empty.
  std::function<std::optional<std::string>()> chooseOpenFile;
  // Runs when the recent-file list changed, to rebuild the File menu.
  std::function<void()> recentChanged;
  // Runs when the frames ask for the main frame to close (exit).
  std::function<void()> exitRequested;
  // Set when a session end was agreed to.
  std::function<void()> sessionEnding;
  // Writes the settings, with the main frame's placement.
  std::function<void()> saveSettings;
  // What the compiler options dialog reaches besides the settings: the
  // defines and the file choosers.
  CompilerOptionsServices compilerOptionServices;
  // The link takes the settings' communication values again.
  std::function<void()> linkSettingsChanged;

  // The display options changed: every editor and pane takes its fonts
  // and colours from the settings again.
  void NotifyDisplayOptionsChanged() { emit DisplayOptionsChanged(); }

signals:
  void DisplayOptionsChanged();
  // The program's editor went read-only for debugging.
  void DebuggingEntered();

protected:
  // The system's colours changed: the panes that use them follow.
  void changeEvent(QEvent *event) override;

private:
  void SaveSettings() {
    if (saveSettings)
      saveSettings();
  }
  void RegisterCommands();
  void RegisterBuildCommands();
  std::optional<std::string> AskForFileToOpen();
  void TogglePane(DebugPane pane);
  void ApplyModified(bool modified);
  void FrameClosed();
  void OnActivated(QMdiSubWindow *window);
  cEditFrame *ProgramFrame() const;
  // The status bar says whether the current editor is read-only.
  void ShowReadOnly(const cEditFrame &frame);
  cPaneFrame *MakePaneFrame(PaneFrameKind kind, WindowPlacement &record);
  // A debugger pane's frame or the message window's.
  bool IsPaneFrame(const QMdiSubWindow *frame) const;
  // The open panes stacked and placed so that each one's title bar is seen.
  void StandPanesWhereSeen();
  // The status bar says when the steps go by instruction.
  void ShowStepKind();
  // A child's normal place moved (or cut) into the workspace.
  void KeepInside(QMdiSubWindow &frame);

  // DebugWindows.
  bool PaneOpen(DebugPane pane) const override { return PaneFrame(pane) != nullptr; }
  void ClosePane(DebugPane pane) override;
  bool PaneRecordOpen(DebugPane pane) const override;
  void ReopenPane(DebugPane pane) override;
  void SetMarkExecution(bool) override {}
  void SetModeText(int index) override;
  void ClearExecutionColours() override;
  void RestoreProgramFrame() override;
  void EnterDebugMode() override;
  bool HasProgramFrame() const override;
  void ForgetProgramFrame() override;
  // PollTimer. While the poll stands, the keep-alive timer runs.
  void Start() override {
    pollTimer_.start();
    keepAliveTimer_.stop();
  }
  void Stop() override {
    pollTimer_.stop();
    keepAliveTimer_.start();
  }
  bool Running() const override { return pollTimer_.isActive(); }
  // BusyState.
  bool Busy() const override;
  void Close() override;

  Settings &settings_;
  EditorFactory &editors_;
  MainWindowCore core_;
  CommandHandlers commands_;
  QTimer pollTimer_;
  QTimer keepAliveTimer_;
  std::array<QMdiSubWindow *, 6> panes_{};
  QMdiSubWindow *messageFrame_ = nullptr;
  PaneMaker paneMaker_;
  // Where the next open-file dialog starts: where the last one ended.
  QString openDirectory_;
  QString dumpDirectory_;
  const LanguageModule *module_ = nullptr;
  DasmHistory dasmHistory_;
  DumpDialogState dumpState_;
  BuildState build_;
  std::unique_ptr<BuildCommands> builds_;
  bool closing_ = false;
  bool placingCaret_ = false;
};

// The board as the main window drives it: the link's run state and port,
// and the debugger engine's run control and polling.
class BoardEngine : public DebugEngine {
public:
  explicit BoardEngine(const Settings &settings) : settings_(settings) {}
  bool LinkIsTcp() const override { return settings_.comm.useTcp; }
  void SetLinkRunState(int state) override;
  void PollTargetStatus() override;
  void KeepLinkAlive() override;
  void OpenSerialPort() override;
  void DisconnectTcp() override;
  void DiscardBreakpointMarkers() override;
  void ResetProgram() override;
  void StartProgram() override;
  void StopProgram() override;
  void StepOver() override;
  void StepInto() override;
  void ToggleInterrupts() override;
  void RefreshPanes() override;
  void RedisplayDisassembly() override;

private:
  const Settings &settings_;
};

// The compile driver as the main window drives it.
class CompileDriverControl : public CompilerControl {
public:
  void MarkCompileChanged() override;
  void ResetTargetCompileFlags() override;
  void CloseOutputFile() override {}
  // The link's flag of a compile without a board.
  bool OfflineCompileActive() const override;
};

} // namespace tsw
