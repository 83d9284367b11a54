/*
 * Checks the serial frame protocol against the fake kernel and port: frame layout, retries under
 * lasting and one-off faults, output stalls, line error flags, refusal of nested frames, one-byte
 * queries, and opening, closing and settings. Each fault table runs in one test. Kernel and port
 * are rebuilt per case because fault indexes count bytes from a port's start.
 */
#include "link/serial_fixture.h"

#include <netinet/in.h>

#include "compcore/link/linkmsgs.h"
#include "compcore/link/linktimeouts.h"
#include "fakes/fake_texts.h"

namespace tsw::testing {
namespace {

using Dir = FakePort::Dir;
using Kind = FakePort::Kind;

const ADDR24 kF1EFF0 = MakeAddr24(0xF1, 0xEFF0);
// A read header is the command, count 0x10, logical 0xEFF0 low byte first, segment 0xF1, then the
// low byte of their sum: 0xA2 + 0x10 + 0xF0 + 0xEF + 0xF1 = 0x382, giving 0x82.
const std::vector<uint8_t> kReadHeader = {0xA2, 0x10, 0xF0, 0xEF, 0xF1, 0x82};

TEST_F(SerialLinkTest, ReadFrameSendsPackedAddressAndSumAndReturnsTheKernelsBytes) {
  Open();
  // The fake kernel holds F1:EFF0 at 0xFFFF0 (0xF1000 + 0xEFF0).
  kernel.Poke(0xFFFF0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  uint8_t buf[16] = {};
  ReadTargetMemorySerial(16, kF1EFF0, buf);
  EXPECT_EQ(port.SentBytes(), kReadHeader);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[15], 16);
  // A successful frame leaves no transfer pending; compare the failing case below.
  EXPECT_FALSE(LinkTransfer.pending);
}

TEST_F(SerialLinkTest, WriteOf256BytesCarriesCountZeroAndLandsWhole) {
  Open();
  std::vector<uint8_t> data(256);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t(i * 7);
  WriteTargetMemorySerial(256, MakeAddr24(0, 0x8000), data.data());
  std::vector<uint8_t> sent = port.SentBytes();
  // Six header bytes, 256 data bytes and one data sum.
  ASSERT_EQ(sent.size(), 6u + 256 + 1);
  // A count byte of 0 stands for 256 data bytes.
  EXPECT_EQ(sent[1], 0x00);
  EXPECT_EQ(kernel.frameCounts, std::vector<unsigned>{256});
  for (size_t i = 0; i < data.size(); ++i)
    ASSERT_EQ(kernel.Peek(0x8000 + uint32_t(i)), data[i]) << i;
}

// While the kernel's own code is written, each frame of more than two
// bytes is followed by its share of a pause of 3750 loop rounds a byte (a
// million rounds a millisecond), in which the board programs its flash;
// nothing else waits. A transfer of the program's starts a fresh count.
TEST_F(SerialLinkTest, KernelCodeFramesArePausedForTheirBytesBeforeTheNextTransfer) {
  struct Case {
    const char *name;
    bool kernelCode;
    uint32_t count;
    unsigned frames;
    uint32_t pauseMs;
  };
  // The pause is the floor of the rounds counted so far, divided by a million. 256 × 3750 = 960000
  // gives 0 ms, and a second frame brings 1920000 and 1 ms. A hundred 3-byte frames make 300 ×
  // 3750 = 1125000, or 1 ms. Two-byte frames add nothing.
  const Case cases[] = {
      {"a kernel frame of 256", true, 256, 1, 0},          // 960000 rounds
      {"two kernel frames of 256", true, 256, 2, 1},       // 1920000
      {"nine kernel frames of 256", true, 256, 9, 8},      // 8640000
      {"a hundred kernel frames of 3", true, 3, 100, 1},   // 1125000
      {"a thousand kernel frames of 2", true, 2, 1000, 0}, // none
      {"a sector of 4096 bytes", true, 4096, 1, 15},       // 15360000
      {"a hundred program frames", false, 256, 100, 0},
  };
  Open();
  const std::vector<uint8_t> data(4096, 0x5A);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.biosCode = false;
    // A one-byte program write before each case clears what the previous case counted.
    WriteTargetMemorySerial(1, MakeAddr24(0, 0x8000), data.data());
    host.biosCode = c.kernelCode;
    kernel.zeroCountMeans = c.count;
    const unsigned before = kernel.writeFrames;
    const uint32_t elapsed = Elapsed([&] {
      for (unsigned i = 0; i < c.frames; ++i)
        WriteTargetMemorySerial(c.count, MakeAddr24(0, 0x8000), data.data());
    });
    EXPECT_EQ(elapsed, c.pauseMs);
    EXPECT_EQ(kernel.writeFrames - before, c.frames);
  }
  // The pause follows the frame that made it up: the whole frame went out
  // before the clock moved.
  host.biosCode = true;
  kernel.zeroCountMeans = 4096;
  port.sent.clear();
  const uint32_t start = clock.Now();
  WriteTargetMemorySerial(4096, MakeAddr24(0, 0x8000), data.data());
  // The last byte went out at the start time, so the whole frame was sent before any pause.
  EXPECT_EQ(port.sent.back().at, start);
  EXPECT_GT(clock.Now(), start);
}

// A kernel that keeps failing: the frame is repeated as often as it may be,
// the port purged each time, and the compile flags reset once at the end.
struct PersistentFault {
  const char *name;
  // Sets up the fault on the fresh kernel and port.
  void (*arrange)(FakeKernel &, FakePort &);
  bool write;
  uint32_t message;
  size_t tries;
  // An upper bound on the fake time used; 0 means it is not checked.
  uint32_t maxElapsed;
  uint16_t contextLogical; // the byte the report names
};

const PersistentFault kPersistentFaults[] = {
    {"read NAK", [](FakeKernel &k, FakePort &) { k.nakHeaders = 1000; }, false, 5074, 6, 0, 0xEFF0},
    {"write NAK", [](FakeKernel &k, FakePort &) { k.nakHeaders = 1000; }, true, 5074, 5, 0, 0xEFF0},
    {"bad data sum", [](FakeKernel &k, FakePort &) { k.badReadSums = 1000; }, false, 5073, 6, 0, 0xEFFF},
    {"silent kernel", [](FakeKernel &k, FakePort &) { k.silent = true; }, false, 5072, 6, 6 * 250 + 20, 0xEFF0},
    {"data stops after its fifth byte",
     [](FakeKernel &, FakePort &p) {
       // A read try brings 18 bytes: the ACK, 16 data bytes and the sum. Dropping positions above
       // 5 leaves the ACK and five data bytes, so the report names 0xEFF5, the first byte missing.
       // A bad data sum names 0xEFFF.
       for (size_t i = 0; i < 6 * 18; ++i)
         if (i % 18 > 5)
           p.faults.push_back({Dir::FromBoard, i, Kind::Drop});
     },
     false, 5071, 6, 6 * 250 + 20, 0xEFF5},
};

TEST_F(SerialLinkTest, PersistentFaultsEndInTheirNumberAfterEveryTry) {
  for (const PersistentFault &c : kPersistentFaults) {
    SCOPED_TRACE(c.name);
    kernel = FakeKernel{};
    // Closed first, so the link drops its handle on the old port before that port is replaced.
    CloseSerialPort();
    port = FakePort{clock, &kernel};
    host.compileFlagResets = 0;
    Open();
    c.arrange(kernel, port);
    uint8_t buf[16] = {};
    uint32_t elapsed = Elapsed([&] {
      EXPECT_EQ(LinkFailure([&] {
                  if (c.write)
                    WriteTargetMemorySerial(16, kF1EFF0, buf);
                  else
                    ReadTargetMemorySerial(16, kF1EFF0, buf);
                }),
                c.message);
    });
    std::vector<uint8_t> header = kReadHeader;
    if (c.write)
      header = {0xA1, 0x10, 0xF0, 0xEF, 0xF1, 0x81};
    // Each try sends one header and purges the port once.
    EXPECT_EQ(Tries(header), c.tries);
    EXPECT_EQ(host.compileFlagResets, 1u);
    EXPECT_EQ(port.purges, c.tries);
    EXPECT_TRUE(IsSerialPortOpen());
    // The failed frame's address stays for the report.
    EXPECT_TRUE(LinkTransfer.pending);
    EXPECT_EQ(LinkTransfer.address.logical, c.contextLogical);
    EXPECT_EQ(LinkTransfer.address.segment, 0xF1);
    if (c.maxElapsed) {
      EXPECT_LE(elapsed, c.maxElapsed);
    }
  }
}

// One fault on one byte: the frame is repeated and succeeds; a byte late by
// less than the receive time-out costs no repeat.
struct ByteFault {
  const char *name;
  bool write;
  FakePort::Fault fault;
  size_t tries;
};

// In a read, board-side indexes are 0 for the ACK, 1–16 for data and 17 for the sum. In a write,
// host-side indexes 6–21 are data and 22 is the sum, while board-side 1 is the final ACK. A 200 ms
// delay costs no repeat but 300 ms does, so the receive time-out lies between them.
const ByteFault kByteFaults[] = {
    {"header byte dropped", false, {Dir::ToBoard, 2, Kind::Drop}, 2},
    {"header byte corrupted", false, {Dir::ToBoard, 3, Kind::Corrupt}, 2},
    {"header byte duplicated", false, {Dir::ToBoard, 1, Kind::Duplicate}, 2},
    {"header byte 300 ms late", false, {Dir::ToBoard, 5, Kind::Delay, 300}, 2},
    {"ACK dropped", false, {Dir::FromBoard, 0, Kind::Drop}, 2},
    {"data byte corrupted", false, {Dir::FromBoard, 5, Kind::Corrupt}, 2},
    {"data byte duplicated", false, {Dir::FromBoard, 3, Kind::Duplicate}, 2},
    {"data byte 300 ms late", false, {Dir::FromBoard, 8, Kind::Delay, 300}, 2},
    {"data byte 200 ms late", false, {Dir::FromBoard, 8, Kind::Delay, 200}, 1},
    {"written data byte corrupted", true, {Dir::ToBoard, 9, Kind::Corrupt}, 2},
    {"written data byte dropped", true, {Dir::ToBoard, 9, Kind::Drop}, 2},
    {"written sum duplicated", true, {Dir::ToBoard, 22, Kind::Duplicate}, 1},
    {"final ACK dropped", true, {Dir::FromBoard, 1, Kind::Drop}, 2},
    {"final ACK 300 ms late", true, {Dir::FromBoard, 1, Kind::Delay, 300}, 2},
};

TEST_F(SerialLinkTest, OneFaultyByteEitherWayIsRepairedByARepeat) {
  const std::vector<uint8_t> data = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10, 20, 30, 40, 50, 60};
  for (const ByteFault &c : kByteFaults) {
    SCOPED_TRACE(c.name);
    kernel = FakeKernel{};
    kernel.Poke(0xFFFF0, data);
    port.faults = {c.fault};
    port.sent.clear();
    clock.Advance(1000); // the kernel forgets any unfinished frame
    host.compileFlagResets = 0;
    Open();
    uint8_t buf[16] = {};
    if (c.write) {
      WriteTargetMemorySerial(16, kF1EFF0, data.data());
      for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(kernel.Peek(0xFFFF0 + uint32_t(i)), data[i]);
      EXPECT_EQ(Tries({0xA1, 0x10, 0xF0, 0xEF, 0xF1, 0x81}), c.tries);
    } else {
      kernel.Poke(0xFFFF0, data);
      ReadTargetMemorySerial(16, kF1EFF0, buf);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), buf));
      EXPECT_EQ(Tries(kReadHeader), c.tries);
    }
    // A repaired frame resets no compile flags.
    EXPECT_EQ(host.compileFlagResets, 0u);
    // Fresh port state for the next case (its fault indexes count anew).
    CloseSerialPort();
    port = FakePort{clock, &kernel};
  }
}

