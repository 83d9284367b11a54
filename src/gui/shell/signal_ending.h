#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace tsw {

// Ends the program on SIGTERM and SIGHUP (a logout, a shutdown, a closed
// terminal) through `end`, run on the event loop: the handler only writes a
// byte to a pipe that a socket notifier reads, since nothing else is safe
// inside a signal handler. Lives no longer than the event loop it serves.
//
// The end comes within a few seconds whatever the interface's thread is
// doing: a watch thread hears the signal too. When the event loop has not
// begun the end by `kEndingGrace` (its thread is busy), the watch thread
// runs `lastResort` (it writes what must be kept) and ends the process;
// when the end began but the program is still there `kEndingBound` later,
// it ends the process with what `end` wrote.
class SignalEnding {
public:
  static constexpr std::chrono::seconds kEndingGrace{2};
  static constexpr std::chrono::seconds kEndingBound{8};

  SignalEnding(std::function<void()> end, std::function<void()> lastResort);
  ~SignalEnding();
  SignalEnding(const SignalEnding &) = delete;
  SignalEnding &operator=(const SignalEnding &) = delete;

private:
  void Watch();

  int pipe_[2] = {-1, -1};
  int watchPipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction formerTerm_ = {}, formerHangUp_ = {};
  std::function<void()> end_, lastResort_;
  // Held while `end` or `lastResort` writes, so that the two never write at
  // once; `begun_` is set once `end` has run.
  std::timed_mutex writing_;
  bool begun_ = false;
  std::thread watcher_;
};

} // namespace tsw
