// Throughput of the two links against their fakes: the serial link through
// a pseudo-terminal whose kernel paces 115200 baud, and a download to the
// loopback board. Each transfer is read back and compared: one that differs
// prints an ERROR line instead of its figures, and the exit code is 1.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compcore/link/linkreset.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/targetmem.h"
#include "compcore/link/tc/binimage.h"
#include "compcore/link/tc/serial.h"
#include "compcore/link/tcs/download.h"
#include "compcore/link/tcs/tcplink.h"
#include "fakes/fake_board.h"
#include "fakes/fake_host.h"
#include "fakes/pty_kernel.h"
#include "foundation/mstimer.h"
#include "foundation/reset.h"
#include "foundation/xerr.h"

namespace {

using namespace tsw;
using namespace tsw::testing;

// 256 KiB: 1024 frames of 256 bytes written, then read back in pieces of 255.
constexpr uint32_t kImageSize = 256 * 1024;
constexpr uint32_t kBaud = 115200;
// Each byte is taken as ten bits on the line, so 115200 baud gives 11520 bytes a second; the
// percentages printed divide the bytes moved by this rate times the seconds taken.
constexpr double kBytesPerSecond = kBaud / 10.0;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Because of the i >> 9 term, bytes 512 apart differ (i = 0 gives 0, i = 512 gives 1), so a block
// landing at the wrong address reads back as different bytes.
std::vector<uint8_t> Image() {
  std::vector<uint8_t> image(kImageSize);
  for (uint32_t i = 0; i < kImageSize; ++i)
    image[i] = uint8_t(i * 131 + (i >> 9));
  return image;
}

bool SerialBench() {
  ResetLinkModules();
  PtyKernel pty(kBaud);
  RecordingHost host;
  CurrentLinkSettings.portDevice = pty.SlavePath();
  OpenSerialPort();
  std::vector<uint8_t> image = Image();
  // 256-byte frames into the extended window, 64 KiB per segment step.
  auto start = std::chrono::steady_clock::now();
  for (uint32_t at = 0; at < kImageSize; at += 256)
    WriteTargetMemory(256, PhysicalToAddr24(0x40000 + at), image.data() + at);
  double writeSeconds = Seconds(start);
  std::vector<uint8_t> back(kImageSize);
  start = std::chrono::steady_clock::now();
  // Reads go in pieces of 255, not 256, so the two directions use different frame sizes.
  for (uint32_t at = 0; at < kImageSize; at += 255) {
    // The clamp keeps the last read inside `back`: 262144 = 1028 * 255 + 4, so the final piece is
    // 4 bytes.
    uint32_t n = std::min<uint32_t>(255, kImageSize - at);
    ReadTargetMemory(n, PhysicalToAddr24(0x40000 + at), back.data() + at);
  }
  double readSeconds = Seconds(start);
  // Vector equality checks the size and every byte, so one wrong byte anywhere fails the bench.
  bool same = back == image;
  if (same)
    std::printf("serial, pty kernel at %u baud: 256 KiB written in %.2f s (%.1f %% of the line rate), "
                "read back in %.2f s (%.1f %%), identical; goal >= 95 %%\n",
                kBaud, writeSeconds, 100.0 * kImageSize / (writeSeconds * kBytesPerSecond), readSeconds,
                100.0 * kImageSize / (readSeconds * kBytesPerSecond));
  else
    std::printf("serial, pty kernel at %u baud: ERROR: the 256 KiB read back differ from those written\n", kBaud);
  // Resetting again leaves the link modules reset for the download bench that follows.
  ResetLinkModules();
  return same;
}

bool DownloadBench() {
  ResetLinkModules();
  FakeBoard board;
  board.passPhrase.reset();
  RecordingHost host;
  host.includeBios = false;
  CurrentLinkSettings.useTcp = 1;
  CurrentLinkSettings.netAddress = FakeBoard::Loopback();
  std::strcpy(CurrentLinkSettings.netAddressText, "127.0.0.1");
  CurrentLinkSettings.tcpPort = board.Port();
  std::string dir = "/tmp/tsw-bench-XXXXXX";
  // mkdtemp fills in the XXXXXX in place inside dir's buffer, and returns null with errno set when
  // it fails.
  if (!mkdtemp(dir.data())) {
    std::printf("TCP/IP download: ERROR: no directory for the program: %s\n", std::strerror(errno));
    return false;
  }
  std::string program = dir + "/bench.c";
  std::vector<uint8_t> image = Image();
  CreateBinImageFile(program.c_str());
  // The image is written at offset 0 of the bin image file just created.
  WriteBinImageAt(kImageSize, 0, image.data());
  ConnectTcp();
  auto start = std::chrono::steady_clock::now();
  DownloadProgramTcp();
  double seconds = Seconds(start);
  bool same = board.Downloaded() == image;
  if (same)
    std::printf("TCP/IP download of 256 KiB to the loopback board: %.3f s, identical; goal < 0.5 s\n", seconds);
  else
    std::printf("TCP/IP download of 256 KiB to the loopback board: ERROR: the board holds other bytes\n");
  DisconnectTcp();
  // The bin file goes first, because removing the directory succeeds only once it is empty.
  std::remove((dir + "/bench.bin").c_str());
  std::remove(dir.c_str());
  ResetLinkModules();
  return same;
}

} // namespace

int main() {
  tsw::ResetFoundation();
  tsw::ToolHelpTimer = 1;
  try {
    bool ok = SerialBench();
    // DownloadBench() comes first in the && so it still runs when the serial bench has already
    // failed.
    ok = DownloadBench() && ok;
    return ok ? 0 : 1;
  } catch (const tsw::xErr &e) {
    std::printf("ERROR: message %u (%s, line %u)\n", e.Message(), e.Module(), e.Line());
    return 1;
  }
}
