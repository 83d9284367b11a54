#include "gui/shell/application.h"

#include "gui/shell/executable_lock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "compcore/cc_mod/cc_mod.h"
#include "compcore/cc_er/cc_er.h"
#include "compcore/link/linkhost.h"
#include "compcore/link/linksettings.h"
#include "fakes/fake_port.h"
#include "foundation/msgcatalog.h"
#include "foundation/mstimer.h"
#include "foundation/restext.h"
#include "gui/compile/driver_link.h"
#include "gui/ide_fixture.h"
#include "gui/settings_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "platform/ticks.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

using testing::Ide;
using testing::NoPortNote;

// A machine without the serial port's device is not told so at every
// start: the status bar notes it, and the next compile reports it; both say
// where a board is looked for and where the simulated one is.
TEST_F(Ide, TheStartUpLoadLooksForTheBoardNotesAMissingPortAndStartUpGoesOn) {
  bool started = false;
  std::string mode, note;
  bool held = false;
  std::vector<std::string> opened, compileBoxes;
  const std::string program = sources.Write("p.c", "main()\n{\n}\n");
  Run({program}, [&](tswApp &app) {
    started = true;
    held = ExecutableLocked();
    mode = Shell().statusBar->Model().Text(StatusField::Mode);
    const StatusBarModel &bar = Shell().statusBar->Model();
    note = bar.Overlay() ? bar.OverlayText() : bar.Text(StatusField::Message);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{}) << "no box";
    opened = board.opened;
    app.MainFrame()->Action(cmd::kCompile)->trigger();
    compileBoxes = BoxTexts();
  });
  EXPECT_TRUE(started);
  EXPECT_EQ(mode, "Edit");
  EXPECT_TRUE(held) << "the running IDE holds its executable";
  EXPECT_FALSE(ExecutableLocked()) << "let go of at the end";
  EXPECT_EQ(opened, std::vector<std::string>{}) << "nothing tried at start on a device that is not there";
  EXPECT_EQ(note, NoPortNote());
  ASSERT_EQ(compileBoxes.size(), 1u) << ::testing::PrintToString(compileBoxes);
  EXPECT_NE(compileBoxes[0].find(plat::SerialDevicePath("", 1) + ": there is no such device."), std::string::npos)
      << compileBoxes[0];
  EXPECT_TRUE(compileBoxes[0].ends_with(testing::kWhereBoardsAre)) << compileBoxes[0];
}

// No loader file ships, and without one no cold load can bring a board up:
// a start on a port that is there looks for no board and says once, in the
// status bar, which file is missing and which setting names it.
TEST_F(Ide, AStartWithoutTheLoaderFilesLooksForNoBoardAndNamesTheSetting) {
  struct Case {
    const char *name;
    bool coldLoaderGiven;
    const char *setting;
    std::string file;
  } cases[] = {
      {"empty settings: the default place", false, kColdloaderKey,
       plat::NativePath(testing::BuildBin() + "/../bios/coldload.bin")},
      {"the cold loader alone", true, kPilotBiosKey, sources / "pilot.bin"},
  };
  board.reason = plat::PortFailure::kBusy;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.coldLoaderGiven)
      GiveLoaderFiles(false);
    std::string note;
    Run({}, [&](tswApp &) {
      const StatusBarModel &bar = Shell().statusBar->Model();
      note = bar.Overlay() ? bar.OverlayText() : bar.Text(StatusField::Message);
    });
    EXPECT_EQ(board.opened, std::vector<std::string>{}) << "no cold load tried";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(note.rfind("No board was looked for", 0), 0u) << note;
    EXPECT_NE(note.find(c.file), std::string::npos) << note;
    EXPECT_NE(note.find(std::string("setting ") + c.setting + " "), std::string::npos) << note;
    EXPECT_NE(note.find("scripts/simboard.sh starts a simulated one"), std::string::npos) << note;
  }
}

