#include "gui/shell/application.h"

#include "gui/dialogs/function_help_dialogs.h"
#include "gui/dialogs/search_dialogs.h"
#include "gui/shell/executable_lock.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QToolBar>

#include <filesystem>

#include "compcore/link/targetinfo.h"
#include "compcore/link/tc/serial.h"
#include "compcore/link/tcs/tcplink.h"
#include "foundation/brstring.h"
#include "foundation/mstimer.h"
#include "foundation/restext.h"
#include "foundation/version.h"
#include "foundation/xerr.h"
#include "gui/dialogs/compiler_options_dialog.h"
#include "gui/dialogs/pass_phrase_dialog.h"
#include "gui/dialogs/please_wait_dialog.h"
#include "gui/dialogs/tip_dialog.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debug_info.h"
#include "gui/shell/build_windows.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/editor_breakpoints.h"
#include "gui/shell/language_module.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/message_boxes.h"
#include "gui/shell/recent_files.h"
#include "gui/shell/shell_panes.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/signal_ending.h"
#include "gui/shell/status_bar.h"
#include "platform/paths.h"
#include "platform/serialport.h"

namespace tsw {
namespace {

constexpr const char *kTipsFile = "tsw.tip";
// The tips that ship beside the program's folder.
constexpr const char *kShippedTips = "../help/tsw.tip";
constexpr const char *kAboutTemplate = "DIALOG_ABOUT";
constexpr uint32_t kAboutVersionId = 1002;
// How many turns of the event loop an ending on a signal gives the modal
// dialogs to go, and how many nested dialogs it closes in one turn.
constexpr int kTurnsForDialogsToGo = 32;

std::string WithSeparator(std::string dir) {
  if (dir.empty() || !plat::IsSeparator(dir.back()))
    dir += '/';
  return dir;
}

// Lives while the IDE runs: the seam's notifier for the time of one run.
struct NotifierScope {
  explicit NotifierScope(plat::Notifications *notifier) { plat::SetNotifier(notifier); }
  ~NotifierScope() { plat::SetNotifier(nullptr); }
};

// The tips file keeps what the user chose (show at start-up, the last tip):
// the user's copy beside the settings, made from the shipped one. A copy
// the disk did not take whole goes, and the shipped file serves, whose
// writes the tips dialog says it could not make.
std::string UserTipsFile(const Settings &settings, const std::string &programDirectory) {
  const std::string file = plat::JoinPath(plat::SplitPath(settings.FilePath()).dir, kTipsFile);
  const std::string shipped = plat::NativePath(programDirectory + kShippedTips);
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    std::filesystem::create_directories(plat::SplitPath(file).dir, error);
    if (!std::filesystem::copy_file(shipped, file, error) && std::filesystem::exists(shipped, error)) {
      std::filesystem::remove(file, error);
      return shipped;
    }
  }
  return file;
}

// The stored size of the main window, but never smaller than room for an
// editor beside the debugger's panes, within the screen.
QSize UsefulMainWindowSize(QSize stored, const QWidget &window) {
  constexpr QSize kUseful(1024, 720);
  QSize size = stored.expandedTo(kUseful);
  if (const QScreen *screen = window.screen())
    size = size.boundedTo(screen->availableGeometry().size());
  return size;
}

BuildPaths BuildPathsOf(const Settings &settings, const ShellPaths &paths) {
  BuildPaths build;
  build.programDirectory = paths.programDirectory;
  build.defaultBios = settings.locations.defaultBios;
  build.defaultUserBios = settings.locations.defaultUserBios;
  build.rtiFile = settings.locations.corvidRtiFile;
  build.userBiosEnabled = settings.main.userBiosEnabled;
  build.biosFileType = settings.main.biosFileType;
  build.kernelWorkDirectory = plat::JoinPath(plat::UserCacheDirectory(), "kernel");
  return build;
}

} // namespace

void ApplyLinkSettings(const CommunicationSettings &comm) {
  ShellLinkValues values;
  values.port = comm.port;
  values.portDevice = comm.portDevice;
  values.baud = comm.baudRate;
  values.stopBits = comm.stopBits;
  values.rtsFlow = comm.rtsFlow;
  values.fullDuplex = comm.fullDuplex;
  values.safety = comm.safety;
  values.useTcp = comm.useTcp;
  values.netAddress = comm.netAddress;
  values.netAddressText = comm.netAddressText;
  values.controllerName = comm.controllerName;
  values.tcpPort = comm.tcpPort;
  driver::ApplyLinkSettings(values);
  // Every wait of the link is timed in the mode the settings choose.
  ToolHelpTimer = comm.toolHelpTimer;
}

