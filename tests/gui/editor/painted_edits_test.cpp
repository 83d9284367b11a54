#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/editor/source_editor.h"
#include "gui/ide_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"

namespace tsw {
namespace {

// A file with a tab-indented line, as users write them (tabs every three
// columns until the settings say otherwise).
constexpr const char *kSource = "main()\n{\n   int i, total, c;\n   count = 0;\n\tx\tyz;\n}\n";
constexpr uint32_t kFindTextId = 101, kReplaceWithId = 102, kOkId = 1;

struct EditCase {
  const char *name;
  // What the user does in the focused editor of the file.
  std::function<void(tswApp &, cTextEdit &, QWidget &pane)> edit;
  int line;
  std::string text; // the line afterwards
};

class EditsRepaint : public testing::Ide, public ::testing::WithParamInterface<EditCase> {};

void Press(QWidget &pane, Qt::Key key, int times = 1) {
  for (int i = 0; i < times; ++i)
    QTest::keyClick(&pane, key);
}

// The pixels of the editor as the screen shows them after the event loop
// drew what the edit asked for, that differ from the editor drawn afresh;
// the caret's cell, which blinks, left out.
int StalePixels(cTextEdit &edit) {
  gui::cTextWidget &pane = *edit.EditWidget();
  QApplication::processEvents();
  QWidget *window = pane.window();
  const QPoint origin = pane.viewport()->mapTo(window, QPoint(0, 0));
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(window->winId())
                           .toImage()
                           .copy(QRect(origin, pane.viewport()->size()))
                           .convertToFormat(QImage::Format_RGB32);
  const QImage fresh = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect caret = pane.CaretRect();
  int stale = 0;
  for (int y = 0; y < fresh.height(); ++y)
    for (int x = 0; x < fresh.width(); ++x)
      if (!caret.contains(x, y) && shown.pixel(x, y) != fresh.pixel(x, y))
        ++stale;
  return stale;
}

// Whatever made a line shorter or narrower on the screen, what it showed
// right of its new end is drawn away.
TEST_P(EditsRepaint, NothingOfTheOldLineStaysOnScreen) {
  const EditCase &c = GetParam();
  const std::string file = sources.Write("shown.c", kSource);
  Run({file}, [&](tswApp &app) {
    cTextEdit &edit = testing::FocusedEditor(app);
    QWidget &pane = *edit.Widget();
    ASSERT_EQ(StalePixels(edit), 0) << "the file as opened";
    c.edit(app, edit, pane);
    EXPECT_EQ(edit.File().LineText(c.line), c.text);
    EXPECT_EQ(StalePixels(edit), 0);
  });
}

// What the user does, each on the file as opened, the editor focused.
void BackspaceAtTheEnd(tswApp &, cTextEdit &edit, QWidget &pane) {
  edit.SetCaret(3, 13);
  QTest::keyClicks(&pane, " xyz");
  QApplication::processEvents();
  Press(pane, Qt::Key_Backspace, 4);
}

void ShorterReplace(tswApp &app, cTextEdit &edit, QWidget &) {
  edit.SetCaret(0, 0);
  testing::NextDialog replace([](QDialog &dialog) {
    Control<QComboBox>(dialog, kFindTextId)->setEditText("total");
    Control<QComboBox>(dialog, kReplaceWithId)->setEditText("sum");
    Control<QPushButton>(dialog, kOkId)->click();
  });
  EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kReplace));
}

void DeleteInsideALine(tswApp &, cTextEdit &edit, QWidget &pane) {
  edit.SetCaret(3, 3);
  Press(pane, Qt::Key_Delete);
}

void CutOfPartOfALine(tswApp &app, cTextEdit &edit, QWidget &pane) {
  edit.SetCaret(2, 3);
  for (int i = 0; i < 4; ++i)
    QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCut));
}

void BackspaceJoiningTwoLines(tswApp &, cTextEdit &edit, QWidget &pane) {
  edit.SetCaret(4, 0);
  Press(pane, Qt::Key_Backspace);
}

void OverwriteOverATab(tswApp &, cTextEdit &edit, QWidget &pane) {
  edit.SetCaret(4, 0);
  Press(pane, Qt::Key_Insert);
  QTest::keyClicks(&pane, "a");
}

void DeleteOfATab(tswApp &, cTextEdit &edit, QWidget &pane) {
  edit.SetCaret(4, 2);
  Press(pane, Qt::Key_Delete);
}

INSTANTIATE_TEST_SUITE_P(Triggers, EditsRepaint,
                         ::testing::Values(EditCase{"BackspaceAtTheEnd", BackspaceAtTheEnd, 3, "   count = 0;"},
                                           EditCase{"ShorterReplace", ShorterReplace, 2, "   int i, sum, c;"},
                                           EditCase{"DeleteInsideALine", DeleteInsideALine, 3, "   ount = 0;"},
                                           EditCase{"CutOfPartOfALine", CutOfPartOfALine, 2, "   i, total, c;"},
                                           EditCase{"BackspaceJoiningTwoLines", BackspaceJoiningTwoLines, 3,
                                                    "   count = 0;\tx\tyz;"},
                                           EditCase{"OverwriteOverATab", OverwriteOverATab, 4, "ax\tyz;"},
                                           EditCase{"DeleteOfATab", DeleteOfATab, 4, "\txyz;"}),
                         [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tsw
