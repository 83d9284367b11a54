#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/main_window.h"
#include "gui/shell/settings.h"
#include "gui/shell/signal_ending.h"
#include "platform/profile.h"
#include "support/buildbin.h"

// What the user chose in a session outlives an end that is no File > Exit:
// an options dialog's OK writes the settings at once, and SIGTERM or SIGHUP
// ends the IDE as File > Exit does, asking nothing.
namespace tsw {
namespace {

using testing::ConfirmNextDialog;
using testing::Ide;

// Long enough for any machine; only a fault waits for it.
constexpr auto kHangGuard = std::chrono::seconds(120);

class EndingOnSignal : public Ide {
protected:
  std::string Stored(const char *section, const char *key) {
    return plat::GetProfileString(section, key, "absent", SettingsFilePath(kVersionText));
  }
  // Runs the IDE on `args` until something ends it; `act` works it once it
  // is up. A hang ends in a failure, not a wait for ever.
  void RunUntilEnded(std::vector<std::string> args, const std::function<void(tswApp &)> &act) {
    bool hung = false;
    RunUntilClosed(std::move(args), [&](tswApp &app) {
      QTimer::singleShot(kHangGuard, app.MainFrame(), [&hung, &app] {
        hung = true;
        while (QWidget *modal = QApplication::activeModalWidget())
          modal->close();
        app.MainFrame()->close();
      });
      act(app);
    });
    EXPECT_FALSE(hung) << "the IDE did not end";
  }
  const std::string kVersionText = ParseCommandLine(0, nullptr).versionText;
};

TEST_F(EndingOnSignal, AnOptionsDialogsOkWritesTheSettingsAtOnce) {
  struct Case {
    const char *what;
    uint16_t command;
    std::function<void(QDialog &)> choose;
    const char *section, *key, *value;
  };
  const Case cases[] = {
      {"the board's address", cmd::kTargetOptions,
       [](QDialog &d) {
         dynamic_cast<QRadioButton *>(FindControl(d, 108))->setChecked(true);
         dynamic_cast<QLineEdit *>(FindControl(d, 110))->setText("10.1.2.3");
       },
       "Tessel C Communications", "String Net Address", "10.1.2.3"},
      {"the tab width", cmd::kEditorOptions,
       [](QDialog &d) { dynamic_cast<QLineEdit *>(FindControl(d, 101))->setText("8"); }, "Tessel C Editor", "Tabs",
       "8"},
      {"the error limit", cmd::kCompilerOptions,
       [](QDialog &d) { dynamic_cast<QLineEdit *>(FindControl(d, 116))->setText("42"); }, "Tessel C Compiler",
       "Max Errors", "42"},
      {"the program's output", cmd::kDebuggerOptions,
       [](QDialog &d) { dynamic_cast<QCheckBox *>(FindControl(d, 104))->setChecked(true); }, "Tessel C Stdio Window",
       "Append Output", "1"},
  };
  Run({}, [&](tswApp &app) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      ConfirmNextDialog(c.choose);
      app.MainFrame()->Action(c.command)->trigger();
      EXPECT_EQ(Stored(c.section, c.key), c.value);
    }
  });
}

// The scene of the report: a File > Open dialog up, the session's choices
// not yet written, and a document with changes.
TEST_F(EndingOnSignal, SigtermWithADialogUpKeepsTheSessionsChoicesAndTheFileOnDisk) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    testing::ConfigHome freshHome;
    notifier.boxes.clear();
    const std::string source = sources.Write("main.c", "main()\n{\n}\n");
    bool openDialogShown = false;
    // Sends the signal once a modal dialog is up, and leaves it up.
    QTimer sendWhenUp;
    sendWhenUp.setInterval(0);
    QObject::connect(&sendWhenUp, &QTimer::timeout, [&] {
      if (!QApplication::activeModalWidget())
        return;
      sendWhenUp.stop();
      openDialogShown = true;
      ::kill(::getpid(), signal);
    });
    RunUntilEnded({source}, [&](tswApp &app) {
      ASSERT_TRUE(app.AppSettings().main.assumeCorvidCpu);
      app.MainFrame()->Action(cmd::kAssumeCorvid)->trigger();
      auto *frame = dynamic_cast<cEditFrame *>(app.MainClient()->subWindowList().front());
      ASSERT_NE(frame, nullptr);
      QTest::keyClicks(frame->View()->Widget(), "x");
      ASSERT_TRUE(frame->View()->Modified());
      sendWhenUp.start();
      QTimer::singleShot(0, app.MainFrame(), [&app] { app.MainFrame()->Action(cmd::kOpen)->trigger(); });
    });
    sendWhenUp.stop();
    EXPECT_TRUE(openDialogShown);
    EXPECT_EQ(Stored("Tessel C", "Assume Corvid CPU"), "0") << "the session's choice";
    EXPECT_EQ(Stored("File A", "Path"), source) << "the closed file is the most recent";
    EXPECT_EQ(sources.Read("main.c"), "main()\n{\n}\n") << "the changes are not saved";
    EXPECT_TRUE(notifier.boxes.empty()) << "nothing asked: " << ::testing::PrintToString(BoxTexts());
  }
}

