#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "compcore/cc_rom/brk_table.h"
#include "compcore/link/tcs/discovery.h"
#include "debugger/debugengine.h"
#include "gui/compile/driver_link.h"
#include "gui/dialogs/discovery_dialog.h"
#include "gui/dialogs/pass_phrase_dialog.h"
#include "gui/dialogs/please_wait_dialog.h"
#include "gui/document/watch_value.h"
#include "gui/panes/message_window.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "gui/simulated_board_fixture.h"
#include "gui/workspace_view.h"
#include "link/udp_port.h"
#include "platform/format.h"
#include "platform/ticks.h"
#include "simboard/session_program.h"
#include "simboard/sim_kernel.h"
#include "simboard/sz80_console.h"
#include "simboard/tcp_board.h"
#include "support/full_disk.h"

namespace tsw {
namespace {

// Options > Communications: the network link, its TCP port and Discover.
constexpr uint32_t kNetworkLinkButton = 108, kTcpPortField = 121, kDiscoverButton = 126;
// Inspect > Memory Dump: the address, into a file, the file and the length.
constexpr uint32_t kDumpAddressId = 102, kDumpToFileId = 103, kDumpFileId = 104, kDumpLengthId = 105;

// The session program's stop, pane by pane.
class SimulatedBoardSession : public testing::SimulatedBoardIde {
protected:
  // At the stop on the loop's first round: the stack pane is the simulated
  // CPU's memory at its SP with main's `i` where the map puts it, the dump
  // pane shows the global the program computed, and the assembly pane
  // disassembles at the stopped PC.
  void CheckStopPanes(tswApp &app, const std::string &program, const std::string &registers, uint16_t pc) {
    std::smatch found;
    ASSERT_TRUE(std::regex_search(registers, found, std::regex("SP  ([0-9A-F]{4})"))) << registers;
    const uint16_t sp = uint16_t(std::stoul(found[1], nullptr, 16));
    std::ifstream mapFile(std::filesystem::path(program).replace_extension(".map"));
    const std::string map{std::istreambuf_iterator<char>(mapFile), {}};
    ASSERT_TRUE(std::regex_search(map, found, std::regex(R"((\d+)\s+SP\s+2\s+main:i\s)"))) << map;
    const uint16_t iOffset = uint16_t(std::stoul(found[1]));
    ASSERT_TRUE(std::regex_search(map, found, std::regex(R"(\n\s+([0-9a-f]{4})\s+2\s+total\s)"))) << map;
    const uint16_t totalAddress = uint16_t(std::stoul(found[1], nullptr, 16));

    Command(app, cmd::kToggleStack);
    const std::string stack = PaneText(app, DebugPane::Stack);
    Command(app, cmd::kToggleStack);
    EXPECT_NE(stack.find(fmt::format("{:04X}: ", sp)), std::string::npos) << stack;
    EXPECT_NE(stack.find(fmt::format("{:04X}: 0001", uint16_t(sp + iOffset))), std::string::npos)
        << "i in its first round\n"
        << stack;

    dialogText = fmt::format("{:04x}", totalAddress);
    Command(app, cmd::kDumpDialog);
    const std::string dump = PaneText(app, DebugPane::Dump);
    EXPECT_EQ(DumpWord(dump, totalAddress), std::optional<uint16_t>(100)) << "total before the loop adds\n" << dump;

    dialogText = fmt::format("{:04x}", pc);
    Command(app, cmd::kDasmDialog);
    dialogText.clear();
    const std::string assembly = PaneText(app, DebugPane::Assembly);
    // Steps go by statement again.
    Command(app, cmd::kToggleAssembly);
    EXPECT_TRUE(std::regex_search(assembly, std::regex(fmt::format("^ *{:04x} ", pc)))) << assembly.substr(0, 400);
    // The code the pane decodes is the board's: the program's image holds
    // the same bytes there (root code stands at its physical address).
    std::ifstream binFile(std::filesystem::path(program).replace_extension(".bin"), std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(binFile), {}};
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> rows = AssemblyRows(assembly, kCheckedRows);
    ASSERT_EQ(rows.size(), kCheckedRows) << assembly.substr(0, 400);
    for (const auto &[address, bytes] : rows) {
      ASSERT_LE(address + bytes.size(), image.size());
      EXPECT_EQ(bytes, std::vector<uint8_t>(image.begin() + address, image.begin() + address + long(bytes.size())))
          << fmt::format("the row at {:04x}\n", address) << assembly.substr(0, 400);
    }
  }
  // The first `count` rows of the assembly pane ("aaaa BBBBBB mnemonic"):
  // each row's address and code bytes.
  static constexpr size_t kCheckedRows = 6;
  static std::vector<std::pair<uint16_t, std::vector<uint8_t>>> AssemblyRows(const std::string &assembly,
                                                                             size_t count) {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> rows;
    std::istringstream lines(assembly);
    for (std::string line; rows.size() < count && std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string address, code;
      if (!(fields >> address >> code) || code.size() % 2 != 0)
        break;
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i < code.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(code.substr(i, 2), nullptr, 16)));
      rows.emplace_back(uint16_t(std::stoul(address, nullptr, 16)), std::move(bytes));
    }
    return rows;
  }
  // The little-endian word at `address` in the dump pane's rows
  // ("aaaa BB BB ...").
  static std::optional<uint16_t> DumpWord(const std::string &dump, uint16_t address) {
    std::map<uint16_t, uint8_t> bytes;
    std::istringstream rows(dump);
    for (std::string row; std::getline(rows, row);) {
      std::istringstream fields(row);
      std::string start;
      fields >> start;
      unsigned at = std::stoul(start, nullptr, 16);
      for (std::string byte; fields >> byte && byte.size() == 2 && std::isxdigit(byte[0]); ++at)
        bytes[uint16_t(at)] = uint8_t(std::stoul(byte, nullptr, 16));
    }
    if (!bytes.count(address) || !bytes.count(uint16_t(address + 1)))
      return std::nullopt;
    return uint16_t(bytes[address] | bytes[uint16_t(address + 1)] << 8);
  }
  // F5 on `program`, then F4 to a breakpoint on `line`: the program's
  // editor, the program stopped there; none when it did not get there.
  cEditFrame *StopAtLine(tswApp &app, const std::string &program, int32_t line) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    Command(app, cmd::kCompile);
    MainWindowCore &core = app.MainClient()->Core();
    if (!frame || !core.Debugging()) {
      ADD_FAILURE() << "not debugging " << ::testing::PrintToString(BoxTexts());
      return nullptr;
    }
    ToggleBreakpoint(Editor(*frame), line);
    Command(app, cmd::kRun);
    if (!PollUntil(app, [&] { return core.State() == RunState::Stopped; }) || MarkedLine() != line) {
      ADD_FAILURE() << "stopped on " << MarkedLine() << ", not " << line;
      return nullptr;
    }
    return frame;
  }
  // The breakpoint on `line` taken away, F4 until the program ends: true
  // when it ended with exit code 0.
  bool RunsToItsEnd(tswApp &app, cEditFrame &frame, int32_t line) {
    app.MainClient()->setActiveSubWindow(&frame);
    ToggleBreakpoint(Editor(frame), line);
    const size_t before = notifier.boxes.size();
    Command(app, cmd::kRun);
    return PollUntil(app, [&] { return notifier.boxes.size() > before; }) &&
           notifier.boxes.back().text == plat::FormatText(Text(kMsgRunTimeErrorCode), 0);
  }
  static cTextEdit &Editor(cEditFrame &frame) { return *dynamic_cast<cTextEdit *>(frame.View()); }
};

