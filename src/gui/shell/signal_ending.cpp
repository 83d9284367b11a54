#include "gui/shell/signal_ending.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

namespace tsw {
namespace {

// What the watch thread reads: a signal came, or the object goes.
constexpr char kSignalByte = 1, kStopByte = 0;
constexpr int kWaitForEver = -1;

// Where the handler writes; one ending at a time.
volatile sig_atomic_t signalPipe = -1;
volatile sig_atomic_t watchPipe = -1;

void WriteSignalByte(int) {
  const int saved = errno;
  const char byte = kSignalByte;
  [[maybe_unused]] ssize_t written = ::write(signalPipe, &byte, 1);
  written = ::write(watchPipe, &byte, 1);
  errno = saved;
}

using Clock = std::chrono::steady_clock;

// The next byte for the watch thread, waited for at most `timeout`
// milliseconds (for ever when negative); none when none came, also when a
// signal cut the wait short.
std::optional<char> NextByte(int fd, int timeout) {
  pollfd waiting{fd, POLLIN, 0};
  if (::poll(&waiting, 1, timeout) <= 0)
    return std::nullopt;
  char byte = 0;
  return ::read(fd, &byte, 1) == 1 ? std::optional<char>(byte) : std::nullopt;
}

// Whether the stop byte came before `until`; more signals change nothing.
bool StoppedBefore(int fd, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0)
      return false;
    if (NextByte(fd, int(left.count())) == kStopByte)
      return true;
  }
}

} // namespace

SignalEnding::SignalEnding(std::function<void()> end, std::function<void()> lastResort)
    : end_(std::move(end)), lastResort_(std::move(lastResort)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  if (::pipe2(watchPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  signalPipe = pipe_[1];
  watchPipe = watchPipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[16];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    // A signal again while the end runs (it may wait on the board with the
    // event loop turning) finds it under way.
    std::unique_lock writing(writing_, std::try_to_lock);
    if (!writing.owns_lock() || begun_)
      return;
    end_();
    begun_ = true;
  });
  watcher_ = std::thread([this] { Watch(); });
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
  watchPipe = -1;
  const char stop = kStopByte;
  [[maybe_unused]] const ssize_t written = ::write(watchPipe_[1], &stop, 1);
  watcher_.join();
  notifier_.reset();
  for (int fd : {pipe_[0], pipe_[1], watchPipe_[0], watchPipe_[1]})
    ::close(fd);
}

// Nothing the watch thread does touches the interface: it only waits, and
// at the last runs `lastResort`, whose writing the mutex keeps apart from
// the event loop's.
void SignalEnding::Watch() {
  std::optional<char> byte;
  while (!byte)
    byte = NextByte(watchPipe_[0], kWaitForEver);
  if (*byte == kStopByte)
    return;
  const Clock::time_point signalled = Clock::now();
  // The event loop ends the program, unless its thread does not come to it.
  if (StoppedBefore(watchPipe_[0], signalled + kEndingGrace))
    return;
  if (writing_.try_lock_until(signalled + kEndingBound)) {
    if (!begun_)
      lastResort_();
    const bool begun = begun_;
    writing_.unlock();
    // What the end wrote is kept; it may still close the program itself.
    if (begun && StoppedBefore(watchPipe_[0], signalled + kEndingBound))
      return;
  }
  ::_exit(0);
}

} // namespace tsw