TEST_F(SerialLinkTest, StrayByteWhereTheAckBelongsIsRefusedAndTheFrameRepeated) {
  Open();
  kernel.strayForAck = 1;
  const uint8_t data[2] = {0x11, 0x22};
  WriteTargetMemorySerial(2, MakeAddr24(0, 0x9000), data);
  // The stray byte makes the kernel see the header twice, and the data still lands.
  EXPECT_EQ(kernel.headers, 2u);
  EXPECT_EQ(kernel.Peek(0x9000), 0x11);
}

// A byte the line doubled sits beside the one it copies. A write is done
// only on the ACK that answers its data, and nothing left over from a frame
// is taken as part of the next one.
struct OutOfTurnCase {
  const char *name;
  bool write;
  std::vector<FakePort::Fault> faults;
};

const OutOfTurnCase kOutOfTurnCases[] = {
    {"header ACK doubled, a data byte corrupted",
     true,
     {{Dir::FromBoard, 0, Kind::Duplicate}, {Dir::ToBoard, 9, Kind::Corrupt}}},
    {"header ACK doubled, the data sum dropped",
     true,
     {{Dir::FromBoard, 0, Kind::Duplicate}, {Dir::ToBoard, 22, Kind::Drop}}},
    {"header ACK doubled alone", true, {{Dir::FromBoard, 0, Kind::Duplicate}}},
    {"final ACK doubled", true, {{Dir::FromBoard, 1, Kind::Duplicate}}},
    {"read ACK doubled", false, {{Dir::FromBoard, 0, Kind::Duplicate}}},
    {"read sum doubled", false, {{Dir::FromBoard, 17, Kind::Duplicate}}},
};

