/*
 * Drives the debugger's panes through the shell window, over a fake board whose scripted CPU stops
 * where each test says. Commands open and refresh the register, stack, assembly, watch, dump and
 * stdio panes. The tests check what the panes show, where their frames stand in the workspace, and
 * that polling runs again afterwards. DebugPanes sets up a program stopped at its first statement.
 * RegisterChange adds the English language module and right-clicks on register rows. DebugStdio
 * feeds output through the kernel's stdio block. Standalone suites cover the dump's scroll
 * arithmetic, the listing's sum drag, and a stdio pane driven by a RecordingPaneHost.
 */
#include "gui/panes/debugger_panes.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/debug_fake_board.h"
#include "debugger/debug_fake_products.h"
#include "debugger/debugengine.h"
#include "debugger/debuglink_adapter.h"
#include "debugger/dumppane.h"
#include "debugger/registerframe.h"
#include "foundation/langmodule.h"
#include "gui/dialogs/register_change_dialog.h"
#include "gui/editor/source_editor.h"
#include "gui/ide_fixture.h"
#include "gui/pane_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/debug_ui.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "gui/shell/shell_panes.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "gui/shell_debug_fixture.h"
#include "gui/workspace_view.h"
#include "support/buildbin.h"

namespace tsw::testing {
namespace {

// rfind starting at position 0 can only match at the start, so this is a prefix test that never
// scans the rest of the text.
bool StartsWith(const std::string &text, const std::string &start) { return text.rfind(start, 0) == 0; }

// The debugger's panes as the shell makes and feeds them, over the engine
// on the serial link to the in-process kernel; the scripted CPU stops where
// the test says.
class DebugPanes : public ShellDebugSession<cTextEditFactory> {
protected:
  // The pane maker and the paneOpened hook are set here, so every pane a command opens is made by
  // ShellPanes and filled by the debug UI.
  void SetUp() override {
    ShellDebugSession::SetUp();
    window.resize(900, 600);
    window.show();
    window.SetPaneMaker([this](PaneFrameKind kind) { return panes.Make(kind); });
    window.paneOpened = [this](DebugPane pane, TextPane &shown) { ui.FillOpenedPane(pane, shown); };
  }
  // Returns null when the pane has no frame or its frame holds another pane type. Tests use this
  // to assert that a pane has closed.
  template <class P> P *Pane(DebugPane pane) {
    auto *frame = dynamic_cast<cFrame *>(window.PaneFrame(pane));
    return frame ? dynamic_cast<P *>(frame->Pane()) : nullptr;
  }
  // A program of three statements, stopped at its first by a reset; the
  // statements stand on `lines` (from 1) of `text`.
  void StopAtTheStart(const std::string &text = "a = 1;\nb = 2;\nfor (;;);\n",
                      const std::array<uint16_t, 3> &lines = {1, 2, 3}) {
    // Each statement is three bytes, starting with the debug hook, so the statements sit at
    // 0x4100, 0x4103 and 0x4106.
    cpu.Poke(0x4100, {kDebugHook, 0x3E, 0x01});
    cpu.Poke(0x4103, {kDebugHook, 0x3E, 0x02});
    cpu.Poke(0x4106, {kDebugHook, 0x18, 0xFD});
    source = dir.Write("main.c", text);
    const uint16_t statements[] = {0x4100, 0x4103, 0x4106};
    for (size_t i = 0; i < lines.size(); ++i)
      products.AddStatement(MakeAddr24(0, statements[i]), source, lines[i], 1);
    // Each resume is answered with the next stop in this list. Once the list runs out, the answer
    // is no stop at all.
    std::vector<uint16_t> stops = {0x4100, 0x4101, 0x4103};
    // n lives in the mutable lambda, so each call moves on by one. The frame and board arguments
    // are ignored.
    cpu.script = [stops, n = size_t(0)](const TargetRegisterFrame &, DebugFakeBoard &) mutable {
      std::optional<DebugFakeBoard::Stop> stop;
      if (n < stops.size())
        stop = DebugFakeBoard::Stop{stops[n], 0, {}, {}};
      ++n;
      return stop;
    };
    // The order is: open, connect, arrange the windows for a stopped program, then reset. The
    // assertion confirms that the reset left the program at the first statement.
    Open();
    TargetConnect();
    window.Core().ArrangeDebugWindows(RunState::Stopped);
    Command(cmd::kReset);
    ASSERT_EQ(ProgramFrame().pc, 0x4100);
  }

  // The dump pane, as the dump dialog opens it at a logical address.
  cDumpPane *ShowDumpAt(uint16_t address) {
    // Only the logical address is set, in segment 0; the other addressing fields keep their
    // defaults.
    DumpAddressing at;
    at.address = MakeAddr24(0, address);
    ShowDumpAtAddress(at, 0, nullptr);
    return Pane<cDumpPane>(DebugPane::Dump);
  }

