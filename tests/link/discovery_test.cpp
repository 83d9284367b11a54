#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "compcore/link/linkreset.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/tcs/discovery.h"
#include "fakes/fake_board.h"
#include "fakes/fake_host.h"
#include "foundation/mstimer.h"
#include "foundation/reset.h"
#include "foundation/xerr.h"
#include "link/udp_port.h"
#include "platform/ticks.h"

namespace tsw::testing {
namespace {

// The repeats run on a fake clock; the responder answers from its own
// thread, so a test polls until its answers are in, bounded.
class DiscoveryTest : public ::testing::Test {
protected:
  static constexpr uint32_t kRepeatMs = 40;
  static constexpr std::chrono::seconds kAnswerBound{10};

  void SetUp() override {
    ResetFoundation();
    ResetLinkModules();
    plat::SetTickSource(&clock);
    ToolHelpTimer = 1;
    replyPort.Release();
    CurrentDiscoveryConfig.broadcastAddress = "127.0.0.1";
    CurrentDiscoveryConfig.requestPort = responder.Port();
    CurrentDiscoveryConfig.replyPort = replyPort.port;
    CurrentLinkTimeouts.discoveryRepeat = kRepeatMs;
  }
  void TearDown() override {
    ResetLinkModules();
    ResetFoundation();
    plat::SetTickSource(nullptr);
  }
  // Polls as the dialog's timer would until `done`; false when the
  // responder's answers did not come within the bound.
  bool PollUntil(const std::function<bool()> &done) {
    const auto end = std::chrono::steady_clock::now() + kAnswerBound;
    for (;;) {
      PollDiscoveryReplies();
      if (done())
        return true;
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Waits until the responder has taken every request sent so far: a marker
  // sent after them reaches it after them. The requests before the marker;
  // once only, as the marker is answered like a request.
  std::vector<std::vector<uint8_t>> RequestsTaken() {
    const std::vector<uint8_t> marker = {'e', 'n', 'd'};
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(responder.Port());
    ::sendto(fd, marker.data(), marker.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
    std::vector<std::vector<uint8_t>> requests;
    const auto end = std::chrono::steady_clock::now() + kAnswerBound;
    while ((requests = responder.Requests()).empty() || requests.back() != marker) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the responder did not take the marker";
        return requests;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    requests.pop_back();
    return requests;
  }

  plat::FakeTickSource clock{1000};
  UdpPort replyPort;
  FakeDiscoveryResponder responder{replyPort.port};
  RecordingHost host;
};

TEST_F(DiscoveryTest, TheRequestGoesThreeTimesAndEachAnswerBecomesARow) {
  responder.SetReplies({DiscoveryReply("board-one", 1, {10, 1, 2, 3}, {0x00, 0x90, 0xc2, 0x0a, 0x0b, 0xfe}, 4244)});
  DiscoverTargets();
  for (size_t sent = 1; sent <= 3; ++sent) {
    ASSERT_TRUE(PollUntil([&] { return host.rows.size() == sent; })) << "the answer to request " << sent;
    clock.Advance(kRepeatMs);
  }
  for (int period = 0; period < 3; ++period) {
    PollDiscoveryReplies();
    clock.Advance(kRepeatMs);
  }
  StopDiscovery();
  std::vector<std::vector<uint8_t>> requests = RequestsTaken();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<uint8_t> want(88, 0);
  want[0] = 1;
  want[5] = 1;
  std::memcpy(want.data() + 8, "myname", 6);
  EXPECT_EQ(requests[0], want);
  ASSERT_EQ(host.rows.size(), 3u);
  for (const DiscoveryRow &row : host.rows) {
    EXPECT_EQ(row.name, "board-one");
    EXPECT_EQ(row.address, "10.1.2.3");
    EXPECT_EQ(row.ethernet, "00:90:c2:0a:0b:fe");
    EXPECT_EQ(row.port, "4244");
    EXPECT_EQ(row.status, "Programmed");
  }
}

TEST_F(DiscoveryTest, StatusTextsNamesAndShortDatagrams) {
  std::vector<uint8_t> longName = DiscoveryReply(std::string(40, 'n'), 0, {1, 2, 3, 4}, {}, 1);
  std::vector<uint8_t> shortOne(60, 0x41);
  responder.SetReplies({DiscoveryReply("a", 2, {}, {}, 0), DiscoveryReply("b", 255, {}, {}, 0),
                        DiscoveryReply("c", 3, {}, {}, 0), shortOne, longName});
  DiscoverTargets();
  // The last reply sent comes last: the short one before it was dropped.
  ASSERT_TRUE(PollUntil([&] { return !host.rows.empty() && host.rows.back().port == "1"; }));
  ASSERT_EQ(host.rows.size(), 4u);
  EXPECT_EQ(host.rows[0].status, "Waiting");
  EXPECT_EQ(host.rows[1].status, "Error");
  EXPECT_EQ(host.rows[2].status, "unknown status");
  // The name field holds no terminator: it ends at its 40th character.
  EXPECT_EQ(host.rows[3].name, std::string(40, 'n'));
  EXPECT_EQ(host.rows[3].status, "Running");
}

TEST_F(DiscoveryTest, AReplyPortInUseIs5123) {
  UdpPort taken;
  CurrentDiscoveryConfig.replyPort = taken.port;
  EXPECT_THROW(
      {
        try {
          DiscoverTargets();
        } catch (const xTCErr &e) {
          EXPECT_EQ(e.Message(), 5123u);
          throw;
        }
      },
      xTCErr);
  EXPECT_FALSE(DiscoveryRunning());
  EXPECT_TRUE(responder.Requests().empty());
}

} // namespace
} // namespace tsw::testing
