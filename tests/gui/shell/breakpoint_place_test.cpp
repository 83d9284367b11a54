#include <QApplication>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "debugger/debugengine.h"
#include "gui/shell/status_bar.h"
#include "gui/simulated_board_fixture.h"

// The editor's breakpoint command on the simulated board, on each kind of
// line a program has: where the breakpoint goes, and where the program then
// stops.
namespace tsw {
namespace {

constexpr char kProgram[] = "int g;\n"                        // 0
                            "int twice(int n)\n"              // 1
                            "{\n"                             // 2
                            "  int r;\n"                      // 3
                            "  r = n + n;\n"                  // 4
                            "  return r;\n"                   // 5
                            "}\n"                             // 6
                            "\n"                              // 7
                            "void setup(void)\n"              // 8
                            "{\n"                             // 9
                            "#GLOBAL_INIT { g = 41; }\n"      // 10
                            "}\n"                             // 11
                            "\n"                              // 12
                            "main()\n"                        // 13
                            "{\n"                             // 14
                            "  int i, total;\n"               // 15
                            "#GLOBAL_INIT { g = g + 1; }\n"   // 16
                            "  total = 0;\n"                  // 17
                            "  for (i = 0; i < 3; i++) {\n"   // 18
                            "\n"                              // 19
                            "    total = total + twice(i);\n" // 20
                            "  }\n"                           // 21
                            "}\n";                            // 22

class BreakpointPlace : public testing::SimulatedBoardIde {
protected:
  // The lines (from 0) the breakpoints stand on.
  static std::vector<int32_t> BreakpointLines() {
    std::vector<int32_t> lines;
    for (const Breakpoint &b : Breakpoints())
      lines.push_back(int32_t(b.line) - 1);
    return lines;
  }
  // The status bar's message as it shows: an overlay's text stays in the
  // model after the overlay went.
  static std::string StatusNote() {
    const StatusBarModel &bar = Shell().statusBar->Model();
    return bar.Overlay() ? bar.OverlayText() : bar.Text(StatusField::Message);
  }
  const std::string program = sources.Write("place.c", kProgram);
};

// F2 on a line with a statement puts the breakpoint there; on a line of a
// function before its first statement, on that statement; on a line before
// the first function, nowhere, and the status bar says so. F2 again takes
// it away.
TEST_F(BreakpointPlace, ALineWithoutCodeNeverTakesAStatementOfAnotherFunction) {
  struct Case {
    const char *what;
    int32_t line;
    std::optional<int32_t> placed;
  };
  const Case cases[] = {
      {"a statement", 4, 4},
      {"a local's declaration", 3, 4},
      {"a function's brace", 2, 4},
      {"a function's header", 1, 4},
      {"main's header, main() alone", 13, 17},
      {"main's brace", 14, 17},
      {"a #GLOBAL_INIT section among main's declarations", 16, 17},
      {"the header of a function of a #GLOBAL_INIT section", 8, 11},
      {"a #GLOBAL_INIT section alone in its function", 10, 11},
      // Within a function, a line takes the statement its text belongs to.
      {"a blank line in a loop", 19, 18},
      {"a loop's closing brace", 21, 20},
      {"a function's end after its return", 6, 5},
      {"a global's declaration", 0, std::nullopt},
  };
  StartBoard();
  Run([&](tswApp &app) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    auto *editor = frame ? dynamic_cast<cTextEdit *>(frame->View()) : nullptr;
    ASSERT_NE(editor, nullptr);
    Command(app, cmd::kCompile);
    ASSERT_TRUE(app.MainClient()->Core().Debugging()) << ::testing::PrintToString(BoxTexts());
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      Shell().statusBar->ShowMessage("");
      ToggleBreakpoint(*editor, c.line);
      EXPECT_EQ(BreakpointLines(), c.placed ? std::vector<int32_t>{*c.placed} : std::vector<int32_t>{});
      EXPECT_EQ(StatusNote() == plat::FormatText(Text(kMsgLineWithoutCode), unsigned(c.line + 1)), !c.placed)
          << StatusNote();
      ToggleBreakpoint(*editor, c.line);
      EXPECT_EQ(BreakpointLines(), std::vector<int32_t>{});
    }
    // Where it went, the program stops.
    ToggleBreakpoint(*editor, 1);
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(MarkedLine(), 4);
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

} // namespace
} // namespace tsw