ShellPaths ShellPaths::Find() {
  ShellPaths paths;
  paths.programDirectory = WithSeparator(plat::ProgramDirectory());
  // The system's configuration directory stands for both of the system's
  // own directories.
  paths.windowsDirectory = WithSeparator(plat::SystemConfigDirectory());
  paths.systemDirectory = plat::SystemConfigDirectory();
  paths.startDirectory = WithSeparator(plat::CurrentDirectory());
  return paths;
}

tswApp::tswApp(CommandLine line, ShellPaths paths, ExitCleanup &cleanup, EditorFactory &editors,
               LanguageCharacters characters)
    : line_(std::move(line)), paths_(std::move(paths)), cleanup_(cleanup), editors_(editors),
      settings_(std::make_unique<Settings>(line_.versionText, paths_.programDirectory)), engine_(*settings_),
      linkHost_(*settings_, paths_.programDirectory),
      passPhrase_([this] { return module_ ? RunPassPhraseDialog(*module_, frame_) : PassPhraseEntry{}; }) {
  linkHost_.passPhrase = &passPhrase_;
  // The module's name as start-up read it, so that it is saved back.
  settings_->main.resourceModule = kEnglishModuleName;
  ReadResourceModuleName(line_.versionText, settings_->main.resourceModule);
  InstallMemErrHandler();
  InitStringTable();
  RegisterCommands();
  compilerSource_.programDirectory = [this] { return paths_.programDirectory; };
  compilerSource_.currentDirectory = [this] { return paths_.startDirectory; };
  compilerSource_.windowsDirectory = [this] { return paths_.windowsDirectory; };
  // Read at each compile: the compiler options dialog may have changed it.
  compilerSource_.libDirPath = [this] { return LibraryDirectoryPath(); };
  compilerSource_.defaultUserBios = [this] { return settings_->locations.defaultUserBios; };
  compilerSource_.biosSourcePath = [this] {
    return client_ && client_->Builds() ? client_->Builds()->BiosPath() : std::string();
  };
  compilerSource_.biosFileType = [this] { return int16_t(settings_->main.biosFileType); };
  compilerSource_.maxSeriousWarnings = [this] { return settings_->compiler.maxSeriousWarnings; };
  compilerSource_.maxTrivialWarnings = [this] { return settings_->compiler.maxTrivialWarnings; };
  compilerSource_.userBiosEnabled = [this] { return settings_->main.userBiosEnabled; };
  compilerSource_.projectMacros = [this] { return defines_ ? defines_->pairs : std::vector<std::string>(); };
  compilerSource_.restrictWatchCode = [this] { return settings_->main.restrictWatchExp; };
  compilerSource_.storageClassWarning = [this] { return settings_->compiler.storageClassWarning; };
  compilerSource_.defaultHeader = [this] { return settings_->personality.defaultH; };
  compilerSource_.memoryMode = [this] { return int(settings_->personality.memoryMode); };
  compilerSource_.offlineBoard = [this] { return settings_->compiler.offlineBoard; };
  compilerSource_.linkHost = &linkHost_;
  compilerSource_.characters = characters;
  InstallCompilerShell(&compilerSource_);
}

tswApp::~tswApp() {
  SetRtiShell(nullptr);
  InstallDebugger(nullptr);
  InstallCompilerShell(nullptr);
  delete frame_;
  ResetShellState();
}

