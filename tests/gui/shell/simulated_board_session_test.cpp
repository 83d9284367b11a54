#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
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
#include "debugger/debugengine.h"
#include "foundation/restext.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debugger_panes.h"
#include "gui/settings_fixture.h"
#include "gui/shell/application.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell_fakes.h"
#include "platform/format.h"
#include "platform/notify.h"
#include "simboard/simboard_process.h"
#include "simboard/session_program.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

constexpr char kPassPhrase[] = "sim";
constexpr uint32_t kAddWatchButton = 103;
// 127.0.0.1 as the settings keep it, in network byte order.
constexpr unsigned kLoopbackSetting = 0x0100007F;

// The IDE as a user without a board starts it: the simulated board on
// 127.0.0.1, Options > Communications set to it, the target library and
// kernel of the source tree.
class SimulatedBoardSession : public ::testing::Test {
protected:
  void SetUp() override {
    configBesideIde = std::filesystem::exists(ideConfig);
    // The board's kernel, compiled as the board's maker would.
    std::filesystem::copy_file(target + "SIMBIOS.C", kernel / "SIMBIOS.C");
    const std::string compile =
        testing::BuildBin() + "/tswcc -lib " + target + "LIB.DIR -kernel " + (kernel / "SIMBIOS.C") + " >/dev/null";
    ASSERT_EQ(std::system(compile.c_str()), 0);
  }

  // The compile keeps its options beside the IDE's program, here the build
  // tree's; other tests there look for a configuration of their own.
  void TearDown() override {
    if (!configBesideIde)
      std::filesystem::remove(ideConfig);
  }

  // Starts the board (`options`: more of the tool's options) and points
  // Options > Communications at it; the IDE's kernel source is `bios`, the
  // source tree's unless given.
  void StartBoard(std::vector<std::string> options = {}, std::string bios = {}) {
    if (bios.empty())
      bios = target + "SIMBIOS.C";
    options.push_back("--kernel");
    options.push_back(kernel / "SIMBIOS.bin");
    board.reset();
    board.emplace(kPassPhrase, options);
    ASSERT_NE(board->Port(), 0) << "the simulated board did not start";
    std::filesystem::create_directories(home.Base());
    std::ofstream ini(home.Base() + "/7.06P.ini");
    ini << "[Tessel C]\nAssume Corvid CPU=0\nUserBIOSEnabled=1\nUserLibEnabled=1\n"
        << "[Tessel C Communications]\nUseTCP=1\nNet Address=" << kLoopbackSetting
        << "\nString Net Address=127.0.0.1\nTCP Port=" << board->Port() << "\n"
        << "[Corvid Specific File Locations]\nDefaultUSERBIOS=" << bios << "\nUserLibDir=" << target
        << "LIB.DIR\n";
  }

  // Runs the IDE until `session` returns; every pass-phrase question is
  // answered as the board's user would.
  void Run(const std::function<void(tswApp &)> &session) {
    static char name[] = "tsw";
    char *argv[] = {name, nullptr};
    RunOptions options;
    options.notifier = &notifier;
    options.started = [&](tswApp &app) {
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [this] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
          return;
        const QString answer = QString::fromStdString(dialogText.empty() ? passPhrase : dialogText);
        // The address and watch dialogs take their text in a combo box.
        if (auto *combo = dialog->findChild<QComboBox *>(); combo && combo->isEditable())
          combo->setEditText(answer);
        else if (auto *text = dialog->findChild<QLineEdit *>())
          text->setText(answer);
        // The watch dialog: the expression goes on the list.
        if (auto *add = dynamic_cast<QPushButton *>(FindControl(*dialog, kAddWatchButton)); add && !dialogText.empty())
          add->click();
        if (auto *ok = dynamic_cast<QPushButton *>(FindControl(*dialog, 1)))
          ok->click();
        else
          dialog->accept();
      });
      answer.start(5);
      session(app);
      answer.stop();
      app.MainFrame()->close();
    };
    RunTsw(1, argv, options);
  }

  static void Command(tswApp &app, uint16_t id) { app.MainFrame()->Router().Dispatch(id); }
  // The editor's breakpoint command, at its caret.
  static void ToggleBreakpoint(cTextEdit &editor, int32_t line) {
    editor.SetCaret(line, 4);
    const CommandHandlers::Entry *toggle = editor.EditWidget()->OwnCommands().Find(cmd::kBreakpoint20);
    ASSERT_NE(toggle, nullptr);
    toggle->worker();
  }

  // The board's events arrive in their own time: the poll timer's ticks,
  // bounded.
  static bool PollUntil(tswApp &app, const std::function<bool()> &done) {
    for (int i = 0; i < 600 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      app.MainClient()->Core().PollTick();
      QApplication::processEvents();
    }
    return done();
  }

  static cStdioPane *Stdio(tswApp &app) {
    auto *frame = dynamic_cast<cFrame *>(app.MainClient()->PaneFrame(DebugPane::Stdio));
    return frame ? dynamic_cast<cStdioPane *>(frame->Pane()) : nullptr;
  }
  static std::string PaneText(tswApp &app, DebugPane which) {
    std::string text;
    if (auto *frame = dynamic_cast<cFrame *>(app.MainClient()->PaneFrame(which)))
      if (auto *pane = dynamic_cast<cShellRingPane *>(frame->Pane()))
        for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
          text += std::string(pane->Ring().GetLine(i)) + "\n";
    return text;
  }
  static std::string StdioText(tswApp &app) { return PaneText(app, DebugPane::Stdio); }
  static int32_t MarkedLine() {
    const ExecutionMarker &m = ExecutionMarkerInUse();
    return m.marked ? int32_t(m.position >> 16) : -1;
  }
  // A numbered message as the IDE's language module has it.
  static std::string Text(unsigned message) { return GetResourceString(message); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto &box : notifier.boxes)
      texts.push_back(box.text);
    return texts;
  }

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

  // What the next watch or address dialog is given; the pass phrase when
  // empty.
  std::string dialogText;
  std::string passPhrase = kPassPhrase;
  const std::string target = std::string(TSW_SOURCE_DIR) + "/target/";
  const std::string ideConfig = testing::BuildBin() + "/tsw.cfg";
  bool configBesideIde = false;
  testing::TempDir kernel;
  std::optional<testing::SimulatedBoardProcess> board;
  testing::ConfigHome home;
  testing::TempDir sources;
  plat::RecordingNotifier notifier;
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
    editor->Core().DeleteRange(gui::MakePos(testing::kSessionPrintfLine, 10), gui::MakePos(testing::kSessionPrintfLine, 13));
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

