#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "gui/editor/source_editor.h"
#include "gui/ide_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/message_boxes.h"

namespace tsw {
namespace {

using gui::MakePos;
using FindInIde = testing::Ide;
using testing::CommandLineEditor;
using testing::FocusedEditor;

constexpr uint32_t kFindTextId = 101, kFromCursorId = 105;
constexpr uint32_t kReplaceFindId = 101, kReplaceWithId = 102, kOkId = 1;
constexpr uint32_t kNoPromptId = 106, kReplaceAllId = 107, kSelectionOnlyId = 109;
constexpr uint32_t kGotoLineId = 101;

void Dispatch(tswApp &app, uint16_t id) { EXPECT_TRUE(app.MainFrame()->Router().Dispatch(id)) << id; }

// The boxes as the user meets them: real windows that take the focus from
// the editor, each answered with the next button given.
class AnsweredBoxes : public QtNotifier {
public:
  std::vector<std::string> texts;
  std::deque<QMessageBox::StandardButton> answers;

protected:
  plat::Answer ShowBox(const std::string &title, const std::string &text, plat::Buttons buttons,
                       plat::Icon icon) override {
    texts.push_back(text);
    const QMessageBox::StandardButton answer = answers.empty() ? QMessageBox::Cancel : answers.front();
    if (!answers.empty())
      answers.pop_front();
    QTimer::singleShot(0, [answer] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box || !box->button(answer))
        return;
      // As the desktop activates it, and the editor loses the focus.
      box->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(box));
      box->button(answer)->click();
    });
    return QtNotifier::ShowBox(title, text, buttons, icon);
  }
};

// Find searches the whole text unless "from cursor" is ticked: only then is
// a match above the caret out of its reach.
TEST_F(FindInIde, FindStartsAtTheCaretOnlyWithFromCursorTicked) {
  const std::string file = sources.Write("find.c", "int alpha;\nint beta;\nmain() { beta = alpha; }\n");
  struct Case {
    bool fromCursor;
    gui::TextPos found; // kNoPos: "not found"
  };
  const Case cases[] = {{false, MakePos(0, 4)}, {true, MakePos(2, 16)}};
  Run({file}, [&](tswApp &app) {
    cTextEdit &edit = CommandLineEditor(app);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.fromCursor);
      notifier.boxes.clear();
      edit.SetCaret(1, 0);
      testing::NextDialog find([&](QDialog &dialog) {
        Control<QComboBox>(dialog, kFindTextId)->setEditText("alpha");
        Control<QCheckBox>(dialog, kFromCursorId)->setChecked(c.fromCursor);
        Control<QPushButton>(dialog, kOkId)->click();
      });
      Dispatch(app, cmd::kFind);
      ASSERT_TRUE(find.shown);
      EXPECT_TRUE(notifier.boxes.empty());
      EXPECT_EQ(edit.Core().SelectionStart(), c.found);
    }
    // Nothing after the caret, and from the caret only: not found.
    edit.SetCaret(2, 22);
    testing::NextDialog find([&](QDialog &dialog) {
      Control<QCheckBox>(dialog, kFromCursorId)->setChecked(true);
      Control<QPushButton>(dialog, kOkId)->click();
    });
    Dispatch(app, cmd::kFind);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot find \"alpha\"."});
  });
}

