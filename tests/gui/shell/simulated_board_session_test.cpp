#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "compcore/cc_rom/brk_table.h"
#include "debugger/debugengine.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debugger_panes.h"
#include "gui/settings_fixture.h"
#include "gui/shell/application.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "simboard/simboard_process.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

constexpr char kPassPhrase[] = "sim";
constexpr uint32_t kAddWatchButton = 103;
// 127.0.0.1 as the settings keep it, in network byte order.
constexpr unsigned kLoopbackSetting = 0x0100007F;

// On disk the program prints "sum="; the editor makes it "total=" and is
// not saved. The watches' library routine is linked in by the program's
// naming it.
constexpr char kProgram[] = "int total;\n"
                            "int square(int n)\n"
                            "{\n"
                            "  int r;\n"
                            "  r = n * n;\n"
                            "  return r;\n"
                            "}\n"
                            "main()\n"
                            "{\n"
                            "  int i;\n"
                            "  int c;\n"
                            "  total = 100;\n"
                            "  for (i = 1; i <= 4; i++) {\n"
                            "    total = total + square(i);\n"
                            "  }\n"
                            "  printf(\"sum=%d\\n\", total);\n"
                            "  c = getchar();\n"
                            "  printf(\"got %c\\n\", c);\n"
                            "  for (;;) {\n"
                            "    total++;\n"
                            "  }\n"
                            "  ReturnWatchValue((void *)0, total);\n"
                            "}\n";
constexpr int32_t kLoopLine = 13;   // 0-based: total = total + square(i);
constexpr int32_t kSquareLine = 4;  // r = n * n;
constexpr int32_t kPrintfLine = 15; // printf("sum=...

// The IDE as a user without a board starts it: the simulated board on
// 127.0.0.1, Options > Communications set to it, the target library and
// kernel of the source tree.
class SimulatedBoardSession : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string target = std::string(TSW_SOURCE_DIR) + "/target/";
    // The board's kernel, compiled as the board's maker would.
    std::filesystem::copy_file(target + "SIMBIOS.C", kernel / "SIMBIOS.C");
    const std::string compile =
        testing::BuildBin() + "/tswcc -lib " + target + "LIB.DIR -kernel " + (kernel / "SIMBIOS.C") + " >/dev/null";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    board.emplace(kPassPhrase, std::vector<std::string>{"--kernel", kernel / "SIMBIOS.bin"});
    ASSERT_NE(board->Port(), 0) << "the simulated board did not start";
    std::filesystem::create_directories(home.Base());
    std::ofstream ini(home.Base() + "/7.06P.ini");
    ini << "[Tessel C]\nAssume Corvid CPU=0\nUserBIOSEnabled=1\nUserLibEnabled=1\n"
        << "[Tessel C Communications]\nUseTCP=1\nNet Address=" << kLoopbackSetting
        << "\nString Net Address=127.0.0.1\nTCP Port=" << board->Port() << "\n"
        << "[Corvid Specific File Locations]\nDefaultUSERBIOS=" << target << "SIMBIOS.C\nUserLibDir=" << target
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
        if (auto *text = dialog->findChild<QLineEdit *>())
          text->setText(QString::fromStdString(watchText.empty() ? kPassPhrase : watchText));
        // The watch dialog: the expression goes on the list.
        if (auto *add = dynamic_cast<QPushButton *>(FindControl(*dialog, kAddWatchButton)); add && !watchText.empty())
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
  static std::string StdioText(tswApp &app) {
    std::string text;
    if (cStdioPane *pane = Stdio(app))
      for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
        text += std::string(pane->Ring().GetLine(i)) + "\n";
    return text;
  }
  static std::string PaneText(tswApp &app, DebugPane which) {
    std::string text;
    if (auto *frame = dynamic_cast<cFrame *>(app.MainClient()->PaneFrame(which)))
      if (auto *pane = dynamic_cast<cLinePane *>(frame->Pane()))
        for (const std::string &line : pane->Lines())
          text += line + "\n";
    return text;
  }
  static int32_t MarkedLine() {
    const ExecutionMarker &m = ExecutionMarkerInUse();
    return m.marked ? int32_t(m.position >> 16) : -1;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto &box : notifier.boxes)
      texts.push_back(box.text);
    return texts;
  }

  // What the next watch dialog is given; the pass phrase when empty.
  std::string watchText;
  testing::TempDir kernel;
  std::optional<testing::SimulatedBoardProcess> board;
  testing::ConfigHome home;
  testing::TempDir sources;
  plat::RecordingNotifier notifier;
};

TEST_F(SimulatedBoardSession, CompileBreakStepPrintReadStopResetAndRunAgain) {
  const std::string program = sources.Write("square.c", kProgram);
  Run([&](tswApp &app) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    ASSERT_NE(frame, nullptr);
    auto *editor = dynamic_cast<cTextEdit *>(frame->View());
    ASSERT_NE(editor, nullptr);
    editor->Core().DeleteRange(gui::MakePos(kPrintfLine, 10), gui::MakePos(kPrintfLine, 13));
    editor->Core().InsertText(gui::MakePos(kPrintfLine, 10), "total");

    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(MarkedLine(), 11) << "the reset stops on main's first statement";

    ToggleBreakpoint(*editor, kLoopLine);
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(MarkedLine(), kLoopLine) << "stopped on the breakpoint's line";
    // The register pane shows the simulated CPU stopped at the address the
    // compile recorded for that statement.
    Command(app, cmd::kToggleRegisters);
    const ADDR24 statement = FindAddressForSource(program, kLoopLine + 1, 5);
    const std::string registers = PaneText(app, DebugPane::Register);
    EXPECT_NE(registers.find(fmt::format("PC  {:04X}", Addr24Logical(statement))), std::string::npos) << registers;
    Command(app, cmd::kToggleRegisters);

    // The call is a stop of its own on the statement's line; the next step
    // goes into the function.
    for (int step = 0; step < 2; ++step) {
      Command(app, cmd::kStepInto);
      ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    }
    EXPECT_EQ(MarkedLine(), kSquareLine) << "into the called function";
    Command(app, cmd::kStepOver);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(MarkedLine(), kSquareLine + 1) << "over to the next statement";

    // A local and a global, compiled as watches and run on the board.
    for (const char *watch : {"n * 7", "total"}) {
      watchText = watch;
      Command(app, cmd::kAddWatch);
    }
    watchText.clear();
    Command(app, cmd::kUpdateWatches);
    const std::string watches = PaneText(app, DebugPane::Watch);
    EXPECT_NE(watches.find("7"), std::string::npos) << watches;
    EXPECT_NE(watches.find("100"), std::string::npos) << watches;

    // Without the breakpoint the program runs to its output and waits for
    // a character.
    app.MainClient()->setActiveSubWindow(frame);
    ToggleBreakpoint(*editor, kLoopLine);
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

} // namespace
} // namespace tsw
