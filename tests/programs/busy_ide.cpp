#include <QAction>
#include <QMdiSubWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "gui/shell/application.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/main_window.h"
#include "platform/notify.h"
#include "platform/serialport.h"

// The IDE as the program starts it, whose interface thread is kept busy
// for good once it is up, after the user's choices: Options > Assume Corvid
// CPU, and the editor of the file it was started on moved and sized. What
// SIGTERM and SIGHUP meet when a long layout or a wait holds that thread.
// It writes "busy" to its standard output when it is. With
// BUSY_IDE_STAYS_FREE set it makes the same choices and writes "free", and
// its event loop goes on: the same session, ended as usual.
int main(int argc, char **argv) {
  constexpr std::chrono::milliseconds kBusyStep{10};
  // Long enough for the event loop to wait for events once after the
  // choices, as it does between a user's actions.
  constexpr std::chrono::milliseconds kBusyAfter{100};
  const bool staysFree = std::getenv("BUSY_IDE_STAYS_FREE") != nullptr;
  tsw::RunOptions options;
  options.notifier = &tsw::plat::Notifier();
  options.serialDevicePresent = [](const std::string &) { return false; };
  options.boardPort = [](const std::string &,
                         tsw::plat::PortOpenFailure *why) -> std::unique_ptr<tsw::plat::SerialPort> {
    if (why)
      why->reason = tsw::plat::PortFailure::kAbsent;
    return nullptr;
  };
  options.started = [kBusyStep, kBusyAfter, staysFree](tsw::tswApp &app) {
    app.MainFrame()->Action(tsw::cmd::kAssumeCorvid)->trigger();
    const QList<QMdiSubWindow *> editors = app.MainClient()->subWindowList();
    if (!editors.isEmpty())
      editors.front()->setGeometry(20, 30, 400, 300);
    QTimer::singleShot(kBusyAfter, app.MainFrame(), [kBusyStep, staysFree] {
      std::puts(staysFree ? "free" : "busy");
      std::fflush(stdout);
      while (!staysFree)
        std::this_thread::sleep_for(kBusyStep);
    });
  };
  return tsw::RunTsw(argc, argv, options);
}
