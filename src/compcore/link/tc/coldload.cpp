/*
 * Brings a bare board up over the serial port by raw bytes. ColdLoadBareBoard first closes the
 * port, then resets the board by reopening it at 2400 baud in cold-load mode 0 and then mode 1.
 * Next it streams the cold loader file as triplets while sampling DSR, reopens at the loader rate
 * to send one block of the PilotBIOS file, and reads the RAM size and flash id. The host's
 * BIOS-image mode is the shared flag: it is set before the cold load and cleared by any step that
 * finds the loader was not taken. HandOverBaudRate runs after the BIOS is in and moves the link to
 * the user's baud.
 */
#include "compcore/link/tc/coldload.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "compcore/link/linkhost.h"
#include "compcore/link/linkmsgs.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/linkwait.h"
#include "compcore/link/targetinfo.h"
#include "compcore/link/targetmem.h"
#include "compcore/link/tc/serial.h"
#include "foundation/xerr.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "platform/readfile.h"
#include "platform/ticks.h"

namespace tsw {

namespace {

constexpr uint32_t kReopenPause = 10;
constexpr uint32_t kResetLowTime = 30;
constexpr uint32_t kResetSettle = 500;
constexpr uint32_t kDsrSettle = 30;
constexpr uint32_t kAfterLoad = 55;
constexpr uint32_t kHandOverSettle = 500;
constexpr uint32_t kBitsPerByte = 10;
const ADDR24 kBaudSwitch = MakeAddr24(0, 0x4001);

// The loader file, or nothing after a box that names it: missing, or refused
// as no regular file of a loader's size.
plat::FilePtr OpenLoaderFile(const std::string &path) {
  plat::OpenedFile opened = plat::OpenRegularFile(path, plat::kLargestListFile);
  if (opened.fault == plat::ReadFault::kMissing)
    Host().ShowMessage(kMsgLoaderMissing, path);
  else if (!opened.file)
    Host().ShowMessage(RefusedFileMessage(opened.fault), path);
  return std::move(opened.file);
}

bool SendBytes(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    if (!SerialSendByte(b))
      return false;
  return true;
}

uint32_t LineTime(size_t bytes) {
  uint32_t baud = std::max<uint32_t>(CurrentLinkSettings.currentBaud, 1);
  // The baud is floored at 1 so a zero setting cannot divide by zero. The result is rounded up.
  // For example, 400 bytes at 2400 baud gives 4,000,000 / 2400, or 1666.7, so 1667 ms.
  return uint32_t((uint64_t(bytes) * kBitsPerByte * 1000 + baud - 1) / baud);
}

// The board answers a triplet by its DSR line only once the triplet is on
// the wire: the queue may still hold 400 bytes (1.7 s at 2400 baud).
plat::ModemLine SampleDsr() {
  Delay(kDsrSettle);
  DrainSerialOutput();
  plat::SerialPort *port = SerialPortHandle();
  return port ? port->Dsr() : plat::ModemLine::Unknown;
}

// A triplet of the file; bytes past its end read as 0xFF.
std::array<uint8_t, 3> ReadTriplet(std::FILE *f) {
  std::array<uint8_t, 3> t;
  for (uint8_t &b : t) {
    int c = std::fgetc(f);
    b = c == EOF ? 0xFF : uint8_t(c);
  }
  return t;
}

} // namespace

std::string LoaderFilePath(LoaderFile file, LinkHost &host) {
  const std::string setting = file == LoaderFile::ColdLoader ? host.ColdLoaderSetting() : host.PilotBiosSetting();
  return plat::JoinPath(host.ProgramDirectory(), setting);
}

std::optional<LoaderFile> UnreadableLoaderFile(LinkHost &host) {
  for (LoaderFile file : {LoaderFile::ColdLoader, LoaderFile::PilotBios})
    if (!plat::CanRead(LoaderFilePath(file, host)))
      return file;
  return std::nullopt;
}

bool SerialSendByte(uint8_t byte) {
  plat::SerialPort *port = SerialPortHandle();
  if (!port)
    return false;
  MsTimer timer(CurrentLinkTimeouts.drain);
  timer.Start();
  // Waits at most the drain time for the queue to fall below 400 bytes, then writes anyway; only
  // the write's own failure gives false.
  while (port->OutputQueued() >= kColdLoadQueueRoom && !timer.Expired()) {
    Host().Pump();
    // Sleeps at most 1 ms a round, and less when the timer has less left.
    plat::Sleep(std::min<uint32_t>(1, NextSlice(timer)));
  }
  if (port->Write(&byte, 1) == 1)
    return true;
  ReportCommErrors();
  return false;
}

void ReportCommErrors() {
  plat::SerialPort *port = SerialPortHandle();
  if (!port)
    return;
  uint32_t flags = port->TakeErrors();
  const struct {
    uint32_t flag;
    const char *text;
  } names[] = {{plat::kPortBreak, "CE_BREAK"},
               {plat::kPortFrame, "CE_FRAME"},
               {plat::kPortOverrun, "CE_OVERRUN"},
               {plat::kPortTxFull, "CE_TXFULL"}};
  for (const auto &n : names)
    if (flags & n.flag)
      Host().ShowText(n.text);
}

void DrainSerialOutput() {
  plat::SerialPort *port = SerialPortHandle();
  if (!port)
    return;
  // The limit scales with what is queued: the line time of those bytes plus the fixed drain
  // margin.
  MsTimer timer(LineTime(port->OutputQueued()) + CurrentLinkTimeouts.drain);
  timer.Start();
  // Also stops if the port is no longer held.
  while (SerialPortHandle() && port->OutputQueued() > 0 && !timer.Expired())
    plat::Sleep(std::min<uint32_t>(1, NextSlice(timer)));
}

void DrainAndCloseSerialPort() {
  plat::SerialPort *port = SerialPortHandle();
  if (!port)
    return;
  DrainSerialOutput();
  port->Purge();
  // The port is forgotten whether or not the close succeeded, so a failed close is only reported,
  // never retried.
  bool closed = port->Close();
  ForgetSerialPort();
  if (!closed)
    Host().ShowMessage(kMsgPortNotClosed, std::string());
}

void ReopenSerialPort(uint16_t mode, uint32_t baud) {
  SetColdLoadMode(mode);
  CurrentLinkSettings.currentBaud = baud;
  DrainSerialOutput();
  Delay(kReopenPause);
  DrainAndCloseSerialPort();
  Delay(kReopenPause);
  OpenSerialPort();
}

void ResetTargetForColdLoad() {
  // Any open port is closed without purge and without a check of the close, after its pending
  // error flags are cleared.
  if (plat::SerialPort *port = SerialPortHandle()) {
    port->TakeErrors();
    DrainSerialOutput();
    port->Close();
    ForgetSerialPort();
  }
  // OpenSerialPort sets DTR from the cold-load mode, so reopening in mode 0 and then mode 1,
  // kResetLowTime apart, changes that line before the settle pause.
  ReopenSerialPort(0, kColdLoadBaud);
  Delay(kResetLowTime);
  ReopenSerialPort(1, kColdLoadBaud);
  Delay(kResetSettle);
  SendBytes({0x80, 0x50, 0x40});
}

bool ColdLoadTarget() {
  std::string path = LoaderFilePath(LoaderFile::ColdLoader, Host());
  plat::FilePtr file = OpenLoaderFile(path);
  if (!file) {
    Host().SetBiosImageMode(false);
    return false;
  }
  // Any failure below leaves the board without the loader; the file did
  // open, so the cold load's own failure is what there is to say.
  auto notTaken = [] {
    Host().SetBiosImageMode(false);
    return true;
  };
  // DSR is sampled only after this opening triplet has drained, giving the reference that the end
  // sample is compared with.
  if (!SendBytes({0x80, 0x0E, 0x20}))
    return notTaken();
  plat::ModemLine before = SampleDsr();
  std::array<uint8_t, 3> triplet{};
  bool ended = false;
  plat::ModemLine after = before;
  // Stops at the end-marker triplet or after kMaxTriplets triplets, whichever comes first.
  for (uint32_t n = 0; n < kMaxTriplets; ++n) {
    triplet = ReadTriplet(file.get());
    if (triplet == std::array<uint8_t, 3>{0x80, '$', 0x80}) {
      if (!SendBytes({0x80, 0x0E, 0x30}))
        return notTaken();
      after = SampleDsr();
      ended = true;
      break;
    }
    if (!SendBytes({triplet[0], triplet[1], triplet[2]}))
      return notTaken();
  }
  // The last triplet read is sent once more: the end marker when one was found, otherwise the
  // final triplet of the loop.
  if (!SendBytes({triplet[0], triplet[1], triplet[2]}))
    return notTaken();
  DrainSerialOutput();
  // Without the end triplet the board never said whether it took the
  // loader: that is no success.
  if (ended && after != before)
    Host().SetAssumeCorvidCpu(true);
  else
    notTaken();
  // True even when not taken; the caller learns the outcome from BIOS-image mode.
  return true;
}

bool SendLoaderBlock() {
  std::string path = LoaderFilePath(LoaderFile::PilotBios, Host());
  plat::FilePtr file = OpenLoaderFile(path);
  if (!file)
    return false;
  if (std::fseek(file.get(), long(kLoaderBlockStart), SEEK_SET) != 0)
    return true;
  // Sends at most 1024 bytes, offsets 16640 to 17663, and stops early at end of file.
  for (uint32_t at = kLoaderBlockStart; at < kLoaderBlockEnd; ++at) {
    int c = std::fgetc(file.get());
    if (c == EOF)
      break;
    if (!SerialSendByte(uint8_t(c)))
      return false;
  }
  return true;
}

bool ColdLoadBareBoard() {
  DrainAndCloseSerialPort();
  ResetTargetForColdLoad();
  Host().SetBiosImageMode(true);
  Host().SetWaitMessage(kMsgColdLoading, std::string());
  // A loader file that did not open was named in its box: that says all.
  if (!ColdLoadTarget())
    return false;
  DrainSerialOutput();
  Delay(kAfterLoad);
  // notTaken inside ColdLoadTarget clears this mode, so this is where a refused loader is
  // reported.
  if (!Host().BiosImageMode()) {
    Host().ShowMessage(kMsgColdLoadFailed, std::string());
    return false;
  }
  ReopenSerialPort(1, kLoaderBaud);
  if (!SendLoaderBlock()) {
    Host().SetBiosImageMode(false);
    return false;
  }
  DrainSerialOutput();
  // Each query gives 0 when the port is gone or a pump is running.
  CurrentTargetInfo.ramSizeCode = int8_t(QueryRamSizeSerial());
  CurrentTargetInfo.flashId = QueryFlashIdSerial();
  return true;
}

void HandOverBaudRate() {
  DrainSerialOutput();
  Delay(kAfterLoad);
  const uint8_t go = 1;
  // The BIOS is told to switch rates through a one-byte write to kBaudSwitch. Only then does the
  // host take the user's baud and, after the settle pause, reconfigure the open port.
  WriteTargetMemory(1, kBaudSwitch, &go);
  CurrentLinkSettings.currentBaud = CurrentLinkSettings.baud;
  Delay(kHandOverSettle);
  OpenSerialPort();
}

} // namespace tsw
