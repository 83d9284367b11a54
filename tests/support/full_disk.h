#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace tsw::testing {

// Writes that take a file of this process past `room` bytes fail, as on a
// full disk (with "file too large" where a disk says "no space left on
// device"), until the object goes.
class FullDisk {
public:
  explicit FullDisk(uint64_t room = 1) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(room), saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

} // namespace tsw::testing
