#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "compcore/link/kernelvars.h"
#include "compcore/link/linkreset.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/regframe.h"
#include "compcore/link/targetevent.h"
#include "compcore/link/tc/binimage.h"
#include "compcore/link/tcs/discovery.h"
#include "compcore/link/tcs/download.h"
#include "compcore/link/tcs/tcplink.h"
#include "fakes/fake_host.h"
#include "foundation/reset.h"
#include "link/link_failure.h"
#include "link/udp_port.h"
#include "simboard/sim_kernel.h"
#include "simboard/simboard_process.h"
#include "simboard/sz80_console.h"
#include "simboard/tcp_board.h"
#include "support/tempdir.h"

namespace tsw::testing {
namespace {

constexpr uint16_t kCodeStart = 0x0100;
constexpr uint16_t kDirectory = 0x0040;
constexpr uint16_t kVariables = 0x0080;
constexpr uint16_t kSaveArea = 0x0180;
constexpr uint16_t kStdioBuffer = 0x0200;
constexpr uint8_t kTrap = 0xE7;
constexpr uint16_t kWatchRecord = 0x0240;
// Two watch fragments: one stores its record, one halts before it does.
constexpr uint16_t kStoringFragment = 0x0250, kHaltingFragment = 0x0260;
constexpr uint8_t kStoredSize = 2, kStoredType = 2;

// A kernel and a program in one image, as small as shows the road: the
// directory at address 3, the hook at 28h that returns, and a loop of three
// statements, each behind its rst 28h.
std::vector<uint8_t> SmallImage() {
  std::vector<uint8_t> m(0x300, 0);
  const uint8_t reset[] = {0xC3, uint8_t(kCodeStart), uint8_t(kCodeStart >> 8), uint8_t(kDirectory), 0};
  std::memcpy(m.data(), reset, sizeof reset);
  m[0x28] = 0xC9;
  std::memcpy(m.data() + kDirectory, "TesselC", 7);
  m[kDirectory + 41] = uint8_t(kVariables);
  m[kVariables + 0] = uint8_t(kStdioBuffer);
  m[kVariables + 1] = uint8_t(kStdioBuffer >> 8);
  m[kVariables + 2] = uint8_t(kSaveArea);
  m[kVariables + 3] = uint8_t(kSaveArea >> 8);
  const uint8_t program[] = {
      0x31, 0x00, 0xD0, // ld sp,0D000h
      0xEF, 0x3E, 0x01, // statement: ld a,1      (0103h)
      0xEF, 0x3E, 0x02, // statement: ld a,2      (0106h)
      0xEF, 0x18, 0xF7, // statement: jr to 0103h (0109h)
  };
  std::memcpy(m.data() + kCodeStart, program, sizeof program);
  m[kVariables + 9] = uint8_t(kWatchRecord);
  m[kVariables + 10] = uint8_t(kWatchRecord >> 8);
  const uint8_t storing[] = {
      0x3E, kStoredSize, 0x32, uint8_t(kWatchRecord),     uint8_t(kWatchRecord >> 8),       // ld (record),size
      0x3E, kStoredType, 0x32, uint8_t(kWatchRecord + 1), uint8_t((kWatchRecord + 1) >> 8), // ld (record+1),type
      0xC9,                                                                                 // ret
  };
  std::memcpy(m.data() + kStoringFragment, storing, sizeof storing);
  m[kHaltingFragment] = 0x76;
  return m;
}

// The link's settings for the simulated board on 127.0.0.1 at `port`.
void PointLinkAt(uint16_t port, RecordingHost &host) {
  ResetFoundation();
  ResetLinkModules();
  LinkSettings &s = CurrentLinkSettings;
  s.useTcp = 1;
  s.netAddress = htonl(INADDR_LOOPBACK);
  std::strcpy(s.netAddressText, "127.0.0.1");
  s.tcpPort = port;
  // The simulator answers within these; a board that does not is the
  // fault under test.
  LinkTimeouts &t = CurrentLinkTimeouts;
  t.tcpConnect = 2000;
  t.tcpReply = 5000;
  t.downloadStage = 5000;
  t.pollStage = 5000;
  host.passPhrase = "sim";
  host.codeStart = kCodeStart;
  host.includeBios = false;
}

class SimulatedBoardLink : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(board.Port(), 0) << "the simulated board did not start";
    PointLinkAt(board.Port(), host);
  }
  void TearDown() override {
    ResetLinkModules();
    ResetFoundation();
  }
  void Download() {
    ASSERT_TRUE(CreateBinImageFile((dir / "prog.c").c_str()));
    const std::vector<uint8_t> image = SmallImage();
    WriteBinImageAt(uint32_t(image.size()), 0, image.data());
    DownloadProgramTcp();
  }
  uint16_t Pc() const { return ProgramRegisterFrame.Word(FrameReg::PC); }
  // The board's events arrive in their own time: polled as the IDE's timer
  // would, bounded.
  uint8_t PollForStop() {
    for (int i = 0; i < 400; ++i) {
      if (uint8_t flags = PollTargetTcp(0xFF); flags & kStatusStopped)
        return flags;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }

  SimulatedBoardProcess board{"sim"};
  TempDir dir;
  RecordingHost host;
};

TEST_F(SimulatedBoardLink, DownloadResetBreakpointRunAndMemoryOnTheSimulator) {
  ASSERT_EQ(LinkFailure([] { ConnectTcp(); }), 0u);
  ASSERT_EQ(LinkFailure([&] { Download(); }), 0u);
  EXPECT_EQ(CurrentKernelVariables.registerSaveArea, kSaveArea) << "the kernel's directory, read on the board";
  EXPECT_EQ(CurrentKernelVariables.stdioBuffer, kStdioBuffer);

  // A reset runs to the first statement: the position after its hook.
  ASSERT_EQ(LinkFailure([] { RunTargetTcp(0); }), 0u);
  EXPECT_EQ(Pc(), 0x0104);
  EXPECT_EQ(ProgramRegisterFrame.Word(FrameReg::SP), 0xD000) << "the program's own stack set-up ran";

  // A breakpoint on the third statement stops the run there, with what the
  // statements before it computed.
  const uint8_t trap = kTrap;
  EXPECT_EQ(SetBreakpointTcp(MakeAddr24(0, 0x010A), &trap), 0x18) << "the byte the trap replaced";
  RunTargetTcp(1);
  ASSERT_TRUE(PollForStop() & kStatusStopped);
  const RegisterFrame &stop = LastTargetEvent.frame;
  EXPECT_EQ(stop.Word(FrameReg::PC), 0x010A);
  EXPECT_EQ(stop.Word(FrameReg::AF) >> 8, 2) << "A as the second statement left it";

  // The register save area is the stopped frame; memory reads what was
  // written.
  uint8_t saved[RegisterFrame::kSize];
  ReadTargetMemoryTcp(sizeof saved, MakeAddr24(0, kSaveArea), saved);
  EXPECT_EQ(0, std::memcmp(saved, stop.bytes.data(), sizeof saved));
  const uint8_t written[] = {0x12, 0x34, 0x56};
  WriteTargetMemoryTcp(sizeof written, MakeAddr24(0, 0x0280), written);
  uint8_t read[sizeof written] = {};
  ReadTargetMemoryTcp(sizeof read, MakeAddr24(0, 0x0280), read);
  EXPECT_EQ(0, std::memcmp(read, written, sizeof read));
  uint8_t planted = 0;
  ReadTargetMemoryTcp(1, MakeAddr24(0, 0x010A), &planted);
  EXPECT_EQ(planted, kTrap) << "memory shows the planted trap";

  // Run again from the breakpoint: the jump it replaced runs, and the loop
  // comes round to it.
  RunTargetTcp(1);
  ASSERT_TRUE(PollForStop() & kStatusStopped);
  EXPECT_EQ(LastTargetEvent.frame.Word(FrameReg::PC), 0x010A);
  DisconnectTcp();
}

TEST_F(SimulatedBoardLink, ADownloadCutHalfWayFailsAndTheNextConnectionLoads) {
  SimulatedBoardProcess cutting("sim", {"--cut-download", "512"});
  CurrentLinkSettings.tcpPort = cutting.Port();
  ConnectTcp();
  EXPECT_EQ(LinkFailure([&] { Download(); }), 5099u);
  // The board goes on; a new connection loads the program and runs it.
  ASSERT_EQ(LinkFailure([] { ConnectTcp(); }), 0u);
  ASSERT_EQ(LinkFailure([&] { Download(); }), 0u);
  ASSERT_EQ(LinkFailure([] { RunTargetTcp(0); }), 0u);
  EXPECT_EQ(Pc(), 0x0104);
  DisconnectTcp();
}

TEST_F(SimulatedBoardLink, DiscoveryOnLoopbackListsTheBoardWithItsControlPort) {
  UdpPort request, reply;
  request.Release();
  reply.Release();
  SimulatedBoardProcess found("sim",
                              {"--discovery-ports", std::to_string(request.port) + "," + std::to_string(reply.port)});
  CurrentDiscoveryConfig.broadcastAddress = "127.255.255.255";
  CurrentDiscoveryConfig.requestPort = request.port;
  CurrentDiscoveryConfig.replyPort = reply.port;
  DiscoverTargets();
  for (int i = 0; i < 300 && host.rows.empty(); ++i) {
    PollDiscoveryReplies();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  StopDiscovery();
  ASSERT_FALSE(host.rows.empty());
  for (const DiscoveryRow &row : host.rows) {
    EXPECT_EQ(row.address, "127.0.0.1");
    EXPECT_EQ(row.port, std::to_string(found.Port()));
    EXPECT_EQ(row.status, "Waiting") << "nothing loaded yet";
  }
}

TEST_F(SimulatedBoardLink, AWrongPassPhraseIsRefusedAndTheRightOneGetsIn) {
  host.passPhrase = "wrong";
  EXPECT_EQ(LinkFailure([] { ConnectTcp(); }), 5138u);
  host.passPhrase = "sim";
  EXPECT_EQ(LinkFailure([] { ConnectTcp(); }), 0u);
  DisconnectTcp();
}

TEST_F(SimulatedBoardLink, ABoardKilledMidRunEndsThePollInAnErrorAndANewBoardConnects) {
  ConnectTcp();
  Download();
  RunTargetTcp(0);
  RunTargetTcp(1);
  board.Kill();
  uint32_t failure = 0;
  for (int i = 0; i < 400 && failure == 0; ++i) {
    failure = LinkFailure([] { PollTargetTcp(0xFF); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(failure, 5081u) << "the stream closed";

  SimulatedBoardProcess again("sim");
  CurrentLinkSettings.tcpPort = again.Port();
  EXPECT_EQ(LinkFailure([] { ConnectTcp(); }), 0u);
  DisconnectTcp();
}

// A fragment that ends before it stores its record shows no value, not
// the one the watch before it left.
TEST_F(SimulatedBoardLink, AFragmentThatStopsBeforeItsRecordLeavesNoValueOfTheWatchBefore) {
  ASSERT_EQ(LinkFailure([] { ConnectTcp(); }), 0u);
  Download();
  ASSERT_EQ(LinkFailure([] { RunTargetTcp(0); }), 0u);
  const auto evaluate = [](uint16_t fragment) {
    const uint8_t entry[2] = {uint8_t(fragment), uint8_t(fragment >> 8)};
    std::array<uint8_t, 10> record{};
    EXPECT_EQ(LinkFailure([&] { EvaluateWatchTcp(entry, record.data(), uint16_t(record.size())); }), 0u);
    return record;
  };
  EXPECT_EQ(evaluate(kStoringFragment)[1], kStoredType);
  EXPECT_EQ(evaluate(kHaltingFragment), (std::array<uint8_t, 10>{}));
  EXPECT_EQ(evaluate(kStoringFragment)[0], kStoredSize) << "the board goes on evaluating";
  DisconnectTcp();
}

// The user stops the board with Ctrl+C, connected or not: it ends at once
// and in good order.
TEST_F(SimulatedBoardLink, CtrlCEndsTheBoard) {
  constexpr auto kHungAfter = std::chrono::seconds(30);
  SimulatedBoardProcess idle("sim");
  EXPECT_EQ(idle.Interrupt(kHungAfter), std::optional<int>(0));
  ASSERT_EQ(LinkFailure([] { ConnectTcp(); }), 0u);
  EXPECT_EQ(board.Interrupt(kHungAfter), std::optional<int>(0)) << "with a host connected";
  EXPECT_EQ(LinkFailure([] { ConnectTcp(); }), 5082u) << "nothing listens any more";
}

// The board in this process, on a clock of the test's own: how long it
// waits for a login or for a silent host, and that it serves however long
// no host is connected. The IDE's link talks to it from a thread of its own
// while the test serves the board's turns.
class SimulatedBoardTurns : public ::testing::Test {
protected:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kLoginLimit = std::chrono::seconds(10);
  static constexpr auto kSilenceLimit = std::chrono::seconds(30);

  void SetUp() override { PointLinkAt(board.Port(), host); }
  void TearDown() override {
    ResetLinkModules();
    ResetFoundation();
  }
  simboard::BoardOptions Options() {
    simboard::BoardOptions options;
    options.passPhrase = "sim";
    options.discoveryPort = 0;
    options.loginLimit = kLoginLimit;
    options.silenceLimit = kSilenceLimit;
    options.clock = [this] { return now.load(); };
    return options;
  }
  void Pass(Clock::duration time) { now = now.load() + time; }
  // Serves turns until `done` holds; bounded.
  bool ServeUntil(const std::function<bool()> &done) {
    for (int turn = 0; turn < 500 && !done(); ++turn)
      board.ServeTurn();
    return done();
  }
  void ServeTurns(int turns) {
    for (int turn = 0; turn < turns; ++turn)
      board.ServeTurn();
  }
  // Runs `call` of the link as the IDE makes it, serving the board until it
  // returns; its message number, or 0.
  uint32_t WhileServing(const std::function<void()> &call) {
    std::atomic<bool> returned{false};
    uint32_t failure = 0;
    std::thread ide([&] {
      failure = LinkFailure(call);
      returned = true;
    });
    ServeUntil([&] { return returned.load(); });
    ide.join();
    return failure;
  }

  // A connection of the test's own on the board's port.
  struct RawClient {
    explicit RawClient(uint16_t port) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(port);
      connected = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~RawClient() { ::close(fd); }
    // Takes in what came; false once the board closed the connection.
    bool Read() {
      uint8_t buffer[256];
      for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
          return false;
        if (n < 0)
          return true;
        got.insert(got.end(), buffer, buffer + n);
      }
    }
    int fd = -1;
    bool connected = false;
    std::vector<uint8_t> got;
  };

  std::atomic<Clock::time_point> now{Clock::time_point{}};
  simboard::Sz80Console cpu;
  simboard::SimKernel kernel{cpu};
  simboard::TcpBoard board{kernel, Options()};
  RecordingHost host;
};

// A connection that logs in no further than its challenge holds the board
// for the login limit, then gives way to the IDE that waits behind it; the
// IDE once logged in keeps the board however long it stays.
TEST_F(SimulatedBoardTurns, AConnectionThatDoesNotLogInGivesWayToTheNextAfterTheLoginLimit) {
  constexpr size_t kChallengeMessage = 12 + 26 + 6;
  struct Stale {
    const char *name;
    std::vector<uint8_t> sends;
  };
  const Stale cases[] = {
      {"silent", {}},
      {"half a header", {0, 0, 0, 1, 0, 2}},
      {"a login whose payload never comes", {0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 26, 1, 2, 3}},
  };
  for (const Stale &stale : cases) {
    SCOPED_TRACE(stale.name);
    RawClient client(board.Port());
    ASSERT_TRUE(client.connected);
    ASSERT_TRUE(ServeUntil([&] { return client.Read() && client.got.size() >= kChallengeMessage; }));
    ASSERT_EQ(::send(client.fd, stale.sends.data(), stale.sends.size(), MSG_NOSIGNAL), ssize_t(stale.sends.size()));

    std::atomic<bool> loggedIn{false};
    uint32_t failure = ~0u;
    std::thread ide([&] {
      failure = LinkFailure([] { ConnectTcp(); });
      loggedIn = true;
    });
    ServeTurns(20);
    EXPECT_FALSE(loggedIn) << "within the limit the first connection keeps the board";
    Pass(kLoginLimit + std::chrono::milliseconds(1));
    EXPECT_TRUE(ServeUntil([&] { return loggedIn.load(); }));
    ide.join();
    EXPECT_EQ(failure, 0u);
    EXPECT_FALSE(client.Read()) << "the stale connection is closed";

    Pass(3 * kLoginLimit);
    ServeTurns(20);
    uint8_t reset[3] = {};
    EXPECT_EQ(WhileServing([&] { ReadTargetMemoryTcp(sizeof reset, MakeAddr24(0, 0), reset); }), 0u)
        << "the logged-in IDE keeps the board";
    EXPECT_EQ(WhileServing([] { DisconnectTcp(); }), 0u);
  }
}

// A host that logged in and then went silent (an IDE that hangs, say)
// keeps the board while no one else wants it, and gives way once it has
// been silent for the limit to a host that waits behind it. Anything it
// sends starts its silence again.
TEST_F(SimulatedBoardTurns, AHostSilentAfterItsLoginGivesWayToTheNextAfterTheSilenceLimit) {
  constexpr size_t kChallengeMessage = 12 + 26 + 6;
  ASSERT_EQ(WhileServing([] { ConnectTcp(); }), 0u);
  Pass(kSilenceLimit - std::chrono::seconds(1));
  uint8_t reset[3] = {};
  EXPECT_EQ(WhileServing([&] { ReadTargetMemoryTcp(sizeof reset, MakeAddr24(0, 0), reset); }), 0u);

  RawClient waiting(board.Port());
  ASSERT_TRUE(waiting.connected);
  Pass(kSilenceLimit);
  ServeTurns(20);
  EXPECT_TRUE(waiting.Read());
  EXPECT_TRUE(waiting.got.empty()) << "within the limit since its last message the host keeps the board";
  Pass(std::chrono::milliseconds(1));
  EXPECT_TRUE(ServeUntil([&] { return waiting.Read() && waiting.got.size() >= kChallengeMessage; }))
      << "the host waiting behind the silent one gets in";
  EXPECT_NE(WhileServing([&] { ReadTargetMemoryTcp(sizeof reset, MakeAddr24(0, 0), reset); }), 0u)
      << "the silent host's connection is closed";
}

// The user starts the board and takes his time over the IDE's settings,
// and comes back to it after a day: the board serves until it is stopped.
TEST_F(SimulatedBoardTurns, TheBoardServesHoweverLongNoHostIsConnected) {
  board.ServeTurn();
  Pass(std::chrono::hours(24));
  ServeTurns(5);
  ASSERT_EQ(WhileServing([] { ConnectTcp(); }), 0u) << "the first host, after a day";
  Pass(std::chrono::hours(1));
  EXPECT_EQ(WhileServing([] { DisconnectTcp(); }), 0u);
  Pass(std::chrono::hours(24));
  ServeTurns(5);
  EXPECT_EQ(WhileServing([] { ConnectTcp(); }), 0u) << "the next host, a day after the last left";
  EXPECT_EQ(WhileServing([] { DisconnectTcp(); }), 0u);
}

} // namespace
} // namespace tsw::testing