void tswApp::RegisterCommands() {
  auto flag = [this](bool MainSettings::*member) { return [this, member] { return settings_->main.*member; }; };
  // A toggle is in the settings file at once, as a dialog's OK is.
  auto flip = [this](bool MainSettings::*member) {
    return [this, member] {
      settings_->main.*member = !(settings_->main.*member);
      SaveSettings();
    };
  };
  commands_.Add(
      cmd::kToolBar, [this] { ToggleToolBar(); }, {}, flag(&MainSettings::toolBarOn));
  // An open register pane shows the registers again in the width chosen.
  commands_.Add(
      cmd::kShow32BitRegs,
      [this, flipWidth = flip(&MainSettings::show32BitRegs)] {
        flipWidth();
        if (client_ && client_->PaneFrame(DebugPane::Register))
          client_->Core().RefreshPanesCommand();
      },
      {}, flag(&MainSettings::show32BitRegs));
  // An open listing is read again at the program counter, as when it opens.
  commands_.Add(
      cmd::kVerboseDisassembly,
      [this, flipVerbose = flip(&MainSettings::verboseDisassembly)] {
        flipVerbose();
        if (client_ && client_->PaneFrame(DebugPane::Assembly))
          client_->Core().RedisplayDisassemblyCommand();
      },
      {}, flag(&MainSettings::verboseDisassembly));
  commands_.Add(cmd::kAssumeCorvid, flip(&MainSettings::assumeCorvidCpu), {}, flag(&MainSettings::assumeCorvidCpu));
  // The options live with the build workers' flags in the main window.
  commands_.Add(
      cmd::kOptionA,
      [this] {
        BuildState &build = client_->Build();
        build.optionA = !build.optionA;
        driver::SetCompileChanged(build.optionA != build.optionAAtLoad);
      },
      [this] { return client_ && !settings_->comm.useTcp; }, [this] { return client_ && client_->Build().optionA; });
  commands_.Add(
      cmd::kOptionB, [this] { client_->Build().optionB = !client_->Build().optionB; },
      [this] { return client_ != nullptr; }, [this] { return client_ && client_->Build().optionB; });
  commands_.Add(cmd::kTips, [this] {
    if (!module_ || !frame_)
      return;
    TipFile tips(UserTipsFile(*settings_, paths_.programDirectory));
    RunTipDialog(*module_, frame_, tips);
  });
  commands_.Add(cmd::kAbout, [this] {
    if (module_ && frame_)
      RunInformationDialog(*module_, kAboutTemplate, frame_, {{kAboutVersionId, "Version " + line_.versionText}});
  });
  // The board description is asked for first; the compile runs only when
  // the user confirms one.
  commands_.Add(
      cmd::kOfflineCompile,
      [this] {
        if (module_ &&
            RunBoardDescriptionDialog(*module_, frame_, settings_->compiler.offlineBoard, CurrentTargetInfo.boardType)) {
          SaveSettings();
          client_->Builds()->OfflineCompileCommand();
        }
      },
      [this] { return client_ && client_->Builds() && !Shell().editorFrames.Empty(); });
}

void tswApp::ToggleToolBar() {
  settings_->main.toolBarOn = !settings_->main.toolBarOn;
  if (frame_)
    frame_->ToolBar()->setVisible(settings_->main.toolBarOn);
  SaveSettings();
}

void tswApp::ApplyViewToggles() {
  frame_->ToolBar()->setVisible(settings_->main.toolBarOn);
  frame_->UpdateCommandStates();
}

bool tswApp::InitInstance() {
  projectFile_ = ProjectFilePath(line_.file, paths_.programDirectory);
  defines_ = std::make_shared<Defines>(projectFile_);
  defines_->setting.Load();
  cleanup_.Add([defines = defines_]() mutable { defines.reset(); });

  settings_->Load();
  ApplyLinkSettings(settings_->comm);

  windowTitle_ = GetResourceString(kMsgWindowTitle);
  LockExecutable();
  InitMainWindow();
  frame_->show();

  const MainSettings &main = settings_->main;
  if (main.left < main.right && main.top < main.bottom) {
    frame_->move(main.left, main.top);
    frame_->resize(UsefulMainWindowSize(QSize(main.right - main.left, main.bottom - main.top), *frame_));
  }
  RebuildRecentMenu();
  if (main.zoomed)
    frame_->showMaximized();

  client_->Core().SetRunState(RunState::NotDebugging);
  compilerSource_.compilePath.clear();
  if (line_.file) {
    try {
      client_->OpenFile(*line_.file);
    } catch (const xErr &error) {
      error.Report();
    }
  }
  ApplyViewToggles();
  if (module_) {
    TipFile tips(UserTipsFile(*settings_, paths_.programDirectory));
    if (tips.ShowAtStartup())
      RunTipDialog(*module_, frame_, tips);
  }
  FinishStartup(*this);
  // The interface's thread notes what an end writes whenever it is free,
  // and once before it first is: it may never be.
  NoteWindowsAtEnd();
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, frame_,
                   [this] { NoteWindowsAtEnd(); });
  return true;
}

