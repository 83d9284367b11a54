#pragma once

#include <cstdint>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tsw::testing {

// A datagram port on 127.0.0.1 that nothing uses (or, kept, one that is
// taken).
class UdpPort {
public:
  UdpPort() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~UdpPort() { Release(); }
  void Release() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }
  uint16_t port = 0;

private:
  int fd_ = -1;
};

} // namespace tsw::testing