// On disk the program prints "sum="; the editor makes it "total=" and is
// not saved.
TEST_F(SimulatedBoardSession, CompileBreakStepPrintReadStopResetAndRunAgain) {
  StartBoard();
  const std::string program = sources.Write("square.c", testing::kSessionProgram);
  Run([&](tswApp &app) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    ASSERT_NE(frame, nullptr);
    auto *editor = dynamic_cast<cTextEdit *>(frame->View());
    ASSERT_NE(editor, nullptr);
    editor->Core().DeleteRange(gui::MakePos(testing::kSessionPrintfLine, 10),
                               gui::MakePos(testing::kSessionPrintfLine, 13));
    editor->Core().InsertText(gui::MakePos(testing::kSessionPrintfLine, 10), "total");

    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(MarkedLine(), 11) << "the reset stops on main's first statement";

    ToggleBreakpoint(*editor, testing::kSessionLoopLine);
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(MarkedLine(), testing::kSessionLoopLine) << "stopped on the breakpoint's line";
    // The Run menu as it shows now: breakpoints are set in the current
    // editor and debugging can be left; over TCP/IP no serial port closes.
    app.MainFrame()->UpdateCommandStates();
    for (auto [id, enabled] :
         {std::pair{cmd::kBreakpoint18, true}, {cmd::kLeaveDebugging, true}, {cmd::kClosePort, false}})
      EXPECT_EQ(app.MainFrame()->Action(id)->isEnabled(), enabled) << id;
    // The register pane shows the simulated CPU stopped at the address the
    // compile recorded for that statement.
    Command(app, cmd::kToggleRegisters);
    const ADDR24 statement = FindAddressForSource(program, testing::kSessionLoopLine + 1, 5);
    const std::string registers = PaneText(app, DebugPane::Register);
    EXPECT_NE(registers.find(fmt::format("PC  {:04X}", Addr24Logical(statement))), std::string::npos) << registers;
    Command(app, cmd::kToggleRegisters);
    CheckStopPanes(app, program, registers, Addr24Logical(statement));

    // The call is a stop of its own on the statement's line; the next step
    // goes into the function.
    for (int step = 0; step < 2; ++step) {
      Command(app, cmd::kStepInto);
      ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    }
    EXPECT_EQ(MarkedLine(), testing::kSessionSquareLine) << "into the called function";
    Command(app, cmd::kStepOver);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(MarkedLine(), testing::kSessionSquareLine + 1) << "over to the next statement";

    // A local and a global, compiled as watches and run on the board.
    for (const char *watch : {"n * 7", "total"}) {
      dialogText = watch;
      Command(app, cmd::kAddWatch);
    }
    dialogText.clear();
    Command(app, cmd::kUpdateWatches);
    const std::string watches = PaneText(app, DebugPane::Watch);
    EXPECT_NE(watches.find("7"), std::string::npos) << watches;
    EXPECT_NE(watches.find("100"), std::string::npos) << watches;

    // Without the breakpoint the program runs to its output and waits for
    // a character.
    app.MainClient()->setActiveSubWindow(frame);
    ToggleBreakpoint(*editor, testing::kSessionLoopLine);
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return StdioText(app).find("total=130") != std::string::npos; }))
        << StdioText(app);
    cStdioPane *stdio = Stdio(app);
    ASSERT_NE(stdio, nullptr);
    QTest::keyClick(stdio, Qt::Key_X);
    EXPECT_TRUE(PollUntil(app, [&] { return StdioText(app).find("got x") != std::string::npos; })) << StdioText(app);

    Command(app, cmd::kStop);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    Command(app, cmd::kReset);
    EXPECT_EQ(MarkedLine(), 11) << "back on main's first statement";
    Command(app, cmd::kRun);
    EXPECT_EQ(app.MainClient()->Core().State(), RunState::Running);
    Command(app, cmd::kStop);
    EXPECT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
  });
  // Nothing failed, and the edit is still the editor's alone.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"'" + program + "' has been modified. Save the changes?"});
}

// A step over a printf shows what it printed and stops on the next
// statement.
TEST_F(SimulatedBoardSession, AStepOverAPrintfShowsItsOutputAndStopsOnTheNextLine) {
  StartBoard();
  const std::string program = sources.Write("square.c", testing::kSessionProgram);
  Run([&](tswApp &app) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    ASSERT_NE(frame, nullptr);
    auto *editor = dynamic_cast<cTextEdit *>(frame->View());
    ASSERT_NE(editor, nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    ToggleBreakpoint(*editor, testing::kSessionPrintfLine);
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return MarkedLine() == testing::kSessionPrintfLine; })) << MarkedLine();
    EXPECT_EQ(StdioText(app).find("sum="), std::string::npos) << StdioText(app);
    Command(app, cmd::kStepOver);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(MarkedLine(), testing::kSessionPrintfLine + 1);
    EXPECT_NE(StdioText(app).find("sum=130"), std::string::npos) << StdioText(app);
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// A program that ends stops at the kernel's exit: the IDE resets it to its
// start and reports how it ended. A return from main ends with code 0; a
// run-time error's code names the statement that called exit, and an index
// past its array's end the statement the index check stopped. A recursion
// without end, compiled with stack checking, ends where the function whose
// frame no longer fits on the stack returns from its checked entry: before
// its first statement, which is named, as the index check's is.
TEST_F(SimulatedBoardSession, AProgramThatEndsIsResetAndItsEndReported) {
  struct Ending {
    const char *file;
    const char *text;
    int32_t firstStatementLine; // 0-based
    // In the IDE's language, which is there once it runs.
    std::function<std::string()> report;
    bool stackChecking = false;
  };
  const Ending endings[] = {
      {"returns.c", "int total;\nmain()\n{\n  total = 6 * 7;\n}\n", 3, [] { return plat::FormatText(Text(142), 0); }},
      {"ends.c", "void stop(void)\n{\n  exit(229);\n}\nmain()\n{\n  stop();\n  for (;;) {\n  }\n}\n", 6,
       [] { return plat::FormatText(Text(143), Text(2093), "ends.c", 3); }},
      {"index.c",
       "int a[5];\nint f(int i)\n{\n  int k;\n  k = i * 3;\n  a[i] = k;\n  return a[i];\n}\n"
       "main()\n{\n  f(7);\n}\n",
       10, [] { return plat::FormatText(Text(143), Text(825), "index.c", 6); }},
      {"stack.c", "int f(int n)\n{\n  return f(n + 1) + 1;\n}\nmain()\n{\n  f(0);\n}\n", 6,
       [] { return plat::FormatText(Text(143), Text(823), "stack.c", 3); }, true},
  };
  StartBoard();
  for (const Ending &ending : endings) {
    SCOPED_TRACE(ending.file);
    const std::string program = sources.Write(ending.file, ending.text);
    Run([&](tswApp &app) {
      ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
      MainWindowCore &core = app.MainClient()->Core();
      // Index checking as it is by default, whatever the options beside the
      // IDE say; they are written back as they were.
      const CompilerOptionValues options = driver::CompilerOptions();
      CompilerOptionValues checked = options;
      checked.index = 1;
      checked.stack = ending.stackChecking;
      driver::SetCompilerOptions(checked);
      Command(app, cmd::kCompile);
      driver::SetCompilerOptions(options);
      ASSERT_TRUE(core.Debugging()) << ::testing::PrintToString(BoxTexts());
      const size_t before = notifier.boxes.size();
      Command(app, cmd::kRun);
      ASSERT_TRUE(PollUntil(app, [&] { return notifier.boxes.size() > before; }));
      EXPECT_EQ(notifier.boxes.back().text, ending.report());
      EXPECT_EQ(core.State(), RunState::Stopped);
      EXPECT_EQ(MarkedLine(), ending.firstStatementLine) << "reset to main's first statement";
      // The reset program runs again.
      Command(app, cmd::kRun);
      EXPECT_TRUE(PollUntil(app, [&] { return notifier.boxes.size() > before + 1; }));
    });
  }
}