void tswApp::InitMainWindow() {
  windowTitle_ += VersionTitleText();
  client_ = new cMainWindow(engine_, compiler_, *settings_, editors_);
  client_->SetLanguageModule(module_);
  debugUi_ = std::make_unique<ShellDebugUi>(*client_);
  InstallDebugger(debugUi_.get());
  // A TCP/IP board's output arrives with its events, through the link.
  linkHost_.stdioSink = [this](const uint8_t *bytes, unsigned count) {
    if (debugUi_)
      debugUi_->WriteStdioBlock(bytes, count);
  };
  panes_ = std::make_unique<ShellPanes>(*client_, *settings_);
  client_->SetPaneMaker([this](PaneFrameKind kind) { return panes_->Make(kind); });
  client_->paneOpened = [this](DebugPane pane, TextPane &shown) { debugUi_->FillOpenedPane(pane, shown); };
  buildTarget_ = std::make_unique<DriverBuildTarget>([this] { return settings_->comm.useTcp; });
  buildTarget_->refreshAfterReset = [this] { debugUi_->RefreshAfterReset(); };
  buildWindows_ = std::make_unique<ShellBuildWindows>(*client_);
  client_->SetBuildTarget(*buildTarget_, *buildWindows_, [this] { return BuildPathsOf(*settings_, paths_); });
  compilerSource_.build = &client_->Build();
  rti_ = std::make_unique<ShellRti>(client_);
  SetRtiShell(rti_.get());
  frame_ = new cMainFrame(client_, commands_);
  frame_->setWindowTitle(QString::fromUtf8(windowTitle_));
  const MainSettings &main = settings_->main;
  if (main.left < main.right && main.top < main.bottom)
    frame_->setGeometry(main.left, main.top, main.right - main.left, main.bottom - main.top);
  if (module_)
    frame_->BuildMenus(*module_);
  client_->recentChanged = [this] { RebuildRecentMenu(); };
  frame_->canClose = [this] { return client_->CanClose(); };
  frame_->cleanup = [this] { FrameCleanup(); };
  client_->saveSettings = [this] { SaveSettings(); };
  client_->compilerOptionServices.definesText = [this] { return defines_ ? defines_->setting.Value() : std::string(); };
  client_->compilerOptionServices.setDefines = [this](const std::string &text) {
    if (defines_)
      defines_->setting.SetValue(text);
  };
  client_->compilerOptionServices.executableDirectory = paths_.programDirectory;
  client_->linkSettingsChanged = [this] { ApplyLinkSettings(settings_->comm); };
  client_->sessionEnding = [this] { sessionEnding_ = true; };
  client_->exitRequested = [this] { QMetaObject::invokeMethod(frame_, "close", Qt::QueuedConnection); };
  // The session asks before it ends: every editor may refuse.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, frame_, [this](QSessionManager &manager) {
    if (!client_->QueryEndSession())
      manager.cancel();
  });
  Shell().InstallPleaseWait(std::make_unique<QtMessageDialogHost>(frame_, [] {
    if (cStatBar *bar = Shell().statusBar)
      bar->ShowMessage("");
  }));
}

void tswApp::RebuildRecentMenu() {
  if (QMenu *file = frame_->FileMenu()) {
    // Taken out first, so the rebuild deletes only items of its own.
    for (uint16_t id = cmd::kRecentFirst; id <= cmd::kRecentLast; ++id)
      file->removeAction(frame_->Action(id));
    RebuildRecentFileMenu(*file, settings_->recentFiles);
    // The new items are the commands' own actions, routed like the rest.
    for (QAction *item : file->actions()) {
      uint16_t id = item->data().isValid() ? uint16_t(item->data().toUInt()) : 0;
      if (id < cmd::kRecentFirst || id > cmd::kRecentLast)
        continue;
      QAction *action = frame_->Action(id);
      action->setText(item->text());
      file->insertAction(item, action);
      file->removeAction(item);
      item->deleteLater();
    }
  }
}

