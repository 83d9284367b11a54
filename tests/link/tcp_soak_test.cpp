#include "link/tcp_fixture.h"

#include <atomic>
#include <mutex>
#include <random>
#include <string>

#include "link/soak_support.h"

namespace tsw::testing {
namespace {

using Fault = FakeBoard::Fault;

struct TcpSoakFigures : SoakFigures {
  unsigned logins = 0;
  unsigned wrong = 0; // a success with the wrong bytes
};

// The TCP/IP link against a board that drops, doubles, repeats, cuts short
// or closes its messages, the login's included, on the clock the board
// paces.
class TcpSoakTest : public TcpLinkTest {
protected:
  static constexpr uint32_t kReplyMs = 5;

  void SetUp() override {
    TcpLinkTest::SetUp();
    CurrentLinkTimeouts.tcpReply = kReplyMs;
    PaceClockByTheBoard(kReplyMs);
  }
  // The board's thread calls back into this test: it must be done with
  // its connection before the test's members go.
  void TearDown() override {
    DropTcpConnection();
    WaitUntilTheBoardLetsGo();
    board.faultFor = nullptr;
    TcpLinkTest::TearDown();
  }

  // Each message the board sends meets a fault with probability
  // `faultRate`.
  void MakeTheBoardFaulty() {
    board.faultFor = [this](uint16_t) {
      std::lock_guard lock(boardRngMutex);
      if (std::uniform_real_distribution<double>(0, 1)(boardRng) >= faultRate)
        return Fault::None;
      ++figures.faults;
      return Fault(std::uniform_int_distribution<int>(int(Fault::Drop), int(Fault::DirtyTrailer))(boardRng));
    };
  }

  bool Login() {
    ++figures.logins;
    return !figures.CountFailure(EndingOf([] { ConnectTcp(); }));
  }

  void Transfer() {
    const SoakTransfer t = RandomTransfer(rng);
    const uint32_t physical = Addr24ToPhysical(t.address);
    if (!t.write)
      board.kernel.Poke(physical, t.data);
    std::vector<uint8_t> buffer(t.count);
    ++figures.transfers;

    const uint32_t start = pacedClock.Now();
    const uint32_t ending = EndingOf([&] {
      if (t.write)
        WriteTargetMemoryTcp(t.count, t.address, t.data.data());
      else
        ReadTargetMemoryTcp(t.count, t.address, buffer.data());
    });
    // Each piece waits for its reply's three parts.
    const uint32_t pieces = (t.count + 254) / 255;
    if (pacedClock.Now() - start > pieces * 3 * 2 * kReplyMs)
      ++figures.late;
    if (figures.CountFailure(ending))
      return;
    std::vector<uint8_t> landed(board.kernel.memory.begin() + physical,
                                board.kernel.memory.begin() + physical + t.count);
    ++((t.write ? landed : buffer) == t.data ? figures.right : figures.wrong);
  }

  std::mt19937 rng;
  std::mt19937 boardRng;
  std::mutex boardRngMutex;
  std::atomic<double> faultRate{0};
  TcpSoakFigures figures;
};

// CI runs a fixed sample; scripts/soak-link.sh runs thousands with other
// seeds.
TEST_F(TcpSoakTest, EveryRequestToAFaultyBoardEndsRightOrInANumberedError) {
  const SoakSettings soak = SoakSettingsFromEnvironment(200, 1);
  rng.seed(soak.seed);
  boardRng.seed(soak.seed + 1);
  board.passPhrase = "tessel";
  MakeTheBoardFaulty();
  const double rates[] = {0.05, 0.2, 0.5};
  for (unsigned i = 0; i < soak.transfers; ++i) {
    faultRate = rates[i * 3 / soak.transfers];
    if (!IsTcpConnected() && !Login())
      continue;
    Transfer();
  }
  DropTcpConnection();
  WaitUntilTheBoardLetsGo();
  figures.Print("TCP/IP link soak",
                std::to_string(figures.logins) + " logins, " + std::to_string(figures.wrong) + " wrong");
  EXPECT_EQ(figures.wrong, 0u);
  EXPECT_EQ(figures.unnumbered, 0u);
  EXPECT_EQ(figures.late, 0u);
  EXPECT_GT(figures.right, figures.transfers / 2);
}

} // namespace
} // namespace tsw::testing
