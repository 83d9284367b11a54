#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tsw {

// Ends the program on SIGTERM and SIGHUP (a logout, a shutdown, a closed
// terminal) through `end`, run on the event loop: the handler only writes a
// byte to a pipe that a socket notifier reads, since nothing else is safe
// inside a signal handler. Lives no longer than the event loop it serves.
class SignalEnding {
public:
  explicit SignalEnding(std::function<void()> end);
  ~SignalEnding();
  SignalEnding(const SignalEnding &) = delete;
  SignalEnding &operator=(const SignalEnding &) = delete;

private:
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction formerTerm_ = {}, formerHangUp_ = {};
};

} // namespace tsw