// A message's help part is for the message window's help: whichever way a
// numbered message reaches a box, the box shows the message alone. The
// start of the report: a port that opens, a board that does not answer the
// cold load. Then every message of the catalogue that carries a help part,
// by each way the IDE shows one in a box.
TEST_F(Ide, NoBoxShowsAMessagesHelpPart) {
  GiveLoaderFiles();
  plat::FakeTickSource clock(1000);
  plat::SetTickSource(&clock);
  board.reason = plat::PortFailure::kBusy; // the device is there
  boardPort = [&](const std::string &, plat::PortOpenFailure *) -> std::unique_ptr<plat::SerialPort> {
    return std::make_unique<testing::FakePort>(clock, nullptr);
  };
  std::vector<unsigned> withHelp;
  std::vector<std::string> shown;
  Run({}, [&](tswApp &) {
    shown = BoxTexts();
    notifier.boxes.clear();
    for (const MessageSignature &message : kMessageSignatures)
      if (std::string_view(GetResourceString(message.id)).find(plat::kHelpSeparator) != std::string_view::npos)
        withHelp.push_back(message.id);
    const std::function<void(unsigned)> ways[] = {
        [](unsigned id) { xErr(id, "test", 1).Report(); },
        [](unsigned id) { Host().ShowMessage(id, ""); },
        [](unsigned id) { ShowMessageF(true, "%s", GetResourceString(id)); },
    };
    for (unsigned id : withHelp)
      for (const auto &show : ways)
        show(id);
  });
  plat::SetTickSource(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"The board did not answer the cold load."});
  EXPECT_NE(std::find(withHelp.begin(), withHelp.end(), kMsgColdLoadFailed), withHelp.end());
  ASSERT_EQ(notifier.boxes.size(), withHelp.size() * 3);
  for (const auto &box : notifier.boxes) {
    EXPECT_EQ(box.text.find('\a'), std::string::npos) << box.text;
    EXPECT_FALSE(box.text.empty());
  }
}

// A port that is there but does not open is the user's to put right: said
// in a box, naming the device and why.
TEST_F(Ide, AStartUpLoadOnAPortThatRefusesIsReported) {
  GiveLoaderFiles();
  board.reason = plat::PortFailure::kPermission;
  board.group = "dialout";
  Run({}, [](tswApp &) {});
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find(plat::SerialDevicePath("", 1) + ": permission denied"), std::string::npos)
      << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find("dialout"), std::string::npos);
}

// The first F5 of a new user on the serial default: the port opens, the
// loader files do not ship. One box names the missing file and the setting
// that names it; the cold load that could not start has nothing to add.
TEST_F(Ide, TheFirstCompileWithoutTheLoaderFilesSaysSoInOneBox) {
  plat::FakeTickSource clock(1000);
  plat::SetTickSource(&clock);
  board.reason = plat::PortFailure::kBusy; // the device is there
  boardPort = [&](const std::string &, plat::PortOpenFailure *) -> std::unique_ptr<plat::SerialPort> {
    return std::make_unique<testing::FakePort>(clock, nullptr);
  };
  const std::string program = sources.Write("p.c", "main()\n{\n}\n");
  Run({program}, [&](tswApp &app) {
    notifier.boxes.clear();
    app.MainFrame()->Action(cmd::kCompile)->trigger();
  });
  plat::SetTickSource(nullptr);
  ASSERT_EQ(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_TRUE(BoxTexts()[0].starts_with("Cannot open the loader file")) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find("setting Coldloader"), std::string::npos) << BoxTexts()[0];
  EXPECT_TRUE(BoxTexts()[0].ends_with(testing::kWhereBoardsAre)) << BoxTexts()[0];
}

// The start-up load resets the board for the cold load: it pauses 10 ms
// before and after closing the port, then opens it again and finds no
// board. The settings' timer mode times those pauses: the coarse default
// rounds each to no wait, "ToolHelpTimer" keeps them exact. The link's
// clock is a fake one that moves only when the link sleeps.
TEST_F(Ide, TheSettingsTimerModeTimesTheStartUpResetsPauses) {
  struct Case {
    const char *stored; // null: the key is absent
    uint32_t pausedBeforeTheOpen;
  } cases[] = {{nullptr, 0}, {"0", 0}, {"1", 20}};
  struct ModeBack {
    ~ModeBack() { ResetTimerModule(); }
  } back;
  const std::string file = SettingsFilePath("7.06P");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // A port that is there, though taken: the start-up load goes to it.
  GiveLoaderFiles();
  board.reason = plat::PortFailure::kBusy;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    ASSERT_TRUE(plat::WritePrivateProfileString("Tessel C Communications", "ToolHelpTimer", c.stored, file));
    plat::FakeTickSource clock(1000);
    plat::SetTickSource(&clock);
    board.openedAt.clear();
    uint32_t exactPeriod = 0;
    Run({}, [&](tswApp &) { exactPeriod = MsTimer(10).Period(); });
    plat::SetTickSource(nullptr);
    ASSERT_FALSE(board.openedAt.empty());
    EXPECT_EQ(board.openedAt.front() - 1000, c.pausedBeforeTheOpen);
    EXPECT_EQ(exactPeriod, c.pausedBeforeTheOpen / 2) << "the mode holds for the whole session";
  }
}

