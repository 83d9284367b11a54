#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/inisetting.h"
#include "foundation/msgnumbers.h"
#include "gui/compile/driver_link.h"
#include "gui/dialogs/dialog_control.h"
#include "gui/dialogs/rti_dialogs.h"
#include "gui/shell/application_core.h"
#include "gui/shell/build_windows.h"
#include "gui/shell/commands.h"
#include "gui/shell/debug_ui.h"
#include "gui/shell/link_host.h"
#include "gui/shell/main_window.h"
#include "gui/shell/settings.h"
#include "gui/shell/shell_panes.h"
#include "gui/shell/text_pane.h"

namespace tsw::plat {
class Notifications;
}

// The application: start-up up to the first idle moment, the main frame
// and its client, the application's own commands, and shut-down.
namespace tsw {

class cMainFrame;
class LanguageModule;

// The program's name as the user sees it in the title bar.
inline constexpr const char *kProgramName = "Tessel C";

// The directories start-up finds, each ending in a separator.
struct ShellPaths {
  std::string programDirectory;
  std::string windowsDirectory;
  std::string systemDirectory;
  std::string startDirectory;
  static ShellPaths Find();
};

class tswApp : private StartupServices, private SettingsHost {
public:
  // `cleanup` runs after the application is gone; the application adds
  // its own steps to it.
  // `characters`: those of the language module loaded, for the compiler.
  tswApp(CommandLine line, ShellPaths paths, ExitCleanup &cleanup, EditorFactory &editors,
         LanguageCharacters characters = {});
  ~tswApp() override;
  tswApp(const tswApp &) = delete;
  tswApp &operator=(const tswApp &) = delete;

  // Start-up; false when it cannot go on.
  bool InitInstance();
  void InitMainWindow();
  void TermInstance();

  cMainFrame *MainFrame() const { return frame_; }
  cMainWindow *MainClient() const { return client_; }
  const CommandHandlers &Commands() const { return commands_; }
  const CommandLine &Line() const { return line_; }
  const ShellPaths &Paths() const { return paths_; }
  const std::string &ProjectFile() const { return projectFile_; }
  std::string LibraryDirectoryPath() const { return CompilerLibraryDirectory(*settings_, paths_.programDirectory); }
  Settings &AppSettings() { return *settings_; }

  void SetSessionEnding() { sessionEnding_ = true; }
  // Ends as File > Exit does, asking nothing: the settings are written at
  // once, every modal dialog goes as after Cancel, and documents with
  // changes stay as they are on disk.
  void EndWithoutQuestions();
  // At the last, from another thread, when the interface's thread is busy
  // and does not come to the end: the settings as an end writes them, with
  // the windows' places and the open documents as that thread last noted
  // them while it was free (only it reads the windows).
  void KeepSettingsAtLastResort();
  // Whether a serial device is there; the file system's word by default.
  std::function<bool(const std::string &device)> serialDevicePresent;
  // The module the menus and accelerators come from.
  void SetLanguageModule(const LanguageModule *module) { module_ = module; }

private:
  void RegisterCommands();
  void ToggleToolBar();
  void ApplyViewToggles();
  void SaveSettings();
  void FrameCleanup();
  void ExitOnceDialogsAreGone(int turnsLeft);
  void RebuildRecentMenu();
  void NoteWindowsAtEnd();

  // StartupServices.
  plat::PleaseWaitService &PleaseWait() override;
  void PrepareCompiler() override;
  bool LinkSerial() const override { return !settings_->comm.useTcp; }
  std::optional<std::string> AbsentSerialDevice() const override;
  std::optional<std::string> MissingLoaderNote() override { return linkHost_.MissingLoaderNote(); }
  void StartupLoadStep() override;
  void ReinitCompilerTables() override;
  void ShowMessageWindow() override;
  void EnableStatusBar() override;
  void ShowStatusNote(const std::string &text) override;
  bool SessionEnding() const override { return sessionEnding_; }
  void RunExitCleanup() override { cleanup_.Run(); }

  // SettingsHost.
  std::optional<MainWindowState> MainWindow() const override;

  CommandLine line_;
  ShellPaths paths_;
  ExitCleanup &cleanup_;
  EditorFactory &editors_;
  std::unique_ptr<Settings> settings_;
  // The user's defines over the project file; the exit clean-up deletes it,
  // after the application.
  struct Defines {
    explicit Defines(const std::string &file) : setting(file, &pairs) {}
    std::vector<std::string> pairs;
    IniStringSetting setting;
  };
  std::shared_ptr<Defines> defines_;
  CommandHandlers commands_;
  BoardEngine engine_;
  ShellLinkHost linkHost_;
  // Asked by the TCP/IP login; remembered for the session at most.
  cTCPPassPhraseControl passPhrase_;
  CompileDriverControl compiler_;
  const LanguageModule *module_ = nullptr;
  cMainFrame *frame_ = nullptr;
  cMainWindow *client_ = nullptr;
  std::unique_ptr<ShellDebugUi> debugUi_;
  std::unique_ptr<DriverBuildTarget> buildTarget_;
  std::unique_ptr<ShellBuildWindows> buildWindows_;
  std::unique_ptr<ShellPanes> panes_;
  std::unique_ptr<ShellRti> rti_;
  std::string windowTitle_;
  std::string projectFile_;
  CompilerShellSource compilerSource_;
  bool sessionEnding_ = false;
  // What an end writes beyond the settings the session holds: the main
  // window's state, the panes' places, and the recent-file list as closing
  // the open editors leaves it. Noted each time the interface's thread
  // waits for events; read by the last resort, on another thread.
  struct WindowsAtEnd {
    std::optional<MainWindowState> mainWindow;
    std::vector<std::pair<WindowPlacement *, WindowPlacement>> placements;
    RecentFiles recent;
  };
  std::mutex windowsAtEndLock_;
  std::optional<WindowsAtEnd> windowsAtEnd_;
};

// The link takes the settings store's port, rate and network values, and
// its waits their timer mode.
void ApplyLinkSettings(const CommunicationSettings &comm);

struct RunOptions {
  // Runs once start-up is over and the event loop is up; tests and the
  // screenshot drive and then close the program from here.
  std::function<void(tswApp &)> started;
  // Message boxes go here instead of to the screen.
  plat::Notifications *notifier = nullptr;
  // Makes the editors; the placeholder view by default.
  EditorFactory *editors = nullptr;
  // Where the serial link finds its board; the system's ports by default.
  driver::BoardPortOpener boardPort;
  // Whether a serial device is there; the file system's word by default.
  std::function<bool(const std::string &device)> serialDevicePresent;
};

// The program's main function: runs the IDE until its main frame is
// closed; 0 when start-up fails before the application exists.
int RunTsw(int argc, char **argv, const RunOptions &options = {});

} // namespace tsw
