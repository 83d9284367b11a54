/*
 * Runs the main window's debug commands on the engine over the real TCP/IP link to a loopback
 * board, with the fake products supplying statement addresses. SetUp installs the debugger UI and
 * the link seams, and TearDown removes them in reverse order. A test connects the socket,
 * downloads a tiny image and connects to the target before Reset, Run and Leave Debugging. It then
 * sends the board's stop event and polls until the core sees it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "compcore/link/kernelvars.h"
#include "compcore/link/targetevent.h"
#include "compcore/link/tc/binimage.h"
#include "compcore/link/tcs/download.h"
#include "compcore/link/tcs/tcpmessage.h"
#include "debugger/debug_fake_products.h"
#include "debugger/debugengine.h"
#include "debugger/debuglink_adapter.h"
#include "debugger/registerframe.h"
#include "foundation/restext.h"
#include "gui/compile/driver_link.h"
#include "gui/qt_fixture.h"
#include "gui/settings_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/debug_ui.h"
#include "gui/shell/main_window.h"
#include "gui/shell/settings.h"
#include "gui/shell/shell_state.h"
#include "gui/shell_fakes.h"
#include "link/tcp_fixture.h"
#include "platform/notify.h"
#include "support/tempdir.h"

namespace tsw::testing {
namespace {

// The IDE debugging a board on TCP/IP: the main window's commands and poll
// tick over the engine on the real TCP/IP link to the loopback board.
class ShellTcpSession : public QtSuiteOver<TcpLinkTest> {
protected:
  void SetUp() override {
    QtSuiteOver<TcpLinkTest>::SetUp();
    SetMessageTexts(&texts);
    ResetShellState();
    plat::SetNotifier(&notifier);
    settings.comm.useTcp = true;
    InstallDebugger(&ui);
    // No compile to the board yet: the debugger tests' products stand in.
    SetDebugSeams(&link, &products, &ui);
    host.codeStart = DebugFakeProducts::kCodeStart;
  }
  // Undoes SetUp in reverse order, so that a later test does not see this fixture's debugger,
  // notifier or shell state.
  void TearDown() override {
    InstallDebugger(nullptr);
    plat::SetNotifier(nullptr);
    ResetShellState();
    QtSuiteOver<TcpLinkTest>::TearDown();
  }
  void Command(uint16_t id) {
    const CommandHandlers::Entry *entry = window.Commands().Find(id);
    // A failed ASSERT_NE returns from this helper only; the calling test goes on.
    ASSERT_NE(entry, nullptr) << "command " << id << " has no worker";
    entry->worker();
  }
  // Encodes a frame with the given PC and SP 0xD000 into RegisterFrame::kSize bytes. It is used
  // both as the board's current frame and inside a stop event.
  static std::vector<uint8_t> FrameBytes(uint16_t pc) {
    TargetRegisterFrame frame;
    frame.pc = pc;
    frame.sp = 0xD000;
    std::vector<uint8_t> bytes(RegisterFrame::kSize);
    EncodeRegisterFrame(frame, bytes.data());
    return bytes;
  }
  // A small program downloaded, the kernel found.
  void DownloadAndConnect() {
    uint8_t message[kKernelVariableMessageSize];
    // The board answers the kernel-variable query with a message built from a default
    // KernelVariables.
    KernelVariablesToMessage(KernelVariables{}, message);
    board.kernelVariables.assign(message, message + sizeof message);
    host.includeBios = false;
    ASSERT_TRUE(CreateBinImageFile((dir / "prog.c").c_str()));
    const uint8_t image[4] = {0xC3, 0x00, 0x41, 0x00};
    WriteBinImageAt(sizeof image, 0, image);
    DownloadProgramTcp();
    TargetConnect();
  }

  TempDir dir;
  ConfigHome home;
  InstalledTexts texts{{{5000, "Tessel C"}}};
  plat::RecordingNotifier notifier;
  TargetDebugLink link;
  DebugFakeProducts products;
  Settings settings{"7.06P", "/nowhere/"};
  CompileDriverControl compiler;
  PlaceholderEditorFactory editors;
  // Declaration order matters: engine is built from settings, window from engine, compiler,
  // settings and editors, and ui from window; destruction runs in reverse, so ui goes first.
  BoardEngine engine{settings};
  cMainWindow window{engine, compiler, settings, editors};
  ShellDebugUi ui{window};
};

TEST_F(ShellTcpSession, TheStopEventEndsTheRunAndLeavingDebuggingDisconnects) {
  board.kernel.Poke(0x4100, {kDebugHook, 0x3E, 0x01, kDebugHook, 0x3E, 0x02, 0x3E, 0x03});
  products.AddStatement(MakeAddr24(0, 0x4100), dir / "main.c", 1, 5);
  products.AddStatement(MakeAddr24(0, 0x4106), dir / "main.c", 3, 5);
  ConnectOpen();
  DownloadAndConnect();
  window.Core().ArrangeDebugWindows(RunState::Stopped);
  // Set before Reset so that the frame the IDE reads afterwards holds PC 0x4100.
  board.frame = FrameBytes(0x4100);
  Command(cmd::kReset);
  EXPECT_EQ(ProgramFrame().pc, 0x4100);
  ToggleBreakpoint(MakeAddr24(0, 0x4106), kTrapRst20);

  Command(cmd::kRun);
  EXPECT_EQ(window.Core().State(), RunState::Running);
  // A zeroed event in which only the stopped flag and the encoded frame with PC 0x4106 are filled
  // in.
  std::vector<uint8_t> event(kEventSize, 0);
  event[kEventFlagsAt] = kStatusStopped;
  const std::vector<uint8_t> frame = FrameBytes(0x4106);
  std::copy(frame.begin(), frame.end(), event.begin() + kEventFrameAt);
  board.Send(kTcpEvent, event);
  // The board's event arrives in its own time: polls as the timer would,
  // bounded.
  for (int i = 0; i < 200 && window.Core().State() != RunState::Stopped; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    window.Core().PollTick();
  }
  EXPECT_EQ(window.Core().State(), RunState::Stopped);
  EXPECT_EQ(ProgramFrame().pc, 0x4106);

  ToggleBreakpoint(MakeAddr24(0, 0x4106), kTrapRst20);
  Command(cmd::kLeaveDebugging);
  EXPECT_FALSE(window.Core().Debugging());
  // The board notices the disconnect on its own side; this waits at most 200 × 5 ms = 1 s for it.
  for (int i = 0; i < 200 && board.ClientConnected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(board.ClientConnected());
  EXPECT_TRUE(notifier.boxes.empty());
}

} // namespace
} // namespace tsw::testing