// A new user's first compile: empty settings and caches, no path typed.
// The library and kernel that ship beside the program build the program by
// the menu command, and the status bar says what the compile did.
TEST_F(Ide, AFreshHomeCompilesWithTheShippedLibraryByTheMenuCommand) {
  const std::string program = sources.Write("hello.c", "int total;\n"
                                                       "main()\n"
                                                       "{\n"
                                                       "  int i;\n"
                                                       "  for (i = 0; i < 10; i++)\n"
                                                       "    total = total + i * 2;\n"
                                                       "}\n");
  std::string report;
  bool described = false;
  Run({program}, [&](tswApp &app) {
    notifier.boxes.clear();
    testing::CompileWithoutABoard(app);
    const StatusBarModel &bar = Shell().statusBar->Model();
    report = bar.OverlayText().empty() ? bar.Text(StatusField::Message) : bar.OverlayText();
    // Function Help finds the shipped library's functions.
    ZModEntry *entry = nullptr;
    described = FindLibraryFunction("ESET", &entry, false) == 1;
  });
  EXPECT_TRUE(described);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{}) << "nothing to set up, nothing to report";
  EXPECT_TRUE(report.starts_with("Compiled: 0 errors, 0 warnings. Code ")) << report;
  EXPECT_EQ(report.find("Code 0 bytes"), std::string::npos) << report;
  for (const char *image : {"hello.bin", "hello.brk"})
    EXPECT_TRUE(std::filesystem::exists(sources / image)) << image;
  // The kernel's outputs are the user's, not the program's folder's.
  EXPECT_TRUE(std::filesystem::exists(cache.dir() / "tsw/kernel/SIMBIOS.C"));
  EXPECT_TRUE(std::filesystem::exists(cache.dir() / "tsw/kernel/SIMBIOS.brk"));
  EXPECT_FALSE(std::filesystem::exists(plat::ProgramDirectory() + "/BIOS"));
}

TEST_F(Ide, StartsWithTitledMainFrameAndEndsStartUpWithTheStatusBar) {
  std::string title, mode, insert;
  bool visible = false;
  int rc = Run({}, [&](tswApp &app) {
    title = app.MainFrame()->windowTitle().toStdString();
    visible = app.MainFrame()->isVisible();
    mode = Shell().statusBar->Model().Text(StatusField::Mode);
    insert = Shell().statusBar->Model().Text(StatusField::Insert);
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(title, "Tessel C 7.06P");
  EXPECT_TRUE(visible);
  EXPECT_EQ(mode, "Edit");
  EXPECT_EQ(insert, "INS");
  EXPECT_EQ(Shell().statusBar, nullptr);
}

TEST_F(Ide, EveryCommandIsAnActionWithItsEnabler) {
  Run({}, [&](tswApp &app) {
    for (const CommandSpec &spec : CommandTable()) {
      SCOPED_TRACE(spec.id);
      QAction *action = app.MainFrame()->Action(spec.id);
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->isEnabled(), app.MainFrame()->Router().State(spec.id).enabled);
    }
    // Nothing is debugging and no editor is open.
    EXPECT_FALSE(app.MainFrame()->Action(cmd::kStop)->isEnabled());
    EXPECT_FALSE(app.MainFrame()->Action(cmd::kLeaveDebugging)->isEnabled());
    EXPECT_TRUE(app.MainFrame()->Action(cmd::kToolBar)->isChecked());
  });
}

using testing::ConfirmNextDialog;

TEST_F(Ide, TheOptionDialogsStoreWhereTheCompilerAndTheLinkReadThem) {
  Run({}, [&](tswApp &app) {
    for (uint16_t id = cmd::kEditorOptions; id <= cmd::kDisplayOptions; ++id)
      EXPECT_TRUE(app.MainFrame()->Action(id)->isEnabled()) << id;

    const CompilerOptionValues before = driver::CompilerOptions();
    ConfirmNextDialog([](QDialog &d) {
      auto *index = dynamic_cast<QCheckBox *>(FindControl(d, 104));
      ASSERT_NE(index, nullptr);
      index->setChecked(!index->isChecked());
      dynamic_cast<QLineEdit *>(FindControl(d, 116))->setText("20");
      dynamic_cast<QCheckBox *>(FindControl(d, 113))->setChecked(true);
      dynamic_cast<QLineEdit *>(FindControl(d, 114))->setText("/libs/my.dir");
    });
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
    EXPECT_EQ(driver::CompilerOptions().index, before.index ? 0 : 1) << "the compiler's own value";
    EXPECT_EQ(app.AppSettings().compiler.maxErrors, 20);
    EXPECT_EQ(app.LibraryDirectoryPath(), "/libs/my.dir") << "the next compile reads the user's library";

    ConfirmNextDialog([](QDialog &d) {
      dynamic_cast<QComboBox *>(FindControl(d, 101))->setCurrentIndex(0);
      dynamic_cast<QComboBox *>(FindControl(d, 102))->setCurrentText("9600");
    });
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kTargetOptions));
    EXPECT_EQ(app.AppSettings().comm.port, 1);
    EXPECT_EQ(CurrentLinkSettings.port, 1) << "the link works with the new port";
    EXPECT_EQ(CurrentLinkSettings.baud, 9600u);
  });
}

