/*
 * Finds the serial devices of this machine, turns a port setting into a device path, and drives an
 * opened terminal device through the SerialPort interface. SerialDevices lists the device folder
 * once. It then walks the families in table order and, for each, keeps only names made of the
 * prefix and digits, sorted by that number. OpenTermiosPort opens the device without waiting,
 * takes it exclusively and locks it, then hands the descriptor to a TermiosPort. The port keeps
 * I/O failures and the kernel's line-error counters, and TakeErrors hands both out as one flag
 * word.
 */
#include "platform/serialport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tsw::plat {

namespace {

struct DeviceFamily {
  const char *prefix;
  // Built-in ports exist as device nodes whether or not a UART is there;
  // /sys tells the ones with one.
  bool askSysForUart;
};
// Family order sets port order: every ttyS device comes before any ttyUSB, and those before any
// ttyACM, whatever their numbers.
constexpr DeviceFamily kDeviceFamilies[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};
// The port type /sys gives a built-in port without a UART behind it.
constexpr const char *kNoUart = "0";

// Nothing when the name lacks the prefix, has nothing after it, or has a non-digit after it.
// "ttyS" and "ttyS1a" give nothing; "ttyUSB12" with prefix "ttyUSB" gives 12.
std::optional<unsigned> NumberAfter(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
    return std::nullopt;
  unsigned number = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9')
      return std::nullopt;
    number = number * 10 + unsigned(c - '0');
  }
  return number;
}

// Reads the first word of the port's type file; the port counts as having a UART unless that word
// is exactly the no-UART type.
bool HasUart(const std::string &sysTtyDir, const std::string &name) {
  std::ifstream type(sysTtyDir + "/" + name + "/type");
  std::string text;
  // No word from /sys: the port is listed, and opening it tells.
  if (!(type >> text))
    return true;
  return text != kNoUart;
}

} // namespace

std::vector<std::string> SerialDevices(const std::string &devDir, const std::string &sysTtyDir) {
  std::vector<std::string> names;
  std::error_code error;
  // A missing or unreadable device folder sets `error` instead of throwing, so the list comes out
  // empty.
  for (const auto &entry : std::filesystem::directory_iterator(devDir, error))
    names.push_back(entry.path().filename().string());
  std::vector<std::string> devices;
  for (const DeviceFamily &family : kDeviceFamilies) {
    std::vector<std::pair<unsigned, std::string>> found;
    for (const std::string &name : names)
      if (std::optional<unsigned> number = NumberAfter(name, family.prefix))
        if (!family.askSysForUart || HasUart(sysTtyDir, name))
          found.emplace_back(*number, name);
    // Pairs sort by number first, so ttyS10 follows ttyS9 rather than ttyS1.
    std::sort(found.begin(), found.end());
    for (const auto &[number, name] : found)
      devices.push_back(devDir + "/" + name);
  }
  return devices;
}

std::string SerialDevicePath(const std::string &setting, uint16_t port, const std::vector<std::string> &devices) {
  // Port 0 is taken as port 1: both give index 0.
  const size_t index = port > 0 ? size_t(port - 1) : 0;
  if (setting.empty())
    return index < devices.size() ? devices[index] : "/dev/ttyS" + std::to_string(index);
  // Only the first %d is replaced: "/dev/pts/%d" for port 5 gives "/dev/pts/4".
  size_t at = setting.find("%d");
  if (at == std::string::npos)
    return setting;
  return setting.substr(0, at) + std::to_string(index) + setting.substr(at + 2);
}

std::string SerialDevicePath(const std::string &setting, uint16_t port) {
  // The devices are listed only for an empty setting, the one case that looks at them.
  return SerialDevicePath(setting, port, setting.empty() ? SerialDevices() : std::vector<std::string>{});
}

namespace {

// Only these rates map to a termios speed; any other gives B0, which Configure refuses.
speed_t SpeedFor(uint32_t baud) {
  switch (baud) {
  case 1200: return B1200;
  case 2400: return B2400;
  case 4800: return B4800;
  case 9600: return B9600;
  case 19200: return B19200;
  case 38400: return B38400;
  case 57600: return B57600;
  case 115200: return B115200;
  case 230400: return B230400;
  case 460800: return B460800;
  default: return B0;
  }
}

class TermiosPort : public SerialPort {
public:
  // Takes the descriptor, which Close or the destructor closes. The first counter snapshot is the
  // baseline, so only errors after the open are reported; without the counters no line errors are
  // reported at all.
  explicit TermiosPort(int fd) : fd_(fd) {
    serial_icounter_struct counts{};
    haveCounters_ = ioctl(fd_, TIOCGICOUNT, &counts) == 0;
    if (haveCounters_)
      counts_ = counts;
  }
  ~TermiosPort() override { Close(); }

  bool Configure(const SerialLineSettings &s) override {
    speed_t speed = SpeedFor(s.baud);
    termios t{};
    // A closed port, an unknown rate or a device that is no terminal fails before any setting
    // changes.
    if (fd_ < 0 || speed == B0 || tcgetattr(fd_, &t) != 0)
      return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    // Any nonzero setting, 1 or 2, gives two stop bits.
    if (s.stopBits != 0)
      t.c_cflag |= CSTOPB;
    if (s.rtsFlow)
      t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    // VMIN and VTIME of 0 make a read return at once with whatever waits.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0 || tcsetattr(fd_, TCSANOW, &t) != 0)
      return false;
    // DTR is set only after the settings took; its result is not checked, so a device without
    // modem lines still configures.
    SetDtr(s.dtr);
    return true;
  }