  // Declared after the base's window and settings, which it refers to, so both exist before it is
  // built.
  ShellPanes panes{window, settings};
  std::string source;
};

TEST_F(DebugPanes, OpenedPanesShowTheStoppedProgramAndFollowItsSteps) {
  StopAtTheStart();
  Command(cmd::kToggleRegisters);
  Command(cmd::kToggleStack);
  Command(cmd::kToggleAssembly);
  auto *registers = Pane<cLinePane>(DebugPane::Register);
  auto *stack = Pane<cLinePane>(DebugPane::Stack);
  auto *assembly = Pane<cListingPane>(DebugPane::Assembly);
  ASSERT_TRUE(registers && stack && assembly);
  // Returns the register row for PC, cut to "PC  " and four hex digits, or "none" if the pane has
  // no such row.
  auto pcLine = [&] {
    for (const std::string &line : registers->Lines())
      if (StartsWith(line, "PC  "))
        return line.substr(0, 8);
    return std::string("none");
  };
  EXPECT_EQ(pcLine(), "PC  4100");
  std::vector<std::string> words = stack->Lines();
  ASSERT_GE(words.size(), kStackPaneWords);
  // The last stack line is as wide as an address, a colon and one word.
  EXPECT_EQ(words.back().size(), std::string("FFFE: 0000").size()) << "a word a line below the PC's place";
  EXPECT_FALSE(assembly->ClockCounts().empty()) << "the listing around the PC";
  EXPECT_NE(assembly->ColorRanges(), nullptr) << "the PC's line marked";
  EXPECT_TRUE(window.PollTimerRunning()) << "polling again after the panes read the board";

  // Stepping over runs to the next scripted stop, and PollTick lets the core notice that stop.
  Command(cmd::kStepOver);
  window.Core().PollTick();
  ASSERT_EQ(window.Core().State(), RunState::Stopped);
  ASSERT_NE(ProgramFrame().pc, 0x4100);
  // fmt pads the pc to four uppercase hex digits, matching the register row's form.
  EXPECT_EQ(pcLine(), fmt::format("PC  {:04X}", ProgramFrame().pc)) << "the stop refreshed the open pane";
  EXPECT_TRUE(notifier.boxes.empty());
}

TEST_F(DebugPanes, TheCaretOfAFocusedPaneShowsInTheMainWindowsStatusBar) {
  // These texts show their message number, so the line field starts with kMsgStatLine's number and
  // a space.
  texts.ShowNumberAndArguments(kMsgStatLine);
  texts.ShowNumberAndArguments(kMsgStatColumn);
  cStatBar bar;
  bar.EnableTexts();
  Shell().statusBar = &bar;
  StopAtTheStart();
  Command(cmd::kToggleRegisters);
  auto *registers = Pane<cLinePane>(DebugPane::Register);
  ASSERT_NE(registers, nullptr);
  QWidget *pane = registers->Widget();
  pane->activateWindow();
  pane->setFocus();
  // Activation and focus only arrive once the event loop runs.
  QApplication::processEvents();
  ASSERT_TRUE(pane->hasFocus());
  auto line = [&] { return bar.Model().Text(StatusField::Line); };
  const std::string focused = line();
  EXPECT_TRUE(StartsWith(focused, fmt::format("{} ", kMsgStatLine))) << focused;
  QTest::keyClick(pane, Qt::Key_Down);
  EXPECT_NE(line(), focused) << "the caret's moves follow";
  pane->clearFocus();
  QApplication::processEvents();
  // When the pane loses focus, the main window's line field is cleared.
  EXPECT_EQ(line(), "") << "a pane that lost the focus shows no caret";
}

TEST_F(DebugPanes, TheWatchCommandsUpdateAndClearTheWatchPane) {
  StopAtTheStart();
  Command(cmd::kShowWatch);
  auto *watch = Pane<cWatchPane>(DebugPane::Watch);
  ASSERT_NE(watch, nullptr);
  const size_t before = watch->Lines().size();
  Command(cmd::kUpdateWatches);
  const std::vector<std::string> lines = watch->Lines();
  // The expected tail is built by PcLocationLines from the source found for 0x4100, independently
  // of the pane.
  const std::vector<std::string> place = PcLocationLines(MakeAddr24(0, 0x4100), products.FindSourceForAddress(MakeAddr24(0, 0x4100)));
  ASSERT_EQ(lines.size(), before + place.size()) << "the place of the pc, and no watch yet";
  EXPECT_EQ(std::vector<std::string>(lines.end() - place.size(), lines.end()), place);
  EXPECT_TRUE(window.PollTimerRunning()) << "polling again after the update";
  Command(cmd::kClearWatches);
  // Clearing removes every line, including the pc's place.
  EXPECT_TRUE(watch->Lines().empty());
  EXPECT_TRUE(notifier.boxes.empty());
}

TEST_F(DebugPanes, TheStatementWhereTheProgramStandsIsMarkedInItsEditor) {
  StopAtTheStart();
  // True when the editor's colour ranges hold a range at that position with exactly the execution
  // mark's colour pair.
  auto marked = [](cTextEdit &edit, gui::TextPos at) {
    const gui::cRangeData *data = nullptr;
    return edit.EditWidget()->ColorRanges() && edit.EditWidget()->ColorRanges()->Lookup(at, nullptr, &data) &&
           data->IsEqual(gui::cColorPair(0x00AAE6AA, 0x00000000));
  };
  ASSERT_EQ(cTextEdit::Editors().size(), 1u) << "the stop opened the program's file";
  cTextEdit &edit = *cTextEdit::Editors().front();
  EXPECT_TRUE(marked(edit, gui::MakePos(0, 0))) << "dark on light green at the first statement";
  Command(cmd::kStepOver);
  window.Core().PollTick();
  const TextPosition at = ExecutionMarkerInUse().position;
  ASSERT_NE(at, 0u);
  EXPECT_TRUE(marked(edit, at));
  EXPECT_FALSE(marked(edit, gui::MakePos(0, 0))) << "the old mark is gone";
}

// On a 1280 x 800 screen: the panes open inside the workspace, and a stop
// brings its editor forward without hiding what the user saw of them, nor
// the stop itself.
TEST_F(DebugPanes, PanesOpenInsideTheWorkspaceAndAStopLeavesWhatWasSeenOfThemInView) {
  window.resize(1280, 726);
  std::string text;
  for (int line = 1; line <= 80; ++line)
    text += line == 1 ? "a = 1;\n" : line == 70 ? "b = 2;\n" : line == 71 ? "for (;;);\n" : "/* */\n";
  StopAtTheStart(text, {1, 70, 71});
  auto *program = dynamic_cast<cEditFrame *>(window.activeSubWindow());
  ASSERT_NE(program, nullptr);
  auto *edit = dynamic_cast<cTextEdit *>(program->View());
  ASSERT_NE(edit, nullptr);

  // The watch, stdio and register panes, in the same order as the commands below.
  const DebugPane shown[] = {DebugPane::Watch, DebugPane::Stdio, DebugPane::Register};
  for (uint16_t id : {cmd::kShowWatch, cmd::kShowStdio, cmd::kToggleRegisters})
    Command(id);
  const QRect workspace(QPoint(0, 0), window.viewport()->size());
  // Each pane's title and middle, and whether the user sees them there.
  auto seen = [&] {
    std::vector<bool> places;
    for (DebugPane pane : shown) {
      const QRect frame = window.PaneFrame(pane)->geometry();
      // A point 4 pixels below the frame's top stands for its title bar, and the centre for its
      // contents. FrameSeenAt tells which frame is on top at that point.
      for (QPoint at : {QPoint(frame.center().x(), frame.top() + 4), frame.center()})
        places.push_back(FrameSeenAt(window, at) == window.PaneFrame(pane));
    }
    return places;
  };
  for (DebugPane pane : shown)
    EXPECT_TRUE(workspace.contains(window.PaneFrame(pane)->geometry())) << "pane " << int(pane);
  const std::vector<bool> before = seen();
  // At least one place has to be visible before the step, or the check below would prove nothing.
  ASSERT_NE(std::count(before.begin(), before.end(), true), 0);

  Command(cmd::kStepOver);
  window.Core().PollTick();
  ASSERT_EQ(ExecutionMarkerInUse().position >> 16, 69u);
  EXPECT_EQ(window.activeSubWindow(), program) << "the stop's editor is the current one";
  const std::vector<bool> after = seen();
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(!before[i] || after[i]) << "place " << i << " of the panes, seen before the stop";
  EXPECT_TRUE(SeenInWorkspace(window, *edit, ExecutionMarkerInUse().position)) << "the stop is in view";
}

// File > Open while debugging: the opened file's editor comes to the front,
// and a file already open is brought there, not opened a second time.
TEST_F(DebugPanes, FileOpenWhileDebuggingBringsTheFilesEditorToTheFront) {
  StopAtTheStart();
  const std::string other = dir.Write("other.c", "int other;\n");
  std::string chosen;
  // The file dialog is replaced by a hook that returns whatever chosen holds at the time.
  window.chooseOpenFile = [&] { return std::optional<std::string>(chosen); };
  // The second case opens the first case's file again, and the third opens the program's file,
  // already opened by the stop. Both have to come forward without a new editor.
  struct Case {
    const char *name;
    std::string file;
  } cases[] = {
      {"a file not open", other},
      {"the same file again", other},
      {"the debugged program's file", source},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    chosen = c.file;
    Command(cmd::kOpen);
    auto *current = dynamic_cast<cEditFrame *>(window.activeSubWindow());
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->View()->ShowsFile(c.file));
    EXPECT_EQ(window.subWindowList(QMdiArea::StackingOrder).back(), current) << "in front of the others";
    EXPECT_TRUE(current->isAncestorOf(window.window()->focusWidget())) << "with the keyboard";
    // The program's editor plus other.c make two editors; neither repeat adds a third.
    EXPECT_EQ(cTextEdit::Editors().size(), 2u) << "one editor a file";
  }
}

TEST_F(DebugPanes, TheListingMarksWhereTheProgramStandsInTheDebugEditorsColoursOfTheMoment) {
  StopAtTheStart();
  Command(cmd::kToggleAssembly);
  auto *assembly = Pane<cListingPane>(DebugPane::Assembly);
  ASSERT_NE(assembly, nullptr);
  // Collects the listing rows whose first column carries a range with exactly the given colour
  // pair.
  auto markedRows = [&](const gui::cColorPair &pair) {
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < int32_t(assembly->Ring().UsedRows()); ++row) {
      const gui::cRangeData *data = nullptr;
      if (assembly->ColorRanges() && assembly->ColorRanges()->Lookup(gui::MakePos(row, 0), nullptr, &data) &&
          data->IsEqual(pair))
        rows.push_back(row);
    }
    return rows;
  };
  EXPECT_FALSE(markedRows(gui::cColorPair(0x00AAE6AA, 0x00000000)).empty()) << "dark on light green";
  PaneSettings &debug = settings.Pane(PaneKind::kDebugEditor);
  // New execution cursor colours for the debug editor. Announcing the change makes the listing use
  // them at its next mark.
  debug.Color(ColorRole::kExecutionCursorFg) = {0, 0x00FFFFFF};
  debug.Color(ColorRole::kExecutionCursorBg) = {0, 0x00800000};
  window.NotifyDisplayOptionsChanged();
  Command(cmd::kStepOver);
  window.Core().PollTick();
  // cColorPair takes the background first, as in the pair above, so this is the new background
  // then the new foreground.
  EXPECT_FALSE(markedRows(gui::cColorPair(0x00800000, 0x00FFFFFF)).empty()) << "the next mark in the new colours";
}