TEST_F(Ide, ToolBarHoverShowsTheHintAndLeavingClearsIt) {
  Run({}, [&](tswApp &app) {
    testing::InstalledTexts hints({{cmd::kCompile, "Compile the program"}});
    QToolBar *bar = app.MainFrame()->ToolBar();
    QWidget *button = bar->widgetForAction(app.MainFrame()->Action(cmd::kCompile));
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    const StatusBarModel &model = Shell().statusBar->Model();
    std::string shown = model.Overlay() ? model.OverlayText() : model.Text(StatusField::Message);
    EXPECT_EQ(shown, "Compile the program");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(model.Overlay());
    EXPECT_EQ(model.Text(StatusField::Message), "");
  });
}

TEST_F(Ide, TheToolBarToggleIsSavedAtExit) {
  Run({}, [&](tswApp &app) {
    QAction *toggle = app.MainFrame()->Action(cmd::kToolBar);
    toggle->trigger();
    EXPECT_FALSE(app.MainFrame()->ToolBar()->isVisible());
    EXPECT_FALSE(toggle->isChecked());
  });
  bool shownAgain = true;
  Run({}, [&](tswApp &app) { shownAgain = app.MainFrame()->ToolBar()->isVisibleTo(app.MainFrame()); });
  EXPECT_FALSE(shownAgain);
}

