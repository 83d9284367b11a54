#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>

#include <cstdio>
#include <cstdlib>

#include "gui/shell/application.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/main_window.h"
#include "platform/notify.h"

namespace {

// For scripts/screenshot.sh: with TSW_SCREENSHOT naming a PNG file, the
// started program (TSW_SCREENSHOT_SIZE "WIDTHxHEIGHT" at that size) runs
// the command TSW_SCREENSHOT_COMMAND numbers, if any, writes a picture of
// its main frame there and quits.
void TakeScreenshot(tsw::tswApp &app, const char *out) {
  tsw::cMainFrame *frame = app.MainFrame();
  if (const char *command = std::getenv("TSW_SCREENSHOT_COMMAND"))
    if (QAction *action = frame->Action(uint16_t(std::atoi(command))))
      action->trigger();
  if (const char *size = std::getenv("TSW_SCREENSHOT_SIZE")) {
    int width = 0, height = 0;
    if (std::sscanf(size, "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
      frame->showNormal();
      frame->resize(width, height);
    }
  }
  if (QMdiSubWindow *child = app.MainClient()->activeSubWindow())
    child->showMaximized();
  QApplication::processEvents();
  if (!frame->grab().save(out, "PNG"))
    std::fprintf(stderr, "tsw: cannot write %s\n", out);
  frame->close();
}

} // namespace

int main(int argc, char **argv) {
  tsw::RunOptions options;
  if (const char *out = std::getenv("TSW_SCREENSHOT")) {
    options.started = [out](tsw::tswApp &app) { TakeScreenshot(app, out); };
    // Nobody is there to answer a box, and no board is wanted: boxes go to
    // standard error, and no serial device is there.
    options.notifier = &tsw::plat::Notifier();
    options.serialDevicePresent = [](const std::string &) { return false; };
    options.boardPort = [](const std::string &,
                           tsw::plat::PortOpenFailure *why) -> std::unique_ptr<tsw::plat::SerialPort> {
      if (why)
        why->reason = tsw::plat::PortFailure::kAbsent;
      return nullptr;
    };
  }
  return tsw::RunTsw(argc, argv, options);
}