// With index checking on, a watch whose index lies past its array's bound
// shows the run-time error in the watch pane, on the list and evaluated
// once, and the program goes on as it stood: its registers, its stack and
// its variables, the array the watch would have stored into among them.
TEST_F(SimulatedBoardSession, AWatchIndexPastItsBoundShowsTheErrorAndLeavesTheProgramAsItWas) {
  constexpr int32_t kStopLine = 10; // total = ...
  StartBoard();
  const std::string program = sources.Write("watched.c", "int a[5];\n"
                                                         "int total;\n"
                                                         "main()\n"
                                                         "{\n"
                                                         "  int i;\n"
                                                         "  int k;\n"
                                                         "  i = 7;\n"
                                                         "  k = 40;\n"
                                                         "  a[0] = 2;\n"
                                                         "  a[1] = 3;\n"
                                                         "  total = a[1] + i + k;\n"
                                                         "  printf(\"total=%d a0=%d\\n\", total, a[0]);\n"
                                                         "  for (;;) {\n"
                                                         "  }\n"
                                                         "}\n");
  Run([&](tswApp &app) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    ASSERT_NE(frame, nullptr);
    auto *editor = dynamic_cast<cTextEdit *>(frame->View());
    ASSERT_NE(editor, nullptr);
    MainWindowCore &core = app.MainClient()->Core();
    const CompilerOptionValues options = driver::CompilerOptions();
    CompilerOptionValues checked = options;
    checked.index = 1;
    driver::SetCompilerOptions(checked);
    Command(app, cmd::kCompile);
    driver::SetCompilerOptions(options);
    ASSERT_TRUE(core.Debugging()) << ::testing::PrintToString(BoxTexts());
    ToggleBreakpoint(*editor, kStopLine);
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return core.State() == RunState::Stopped; }));
    ASSERT_EQ(MarkedLine(), kStopLine);

    const std::string outOfBounds = gui::FormatWatchLine("a[i]", "????", Text(825));
    for (const char *watch : {"a[i]", "a[1]", "a[i - 7] = a[i] + 90"}) {
      dialogText = watch;
      Command(app, cmd::kAddWatch);
    }
    // One evaluated once, not kept on the list.
    addWatch = false;
    dialogText = "a[k]";
    Command(app, cmd::kAddWatch);
    dialogText.clear();
    Command(app, cmd::kUpdateWatches);
    const std::string watches = PaneText(app, DebugPane::Watch);
    EXPECT_NE(watches.find(gui::FormatWatchLine("a[k]", "????", Text(825))), std::string::npos) << watches;
    const std::string lastUpdate = watches.substr(watches.rfind("----------"));
    EXPECT_NE(lastUpdate.find(outOfBounds), std::string::npos) << lastUpdate;
    EXPECT_NE(lastUpdate.find(gui::FormatWatchLine("a[1]", "int", "3 (0x0003)")), std::string::npos)
        << "a watch after the failed one still has its value\n"
        << lastUpdate;
    EXPECT_NE(lastUpdate.find(gui::FormatWatchLine("a[i - 7] = a[i] + 90", "????", Text(825))), std::string::npos)
        << lastUpdate;
    EXPECT_EQ(core.State(), RunState::Stopped);
    EXPECT_EQ(MarkedLine(), kStopLine) << "the program stands where it stopped";

    ToggleBreakpoint(*editor, kStopLine);
    Command(app, cmd::kRun);
    EXPECT_TRUE(PollUntil(app, [&] { return StdioText(app).find("total=") != std::string::npos; }));
    EXPECT_NE(StdioText(app).find("total=50 a0=2"), std::string::npos) << StdioText(app);
    Command(app, cmd::kStop);
    EXPECT_TRUE(PollUntil(app, [&] { return core.State() == RunState::Stopped; }));
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// The user adds two watches, leaves the IDE and starts it again on the same
// program: at the next debug session's stop both are on the list, in the
// list's order, with the values the program has there.
TEST_F(SimulatedBoardSession, WatchesAddedBeforeARestartAreWatchedInTheNextSession) {
  constexpr int32_t kStopLine = 4; // total = total + 1;
  StartBoard();
  const std::string program = sources.Write("kept.c", "int total;\n"
                                                      "main()\n"
                                                      "{\n"
                                                      "  total = 6 * 7;\n"
                                                      "  total = total + 1;\n"
                                                      "}\n");
  auto debug = [&](tswApp &app) -> cTextEdit * {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    auto *editor = frame ? dynamic_cast<cTextEdit *>(frame->View()) : nullptr;
    Command(app, cmd::kCompile);
    return app.MainClient()->Core().Debugging() ? editor : nullptr;
  };
  Run([&](tswApp &app) {
    ASSERT_NE(debug(app), nullptr) << ::testing::PrintToString(BoxTexts());
    for (const char *watch : {"total", "total * 2"}) {
      dialogText = watch;
      Command(app, cmd::kAddWatch);
    }
    dialogText.clear();
  });
  Run([&](tswApp &app) {
    cTextEdit *editor = debug(app);
    ASSERT_NE(editor, nullptr) << ::testing::PrintToString(BoxTexts());
    Command(app, cmd::kShowWatch);
    ToggleBreakpoint(*editor, kStopLine);
    Command(app, cmd::kRun);
    MainWindowCore &core = app.MainClient()->Core();
    ASSERT_TRUE(PollUntil(app, [&] { return core.State() == RunState::Stopped; }));
    ASSERT_EQ(MarkedLine(), kStopLine);
    const std::string watches = PaneText(app, DebugPane::Watch);
    const std::string stop = watches.substr(watches.rfind("----------"));
    // Each watch added goes to the front of the list.
    const std::string twice = gui::FormatWatchLine("total * 2", "int", "84 (0x0054)");
    const std::string total = gui::FormatWatchLine("total", "int", "42 (0x002A)");
    ASSERT_NE(stop.find(twice), std::string::npos) << watches;
    EXPECT_NE(stop.find(total, stop.find(twice)), std::string::npos) << watches;
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// F5's pass phrase is typed where the box puts the keyboard: in its field,
// also when the window manager activates the please-wait window, which
// opens just before the box, after the box came up.
TEST_F(SimulatedBoardSession, ThePassPhraseIsTypedIntoTheBoxsField) {
  StartBoard();
  const std::string program = sources.Write("p.c", "main()\n{\n}\n");
  bool pleaseWaitActivated = false, typed = false, intoTheField = false;
  dialogUser = [&](QDialog &dialog) {
    auto *field = dynamic_cast<QLineEdit *>(FindControl(dialog, kPassPhraseEditId));
    if (!field)
      return false;
    if (QApplication::activeWindow() != &dialog)
      return true; // not up yet, or not yet taken back
    if (!pleaseWaitActivated) {
      for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<cDlgMsg *>(window) && window->isVisible()) {
          window->activateWindow();
          pleaseWaitActivated = true;
        }
      return true;
    }
    QWidget *focus = QApplication::focusWidget();
    typed = true;
    intoTheField = focus == field;
    QTest::keyClicks(focus, testing::kPassPhrase);
    QTest::keyClick(focus, Qt::Key_Return);
    if (dialog.isVisible())
      dialog.reject(); // the keys went elsewhere
    return true;
  };
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    EXPECT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
  });
  EXPECT_TRUE(pleaseWaitActivated) << "the please-wait window stood open behind the box";
  EXPECT_TRUE(typed);
  EXPECT_TRUE(intoTheField);
}

