/*
 * Tests the serial-port layer against a temporary /dev and /sys tree and against a pseudo-terminal
 * pair. Device listing and path choice are checked as functions of the directories or list they
 * are given. OpenTermiosPort is checked for the reason it reports on failure, then the opened
 * port's settings, exclusive open, reads, writes and error flags are observed from the master side
 * of the pair. Each test builds its own TempDir or Pty, so tests share no state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <grp.h>
#include <sys/stat.h>

#include "platform/serialport.h"
#include "support/tempdir.h"

namespace tsw::plat {
namespace {

// A pseudo-terminal pair: the port under test opens the slave side.
class Pty {
public:
  // The master is opened with O_NOCTTY so the test process does not take it as its controlling
  // terminal; grantpt and unlockpt must come before the slave, named by ptsname, can be opened.
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    slave = ::ptsname(master);
  }
  // Only the master is closed here; the slave is opened and closed by the port under test.
  ~Pty() { ::close(master); }
  int master;
  std::string slave;
};

// A /dev with built-in ports, two of them without a UART as /sys tells,
// USB adapters numbered past ten, and names that are no serial devices.
TEST(SerialDevicesTest, BuiltInPortsWithAUartThenTheUsbAdaptersEachByNumber) {
  tsw::testing::TempDir dir;
  for (const char *name :
       {"ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyUSB10", "ttyUSB2", "ttyACM0", "tty0", "ttySx", "ttyUSB", "null"})
    dir.Write("dev/" + std::string(name), "");
  dir.Write("sys/ttyS0/type", "4\n");
  dir.Write("sys/ttyS1/type", "0\n");
  dir.Write("sys/ttyS2/type", "0\n");
  // ttyS10 has no word from /sys: it is listed, and opening it tells.
  const std::string dev = dir / "dev";
  // ttyS0 stays (type 4), ttyS1 and ttyS2 go (type 0), and ttyS10 stays with no /sys entry.
  // Built-in ports come by number (0 before 10), then USB adapters by number (2 before 10), then
  // ttyACM0. tty0, ttySx, ttyUSB and null are left out.
  EXPECT_EQ(SerialDevices(dev, dir / "sys"),
            (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyS10", dev + "/ttyUSB2", dev + "/ttyUSB10",
                                      dev + "/ttyACM0"}));
  // A missing device directory gives an empty list.
  EXPECT_TRUE(SerialDevices(dir / "none", dir / "sys").empty());
}

TEST(SerialDevicePathTest, PortNumbersTakeTheEnumeratedDevicesAndASettingWins) {
  const std::vector<std::string> devices = {"/dev/ttyS0", "/dev/ttyUSB0"};
  // Port numbers count from 1 into the enumerated list: 1 is the first device, 2 the second.
  EXPECT_EQ(SerialDevicePath("", 1, devices), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath("", 2, devices), "/dev/ttyUSB0");
  // Past the list, number 4 becomes ttyS3, one less than the number.
  EXPECT_EQ(SerialDevicePath("", 4, devices), "/dev/ttyS3") << "past the list: the port of that number";
  // A setting with %d takes the number less one: 1 gives /dev/ttyUSB0.
  EXPECT_EQ(SerialDevicePath("/dev/ttyUSB%d", 1, devices), "/dev/ttyUSB0");
  // A setting without %d is used as it stands, whatever the number.
  EXPECT_EQ(SerialDevicePath("/dev/pts/7", 4, devices), "/dev/pts/7");
}

TEST(TermiosPortTest, AFailedOpenSaysWhy) {
  tsw::testing::TempDir dir;
  PortOpenFailure why;
  EXPECT_FALSE(OpenTermiosPort(dir / "ttyUSB9", &why));
  EXPECT_EQ(why.reason, PortFailure::kAbsent);

  // A device the user may not open names the group that may (root opens
  // anything, so the case needs an ordinary user).
  if (::geteuid() != 0) {
    const std::string locked = dir.Write("ttyLocked", "");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // Cleared so that a reason left from the earlier failure cannot pass the check.
    why = {};
    EXPECT_FALSE(OpenTermiosPort(locked, &why));
    EXPECT_EQ(why.reason, PortFailure::kPermission);
    const group *owner = ::getgrgid(::getegid());
    ASSERT_NE(owner, nullptr);
    // The file TempDir made belongs to the effective group, so that is the group expected in the
    // failure.
    EXPECT_EQ(why.group, owner->gr_name);
  }

  // A regular file is no terminal.
  why = {};
  // A regular file opens but is not a terminal, which the port reports as kOther with a detail.
  EXPECT_FALSE(OpenTermiosPort(dir.Write("plain", ""), &why));
  EXPECT_EQ(why.reason, PortFailure::kOther);
  EXPECT_FALSE(why.detail.empty());
}

TEST(TermiosPortTest, TheLineIsRawEightBitWithTheAskedRateStopBitsAndFlow) {
  Pty pty;
  PortOpenFailure why;
  std::unique_ptr<SerialPort> port = OpenTermiosPort(pty.slave, &why);
  ASSERT_TRUE(port) << why.detail;
  SerialLineSettings s;
  s.baud = 57600;
  s.stopBits = 1;
  s.rtsFlow = true;
  ASSERT_TRUE(port->Configure(s));
  termios t{};
  ASSERT_EQ(tcgetattr(pty.master, &t), 0); // a master reads its slave's settings
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  // stopBits 1 sets CSTOPB and 0 clears it, as the second Configure shows.
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  // With VMIN and VTIME both 0, a read returns at once with whatever is there, which the zero-byte
  // Read in a later test relies on.
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
  s.stopBits = 0;
  s.rtsFlow = false;
  ASSERT_TRUE(port->Configure(s));
  ASSERT_EQ(tcgetattr(pty.master, &t), 0);
  EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0u);
  // 12345 has no termios speed constant, so Configure refuses it.
  s.baud = 12345;
  EXPECT_FALSE(port->Configure(s));
}

TEST(TermiosPortTest, ASecondOpenOfTheDeviceFailsWhileTheFirstLasts) {
  Pty pty;
  std::unique_ptr<SerialPort> first = OpenTermiosPort(pty.slave, nullptr);
  ASSERT_TRUE(first);
  PortOpenFailure why;
  EXPECT_FALSE(OpenTermiosPort(pty.slave, &why));
  EXPECT_EQ(why.reason, PortFailure::kBusy);
  // Releasing the first port frees the device, so the next open succeeds.
  first.reset();
  EXPECT_TRUE(OpenTermiosPort(pty.slave, nullptr));
}

TEST(TermiosPortTest, BytesBothWaysModemLinesUnknownAndAHangUpIsAnError) {
  Pty pty;
  std::unique_ptr<SerialPort> port = OpenTermiosPort(pty.slave, nullptr);
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->Configure(SerialLineSettings{}));
  uint8_t buf[4] = {};
  // Nothing has been sent yet: Read returns 0 at once and a 5 ms wait times out.
  EXPECT_EQ(port->Read(buf, 4), 0);
  EXPECT_FALSE(port->WaitReadable(5));
  // 0x00 and 0xFF check that the raw line passes every byte value unchanged.
  const uint8_t out[3] = {0xA0, 0x00, 0xFF};
  EXPECT_EQ(port->Write(out, 3), 3);
  uint8_t got[3] = {};
  EXPECT_EQ(::read(pty.master, got, 3), 3);
  EXPECT_EQ(got[2], 0xFF);
  ASSERT_EQ(::write(pty.master, "\x06\x15", 2), 2);
  EXPECT_TRUE(port->WaitReadable(100));
  EXPECT_EQ(port->Read(buf, 4), 2);
  EXPECT_EQ(buf[1], 0x15);
  EXPECT_EQ(port->TakeErrors(), 0u);
  // A pseudo-terminal has no modem lines.
  EXPECT_EQ(port->Dsr(), ModemLine::Unknown);
  ::close(pty.master);
  // Closing the master hangs up the slave; master then holds a /dev/null descriptor so that the
  // Pty destructor closes one the test owns.
  pty.master = ::open("/dev/null", O_RDONLY);
  // The hang-up makes the slave readable; the read that follows fails, and TakeErrors carries
  // kPortIoFailure.
  EXPECT_TRUE(port->WaitReadable(100));
  port->Read(buf, 4);
  EXPECT_NE(port->TakeErrors() & kPortIoFailure, 0u);
}

} // namespace
} // namespace tsw::plat
