#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "compcore/link/linkreset.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/targetmem.h"
#include "compcore/link/tc/serial.h"
#include "debugger/debug_fake_products.h"
#include "debugger/debug_fake_ui.h"
#include "debugger/debugengine.h"
#include "debugger/debuglink_adapter.h"
#include "debugger/watcheval.h"
#include "fakes/fake_host.h"
#include "fakes/fake_texts.h"
#include "foundation/mstimer.h"
#include "foundation/reset.h"
#include "simboard/simboard_process.h"
#include "support/tempdir.h"

namespace tsw::testing {
namespace {

// The kernel's side, as small as the serial road needs: the directory at
// address 3 with its variable table, the register save area, the stdio
// buffer, the watch record, the step variables and the helper that names
// them, and the statement hook at 28h.
constexpr uint16_t kDirectory = 0x0040;
constexpr uint16_t kVariables = 0x0080;
constexpr uint16_t kSaveArea = 0x0180;
constexpr uint16_t kStdioBuffer = 0x0200;
constexpr uint16_t kWatchValue = 0x0300;
constexpr uint16_t kStepFlag = 0x0310;
constexpr uint16_t kStepHelper = 0x0320;
constexpr uint16_t kKept = 0xC100;
constexpr uint16_t kWatchCode = 0x0380;

std::vector<uint8_t> KernelImage() {
  std::vector<uint8_t> m(0x400, 0);
  auto put = [&](uint16_t at, std::vector<uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), m.begin() + at); };
  auto word = [](uint16_t w) { return std::vector<uint8_t>{uint8_t(w), uint8_t(w >> 8)}; };
  put(0, {0xC3, 0x00, 0x40});
  put(3, word(kDirectory));
  put(0x28, {0xC9});
  put(kDirectory, {'T', 'e', 's', 's', 'e', 'l', 'C'});
  put(kDirectory + 41, word(kVariables));
  put(kVariables + 0, word(kStdioBuffer));
  put(kVariables + 2, word(kSaveArea));
  put(kVariables + 5, {1}); // stopped, waiting for the host
  put(kVariables + 9, word(kWatchValue));
  put(kVariables + 23, word(kStepFlag));
  // ld hl,step flag; ld de,step word; halt
  put(kStepHelper, {0x21, uint8_t(kStepFlag), uint8_t(kStepFlag >> 8), 0x11, uint8_t(kStepFlag + 1),
                    uint8_t((kStepFlag + 1) >> 8), 0x76});
  return m;
}

// The program at the compile's code start, each statement behind its
// rst 28h: a call of a function, a line of output, a character read and
// kept, and a loop.
constexpr uint16_t kFirstStatement = 0x4000;
constexpr uint16_t kCallStatement = 0x4003;
constexpr uint16_t kAfterCall = 0x4007;
constexpr uint16_t kFunctionStatement = 0x4020;
const std::vector<uint8_t> kProgram = {
    0xEF, 0x3E, 0x01,       // 4000: ld a,1
    0xEF, 0xCD, 0x20, 0x40, // 4003: call 4020h
    0xEF, 0x3E, 0x02,       // 4007: ld a,2
    0xEF, 0xC3, 0x30, 0x40, // 400A: jp 4030h
};
const std::vector<uint8_t> kFunction = {
    0xEF, 0x3E, 0x07, // 4020: ld a,7
    0xC9,             // ret
};
const std::vector<uint8_t> kInputOutput = {
    0xEF,                   // 4030: "hi\n" into the stdio buffer, its flag set
    0x21, 0x03, 0x00,       // ld hl,3
    0x22, 0x00, 0x02,       // ld (0200h),hl
    0x21, 0x68, 0x69,       // ld hl,"hi"
    0x22, 0x04, 0x02,       // ld (0204h),hl
    0x3E, 0x0A,             // ld a,0Ah
    0x32, 0x06, 0x02,       // ld (0206h),a
    0x3E, 0x01,             // ld a,1
    0x32, 0x84, 0x00,       // ld (0084h),a
    0xEF,                   // 4047: asks for a character and waits
    0x3E, 0x01,             // ld a,1
    0x32, 0x8D, 0x00,       // ld (008Dh),a
    0x3A, 0x8D, 0x00,       // ld a,(008Dh)
    0xB7,                   // or a
    0x20, 0xFA,             // jr nz,-6
    0x3A, 0x8E, 0x00,       // ld a,(008Eh)
    0x32, 0x00, 0xC1,       // ld (0C100h),a
    0xEF, 0x18, 0xFD,       // 4059: loop
};

// The debugger engine on the serial link, through the simulated board's
// pseudo-terminal: the program runs on the simulator, and the host works
// the kernel through its variables in target memory.
class SimulatedBoardSerial : public ::testing::Test {
protected:
  static constexpr uint32_t kPatientByteWaitMs = 2000;

