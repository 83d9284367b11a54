#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "gui/editor/source_editor.h"
#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/status_bar.h"

namespace tsw {
namespace {

// The program itself, offscreen, with the editor it makes by default for a
// file given on the command line.
using EditorInIde = testing::Ide;
using testing::FocusedEditor;
using Lines = std::vector<std::string>;

Lines TextOf(cTextEdit &edit) {
  Lines lines;
  for (int32_t line = 0; line < edit.File().LinesUsed(); ++line)
    lines.push_back(edit.File().LineText(line));
  return lines;
}

TEST_F(EditorInIde, TypingUndoRedoCutPasteAndSaveWorkOnTheCommandLineFile) {
  std::string file = sources.Write("edit.c", "int a;\n");
  std::vector<std::string> steps, status, other;
  Run({file}, [&](tswApp &app) {
    QList<QMdiSubWindow *> frames = app.MainClient()->subWindowList();
    ASSERT_EQ(frames.size(), 1);
    auto *frame = dynamic_cast<cEditFrame *>(frames.front());
    ASSERT_NE(frame, nullptr);
    auto *edit = dynamic_cast<cTextEdit *>(frame->View());
    ASSERT_NE(edit, nullptr) << "the command line's file opens in the source editor";
    QWidget *pane = edit->Widget();
    pane->activateWindow();
    pane->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(pane->hasFocus());
    const CommandRouter &router = app.MainFrame()->Router();
    auto text = [&] { return edit->File().LineText(0); };
    QTest::keyClicks(pane, "static ");
    steps.push_back(text());
    EXPECT_TRUE(router.Dispatch(cmd::kUndo));
    steps.push_back(text());
    EXPECT_TRUE(router.Dispatch(cmd::kRedo));
    steps.push_back(text());
    QTest::keyClick(pane, Qt::Key_Home);
    QTest::keyClick(pane, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(router.Dispatch(cmd::kCut));
    steps.push_back(text());
    EXPECT_TRUE(router.Dispatch(cmd::kPaste));
    EXPECT_TRUE(router.Dispatch(cmd::kPaste));
    steps.push_back(text());
    EXPECT_TRUE(router.Dispatch(cmd::kSave));
    EXPECT_FALSE(edit->Modified());
    // The status bar follows the caret, insert mode and the modified state.
    const StatusBarModel &bar = app.MainFrame()->StatusBar()->Model();
    QTest::keyClick(pane, Qt::Key_Home);
    QTest::keyClick(pane, Qt::Key_Right);
    status.push_back(bar.Text(StatusField::Line) + "/" + bar.Text(StatusField::Column));
    QTest::keyClick(pane, Qt::Key_Insert);
    status.push_back(bar.Text(StatusField::Insert));
    QTest::keyClick(pane, Qt::Key_Insert);
    status.push_back(bar.Text(StatusField::Insert));
    status.push_back(bar.Text(StatusField::Modified));
    QTest::keyClicks(pane, "x");
    QApplication::processEvents();
    status.push_back(bar.Text(StatusField::Modified));
    // Undone back to what was saved: not modified.
    edit->Undo();
    QApplication::processEvents();
    status.push_back(bar.Text(StatusField::Modified));
    other.push_back(app.MainFrame()->StatusBar()->Model().Text(StatusField::Line));
    pane->clearFocus();
    QApplication::processEvents();
    other.push_back(bar.Text(StatusField::Line));
  });
  ASSERT_EQ(status.size(), 6u);
  EXPECT_EQ(status[0], "Line 1/Col 2") << "line and column of the caret, from 1";
  EXPECT_NE(status[1], status[2]) << "insert mode is shown";
  EXPECT_NE(status[4], status[3]) << "typing marks the file modified";
  EXPECT_EQ(status[5], status[3]) << "undoing to the saved text clears the mark";
  EXPECT_EQ(other, (std::vector<std::string>{other.front(), ""})) << "losing the focus empties the line field";
  EXPECT_EQ(steps,
            (std::vector<std::string>{"static int a;", "int a;", "static int a;", "", "static int a;static int a;"}));
  EXPECT_EQ(sources.Read("edit.c"), "static int a;static int a;\n");
  EXPECT_EQ(notifier.boxes.size(), 0u) << "nothing failed";
}

// Return over a selection replaces it with the line break, and what is
// typed next stands at the start of the line after the break, whichever
// way the lines were selected.
TEST_F(EditorInIde, ReturnOverSelectedLinesLeavesTheCaretAfterTheBreak) {
  for (Qt::Key extend : {Qt::Key_Down, Qt::Key_Up}) {
    SCOPED_TRACE(extend == Qt::Key_Down ? "downward" : "upward");
    const std::string file = sources.Write("lines.c", "main()\n{\n   a = 1;\n   b = 2;\n   c = 3;\n}\n");
    Lines lines;
    Run({file}, [&](tswApp &app) {
      cTextEdit &edit = FocusedEditor(app);
      QWidget *pane = edit.Widget();
      edit.SetCaret(extend == Qt::Key_Down ? 2 : 4, 5);
      QTest::keyClick(pane, Qt::Key_Home);
      QTest::keyClick(pane, extend, Qt::ShiftModifier);
      QTest::keyClick(pane, extend, Qt::ShiftModifier);
      QTest::keyClick(pane, Qt::Key_Return);
      QTest::keyClicks(pane, "Z");
      lines = TextOf(edit);
    });
    EXPECT_EQ(lines, (Lines{"main()", "{", "", "Z   c = 3;", "}", ""}));
  }
}

// A line longer than a row holds goes on in the rows after it. What is
// typed into its first rows pushes the letters on to the row that has
// room, with no new row and no line below moving; undo takes it back, and
// the file saved holds the line as typed.
TEST_F(EditorInIde, TypingIntoALongLinesFirstRowKeepsItsRows) {
  struct Case {
    size_t length; // of the long line
    uint16_t row, column;
    std::vector<uint16_t> rows; // the lengths of its rows afterwards
  };
  const Case cases[] = {
      {600, 0, 20, {512, 93}}, {600, 0, 509, {512, 93}}, {1100, 0, 500, {512, 512, 81}}, {1100, 1, 3, {512, 512, 81}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    std::string longLine;
    for (size_t i = 0; longLine.size() < c.length; ++i)
      longLine += char('a' + i % 26);
    const std::string file = sources.Write("long.c", "char *s =\n" + longLine + "\nmain() {}\n");
    std::vector<uint16_t> rows;
    std::string mainLine, line, undone;
    Run({file}, [&](tswApp &app) {
      cTextEdit &edit = FocusedEditor(app);
      edit.SetCaret(uint16_t(1 + c.row), c.column);
      QTest::keyClicks(edit.Widget(), "XYZAB");
      int32_t row = 1;
      do
        rows.push_back(edit.File().LineLength(row));
      while (edit.File().IsContinued(row++));
      mainLine = edit.File().LineText(row);
      const CommandRouter &router = app.MainFrame()->Router();
      // Typing on into the next row is a new step to undo.
      while (edit.File().CanUndo())
        EXPECT_TRUE(router.Dispatch(cmd::kUndo));
      undone = edit.File().FileBytes();
      while (edit.File().CanRedo())
        EXPECT_TRUE(router.Dispatch(cmd::kRedo));
      EXPECT_TRUE(router.Dispatch(cmd::kSave));
      line = sources.Read("long.c");
    });
    std::string typed = longLine;
    typed.insert(size_t(c.row) * 512 + c.column, "XYZAB");
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(mainLine, "main() {}") << "the line below stays where it was";
    EXPECT_EQ(line, "char *s =\n" + typed + "\nmain() {}\n");
    EXPECT_EQ(undone, "char *s =\n" + longLine + "\nmain() {}\n");
  }
}

// Backspace deletes a selection as Delete does, also when the caret
// stands at the start of the file, and in overwrite mode; what is typed
// next stands where the selection began.
TEST_F(EditorInIde, BackspaceDeletesTheSelectionWhereverItsCaretStands) {
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite);
    const std::string file = sources.Write("sel.c", "int a;\nint b;\n");
    Lines deleted, typed;
    Run({file}, [&](tswApp &app) {
      cTextEdit &edit = FocusedEditor(app);
      QWidget *pane = edit.Widget();
      if (overwrite)
        QTest::keyClick(pane, Qt::Key_Insert);
      edit.SetCaret(1, 3);
      QTest::keyClick(pane, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
      QTest::keyClick(pane, Qt::Key_Backspace);
      deleted = TextOf(edit);
      QTest::keyClicks(pane, "long");
      typed = TextOf(edit);
    });
    EXPECT_EQ(deleted, (Lines{" b;", ""}));
    EXPECT_EQ(typed, (Lines{overwrite ? "long" : "long b;", ""}));
  }
}

// A file longer than a document holds is read up to the limit and kept
// from being saved cut short: its title and the status bar say that it is
// read-only and why, whenever its editor is the current one.
TEST_F(EditorInIde, AFileCutAtTheLineLimitSaysItIsReadOnlyAndWhy) {
  std::string text;
  for (int i = 0; i < 10005; ++i)
    text += "int v" + std::to_string(i) + ";\n";
  const std::string cut = sources.Write("long.c", text), other = sources.Write("short.c", "int a;\n");
  Run({cut}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    auto *frame = dynamic_cast<cEditFrame *>(area.subWindowList().front());
    ASSERT_NE(frame, nullptr);
    const StatusBarModel &bar = app.MainFrame()->StatusBar()->Model();
    const std::string title = frame->windowTitle().toStdString();
    EXPECT_NE(title.find(cut), std::string::npos) << title;
    EXPECT_NE(title.find("read-only: more than 10000 lines"), std::string::npos) << title;
    EXPECT_EQ(bar.Text(StatusField::Modified), "Read only");
    QTest::keyClicks(frame->View()->Widget(), "x");
    EXPECT_EQ(dynamic_cast<cTextEdit *>(frame->View())->File().LineText(0), "int v0;") << "no key changes it";

    area.OpenFile(other);
    EXPECT_EQ(bar.Text(StatusField::Modified), "") << "another editor current";
    area.BringToFront(frame);
    EXPECT_EQ(bar.Text(StatusField::Modified), "Read only");
  });
  std::vector<std::string> texts;
  for (const auto &box : notifier.boxes)
    texts.push_back(box.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "The file has too many lines (at most 10000)."), texts.end())
      << ::testing::PrintToString(texts);
  EXPECT_EQ(sources.Read("long.c"), text) << "the file as it was";
}

} // namespace
} // namespace tsw
