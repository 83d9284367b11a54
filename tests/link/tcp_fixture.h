#pragma once

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "compcore/link/linkreset.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/tcs/tcplink.h"
#include "compcore/link/tcs/tcpmessage.h"
#include "fakes/fake_board.h"
#include "fakes/fake_host.h"
#include "foundation/mstimer.h"
#include "foundation/reset.h"
#include "foundation/xerr.h"
#include "link/link_failure.h"
#include "platform/ticks.h"

namespace tsw::testing {

// The TCP/IP link against the loopback board, on the real clock with the
// waits shortened.
class TcpLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetFoundation();
    ResetLinkModules();
    ToolHelpTimer = 1;
    LinkSettings &s = CurrentLinkSettings;
    s.useTcp = 1;
    s.netAddress = FakeBoard::Loopback();
    std::strcpy(s.netAddressText, "127.0.0.1");
    s.tcpPort = board.Port();
    LinkTimeouts &t = CurrentLinkTimeouts;
    t.tcpConnect = 500;
    t.tcpReply = 300;
    t.downloadStage = 300;
    t.pollStage = 300;
    host.passPhrase = "tessel";
  }
  void TearDown() override {
    ResetLinkModules();
    plat::SetTickSource(nullptr);
    EXPECT_FALSE(ConnectWorkerRunning());
    ResetFoundation();
  }

  // Connected and logged in without a pass phrase: the next message the
  // host composes is its first.
  void ConnectOpen() {
    board.passPhrase.reset();
    ConnectTcp();
  }

  // Bytes on the host's socket that it has not read yet.
  static int BytesWaitingForTheHost() {
    int waiting = 0;
    return ::ioctl(Tcp.socket.Descriptor(), FIONREAD, &waiting) == 0 ? waiting : -1;
  }
  // Until the board's thread has put `count` bytes there (bounded).
  static void WaitForBytesForTheHost(int count) {
    for (uint32_t start = Millis(); BytesWaitingForTheHost() < count && Millis() - start < kHungAfterMs;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(BytesWaitingForTheHost(), count);
  }

  // Until the board's thread has seen the connection close and sends
  // nothing more on it (bounded): only then may a test change what the
  // board does without racing it.
  void WaitUntilTheBoardLetsGo() {
    for (uint32_t start = Millis(); board.ClientConnected() && Millis() - start < kHungAfterMs;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(board.ClientConnected());
  }

  static uint32_t Millis() {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  // On the link's clock: the real one unless a test paces it.
  template <class Fn> uint32_t Elapsed(Fn fn) {
    uint32_t start = plat::GetTickCount();
    fn();
    return plat::GetTickCount() - start;
  }

  // The link's clock moves by `step` only while the host waits on a board
  // that has taken everything and has nothing more to send: a time-out
  // costs no real time, and a slow board thread never looks like a silent
  // board.
  void PaceClockByTheBoard(uint32_t step) {
    plat::SetTickSource(&pacedClock);
    host.onPump = [this, step] {
      if (board.Idle())
        pacedClock.Advance(step);
    };
  }

  // A reply limit for tests that wait on the board's thread rather than on
  // time: only a hung run reaches it.
  static constexpr uint32_t kHungAfterMs = 60000;

  FakeBoard board;
  RecordingHost host;
  plat::FakeTickSource pacedClock{1000};
};

} // namespace tsw::testing