void tswApp::EndWithoutQuestions() {
  // Before the window is up, start-up ends where it can.
  if (!frame_) {
    sessionEnding_ = true;
    return;
  }
  if (Shell().endingWithoutQuestions)
    return;
  Shell().endingWithoutQuestions = true;
  // What the session chose is kept first, whatever happens on the way out.
  client_->SaveWindowStates();
  ExitOnceDialogsAreGone(kTurnsForDialogsToGo);
}

// A modal dialog's command goes on once its loop is left, and may open
// another: the exit waits for a turn of the event loop without one, or
// goes ahead after a bounded number of turns.
void tswApp::ExitOnceDialogsAreGone(int turnsLeft) {
  bool closed = false;
  for (int nested = 0; nested < kTurnsForDialogsToGo; ++nested) {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
      break;
    if (auto *dialog = qobject_cast<QDialog *>(modal))
      dialog->reject();
    else
      modal->close();
    closed = true;
  }
  if (closed && turnsLeft > 0) {
    QTimer::singleShot(0, frame_, [this, turnsLeft] { ExitOnceDialogsAreGone(turnsLeft - 1); });
    return;
  }
  if (QAction *exit = frame_->Action(cmd::kExit); exit && exit->isEnabled())
    exit->trigger();
  else
    frame_->close();
}

// The settings are written once on the way out, with the placements of the
// last windows: a settings file shared with other programs can be large.
void tswApp::FrameCleanup() { client_->SaveWindowStates(); }

void tswApp::SaveSettings() { settings_->Save(this); }

// The interface's thread is not in the settings' code: it has not answered
// the signal for seconds, busy with something else (a layout, a wait).
void tswApp::KeepSettingsAtLastResort() {
  std::lock_guard noted(windowsAtEndLock_);
  if (!windowsAtEnd_) {
    settings_->Save();
    return;
  }
  for (const auto &[record, placement] : windowsAtEnd_->placements)
    *record = placement;
  settings_->recentFiles = windowsAtEnd_->recent;
  class NotedHost : public SettingsHost {
  public:
    explicit NotedHost(std::optional<MainWindowState> state) : state_(state) {}
    std::optional<MainWindowState> MainWindow() const override { return state_; }

  private:
    std::optional<MainWindowState> state_;
  };
  const NotedHost host(windowsAtEnd_->mainWindow);
  settings_->Save(&host);
}

// What SaveWindowStates and the editors' closing would leave in the
// settings, taken without changing them.
void tswApp::NoteWindowsAtEnd() {
  if (!frame_ || !client_ || client_->Closing())
    return;
  WindowsAtEnd noted;
  noted.mainWindow = MainWindow();
  auto notePlacement = [&noted](QMdiSubWindow *window, WindowPlacement &record) {
    if (auto *frame = dynamic_cast<cFrame *>(window)) {
      WindowPlacement now = record;
      frame->SavePlacementInto(now);
      noted.placements.emplace_back(&record, now);
    }
  };
  notePlacement(client_->MessageFrame(), client_->MessageRecord());
  for (DebugPane pane : kClosedOnArrange)
    notePlacement(client_->PaneFrame(pane), client_->PaneRecord(pane));
  noted.recent = settings_->recentFiles;
  for (EditorFrameRef *ref : Shell().editorFrames.Frames()) {
    auto *editor = dynamic_cast<cEditFrame *>(ref);
    if (!editor || !editor->HasView())
      continue;
    WindowPlacement own = editor->OwnRecord(0);
    if (editor->PlacementRecord() == &editor->OwnRecord(0))
      editor->SavePlacementInto(own);
    RememberClosedEditor(noted.recent, *editor->View(), own, editor->isMaximized());
  }
  std::lock_guard lock(windowsAtEndLock_);
  windowsAtEnd_ = std::move(noted);
}

std::optional<SettingsHost::MainWindowState> tswApp::MainWindow() const {
  if (!frame_)
    return std::nullopt;
  MainWindowState state;
  state.maximized = frame_->isMaximized();
  state.minimized = frame_->isMinimized();
  QRect r = frame_->geometry();
  state.rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return state;
}

void tswApp::TermInstance() {
  try {
    CloseSerialPort();
  } catch (...) {
    cleanup_.Run();
  }
  UnlockExecutable();
}

plat::PleaseWaitService &tswApp::PleaseWait() { return plat::PleaseWait(); }

void tswApp::PrepareCompiler() { driver::Prepare(); }