// A disk that fills while the program runs: the program's output logged to
// a file stops at the block the file did not take, a box names the file and
// the reason, and the Stdio pane shows the rest; Memory Dump into a file
// says the file was not written, in its dialog, and leaves no part of it.
TEST_F(SimulatedBoardSession, WritesThatAFullDiskRefusesAreNamedWithTheReason) {
  constexpr unsigned kLines = 40;
  constexpr uint64_t kRoom = 100; // bytes a file may grow to
  StartBoard();
  const std::string log = sources / "run.log", dump = sources / "memory.txt";
  std::ofstream(home.Base() + "/7.06P.ini", std::ios::app)
      << "[Tessel C Stdio Window]\nOutput To File=1\nOutput Path=" << log << "\n";
  const std::string program = sources.Write("lines.c", "main()\n"
                                                       "{\n"
                                                       "  int i;\n"
                                                       "  for (i = 0; i < 40; i++)\n"
                                                       "    printf(\"line %d\\n\", i);\n"
                                                       "}\n");
  std::string printed;
  for (unsigned i = 0; i < kLines; ++i)
    printed += "line " + std::to_string(i) + "\n";
  std::vector<std::string> dumpBoxes;
  dialogUser = [&](QDialog &dialog) {
    if (dialog.windowTitle() != "Memory Dump")
      return false;
    auto *toFile = dynamic_cast<QCheckBox *>(FindControl(dialog, kDumpToFileId));
    auto *file = dynamic_cast<QComboBox *>(FindControl(dialog, kDumpFileId));
    auto *length = dynamic_cast<QLineEdit *>(FindControl(dialog, kDumpLengthId));
    auto *address = dynamic_cast<QComboBox *>(FindControl(dialog, kDumpAddressId));
    if (!toFile || !file || !length || !address) {
      ADD_FAILURE() << "the dialog's controls";
      dialog.reject();
      return true;
    }
    toFile->setChecked(true);
    address->setEditText("4100");
    file->setEditText(QString::fromStdString(dump));
    length->setText("16384");
    const size_t before = notifier.boxes.size();
    dynamic_cast<QPushButton *>(FindControl(dialog, 1))->click();
    for (size_t i = before; i < notifier.boxes.size(); ++i)
      dumpBoxes.push_back(notifier.boxes[i].text);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for another try";
    dialog.reject();
    return true;
  };
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    testing::FullDisk full(kRoom);
    const size_t before = notifier.boxes.size();
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return StdioText(app).find("line 39") != std::string::npos; })) << StdioText(app);
    Command(app, cmd::kDumpDialog);
    std::vector<std::string> runBoxes;
    for (size_t i = before; i < notifier.boxes.size(); ++i)
      runBoxes.push_back(notifier.boxes[i].text);
    EXPECT_NE(std::find(runBoxes.begin(), runBoxes.end(),
                        "Cannot write the program's output to '" + log +
                            "': file too large. Output to the file is switched off; the file holds the output up "
                            "to the block before."),
              runBoxes.end())
        << ::testing::PrintToString(runBoxes);
  });
  const std::string logged = sources.Read("run.log");
  EXPECT_FALSE(logged.empty());
  EXPECT_LE(logged.size(), kRoom);
  EXPECT_EQ(printed.substr(0, logged.size()), logged) << "whole blocks of what the program printed";
  EXPECT_EQ(dumpBoxes, std::vector<std::string>{"Cannot write '" + dump + "': file too large."});
  EXPECT_FALSE(std::filesystem::exists(dump)) << "no part of the dump stands for the whole";
}

// Inspect > Memory Dump as a user meets it: what is typed as the dialog
// opens goes into the address, a variable's name is refused with a box that
// says how an address is typed, and the address typed then fills the pane.
TEST_F(SimulatedBoardSession, MemoryDumpTakesTheAddressTypedAndSaysHowToTypeOne) {
  StartBoard();
  const std::string program = sources.Write("dumped.c", "int total;\n"
                                                        "main()\n"
                                                        "{\n"
                                                        "  total = 6 * 7;\n"
                                                        "}\n");
  const std::vector<const char *> typed = {"total", "4100"};
  size_t next = 0;
  dialogUser = [&](QDialog &dialog) {
    if (dialog.windowTitle() != "Memory Dump")
      return false;
    if (next == typed.size()) {
      dialog.reject(); // the typing did not reach the address
      return true;
    }
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != &dialog)
      return true; // not up yet
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, typed[next++]);
    QTest::keyClick(focus, Qt::Key_Return);
    return true;
  };
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    Command(app, cmd::kDumpDialog);
    EXPECT_EQ(next, typed.size());
    EXPECT_EQ(PaneText(app, DebugPane::Dump).substr(0, 5), "4100 ") << PaneText(app, DebugPane::Dump);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(kMsgInvalidAddress)});
  });
}