TEST_F(DebugPanes, DisassemblingAtTheCaretListsItsStatementsCode) {
  StopAtTheStart();
  // No listing is open before the command.
  ASSERT_EQ(window.PaneFrame(DebugPane::Assembly), nullptr);
  ASSERT_EQ(cTextEdit::Editors().size(), 1u);
  cTextEdit &edit = *cTextEdit::Editors().front();
  edit.SetCaret(1, 0);
  Command(cmd::kDasmAtCaret);
  auto *assembly = Pane<cListingPane>(DebugPane::Assembly);
  ASSERT_NE(assembly, nullptr) << "the listing opens";
  ASSERT_FALSE(assembly->ClockCounts().empty());
  // The listing's caret row has to hold the text 4103.
  const int32_t caretRow = gui::PosLine(assembly->Cursor());
  EXPECT_NE(std::string(assembly->Ring().GetLine(caretRow)).find("4103"), std::string::npos)
      << "the listing's caret on the statement's address: " << assembly->Ring().GetLine(caretRow);
  EXPECT_TRUE(window.PollTimerRunning());
  EXPECT_TRUE(notifier.boxes.empty());
}

TEST_F(DebugPanes, TheDumpPaneShowsTheBoardsBytesFromTheAddressAsked) {
  StopAtTheStart();
  cDumpPane *dump = ShowDumpAt(0x4103);
  ASSERT_NE(dump, nullptr) << "asking for a dump opens the pane";
  std::vector<std::string> lines = dump->Lines();
  ASSERT_EQ(lines.size(), kDumpLines);
  // Lines start on a 16-byte boundary.
  EXPECT_TRUE(StartsWith(lines[0], "4100 ")) << lines[0];
  // The bytes poked after the hook at 0x4100 appear on the first line.
  EXPECT_NE(lines[0].find(" 3E 01 "), std::string::npos) << lines[0];
  EXPECT_TRUE(StartsWith(lines[1], "4110 ")) << lines[1];
  // Scrolling by one line moves the top by 16 bytes, from 4100 to 4110.
  dump->ScrollLineDown();
  EXPECT_TRUE(StartsWith(dump->Lines()[0], "4110 "));
  // The caret keys go on into memory past the last and the first row.
  dump->setFocus();
  // Eight Down presses move the caret past the last row, and the rows scroll one more line, from
  // 4110 to 4120.
  for (int i = 0; i < 8; ++i)
    QTest::keyClick(dump, Qt::Key_Down);
  EXPECT_TRUE(StartsWith(dump->Lines()[0], "4120 ")) << dump->Lines()[0];
  // Page Up moves back eight lines of 16 bytes, 0x80 in all: 0x4120 less 0x80 is 0x40a0. The dump
  // prints lowercase hex.
  QTest::keyClick(dump, Qt::Key_PageUp);
  EXPECT_TRUE(StartsWith(dump->Lines()[0], "40a0 ")) << dump->Lines()[0];
  EXPECT_TRUE(window.PollTimerRunning());
  EXPECT_TRUE(notifier.boxes.empty());
}

