#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simboard/serial_board.h"
#include "simboard/sim_kernel.h"

namespace tsw::simboard {

struct BoardOptions {
  std::string passPhrase;
  uint16_t port = 0; // 0: any free port
  // A host that connected and has not logged in within this long gives way
  // to the next connection that waits: a connection that stays silent, or
  // stops half-way through a message, cannot lock the IDE out. With no one
  // waiting, a user slow at typing the pass phrase keeps the board.
  std::chrono::milliseconds loginLimit{10'000};
  // A host that logged in and then sent nothing for this long gives way as
  // well: a live IDE sends at least a keep-alive every few seconds while it
  // debugs, also while one of its dialogs is open, so only a dead one goes
  // silent for this long. With no one waiting it keeps the board.
  std::chrono::milliseconds silenceLimit{30'000};
  // The board's clock; tests give one of their own.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
  std::string name = "simulated board";
  // Discovery requests from this machine are answered at this port (0: not
  // at all), the replies sent to the asker's address at the reply port.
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
  // The serial link is served as well, on the same board.
  void AlsoServe(SerialBoard &serial) { serial_ = &serial; }
  // One turn of serving: what came from the host, the discovery and the
  // serial line is answered, and a running program runs on a slice. A turn
  // with nothing to do waits a little for something to come.
  void ServeTurn();

private:
  struct Message {
    uint16_t type = 0;
    uint16_t sequence = 0;
    std::vector<uint8_t> payload;
  };
  void Accept();
  // The connected host gives way to a connection waiting behind it: it has
  // not logged in within the login limit, or has been silent for longer
  // than the silence limit since.
  bool GivesWay(std::chrono::steady_clock::time_point now) const;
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
  std::chrono::steady_clock::time_point acceptedAt_;
  // When the connected host last sent anything.
  std::chrono::steady_clock::time_point heardAt_;
  std::array<uint8_t, 26> challenge_{};
  std::vector<uint8_t> in_;
  std::vector<uint8_t> image_;
  uint32_t sinceStatus_ = 0;
};

} // namespace tsw::simboard