// The board reads its memory as the simulator shows it, sixteen bytes to a
// row beside their text: text of the program that reads as more bytes
// ("12 is ...") ends no read, whether output, a watch's text or Memory
// Dump reads it, and the program runs on to its end.
TEST_F(SimulatedBoardSession, TextThatReadsAsBytesIsShownAndTheBoardRunsOn) {
  constexpr int32_t kStopLine = 6; // printf("%s\n", text);
  constexpr char kText[] = "12 34 56 78 9a bc de f0 12 34 56 78 9a bc de f0";
  StartBoard();
  const std::string program = sources.Write("hexlike.c", fmt::format("char *text;\n"
                                                                     "main()\n"
                                                                     "{{\n"
                                                                     "  text = \"{}\";\n"
                                                                     "  printf(\"12 is more than sixteen chars\\n\");\n"
                                                                     "  printf(\"A2 count=111 ticks=3\\n\");\n"
                                                                     "  printf(\"%s\\n\", text);\n"
                                                                     "}}\n",
                                                                     kText));
  Run([&](tswApp &app) {
    cEditFrame *frame = StopAtLine(app, program, kStopLine);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(StdioText(app).find("12 is more than sixteen chars"), std::string::npos) << StdioText(app);
    EXPECT_NE(StdioText(app).find("A2 count=111 ticks=3"), std::string::npos) << StdioText(app);

    dialogText = "text";
    Command(app, cmd::kAddWatch);
    const std::string watches = PaneText(app, DebugPane::Watch);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(watches, found, std::regex(R"(\(0x([0-9A-F]{4})\) "12 34 56 78 9a b)"))) << watches;
    const uint16_t address = uint16_t(std::stoul(found[1], nullptr, 16));
    dialogText = fmt::format("{:04x}", address);
    Command(app, cmd::kDumpDialog);
    dialogText.clear();
    const std::string dump = PaneText(app, DebugPane::Dump);
    for (size_t i = 0; i + 1 < sizeof kText; i += 2)
      EXPECT_EQ(DumpWord(dump, uint16_t(address + i)), uint16_t(uint8_t(kText[i]) | uint8_t(kText[i + 1]) << 8))
          << i << "\n" << dump;

    EXPECT_TRUE(RunsToItsEnd(app, *frame, kStopLine)) << ::testing::PrintToString(BoxTexts());
    EXPECT_NE(StdioText(app).find(kText), std::string::npos) << StdioText(app);
  });
}

// Over TCP/IP a watch on a string brings sixteen of its bytes: a longer
// string shows them and says that it goes on, a shorter one shows whole.
TEST_F(SimulatedBoardSession, AStringWatchShowsWhereItsTextIsCut) {
  constexpr int32_t kStopLine = 10; // i = 0;
  StartBoard();
  const std::string program = sources.Write("strings.c", "char s[40];\n"
                                                         "char t[4];\n"
                                                         "main()\n"
                                                         "{\n"
                                                         "  int i;\n"
                                                         "  for (i = 0; i < 39; i++)\n"
                                                         "    s[i] = 'x';\n"
                                                         "  s[39] = 0;\n"
                                                         "  t[0] = 'h';\n"
                                                         "  t[1] = 'i', t[2] = 0;\n"
                                                         "  i = 0;\n"
                                                         "}\n");
  Run([&](tswApp &app) {
    ASSERT_NE(StopAtLine(app, program, kStopLine), nullptr);
    for (const char *watch : {"s", "t"}) {
      dialogText = watch;
      Command(app, cmd::kAddWatch);
    }
    dialogText.clear();
    const std::string watches = PaneText(app, DebugPane::Watch);
    const std::string stop = watches.substr(watches.rfind("----------"));
    EXPECT_TRUE(std::regex_search(stop, std::regex(R"(\ns +char \* +\(0x[0-9A-F]{4}\) "x{16}\.\.\. *\n)")))
        << watches;
    EXPECT_TRUE(std::regex_search(stop, std::regex(R"(\nt +char \* +\(0x[0-9A-F]{4}\) "hi" *\n)"))) << watches;
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// Stop in a printing loop, Reset and run again: each run's output starts on
// an empty pane with its own first line, and the program starts again from
// its start.
TEST_F(SimulatedBoardSession, TheRunAfterAResetShowsItsFirstLine) {
  StartBoard();
  const std::string program = sources.Write("loop.c", "main()\n"
                                                      "{\n"
                                                      "  int i;\n"
                                                      "  for (i = 0; ; i++)\n"
                                                      "    printf(\"line %d\\n\", i);\n"
                                                      "}\n");
  // The pane's rows without their blanks.
  auto shown = [&](tswApp &app) { return std::regex_replace(StdioText(app), std::regex(" +\n"), "\n"); };
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    MainWindowCore &core = app.MainClient()->Core();
    ASSERT_TRUE(core.Debugging()) << ::testing::PrintToString(BoxTexts());
    for (int run = 0; run < 6; ++run) {
      SCOPED_TRACE(run);
      // The last run's lines stay until this one prints.
      const std::string before = shown(app);
      Command(app, cmd::kRun);
      ASSERT_TRUE(PollUntil(app, [&] {
        const std::string now = shown(app);
        return now != before && now.find("line 3\n") != std::string::npos;
      })) << shown(app);
      EXPECT_EQ(shown(app).substr(0, 14), "line 0\nline 1\n") << shown(app);
      Command(app, cmd::kStop);
      ASSERT_TRUE(PollUntil(app, [&] { return core.State() == RunState::Stopped; }));
      Command(app, cmd::kReset);
      EXPECT_EQ(MarkedLine(), 3) << "back on main's first statement";
    }
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// A function in extended memory runs where the compile put it: the board's
// window shows its page when the program calls it, a breakpoint in it
// stops on its line with its parameter in view, a step goes on in it and
// into the root function it calls, and the program gets what it returns.
TEST_F(SimulatedBoardSession, AnXmemFunctionRunsAndStopsOnItsLines) {
  constexpr int32_t kRootLine = 3; // return n * n;
  constexpr int32_t kXmemLine = 8; // r = n * 2;
  StartBoard();
  const std::string program = sources.Write("xmem.c", "int xv;\n"
                                                      "int square(int n)\n"
                                                      "{\n"
                                                      "  return n * n;\n"
                                                      "}\n"
                                                      "xmem int twice(int n)\n"
                                                      "{\n"
                                                      "  int r;\n"
                                                      "  r = n * 2;\n"
                                                      "  r = r + square(n) - square(n);\n"
                                                      "  return r;\n"
                                                      "}\n"
                                                      "main()\n"
                                                      "{\n"
                                                      "  xv = twice(21);\n"
                                                      "  printf(\"xv=%d\\n\", xv);\n"
                                                      "}\n");
  Run([&](tswApp &app) {
    cEditFrame *frame = StopAtLine(app, program, kXmemLine);
    ASSERT_NE(frame, nullptr);
    auto stepped = [&](uint16_t command) {
      Command(app, command);
      return PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; });
    };
    dialogText = "n";
    Command(app, cmd::kAddWatch);
    dialogText.clear();
    EXPECT_NE(PaneText(app, DebugPane::Watch).find(gui::FormatWatchLine("n", "int", "21 (0x0015)")), std::string::npos)
        << PaneText(app, DebugPane::Watch);
    ASSERT_TRUE(stepped(cmd::kStepOver));
    EXPECT_EQ(MarkedLine(), kXmemLine + 1);
    // The call is a stop of its own on the statement's line.
    for (int step = 0; step < 2; ++step)
      ASSERT_TRUE(stepped(cmd::kStepInto));
    EXPECT_EQ(MarkedLine(), kRootLine) << "into the root function, the window still at the caller's page";

    EXPECT_TRUE(RunsToItsEnd(app, *frame, kXmemLine)) << ::testing::PrintToString(BoxTexts());
    EXPECT_NE(StdioText(app).find("xv=42"), std::string::npos) << StdioText(app);
  });
}

// Extended-memory code longer than a page runs on into the next one
// through the kernel's page switch, which moves the board's window: every
// function of a program whose code spans three pages, some of them across
// a page's end, gives what it computes.
TEST_F(SimulatedBoardSession, ExtendedMemoryCodeOverSeveralPagesRunsWhereTheMapPutsIt) {
  constexpr int kFunctions = 24, kSums = 12;
  std::string text = "int total;\n";
  int expected = 0;
  for (int f = 0; f < kFunctions; ++f) {
    text += fmt::format("xmem int f{}(int n)\n{{\n  int r;\n  r = 0;\n", f);
    for (int term = 1; term <= kSums; ++term) {
      text += fmt::format("  r = r + n * {} + {};\n", term, f);
      expected += term + f;
    }
    text += "  return r;\n}\n";
  }
  text += "main()\n{\n  total = 0;\n";
  for (int f = 0; f < kFunctions; ++f)
    text += fmt::format("  total = total + f{}(1);\n", f);
  text += "  printf(\"total=%d\\n\", total);\n}\n";
  StartBoard();
  const std::string program = sources.Write("pages.c", text);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return !notifier.boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{plat::FormatText(Text(kMsgRunTimeErrorCode), 0)});
    EXPECT_NE(StdioText(app).find(fmt::format("total={}", expected)), std::string::npos) << StdioText(app);
  });
  // The code the map places in extended memory spans several pages.
  std::smatch found;
  const std::string map = sources.Read("pages.map");
  ASSERT_TRUE(std::regex_search(map, found, std::regex(R"(Xmem Code +[0-9a-f]{2}:e000 +([0-9a-f]{6}))"))) << map;
  EXPECT_GT(std::stoul(found[1], nullptr, 16), 2 * simboard::Sz80Console::kWindowPageBytes);
}

// F5 on a long program: the editor shows the stop at main's first statement
// while its caret stays where the user left it, and Leave Debugging takes
// the stop's mark away.
TEST_F(SimulatedBoardSession, TheFirstStopIsInViewAndLeavingDebuggingTakesItsMarkAway) {
  constexpr uint16_t kLinesBefore = 1570;
  std::string text;
  for (uint16_t i = 0; i < kLinesBefore; ++i)
    text += "/* what the program says of itself */\n";
  text += testing::kSessionProgram;
  StartBoard();
  const std::string program = sources.Write("long.c", text);
  Run([&](tswApp &app) {
    app.MainFrame()->showNormal();
    app.MainFrame()->resize(1280, 800);
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    ASSERT_NE(frame, nullptr);
    auto *editor = dynamic_cast<cTextEdit *>(frame->View());
    ASSERT_NE(editor, nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    ASSERT_EQ(MarkedLine(), kLinesBefore + testing::kSessionMainFirstLine);
    const gui::TextPos stop = ExecutionMarkerInUse().position;
    EXPECT_TRUE(testing::SeenInWorkspace(*app.MainClient(), *editor, stop)) << "the first stop in view";
    EXPECT_EQ(editor->Caret(), 0u) << "the caret where the user left it";

    Command(app, cmd::kLeaveDebugging);
    EXPECT_FALSE(app.MainClient()->Core().Debugging());
    EXPECT_EQ(MarkedLine(), -1);
    const gui::cRangeTree *colours = editor->EditWidget()->ColorRanges();
    EXPECT_FALSE(colours && colours->Lookup(stop)) << "the stop's mark is gone";
  });
}

// The value at `i` of a constant table the tests lay out.
unsigned TableEntry(unsigned i) { return (i * 7 + i / 256) % 256; }

// The declaration of a constant table `name` of `entries` values, on lines
// of 24 values after its first.
std::string ConstantTableText(const std::string &name, unsigned entries) {
  constexpr unsigned kPerLine = 24;
  std::string text = fmt::format("const char {}[{}] = {{\n", name, entries);
  for (unsigned i = 0; i < entries; ++i)
    text += fmt::format("{}{}", TableEntry(i), i + 1 == entries ? "\n" : i % kPerLine == kPerLine - 1 ? ",\n" : ",");
  return text + "};\n";
}

// A program as large as the board takes: a table of 30,000 constants that
// a loop adds up and prints from. Its image, over 30 KB, goes to the board
// in one download and runs there to its end.
TEST_F(SimulatedBoardSession, AProgramOfMoreThanThirtyKilobytesDownloadsAndRuns) {
  constexpr unsigned kEntries = 30000, kPrintEvery = 7499;
  std::string text = ConstantTableText("table", kEntries);
  text += fmt::format("main()\n"
                      "{{\n"
                      "  unsigned i, sum;\n"
                      "  sum = 0;\n"
                      "  for (i = 0; i < {0}; i++)\n"
                      "    sum = sum + table[i];\n"
                      "  for (i = 0; i < {0}; i = i + {1})\n"
                      "    printf(\"table[%u]=%d\\n\", i, table[i]);\n"
                      "  printf(\"sum=%u\\n\", sum);\n"
                      "}}\n",
                      kEntries, kPrintEvery);
  std::string expected;
  unsigned sum = 0;
  for (unsigned i = 0; i < kEntries; ++i)
    sum = (sum + TableEntry(i)) & 0xFFFF;
  for (unsigned i = 0; i < kEntries; i += kPrintEvery)
    expected += fmt::format("table[{}]={}\n", i, TableEntry(i));
  expected += fmt::format("sum={}\n", sum);

  StartBoard();
  const std::string program = sources.Write("table.c", text);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    MainWindowCore &core = app.MainClient()->Core();
    Command(app, cmd::kCompile);
    ASSERT_TRUE(core.Debugging()) << ::testing::PrintToString(BoxTexts());
    EXPECT_GT(std::filesystem::file_size(std::filesystem::path(program).replace_extension(".bin")), 30u * 1024);
    const size_t before = notifier.boxes.size();
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return notifier.boxes.size() > before; })) << StdioText(app);
    EXPECT_EQ(notifier.boxes.back().text, plat::FormatText(Text(142), 0)) << "the program ran to its end";
    // The pane's rows are padded to its width.
    const std::string shown = std::regex_replace(StdioText(app), std::regex(" +\n"), "\n");
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
  });
}

