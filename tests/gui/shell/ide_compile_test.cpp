#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "gui/ide_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "gui/widgets/text_widget.h"

namespace tsw {
namespace {

using testing::Ide;

// Compiler Options' Max warnings, and Compile Information's warnings line.
constexpr uint32_t kWarningTotalField = 111, kWarningsFoundLabel = 136;

constexpr const char *kProgram = "int total;\n"
                                 "main()\n"
                                 "{\n"
                                 "  int i;\n"
                                 "  for (i = 0; i < 10; i++)\n"
                                 "    total = total + i * 2;\n"
                                 "}\n";

std::string ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// As the desktop gives the main window its focus back once a dialog went.
void Reactivate(tswApp &app) {
  app.MainFrame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
}

// The images of a compile without a board, one per processor choice in
// `corvid`, made one after the other in one run of the IDE.
std::vector<std::string> ImagesOf(tswApp &app, const std::string &program, std::vector<bool> corvid) {
  std::vector<std::string> images;
  app.AppSettings().compiler.includeTimeStamp = 0;
  for (bool on : corvid) {
    QAction *assume = app.MainFrame()->Action(cmd::kAssumeCorvid);
    if (assume->isChecked() != on)
      assume->trigger();
    testing::CompileWithoutABoard(app);
    EXPECT_EQ(app.AppSettings().main.assumeCorvidCpu, on) << "the user's choice holds after the compile";
    EXPECT_EQ(assume->isChecked(), on);
    images.push_back(ReadBytes(program.substr(0, program.size() - 2) + ".bin"));
  }
  return images;
}

TEST_F(Ide, TheProcessorChosenHoldsAndACompileLeavesNothingToTheNext) {
  const std::string program = sources.Write("p.c", kProgram);
  std::vector<std::string> alone, after;
  Run({program}, [&](tswApp &app) { alone = ImagesOf(app, program, {false}); });
  Run({program}, [&](tswApp &app) { after = ImagesOf(app, program, {true, false, true}); });
  ASSERT_EQ(alone.size(), 1u);
  ASSERT_FALSE(alone[0].empty());
  EXPECT_TRUE(after[0] != alone[0]) << "a Corvid image is not a Z180 image";
  EXPECT_TRUE(after[1] == alone[0]) << "the Z180 image after a Corvid compile is the Z180 image";
  EXPECT_TRUE(after[2] == after[0]);
}

TEST_F(Ide, AfterACompileTheActiveEditorHasTheFocusAndItsCommands) {
  const std::string program = sources.Write("p.c", kProgram);
  Run({program}, [&](tswApp &app) {
    Reactivate(app);
    QMdiSubWindow *frame = app.MainClient()->subWindowList().front();
    frame->widget()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    for (uint16_t compile : {cmd::kOfflineCompile, cmd::kCompile}) {
      SCOPED_TRACE(compile);
      if (compile == cmd::kOfflineCompile)
        testing::ConfirmNextDialog([](QDialog &) {});
      app.MainFrame()->Action(compile)->trigger();
      Reactivate(app);
      QWidget *focus = QApplication::focusWidget();
      EXPECT_TRUE(focus && frame->isAncestorOf(focus));
      for (uint16_t id : {cmd::kSave, cmd::kClose, cmd::kPrint})
        EXPECT_TRUE(app.MainFrame()->Router().State(id).enabled) << id;
    }
  });
}

// The message window's rows go to the clipboard by the Edit menu's Copy.
TEST_F(Ide, CopyInTheFocusedMessageWindowTakesItsSelectedRows) {
  const std::string program = sources.Write("bad.c", "main()\n{\n  undeclared = 1;\n}\n");
  std::string copied;
  Run({program}, [&](tswApp &app) {
    testing::CompileWithoutABoard(app);
    QMdiSubWindow *messages = app.MainClient()->MessageFrame();
    ASSERT_NE(messages, nullptr);
    Reactivate(app);
    messages->widget()->setFocus();
    auto *pane = dynamic_cast<gui::cTextWidget *>(messages->widget());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->Model().SetSelection(gui::MakePos(0, 0), gui::MakePos(pane->Model().LineCount() - 1, 0)));
    QApplication::clipboard()->setText("before");
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCopy));
    copied = QApplication::clipboard()->text().toStdString();
  });
  EXPECT_NE(copied.find("undeclared"), std::string::npos) << "[" << copied << "]";
}

// The compile's report stands over the caret's fields of the status bar
// until the caret moves; then they show where it stands.
TEST_F(Ide, TheCompileReportGivesWayToTheCaretOnceItMoves) {
  const std::string program = sources.Write("p.c", kProgram);
  Run({program}, [&](tswApp &app) {
    Reactivate(app);
    QWidget *editor = app.MainClient()->subWindowList().front()->widget();
    editor->setFocus();
    testing::CompileWithoutABoard(app);
    Reactivate(app);
    const StatusBarModel &bar = Shell().statusBar->Model();
    ASSERT_TRUE(bar.Overlay());
    EXPECT_TRUE(bar.OverlayText().starts_with("Compiled: ")) << bar.OverlayText();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_End);
    EXPECT_FALSE(bar.Overlay());
    EXPECT_FALSE(bar.Covered(StatusField::Line));
    EXPECT_EQ(bar.Text(StatusField::Line), "Line 2");
    EXPECT_EQ(bar.Text(StatusField::Column), "Col 7");
  });
}