// The listing's and the dump's panes keep whole what they are given: the
// listing's 64 instructions to the end of their clock fields on either
// processor, the dump's 8 lines in the widest form of their addresses.
TEST_F(DebugPanes, TheListingAndTheDumpKeepTheirLinesWhole) {
  StopAtTheStart();
  struct Case {
    const char *name;
    bool corvid;
    uint16_t width;
  };
  // Each processor has its own pane width, and the listing's ring takes it.
  const Case cases[] = {{"Z180", false, kZ180AssemblyPaneWidth}, {"Corvid", true, kCorvidAssemblyPaneWidth}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The CPU choice is read from the settings when the assembly pane opens, and each case closes
    // the pane again at its end.
    settings.main.assumeCorvidCpu = c.corvid;
    Command(cmd::kToggleAssembly);
    auto *assembly = Pane<cListingPane>(DebugPane::Assembly);
    ASSERT_NE(assembly, nullptr);
    // Zeros: a nop a byte, so the listing fills.
    ShowAssemblyAtAddress(MakeAddr24(0, 0x5000));
    const Listing &listing = CurrentListing();
    // With memory at 0x5000 all zeros, 64 one-byte instructions end at 0x503f, which the last line
    // shows.
    ASSERT_EQ(listing.lines.size(), kListingLineLimit);
    EXPECT_EQ(assembly->Ring().Rows(), kListingLineLimit) << "a row for each instruction";
    EXPECT_EQ(assembly->Ring().Width(), c.width);
    ASSERT_EQ(assembly->Ring().UsedRows(), kListingLineLimit);
    for (uint16_t row = 0; row < kListingLineLimit; ++row)
      ASSERT_EQ(assembly->Ring().GetLine(row), listing.lines[row].text) << row;
    EXPECT_EQ(listing.lines.back().text, "   503f 00       nop                       2");
    Command(cmd::kToggleAssembly);
    ASSERT_EQ(Pane<cListingPane>(DebugPane::Assembly), nullptr);
  }

  DumpAddressing at;
  // Segment form prints addresses as segment:offset. Eight lines of 16 bytes starting at 0x3450
  // end with a line at 0x34c0.
  at.segmentForm = true;
  at.address = MakeAddr24(0x12, 0x3450);
  ShowDumpAtAddress(at, 0, nullptr);
  cDumpPane *dump = Pane<cDumpPane>(DebugPane::Dump);
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(dump->Ring().Rows(), kDumpLines);
  EXPECT_EQ(dump->Ring().Width(), kDumpPaneWidth);
  const std::vector<std::string> lines = dump->Lines();
  ASSERT_EQ(lines.size(), kDumpLines);
  EXPECT_EQ(lines.front().substr(0, 8), "12:3450 ");
  EXPECT_EQ(lines.back().substr(0, 8), "12:34c0 ");
  for (const std::string &line : lines)
    EXPECT_EQ(line.size(), 8u + 3 * kDumpBytesPerLine + kDumpBytesPerLine) << line;
}

// The dump pane's scroll bar stands for the whole logical space, a line a
// step: each move reads the board there, and the ends wrap as the keys do.
TEST_F(DebugPanes, TheDumpPanesScrollBarMovesThroughMemory) {
  StopAtTheStart();
  cDumpPane *dump = ShowDumpAt(0x4103);
  ASSERT_NE(dump, nullptr);
  QScrollBar *bar = dump->verticalScrollBar();
  EXPECT_EQ(bar->minimum(), 0);
  // The maximum is the line number of the last page's top: 0xff80 over 16.
  EXPECT_EQ(bar->maximum(), kLogicalDumpTopLimit) << "the last page of 64 KB";
  EXPECT_EQ(bar->value(), 0x410);

  struct Move {
    const char *name;
    QAbstractSlider::SliderAction action;
    int thumb; // where the thumb is dragged to, for SliderMove
    const char *firstLine;
  };
  // The moves run in order, each from where the last one left off. From 0x4100, a line down gives
  // 0x4110 and a page of 0x80 up gives 0x4090. From the top, a line up wraps to 0xff80, the last
  // page's top.
  const Move moves[] = {
      {"a line down", QAbstractSlider::SliderSingleStepAdd, 0, "4110 "},
      {"a page up", QAbstractSlider::SliderPageStepSub, 0, "4090 "},
      {"the thumb dragged", QAbstractSlider::SliderMove, 0x410, "4100 "},
      {"to the top", QAbstractSlider::SliderToMinimum, 0, "0000 "},
      {"a line up from the top wraps to the last page", QAbstractSlider::SliderSingleStepSub, 0, "ff80 "},
      {"a page down from the last page goes to the top", QAbstractSlider::SliderPageStepAdd, 0, "0000 "},
      {"to the bottom", QAbstractSlider::SliderToMaximum, 0, "ff80 "},
  };
  for (const Move &move : moves) {
    SCOPED_TRACE(move.name);
    // setSliderPosition fires the bar's SliderMove action the way a drag does; the other moves go
    // through triggerAction.
    if (move.action == QAbstractSlider::SliderMove)
      bar->setSliderPosition(move.thumb); // as a drag moves it
    else
      bar->triggerAction(move.action);
    const std::vector<std::string> lines = dump->Lines();
    ASSERT_EQ(lines.size(), kDumpLines);
    EXPECT_TRUE(StartsWith(lines[0], move.firstLine)) << lines[0];
    // The thumb's value is the top line's address over 16; for example, ff80 gives 0xff8.
    EXPECT_EQ(bar->value(), std::stoi(move.firstLine, nullptr, 16) / int(kDumpBytesPerLine))
        << "the thumb on the top line";
  }
  // What the bar shows is the board's memory.
  bar->setSliderPosition(0x410);
  EXPECT_NE(dump->Lines()[0].find(" 3E 01 "), std::string::npos) << dump->Lines()[0];
  EXPECT_TRUE(window.PollTimerRunning());
  EXPECT_TRUE(notifier.boxes.empty());
}

