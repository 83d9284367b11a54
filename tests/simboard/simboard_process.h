#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "support/buildbin.h"

namespace tsw::testing {

// The simulated board as a user starts it: its own process, on a free
// port of 127.0.0.1, with a pass phrase.
class SimulatedBoardProcess {
public:
  // `kernel`: the kernel's image the board starts with, none when empty.
  explicit SimulatedBoardProcess(const std::string &passPhrase, const std::string &kernel = {}) {
    int out[2];
    if (::pipe(out) != 0)
      return;
    const std::string tool = BuildBin() + "/tsw_simboard";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      if (kernel.empty())
        ::execl(tool.c_str(), tool.c_str(), "--pass", passPhrase.c_str(), "--idle", "20", static_cast<char *>(nullptr));
      else
        ::execl(tool.c_str(), tool.c_str(), "--pass", passPhrase.c_str(), "--idle", "20", "--kernel", kernel.c_str(),
                static_cast<char *>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::FILE *lines = ::fdopen(out[0], "r");
    char address[32] = {};
    unsigned port = 0;
    if (lines && std::fscanf(lines, "%31s %u", address, &port) == 2)
      port_ = uint16_t(port);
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
  uint16_t Port() const { return port_; }

private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

} // namespace tsw::testing
