#include "gui/shell/signal_ending.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tsw {
namespace {

// Where the handler writes; one ending at a time.
volatile sig_atomic_t signalPipe = -1;

void WriteSignalByte(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
  errno = saved;
}

} // namespace

SignalEnding::SignalEnding(std::function<void()> end) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  signalPipe = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, end = std::move(end)] {
    char bytes[16];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    end();
  });
  struct sigaction action = {};
  action.sa_handler = WriteSignalByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &formerTerm_);
  ::sigaction(SIGHUP, &action, &formerHangUp_);
}

SignalEnding::~SignalEnding() {
  if (pipe_[0] < 0)
    return;
  ::sigaction(SIGTERM, &formerTerm_, nullptr);
  ::sigaction(SIGHUP, &formerHangUp_, nullptr);
  signalPipe = -1;
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

} // namespace tsw