// Five warnings, two of them listed (Max warnings 2): the status bar's
// summary stands while the message window has the caret and walks its
// messages, and while the editor only gets the focus back; it gives way
// once the user moves in the editor. Compile Information counts every
// warning found.
TEST_F(Ide, TheCompileSummaryStandsUntilTheUserMovesInAnEditor) {
  const std::string program = sources.Write("w.c", "int a = 1;\nint b = 2;\nint c = 3;\nint d = 4;\nint e = 5;\n"
                                                   "main()\n{\n}\n");
  std::string warningsLine;
  Run({program}, [&](tswApp &app) {
    testing::ConfirmNextDialog(
        [](QDialog &d) { dynamic_cast<QLineEdit *>(FindControl(d, kWarningTotalField))->setText("2"); });
    app.MainFrame()->Action(cmd::kCompilerOptions)->trigger();
    Reactivate(app);
    QWidget *editor = app.MainClient()->subWindowList().front()->widget();
    editor->setFocus();
    testing::CompileWithoutABoard(app);
    Reactivate(app);
    const StatusBarModel &bar = Shell().statusBar->Model();
    const std::string summary = "Compiled: 0 errors, 5 warnings.";
    ASSERT_TRUE(bar.Overlay());
    ASSERT_TRUE(bar.OverlayText().starts_with(summary)) << bar.OverlayText();
    QMdiSubWindow *messages = app.MainClient()->MessageFrame();
    ASSERT_NE(messages, nullptr);
    EXPECT_TRUE(messages->isAncestorOf(QApplication::focusWidget())) << "the message window has the caret";
    app.MainFrame()->Router().Dispatch(cmd::kNextMessage);
    app.MainFrame()->Router().Dispatch(cmd::kNextMessage);
    EXPECT_TRUE(bar.Overlay() && bar.OverlayText().starts_with(summary)) << "walking the messages";
    editor->setFocus();
    EXPECT_TRUE(bar.Overlay() && bar.OverlayText().starts_with(summary)) << "the editor's focus back";
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_FALSE(bar.Overlay()) << "moved in the editor";

    testing::NextDialog read([&](QDialog &dialog) {
      if (auto *label = Control<QLabel>(dialog, kWarningsFoundLabel))
        warningsLine = label->text().toStdString();
    });
    app.MainFrame()->Action(cmd::kInformation)->trigger();
    EXPECT_TRUE(read.shown);
  });
  EXPECT_EQ(warningsLine, "Warnings found: 5, 2 of them listed (Max warnings)");
}

// Run with Check without debugging code says how to turn it on.
TEST_F(Ide, RunWithCheckWithoutDebuggingNamesTheOptionThatTurnsItOn) {
  const std::string program = sources.Write("p.c", kProgram);
  Run({program}, [&](tswApp &app) {
    QAction *optionA = app.MainFrame()->Action(cmd::kOptionA);
    ASSERT_TRUE(optionA->isChecked());
    optionA->trigger();
    notifier.boxes.clear();
    app.MainFrame()->Action(cmd::kRunChecked)->trigger();
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_NE(notifier.boxes[0].text.find("Compile Option A in the Compile menu"), std::string::npos)
        << notifier.boxes[0].text;
  });
}

// With the BIOS sent as an image, a compile without a board says so once:
// the kernel's compile before the program's says nothing of its own.
TEST_F(Ide, ACompileWithoutABoardOfAnImageBiosSaysSoOnce) {
  const std::string settings = SettingsFilePath("7.06P");
  std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
  plat::WritePrivateProfileString("Tessel C", "BIOSFileType", "1", settings);
  const std::string program = sources.Write("p.c", kProgram);
  Run({program}, [&](tswApp &app) {
    for (int compile = 0; compile < 2; ++compile) {
      SCOPED_TRACE(compile);
      notifier.boxes.clear();
      testing::CompileWithoutABoard(app);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Compiled without a board."});
    }
  });
}

// Compile Information shows the compile's time as measured, in
// milliseconds, and a rate only from a time above zero, worked out from the
// figures it shows.
TEST_F(Ide, CompileInformationShowsTheTimeInMillisecondsAndTheRateItGives) {
  const std::string program = sources.Write("p.c", kProgram);
  std::map<uint32_t, std::string> shown;
  Run({program}, [&](tswApp &app) {
    testing::CompileWithoutABoard(app);
    testing::NextDialog read([&](QDialog &dialog) {
      for (uint32_t id : {128u, 129u, 130u})
        if (auto *label = Control<QLabel>(dialog, id))
          shown[id] = label->text().toStdString();
    });
    app.MainFrame()->Action(cmd::kInformation)->trigger();
    EXPECT_TRUE(read.shown);
  });
  unsigned lines = 0, ms = 0, rate = 0;
  ASSERT_EQ(std::sscanf(shown[128].c_str(), "Lines compiled: %u", &lines), 1) << shown[128];
  ASSERT_GT(lines, 0u);
  char unit[8] = {};
  ASSERT_EQ(std::sscanf(shown[129].c_str(), "Compile time: %u %7s", &ms, unit), 2) << shown[129];
  EXPECT_STREQ(unit, "ms");
  if (ms == 0) {
    EXPECT_EQ(shown[130], "Lines per minute: -");
  } else {
    ASSERT_EQ(std::sscanf(shown[130].c_str(), "Lines per minute: %u", &rate), 1) << shown[130];
    EXPECT_EQ(rate, uint64_t(lines) * 60000 / ms);
  }
}

} // namespace
} // namespace tsw
