#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/cc_go.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_go/compile_request.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_rom/shadow_image.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/common/cc_session.h"
#include "compcore/link/linkreset.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/targetmem.h"
#include "compcore/link/tc/serial.h"
#include "compcore/product_shell.h"
#include "debugger/debug_fake_ui.h"
#include "debugger/debugengine.h"
#include "debugger/debuglink_adapter.h"
#include "debugger/products/compiler_products.h"
#include "debugger/watcheval.h"
#include "fakes/fake_texts.h"
#include "foundation/msgnumbers.h"
#include "foundation/mstimer.h"
#include "foundation/reset.h"
#include "simboard/simboard_process.h"
#include "simboard/session_program.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

namespace tsw::testing {
namespace {

namespace fs = std::filesystem;

// The debugger engine on the serial link, through the simulated board's
// pseudo-terminal: the board runs our kernel, the program is compiled here
// by the compiler the product assembles and sent over the link, and the
// engine reads the compile's own products.
class SimulatedBoardSerial : public ::testing::Test {
protected:
  static constexpr uint32_t kPatientByteWaitMs = 2000;

  void SetUp() override {
    ResetFoundation();
    SetMessageTexts(&texts);
    // A failed compile's diagnostics say what failed.
    texts.ShowNumberAndArguments(kMsgErrorLine);
    const std::string library = std::string(TSW_SOURCE_DIR) + "/target";
    fs::copy_file(library + "/SIMBIOS.C", kernelDir / "SIMBIOS.C");
    // In the kernel's folder: no tsw.cfg of the folder the test runs in is read.
    const std::string compileKernel = "cd " + kernelDir.path() + " && " + BuildBin() + "/tswcc -lib " + library +
                                      "/LIB.DIR -kernel " + (kernelDir / "SIMBIOS.C") + " >/dev/null";
    ASSERT_EQ(std::system(compileKernel.c_str()), 0);
    board.emplace("sim", std::vector<std::string>{"--serial", "--kernel", kernelDir / "SIMBIOS.bin"});
    ASSERT_FALSE(board->SerialDevice().empty()) << "the simulated board did not start";

    ResetLinkModules();
    ToolHelpTimer = 1;
    CurrentLinkSettings.portDevice = board->SerialDevice();
    CurrentLinkTimeouts.receiveByte = kPatientByteWaitMs;
    ResetDebugEngine();
    SetDebugSeams(&link, &products, &ui);
    // As in the IDE, the board is connected before the compile: the connect
    // reads the kernel's directory (its memory layout) and its BIOS
    // symbols, which the compile of the kernel source then replaces with
    // its own.
    AssembleCompilerFor(library);
    TargetConnect();
    CompileProgram();
    ui.editors.insert(program);
  }
  void TearDown() override {
    CloseSerialPort();
    SetDebugSeams(nullptr, nullptr, nullptr);
    ResetDebugEngine();
    ResetLinkModules();
    ResetCompiler();
    SetMessageTexts(nullptr);
    ResetFoundation();
  }

  // The compiler the product assembles, with the IDE's compile request on
  // the board's kernel source.
  void AssembleCompilerFor(const std::string &library) {
    shell = ProgramShell(library);
    shell.userBios = true;
    shell.userBiosPath = shell.biosPath = kernelDir / "SIMBIOS.C";
    program = shell.compilePath = sources.Write("square.c", kSessionProgram);
    CompilerBoundaries boundaries;
    boundaries.shell = &shell;
    // The compiler reaches the board as the IDE's does: through the
    // engine's kernel access, which reads the kernel's symbols at connect.
    boundaries.boardOverLink = true;
    boundaries.kernel = {[] { TargetConnect(); }, [](uint8_t value) { PulseKernelFlag(value); }};
    AssembleCompiler(boundaries);
  }
  // The compile to files, whose image then goes over the link: the
  // compile's own send to a serial board begins with a cold load, which a
  // pseudo-terminal cannot answer. The compiler keeps its products for the
  // engine and its watches.
  void CompileProgram() {
    Output().zeroPadBin = true;
    BiosFirstFlag() = true;
    BiosCompileFlag() = false;
    ClearErrorList();
    const uint16_t status = CompileFile(kCompileModeFiles);
    std::string diagnostics;
    for (const sError *e = ErrorListHead(); e; e = e->next)
      diagnostics += fmt::format("{}:{}: {}\n", e->file, e->line, e->text);
    ASSERT_EQ(status & kCompileFailedBit, 0) << diagnostics << ::testing::PrintToString(shell.messages.boxes);
  }

  // The program's image from its code start on, over the link.
  void DownloadProgram() {
    std::ifstream file(fs::path(program).replace_extension(".bin"), std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), {}};
    const uint16_t start = products.CodeStart();
    ASSERT_GT(image.size(), start);
    WriteTargetMemory(uint32_t(image.size() - start), MakeAddr24(0, start), image.data() + start);
  }

