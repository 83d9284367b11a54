#include "link/tcp_fixture.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <random>

#include "link/soak_settings.h"

namespace tsw::testing {
namespace {

using Fault = FakeBoard::Fault;

struct TcpSoakFigures {
  unsigned transfers = 0;
  unsigned logins = 0;
  unsigned faults = 0;
  unsigned right = 0;
  std::map<uint32_t, unsigned> errors; // by message number, logins included
  unsigned wrong = 0;                  // a success with the wrong bytes
  unsigned unnumbered = 0;
  unsigned late = 0;

  void Print(const char *title) const {
    std::printf("%s: %u transfers, %u logins, %u faults; %u right, %u wrong, %u unnumbered, %u late; errors:", title,
                transfers, logins, faults, right, wrong, unnumbered, late);
    for (const auto &[number, n] : errors)
      std::printf(" %u x%u", number, n);
    std::printf("\n");
  }
};

// The TCP/IP link against a board that drops, doubles, repeats, cuts short
// or closes its messages, the login's included. Time is the fake clock's,
// and it moves only while the host waits on a board that has nothing more
// to send, so a lost reply costs no real time and a slow board thread never
// looks like a lost reply.
class TcpSoakTest : public TcpLinkTest {
protected:
  static constexpr uint32_t kReplyMs = 5;

  void SetUp() override {
    TcpLinkTest::SetUp();
    plat::SetTickSource(&clock);
    CurrentLinkTimeouts.tcpReply = kReplyMs;
    host.onPump = [this] {
      if (board.Idle())
        clock.Advance(kReplyMs);
    };
  }

  // Each message the board sends meets a fault with probability `rate`.
  void SetBoardFaults(double rate) {
    board.faultFor = [this, rate](uint16_t) {
      std::lock_guard lock(boardRngMutex);
      if (std::uniform_real_distribution<double>(0, 1)(boardRng) >= rate)
        return Fault::None;
      ++figures.faults;
      return Fault(std::uniform_int_distribution<int>(int(Fault::Drop), int(Fault::DirtyTrailer))(boardRng));
    };
  }

  bool Login() {
    ++figures.logins;
    const uint32_t failure = LinkFailure([] { ConnectTcp(); });
    if (failure)
      ++figures.errors[failure];
    return failure == 0;
  }

  void Transfer() {
    const bool write = rng() % 2 == 0;
    const uint32_t count = std::uniform_int_distribution<uint32_t>(1, 256)(rng);
    const ADDR24 address = MakeAddr24(0, uint16_t(std::uniform_int_distribution<uint32_t>(0x100, 0xDE00)(rng)));
    std::vector<uint8_t> data(count);
    for (uint8_t &b : data)
      b = uint8_t(rng());
    const uint32_t physical = Addr24ToPhysical(address);
    if (!write)
      board.kernel.Poke(physical, data);
    std::vector<uint8_t> buffer(count);
    ++figures.transfers;

    const uint32_t start = clock.Now();
    uint32_t failure = 0;
    bool unnumbered = false;
    try {
      if (write)
        WriteTargetMemoryTcp(count, address, data.data());
      else
        ReadTargetMemoryTcp(count, address, buffer.data());
    } catch (const xErr &e) {
      failure = e.Message();
      unnumbered = failure == 0;
    } catch (...) {
      unnumbered = true;
    }
    // Each piece waits for its reply's three parts.
    const uint32_t pieces = (count + 254) / 255;
    if (clock.Now() - start > pieces * 3 * 2 * kReplyMs)
      ++figures.late;
    if (unnumbered) {
      ++figures.unnumbered;
    } else if (failure) {
      ++figures.errors[failure];
    } else {
      std::vector<uint8_t> landed(board.kernel.memory.begin() + physical,
                                  board.kernel.memory.begin() + physical + count);
      ++((write ? landed : buffer) == data ? figures.right : figures.wrong);
    }
  }

  plat::FakeTickSource clock{1000};
  std::mt19937 rng;
  std::mt19937 boardRng;
  std::mutex boardRngMutex;
  TcpSoakFigures figures;
};

// CI runs a fixed sample; scripts/soak-link.sh runs thousands with other
// seeds.
TEST_F(TcpSoakTest, EveryRequestToAFaultyBoardEndsRightOrInANumberedError) {
  const SoakSettings soak = SoakSettingsFromEnvironment(200, 1);
  rng.seed(soak.seed);
  boardRng.seed(soak.seed + 1);
  board.passPhrase = "tessel";
  const double rates[] = {0.05, 0.2, 0.5};
  for (unsigned i = 0; i < soak.transfers; ++i) {
    SetBoardFaults(rates[i * 3 / soak.transfers]);
    if (!IsTcpConnected() && !Login())
      continue;
    Transfer();
  }
  figures.Print("TCP/IP link soak");
  EXPECT_EQ(figures.wrong, 0u);
  EXPECT_EQ(figures.unnumbered, 0u);
  EXPECT_EQ(figures.late, 0u);
  EXPECT_GT(figures.right, figures.transfers / 2);
}

} // namespace
} // namespace tsw::testing
