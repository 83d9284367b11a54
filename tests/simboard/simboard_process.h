#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/buildbin.h"

namespace tsw::testing {

// The exit status of `pid` once it ended within `limit` (-1 when a
// signal ended it); none when it still runs.
inline std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// The simulated board as a user starts it: its own process, on a free
// port of 127.0.0.1, with a pass phrase.
class SimulatedBoardProcess {
public:
  // `options`: more of the tool's options (--kernel FILE, --cut-download N,
  // --discovery-ports REQUEST,REPLY).
  explicit SimulatedBoardProcess(const std::string &passPhrase, std::vector<std::string> options = {}) {
    int out[2];
    if (::pipe(out) != 0)
      return;
    const std::string tool = BuildBin() + "/tsw_simboard";
    // No discovery unless asked: boards of tests running side by side would
    // compete for its port.
    std::vector<std::string> args = {tool, "--pass", passPhrase, "--discovery-ports", "0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // The board serves until it is stopped: it goes with the test that
      // started it, however that ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent)
        ::_exit(1);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execv(tool.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::FILE *lines = ::fdopen(out[0], "r");
    char address[32] = {};
    unsigned port = 0;
    if (lines && std::fscanf(lines, "%31s %u", address, &port) == 2)
      port_ = uint16_t(port);
    char device[256] = {};
    if (lines && std::find(options.begin(), options.end(), "--serial") != options.end() &&
        std::fscanf(lines, "%255s", device) == 1)
      serialDevice_ = device;
    if (lines)
      std::fclose(lines);
  }
  ~SimulatedBoardProcess() { Kill(); }
  void Kill() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Ctrl+C, as the user stops the board: its exit status once it ended
  // within `limit`, else none (it is killed then).
  std::optional<int> Interrupt(std::chrono::milliseconds limit) { return Stop(SIGINT, limit); }
  // The board stopped by `signal` (SIGINT, SIGTERM): as Interrupt.
  std::optional<int> Stop(int signal, std::chrono::milliseconds limit) {
    if (pid_ <= 0)
      return std::nullopt;
    ::kill(pid_, signal);
    const std::optional<int> status = WaitForExit(pid_, limit);
    if (!status)
      Kill();
    pid_ = -1;
    return status;
  }
  uint16_t Port() const { return port_; }
  // The pseudo-terminal of the serial link, when the board was started
  // with --serial.
  const std::string &SerialDevice() const { return serialDevice_; }

private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string serialDevice_;
};

} // namespace tsw::testing