TEST_F(SerialLinkTest, ADoubledByteNeverStandsInForAnAnswer) {
  const std::vector<uint8_t> data = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10, 20, 30, 40, 50, 60};
  const std::vector<uint8_t> next = {0xC1, 0xC2, 0xC3, 0xC4};
  for (const OutOfTurnCase &c : kOutOfTurnCases) {
    SCOPED_TRACE(c.name);
    kernel = FakeKernel{};
    CloseSerialPort();
    port = FakePort{clock, &kernel};
    clock.Advance(1000);
    Open();
    port.faults = c.faults;
    uint8_t buf[16] = {};
    if (c.write) {
      WriteTargetMemorySerial(16, kF1EFF0, data.data());
      // The last answer the kernel gave to the data was an ACK, so the write ended on its own
      // answer.
      EXPECT_EQ(kernel.lastDataAnswer, kAck);
      for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(kernel.Peek(0xFFFF0 + uint32_t(i)), data[i]) << i;
    } else {
      kernel.Poke(0xFFFF0, data);
      ReadTargetMemorySerial(16, kF1EFF0, buf);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), buf));
    }
    // The next transfer takes nothing the faulty one left on the line.
    kernel.Poke(0x8000, next);
    size_t headers = kernel.headers;
    ReadTargetMemorySerial(4, MakeAddr24(0, 0x8000), buf);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), buf));
    // The next read costs exactly one header and returns its own bytes.
    EXPECT_EQ(kernel.headers, headers + 1);
  }
}