  long Write(const uint8_t *data, size_t count) override {
    ssize_t n = ::write(fd_, data, count);
    if (n >= 0)
      return long(n);
    // A full buffer or an interrupted call means nothing was taken, not a failure.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
      return 0;
    // Kept for the next TakeErrors, which reports it as kPortIoFailure.
    failed_ = true;
    return -1;
  }

  long Read(uint8_t *out, size_t count) override {
    ssize_t n = ::read(fd_, out, count);
    if (n > 0)
      return long(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return 0;
    if (n < 0) {
      failed_ = true;
      return -1;
    }
    // With no minimum count a terminal reads 0 both when nothing waits and
    // once the line is hung up; only the poll tells the two apart.
    pollfd p{fd_, POLLIN, 0};
    // A timeout of 0 makes this poll look without waiting.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
      failed_ = true;
    return 0;
  }

  bool WaitReadable(uint32_t ms) override {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, int(ms));
    if (r <= 0)
      return false;
    // A hang-up counts as readable, so a waiting caller wakes and finds the failure in TakeErrors.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      failed_ = true;
      return true;
    }
    return (p.revents & POLLIN) != 0;
  }

  size_t OutputQueued() override {
    int n = 0;
    // A device that cannot tell reads as nothing queued.
    if (ioctl(fd_, TIOCOUTQ, &n) != 0)
      return 0;
    return size_t(n);
  }

  // Each counter is compared with the snapshot of the last call, so a flag means at least one such
  // error since then; the counts themselves are not reported.
  uint32_t TakeErrors() override {
    uint32_t flags = 0;
    if (failed_)
      flags |= kPortIoFailure;
    failed_ = false;
    serial_icounter_struct now{};
    if (haveCounters_ && ioctl(fd_, TIOCGICOUNT, &now) == 0) {
      if (now.buf_overrun != counts_.buf_overrun)
        flags |= kPortRxOverflow;
      if (now.overrun != counts_.overrun)
        flags |= kPortOverrun;
      if (now.parity != counts_.parity)
        flags |= kPortParity;
      if (now.frame != counts_.frame)
        flags |= kPortFrame;
      if (now.brk != counts_.brk)
        flags |= kPortBreak;
      counts_ = now;
    }
    return flags;
  }

  void Purge() override { tcflush(fd_, TCIOFLUSH); }

  void SetDtr(bool on) override {
    int bits = TIOCM_DTR;
    // A pseudo-terminal has no modem lines; that is not a failure.
    ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
  }

  ModemLine Dsr() override {
    int bits = 0;
    // A device without modem lines gives Unknown rather than Off.
    if (ioctl(fd_, TIOCMGET, &bits) != 0)
      return ModemLine::Unknown;
    return (bits & TIOCM_DSR) ? ModemLine::On : ModemLine::Off;
  }

  bool Close() override {
    if (fd_ < 0)
      return true;
    // The descriptor is forgotten before the close, so a second Close, or the destructor after
    // one, returns true without closing again, even when this close failed.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

private:
  int fd_;
  bool failed_ = false;
  bool haveCounters_ = false;
  serial_icounter_struct counts_{};
};

} // namespace

namespace {

// Sorts an errno from open, ioctl or flock into the reasons a caller reports; a code not listed
// keeps reason kOther with the system's message.
PortOpenFailure FailureOf(const std::string &path, int error) {
  PortOpenFailure failure;
  switch (error) {
  case ENOENT:
  case ENODEV:
  case ENXIO:
  case EIO: failure.reason = PortFailure::kAbsent; break;
  case EACCES:
  case EPERM: {
    failure.reason = PortFailure::kPermission;
    struct stat st {};
    // The group stays empty unless the device can still be stat'ed and its group id has a name.
    if (::stat(path.c_str(), &st) == 0)
      if (const group *owner = ::getgrgid(st.st_gid))
        failure.group = owner->gr_name;
    break;
  }
  case EBUSY:
  case EWOULDBLOCK: failure.reason = PortFailure::kBusy; break;
  default: failure.detail = std::strerror(error); break;
  }
  return failure;
}

} // namespace

std::unique_ptr<SerialPort> OpenTermiosPort(const std::string &path, PortOpenFailure *why) {
  // O_NONBLOCK keeps the open from waiting, and O_NOCTTY keeps the device from becoming this
  // process's controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (why)
      *why = FailureOf(path, errno);
    return nullptr;
  }
  // TIOCEXCL keeps other users out but not root; the lock keeps out every
  // other open of the device by this system.
  if (ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The lock does not wait: a device already locked fails with EWOULDBLOCK, which FailureOf
    // calls busy, and the descriptor is closed before returning.
    if (why)
      *why = FailureOf(path, errno);
    ::close(fd);
    return nullptr;
  }
  // The port now owns the descriptor.
  return std::make_unique<TermiosPort>(fd);
}

} // namespace tsw::plat