  void SetUp() override {
    ASSERT_FALSE(board.SerialDevice().empty()) << "the simulated board did not start";
    ResetFoundation();
    ResetLinkModules();
    ToolHelpTimer = 1;
    CurrentLinkSettings.portDevice = board.SerialDevice();
    CurrentLinkTimeouts.receiveByte = kPatientByteWaitMs;
    SetMessageTexts(&texts);
    ResetDebugEngine();
    SetDebugSeams(&link, &products, &ui);
    products.labels = {{".exit", 0x0390}, {"..exit2", 0x03A0}, {"..bp_init", kStepHelper}};
    const uint16_t statements[] = {0x4000, 0x4003, 0x4007, 0x400A, 0x4030, 0x4047, 0x4059, 0x4020};
    uint16_t line = 1;
    for (uint16_t address : statements)
      products.AddStatement(MakeAddr24(0, address), "/work/main.c", line++, 5);
  }
  void TearDown() override {
    CloseSerialPort();
    SetDebugSeams(nullptr, nullptr, nullptr);
    ResetDebugEngine();
    ResetLinkModules();
    ResetFoundation();
  }

  static std::string KernelFile(const TempDir &dir) {
    const std::string path = dir / "kernel.bin";
    const std::vector<uint8_t> image = KernelImage();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), long(image.size()));
    return path;
  }
  static void Download(uint16_t address, const std::vector<uint8_t> &bytes) {
    WriteTargetMemory(uint32_t(bytes.size()), MakeAddr24(0, address), bytes.data());
  }
  static uint8_t ReadByte(uint16_t address) {
    uint8_t b = 0;
    ReadTargetMemory(1, MakeAddr24(0, address), &b);
    return b;
  }
  // The poll timer's ticks, bounded.
  static bool PollUntil(const std::function<bool()> &done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      PollTargetStatus();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  // Until the poll sets the main window's run state to stopped, after the
  // command that `run` gives.
  bool RunUntilStopped(const std::function<void()> &run) {
    ui.calls.clear();
    run();
    return PollUntil([&] {
      return std::find(ui.calls.begin(), ui.calls.end(), "run state 1") != ui.calls.end();
    });
  }
  static uint8_t A() { return uint8_t(ProgramFrame().af >> 8); }

  TempDir dir;
  SimulatedBoardProcess board{"sim", {"--serial", "--kernel", KernelFile(dir)}};
  RecordingHost host;
  TargetDebugLink link;
  DebugFakeProducts products;
  DebugFakeUi ui;
  InstalledTexts texts{{{729, "%s(%d)"}}};
};

TEST_F(SimulatedBoardSerial, ResetBreakStepWatchAndStdioBothWays) {
  TargetConnect();
  Download(kFirstStatement, kProgram);
  Download(kFunctionStatement, kFunction);
  Download(0x4030, kInputOutput);

  // The reset finds the step variables through the kernel's helper and
  // runs to the first statement: the position after its hook.
  ResetTargetProgram();
  EXPECT_EQ(ProgramFrame().pc, kFirstStatement + 1);
  EXPECT_EQ(ProgramFrame().sp, DebugFakeProducts::kStackTop);

  // A breakpoint on the call's statement stops the run there.
  ToggleBreakpoint(MakeAddr24(0, kCallStatement), kTrapRst20);
  ASSERT_TRUE(RunUntilStopped(StartTargetRun));
  EXPECT_EQ(ProgramFrame().pc, kCallStatement + 1) << "the hook the breakpoint replaced is passed";
  EXPECT_EQ(A(), 1) << "what the first statement computed";

  // A step over the call stops at the next statement with what the
  // function computed; the breakpoint stays planted.
  ASSERT_TRUE(RunUntilStopped(StepOverCommand));
  EXPECT_EQ(ProgramFrame().pc, kAfterCall + 1);
  EXPECT_EQ(A(), 7);
  EXPECT_EQ(ReadByte(kCallStatement), kTrapRst20);

  // A watch fragment runs with the stopped program's registers: it keeps A
  // in the record's value.
  Download(kWatchCode, {0x32, uint8_t(kWatchValue + 6), uint8_t((kWatchValue + 6) >> 8), 0xC9});
  WatchRecord record{};
  ASSERT_EQ(EvaluateWatchOnTarget(kWatchCode, record), kWatchEvaluated);
  EXPECT_EQ(record[6], 7);
  EXPECT_EQ(ProgramFrame().pc, kAfterCall + 1) << "the program stands where it stopped";

  // Again from the reset: a step into the call goes into the function.
  ResetTargetProgram();
  ASSERT_TRUE(RunUntilStopped(StartTargetRun));
  ASSERT_TRUE(RunUntilStopped(TraceIntoCommand));
  EXPECT_EQ(ProgramFrame().pc, kFunctionStatement + 1);

  // Without the breakpoint the program prints, asks for a character and
  // keeps the one typed in the stdio pane.
  ToggleBreakpoint(MakeAddr24(0, kCallStatement), kTrapRst20);
  ui.keys = "x";
  StartTargetRun();
  ASSERT_TRUE(PollUntil([&] { return ui.keys.empty(); })) << ui.stdio;
  EXPECT_EQ(ui.stdio, "hi\n");
  ASSERT_TRUE(RunUntilStopped(StopTargetProgram));
  EXPECT_EQ(ReadByte(kKept), 'x');
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
}

} // namespace
} // namespace tsw::testing
