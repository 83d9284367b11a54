#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simboard/serial_board.h"
#include "simboard/sim_kernel.h"

namespace tsw::simboard {

struct BoardOptions {
  std::string passPhrase;
  uint16_t port = 0; // 0: any free port
  // The board ends when no host has been connected for this long.
  std::chrono::milliseconds idleLimit{60'000};
  std::string name = "simulated board";
  // Discovery requests are answered on 127.0.0.1 at this port (0: not at
  // all), the replies sent to the asker's address at the reply port.
  uint16_t discoveryPort = 4242;
  uint16_t discoveryReplyPort = 4243;
  // A fault for the tests: the first download breaks off once this many
  // bytes came (0: never).
  uint32_t cutDownloadAfter = 0;
};

// The board's side of the TCP/IP link on 127.0.0.1: the MD5 login, memory,
// the download with its credit, run control, breakpoints, watches and the
// events of the running program. One host at a time.
class TcpBoard {
public:
  TcpBoard(SimKernel &kernel, BoardOptions options);
  ~TcpBoard();
  TcpBoard(const TcpBoard &) = delete;
  TcpBoard &operator=(const TcpBoard &) = delete;

  uint16_t Port() const { return port_; }
  // The serial link is served as well, on the same board; a host that sent
  // nothing there for the idle limit counts as gone.
  void AlsoServe(SerialBoard &serial) { serial_ = &serial; }
  // Serves until the idle limit passes with no host connected.
  void Serve();

private:
  struct Message {
    uint16_t type = 0;
    uint16_t sequence = 0;
    std::vector<uint8_t> payload;
  };
  void Accept();
  void AnswerDiscovery();
  void Drop();
  bool ReadMessages();
  void Handle(const Message &m);
  // A reply carries its request's sequence number; what the board sends of
  // its own accord carries the board's count.
  void Send(uint16_t type, const std::vector<uint8_t> &payload, std::optional<uint16_t> answering = {});
  void SendEvent(const BoardEvent &event);
  void Download(const std::vector<uint8_t> &payload);
  std::vector<uint8_t> KernelVariableMessage();

  SimKernel &kernel_;
  SerialBoard *serial_ = nullptr;
  BoardOptions options_;
  int listen_ = -1;
  int client_ = -1;
  int discovery_ = -1;
  bool loaded_ = false;
  uint16_t port_ = 0;
  uint16_t sequence_ = 0;
  bool loggedIn_ = false;
  std::array<uint8_t, 26> challenge_{};
  std::vector<uint8_t> in_;
  std::vector<uint8_t> image_;
  uint32_t sinceStatus_ = 0;
};

} // namespace tsw::simboard