TEST_F(SerialLinkTest, StalledOutputEndsAt150msWithoutRepeatSendingNothing) {
  Open();
  // A queue already at its limit, with no program running.
  port.queued = kOutputQueueLimit;
  uint8_t buf[4] = {};
  uint32_t elapsed = Elapsed([&] {
    try {
      ReadTargetMemorySerial(4, MakeAddr24(0, 0x100), buf);
      ADD_FAILURE();
    } catch (const xTCXmitTimeout &e) {
      EXPECT_EQ(e.Message(), 5053u);
    }
  });
  // The wait ends after 150 ms with no repeat: nothing is sent, and there is one purge and one
  // flag reset.
  EXPECT_GE(elapsed, 150u);
  EXPECT_LE(elapsed, 151u);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(host.compileFlagResets, 1u);
  EXPECT_EQ(port.purges, 1u);
}

TEST_F(SerialLinkTest, WhileAProgramRunsAFullQueueIsWaitedOutButNotForEver) {
  Open();
  // Run state 2 is what makes the link wait for room for runningOutputRoom ms, within one
  // millisecond.
  SetLinkRunState(2);
  port.queued = kOutputQueueLimit;
  uint8_t buf[4] = {};
  uint32_t elapsed = Elapsed([&] { EXPECT_EQ(LinkFailure([&] { ReadTargetMemorySerial(4, ADDR24{}, buf); }), 5053u); });
  EXPECT_GE(elapsed, CurrentLinkTimeouts.runningOutputRoom);
  EXPECT_LE(elapsed, CurrentLinkTimeouts.runningOutputRoom + 1);
}

// Line-error flags as the port reports them, and the exception that the
// first flag in the order of the checks makes.
struct FlagCase {
  uint32_t flags;
  uint32_t message;
  bool internal;
};