// The register pane's right click as the user changes a register of the
// stopped program: the English module's dialog, the bytes in the kernel's
// save area and the pane's rows.
class RegisterChange : public DebugPanes {
protected:
  void SetUp() override {
    DebugPanes::SetUp();
    std::string error;
    // The English module loaded from the build directory supplies the register change dialog.
    module = LanguageModule::Load("ENGLISH.DLL", BuildBin(), &error);
    ASSERT_NE(module, nullptr) << error;
    window.SetLanguageModule(module.get());
    // These messages show their numbers, so the tests compare boxes by that text.
    for (unsigned id : {kMsgBadHexEscape, kMsgRegisterValueTooLarge, kMsgUnknownRegister, kMsgRegistersOnlyStopped})
      texts.ShowNumberAndArguments(id);
  }
  void TearDown() override {
    // The window drops its pointer before the fixture's members, the module among them, are
    // destroyed.
    window.SetLanguageModule(nullptr);
    DebugPanes::TearDown();
  }
  // Right-clicks the character at `column` (from 0) of the row that starts
  // with `row`; the change follows once the click is over.
  void RightClick(cRegisterPane &pane, const std::string &row, int column) {
    const std::vector<std::string> lines = pane.Lines();
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) { return StartsWith(l, row); });
    ASSERT_NE(at, lines.end()) << row;
    gui::cTextWidget &widget = pane;
    const QSize cell = widget.CellSize();
    const int line = int(at - lines.begin());
    // x lands one pixel inside the column's cell, past the left margin; y lands mid-height in the
    // row.
    const QPoint point(widget.LeftMargin() + column * cell.width() + 1, line * cell.height() + cell.height() / 2);
    QTest::mouseClick(widget.viewport(), Qt::RightButton, Qt::NoModifier, point);
    QApplication::processEvents();
  }
  std::string RowStarting(cRegisterPane &pane, const std::string &start) {
    for (const std::string &line : pane.Lines())
      if (StartsWith(line, start))
        return line;
    return "none";
  }
  std::vector<uint8_t> SaveArea() {
    // The kernel's save area in the fake board's memory: kRegisterFrameByteCount bytes starting at
    // kSaveArea.
    const auto from = cpu.Memory().begin() + DebugFakeBoard::kSaveArea;
    return {from, from + kRegisterFrameByteCount};
  }

  std::unique_ptr<LanguageModule> module;
};

TEST_F(RegisterChange, ARightClickOnARegisterWritesItsNewValueIntoTheKernelsSaveArea) {
  StopAtTheStart();
  TargetRegisterFrame start = ProgramFrame();
  start.af = 0x12C5;
  start.de_ = 0x9999;
  start.ix = 0x5555;
  start.iy = 0x6666;
  // The changed frame goes into both the board's save area and the debugger's copy, so the pane
  // starts from these values.
  cpu.SetSavedFrame(start);
  ProgramFrame() = start;
  Command(cmd::kToggleRegisters);
  auto *registers = Pane<cRegisterPane>(DebugPane::Register);
  ASSERT_NE(registers, nullptr);
  EXPECT_EQ(registers->Ring().Rows(), kRegisterPaneRows);
  EXPECT_EQ(registers->Ring().Width(), kRegisterPaneWidth);

  struct Case {
    const char *name;
    const char *row;
    int column;
    std::vector<QString> typed;
    std::vector<std::string> boxes;
    size_t offset; // of the changed word in the save area
    uint16_t value;
    const char *shown; // in the row afterwards
  };
  // Each case types its texts in order, pressing OK after each. A rejected text raises a box, and
  // the dialog stays open for the next one. Column 15 picks the second register of a row, so DE's
  // row gives DE' and IX's row gives IY. A's new byte replaces only the high byte of AF, so 0x12C5
  // becomes 0x7FC5.
  const Case cases[] = {
      {"the A value: A, its flags kept", "A ", 5, {"100", "7F"}, {"2084"}, 0, 0x7FC5, "A   7F "},
      {"the right half of DE", "DE ", 15, {" 1a2B"}, {}, 22, 0x1A2B, "DE' 1A2B"},
      {"the right half of IX", "IX ", 15, {"BEEF"}, {}, 16, 0xBEEF, "IY  BEEF"},
      {"the HL value finds HL", "HL ", 6, {"12G4", "0101"}, {"2021"}, 6, 0x0101, "HL  0101"},
  };
  // expected builds up across the cases, because the save area keeps each earlier change.
  std::vector<uint8_t> expected = SaveArea();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notifier.boxes.clear();
    testing::NextDialog user([&](QDialog &dialog) {
      for (const QString &text : c.typed) {
        dynamic_cast<QLineEdit *>(FindControl(dialog, kRegValueId))->setText(text);
        dynamic_cast<QPushButton *>(FindControl(dialog, kOkButtonId))->click();
      }
    });
    RightClick(*registers, c.row, c.column);
    ASSERT_TRUE(user.shown);
    // The word is stored low byte first, so 0x7FC5 goes in as C5 then 7F.
    expected[c.offset] = uint8_t(c.value);
    expected[c.offset + 1] = uint8_t(c.value >> 8);
    EXPECT_EQ(SaveArea(), expected) << "the one word, little-endian";
    EXPECT_NE(RowStarting(*registers, c.row).find(c.shown), std::string::npos) << RowStarting(*registers, c.row);
    std::vector<std::string> boxes;
    for (const auto &box : notifier.boxes)
      boxes.push_back(box.text);
    EXPECT_EQ(boxes, c.boxes);
  }
  // The DE' change reached the debugger's own frame, and the pc was left as it was.
  EXPECT_EQ(ProgramFrame().de_, 0x1A2B) << "the debugger's frame follows";
  EXPECT_EQ(ProgramFrame().pc, start.pc);

  // Rows of registers that cannot be changed, and a running program.
  for (const char *row : {"PC ", "----"}) {
    SCOPED_TRACE(row);
    testing::NextDialog none([](QDialog &) {});
    RightClick(*registers, row, 1);
    EXPECT_FALSE(none.shown);
  }
  notifier.boxes.clear();
  // With the program marked as running, a click opens no dialog. Instead it shows one untitled
  // box, and memory stays as it was.
  window.Core().SetRunState(RunState::Running);
  testing::NextDialog none([](QDialog &) {});
  RightClick(*registers, "BC ", 1);
  EXPECT_FALSE(none.shown);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].title, "");
  EXPECT_EQ(notifier.boxes[0].text, "4015");
  EXPECT_EQ(SaveArea(), expected);
}