// Constants past what root code holds: the third table runs it past the
// top of the address space, over the kernel and the code at its start. F5
// refuses the program where that table ran root code full, and nothing goes
// to the board.
TEST_F(SimulatedBoardSession, AProgramWhoseConstantsDoNotFitIsRefusedAtCompile) {
  const unsigned sizes[] = {20000, 30000, 30000};
  std::string text;
  int32_t lastTableFirst = 0;
  for (size_t t = 0; t < std::size(sizes); ++t) {
    lastTableFirst = int32_t(std::count(text.begin(), text.end(), '\n')) + 1;
    text += ConstantTableText(fmt::format("table{}", t), sizes[t]);
  }
  const int32_t lastTableEnd = int32_t(std::count(text.begin(), text.end(), '\n'));
  text += "main()\n"
          "{\n"
          "  printf(\"%d %d %d\\n\", table0[0], table1[0], table2[0]);\n"
          "}\n";
  StartBoard();
  const std::string program = sources.Write("tables.c", text);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    EXPECT_FALSE(app.MainClient()->Core().Debugging());
    std::vector<std::string> refusals;
    auto *frame = dynamic_cast<cFrame *>(app.MainClient()->MessageFrame());
    if (auto *pane = frame ? dynamic_cast<cTextMessage *>(frame->Pane()) : nullptr)
      for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
        if (std::string row = pane->Ring().GetLine(i); row.find("ERROR") != std::string::npos)
          refusals.push_back(row);
    ASSERT_EQ(refusals.size(), 1u) << ::testing::PrintToString(refusals);
    std::smatch found;
    ASSERT_TRUE(
        std::regex_search(refusals[0], found, std::regex(R"(^(\d+): tables\.c: ERROR: root code segment full$)")))
        << refusals[0];
    const int32_t line = std::stoi(found[1]);
    EXPECT_GT(line, lastTableFirst) << "in the table that ran it full";
    EXPECT_LT(line, lastTableEnd) << "in the table that ran it full";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(program).replace_extension(".bin")));
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// An instruction step that stops inside a line says so in the status bar;
// the statement step after it stops on a statement's start, and the note
// of the stop before is gone.
TEST_F(SimulatedBoardSession, AStopNoteGoesWithTheNextStep) {
  constexpr int kMostInstructionSteps = 12;
  StartBoard();
  const std::string program = sources.Write("steps.c", "int total;\n"
                                                       "main()\n"
                                                       "{\n"
                                                       "  int i;\n"
                                                       "  i = 3;\n"
                                                       "  total = i * 7 + total;\n"
                                                       "  total = total * 2;\n"
                                                       "  total = total + i;\n"
                                                       "}\n");
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    MainWindowCore &core = app.MainClient()->Core();
    ASSERT_TRUE(core.Debugging()) << ::testing::PrintToString(BoxTexts());
    const StatusBarModel &bar = Shell().statusBar->Model();
    auto message = [&] { return bar.Overlay() ? bar.OverlayText() : bar.Text(StatusField::Message); };
    auto step = [&] {
      Command(app, cmd::kStepOver);
      ASSERT_TRUE(PollUntil(app, [&] { return core.State() == RunState::Stopped; }));
    };
    Command(app, cmd::kToggleAssembly);
    for (int i = 0; i < kMostInstructionSteps && !message().starts_with("Stopped at"); ++i)
      step();
    ASSERT_TRUE(message().starts_with("Stopped at")) << message();
    EXPECT_NE(message().find("inside line"), std::string::npos) << message();
    Command(app, cmd::kToggleAssembly);
    step();
    EXPECT_GE(MarkedLine(), 5) << "on a statement's start";
    EXPECT_EQ(message(), "");
  });
}

