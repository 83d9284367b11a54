#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "foundation/restext.h"
#include "gui/editor/source_editor.h"
#include "gui/help_viewer_fixture.h"
#include "gui/ide_fixture.h"
#include "gui/panes/message_window.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"

namespace tsw {
namespace {

using MessageWindowInIde = testing::Ide;

// Two errors, on lines 3 and 4.
constexpr const char *kBadProgram = "main()\n{\n  undeclared = 1;\n  other = 2;\n}\n";

void Reactivate(tswApp &app) {
  app.MainFrame()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
}

// The messages of a compile without a board, their window in front.
cTextMessage *CompileWithErrors(tswApp &app) {
  testing::CompileWithoutABoard(app);
  cTextMessage *messages = app.MainClient()->MessagePane();
  EXPECT_NE(messages, nullptr);
  if (messages) {
    EXPECT_GE(messages->List().Records().size(), 2u);
  }
  return messages;
}

cEditFrame *EditorOf(const std::string &file) {
  return dynamic_cast<cEditFrame *>(FindEditFrameByName(Shell().editorFrames, file));
}

// The child drawn over all the others.
QMdiSubWindow *TopChild(const cMainWindow &area) {
  QList<QMdiSubWindow *> stacked = area.subWindowList(QMdiArea::StackingOrder);
  return stacked.isEmpty() ? nullptr : stacked.back();
}

// F1 in the message window is the current message's help, not the main
// window's Help > Contents that F1 is elsewhere; the Help menu's Index there
// is the help's, as everywhere.
TEST_F(MessageWindowInIde, F1InTheMessageWindowShowsTheMessagesHelpAndHelpIndexTheHelps) {
  testing::RecordingViewer viewer;
  SetHelpViewer(&viewer);
  const std::string bad = sources.Write("bad.c", kBadProgram);
  Run({bad}, [&](tswApp &app) {
    cTextMessage *messages = CompileWithErrors(app);
    ASSERT_NE(messages, nullptr);
    Reactivate(app);
    app.MainClient()->BringToFront(app.MainClient()->MessageFrame());
    ASSERT_EQ(QApplication::focusWidget(), messages);
    const size_t before = notifier.boxes.size();
    QTest::keyClick(messages, Qt::Key_F1);
    ASSERT_EQ(notifier.boxes.size(), before + 1);
    const std::string help = messages->List().CurrentRecord()->help;
    EXPECT_EQ(notifier.boxes[before].text, help.empty() ? "No help for this message." : help);
    EXPECT_EQ(viewer.calls, std::vector<std::string>{});
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpIndex));
    EXPECT_EQ(notifier.boxes.size(), before + 1);
    ASSERT_EQ(viewer.calls.size(), 1u);
    EXPECT_TRUE(viewer.calls[0].starts_with("contents ")) << viewer.calls[0];
  });
  SetHelpViewer(nullptr);
}

// F1 on a compile's message explains that message: its help from the
// English module, not the text for a message without one; and a missing
// character is named in the message itself.
TEST_F(MessageWindowInIde, F1ShowsTheHelpOfTheCompilesMessage) {
  const struct {
    const char *program;
    unsigned message;
    const char *row;
  } cases[] = {
      {"main()\n{\n  int n;\n  n = undeclared;\n}\n", 493, "undefined symbol 'undeclared'"},
      {"main()\n{\n  int n;\n  n = 1\n}\n", 2051, "';' expected"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.program);
    const std::string file = sources.Write("mistake.c", c.program);
    Run({file}, [&](tswApp &app) {
      testing::CompileWithoutABoard(app);
      cTextMessage *messages = app.MainClient()->MessagePane();
      ASSERT_NE(messages, nullptr);
      ASSERT_EQ(messages->List().Records().size(), 1u);
      EXPECT_NE(messages->List().CurrentRecord()->text.find(c.row), std::string::npos)
          << messages->List().CurrentRecord()->text;
      const std::string whole = GetResourceString(c.message);
      const size_t pair = whole.find("\a\a");
      ASSERT_NE(pair, std::string::npos);
      const std::string help = whole.substr(pair + 2);

      Reactivate(app);
      app.MainClient()->BringToFront(app.MainClient()->MessageFrame());
      ASSERT_EQ(QApplication::focusWidget(), messages);
      QTest::keyClick(messages, Qt::Key_F1);
      ASSERT_FALSE(notifier.boxes.empty());
      EXPECT_EQ(notifier.boxes.back().text, help);
    });
  }
}

// Selecting a message brings its file's editor out from under the others;
// a click keeps the message window current, Previous Message goes to the
// editor.
TEST_F(MessageWindowInIde, SelectingAMessageBringsItsEditorForward) {
  const std::string bad = sources.Write("bad.c", kBadProgram);
  const std::string other = sources.Write("other.c", "int other;\n");
  Run({bad}, [&](tswApp &app) {
    cMainWindow &area = *app.MainClient();
    cTextMessage *messages = CompileWithErrors(app);
    ASSERT_NE(messages, nullptr);
    area.OpenFile(other);
    area.BringToFront(area.MessageFrame());
    ASSERT_NE(TopChild(area), EditorOf(bad));

    // The rows: one a message, the first two on line 3, the others on 4.
    const int row = messages->CellSize().height;
    QTest::mouseClick(messages->viewport(), Qt::LeftButton, {}, QPoint(10, 2 * row + row / 2));
    EXPECT_EQ(TopChild(area), EditorOf(bad)) << "a click raises the message's editor";
    EXPECT_EQ(area.currentSubWindow(), area.MessageFrame());
    EXPECT_EQ(EditorOf(bad)->View()->Caret() >> 16, 3u) << "on the clicked message's line";

    area.BringToFront(EditorOf(other));
    app.MainFrame()->Action(cmd::kPreviousMessage)->trigger();
    EXPECT_EQ(TopChild(area), EditorOf(bad));
    EXPECT_EQ(area.currentSubWindow(), EditorOf(bad)) << "previous message makes its editor current";
    EXPECT_EQ(EditorOf(bad)->View()->Caret() >> 16, 2u);
  });
}

} // namespace
} // namespace tsw
