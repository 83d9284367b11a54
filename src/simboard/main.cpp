// tsw_simboard: a board without hardware for trying the IDE and for its
// tests. The program downloaded to it runs on the Z180 simulator; the IDE
// reaches it over TCP/IP on 127.0.0.1 as it reaches a board.
//
//   tsw_simboard [--pass PHRASE] [--port N] [--kernel FILE]
//                [--cut-download BYTES] [--discovery-ports REQUEST,REPLY]
//                [--serial] [--help]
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
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/number_text.h"
#include "platform/readfile.h"
#include "simboard/serial_board.h"
#include "simboard/tcp_board.h"

namespace {

constexpr char kUsage[] = "usage: tsw_simboard [--pass PHRASE] [--port N] [--kernel FILE] [--cut-download BYTES]\n"
                          "                    [--discovery-ports REQUEST,REPLY] [--serial] [--help]\n";
constexpr int kUsageStatus = 2;
constexpr int64_t kHighestPort = 65535;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

struct CommandLine {
  tsw::simboard::BoardOptions options;
  std::string kernelImage;
  bool serial = false;
  bool help = false;
  // Why the line was refused; empty when it was not.
  std::string fault;
};

std::optional<uint16_t> PortNumber(std::string_view text) {
  const std::optional<int64_t> n = tsw::plat::ParseWholeNumber(text, 0, kHighestPort);
  return n ? std::optional<uint16_t>(uint16_t(*n)) : std::nullopt;
}

// REQUEST or REQUEST,REPLY.
bool ReadDiscoveryPorts(std::string_view text, tsw::simboard::BoardOptions &options) {
  const size_t comma = text.find(',');
  const std::optional<uint16_t> request = PortNumber(text.substr(0, comma));
  const std::optional<uint16_t> reply =
      comma == std::string_view::npos ? options.discoveryReplyPort : PortNumber(text.substr(comma + 1));
  if (!request || !reply)
    return false;
  options.discoveryPort = *request;
  options.discoveryReplyPort = *reply;
  return true;
}

// The options that take a value, and what the value must be.
struct ValueOption {
  std::string_view flag;
  const char *expected;
  bool (*take)(std::string_view value, CommandLine &line);
};
constexpr ValueOption kValueOptions[] = {
    {"--pass", "a pass phrase",
     [](std::string_view value, CommandLine &line) {
       line.options.passPhrase = value;
       return true;
     }},
    {"--kernel", "a file",
     [](std::string_view value, CommandLine &line) {
       line.kernelImage = value;
       return !value.empty();
     }},
    {"--port", "a port number from 0 to 65535",
     [](std::string_view value, CommandLine &line) {
       const std::optional<uint16_t> port = PortNumber(value);
       line.options.port = port.value_or(0);
       return port.has_value();
     }},
    {"--discovery-ports", "REQUEST,REPLY port numbers",
     [](std::string_view value, CommandLine &line) { return ReadDiscoveryPorts(value, line.options); }},
    {"--cut-download", "a byte count",
     [](std::string_view value, CommandLine &line) {
       const std::optional<int64_t> bytes = tsw::plat::ParseWholeNumber(value, 0, UINT32_MAX);
       line.options.cutDownloadAfter = uint32_t(bytes.value_or(0));
       return bytes.has_value();
     }},
};

CommandLine ReadCommandLine(int argc, char **argv) {
  CommandLine line;
  for (int i = 1; i < argc && line.fault.empty() && !line.help; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      line.help = true;
      continue;
    }
    if (flag == "--serial") {
      line.serial = true;
      continue;
    }
    const ValueOption *option = nullptr;
    for (const ValueOption &candidate : kValueOptions)
      if (candidate.flag == flag)
        option = &candidate;
    if (!option)
      line.fault = "unknown option '" + std::string(flag) + "'";
    else if (i + 1 >= argc)
      line.fault = std::string(flag) + " needs " + option->expected;
    else if (const std::string_view value = argv[++i]; !option->take(value, line))
      line.fault = std::string(flag) + " needs " + option->expected + ", not '" + std::string(value) + "'";
  }
  return line;
}

// The kernel's image is read as the IDE reads the images a compile wrote:
// only a regular file of a sane size, never waiting on what stands in its
// place (a pipe would hold the board before it listens, deaf to Ctrl+C).
std::optional<std::vector<uint8_t>> ReadKernelImage(const std::string &path) {
  const tsw::plat::FileText file = tsw::plat::ReadWholeFile(path, tsw::plat::kLargestDocument);
  const char *reason = nullptr;
  switch (file.fault) {
  case tsw::plat::ReadFault::kNone: return std::vector<uint8_t>(file.text.begin(), file.text.end());
  case tsw::plat::ReadFault::kMissing: reason = "there is no such file"; break;
  case tsw::plat::ReadFault::kNotRegular: reason = "it is not a regular file"; break;
  case tsw::plat::ReadFault::kTooLarge: reason = "the file is too large"; break;
  case tsw::plat::ReadFault::kUnreadable: reason = "the file cannot be read"; break;
  }
  std::fprintf(stderr, "tsw_simboard: cannot read the kernel '%s': %s\n", path.c_str(), reason);
  return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  // The board ends as the user stops it, in good order, from its first
  // moment on: the simulator goes with it.
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  const CommandLine line = ReadCommandLine(argc, argv);
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!line.fault.empty()) {
    std::fprintf(stderr, "tsw_simboard: %s\n%s", line.fault.c_str(), kUsage);
    return kUsageStatus;
  }
  std::optional<std::vector<uint8_t>> kernelImage;
  if (!line.kernelImage.empty() && !(kernelImage = ReadKernelImage(line.kernelImage)))
    return 1;
  try {
    tsw::simboard::Sz80Console cpu;
    tsw::simboard::SimKernel kernel(cpu);
    if (kernelImage)
      kernel.Load(*kernelImage);
    tsw::simboard::TcpBoard board(kernel, line.options);
    std::printf("127.0.0.1 %u\n", unsigned(board.Port()));
    std::optional<tsw::simboard::SerialBoard> serialLine;
    if (line.serial) {
      serialLine.emplace(kernel);
      board.AlsoServe(*serialLine);
      std::printf("%s\n", serialLine->DevicePath().c_str());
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