// Options > Verbose Disassembly reads an open listing again at the program
// counter, wherever it stood, and the poll goes on after; a closed one
// stays closed.
TEST_F(SimulatedBoardSession, TogglingVerboseDisassemblyListsAgainAtTheProgramCounter) {
  StartBoard();
  const std::string program = sources.Write("square.c", testing::kSessionProgram);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    auto firstRow = [&] {
      const auto rows = AssemblyRows(PaneText(app, DebugPane::Assembly), 1);
      return rows.empty() ? -1 : int32_t(rows[0].first);
    };
    Command(app, cmd::kToggleAssembly);
    const int32_t pc = firstRow();
    ASSERT_GT(pc, 0) << PaneText(app, DebugPane::Assembly);
    dialogText = fmt::format("{:04x}", pc + 0x100);
    Command(app, cmd::kDasmDialog);
    dialogText.clear();
    ASSERT_EQ(firstRow(), pc + 0x100) << "listed where the user asked";

    Command(app, cmd::kVerboseDisassembly);
    EXPECT_EQ(firstRow(), pc) << PaneText(app, DebugPane::Assembly).substr(0, 400);
    EXPECT_TRUE(app.MainClient()->PollTimerRunning());
    Command(app, cmd::kToggleAssembly);
    Command(app, cmd::kVerboseDisassembly);
    EXPECT_EQ(app.MainClient()->PaneFrame(DebugPane::Assembly), nullptr);
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// The kernel open in an editor and changed there is compiled as the editor
// has it, unsaved: the macro the edit defines reaches the program compiled
// on that kernel, which ends with it as its exit code.
TEST_F(SimulatedBoardSession, TheKernelsUnsavedEditIsWhatItsCompileUses) {
  std::ifstream shipped(target + "SIMBIOS.C", std::ios::binary);
  const std::string kernelText{std::istreambuf_iterator<char>(shipped), {}};
  const std::string bios = sources.Write("SIMBIOS.C", kernelText);
  StartBoard({}, bios);
  const std::string program = sources.Write("code.c", "main()\n{\n  exit(KERNEL_EDIT);\n}\n");
  Run([&](tswApp &app) {
    cEditFrame *kernelFrame = app.MainClient()->OpenFile(bios);
    ASSERT_NE(kernelFrame, nullptr);
    auto *kernelEditor = dynamic_cast<cTextEdit *>(kernelFrame->View());
    ASSERT_NE(kernelEditor, nullptr);
    kernelEditor->Core().InsertText(gui::MakePos(0, 0), "#define KERNEL_EDIT 3\n");
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);

    Command(app, cmd::kCompile);
    MainWindowCore &core = app.MainClient()->Core();
    ASSERT_TRUE(core.Debugging()) << ::testing::PrintToString(BoxTexts());
    const size_t before = notifier.boxes.size();
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return notifier.boxes.size() > before; }));
    EXPECT_EQ(notifier.boxes.back().text, plat::FormatText(Text(142), 3));
    std::ifstream onDisk(bios, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(onDisk), {}) == kernelText) << "the edit was saved";
  });
}

// After a program was compiled and loaded, an error put into the kernel
// stops the next Compile at the kernel's compile: the program is not
// compiled, and nothing of its earlier compile stays beside it to be taken
// for this one's.
TEST_F(SimulatedBoardSession, AKernelThatFailsLeavesNoOutputOfTheProgramsEarlierCompile) {
  std::ifstream shipped(target + "SIMBIOS.C", std::ios::binary);
  const std::string kernelText{std::istreambuf_iterator<char>(shipped), {}};
  const std::string bios = sources.Write("SIMBIOS.C", kernelText);
  StartBoard({}, bios);
  const std::string program = sources.Write("code.c", "main()\n{\n  printf(\"%d\\n\", 42);\n}\n");
  constexpr const char *kOutputs[] = {"code.bin", "code.hex", "code.map", "code.brk"};
  std::vector<std::string> written;
  bool debugging = true;
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    MainWindowCore &core = app.MainClient()->Core();
    Command(app, cmd::kCompile);
    ASSERT_TRUE(core.Debugging()) << ::testing::PrintToString(BoxTexts());
    for (const char *output : kOutputs)
      if (std::filesystem::exists(sources / output))
        written.push_back(output);
    Command(app, cmd::kLeaveDebugging);
    std::ofstream(bios, std::ios::app) << "this is no C;\n";
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    debugging = core.Debugging();
  });
  EXPECT_FALSE(written.empty());
  EXPECT_FALSE(debugging);
  for (const char *output : kOutputs)
    EXPECT_FALSE(std::filesystem::exists(sources / output)) << output;
}