// The IDE's own program (or a stand-in for it) started offscreen on the
// settings under `home`, its standard output into `out` when one is named,
// with the command line's `args` and the environment's `more`.
pid_t StartProgram(const std::string &name, const testing::TempDir &home, const testing::TempDir &cache,
                   const std::string &out = {}, std::vector<std::string> args = {},
                   const std::vector<std::string> &more = {}) {
  std::string program = testing::BuildBin() + "/" + name;
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + home.path(),
                                  "XDG_CACHE_HOME=" + cache.path(), "HOME=" + home.path(),
                                  "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")};
  env.insert(env.end(), more.begin(), more.end());
  std::vector<char *> envp, argv = {program.data()};
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

// Polls `done` until it holds or `bound` has passed: only a fault waits
// that long.
bool WaitFor(const std::function<bool()> &done, std::chrono::seconds bound = kHangGuard) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done())
    if (std::chrono::steady_clock::now() > until)
      return false;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return true;
}

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits `bound` for the program to end, and ends it if it does not.
bool EndedWithin(pid_t pid, int &status, std::chrono::seconds bound) {
  const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, bound);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return ended;
}

// The real program, ended by the system with its tip of the day up.
TEST(EndingOnSignalProgram, SigtermEndsTheProgramWithItsSettingsWritten) {
  testing::TempDir home, cache;
  const std::string base = home / "Brindle/TSW/Corvid";
  std::filesystem::create_directories(base);
  std::ofstream(base + "/tsw.tip") << "[TipOfTheDay]\nStartup=1\nPos=0\nMax=1\n[Tips]\n0=A tip.\n";
  const std::string version = ParseCommandLine(0, nullptr).versionText;
  const std::string file = [&] {
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    std::string path = SettingsFilePath(version);
    ::unsetenv("XDG_CONFIG_HOME");
    return path;
  }();
  // Over TCP/IP start-up looks for no board on a serial port.
  std::ofstream(file) << "[Tessel C Communications]\nUseTCP=1\n";

  const pid_t pid = StartProgram("tsw", home, cache);
  ASSERT_NE(pid, 0);

  // The settings are read (and the document pages written) before the tip
  // is shown; a signal from then on waits for the event loop.
  const bool started = WaitFor([&] { return ReadWhole(file).find("DefaultURL") != std::string::npos; });
  ::kill(pid, SIGTERM);
  int status = 0;
  const bool ended = EndedWithin(pid, status, kHangGuard);
  ASSERT_TRUE(started);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
  const std::string text = ReadWhole(file);
  EXPECT_NE(text.find("ToolBarOn=1"), std::string::npos) << "the settings the exit writes:\n" << text;
  EXPECT_NE(text.find("UseTCP=1"), std::string::npos) << text;
}

// The IDE with its interface thread busy for good (as a long layout or a
// wait holds it) after the user's choices (Assume Corvid CPU off, the
// editor of the file it was started on moved): SIGTERM and SIGHUP end it
// within seconds all the same, by an exit, with the same settings written
// as the same session ended by the signal while its event loop is free:
// the user's choice, the open file in the recent-file list with the place
// of its window, the main window's state.
TEST(EndingOnSignalProgram, ABusyIdeEndsWithinSecondsWithTheSettingsOfAnEnd) {
  // A session's settings file after the signal, its home folder's name
  // taken out.
  auto endedSession = [](int signal, bool busy) {
    testing::TempDir home, cache;
    const std::string base = home / "Brindle/TSW/Corvid";
    std::filesystem::create_directories(base);
    std::ofstream(base + "/tsw.tip") << "[TipOfTheDay]\nStartup=0\nPos=0\nMax=1\n[Tips]\n0=A tip.\n";
    const std::string file = base + "/" + std::filesystem::path(SettingsFilePath("7.06P")).filename().string();
    std::ofstream(file) << "[Tessel C Communications]\nUseTCP=1\n";
    const std::string out = home / "out.txt";
    const std::string source = home / "main.c";
    std::ofstream(source) << "main()\n{\n}\n";

    const pid_t pid = StartProgram("tsw_test_busy_ide", home, cache, out, {source},
                                   busy ? std::vector<std::string>{} : std::vector<std::string>{"BUSY_IDE_STAYS_FREE=1"});
    EXPECT_NE(pid, 0);
    if (pid == 0)
      return std::string();
    int status = 0;
    const bool up = WaitFor([&] { return ReadWhole(out).find(busy ? "busy" : "free") != std::string::npos; });
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(pid, signal);
    const bool ended = EndedWithin(pid, status, SignalEnding::kEndingBound);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_TRUE(up) << ReadWhole(out);
    EXPECT_TRUE(ended) << "still there " << SignalEnding::kEndingBound.count() << " s after the signal";
    if (busy) {
      EXPECT_GE(took, SignalEnding::kEndingGrace) << "the event loop's end was waited for";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by an exit, not by the signal: " << status;
    std::string settings = ReadWhole(file);
    for (size_t at; (at = settings.find(home.path())) != std::string::npos;)
      settings.replace(at, home.path().size(), "HOME");
    return settings;
  };
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    const std::string busy = endedSession(signal, true);
    EXPECT_NE(busy.find("Assume Corvid CPU=0"), std::string::npos) << "the user's choice:\n" << busy;
    EXPECT_NE(busy.find("UseTCP=1"), std::string::npos) << busy;
    EXPECT_NE(busy.find("Path=HOME/main.c\nWindow=20,30,400,300,0\n"), std::string::npos) << busy;
    EXPECT_EQ(busy, endedSession(signal, false));
  }
}

} // namespace
} // namespace tsw