// After the replace dialog, Find Next offers each match it finds for
// replacing, the match shown selected under the question; after the find
// dialog it only finds.
TEST_F(FindInIde, FindNextAfterAReplaceAsksAndReplacesTheMatch) {
  const std::string file = sources.Write("next.c", "one two\nthree two\ntwo four\n");
  std::vector<std::string> lines;
  Run({file}, [&](tswApp &app) {
    cTextEdit &edit = CommandLineEditor(app);
    auto text = [&] { return edit.File().LineText(0) + "|" + edit.File().LineText(1) + "|" + edit.File().LineText(2); };
    AnsweredBoxes boxes;
    plat::SetNotifier(&boxes);
    // As the desktop gives the main window back its focus after a box or a
    // dialog.
    auto focusEditor = [&] {
      app.MainFrame()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
      edit.Widget()->setFocus();
    };
    focusEditor();
    edit.SetCaret(0, 0);
    // Replace, its one question answered OK; then Find Next twice: OK, then
    // Cancel.
    boxes.answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Cancel};
    testing::NextDialog replace([&](QDialog &dialog) {
      Control<QComboBox>(dialog, kReplaceFindId)->setEditText("two");
      Control<QComboBox>(dialog, kReplaceWithId)->setEditText("2");
      Control<QPushButton>(dialog, kOkId)->click();
    });
    Dispatch(app, cmd::kReplace);
    ASSERT_TRUE(replace.shown);
    lines.push_back(text());
    focusEditor();
    Dispatch(app, cmd::kFindNext);
    lines.push_back(text());
    focusEditor();
    Dispatch(app, cmd::kFindNext);
    lines.push_back(text());
    EXPECT_EQ(edit.Core().SelectionStart(), MakePos(2, 0)) << "the match refused stays selected";
    EXPECT_EQ(boxes.texts, std::vector<std::string>(3, "Replace this occurrence?"));

    // Undo takes back the find-next's replacement alone.
    Dispatch(app, cmd::kUndo);
    lines.push_back(text());

    testing::NextDialog find([&](QDialog &dialog) {
      Control<QComboBox>(dialog, kFindTextId)->setEditText("two");
      Control<QCheckBox>(dialog, kFromCursorId)->setChecked(false);
      Control<QPushButton>(dialog, kOkId)->click();
    });
    Dispatch(app, cmd::kFind);
    EXPECT_EQ(edit.Core().SelectionStart(), MakePos(1, 6));
    Dispatch(app, cmd::kFindNext);
    EXPECT_EQ(edit.Core().SelectionStart(), MakePos(2, 0));
    EXPECT_EQ(boxes.texts.size(), 3u) << "after Find, Find Next asks nothing";
    lines.push_back(text());
    plat::SetNotifier(&notifier);
  });
  EXPECT_EQ(lines,
            (std::vector<std::string>{"one 2|three two|two four", "one 2|three 2|two four", "one 2|three 2|two four",
                                      "one 2|three two|two four", "one 2|three two|two four"}));
}

// Go to Line names the lines there are when the number typed is past the
// last, and stays open for another; the line taken gets the caret.
TEST_F(FindInIde, GoToLinePastTheLastLineSaysWhichLinesThereAre) {
  const std::string file = sources.Write("go.c", "main()\n{\n   int i;\n   i = 1;\n}\n");
  bool refusedStaysOpen = false;
  Run({file}, [&](tswApp &app) {
    cTextEdit &edit = CommandLineEditor(app);
    testing::NextDialog go([&](QDialog &dialog) {
      auto *line = Control<QLineEdit>(dialog, kGotoLineId);
      line->setText("40");
      Control<QPushButton>(dialog, kOkId)->click();
      refusedStaysOpen = dialog.isVisible();
      line->setText("4");
      Control<QPushButton>(dialog, kOkId)->click();
    });
    Dispatch(app, cmd::kGotoLine);
    ASSERT_TRUE(go.shown);
    EXPECT_EQ(edit.Core().GetCursor(), MakePos(3, 0));
  });
  EXPECT_TRUE(refusedStaysOpen);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Line must be a number from 1 to 6."});
}

// Replace All with "Selection only" replaces exactly within the selection
// made before the dialog, which took the focus from the editor: a match
// that begins inside it and runs past its end stays too.
TEST_F(FindInIde, ReplaceAllInTheSelectionReplacesNothingOutsideIt) {
  struct Case {
    const char *text;
    uint16_t selectFrom;
    int selectLength;
    const char *find;
    std::string expected;
  };
  const Case cases[] = {{"a a a a", 2, 3, "a", "a x x a"}, {"ab ab ab", 0, 4, "ab", "x ab ab"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = sources.Write("sel.c", std::string(c.text) + "\nb = a;\n");
    bool offered = false;
    Run({file}, [&](tswApp &app) {
      cTextEdit &edit = FocusedEditor(app);
      QWidget &pane = *edit.Widget();
      edit.SetCaret(0, c.selectFrom);
      for (int i = 0; i < c.selectLength; ++i)
        QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
      testing::NextDialog replace([&](QDialog &dialog) {
        // As the desktop gives the dialog the focus.
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto *selectionOnly = Control<QCheckBox>(dialog, kSelectionOnlyId);
        offered = selectionOnly->isEnabled() && selectionOnly->isChecked();
        Control<QComboBox>(dialog, kReplaceFindId)->setEditText(c.find);
        Control<QComboBox>(dialog, kReplaceWithId)->setEditText("x");
        Control<QCheckBox>(dialog, kNoPromptId)->setChecked(true);
        Control<QPushButton>(dialog, kReplaceAllId)->click();
      });
      Dispatch(app, cmd::kReplace);
      ASSERT_TRUE(replace.shown);
      EXPECT_EQ(edit.File().LineText(0), c.expected);
      EXPECT_EQ(edit.File().LineText(1), "b = a;");
    });
    EXPECT_TRUE(offered) << "the dialog offers the selection, ticked";
  }
}

} // namespace
} // namespace tsw
