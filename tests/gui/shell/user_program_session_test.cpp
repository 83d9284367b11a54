#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compcore/link/tcs/tcpmessage.h"
#include "gui/ide_fixture.h"
#include "gui/shell/status_bar.h"
#include "gui/simulated_board_fixture.h"
#include "platform/format.h"

// The debugger as a user meets it, on the simulated board: programs as users
// write them (the help's first program, a printf loop), which never name the
// routine the watches end in, with main declared with and without a return
// type.
namespace tsw {
namespace {

constexpr char kHello[] = "int count;\n"
                          "main()\n"
                          "{\n"
                          "  int i, total;\n"
                          "  total = 0;\n"
                          "  for (i = 0; i < 10; i++) {\n"
                          "    total = total + i;\n"
                          "    count = count + 1;\n"
                          "    printf(\"i=%d total=%d\\n\", i, total);\n"
                          "  }\n"
                          "  printf(\"type a key\\n\");\n"
                          "  i = getchar();\n"
                          "  printf(\"got %c, total=%d\\n\", i, total);\n"
                          "}\n";
// Lines counted from 0, as the editor's caret has them.
constexpr int32_t kHelloForLine = 5;
constexpr int32_t kHelloCountLine = 7;  // count = count + 1;  (ld hl,(count) first)
constexpr int32_t kHelloPrintfLine = 8; // printf("i=%d total=%d\n", i, total);
constexpr int32_t kHelloKeyPrintfLine = 10;
constexpr int32_t kHelloGetcharLine = 11;

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  return text.replace(text.find(from), from.size(), to);
}

// The first program of the help, as the help shows it.
std::string HelpFirstProgram() {
  std::ifstream help(std::string(TSW_SOURCE_DIR) + "/help/ide.html");
  const std::string page{std::istreambuf_iterator<char>(help), {}};
  const size_t start = page.find("<pre>") + 5;
  std::string program = page.substr(start, page.find("</pre>", start) - start) + "\n";
  for (const auto &[entity, character] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}})
    for (size_t at; (at = program.find(entity)) != std::string::npos;)
      program.replace(at, std::string(entity).size(), character);
  return program;
}

int32_t LineOf(const std::string &program, const std::string &statement) {
  const size_t at = program.find(statement);
  return at == std::string::npos ? -1 : int32_t(std::count(program.begin(), program.begin() + long(at), '\n'));
}

class UserProgramSession : public testing::SimulatedBoardIde {
protected:
  static std::string Mode(tswApp &app) { return app.MainFrame()->StatusBar()->Model().Text(StatusField::Mode); }
  static bool Stopped(tswApp &app) { return app.MainClient()->Core().State() == RunState::Stopped; }