// Each fault ends in its numbered message and leaves the IDE usable: the
// board breaks off the first download half-way, is killed while the program
// runs (a new board on its port is loaded at the next compile), refuses a
// wrong pass phrase (the right one then gets in), and is gone by a compile
// after Leave Debugging. A failure of the connection names the board's
// address and port.
TEST_F(SimulatedBoardSession, FaultsEndInTheirMessageAndTheNextTryConnects) {
  StartBoard({"--cut-download", "512"});
  const uint16_t port = board->Port();
  const std::string program = sources.Write("square.c", testing::kSessionProgram);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    MainWindowCore &core = app.MainClient()->Core();
    // Compiles and loads; the message boxes it raised.
    auto compile = [&] {
      const size_t before = notifier.boxes.size();
      Command(app, cmd::kCompile);
      const std::vector<std::string> texts = BoxTexts();
      return std::vector<std::string>(texts.begin() + long(before), texts.end());
    };
    EXPECT_EQ(compile(), std::vector<std::string>{Text(11045) + Text(5099)}) << "the download cut half-way";
    EXPECT_FALSE(core.Debugging());
    EXPECT_EQ(compile(), std::vector<std::string>{});
    ASSERT_TRUE(core.Debugging());

    Command(app, cmd::kRun);
    board->Kill();
    ASSERT_TRUE(PollUntil(app, [&] { return !core.Debugging(); }));
    EXPECT_TRUE(BoxTexts().back().ends_with(BoardText(5081, port))) << BoxTexts().back();

    StartBoard({"--port", std::to_string(port)});
    EXPECT_EQ(compile(), std::vector<std::string>{});
    ASSERT_TRUE(core.Debugging());
    EXPECT_EQ(MarkedLine(), 11) << "the new board runs to main's first statement";

    passPhrase = "wrong";
    const std::vector<std::string> refused = compile();
    ASSERT_EQ(refused.size(), 1u) << ::testing::PrintToString(refused);
    EXPECT_TRUE(refused[0].ends_with(BoardText(5138, port))) << refused[0];
    EXPECT_FALSE(core.Debugging());
    passPhrase = testing::kPassPhrase;
    EXPECT_EQ(compile(), std::vector<std::string>{});
    EXPECT_TRUE(core.Debugging());

    // The board is gone by the next compile: the failure names where the
    // IDE looked for it.
    Command(app, cmd::kLeaveDebugging);
    board->Kill();
    const std::vector<std::string> gone = compile();
    ASSERT_EQ(gone.size(), 1u) << ::testing::PrintToString(gone);
    EXPECT_TRUE(gone[0].ends_with(BoardText(5082, port))) << gone[0];
  });
}

// The board found by Discover in Options > Communications is where the IDE
// connects, and where a failure to connect says it looked.
TEST_F(SimulatedBoardSession, AFailureToConnectToTheDiscoveredBoardNamesItsAddressAndPort) {
  testing::UdpPort request, reply;
  request.Release();
  reply.Release();
  StartBoard({"--discovery-ports", std::to_string(request.port) + "," + std::to_string(reply.port)});
  const uint16_t port = board->Port();
  // The settings point elsewhere until the discovery.
  std::string ini = home.dir().Read("Brindle/TSW/Corvid/7.06P.ini");
  ini = std::regex_replace(ini, std::regex("TCP Port=\\d+"), "TCP Port=1");
  home.dir().Write("Brindle/TSW/Corvid/7.06P.ini", ini);
  const std::string program = sources.Write("square.c", testing::kSessionProgram);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    CurrentDiscoveryConfig = {"127.255.255.255", request.port, reply.port};
    // Network, Discover, the board's row, OK.
    dialogUser = [](QDialog &dialog) {
      if (cDiscovery *open = cDiscovery::Open(); open && open->Dialog() == &dialog) {
        if (open->List()->topLevelItemCount() > 0) {
          open->List()->setCurrentItem(open->List()->topLevelItem(0));
          open->SelectButton()->click();
        }
        return true;
      }
      auto *network = dynamic_cast<QRadioButton *>(FindControl(dialog, kNetworkLinkButton));
      if (!network)
        return false;
      network->setChecked(true);
      // The discovery runs modally: clicked from the event loop, so that
      // this timer goes on ticking in it.
      const bool discovered = dynamic_cast<QLineEdit *>(FindControl(dialog, kTcpPortField))->text() != "1";
      auto *button = dynamic_cast<QPushButton *>(FindControl(dialog, discovered ? 1 : kDiscoverButton));
      QTimer::singleShot(0, button, &QPushButton::click);
      return true;
    };
    Command(app, cmd::kTargetOptions);
    dialogUser = nullptr;
    EXPECT_EQ(app.AppSettings().comm.tcpPort, port) << "the discovered board";
    board->Kill();
    Command(app, cmd::kCompile);
    ASSERT_EQ(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(BoxTexts()[0].ends_with(BoardText(5082, port))) << BoxTexts()[0];
  });
}

// A live IDE keeps the board however long one of its dialogs stays open,
// Memory Dump among them, which stops the poll while it is up: the IDE goes
// on speaking to the board, and a host that waits behind it never gets in.
// The board runs in this process on a clock of the test's own, which moves
// a second at every turn of the dialog's event loop, as the IDE's clock
// does.
TEST_F(SimulatedBoardSession, AnIdeWithADialogOpenForMinutesKeepsTheBoard) {
  constexpr int kSecondsOpen = 3 * 60;
  simboard::Sz80Console cpu;
  simboard::SimKernel simulated(cpu);
  std::ifstream image(kernel / "SIMBIOS.bin", std::ios::binary);
  simulated.Load(std::vector<uint8_t>(std::istreambuf_iterator<char>(image), {}));
  std::atomic<std::chrono::steady_clock::time_point> boardNow{std::chrono::steady_clock::time_point{}};
  simboard::BoardOptions options;
  options.passPhrase = testing::kPassPhrase;
  options.discoveryPort = 0;
  options.clock = [&] { return boardNow.load(); };
  simboard::TcpBoard inProcess(simulated, options);
  std::jthread serving([&](std::stop_token stop) {
    while (!stop.stop_requested())
      inProcess.ServeTurn();
  });
  PointIdeAt(inProcess.Port());
  const std::string program = sources.Write("square.c", testing::kSessionProgram);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());

    // Another host, waiting for the board.
    const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(inProcess.Port());
    ASSERT_EQ(::connect(waiting, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    plat::FakeTickSource ticks(plat::GetTickCount());
    plat::SetTickSource(&ticks);
    int seconds = 0;
    dialogUser = [&](QDialog &dialog) {
      if (seconds++ < kSecondsOpen) {
        boardNow = boardNow.load() + std::chrono::seconds(1);
        ticks.Advance(1000);
      } else {
        dialog.reject();
      }
      return true;
    };
    Command(app, cmd::kDumpDialog);
    dialogUser = nullptr;
    plat::SetTickSource(nullptr);
    EXPECT_GT(seconds, kSecondsOpen) << "the dialog was open for its minutes";

    uint8_t byte = 0;
    EXPECT_EQ(::recv(waiting, &byte, 1, MSG_DONTWAIT), -1) << "the waiting host was let in";
    ::close(waiting);
    Command(app, cmd::kStepOver);
    EXPECT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(MarkedLine(), 12) << "the IDE still debugs on the board";
  });
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

} // namespace
} // namespace tsw
