#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "gui/simulated_board_fixture.h"
#include "gui/workspace_view.h"

// The debugger's panes as the user sees them on the simulated board: a pane
// that is open is seen, after a restart and at every stop, and the status
// bar says when a pane changes what a key does.
namespace tsw {
namespace {

constexpr char kLoop[] = "int count;\n"
                         "main()\n"
                         "{\n"
                         "  int i;\n"
                         "  for (i = 0; i < 10; i++) {\n"
                         "    count = count + i;\n"
                         "  }\n"
                         "}\n";
constexpr int32_t kFirstLine = 4; // for (i = 0; ...
constexpr int32_t kCountLine = 5;

class PanesInView : public testing::SimulatedBoardIde {
protected:
  cTextEdit *Compile(tswApp &app, const std::string &program) {
    cEditFrame *frame = app.MainClient()->OpenFile(program);
    auto *editor = frame ? dynamic_cast<cTextEdit *>(frame->View()) : nullptr;
    Command(app, cmd::kCompile);
    return app.MainClient()->Core().Debugging() ? editor : nullptr;
  }
  static bool Stopped(tswApp &app) { return app.MainClient()->Core().State() == RunState::Stopped; }
  static std::string Mode() { return Shell().statusBar->Model().Text(StatusField::Mode); }
  static QMdiSubWindow &Pane(tswApp &app, DebugPane pane) { return *app.MainClient()->PaneFrame(pane); }
  // The Memory Dump pane as Inspect > Memory Dump opens it, at an address.
  void OpenDump(tswApp &app) {
    dialogText = "100";
    Command(app, cmd::kDumpDialog);
    dialogText.clear();
  }
  // The main window active, as the window manager leaves it under the
  // user's pointer: only then do the workspace's children take the focus,
  // and one that takes it comes in front.
  static void Activate(tswApp &app) {
    app.MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
  }
  // The user clicks into the editor: it comes in front of the panes.
  static void ClickEditor(tswApp &app, cTextEdit &editor) {
    QTest::mouseClick(editor.EditWidget()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QApplication::processEvents();
    ASSERT_EQ(app.MainClient()->currentSubWindow(), editor.Widget()->parentWidget());
  }
  // Every open pane's title bar, the message window's too, in view.
  static void ExpectEveryPaneSeen(tswApp &app) {
    std::vector<QMdiSubWindow *> frames = {app.MainClient()->MessageFrame()};
    for (DebugPane pane : kClosedOnArrange)
      frames.push_back(app.MainClient()->PaneFrame(pane));
    for (QMdiSubWindow *frame : frames)
      if (frame && frame->isVisible()) {
        EXPECT_TRUE(testing::TitleBarSeen(*app.MainClient(), *frame)) << frame->windowTitle().toStdString();
      }
  }
  const std::string program = sources.Write("loop.c", kLoop);
};

// The user left the Assembly pane over the Registers pane's left end, both
// at the top; the restart reopens them in its own order. Each title bar is
// whole in view, and while the Assembly pane is open the status bar says why
// F8 goes by instruction.
TEST_F(PanesInView, AfterARestartTheReopenedPanesAreSeenAndTheStepsTheyMakeAreSaid) {
  StartBoard();
  Run([&](tswApp &app) {
    ASSERT_NE(Compile(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
    Command(app, cmd::kToggleRegisters);
    Command(app, cmd::kToggleAssembly);
    QMdiSubWindow &registers = Pane(app, DebugPane::Register), &assembly = Pane(app, DebugPane::Assembly);
    registers.move(300, 0);
    assembly.move(200, 0);
    assembly.raise();
    QApplication::processEvents();
    ASSERT_TRUE(testing::TitleBarSeen(*app.MainClient(), assembly));
    EXPECT_EQ(Mode(), Text(kMsgStatStoppedByInstruction));
  });
  Run([&](tswApp &app) {
    ASSERT_NE(Compile(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
    QApplication::processEvents();
    for (DebugPane pane : {DebugPane::Assembly, DebugPane::Register}) {
      ASSERT_NE(app.MainClient()->PaneFrame(pane), nullptr) << "reopened";
      EXPECT_TRUE(testing::TitleBarSeen(*app.MainClient(), Pane(app, pane)))
          << Pane(app, pane).windowTitle().toStdString();
    }
    EXPECT_EQ(Mode(), Text(kMsgStatStoppedByInstruction));
    ASSERT_EQ(MarkedLine(), kFirstLine);

    Command(app, cmd::kToggleAssembly);
    EXPECT_EQ(Mode(), "Stopped");
    // By statement: the loop's start, its test, the line in it.
    for (int step = 0; step < 2 && MarkedLine() != kCountLine; ++step) {
      Command(app, cmd::kStepOver);
      ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
      ASSERT_NE(MarkedLine(), -1) << "every step stops on a statement";
    }
    EXPECT_EQ(MarkedLine(), kCountLine);
    Command(app, cmd::kToggleAssembly);
    EXPECT_EQ(Mode(), Text(kMsgStatStoppedByInstruction));
    Command(app, cmd::kRun);
    EXPECT_EQ(Mode(), "Running");
    Command(app, cmd::kLeaveDebugging);
    EXPECT_EQ(Mode(), Text(kMsgStatMode0));
  });
}

// The user makes the editor as large as the workspace and clicks it after
// adding a watch and opening the registers, so that it covers both panes:
// every stop brings them in front again, and the stop's line stays in view
// beside them.
TEST_F(PanesInView, EveryStopShowsTheDebuggersPanesInFrontOfTheEditor) {
  StartBoard();
  Run([&](tswApp &app) {
    cTextEdit *editor = Compile(app, program);
    ASSERT_NE(editor, nullptr) << ::testing::PrintToString(BoxTexts());
    dialogText = "count";
    Command(app, cmd::kAddWatch);
    dialogText.clear();
    Command(app, cmd::kToggleRegisters);
    ToggleBreakpoint(*editor, kCountLine);
    auto *frame = dynamic_cast<QMdiSubWindow *>(editor->Widget()->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(app.MainClient()->viewport()->rect());
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      app.MainFrame()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
      QTest::mouseClick(Pane(app, DebugPane::Watch).widget(), Qt::LeftButton, {}, QPoint(2, 2));
      QTest::mouseClick(editor->EditWidget()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
      QApplication::processEvents();
      ASSERT_FALSE(testing::TitleBarSeen(*app.MainClient(), Pane(app, DebugPane::Watch))) << "the editor covers it";
      Command(app, cmd::kRun);
      ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
      QApplication::processEvents();
      for (DebugPane pane : {DebugPane::Watch, DebugPane::Register})
        EXPECT_TRUE(testing::TitleBarSeen(*app.MainClient(), Pane(app, pane)))
            << Pane(app, pane).windowTitle().toStdString();
      const QRect watches = Pane(app, DebugPane::Watch).geometry();
      EXPECT_EQ(testing::FrameSeenAt(*app.MainClient(), watches.center()), &Pane(app, DebugPane::Watch));
      ASSERT_EQ(MarkedLine(), kCountLine);
      EXPECT_TRUE(testing::SeenInWorkspace(*app.MainClient(), *editor, ExecutionMarkerInUse().position));
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// In a workspace of 800 by 600 the user opens the Registers pane where it
// comes and runs a program that prints: the Stdio pane its first output
// opens is current, and no pane hides another's title bar, then or at the
// stop that follows.
TEST_F(PanesInView, TheFirstOutputsStdioPaneLeavesEveryTitleBarInView) {
  const std::string printer = sources.Write("printer.c", "main()\n"
                                                         "{\n"
                                                         "  int i;\n"
                                                         "  for (i = 0; i < 3; i++)\n"
                                                         "    printf(\"line %d\\n\", i);\n"
                                                         "  for (;;) {\n"
                                                         "  }\n"
                                                         "}\n");
  StartBoard();
  Run([&](tswApp &app) {
    cMainWindow &workspace = *app.MainClient();
    app.MainFrame()->showNormal();
    app.MainFrame()->resize(app.MainFrame()->size() + QSize(800, 600) - workspace.viewport()->size());
    QApplication::processEvents();
    ASSERT_EQ(workspace.viewport()->size(), QSize(800, 600));
    ASSERT_NE(Compile(app, printer), nullptr) << ::testing::PrintToString(BoxTexts());
    Command(app, cmd::kToggleRegisters);
    Command(app, cmd::kRun);
    ASSERT_TRUE(PollUntil(app, [&] { return StdioText(app).find("line 2") != std::string::npos; }));
    QApplication::processEvents();
    EXPECT_EQ(workspace.currentSubWindow(), &Pane(app, DebugPane::Stdio));
    auto titlesSeen = [&] {
      for (DebugPane pane : {DebugPane::Stdio, DebugPane::Register})
        EXPECT_TRUE(testing::TitleBarSeen(workspace, Pane(app, pane))) << Pane(app, pane).windowTitle().toStdString();
    };
    titlesSeen();
    Command(app, cmd::kStop);
    ASSERT_TRUE(PollUntil(app, [&] { return Stopped(app); }));
    QApplication::processEvents();
    titlesSeen();
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// At a stop the user opens a pane, with two others open and the editor
// clicked in front of them: the pane is current, and every open pane's
// title bar is in view, the opened one's and those the editor covered.
TEST_F(PanesInView, APaneOpenedAtAStopLeavesEveryPanesTitleBarInView) {
  struct Case {
    const char *name;
    std::vector<DebugPane> openBefore;
    std::function<void(tswApp &)> open;
    // The pane current after it.
    DebugPane current;
  };
  auto command = [](uint16_t id) { return [id](tswApp &app) { Command(app, id); }; };
  auto addWatch = [this](tswApp &app) {
    dialogText = "i";
    Command(app, cmd::kAddWatch);
    dialogText.clear();
  };
  const std::vector<DebugPane> dumpAndWatches = {DebugPane::Dump, DebugPane::Watch};
  const std::vector<DebugPane> dumpAndRegisters = {DebugPane::Dump, DebugPane::Register};
  const Case cases[] = {
      {"Window > Register Window", dumpAndWatches, command(cmd::kToggleRegisters), DebugPane::Register},
      {"Window > Stack Window", dumpAndWatches, command(cmd::kToggleStack), DebugPane::Stack},
      {"Window > Assembly Window", dumpAndWatches, command(cmd::kToggleAssembly), DebugPane::Assembly},
      {"Window > Stdio Window", dumpAndWatches, command(cmd::kShowStdio), DebugPane::Stdio},
      {"Window > Watch Window", dumpAndRegisters, command(cmd::kShowWatch), DebugPane::Watch},
      {"Inspect > Memory Dump",
       {DebugPane::Watch, DebugPane::Register},
       [this](tswApp &app) { OpenDump(app); },
       DebugPane::Dump},
      {"Add Watch opening the watches", dumpAndRegisters, addWatch, DebugPane::Watch},
      // The stop's editor comes forward, the panes stay in front of it and
      // the watches, with the new watch, in front of them.
      {"Add Watch with the watches open", dumpAndWatches, addWatch, DebugPane::Watch},
  };
  StartBoard();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case in settings and a program of its own: no pane or watch of
    // the one before is reopened.
    PointIdeAt(board->Port());
    const std::string own = sources.Write("loop" + std::to_string(&c - cases) + ".c", kLoop);
    Run([&](tswApp &app) {
      cTextEdit *editor = Compile(app, own);
      ASSERT_NE(editor, nullptr) << ::testing::PrintToString(BoxTexts());
      for (DebugPane pane : c.openBefore)
        if (pane == DebugPane::Dump)
          OpenDump(app);
        else
          Command(app, pane == DebugPane::Watch ? cmd::kShowWatch : cmd::kToggleRegisters);
      Activate(app);
      ClickEditor(app, *editor);
      c.open(app);
      QApplication::processEvents();
      QMdiSubWindow *current = app.MainClient()->currentSubWindow();
      EXPECT_EQ(current, &Pane(app, c.current));
      ExpectEveryPaneSeen(app);
    });
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// The Registers pane, current at a stop, closed by its toggle (the tool
// bar's button) or by its frame's close button: the pane in front of the
// others becomes current, and the editor stays behind the panes.
TEST_F(PanesInView, APaneClosedAtAStopLeavesTheEditorBehindThePanes) {
  const std::pair<const char *, std::function<void(tswApp &)>> closings[] = {
      {"toggled", [](tswApp &app) { Command(app, cmd::kToggleRegisters); }},
      {"close button", [](tswApp &app) { Pane(app, DebugPane::Register).close(); }},
  };
  StartBoard();
  for (const auto &[name, close] : closings) {
    SCOPED_TRACE(name);
    PointIdeAt(board->Port());
    Run([&](tswApp &app) {
      ASSERT_NE(Compile(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
      OpenDump(app);
      Command(app, cmd::kShowWatch);
      Activate(app);
      Command(app, cmd::kToggleRegisters);
      ASSERT_EQ(app.MainClient()->currentSubWindow(), &Pane(app, DebugPane::Register));
      close(app);
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_EQ(app.MainClient()->PaneFrame(DebugPane::Register), nullptr);
      EXPECT_NE(dynamic_cast<cPaneFrame *>(app.MainClient()->currentSubWindow()), nullptr);
      ExpectEveryPaneSeen(app);
    });
  }
}

// A program with a warning opens the message window at the bottom of the
// workspace; a pane opened beside it, or the message window brought forward
// over the panes, stands in front where the user sees what it shows, and
// every pane's title bar stays in view.
TEST_F(PanesInView, APaneOpenedBesideTheMessagesLeavesEveryTitleBarInView) {
  struct Case {
    const char *name;
    std::function<void(tswApp &, cTextEdit &)> open;
    // The pane in front; none for the message window.
    std::optional<DebugPane> front;
    // It is current, or the stop a compile runs to makes the editor current
    // behind the panes.
    bool current = true;
  };
  auto command = [](uint16_t id) { return [id](tswApp &app, cTextEdit &) { Command(app, id); }; };
  auto addWatch = [this](cTextEdit &editor) {
    editor.EditWidget()->setFocus();
    dialogText = "count";
    QTest::keyClick(editor.EditWidget(), Qt::Key_W, Qt::ControlModifier);
    dialogText.clear();
  };
  const Case cases[] = {
      {"Ctrl+W in the editor, the watch added", [addWatch](tswApp &, cTextEdit &editor) { addWatch(editor); },
       DebugPane::Watch},
      // The watches reopen with the debugging, behind the compile's messages.
      {"Ctrl+W with the watches behind the messages",
       [addWatch](tswApp &app, cTextEdit &editor) {
         Command(app, cmd::kShowWatch);
         Command(app, cmd::kCompile);
         Activate(app);
         addWatch(editor);
       },
       DebugPane::Watch},
      {"Window > Stdio Window", command(cmd::kShowStdio), DebugPane::Stdio},
      // A pane that shows something new comes forward as one that opens.
      {"Inspect > Disassemble at Address with the listing behind the messages",
       [this](tswApp &app, cTextEdit &) {
         Command(app, cmd::kToggleAssembly);
         Command(app, cmd::kShowMessages);
         dialogText = "100";
         Command(app, cmd::kDasmDialog);
         dialogText.clear();
       },
       DebugPane::Assembly},
      {"Window > Messages over the watches",
       [](tswApp &app, cTextEdit &) {
         Command(app, cmd::kShowWatch);
         Command(app, cmd::kShowMessages);
       },
       std::nullopt},
      // The watches reopen with the debugging, the compile's messages come
      // in front of them.
      {"a compile with the watches open",
       [](tswApp &app, cTextEdit &) {
         Command(app, cmd::kShowWatch);
         Command(app, cmd::kCompile);
       },
       std::nullopt, false},
  };
  const std::string warned = sources.Write("warned.c", std::string("#warnt \"a warning\"\n") + kLoop);
  StartBoard();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PointIdeAt(board->Port());
    Run([&](tswApp &app) {
      cMainWindow &workspace = *app.MainClient();
      cTextEdit *editor = Compile(app, warned);
      ASSERT_NE(editor, nullptr) << ::testing::PrintToString(BoxTexts());
      ASSERT_NE(workspace.MessageFrame(), nullptr) << "the warning is listed";
      Activate(app);
      c.open(app, *editor);
      QApplication::processEvents();
      ASSERT_TRUE(workspace.Core().Debugging());
      QMdiSubWindow *front = c.front ? workspace.PaneFrame(*c.front) : workspace.MessageFrame();
      ASSERT_NE(front, nullptr);
      EXPECT_EQ(workspace.currentSubWindow(), c.current ? front : editor->Widget()->parentWidget());
      EXPECT_EQ(testing::FrameSeenAt(workspace, front->geometry().center()), front) << "what it shows is in view";
      ExpectEveryPaneSeen(app);
    });
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// The user tiles the Watches pane to the right half of the workspace; the
// debugging ends by a compile, by Leave Debugging or by File > Exit, and the
// pane comes back to the right half with the next debugging.
TEST_F(PanesInView, APanesPlaceOutlivesTheEndOfDebugging) {
  struct Case {
    const char *name;
    uint16_t ending;
  };
  const Case cases[] = {
      {"Compile", cmd::kCompile}, {"Leave Debugging", cmd::kLeaveDebugging}, {"File > Exit", cmd::kExit}};
  StartBoard();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PointIdeAt(board->Port());
    QRect rightHalf;
    auto expectAtTheRightHalf = [&](tswApp &app) {
      ASSERT_NE(Compile(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
      QApplication::processEvents();
      ASSERT_NE(app.MainClient()->PaneFrame(DebugPane::Watch), nullptr) << "reopened";
      EXPECT_EQ(Pane(app, DebugPane::Watch).geometry(), rightHalf);
    };
    Run([&](tswApp &app) {
      ASSERT_NE(Compile(app, program), nullptr) << ::testing::PrintToString(BoxTexts());
      Command(app, cmd::kShowWatch);
      const QSize area = app.MainClient()->viewport()->size();
      rightHalf = QRect(area.width() / 2, 0, area.width() - area.width() / 2, area.height());
      Pane(app, DebugPane::Watch).setGeometry(rightHalf);
      Command(app, c.ending);
      if (c.ending != cmd::kExit)
        expectAtTheRightHalf(app);
    });
    Run(expectAtTheRightHalf);
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

} // namespace
} // namespace tsw