// The exit writes the settings file once, with the session's choices: a
// settings file that other programs share can be large.
TEST_F(Ide, TheExitWritesTheSettingsFileOnce) {
  const std::filesystem::path settings = SettingsFilePath("7.06P");
  std::filesystem::create_directories(settings.parent_path());
  const int notes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(notes, 0);
  Run({}, [&](tswApp &app) {
    app.MainFrame()->Action(cmd::kToolBar)->trigger();
    ASSERT_GE(inotify_add_watch(notes, settings.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  });
  int written = 0;
  alignas(inotify_event) char events[64 * 1024];
  for (ssize_t got; (got = ::read(notes, events, sizeof events)) > 0;) {
    for (char *at = events; at < events + got;) {
      const auto *event = reinterpret_cast<const inotify_event *>(at);
      if (event->len > 0 && settings.filename() == event->name)
        ++written;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(notes);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(plat::GetProfileString("Tessel C", "ToolBarOn", "", settings), "0") << "the session's choice is in it";
}

TEST_F(Ide, TheCommandLineFileOpensInAnEditor) {
  std::string file = sources.Write("a.c", "main() {}\n");
  int frames = 0;
  std::string caption;
  Run({file}, [&](tswApp &app) {
    frames = int(app.MainClient()->subWindowList().size());
    if (frames)
      caption = app.MainClient()->subWindowList().front()->windowTitle().toStdString();
  });
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(caption, file);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(Ide, AFileThatCannotBeOpenedIsReportedAndStartUpGoesOn) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-c"}, "Cannot open '-c'."},
      {{sources / "none/a.c"}, "The directory " + (sources / "none") + " does not exist."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    notifier.boxes.clear();
    bool started = false;
    Run(c.args, [&](tswApp &app) { started = app.MainClient()->subWindowList().isEmpty(); });
    EXPECT_TRUE(started);
    ASSERT_FALSE(notifier.boxes.empty());
    EXPECT_EQ(notifier.boxes[0].text.substr(0, c.message.size()), c.message);
  }
}

// What stands in the settings file's place and cannot be read holds up
// nothing: the IDE starts with the defaults, says so once in its window for
// the whole session, and leaves the thing as it found it.
TEST_F(Ide, SettingsThatCannotBeReadGiveTheDefaultsAndOneNotice) {
  const std::string file = SettingsFilePath("7.06P");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  for (const char *what : {"a pipe", "a link to an endless device"}) {
    SCOPED_TRACE(what);
    std::filesystem::remove(file);
    if (std::string(what) == "a pipe")
      ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    else
      std::filesystem::create_symlink("/dev/zero", file);
    const std::filesystem::file_type before = std::filesystem::symlink_status(file).type();
    notifier.boxes.clear();
    bool started = false;
    Run({}, [&](tswApp &app) {
      started = true;
      app.MainFrame()->Action(cmd::kToolBar)->trigger(); // a setting the session cannot keep
    });
    EXPECT_TRUE(started);
    std::vector<std::string> notices;
    for (const std::string &text : BoxTexts())
      if (text.find(file) != std::string::npos)
        notices.push_back(text);
    ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_NE(notices[0].find("cannot be read"), std::string::npos) << notices[0];
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
  }
}

TEST_F(Ide, TheMenusHoldEachCommandsOneActionAndTheRecentFiles) {
  std::string file = sources.Write("m.c", "int y;\n");
  Run({file}, [](tswApp &) {});
  Run({}, [&](tswApp &app) {
    QMenu *fileMenu = app.MainFrame()->FileMenu();
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_TRUE(fileMenu->actions().contains(app.MainFrame()->Action(cmd::kOpen)));
    QAction *recent = app.MainFrame()->Action(cmd::kRecentFirst);
    ASSERT_TRUE(fileMenu->actions().contains(recent));
    EXPECT_TRUE(recent->text().endsWith(QString::fromStdString(file)));
    ASSERT_NE(app.MainFrame()->WindowMenu(), nullptr);
    EXPECT_TRUE(app.MainFrame()->WindowMenu()->actions().contains(app.MainFrame()->Action(cmd::kCascade)));
    // A command's key shows beside it; Cut shows the first of its two.
    EXPECT_EQ(app.MainFrame()->Action(cmd::kCompile)->text(), "&Compile\tF5");
    EXPECT_EQ(app.MainFrame()->Action(cmd::kCut)->text(), "Cu&t\tCtrl+X");
    EXPECT_EQ(app.MainFrame()->Action(cmd::kOpen)->text(), "&Open...\tCtrl+O");
    // The recent entry opens its file again.
    recent->trigger();
    EXPECT_EQ(app.MainClient()->subWindowList().size(), 1);
  });
}

// Files open at File > Exit go on the recent-file list in the order they
// were worked on: the one worked on last is the first item.
TEST_F(Ide, TheFileWorkedOnLastIsTheFirstRecentFileAfterExit) {
  const std::string a = sources.Write("a.c", "int a;\n"), b = sources.Write("b.c", "int b;\n"),
                    c = sources.Write("c.c", "int c;\n");
  Run({a}, [&](tswApp &app) {
    app.MainClient()->OpenFile(b);
    app.MainClient()->OpenFile(c);
    // Back to b.c, as a click on its window does.
    for (QMdiSubWindow *frame : app.MainClient()->subWindowList())
      if (frame->windowTitle().contains("b.c"))
        app.MainClient()->BringToFront(frame);
    ASSERT_NE(Shell().editorFrames.Head(), nullptr);
    ASSERT_TRUE(dynamic_cast<cEditFrame *>(Shell().editorFrames.Head())->View()->FileName().ends_with("b.c"));
  });
  std::vector<std::string> items;
  Run({}, [&](tswApp &app) {
    for (uint16_t id = cmd::kRecentFirst; id < cmd::kRecentFirst + 3; ++id)
      if (QAction *item = app.MainFrame()->Action(id))
        items.push_back(item->text().toStdString());
  });
  EXPECT_EQ(items, (std::vector<std::string>{"&1 " + b, "&2 " + c, "&3 " + a}));
}

// The Options menu's toggles are in the settings file as soon as they are
// clicked, as a dialog's OK is: another IDE started meanwhile, or an end
// that is no File > Exit, finds them.
TEST_F(Ide, EveryToggleOfTheOptionsMenuIsWrittenAtOnce) {
  const std::pair<uint16_t, const char *> toggles[] = {{cmd::kAssumeCorvid, "Assume Corvid CPU"},
                                                       {cmd::kToolBar, "ToolBarOn"},
                                                       {cmd::kShow32BitRegs, "Show32BitRegs"},
                                                       {cmd::kVerboseDisassembly, "VerboseDisassembly"}};
  const std::string file = SettingsFilePath("7.06P");
  Run({}, [&](tswApp &app) {
    for (const auto &[id, key] : toggles) {
      SCOPED_TRACE(key);
      for (const char *value : {"0", "1"}) {
        app.MainFrame()->Action(id)->trigger();
        EXPECT_EQ(plat::GetProfileString("Tessel C", key, "", file), value);
      }
    }
  });
}

TEST_F(Ide, AboutShowsTheVersion) {
  std::string shown;
  Run({}, [&](tswApp &app) {
    ConfirmNextDialog([&](QDialog &d) {
      if (auto *version = dynamic_cast<QLabel *>(FindControl(d, 1002)))
        shown = version->text().toStdString();
    });
    app.MainFrame()->Action(cmd::kAbout)->trigger();
  });
  EXPECT_EQ(shown, "Version 7.06P");
}

TEST_F(Ide, TheExtraVersionTextKeepsSettingsOfItsOwn) {
  std::string file = sources.Write("a.c", "main() {}\n");
  Run({"-c", "beta", file}, [](tswApp &) {});
  EXPECT_TRUE(std::filesystem::exists(SettingsFilePath("7.06Pbeta")));
  EXPECT_FALSE(std::filesystem::exists(SettingsFilePath("7.06P")));
}

TEST_F(Ide, AClosedFileComesBackWhereItWas) {
  std::string file = sources.Write("b.c", "int x;\n");
  Run({file}, [&](tswApp &app) {
    QMdiSubWindow *frame = app.MainClient()->subWindowList().front();
    frame->showNormal();
    frame->setGeometry(15, 25, 320, 240);
  });
  QRect again;
  Run({file}, [&](tswApp &app) { again = app.MainClient()->subWindowList().front()->geometry(); });
  EXPECT_EQ(again, QRect(15, 25, 320, 240));
}

} // namespace
} // namespace tsw

namespace tsw {
namespace {

TEST(ScreenshotScript, WritesAPictureOfTheMainWindow) {
  // The program stands beside the test.
  const std::string bin = plat::ProgramDirectory();
  testing::TempDir dir;
  std::string file = dir.Write("shot.c", "main()\n{\n}\n");
  std::string out = dir / "shot.png";
  std::string command = "TSW_BIN='" + bin + "/tsw' '" + TSW_SOURCE_DIR + "/scripts/screenshot.sh' '" + file + "' '" +
                        out + "' 640x480 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream png(out, std::ios::binary);
  char signature[8] = {};
  png.read(signature, sizeof signature);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

// The tool bar shows images, one of its own for each command, and the
// command's hint as its tip.
TEST_F(Ide, EveryToolBarButtonShowsAnImageOfItsOwnAndItsHintAsItsTip) {
  Run({}, [&](tswApp &app) {
    QToolBar *bar = app.MainFrame()->ToolBar();
    std::vector<std::pair<uint16_t, QImage>> images;
    for (uint16_t id : kToolBarLayout) {
      if (id == 0)
        continue;
      SCOPED_TRACE(id);
      QAction *action = app.MainFrame()->Action(id);
      ASSERT_FALSE(action->icon().isNull());
      EXPECT_EQ(action->toolTip().toStdString(), GetResourceString(id));
      auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
      images.emplace_back(id, action->icon().pixmap(bar->iconSize()).toImage());
    }
    for (size_t i = 0; i < images.size(); ++i)
      for (size_t j = i + 1; j < images.size(); ++j)
        EXPECT_NE(images[i].second, images[j].second) << images[i].first << " looks as " << images[j].first;
  });
}

} // namespace
} // namespace tsw