// The board stops answering while the dialog is up: the failure ends
// debugging, which takes the register pane away under its own click.
TEST_F(RegisterChange, ABoardThatFailsDuringTheChangeEndsDebugging) {
  StopAtTheStart();
  Command(cmd::kToggleRegisters);
  auto *registers = Pane<cRegisterPane>(DebugPane::Register);
  ASSERT_NE(registers, nullptr);
  const std::vector<uint8_t> before = SaveArea();
  testing::NextDialog user([&](QDialog &dialog) {
    // Silencing the kernel inside the dialog's callback makes the write sent on OK fail.
    kernel.silent = true;
    dynamic_cast<QLineEdit *>(FindControl(dialog, kRegValueId))->setText("1234");
    dynamic_cast<QPushButton *>(FindControl(dialog, kOkButtonId))->click();
    EXPECT_FALSE(dialog.isVisible());
  });
  RightClick(*registers, "BC ", 1);
  ASSERT_TRUE(user.shown);
  // The failure ended debugging and removed the pane's frame, even though the failure began in
  // that pane's own click.
  EXPECT_EQ(window.Core().State(), RunState::NotDebugging);
  EXPECT_EQ(window.PaneFrame(DebugPane::Register), nullptr);
  EXPECT_EQ(notifier.boxes.size(), 1u) << "the failure reported once";
  // Nothing reached the save area.
  EXPECT_EQ(SaveArea(), before);
}

TEST_F(DebugPanes, TheStackPaneKeepsItsOwnRing) {
  StopAtTheStart();
  Command(cmd::kToggleStack);
  auto *stack = Pane<cLinePane>(DebugPane::Stack);
  ASSERT_NE(stack, nullptr);
  // The stack pane's ring takes its own row and width constants.
  EXPECT_EQ(stack->Ring().Rows(), kStackPaneRows);
  EXPECT_EQ(stack->Ring().Width(), kStackPaneWidth);
}