TEST_F(SerialLinkTest, LineErrorFlagsRaiseTheirExceptionInOrder) {
  // These cases fix the order of the checks. 0x8004 is internal, so 0x8000 comes before 0x0004.
  // 0x0006 gives 5048, while 0x0012 gives 5045 though 0x0010 alone gives 5043. Only 5045 comes as
  // an xTCOverrun.
  const FlagCase cases[] = {
      {0x0006, 5048, false}, {0x0012, 5045, false}, {0x0010, 5043, false}, {0x0008, 5043, false},
      {0x0001, 5049, false}, {0x8000, 5017, true},  {0x0100, 5017, true},  {0x8004, 5017, true},
  };
  for (const FlagCase &c : cases) {
    SCOPED_TRACE(c.flags);
    // The flags are reported on every check, so each case opens and reads again.
    port.stickyErrors = c.flags;
    port.sent.clear();
    Open();
    uint8_t buf[1];
    try {
      ReadTargetMemorySerial(1, ADDR24{}, buf);
      ADD_FAILURE();
    } catch (const xInternal &) {
      EXPECT_TRUE(c.internal);
    } catch (const xTCErr &e) {
      EXPECT_FALSE(c.internal);
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(dynamic_cast<const xTCOverrun *>(&e) != nullptr, c.message == 5045);
    }
  }
  port.stickyErrors = 0;
}

TEST_F(SerialLinkTest, OnlyRepeatedTriesCountAsBytesOutsideCommands) {
  Open();
  uint8_t buf[16];
  ReadTargetMemorySerial(16, kF1EFF0, buf);
  EXPECT_EQ(QueryTargetStatus(0xFF), 0x80);
  EXPECT_EQ(GetBytesSentTotal(), 7u);
  EXPECT_EQ(GetBytesSentOutsideCommands(), 0u);
  port.faults = {{Dir::FromBoard, 2 + 18, Kind::Corrupt}}; // the next read's first data byte
  ReadTargetMemorySerial(16, kF1EFF0, buf);
  // The repeated read adds a second 6-byte header. Only that repeat counts as sent outside
  // commands.
  EXPECT_EQ(GetBytesSentTotal(), 7u + 12);
  EXPECT_EQ(GetBytesSentOutsideCommands(), 6u);
}

TEST_F(SerialLinkTest, AFrameBegunInsideAPumpBelowAnotherFrameIsRefusedUnsent) {
  Open();
  // Delaying the ACK by 40 ms makes the read wait, and the host's pump runs during that wait.
  port.faults = {{Dir::FromBoard, 0, Kind::Delay, 40}};
  unsigned refused = 0;
  size_t sentInPump = 0;
  uint8_t status = 0xFF;
  host.onPump = [&] {
    size_t before = port.sent.size();
    uint8_t inner[2];
    try {
      ReadTargetMemorySerial(2, ADDR24{}, inner);
    } catch (const xInternal &) {
      ++refused;
    }
    status = QueryTargetStatus(0xFF);
    sentInPump += port.sent.size() - before;
  };
  uint8_t buf[16];
  ReadTargetMemorySerial(16, kF1EFF0, buf);
  host.onPump = nullptr;
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(sentInPump, 0u);
  // Inside the pump, a nested read is refused with xInternal and a status query returns 0, with
  // nothing sent. The outer read is still tried only once.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Tries(kReadHeader), 1u);
}

TEST_F(SerialLinkTest, QueriesDecodeTheirAnswersAndSendOneCommandByte) {
  Open();
  kernel.status = 0x0A;
  kernel.ramSize = 0x42;
  kernel.flashId = 0xBF07;
  kernel.boardType = 0x1F02;
  EXPECT_EQ(QueryTargetStatus(0x08), 0x08);
  EXPECT_EQ(QueryRamSizeSerial(), 0x42);
  EXPECT_EQ(QueryFlashIdSerial(), 0xBF07);
  EXPECT_EQ(QueryBoardTypeSerial(), 0x1F02);
  // Each query sends exactly one command byte.
  EXPECT_EQ(port.SentBytes(), (std::vector<uint8_t>{0xA0, 0xA3, 0xA4, 0xA5}));
}

TEST_F(SerialLinkTest, QueriesOnAClosedPortSendNothing) {
  // A closed port answers every query with 0.
  EXPECT_EQ(QueryTargetStatus(0xFF), 0);
  EXPECT_EQ(QueryRamSizeSerial(), 0);
  EXPECT_EQ(QueryFlashIdSerial(), 0);
  EXPECT_EQ(QueryBoardTypeSerial(), 0);
  EXPECT_TRUE(port.sent.empty());
}