void tswApp::ReinitCompilerTables() { driver::ReinitTables(); }

void tswApp::StartupLoadStep() {
  if (BuildCommands *builds = client_ ? client_->Builds() : nullptr)
    builds->StartupLoadStep();
}

void tswApp::ShowMessageWindow() { client_->BringMessagesForward(); }

std::optional<std::string> tswApp::AbsentSerialDevice() const {
  const CommunicationSettings &comm = settings_->comm;
  const std::string device = plat::SerialDevicePath(comm.portDevice, comm.port);
  std::error_code error;
  const bool present = serialDevicePresent ? serialDevicePresent(device) : std::filesystem::exists(device, error);
  return present ? std::nullopt : std::optional<std::string>(device);
}

void tswApp::EnableStatusBar() {
  if (cStatBar *bar = Shell().statusBar) {
    bar->EnableTexts();
    client_->Core().SetRunState(RunState::NotDebugging);
    bar->SetInsertMode(true);
    // The editor start-up opened says what it is.
    if (auto *editor = dynamic_cast<cEditFrame *>(client_->currentSubWindow()))
      editor->FocusGained();
  }
}

void tswApp::ShowStatusNote(const std::string &text) {
  if (cStatBar *bar = Shell().statusBar)
    bar->ShowMessage(text);
}

int RunTsw(int argc, char **argv, const RunOptions &options) {
  CommandLine line = ParseCommandLine(argc, argv);
  VerboseReports = line.verbose;

  QApplication qapp(argc, argv);
  QApplication::setApplicationName(kProgramName);
  QtNotifier screenNotifier;
  NotifierScope notifierScope(options.notifier ? options.notifier : &screenNotifier);

  // The board stays the one given until the program ends.
  driver::UseBoardPort(options.boardPort);
  struct SystemPortsAtExit {
    ~SystemPortsAtExit() { driver::UseBoardPort(nullptr); }
  } systemPorts;
  ShellPaths paths = ShellPaths::Find();
  StartupModule module = LoadStartupModule(line.versionText, paths.programDirectory);
  if (!module.module)
    return 0;

  ExitCleanup cleanup;
  // First of all a board on TCP/IP is told that the IDE goes; nothing is
  // sent on the serial link.
  cleanup.Add([] { DisconnectTcp(); });
  cTextEditFactory sourceEditors;
  EditorFactory &editors = options.editors ? *options.editors : sourceEditors;
  // Outlives the application, whose editors keep it.
  ShellBreakpoints breakpoints;
  sourceEditors.SetBreakpoints(&breakpoints);
  ShellMessagePositions messagePositions;
  sourceEditors.SetMessagePositions(&messagePositions);
  // Each program's watches stay with its source, from one session to the next.
  sourceEditors.SetDebugInfo(DebugInfoForDocuments());
  int result = 0;
  {
    tswApp app(line, paths, cleanup, editors, module.characters);
    app.serialDevicePresent = options.serialDevicePresent;
    sourceEditors.SetSettings(&app.AppSettings());
    breakpoints.window = [&app] { return app.MainClient(); };
    messagePositions.window = [&app] { return app.MainClient(); };
    app.SetLanguageModule(module.module.get());
    SearchDialogState search;
    search.kept = &app.AppSettings().environment;
    ModuleSearchDialogs searchDialogs(*module.module, search);
    sourceEditors.SetSearchDialogs(&searchDialogs);
    ModuleFunctionHelpDialogs functionHelp(*module.module, &app.AppSettings());
    sourceEditors.SetFunctionHelp(&functionHelp);
    cleanup.Add([] { driver::ClearBiosSymbols(); });
    cleanup.Add([] { SetMessageTexts(nullptr); });
    SignalEnding signalEnding([&app] { app.EndWithoutQuestions(); }, [&app] { app.KeepSettingsAtLastResort(); });
    bool ready = false;
    try {
      ready = app.InitInstance();
    } catch (const xUserCancel &) {
    } catch (const xErr &error) {
      error.Report();
    }
    if (ready) {
      if (options.started)
        QTimer::singleShot(0, &qapp, [&] { options.started(app); });
      result = QApplication::exec();
    }
    app.TermInstance();
  }
  cleanup.Add([&module] { module.module.reset(); });
  cleanup.Run();
  return result;
}

} // namespace tsw
