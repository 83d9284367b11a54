/*
 * Tests the board discovery dialog over a scripted search. The search is a set of start, poll and
 * stop callbacks with no wait between ticks. Each poll counts itself and can call a replies
 * script, which delivers boards through the shell link host the way the link would.
 * cDiscovery::Open gives the running dialog so the script can act on it. Every way out must log
 * start then stop and clear the wait cursor.
 */
#include "gui/dialogs/discovery_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/langmodule.h"
#include "foundation/msgnumbers.h"
#include "foundation/xerr.h"
#include "gui/dialog_fixture.h"
#include "gui/qt_fixture.h"
#include "gui/shell/link_host.h"
#include "gui/shell/settings.h"
#include "support/buildbin.h"

namespace tsw {
namespace {

// The port, status and hardware address are fixed, so rows differ only by name and address.
DiscoveryRow Board(const std::string &name, const std::string &address) {
  return {name, address, "4244", "idle", "00:90:c2:00:00:01"};
}

TEST(DiscoveryRowsTest, ABoardIsListedOncePerAddress) {
  DiscoveryRows rows;
  EXPECT_TRUE(rows.Add(Board("a", "10.0.0.1")));
  EXPECT_TRUE(rows.Add(Board("b", "10.0.0.2")));
  EXPECT_FALSE(rows.Add(Board("a again", "10.0.0.1")));
  // Addresses compare as they are written.
  EXPECT_TRUE(rows.Add(Board("c", "10.0.0.01")));
  EXPECT_EQ(rows.Rows().size(), 3u);
}

// The dialog over a scripted search: each poll may deliver replies the way
// the link does, through the shell's link host. Its ticks come as fast as
// the event loop turns, so the search's polls, not its seconds, are counted.
class DiscoveryDialogTest : public testing::EnglishDialogSuite {
protected:
  // The parts are start, poll, stop and the wait, in that order; polls counts every tick and
  // passes its number to replies.
  DiscoverySearch Search() {
    return {[this] { log.push_back("start"); },
            [this] {
              ++polls;
              if (replies)
                replies(polls);
            },
            [this] { log.push_back("stop"); },
            kNoWait};
  }

  static constexpr int kNoWait = 0;
  Settings settings{"7.06P", "/nowhere/"};
  // Forwards target rows to whichever discovery dialog is open at the time.
  ShellLinkHost host{settings, "/progs/"};
  std::vector<std::string> log;
  int polls = 0;
  std::function<void(int poll)> replies;
};

TEST_F(DiscoveryDialogTest, TheChosenBoardIsTheSelectedRow) {
  // Poll 2 delivers a repeated address, which the list drops; poll 3 selects the second row and
  // presses Select while the dialog is still open.
  replies = [this](int poll) {
    if (poll == 2) {
      host.AddTargetRow(Board("lab", "10.0.0.7"));
      host.AddTargetRow(Board("lab", "10.0.0.7"));
      host.AddTargetRow(Board("bench", "10.0.0.9"));
    }
    if (poll == 3) {
      cDiscovery *open = cDiscovery::Open();
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(open->List()->topLevelItemCount(), 2) << "one row per board";
      EXPECT_TRUE(open->SelectButton()->isEnabled());
      open->List()->setCurrentItem(open->List()->topLevelItem(1));
      open->SelectButton()->click();
    }
  };
  cDiscovery discovery(*module_, nullptr, Search());
  ASSERT_NE(discovery.Dialog(), nullptr);
  EXPECT_FALSE(discovery.SelectButton()->isEnabled()) << "nothing to select before a board answers";
  std::optional<DiscoveryRow> chosen = discovery.Run();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "bench");
  EXPECT_EQ(chosen->address, "10.0.0.9");
  EXPECT_EQ(chosen->port, "4244");
  EXPECT_EQ(log, (std::vector<std::string>{"start", "stop"}));
  // Once Run returns, no dialog is open, so the late reply below reaches no list.
  EXPECT_EQ(cDiscovery::Open(), nullptr);
  host.AddTargetRow(Board("late", "10.0.0.10"));
  EXPECT_EQ(discovery.List()->topLevelItemCount(), 2) << "a reply after the dialog goes nowhere";
}

// Every column shows its whole title, and all of them fit the list.
TEST_F(DiscoveryDialogTest, TheColumnsShowTheirTitlesSideBySide) {
  cDiscovery discovery(*module_, nullptr, Search());
  ASSERT_NE(discovery.Dialog(), nullptr);
  discovery.Dialog()->show();
  QApplication::processEvents();
  QTreeWidget &list = *discovery.List();
  int total = 0;
  for (int i = 0; i < list.columnCount(); ++i) {
    SCOPED_TRACE(list.headerItem()->text(i).toStdString());
    // Each column must be at least as wide as its header's size hint, and together the widths must
    // fit the viewport.
    EXPECT_GE(list.columnWidth(i), list.header()->sectionSizeHint(i));
    total += list.columnWidth(i);
  }
  EXPECT_LE(total, list.viewport()->width());
}

TEST_F(DiscoveryDialogTest, NoBoardWithinTheSearchEndsTheDialogWithAnError) {
  // No replies script is set, so every poll comes back empty and Run throws once the ticks run
  // out.
  cDiscovery discovery(*module_, nullptr, Search());
  try {
    discovery.Run();
    FAIL() << "no board answered";
  } catch (const xTCErr &error) {
    EXPECT_EQ(error.Message(), kMsgNoBoardFound);
  }
  EXPECT_EQ(polls, kDiscoveryTicks) << "the search polls for its ticks and then stops";
  EXPECT_EQ(log, (std::vector<std::string>{"start", "stop"}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST_F(DiscoveryDialogTest, ClosingTheDialogChoosesNothingAndAFailingPollEndsIt) {
  struct Case {
    const char *name;
    std::function<void(int)> replies;
    bool raises;
  };
  // The first case adds the same address on every poll and rejects the dialog at poll 2. The
  // second throws from its first poll, and Run passes that error on.
  const Case cases[] = {
      {"cancelled after a board answered",
       [this](int poll) {
         host.AddTargetRow(Board("lab", "10.0.0.7"));
         if (poll == 2)
           cDiscovery::Open()->Dialog()->reject();
       },
       false},
      {"the network fails", [](int) { throw xTCErr(kMsgDiscoveryReceive, "test", 1); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The counters and the log are shared by both cases, so each case clears them first.
    log.clear();
    polls = 0;
    replies = c.replies;
    cDiscovery discovery(*module_, nullptr, Search());
    bool raised = false;
    std::optional<DiscoveryRow> chosen;
    try {
      chosen = discovery.Run();
    } catch (const xTCErr &) {
      raised = true;
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_FALSE(chosen);
    // Whether the dialog is cancelled or a poll throws, the search is stopped and the wait cursor
    // removed.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

} // namespace
} // namespace tsw
