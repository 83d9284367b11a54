#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/simulated_board_fixture.h"

// Watches as a user adds them on the simulated board: the pane's rows in
// its last block, each by its expression, and the boxes the session showed.
namespace tsw {
namespace {

constexpr char kRounds[] = "struct point { int x; int y; };\n"
                           "struct point p;\n"
                           "struct point *pp;\n"
                           "int result, rounds, seen;\n"
                           "main()\n"
                           "{\n"
                           "  int i;\n"
                           "  pp = &p;\n"
                           "  result = 1000; rounds = 2000; seen = 3000;\n"
                           "  for (i = 0; i < 3; i++) {\n"
                           "    result = result + 10;\n"
                           "    rounds = rounds + 1;\n"
                           "  }\n"
                           "}\n";
// Lines counted from 0, as the editor's caret has them.
constexpr int32_t kResultLine = 10;

// One row of the watch pane: its type and value columns, blanks cut.
struct WatchRow {
  std::string type, value;
  bool operator==(const WatchRow &) const = default;
};

class WatchSession : public testing::SimulatedBoardIde {
protected:
  // Compiles the program and runs it to the breakpoint in its loop.
  bool StopInTheLoop(tswApp &app) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    auto *editor = frame ? dynamic_cast<cTextEdit *>(frame->View()) : nullptr;
    if (!editor)
      return false;
    Command(app, cmd::kCompile);
    if (!app.MainClient()->Core().Debugging())
      return false;
    ToggleBreakpoint(*editor, kResultLine);
    Command(app, cmd::kRun);
    return PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; });
  }
  // Add Watch, the expression typed, Add and OK, for each.
  void AddWatches(tswApp &app, const std::vector<std::string> &watches) {
    for (const std::string &watch : watches) {
      dialogText = watch;
      Command(app, cmd::kAddWatch);
    }
    dialogText.clear();
  }
  // The rows of the pane's last block by expression.
  static std::map<std::string, WatchRow> Rows(tswApp &app) {
    constexpr size_t kTypeColumn = 31, kTypeWidth = 16, kValueColumn = 48;
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    std::map<std::string, WatchRow> rows;
    std::istringstream lines(PaneText(app, DebugPane::Watch));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("----------")) {
        rows.clear();
        continue;
      }
      if (line.size() > kValueColumn)
        rows[trimmed(line.substr(0, kTypeColumn))] = {trimmed(line.substr(kTypeColumn, kTypeWidth)),
                                                      trimmed(line.substr(kValueColumn))};
    }
    return rows;
  }
  const std::string program = sources.Write("rounds.c", kRounds);
};

// A structure and pointers to it show the structure's tag in their type.
TEST_F(WatchSession, AStructureWatchShowsItsTag) {
  StartBoard();
  Run([&](tswApp &app) {
    ASSERT_TRUE(StopInTheLoop(app)) << ::testing::PrintToString(BoxTexts());
    AddWatches(app, {"p", "pp", "&p"});
    const std::map<std::string, WatchRow> rows = Rows(app);
    EXPECT_EQ(rows.at("p").type, "struct point") << PaneText(app, DebugPane::Watch);
    EXPECT_EQ(rows.at("pp").type, "struct point *");
    EXPECT_EQ(rows.at("&p").type, "struct point *");
    EXPECT_EQ(rows.at("pp").value, rows.at("&p").value);
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

} // namespace
} // namespace tsw
