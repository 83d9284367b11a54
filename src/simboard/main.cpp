// tsw_simboard: a board without hardware for trying the IDE and for its
// tests. The program downloaded to it runs on the Z180 simulator; the IDE
// reaches it over TCP/IP on 127.0.0.1 as it reaches a board.
//
//   tsw_simboard [--pass PHRASE] [--port N] [--kernel FILE]
//                [--cut-download BYTES] [--discovery-ports REQUEST,REPLY]
//                [--serial]
//
// Discovery requests broadcast on this machine are answered (ports 4242 and
// 4243 unless given; 0 for none).
// --cut-download is a fault for the tests: the first download breaks off
// once that many bytes came.
// FILE is the kernel's image from address 0 (`tswcc -kernel SIMBIOS.C`):
// a board on the network keeps its kernel, and a download brings only the
// program. Prints "127.0.0.1 PORT" once it listens, and serves until it is
// interrupted (Ctrl+C) or terminated.
// --serial: the board also serves the serial link on a pseudo-terminal,
// whose device path it prints on a second line.
//
// The serial road in the IDE goes through the cold load of a bare board,
// which a pseudo-terminal cannot answer: the program is loaded over TCP/IP
// or by the link's writes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "simboard/serial_board.h"
#include "simboard/tcp_board.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

} // namespace

int main(int argc, char **argv) {
  tsw::simboard::BoardOptions options;
  std::string kernelImage;
  bool serial = false;
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--serial") {
      serial = true;
      --i;
    } else if (i + 1 >= argc) {
      break;
    } else if (flag == "--pass")
      options.passPhrase = argv[i + 1];
    else if (flag == "--port")
      options.port = uint16_t(std::atoi(argv[i + 1]));
    else if (flag == "--kernel")
      kernelImage = argv[i + 1];
    else if (flag == "--discovery-ports") {
      options.discoveryPort = uint16_t(std::atoi(argv[i + 1]));
      const char *reply = std::strchr(argv[i + 1], ',');
      options.discoveryReplyPort = reply ? uint16_t(std::atoi(reply + 1)) : options.discoveryReplyPort;
    } else if (flag == "--cut-download")
      options.cutDownloadAfter = uint32_t(std::atoi(argv[i + 1]));
    else {
      std::fprintf(stderr, "usage: tsw_simboard [--pass PHRASE] [--port N] [--kernel FILE] [--cut-download BYTES]\n"
                           "       [--discovery-ports REQUEST,REPLY] [--serial]\n");
      return 2;
    }
  }
  // The board ends as the user stops it, in good order: the simulator goes
  // with it.
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  try {
    tsw::simboard::Sz80Console cpu;
    tsw::simboard::SimKernel kernel(cpu);
    if (!kernelImage.empty()) {
      std::ifstream file(kernelImage, std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "tsw_simboard: cannot read %s\n", kernelImage.c_str());
        return 1;
      }
      kernel.Load(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));
    }
    tsw::simboard::TcpBoard board(kernel, options);
    std::printf("127.0.0.1 %u\n", unsigned(board.Port()));
    std::optional<tsw::simboard::SerialBoard> line;
    if (serial) {
      line.emplace(kernel);
      board.AlsoServe(*line);
      std::printf("%s\n", line->DevicePath().c_str());
    }
    std::fflush(stdout);
    while (!stopRequested)
      board.ServeTurn();
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "tsw_simboard: %s\n", failure.what());
    return 1;
  }
  return 0;
}