TEST(DumpScrollTest, TheDumpWrapsAtTheEndsOfItsSpace) {
  struct Case {
    const char *name;
    bool physical;
    uint32_t from; // physical address or logical offset
    DumpScroll code;
    uint32_t to;
  };
  // Physical cases cover 1 MB, whose last page starts at 0xFFF80; logical cases cover a 64 KB
  // offset, whose last page starts at 0xFF80. A logical line down from 0xFF80 goes on to 0xFF90
  // rather than wrapping. An offset of 0x4103 keeps its 3 within the line.
  const Case cases[] = {
      {"line up from the first line wraps to the last page", true, 0x0, DumpScroll::LineUp, 0xFFF80},
      {"line down past the last page wraps to 0", true, 0xFFF80, DumpScroll::LineDown, 0x0},
      {"page down", true, 0x100, DumpScroll::PageDown, 0x180},
      {"page up below 0 goes to 0", true, 0x40, DumpScroll::PageUp, 0x0},
      {"bottom", true, 0x10, DumpScroll::Bottom, 0xFFF80},
      {"logical line up wraps to its last page", false, 0x0, DumpScroll::LineUp, 0xFF80},
      {"logical line down past the last page goes on", false, 0xFF80, DumpScroll::LineDown, 0xFF90},
      {"logical keeps the offset within its line", false, 0x4103, DumpScroll::LineDown, 0x4113},
      {"logical top", false, 0x4100, DumpScroll::Top, 0x0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DumpAddressing at;
    at.physicalForm = c.physical;
    // Exactly one form is set in each case.
    at.segmentForm = !c.physical;
    if (c.physical)
      at.physicalAddress = c.from;
    else
      at.address = MakeAddr24(0x12, uint16_t(c.from));
    DumpAddressing moved = ScrollDump(at, c.code);
    // Physical cases read physicalAddress; logical ones read the offset, which stays within
    // segment 0x12.
    EXPECT_EQ(c.physical ? moved.physicalAddress : moved.address.logical, c.to);
    if (!c.physical) {
      EXPECT_EQ(moved.address.segment, 0x12) << "the segment stays";
    }
  }
}

class ListingSumTest : public QtSuite {
protected:
  void SetUp() override {
    // A count of 0 stands for a row without a count; row 2 has one.
    const int16_t counts[] = {4, 7, 0, 10, 11, 12, 13, 6, 6, 6};
    for (int i = 0; i < 10; ++i)
      pane.AppendLine(fmt::format("{:04X}  row {}", 0x4100 + i, i), counts[i]);
  }
  std::string Row(int32_t row) { return pane.Ring().GetLine(row); }
  RecordingPaneHost host;
  PaneSettings debugEditor;
  // The pane reports to the recording host and takes its colours from a default PaneSettings.
  cListingPane pane{host, debugEditor, false};
};

TEST_F(ListingSumTest, DraggingAddsUpTheCountsOfTheRowsPassed) {
  pane.SumPress(3);
  // Pressing on row 3 and dragging to row 7 sums rows 3 to 6, leaving out the row dragged to. The
  // sum, 46, is written right-aligned to end at column 44 of the last row summed.
  pane.SumDrag(7);
  EXPECT_EQ(Row(6), "4106  row 6" + std::string(29, ' ') + "  46") << "rows 3 to 6: 10 + 11 + 12 + 13, to column 44";
  // Dragging back to 6 sums rows 3 to 5, 10 + 11 + 12 = 33, which moves to row 5; row 6 gets its
  // plain text back.
  pane.SumDrag(6);
  EXPECT_EQ(Row(6), "4106  row 6") << "the row gets its text back";
  EXPECT_EQ(Row(5).substr(40, 4), "  33");
  pane.SumDrag(4);
  EXPECT_EQ(Row(5).substr(40, 4), "  33") << "closer to the anchor the last sum stays";
  pane.SumRelease();
  // A run over a row without a count is marked incomplete.
  pane.SumPress(1);
  EXPECT_EQ(Row(5), "4105  row 5") << "a press takes the old sum away";
  pane.SumDrag(4);
  // Rows 1 to 3 give 7 + 0 + 10 = 17. The '*' for row 2 starts the field one column earlier, at
  // 39.
  EXPECT_EQ(Row(3).substr(39), "  *17");
  pane.SumRelease();
  pane.SumPress(8);
  // A new press clears the previous sum, even after its release.
  EXPECT_EQ(Row(3), "4103  row 3");
}

// The program's output as the poll finds it in the kernel's stdio block.
class DebugStdio : public DebugPanes {
protected:
  void Output(const std::string &text) {
    // Queues text in the board's stdio block, then polls so the engine picks it up the way a poll
    // tick would.
    cpu.QueueStdio(text, uint16_t(text.size()));
    engine.PollTargetStatus();
  }
  cStdioPane *Stdio() { return Pane<cStdioPane>(DebugPane::Stdio); }
  std::string Row(int32_t row) {
    std::string text = Stdio()->Ring().GetLine(row);
    // Trailing spaces of the fixed-width ring row are dropped.
    return text.erase(text.find_last_not_of(' ') + 1);
  }
};

TEST_F(DebugStdio, AutoOpenDecidesWhetherTheFirstOutputOfARunOpensTheClearedPane) {
  settings.stdio.autoOpen = false;
  StopAtTheStart();
  // Each reset stops at the start again.
  cpu.script = [](const TargetRegisterFrame &, DebugFakeBoard &) {
    return std::optional<DebugFakeBoard::Stop>(DebugFakeBoard::Stop{0x4100, 0, {}, {}});
  };
  // The first output after the stop finds the pane closed and Auto Open off.
  Output("lost");
  EXPECT_EQ(Stdio(), nullptr) << "without Auto Open the output is dropped";
  Command(cmd::kShowStdio);
  ASSERT_NE(Stdio(), nullptr);
  Output("seen");
  Output(" too");
  EXPECT_EQ(Row(0), "seen too");

  settings.stdio.autoOpen = true;
  Command(cmd::kReset);
  // ESC [31m is the ANSI code for foreground colour 1, which the pane takes from the DOS palette.
  Output("\x1b[31mnew");
  EXPECT_EQ(Row(0), "new") << "the first output of a run starts on an empty screen";
  EXPECT_EQ(Stdio()->Terminal().ColorsAt(gui::MakePos(0, 0)).foreground, gui::kDosPalette[1]);

  // Deleting the frame stands for the user closing the pane.
  delete window.PaneFrame(DebugPane::Stdio);
  ASSERT_EQ(Stdio(), nullptr);
  Output("closed by the user");
  EXPECT_EQ(Stdio(), nullptr) << "only the first output of a run opens the pane";
  Command(cmd::kReset);
  // The reset starts a new run, and that run's first output opens the pane again.
  Output("again");
  ASSERT_NE(Stdio(), nullptr);
  EXPECT_EQ(Row(0), "again");
}

// The user moved the Stdio pane partly over the editor and partly out of
// the workspace, and clicked into the editor, which now hides the pane's
// first columns; then steps over printf.
TEST_F(DebugStdio, TheFirstOutputOfARunBringsThePaneForwardInView) {
  window.resize(1280, 726);
  StopAtTheStart();
  auto *program = dynamic_cast<cEditFrame *>(window.activeSubWindow());
  ASSERT_NE(program, nullptr);
  auto *edit = dynamic_cast<cTextEdit *>(program->View());
  ASSERT_NE(edit, nullptr);
  Command(cmd::kShowStdio);
  QMdiSubWindow *frame = window.PaneFrame(DebugPane::Stdio);
  ASSERT_NE(frame, nullptr);
  // The frame is moved so that only its left quarter overlaps the editor, level with the editor's
  // top.
  frame->move(program->geometry().right() - frame->width() / 4, program->geometry().top());
  const QRect placed = frame->geometry();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Clicking into the editor brings it in front of the pane's first columns.
  QTest::mouseClick(edit->EditWidget()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(window.activeSubWindow(), program);
  // Whether the user sees the first character of a row of the pane.
  auto seen = [&](int32_t row) {
    // RangeRects gives the cell of column 0. Its centre is mapped into the workspace to ask which
    // frame is on top there.
    const std::vector<QRect> cells = Stdio()->RangeRects(gui::MakePos(row, 0), gui::MakePos(row, 1));
    return !cells.empty() &&
           FrameSeenAt(window, Stdio()->viewport()->mapTo(window.viewport(), cells.front().center())) == frame;
  };
  ASSERT_FALSE(seen(0)) << "the editor stands in front of the pane's first columns";

  // Each step stops at the next statement with a line of output waiting.
  cpu.script = [](const TargetRegisterFrame &resumed, DebugFakeBoard &) {
    using Stop = DebugFakeBoard::Stop;
    // Each step resumes at the last stop's pc. The stops at 0x4103 and 0x4106 each bring a line of
    // output.
    switch (resumed.pc) {
    case 0x4100: return std::optional<Stop>(Stop{0x4101, 0, {}, {}});
    case 0x4101: return std::optional<Stop>(Stop{0x4103, 0, {}, "hello 0\n"});
    case 0x4103: return std::optional<Stop>(Stop{0x4104, 0, {}, {}});
    default: return std::optional<Stop>(Stop{0x4106, 0, {}, "hello 1\n"});
    }
  };
  for (int32_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    Command(cmd::kStepOver);
    window.Core().PollTick();
    ASSERT_EQ(Row(row), fmt::format("hello {}", row));
    EXPECT_TRUE(seen(row)) << "the output is seen without a click";
    EXPECT_EQ(window.activeSubWindow(), program) << "the stop's editor is the current one";
    EXPECT_TRUE(window.viewport()->rect().contains(frame->geometry())) << "the pane stands in the workspace";
    EXPECT_EQ(frame->geometry().top(), placed.top()) << "moved in only as far as it stood out";
    EXPECT_EQ(frame->size(), placed.size());
  }
}

TEST_F(DebugStdio, TheTerminalSettingsAreReadAsTheProgramWritesAndReads) {
  StopAtTheStart();
  settings.stdio.ansiEscapes = false;
  settings.stdio.cursor = '_';
  // With ANSI escapes off, the clear-screen sequence is not obeyed and its last characters print
  // as text.
  Output("\x1b[2Jab");
  ASSERT_NE(Stdio(), nullptr);
  EXPECT_EQ(Row(0), "2Jab_");
  settings.stdio.ansiEscapes = true;
  settings.stdio.dosColors = true;
  // Clear the screen, then reset the attributes. With DOS colours on, the reset gives palette
  // entry 7 on entry 0.
  Output("\x1b[2J\x1b[0mc");
  EXPECT_EQ(Row(0), "c_");
  EXPECT_EQ(Stdio()->Terminal().ColorsAt(gui::MakePos(0, 0)),
            (gui::CellColors{gui::kDosPalette[7], gui::kDosPalette[0]}));

  // The program asks for a character: the oldest key typed into the pane.
  constexpr uint8_t kNothingRead = 0xEE;
  auto read = [&] {
    // A marker byte in the stdin slot shows whether the poll wrote a key, and the request flag
    // makes the poll answer.
    cpu.Memory()[DebugFakeBoard::StdinByte()] = kNothingRead;
    cpu.Memory()[DebugFakeBoard::InputRequest()] = 1;
    engine.PollTargetStatus();
    return char(cpu.Memory()[DebugFakeBoard::StdinByte()]);
  };
  EXPECT_EQ(read(), char(kNothingRead)) << "no key typed yet";
  QTest::keyClicks(Stdio(), "xy");
  EXPECT_EQ(read(), 'x');
  EXPECT_EQ(Row(0), "c_") << "a key is not shown without half duplex";
  settings.stdio.halfDuplex = true;
  EXPECT_EQ(read(), 'y');
  EXPECT_EQ(Row(0), "cy_");
  settings.stdio.dosArrows = true;
  QTest::keyClick(Stdio(), Qt::Key_Down);
  // With DOS arrows on, the Down key reads as two bytes, 0 then 'P'.
  EXPECT_EQ(read(), '\0');
  EXPECT_EQ(read(), 'P');
}

TEST_F(DebugStdio, ChangedDisplayOptionsReachTheOpenPane) {
  StopAtTheStart();
  Output("a");
  PaneSettings &own = settings.Pane(PaneKind::kStdio);
  own.Color(ColorRole::kBackground) = {0, 0x00FFFF};
  // The negative height sets a pixel size, read back below as 20.
  own.font.height = -20;
  window.NotifyDisplayOptionsChanged();
  Output("b");
  EXPECT_EQ(Stdio()->Colors().background, 0x00FFFFu);
  EXPECT_EQ(Stdio()->PaneFont().pixelSize(), 20);
  // Cell 0 was written before the change and keeps the own-background marker. Cell 1 was written
  // after it and takes the new colour.
  EXPECT_EQ(Stdio()->Terminal().ColorsAt(gui::MakePos(0, 0)).background, gui::cTextStdio::kOwnBackground)
      << "what was written keeps its colours";
  EXPECT_EQ(Stdio()->Terminal().ColorsAt(gui::MakePos(0, 1)).background, 0x00FFFFu);
}

class StdioPaneTest : public QtSuite {
protected:
  cStdioPane &Pane() {
    // The pane is made on first use, so a test can change settings before the pane exists.
    if (!pane_) {
      pane_ = std::make_unique<cStdioPane>(host, settings);
      pane_->resize(400, 200);
      pane_->show();
    }
    return *pane_;
  }
  std::string Row(int32_t row) {
    std::string text = Pane().Ring().GetLine(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  void Write(const std::string &text) { Pane().Write(reinterpret_cast<const uint8_t *>(text.data()), text.size()); }
  std::string Typed() {
    std::string keys;
    // Drains the typed queue until ReadTyped returns empty.
    while (std::optional<uint8_t> key = Pane().ReadTyped())
      keys += char(*key);
    return keys;
  }
  // The colour at the foot of a cell, below any glyph.
  QColor CellColor(const QImage &image, int32_t line, int32_t column) {
    // The qualified call reaches cTextWidget's own CellSize.
    const QSize cell = Pane().cTextWidget::CellSize();
    return image.pixelColor(Pane().LeftMargin() + column * cell.width() + 1, (line + 1) * cell.height() - 1);
  }

  RecordingPaneHost host;
  Settings settings{"7.06P", "/nowhere/"};

private:
  std::unique_ptr<cStdioPane> pane_;
};

TEST_F(StdioPaneTest, TypedKeysAndArrowsWaitForTheProgramInOrder) {
  QTest::keyClicks(&Pane(), "ab");
  QTest::keyClick(&Pane(), Qt::Key_Return);
  QTest::keyClick(&Pane(), Qt::Key_Up);
  QTest::keyClick(&Pane(), Qt::Key_Up, Qt::ControlModifier);
  // The settings are read at each key.
  settings.stdio.ansiArrows = true;
  QTest::keyClick(&Pane(), Qt::Key_Left);
  // Return is queued as a carriage return. With ANSI arrows on, Left is queued as the three-byte
  // escape sequence.
  EXPECT_EQ(Typed(), "ab\r\xC8\x1b[D");
  EXPECT_EQ(Row(0), "") << "keys are not shown without half duplex";
  settings.stdio.halfDuplex = true;
  QTest::keyClicks(&Pane(), "ok");
  EXPECT_EQ(Typed(), "ok");
  EXPECT_EQ(Row(0), "ok");
}

TEST_F(StdioPaneTest, OutputIsDrawnInTheTerminalsColoursWithTheCursorAndTheBell) {
  PaneSettings &own = settings.Pane(PaneKind::kStdio);
  own.Color(ColorRole::kBackground) = {0, 0x00FFFF};
  settings.stdio.cursor = '_';
  // Two spaces on red, an attribute reset, a bell, then " ab": the row is three spaces and ab,
  // with the cursor after them.
  Write("\x1b[41m  \x1b[0m\a ab");
  EXPECT_EQ(Row(0), "   ab_");
  // The bell reaches the host as one beep and takes no cell.
  EXPECT_EQ(host.beeps, 1);
  QApplication::processEvents();
  // The event loop has run, so the grabbed viewport shows the drawn cells.
  const QImage image = Pane().viewport()->grab().toImage();
  EXPECT_EQ(CellColor(image, 0, 0), QColor(0xAA, 0, 0)) << "the program's red";
  EXPECT_EQ(CellColor(image, 0, 2), QColor(0xFF, 0xFF, 0)) << "the pane's own background, as chosen";
  // Row 3, column 10 was never written, and it also shows the pane's background.
  EXPECT_EQ(CellColor(image, 3, 10), QColor(0xFF, 0xFF, 0));
}

} // namespace
} // namespace tsw::testing