// A program that ends stops at the kernel's exit: the IDE resets it to its
// start and reports how it ended. A return from main ends with code 0; a
// run-time error's code names the statement that called exit.
TEST_F(SimulatedBoardSession, AProgramThatEndsIsResetAndItsEndReported) {
  struct Ending {
    const char *file;
    const char *text;
    int32_t firstStatementLine; // 0-based
    // In the IDE's language, which is there once it runs.
    std::function<std::string()> report;
  };
  const Ending endings[] = {
      {"returns.c", "int total;\nmain()\n{\n  total = 6 * 7;\n}\n", 3, [] { return plat::FormatText(Text(142), 0); }},
      {"ends.c", "void stop(void)\n{\n  exit(229);\n}\nmain()\n{\n  stop();\n  for (;;) {\n  }\n}\n", 6,
       [] { return plat::FormatText(Text(143), Text(2093), "ends.c", 3); }},
  };
  StartBoard();
  for (const Ending &ending : endings) {
    SCOPED_TRACE(ending.file);
    const std::string program = sources.Write(ending.file, ending.text);
    Run([&](tswApp &app) {
      ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
      MainWindowCore &core = app.MainClient()->Core();
      Command(app, cmd::kCompile);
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

// Each fault ends in its numbered message and leaves the IDE usable: the
// board breaks off the first download half-way, is killed while the program
// runs (a new board on its port is loaded at the next compile), and refuses
// a wrong pass phrase (the right one then gets in).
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
    EXPECT_EQ(compile(), std::vector<std::string>{Text(5099)}) << "the download cut half-way";
    EXPECT_FALSE(core.Debugging());
    EXPECT_EQ(compile(), std::vector<std::string>{});
    ASSERT_TRUE(core.Debugging());

    Command(app, cmd::kRun);
    board->Kill();
    ASSERT_TRUE(PollUntil(app, [&] { return !core.Debugging(); }));
    EXPECT_TRUE(BoxTexts().back().ends_with(Text(5081))) << BoxTexts().back();

    StartBoard({"--port", std::to_string(port)});
    EXPECT_EQ(compile(), std::vector<std::string>{});
    ASSERT_TRUE(core.Debugging());
    EXPECT_EQ(MarkedLine(), 11) << "the new board runs to main's first statement";

    passPhrase = "wrong";
    const std::vector<std::string> refused = compile();
    ASSERT_EQ(refused.size(), 1u) << ::testing::PrintToString(refused);
    EXPECT_TRUE(refused[0].ends_with(Text(5138))) << refused[0];
    EXPECT_FALSE(core.Debugging());
    passPhrase = kPassPhrase;
    EXPECT_EQ(compile(), std::vector<std::string>{});
    EXPECT_TRUE(core.Debugging());
  });
}

} // namespace
} // namespace tsw
