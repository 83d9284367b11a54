#include <QAction>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "gui/shell/application.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "platform/notify.h"
#include "platform/serialport.h"

// The IDE as the program starts it, whose interface thread is kept busy
// for good once it is up, after one choice of the user's (Options > Assume
// Corvid CPU): what SIGTERM and SIGHUP meet when a long layout or a wait
// holds that thread. It writes "busy" to its standard output when it is.
int main(int argc, char **argv) {
  constexpr std::chrono::milliseconds kBusyStep{10};
  tsw::RunOptions options;
  options.notifier = &tsw::plat::Notifier();
  options.serialDevicePresent = [](const std::string &) { return false; };
  options.boardPort = [](const std::string &,
                         tsw::plat::PortOpenFailure *why) -> std::unique_ptr<tsw::plat::SerialPort> {
    if (why)
      why->reason = tsw::plat::PortFailure::kAbsent;
    return nullptr;
  };
  options.started = [kBusyStep](tsw::tswApp &app) {
    app.MainFrame()->Action(tsw::cmd::kAssumeCorvid)->trigger();
    std::puts("busy");
    std::fflush(stdout);
    for (;;)
      std::this_thread::sleep_for(kBusyStep);
  };
  return tsw::RunTsw(argc, argv, options);
}