TEST_F(SerialLinkTest, StatusWithoutItsComplementFailsAfterThreeTries30msApartKeepingTheFlags) {
  Open();
  kernel.statusNoComplement = true;
  std::vector<uint32_t> sentAt;
  uint32_t elapsed = Elapsed([&] { EXPECT_EQ(LinkFailure([] { QueryTargetStatus(0xFF); }), 5070u); });
  for (const FakePort::SentByte &s : port.sent)
    sentAt.push_back(s.at);
  ASSERT_EQ(sentAt.size(), 3u);
  EXPECT_EQ(sentAt[1] - sentAt[0], 30u);
  EXPECT_EQ(sentAt[2] - sentAt[1], 30u);
  EXPECT_LE(elapsed, 61u);
  // The query gives up with 5070 after three bytes 30 ms apart, and unlike a failed frame it
  // leaves the compile flags alone.
  EXPECT_EQ(host.compileFlagResets, 0u);
}

TEST_F(SerialLinkTest, AQueryRepairsALostAnswerByte) {
  Open();
  port.faults = {{Dir::FromBoard, 1, Kind::Drop}};
  kernel.flashId = 0x1234;
  EXPECT_EQ(QueryFlashIdSerial(), 0x1234);
  // The lost answer byte is repaired by asking the kernel a second time.
  EXPECT_EQ(kernel.queries, 2u);
}

TEST_F(SerialLinkTest, OpenUsesTheDeviceSettingAndTheLineSettings) {
  CurrentLinkSettings.port = 3;
  CurrentLinkSettings.portDevice = "/dev/ttyUSB%d";
  CurrentLinkSettings.currentBaud = 57600;
  CurrentLinkSettings.stopBits = 1;
  CurrentLinkSettings.rtsFlow = 1;
  Open();
  // The number is substituted into the device pattern less one: port 3 gives ttyUSB2.
  ASSERT_EQ(openedPaths, std::vector<std::string>{"/dev/ttyUSB2"});
  ASSERT_EQ(port.configurations.size(), 1u);
  EXPECT_EQ(port.configurations[0].baud, 57600u);
  EXPECT_EQ(port.configurations[0].stopBits, 1);
  EXPECT_TRUE(port.configurations[0].rtsFlow);
  EXPECT_TRUE(port.configurations[0].dtr);
  // A second open keeps the handle and sets the line again.
  Open();
  EXPECT_EQ(openedPaths.size(), 1u);
  EXPECT_EQ(port.configurations.size(), 2u);
}

TEST_F(SerialLinkTest, DtrIsOffOnlyForACorvidBoardInColdLoadMode) {
  const struct {
    bool corvid;
    uint16_t mode;
    bool dtr;
  } cases[] = {{false, 0, true}, {false, 1, true}, {true, 0, true}, {true, 1, false}};
  for (const auto &c : cases) {
    host.assumeCorvid = c.corvid;
    SetColdLoadMode(c.mode);
    Open();
    EXPECT_EQ(port.configurations.back().dtr, c.dtr) << c.corvid << c.mode;
  }
}

TEST_F(SerialLinkTest, OpenFailuresAre5043AndNothingOpensOnTcpOrOffline) {
  openFails = true;
  // A device that does not open, and below one that opens but cannot be set up, both give 5043.
  EXPECT_EQ(LinkFailure([] { OpenSerialPort(); }), 5043u);
  EXPECT_FALSE(IsSerialPortOpen());
  openFails = false;
  port.configureFails = true;
  try {
    OpenSerialPort();
    ADD_FAILURE();
  } catch (const xTCInit &e) {
    EXPECT_EQ(e.Message(), 5043u);
  }
  port.configureFails = false;
  CloseSerialPort();
  openedPaths.clear();
  CurrentLinkSettings.useTcp = 1;
  // With TCP chosen, or with the host offline, opening touches no device.
  OpenSerialPort();
  CurrentLinkSettings.useTcp = 0;
  host.offline = true;
  OpenSerialPort();
  EXPECT_TRUE(openedPaths.empty());
}

