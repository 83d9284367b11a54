#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compcore/link/tcs/tcplink.h"
#include "compcore/link/tcs/tcpmessage.h"
#include "fakes/fake_board.h"
#include "gui/ide_fixture.h"
#include "gui/shell/main_window.h"

namespace tsw {
namespace {

using testing::FakeBoard;

// The IDE set to a board on TCP/IP at 127.0.0.1.
class IdeOnTcp : public testing::Ide {
protected:
  void SetUp() override {
    board.passPhrase.reset();
    std::filesystem::create_directories(home.Base());
    std::ofstream ini(home.Base() + "/7.06P.ini");
    ini << "[Tessel C Communications]\nUseTCP=1\nNet Address=" << FakeBoard::Loopback()
        << "\nString Net Address=127.0.0.1\nTCP Port=" << board.Port() << "\n";
  }
  static constexpr uint32_t kDisconnectWaitMs = 10000;
  FakeBoard board;
};

// Closing the main window while debugging tells the board the IDE goes,
// which then frees the board for the next host at once.
TEST_F(IdeOnTcp, ClosingTheMainWindowWhileDebuggingSendsTheDisconnectMessage) {
  bool debugging = false;
  Run({}, [&](tswApp &app) {
    ConnectTcp();
    app.MainClient()->Core().ArrangeDebugWindows(RunState::Stopped);
    debugging = app.MainClient()->Core().Debugging();
  });
  ASSERT_TRUE(debugging);
  EXPECT_TRUE(board.WaitFor(kTcpDisconnect, kDisconnectWaitMs));
  EXPECT_EQ(board.CountOf(kTcpDisconnect), 1u);
  EXPECT_TRUE(notifier.boxes.empty()) << notifier.boxes.front().text;
}

} // namespace
} // namespace tsw