  // Opens and compiles `program`; its editor.
  cTextEdit *CompileProgram(tswApp &app, const std::string &program) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    auto *editor = frame ? dynamic_cast<cTextEdit *>(frame->View()) : nullptr;
    if (!editor)
      return nullptr;
    Command(app, cmd::kCompile);
    return app.MainClient()->Core().Debugging() ? editor : nullptr;
  }
  // Runs to the next stop.
  static bool RunToStop(tswApp &app) {
    Command(app, cmd::kRun);
    return PollUntil(app, [&] { return Stopped(app); });
  }
  // Compiles hello.c and runs it to its first stop on the count line: its
  // editor, or null (the failure said) when the compile or the run fails.
  cTextEdit *StopOnTheCountLine(tswApp &app, const std::string &program) {
    cTextEdit *editor = CompileProgram(app, program);
    if (!editor) {
      ADD_FAILURE() << "not compiled: " << ::testing::PrintToString(BoxTexts());
      return nullptr;
    }
    ToggleBreakpoint(*editor, kHelloCountLine);
    if (!RunToStop(app)) {
      ADD_FAILURE() << "no stop on the count line";
      return nullptr;
    }
    return editor;
  }

  // The value each watch shows in the pane's last block, read as an int.
  static std::map<std::string, int> WatchValues(tswApp &app) {
    std::map<std::string, int> values;
    std::istringstream rows(PaneText(app, DebugPane::Watch));
    for (std::string row; std::getline(rows, row);) {
      if (row.size() < 49 || row.compare(31, 3, "int") != 0)
        continue;
      const std::string expression = row.substr(0, row.find_last_not_of(' ', 29) + 1);
      values[expression] = std::stoi(row.substr(48));
    }
    return values;
  }

  // The register pane's words by name, and its flags under "flags".
  static std::map<std::string, std::string> Registers(tswApp &app) {
    std::map<std::string, std::string> registers;
    std::istringstream rows(PaneText(app, DebugPane::Register));
    const std::regex word(R"(([A-Z]{1,3}'?) +([0-9A-F]{2,4})\b)");
    for (std::string row; std::getline(rows, row);) {
      if (row.find("XPC") != std::string::npos)
        registers["flags"] = row.substr(0, row.find("XPC"));
      for (std::sregex_iterator it(row.begin(), row.end(), word), end; it != end; ++it)
        registers[(*it)[1]] = (*it)[2];
    }
    return registers;
  }
  // A right click on the register pane's row that starts with `row`, at
  // `column` (from 0), as a user gives the change dialog `value`.
  void ChangeRegister(tswApp &app, const std::string &row, int column, const std::string &value) {
    auto *frame = dynamic_cast<cFrame *>(app.MainClient()->PaneFrame(DebugPane::Register));
    auto *pane = frame ? dynamic_cast<cRegisterPane *>(frame->Pane()) : nullptr;
    ASSERT_NE(pane, nullptr);
    const std::vector<std::string> lines = pane->Lines();
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.starts_with(row); });
    ASSERT_NE(at, lines.end()) << row;
    gui::cTextWidget &widget = *pane;
    const QSize cell = widget.CellSize();
    const int line = int(at - lines.begin());
    dialogText = value;
    QTest::mouseClick(
        widget.viewport(), Qt::RightButton, Qt::NoModifier,
        QPoint(widget.LeftMargin() + column * cell.width() + 1, line * cell.height() + cell.height() / 2));
    // The change follows the click, its dialog answered when it shows.
    QApplication::processEvents();
    dialogText.clear();
  }
};

// At two successive stops in the loop, a local of main, a global and an
// expression over them show what the program computed; the status bar says
// what the program does. The first watch comes by Ctrl+W in the editor.
TEST_F(UserProgramSession, WatchesShowWhatTheProgramComputedAtEachStop) {
  struct Program {
    const char *file;
    std::string text;
    std::string statement; // the breakpoint's
    std::vector<std::string> watches;
    std::function<std::map<std::string, int>(int round)> expected;
  };
  auto hello = [](int k) { return std::map<std::string, int>{{"i", k}, {"count", k}, {"total*2+i", k * (k + 1) + k}}; };
  const Program programs[] = {
      {"hello.c", kHello, "count = count + 1;", {"i", "count", "total*2+i"}, hello},
      {"hello_void.c",
       Replaced(kHello, "main()", "void main(void)"),
       "count = count + 1;",
       {"i", "count", "total*2+i"},
       hello},
      {"first.c",
       HelpFirstProgram(),
       "total = total + i;",
       {"i", "total", "total*2+i"},
       [](int k) {
         return std::map<std::string, int>{{"i", k}, {"total", k * (k - 1) / 2}, {"total*2+i", k * (k - 1) + k}};
       }},
  };
  for (const Program &p : programs) {
    SCOPED_TRACE(p.file);
    // The program's globals start as a fresh board's memory has them: the
    // dialect does not clear them.
    StartBoard();
    const std::string program = sources.Write(p.file, p.text);
    const int32_t line = LineOf(p.text, p.statement);
    ASSERT_GE(line, 0) << p.text;
    Run([&](tswApp &app) {
      cTextEdit *editor = CompileProgram(app, program);
      ASSERT_NE(editor, nullptr) << ::testing::PrintToString(BoxTexts());
      EXPECT_EQ(Mode(app), "Stopped") << "at main's first statement";
      ToggleBreakpoint(*editor, line);
      Command(app, cmd::kRun);
      EXPECT_EQ(Mode(app), "Running");
      ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
      EXPECT_EQ(Mode(app), "Stopped");

      // Ctrl+W in the editor, then the menu's command.
      app.MainFrame()->activateWindow();
      editor->EditWidget()->setFocus();
      QApplication::processEvents();
      dialogText = p.watches[0];
      QTest::keyClick(editor->EditWidget(), Qt::Key_W, Qt::ControlModifier);
      for (size_t i = 1; i < p.watches.size(); ++i) {
        dialogText = p.watches[i];
        Command(app, cmd::kAddWatch);
      }
      dialogText.clear();
      EXPECT_EQ(WatchValues(app), p.expected(0)) << PaneText(app, DebugPane::Watch);
      ASSERT_TRUE(RunToStop(app));
      EXPECT_EQ(WatchValues(app), p.expected(1)) << PaneText(app, DebugPane::Watch);
      // OK without Add: the expression is evaluated once, a line of its own.
      addWatch = false;
      dialogText = "i*10";
      Command(app, cmd::kAddWatch);
      dialogText.clear();
      addWatch = true;
      EXPECT_EQ(WatchValues(app)["i*10"], 10) << PaneText(app, DebugPane::Watch);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    });
  }
}

