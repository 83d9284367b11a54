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

void PrintTo(const WatchRow &row, std::ostream *out) { *out << "{" << row.type << " | " << row.value << "}"; }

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

// The user adds three globals, then a name the program does not have, then
// one more: the box says once why it does not compile, its row stays with
// no value, and every other watch shows its own value under its own name.
TEST_F(WatchSession, AWatchRefusedAtAddKeepsItsRowAndShiftsNothing) {
  StartBoard();
  Run([&](tswApp &app) {
    ASSERT_TRUE(StopInTheLoop(app)) << ::testing::PrintToString(BoxTexts());
    AddWatches(app, {"result", "rounds", "seen", "x", "result + 1"});
    const std::map<std::string, WatchRow> expected = {
        {"result", {"int", "1000 (0x03E8)"}},     {"rounds", {"int", "2000 (0x07D0)"}},
        {"seen", {"int", "3000 (0x0BB8)"}},       {"x", {"????", "????"}},
        {"result + 1", {"int", "1001 (0x03E9)"}},
    };
    EXPECT_EQ(Rows(app), expected) << PaneText(app, DebugPane::Watch);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"undefined symbol 'x'"});
    // The next stop pairs the board's values as the first did.
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; }));
    EXPECT_EQ(Rows(app)["result"].value, "1010 (0x03F2)") << PaneText(app, DebugPane::Watch);
    EXPECT_EQ(Rows(app)["rounds"].value, "2001 (0x07D1)") << PaneText(app, DebugPane::Watch);
  });
}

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

// Watches of main's locals kept from the last session: the first compile
// of the next session stops at main's start with their values, and no box
// comes before the user does anything.
TEST_F(WatchSession, KeptWatchesOfLocalsComeBackWithoutABox) {
  StartBoard();
  Run([&](tswApp &app) {
    ASSERT_TRUE(StopInTheLoop(app)) << ::testing::PrintToString(BoxTexts());
    AddWatches(app, {"i", "i + 1"});
  });
  Run([&](tswApp &app) {
    ASSERT_TRUE(StopInTheLoop(app)) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(Rows(app)["i + 1"].value, "1 (0x0001)") << PaneText(app, DebugPane::Watch);
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

} // namespace
} // namespace tsw
