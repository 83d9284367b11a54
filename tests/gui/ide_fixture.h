#pragma once

// The whole IDE, started offscreen as the program starts, for tests that
// work it through its menus and dialogs.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/editor/source_editor.h"
#include "gui/shell/application.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "settings_fixture.h"
#include "shell_fakes.h"
#include "support/tempdir.h"

namespace tsw::testing {

// What the start-up load step notes in the status bar when the serial
// port's device is not there, with the way to a simulated board.
inline std::string NoPortNote() {
  return "Cannot open the serial port " + plat::SerialDevicePath("", 1) +
         ": there is no such device. Without a board, scripts/simboard.sh starts a simulated one.";
}
// What a box that no board answers adds: where a board is looked for, and
// the simulated one.
inline constexpr const char *kWhereBoardsAre =
    "A board is looked for on the serial port that Options > Communications names, or at the network address set "
    "there for TCP/IP. Without a board, scripts/simboard.sh (in the IDE's source tree) starts a simulated one and "
    "sets up the settings that reach it: start the IDE with \"-c simboard\".";

// The IDE offscreen over an empty settings directory, its boxes recorded,
// no board on its serial port.
class Ide : public ::testing::Test {
protected:
  int Run(std::vector<std::string> args, const std::function<void(tswApp &)> &check) {
    return RunUntilClosed(std::move(args), [&](tswApp &app) {
      check(app);
      app.MainFrame()->close();
    });
  }
  // Runs the IDE on `args` until its main window closes; `started` works it
  // once it is up.
  int RunUntilClosed(std::vector<std::string> args, std::function<void(tswApp &)> started) {
    std::vector<char *> argv;
    static char name[] = "tsw";
    argv.push_back(name);
    for (std::string &a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    RunOptions options;
    options.notifier = &notifier;
    options.boardPort = boardPort ? boardPort : board.Opener();
    options.serialDevicePresent = board.Presence();
    options.started = std::move(started);
    return RunTsw(int(argv.size() - 1), argv.data(), options);
  }
  // The board maker's loader files, which do not ship: written beside the
  // sources and named by the settings, both or the cold loader alone.
  void GiveLoaderFiles(bool pilotToo = true) {
    const std::string file = SettingsFilePath("7.06P");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string cold = sources.Write("cold.bin", "\x80$\x80");
    const std::string pilot = pilotToo ? sources.Write("pilot.bin", "pilot") : sources / "pilot.bin";
    plat::WritePrivateProfileString(kFileLocationsSection, kColdloaderKey, cold.c_str(), file);
    plat::WritePrivateProfileString(kFileLocationsSection, kPilotBiosKey, pilot.c_str(), file);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto &box : notifier.boxes)
      texts.push_back(box.text);
    return texts;
  }

  ConfigHome home;
  CacheHome cache;
  TempDir sources;
  plat::RecordingNotifier notifier;
  NoBoardAttached board;
  // The serial port's board, when it is not `board`.
  driver::BoardPortOpener boardPort;
};

// Acts on the modal dialog the next command opens, then presses OK.
inline void ConfirmNextDialog(std::function<void(QDialog &)> user) {
  QTimer::singleShot(0, [user = std::move(user)] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    user(*dialog);
    if (auto *ok = dynamic_cast<QPushButton *>(FindControl(*dialog, 1)))
      ok->click();
    if (dialog->isVisible())
      dialog->reject();
  });
}

// Compile without a Board, the board description `choose` leaves in its
// dialog confirmed.
inline void CompileWithoutABoard(
    tswApp &app, std::function<void(QDialog &)> choose = [](QDialog &) {}) {
  ConfirmNextDialog(std::move(choose));
  app.MainFrame()->Action(cmd::kOfflineCompile)->trigger();
}

// Works the next modal dialog of kind W once it is up, however many turns
// of the event loop its command takes to open it (and above whatever modal
// window stands already), and cancels it if still open.
template <class W> class NextModal {
public:
  explicit NextModal(std::function<void(W &)> user) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, user = std::move(user)] {
      auto *dialog = qobject_cast<W *>(QApplication::activeModalWidget());
      if (!dialog)
        return;
      timer_.stop();
      shown = true;
      user(*dialog);
      if (dialog->isVisible())
        dialog->reject();
    });
    timer_.start();
  }
  bool shown = false;

private:
  QTimer timer_;
};
using NextDialog = NextModal<QDialog>;

// The editor of the file the IDE was started on.
inline cTextEdit &CommandLineEditor(tswApp &app) {
  auto *frame = dynamic_cast<cEditFrame *>(app.MainClient()->subWindowList().front());
  return dynamic_cast<cTextEdit &>(*frame->View());
}

// The same, as the user's click into it leaves it: its window active, the
// keyboard its.
inline cTextEdit &FocusedEditor(tswApp &app) {
  cTextEdit &edit = CommandLineEditor(app);
  edit.Widget()->activateWindow();
  edit.Widget()->setFocus();
  return edit;
}

} // namespace tsw::testing