// A watch in a function whose static local is initialized: the watch reads
// the function's declarations again, the initialized one with them.
TEST_F(UserProgramSession, AWatchInAFunctionWithAnInitializedStaticLocal) {
  const std::string text = "int calls;\n"
                           "int next(void)\n"
                           "{\n"
                           "  static int step = 5;\n"
                           "  calls = calls + step;\n"
                           "  return calls;\n"
                           "}\n"
                           "main()\n"
                           "{\n"
                           "  int i;\n"
                           "  calls = 0;\n"
                           "  for (i = 0; i < 3; i++)\n"
                           "    next();\n"
                           "}\n";
  StartBoard();
  const std::string program = sources.Write("statics.c", text);
  Run([&](tswApp &app) {
    cTextEdit *editor = CompileProgram(app, program);
    ASSERT_NE(editor, nullptr) << ::testing::PrintToString(BoxTexts());
    ToggleBreakpoint(*editor, LineOf(text, "calls = calls + step;"));
    ASSERT_TRUE(RunToStop(app));
    for (const char *watch : {"step", "calls + step"}) {
      dialogText = watch;
      Command(app, cmd::kAddWatch);
    }
    dialogText.clear();
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(WatchValues(app), (std::map<std::string, int>{{"step", 5}, {"calls + step", 5 * round + 5}}))
          << PaneText(app, DebugPane::Watch);
      ASSERT_TRUE(RunToStop(app));
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// F8 over a printf runs the call through and stops on the caller's next
// statement, the line printed: in the loop that is the for's increment,
// after it the next line.
TEST_F(UserProgramSession, StepOverAPrintfStopsOnTheNextStatementWithTheLinePrinted) {
  struct Step {
    int32_t from, to;
    const char *printed;
  };
  const Step steps[] = {{kHelloPrintfLine, kHelloForLine, "i=0 total=0"},
                        {kHelloKeyPrintfLine, kHelloGetcharLine, "type a key"}};
  StartBoard();
  const std::string program = sources.Write("hello.c", kHello);
  Run([&](tswApp &app) {
    cTextEdit *editor = CompileProgram(app, program);
    ASSERT_NE(editor, nullptr) << ::testing::PrintToString(BoxTexts());
    for (const Step &s : steps) {
      SCOPED_TRACE(s.printed);
      ToggleBreakpoint(*editor, s.from);
      ASSERT_TRUE(RunToStop(app));
      ToggleBreakpoint(*editor, s.from);
      ASSERT_EQ(MarkedLine(), s.from);
      EXPECT_EQ(StdioText(app).find(s.printed), std::string::npos);
      Command(app, cmd::kStepOver);
      ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
      EXPECT_EQ(MarkedLine(), s.to);
      EXPECT_NE(StdioText(app).find(s.printed), std::string::npos) << StdioText(app);
    }
  });
}

// Changing HL and HL' changes them alone, in the pane, after reopening it
// and in the simulated CPU: one instruction step (ld hl,(count)) runs from
// the board's save area and brings back every register the CPU holds.
TEST_F(UserProgramSession, ARegisterChangeLeavesTheOthersAsTheyWere) {
  StartBoard();
  const std::string program = sources.Write("hello.c", kHello);
  Run([&](tswApp &app) {
    ASSERT_NE(StopOnTheCountLine(app, program), nullptr);
    Command(app, cmd::kToggleRegisters);
    std::map<std::string, std::string> expected = Registers(app);
    ASSERT_EQ(expected.size(), 14u) << PaneText(app, DebugPane::Register);
    ASSERT_NE(expected["HL"], "1234");

    ChangeRegister(app, "HL", 0, "1234");
    expected["HL"] = "1234";
    EXPECT_EQ(Registers(app), expected);
    ChangeRegister(app, "HL", 10, "5678");
    expected["HL'"] = "5678";
    EXPECT_EQ(Registers(app), expected);
    Command(app, cmd::kToggleRegisters);
    Command(app, cmd::kToggleRegisters);
    EXPECT_EQ(Registers(app), expected) << "after reopening";

    Command(app, cmd::kToggleAssembly);
    Command(app, cmd::kStepOver);
    ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
    expected["HL"] = "0000"; // count in its first round
    expected["PC"] = fmt::format("{:04X}", std::stoul(expected["PC"], nullptr, 16) + 3);
    EXPECT_EQ(Registers(app), expected);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// A stop on no statement's start says where the program stands: a
// recursion without end (no stack checking) runs off its code and stops
// outside it, which a box says; Stop in a function compiled without
// debugging information stops in code without a source line, which the
// status bar says. Each names the address the Registers pane shows.
TEST_F(UserProgramSession, AStopOnNoStatementSaysWhereTheProgramStands) {
  constexpr int kTicksBeforeStop = 20;
  struct Program {
    const char *file, *text;
    bool stopCommand; // the user stops it; else it stops by itself
    bool box;         // else the status bar
    const char *said;
  };
  const Program programs[] = {
      {"deep.c",
       "int depth;\n"
       "int down(int n)\n"
       "{\n"
       "  char pad[200];\n"
       "  depth = n;\n"
       "  return down(n + 1) + 1;\n"
       "}\n"
       "main()\n"
       "{\n"
       "  down(0);\n"
       "}\n",
       false, true, "The program stopped at 00:%s, outside its code"},
      {"spin.c",
       "int turns;\n"
       "nodebug void spin(void)\n"
       "{\n"
       "  for (;;)\n"
       "    turns++;\n"
       "}\n"
       "main()\n"
       "{\n"
       "  spin();\n"
       "}\n",
       true, false, "Stopped at 00:%s, in code without a source line."},
  };
  for (const Program &p : programs) {
    SCOPED_TRACE(p.file);
    StartBoard();
    notifier.boxes.clear();
    const std::string program = sources.Write(p.file, p.text);
    Run([&](tswApp &app) {
      ASSERT_NE(CompileProgram(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
      Command(app, cmd::kRun);
      if (p.stopCommand) {
        int ticks = 0;
        PollUntil(app, [&] { return ++ticks > kTicksBeforeStop; });
        Command(app, cmd::kStop);
      }
      ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
      EXPECT_EQ(MarkedLine(), -1);
      const StatusBarModel &bar = app.MainFrame()->StatusBar()->Model();
      const std::string note = bar.Overlay() ? bar.OverlayText() : bar.Text(StatusField::Message);
      Command(app, cmd::kToggleRegisters);
      const std::string said = plat::FormatText(p.said, Registers(app)["PC"]);
      if (p.box) {
        ASSERT_EQ(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_TRUE(BoxTexts()[0].starts_with(said)) << BoxTexts()[0] << "\n" << said;
      } else {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
        EXPECT_EQ(note, said);
      }
    });
  }
}

// A costatement held at its waitfor, the program stopped and reset
// (Ctrl+F2), runs again from its top: the run prints what the first run
// printed, though the program names no #GLOBAL_INIT and its costatement's
// buffer still holds where the first run left it. A count no start-up code
// clears tells the second run's text from the first's.
TEST_F(UserProgramSession, ACostatementRunsFromItsTopAgainAfterStopAndReset) {
  const std::string text = "int runs;\n"
                           "int ready;\n"
                           "int turns;\n"
                           "main()\n"
                           "{\n"
                           "  runs++;\n"
                           "  ready = 0;\n"
                           "  printf(\"run %d\\n\", runs);\n"
                           "  for (turns = 0; ; turns++) {\n"
                           "    costate {\n"
                           "      printf(\"turn %d: started\\n\", turns);\n"
                           "      yield;\n"
                           "      printf(\"turn %d: waiting\\n\", turns);\n"
                           "      waitfor(ready);\n"
                           "    }\n"
                           "  }\n"
                           "}\n";
  const auto printed = [](int run) { return fmt::format("run {}\nturn 0: started\nturn 1: waiting\n", run); };
  // The pane's rows as printed: without the blanks that fill them, nor
  // the rows below the text.
  const auto shown = [](tswApp &app) {
    std::istringstream rows(StdioText(app));
    std::string text;
    for (std::string row; std::getline(rows, row);)
      if (const size_t end = row.find_last_not_of(' '); end != std::string::npos)
        text += row.substr(0, end + 1) + "\n";
    return text;
  };
  StartBoard();
  const std::string program = sources.Write("held.c", text);
  Run([&](tswApp &app) {
    ASSERT_NE(CompileProgram(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return shown(app) == printed(1); })) << shown(app);
    Command(app, cmd::kStop);
    ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
    app.MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    QTest::keyClick(app.MainFrame(), Qt::Key_F2, Qt::ControlModifier);
    ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
    Command(app, cmd::kRun);
    EXPECT_TRUE(PollUntil(app, [&] { return shown(app) == printed(2); })) << shown(app);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// Add Watch proposes what the user points at in the pane where the command
// is given, an editor or any other: the selection within one line, else
// the word at the caret. The program's editor comes in front of another
// file's; not debugging there is nothing to watch.
TEST_F(UserProgramSession, AddWatchProposesTheSelectionOrTheWordAtTheCaretOfThePaneAtHand) {
  StartBoard();
  const std::string program = sources.Write("hello.c", kHello);
  const std::string notes = sources.Write("notes.c", "/* watch total */\n");
  constexpr uint32_t kWatchTextId = 101;
  std::vector<std::string> proposed;
  dialogUser = [&](QDialog &dialog) {
    if (dialog.objectName() != "DIALOG_WEXPR")
      return false;
    proposed.push_back(Control<QComboBox>(dialog, kWatchTextId)->currentText().toStdString());
    dialog.reject();
    return true;
  };
  Run([&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    EXPECT_FALSE(app.MainFrame()->Router().Dispatch(cmd::kAddWatch)) << "not debugging";
    cTextEdit *editor = StopOnTheCountLine(app, program);
    ASSERT_NE(editor, nullptr);
    // The second stop: the loop's first line is printed.
    ASSERT_TRUE(RunToStop(app));
    QMdiSubWindow *programFrame = area.ShowFile(program);
    cStdioPane *stdio = Stdio(app);
    ASSERT_NE(stdio, nullptr);
    const int32_t printed = LineOf(StdioText(app), "i=0 total=0");
    ASSERT_GE(printed, 0) << StdioText(app);
    cEditFrame *notesFrame = nullptr;

    struct Case {
      const char *what;
      std::function<void()> point;
      const char *proposal;
    };
    const Case cases[] = {
        {"the word at the editor's caret", [&] { editor->SetCaret(kHelloCountLine, 6); }, "count"},
        {"the editor's selection", [&] { editor->Core().SetSelection(gui::MakePos(6, 12), gui::MakePos(6, 21)); },
         "total + i"},
        {"a selection over two lines: the word at the caret",
         [&] { editor->Core().SetSelection(gui::MakePos(5, 2), gui::MakePos(6, 8)); }, "total"},
        {"the output pane's selection",
         [&] {
           area.BringToFront(area.PaneFrame(DebugPane::Stdio));
           stdio->Model().SetSelection(gui::MakePos(printed, 4), gui::MakePos(printed, 9));
         },
         "total"},
        {"another file's editor",
         [&] {
           notesFrame = area.ShowFile(notes);
           notesFrame->View()->SetCaret(0, 10);
         },
         "total"},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      // Back in the program's editor, as the user clicks into it.
      area.BringToFront(programFrame);
      c.point();
      Command(app, cmd::kAddWatch);
      ASSERT_FALSE(proposed.empty());
      EXPECT_EQ(proposed.back(), c.proposal);
    }
    EXPECT_EQ(proposed.size(), std::size(cases));
    const QList<QMdiSubWindow *> order = area.subWindowList(QMdiArea::StackingOrder);
    EXPECT_GT(order.indexOf(programFrame), order.indexOf(notesFrame)) << "the program's editor in front";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// Show 32-bit Registers shows the open register pane again at once, and
// the poll goes on after.
TEST_F(UserProgramSession, Show32BitRegistersShowsTheRegisterPaneAgain) {
  StartBoard();
  const std::string program = sources.Write("hello.c", kHello);
  Run([&](tswApp &app) {
    ASSERT_NE(StopOnTheCountLine(app, program), nullptr);
    Command(app, cmd::kToggleRegisters);
    const bool wide = app.AppSettings().main.show32BitRegs;
    // A value the pane has not shown yet.
    ProgramFrame().hl = 0x4321;
    ASSERT_NE(Registers(app)["HL"], "4321");
    Command(app, cmd::kShow32BitRegs);
    EXPECT_NE(app.AppSettings().main.show32BitRegs, wide);
    EXPECT_EQ(Registers(app)["HL"], "4321");
    EXPECT_TRUE(app.MainClient()->PollTimerRunning());
    EXPECT_EQ(Mode(app), "Stopped");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// A compile without a board while debugging over TCP/IP leaves the board's
// connection as it is: the next compile loads the board through it.
TEST_F(UserProgramSession, ACompileWithoutABoardKeepsTheBoardsConnection) {
  StartBoard();
  const std::string program = sources.Write("hello.c", kHello);
  Run([&](tswApp &app) {
    ASSERT_NE(CompileProgram(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
    ASSERT_TRUE(IsTcpConnected());
    testing::CompileWithoutABoard(app);
    EXPECT_TRUE(IsTcpConnected());
    EXPECT_FALSE(app.MainClient()->Core().Debugging());
    Command(app, cmd::kCompile);
    EXPECT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
  });
}

// The link's failures are numbered from here.
constexpr unsigned kFirstLinkMessage = 5080, kLastLinkMessage = 5150;

// Qt's own warnings while a session runs: an exception that crossed its
// event loop is reported there.
class QtWarnings {
public:
  QtWarnings() { previous_ = qInstallMessageHandler(Record); }
  ~QtWarnings() { qInstallMessageHandler(previous_); }
  static std::vector<std::string> &Seen() {
    static std::vector<std::string> seen;
    return seen;
  }

private:
  static void Record(QtMsgType, const QMessageLogContext &, const QString &text) {
    Seen().push_back(text.toStdString());
  }
  QtMessageHandler previous_;
};

// The board dies before each step of a session in turn: the step ends in
// its numbered box, debugging ends, and nothing is thrown through Qt's event
// loop (the watch dialog's Add compiles and writes the watch to the board).
TEST_F(UserProgramSession, ABoardThatDiesAtAnyStepEndsInItsNumberedBox) {
  using Act = std::function<void(tswApp &, cTextEdit &)>;
  // A command, then the board's stop or the end of debugging.
  auto settled = [](uint16_t id) -> Act {
    return [id](tswApp &app, cTextEdit &) {
      Command(app, id);
      PollUntil(app, [&] { return Stopped(app) || !app.MainClient()->Core().Debugging(); });
    };
  };
  // A command whose dialog is given `text`.
  auto answered = [this](const char *text, uint16_t id) -> Act {
    return [this, text, id](tswApp &app, cTextEdit &) {
      dialogText = text;
      Command(app, id);
      dialogText.clear();
    };
  };
  auto command = [](uint16_t id) -> Act { return [id](tswApp &app, cTextEdit &) { Command(app, id); }; };
  struct Step {
    const char *name;
    Act act;
  };
  const std::vector<Step> steps = {
      {"compile", command(cmd::kCompile)},
      {"breakpoint", [](tswApp &, cTextEdit &editor) { ToggleBreakpoint(editor, kHelloCountLine); }},
      {"run", settled(cmd::kRun)},
      {"watch window", command(cmd::kShowWatch)},
      {"add watch", answered("count", cmd::kAddWatch)},
      {"update watches", command(cmd::kUpdateWatches)},
      {"register",
       [this](tswApp &app, cTextEdit &) {
         Command(app, cmd::kToggleRegisters);
         ChangeRegister(app, "BC", 0, "1234");
       }},
      {"step over", settled(cmd::kStepOver)},
      {"dump", answered("c000", cmd::kDumpDialog)},
      {"reset", command(cmd::kReset)},
  };
  const std::string program = sources.Write("hello.c", kHello);
  QtWarnings warnings;
  for (size_t dies = 0; dies < steps.size(); ++dies) {
    SCOPED_TRACE(steps[dies].name);
    StartBoard();
    Run([&](tswApp &app) {
      cEditFrame *frame = app.MainClient()->OpenFile(program);
      auto *editor = frame ? dynamic_cast<cTextEdit *>(frame->View()) : nullptr;
      ASSERT_NE(editor, nullptr);
      for (size_t i = 0; i < dies; ++i) {
        steps[i].act(app, *editor);
        ASSERT_TRUE(app.MainClient()->Core().Debugging()) << steps[i].name << ::testing::PrintToString(BoxTexts());
      }
      const size_t before = notifier.boxes.size();
      const uint16_t port = board->Port();
      board->Kill();
      steps[dies].act(app, *editor);
      PollUntil(app, [&] { return !app.MainClient()->Core().Debugging(); });
      EXPECT_FALSE(app.MainClient()->Core().Debugging());
      const std::vector<std::string> all = BoxTexts();
      const std::vector<std::string> boxes(all.begin() + long(before), all.end());
      ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);

      // A link failure's report ends with its numbered text, which names
      // the board's address and port where it has room for them.
      bool numbered = false;
      for (unsigned message = kFirstLinkMessage; message <= kLastLinkMessage; ++message)
        numbered = numbered || (!Text(message).empty() && boxes[0].ends_with(BoardText(message, port)));
      EXPECT_TRUE(numbered) << boxes[0];
    });
    EXPECT_EQ(QtWarnings::Seen().end(),
              std::find_if(QtWarnings::Seen().begin(), QtWarnings::Seen().end(),
                           [](const std::string &w) { return w.find("exception") != std::string::npos; }))
        << ::testing::PrintToString(QtWarnings::Seen());
  }
}

} // namespace
} // namespace tsw