// The report of a port that did not open names the device and why; for a
// device the user may not open, the group that may.
TEST_F(SerialLinkTest, AnOpenFailureNamesTheDeviceAndWhy) {
  InstalledTexts texts{{{kMsgPortAbsent, "%s absent"},
                        {kMsgPortPermission, "%s denied, join %s (usermod -aG %s)"},
                        {kMsgPortBusy, "%s busy"},
                        {kMsgPortFailed, "%s failed: %s"}}};
  CurrentLinkSettings.portDevice = "/dev/ttyUSB3";
  struct Case {
    plat::PortOpenFailure why;
    const char *text;
  };
  const Case cases[] = {
      {{plat::PortFailure::kAbsent, "", ""}, "/dev/ttyUSB3 absent"},
      {{plat::PortFailure::kPermission, "dialout", ""}, "/dev/ttyUSB3 denied, join dialout (usermod -aG dialout)"},
      {{plat::PortFailure::kBusy, "", ""}, "/dev/ttyUSB3 busy"},
      {{plat::PortFailure::kOther, "", "Input/output error"}, "/dev/ttyUSB3 failed: Input/output error"},
  };
  openFails = true;
  for (const Case &c : cases) {
    openFailure = c.why;
    try {
      OpenSerialPort();
      ADD_FAILURE() << c.text;
    } catch (const xTCInit &e) {
      EXPECT_EQ(e.Message(), kMsgLinkPort);
      EXPECT_EQ(e.Text(), c.text);
    }
  }
  // A device setting without a number pattern is opened as written, once per case.
  EXPECT_EQ(openedPaths, std::vector<std::string>(4, "/dev/ttyUSB3")) << "a typed path is the device";
}

TEST_F(SerialLinkTest, OpeningAClosedPortStartsTheCountersAgain) {
  Open();
  uint8_t buf[1];
  ReadTargetMemorySerial(1, ADDR24{}, buf);
  EXPECT_GT(GetBytesSentTotal(), 0u);
  Open();
  // Opening a port that is already open keeps the counters; only a close followed by an open
  // clears them.
  EXPECT_GT(GetBytesSentTotal(), 0u);
  CloseSerialPort();
  Open();
  EXPECT_EQ(GetBytesSentTotal(), 0u);
}

TEST_F(SerialLinkTest, CloseDrainsAtMost100msAndAFailedCloseStillClosesTheLink) {
  Open();
  port.queued = 5;
  uint32_t elapsed = Elapsed([] { CloseSerialPort(); });
  // Queued bytes get exactly 100 ms to drain before the port is purged and closed.
  EXPECT_EQ(elapsed, 100u);
  EXPECT_FALSE(IsSerialPortOpen());
  EXPECT_GT(port.purges, 0u);
  port.queued = 0;
  Open();
  port.closeFails = true;
  EXPECT_EQ(LinkFailure([] { CloseSerialPort(); }), 5043u);
  // Even a failed close leaves the link closed.
  EXPECT_FALSE(IsSerialPortOpen());
}

} // namespace
} // namespace tsw::testing

namespace tsw::testing {
namespace {

TEST_F(SerialLinkTest, NewLinkSettingsCloseAnOpenPortAndTakeTheAddressText) {
  Open();
  SetLinkSettings(4, 57600, 2, 0, 1, 1, "127.0.0.1", 4300, "bench board");
  EXPECT_FALSE(IsSerialPortOpen());
  const LinkSettings &s = CurrentLinkSettings;
  EXPECT_EQ(s.currentBaud, 57600u);
  // The address text is stored as a number in network byte order.
  EXPECT_EQ(s.netAddress, htonl(INADDR_LOOPBACK));
  CurrentLinkSettings.currentBaud = 2400; // as the cold load leaves it
  uint16_t port, stopBits, fullDuplex, safety, tcpPort;
  uint32_t baud;
  uint8_t useTcp;
  char address[16], name[256];
  GetLinkSettings(&port, &baud, &stopBits, &fullDuplex, &safety, &useTcp, address, &tcpPort, name);
  // Reading the settings brings the current rate back to the 57600 that was set, undoing the cold
  // load's 2400.
  EXPECT_EQ(CurrentLinkSettings.currentBaud, 57600u);
  EXPECT_EQ(port, 4);
  EXPECT_EQ(stopBits, 2);
  EXPECT_EQ(fullDuplex, 0);
  EXPECT_EQ(useTcp, 1);
  EXPECT_STREQ(address, "127.0.0.1");
  EXPECT_EQ(tcpPort, 4300);
  EXPECT_STREQ(name, "bench board");
  EXPECT_EQ(GetFullDuplexSetting(), 0);
}

} // namespace
} // namespace tsw::testing
