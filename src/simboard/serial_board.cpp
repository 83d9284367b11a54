#include "simboard/serial_board.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

#include "foundation/addr24.h"

namespace tsw::simboard {
namespace {

constexpr int kWriteWaitMs = 1000;
constexpr uint16_t kPageSize = 256;

uint32_t NowMs() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The host names an address in the extended-memory window (from E000h, as
// the kernel's directory gives it) by its segment and an offset into the
// window's first page: a window address at F980h comes as E980h in segment
// 1, which the board's MMU adds up to the physical address. Below the
// window the segment does not count.
uint32_t Physical(uint32_t packed) { return Addr24ToPhysical(Addr24FromLong(packed)); }

} // namespace

SerialBoard::SerialBoard(SimKernel &kernel) : kernel_(kernel) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  path_ = ::ptsname(master_);
  slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0)
    throw std::runtime_error("cannot open " + path_);
  // The bytes of the link pass unchanged until the host sets its own modes.
  ::cfmakeraw(&raw);
  ::tcsetattr(slave_, TCSANOW, &raw);
  frames_.readMemory = [this](uint32_t packed, unsigned count) { return Read(Physical(packed), uint16_t(count)); };
  frames_.writeMemory = [this](uint32_t packed, const std::vector<uint8_t> &bytes) { Write(Physical(packed), bytes); };
  frames_.statusSource = [this] {
    return kernel_.Status([this](uint16_t address, uint16_t count) { return Read(address, count); });
  };
}

void SerialBoard::Flush() {
  if (!pending_.empty())
    kernel_.WriteLines(pending_);
  pending_.clear();
}

std::vector<uint8_t> SerialBoard::Read(uint32_t physical, uint16_t count) {
  Flush();
  if (kernel_.Running()) {
    pages_.clear();
    return kernel_.ReadMemory(physical, count);
  }
  std::vector<uint8_t> bytes;
  for (uint32_t at = physical; at < physical + count;) {
    const uint32_t page = at & ~(kPageSize - 1);
    auto cached = pages_.find(page);
    if (cached == pages_.end())
      cached = pages_.emplace(page, kernel_.ReadMemory(page, kPageSize)).first;
    const uint32_t end = std::min<uint32_t>(physical + count, page + kPageSize);
    bytes.insert(bytes.end(), cached->second.begin() + (at - page), cached->second.begin() + (end - page));
    at = end;
  }
  return bytes;
}

void SerialBoard::Write(uint32_t physical, const std::vector<uint8_t> &bytes) {
  // While the program stands, writes wait and go with the next thing the
  // simulator must do; pages read meanwhile come from what was kept.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t at = physical + uint32_t(i);
    if (auto cached = pages_.find(at & ~(kPageSize - 1)); cached != pages_.end())
      cached->second[at & (kPageSize - 1)] = bytes[i];
  }
  const std::vector<std::string> lines = Sz80Console::WriteLines(physical, bytes);
  pending_.insert(pending_.end(), lines.begin(), lines.end());
  if (kernel_.Running() || kernel_.RequestsIn(physical, bytes).Any()) {
    Flush();
    pages_.clear();
    kernel_.HostWrote(physical, bytes);
  }
}

SerialBoard::~SerialBoard() {
  if (slave_ >= 0)
    ::close(slave_);
  if (master_ >= 0)
    ::close(master_);
}

bool SerialBoard::MidFrame() const { return frames_.MidFrame(NowMs()); }

void SerialBoard::Service() {
  uint8_t buffer[512];
  const ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got <= 0)
    return;
  std::vector<uint8_t> answer;
  for (ssize_t i = 0; i < got; ++i)
    frames_.Feed(buffer[i], NowMs(), answer);
  for (size_t done = 0; done < answer.size();) {
    const ssize_t n = ::write(master_, answer.data() + done, answer.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    // A host that reads nothing for this long has gone; its answer is lost.
    pollfd p{master_, POLLOUT, 0};
    if (::poll(&p, 1, kWriteWaitMs) <= 0)
      break;
  }
}

} // namespace tsw::simboard