  // The watch as the watch pane compiles it in the scope of the function
  // that holds the PC, sent to the kernel's watch area over the link and
  // run there: the value of its record. The area lies in the
  // extended-memory window, where the link names addresses by segment.
  std::optional<int32_t> Watch(const std::string &expression) {
    const CompiledFunctionRecord *function = FunctionAt(MakeAddr24(0, ProgramFrame().pc));
    const BRFixupRec *entry = FindGlobalLabel(kWatchEntryLabel);
    const uint16_t area = entry && entry->defined ? Addr24FromLong(entry->value).logical : 0;
    if (!function || area == 0)
      return std::nullopt;
    MarkCompileStopPosition(function->recordedWord, function->recordedByte);
    const ADDR24 result = WatchResultVariable();
    WatchCompileRequest request;
    request.statement = fmt::format("ReturnWatchValue((void *)0x{:04X}{:04X}, {});", Addr24Segment(result),
                                    Addr24Logical(result), expression);
    request.codeAddress = MakeAddr24(0, area);
    request.codeRoom = uint16_t(kLogicalEnd - area);
    request.variableAddress = MakeAddr24(0, kLogicalEnd);
    request.staticLocals = function->third;
    const WatchCompileResult compiled = CompileWatchStatement(request);
    if (compiled.count == 0)
      return std::nullopt;
    std::vector<uint8_t> fragment(size_t(compiled.codeEnd.logical - area));
    if (!ReadEmittedPhysical(area, uint32_t(fragment.size()), fragment.data()))
      return std::nullopt;
    WriteTargetMemory(uint32_t(fragment.size()), request.codeAddress, fragment.data());
    WatchRecord record{};
    if (EvaluateWatchOnTarget(area, record) != kWatchEvaluated)
      return std::nullopt;
    return int16_t(record[6] | record[7] << 8);
  }
  // The compile's watch entry, in the kernel's area up to the end of the
  // logical space, as the watch pane places its fragments.
  static constexpr char kWatchEntryLabel[] = "Watch";
  static constexpr uint16_t kLogicalEnd = 0xFFFF;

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
  // The line the execution mark stands on, from 0; -1 when none.
  static int MarkedLine() {
    const ExecutionMarker &marker = ExecutionMarkerInUse();
    return marker.marked ? int(marker.position >> 16) : -1;
  }
  // The source line the compile recorded for the stopped PC, from 0.
  int PcLine() {
    std::optional<SourceLocation> at = products.FindSourceForAddress(MakeAddr24(0, ProgramFrame().pc));
    return at && at->file == program ? int(at->line) - 1 : -1;
  }
  void ToggleBreakpointOnLine(uint16_t line) {
    const EditorCaret caret{program, MakeTextPosition(line, kSessionStatementColumn)};
    ToggleBreakpointAtCursor(kTrapRst20, &caret);
  }

  TempDir kernelDir;
  TempDir sources;
  std::string program;
  ProgramShell shell;
  std::optional<SimulatedBoardProcess> board;
  FakeTexts texts{{{729, "%s(%d)"}}, NumberInBrackets};
  TargetDebugLink link;
  CompilerProducts products;
  DebugFakeUi ui;
};

TEST_F(SimulatedBoardSerial, CompiledProgramBreaksStepsWatchesPrintsAndReads) {
  DownloadProgram();

  // The reset runs the start-up code to main's first statement, which the
  // refresh after it marks.
  ResetTargetProgram();
  RefreshDebugWindows();
  EXPECT_EQ(MarkedLine(), kSessionMainFirstLine);
  EXPECT_EQ(PcLine(), kSessionMainFirstLine);

  // A breakpoint on a line of the called function stops each call there;
  // the second call has n = 2.
  ToggleBreakpointOnLine(kSessionSquareLine);
  ASSERT_EQ(Breakpoints().size(), 1u);
  for (int call = 1; call <= 2; ++call) {
    ASSERT_TRUE(RunUntilStopped(StartTargetRun)) << "call " << call;
    EXPECT_EQ(MarkedLine(), kSessionSquareLine) << "call " << call;
    EXPECT_EQ(PcLine(), kSessionSquareLine) << "the stop's PC is the statement the compile recorded";
  }

  // A step over the statement lands on the next one, with its work done.
  ASSERT_TRUE(RunUntilStopped(StepOverCommand));
  EXPECT_EQ(MarkedLine(), kSessionSquareLine + 1);
  EXPECT_EQ(PcLine(), kSessionSquareLine + 1);

  // Watches of the function's local and parameter and of the global: what
  // the program computed so far (100 + 1 before this call).
  EXPECT_EQ(Watch("r"), 4);
  EXPECT_EQ(Watch("n * 7"), 14);
  EXPECT_EQ(Watch("total"), 101);
  RefreshDebugWindows();
  EXPECT_EQ(PcLine(), kSessionSquareLine + 1) << "the watches leave the program where it stopped";

  // Without the breakpoint the program finishes its loop, prints, and
  // reads the character typed in the stdio pane.
  ToggleBreakpointOnLine(kSessionSquareLine);
  EXPECT_TRUE(Breakpoints().empty());
  ui.keys = "x";
  StartTargetRun();
  EXPECT_TRUE(PollUntil([&] { return ui.stdio.find("got x\n") != std::string::npos; })) << ui.stdio;
  EXPECT_EQ(ui.stdio, "sum=130\ngot x\n");
  EXPECT_TRUE(ui.keys.empty());
  ASSERT_TRUE(RunUntilStopped(StopTargetProgram));
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
  // Stopped in the last loop: on a statement's start the statement is
  // marked; elsewhere (inside one, in the kernel's statement hook) the
  // status bar says where.
  const bool noted = std::any_of(ui.calls.begin(), ui.calls.end(), [](const std::string &call) {
    return call == "note [5345]" || call == "note [5344]";
  });
  EXPECT_NE(MarkedLine() != -1, noted) << ::testing::PrintToString(ui.calls);
}

} // namespace
} // namespace tsw::testing
