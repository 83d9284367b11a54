#include "gui/dialogs/watch_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/langmodule.h"
#include "foundation/xerr.h"
#include "gui/dialog_fixture.h"
#include "gui/panes/watch_list.h"
#include "gui/qt_fixture.h"
#include "gui/shell/resource_builder.h"
#include "support/buildbin.h"

namespace tsw {
namespace {

using Texts = std::vector<std::string>;
// The board's answer did not come.
constexpr unsigned kLinkFailure = 5132;

class WatchDialogTest : public testing::EnglishDialogSuite {
protected:
  WatchDialogResult Run(const std::string &proposed, const std::function<void(QDialog &)> &user) {
    WhenTheDialogIsUp(user);
    return RunWatchDialog(*module_, nullptr, watches, history, proposed, [this] { ++changes; });
  }
  static void Click(QDialog &d, uint32_t id) { Get<QPushButton>(d, id)->click(); }

  cWatchList watches{cWatchList::kWatchKind};
  cWatchList history{cWatchList::kHistoryKind};
  int changes = 0;
};

TEST_F(WatchDialogTest, AddPutsTheTextInFrontOnceAndDeleteTakesTheFirstWatch) {
  watches.Insert(-1, "old");
  const WatchDialogResult result = Run("count", [](QDialog &d) {
    EXPECT_EQ(Get<QComboBox>(d, 101)->currentText(), "count") << "the proposed text";
    EXPECT_TRUE(Get<QPushButton>(d, 104)->isEnabled());
    Click(d, 103);
    Click(d, 103);
    EXPECT_EQ(Get<QListWidget>(d, 102)->count(), 2) << "added once";
    EXPECT_EQ(Get<QListWidget>(d, 102)->item(0)->text(), "count");
    Get<QComboBox>(d, 101)->setEditText("i + 1");
    Click(d, 103);
    Click(d, 104); // the first watch: "i + 1"
    Click(d, 104); // then "count"
    Click(d, 104); // then "old": the list is empty and Delete goes grey
    EXPECT_FALSE(Get<QPushButton>(d, 104)->isEnabled());
    Click(d, 1);
  });
  EXPECT_EQ(result.end, WatchDialogEnd::Text);
  EXPECT_EQ(result.text, "i + 1");
  EXPECT_EQ(watches.Count(), 0u);
  EXPECT_EQ(changes, 3) << "the board hears of each delete";
  EXPECT_EQ(history.Expressions(), (Texts{"i + 1", "count"}));
}

// A board that fails while a button works (Delete tells a TCP/IP board)
// ends the dialog; the failure reaches the command that opened it, not Qt's
// event loop.
TEST_F(WatchDialogTest, ABoardFailingUnderAButtonEndsTheDialogAndReachesTheCommand) {
  static std::vector<std::string> warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        warnings.push_back(text.toStdString());
      });
  watches.Insert(-1, "old");
  WhenTheDialogIsUp([](QDialog &d) { Click(d, 104); });
  EXPECT_THROW(RunWatchDialog(*module_, nullptr, watches, history, "x",
                              [] { throw xTCErr(kLinkFailure, "compcore\\tcs", 1); }),
               xTCErr);
  qInstallMessageHandler(previous);
  EXPECT_EQ(watches.Count(), 0u);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(warnings, Texts{});
}

// Return takes the text as shown to OK: the proposed text, selected as the
// dialog opens, is not replaced by the newest of the history.
TEST_F(WatchDialogTest, ReturnEndsTheDialogWithTheProposedText) {
  history.Insert(-1, "total");
  const WatchDialogResult result = Run("i", [](QDialog &d) {
    QTest::keyClick(Get<QComboBox>(d, 101)->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(d.isVisible()) << "ended by its default button";
  });
  EXPECT_EQ(result.end, WatchDialogEnd::Text);
  EXPECT_EQ(result.text, "i");
}

TEST_F(WatchDialogTest, HowTheDialogEnds) {
  struct Case {
    const char *what;
    std::string proposed;
    uint32_t button;
    WatchDialogEnd end;
  };
  const Case cases[] = {
      {"ok with a text", "x", 1, WatchDialogEnd::Text},
      {"ok without", "", 1, WatchDialogEnd::Empty},
      {"cancel", "x", 2, WatchDialogEnd::Cancel},
  };
  for (const Case &c : cases) {
    const WatchDialogResult result = Run(c.proposed, [&](QDialog &d) {
      EXPECT_EQ(Get<QPushButton>(d, 103)->isEnabled(), !c.proposed.empty()) << c.what << ": Add needs a text";
      Click(d, c.button);
    });
    EXPECT_EQ(result.end, c.end) << c.what;
  }
  EXPECT_EQ(watches.Count(), 0u) << "ending adds nothing";
}

} // namespace
} // namespace tsw
