/*
 * Checks the recent-file list. Each case seeds a profile with an optional limit and slot order,
 * loads it, replays add and remove operations, and compares the slot letters and the paths. It
 * then saves into a fresh document and reloads, to show that both the order and the limit survive.
 * Records hold a file's window and cursor values in a section per slot, and each value of a
 * damaged key reads back as zero. The menu helpers turn the list into numbered items with their
 * ampersands escaped, and splice them into a Qt menu behind one separator, so that test first
 * makes a QApplication.
 */
#include "gui/shell/recent_files.h"

#include "gui/shell/stored_values.h"
#include "platform/profile.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace tsw {
namespace {

// Section under which the list's limit and order keys are read and written; each slot's record
// goes to a section of its own, such as "File A".
constexpr const char *kMain = "Tessel C";

// Operations as text: "+path" adds, "-N" removes position N.
struct Case {
  const char *name;
  std::optional<int> limit;         // stored "Recent File List Limit"
  std::optional<std::string> order; // stored "Recent File List"
  std::vector<std::string> ops;
  // Slot letters, most recent first; letter A is the slot Add reports as position 0, and each
  // slot's path is kept apart from this text.
  std::string expectedOrder;
  std::vector<std::string> expectedPaths; // most recent first
};

// Builds n add operations, /src/f1.c up to /src/fN.c in that order, so the last one added is the
// most recent.
std::vector<std::string> Files(int n) {
  std::vector<std::string> ops;
  for (int i = 1; i <= n; ++i)
    ops.push_back("+/src/f" + std::to_string(i) + ".c");
  return ops;
}

TEST(RecentFiles, OperationSequences) {
  std::vector<std::string> tenAdds = Files(10);
  std::vector<std::string> reopen = Files(3);
  reopen.insert(reopen.end(), {"-2", "+/src/f1.c"});
  std::vector<std::string> again = Files(2);
  again.push_back("+/SRC/F1.C");
  // With the default limit of nine, the tenth add takes the oldest slot A, giving "AIHGFEDCB". In
  // the reopen case f1, f2 and f3 give "CBA"; "-2" drops position 2, which is slot A, leaving
  // "CB"; adding f1 again refills A at the front, giving "ACB". In the same way "-1" after a, b, c
  // frees B, and d then takes it. Adding "/SRC/F1.C" finds the listed "/src/f1.c", so the order
  // and the stored spelling both stay. In "AAZCb" under limit 3 only the first A and the C count,
  // and neither has a path.
  const Case cases[] = {
      {"default limit drops the first of ten",
       std::nullopt,
       std::nullopt,
       tenAdds,
       "AIHGFEDCB",
       {"/src/f10.c", "/src/f9.c", "/src/f8.c", "/src/f7.c", "/src/f6.c", "/src/f5.c", "/src/f4.c", "/src/f3.c",
        "/src/f2.c"}},
      {"limit 10 keeps all ten",
       10,
       std::nullopt,
       tenAdds,
       "JIHGFEDCBA",
       {"/src/f10.c", "/src/f9.c", "/src/f8.c", "/src/f7.c", "/src/f6.c", "/src/f5.c", "/src/f4.c", "/src/f3.c",
        "/src/f2.c", "/src/f1.c"}},
      {"a listed file keeps its place", std::nullopt, std::nullopt, again, "BA", {"/src/f2.c", "/src/f1.c"}},
      {"opened and closed again comes first",
       std::nullopt,
       std::nullopt,
       reopen,
       "ACB",
       {"/src/f1.c", "/src/f3.c", "/src/f2.c"}},
      {"freed slot is reused", std::nullopt, std::nullopt, {"+a", "+b", "+c", "-1", "+d"}, "BCA", {"d", "c", "a"}},
      {"limit 0", 0, std::nullopt, {"+a"}, "", {}},
      {"limit -1", -1, "AB", {"+a", "-0"}, "", {}},
      {"limit above 10 is 10", 12, std::nullopt, {"+a"}, "A", {"a"}},
      {"damaged order keeps valid unique letters", 3, "AAZCb", {}, "AC", {"", ""}},
      {"order too long for its buffer", std::nullopt, "ABCDEFGHIJK", {}, "", {}},
      {"removing beyond the count does nothing", std::nullopt, std::nullopt, {"+a", "-5"}, "A", {"a"}},
  };
  for (const Case &c : cases) {
    tsw::testing::TempDir dir;
    plat::ProfileDocument stored(dir / "s.ini");
    if (c.limit)
      stored.Set(kMain, "Recent File List Limit", std::to_string(*c.limit));
    if (c.order)
      stored.Set(kMain, "Recent File List", *c.order);
    // The StoredValues view lives only for the Load call; everything after it works on the list
    // alone.
    RecentFiles recent;
    {
      StoredValues values(stored);
      recent.Load(values, kMain);
    }
    for (const std::string &op : c.ops) {
      if (op[0] == '+') {
        std::optional<uint16_t> position = recent.Add(op.substr(1));
        // Add reports a position exactly when the limit leaves room for a slot, so under a limit
        // of 0 no add returns one.
        ASSERT_EQ(position.has_value(), recent.Limit() > 0) << c.name;
      } else {
        // The digits after '-' are a position in most-recent-first order, not a slot letter; a
        // position past Count leaves the list as it was.
        recent.Remove(std::stoul(op.substr(1)));
      }
    }
    EXPECT_EQ(recent.OrderText(), c.expectedOrder) << c.name;
    std::vector<std::string> paths;
    for (size_t i = 0; i < recent.Count(); ++i)
      paths.push_back(recent.Get(i));
    EXPECT_EQ(paths, c.expectedPaths) << c.name;
    // Reading one past the end yields an empty path and a null record instead of failing.
    EXPECT_EQ(recent.Get(recent.Count()), "") << c.name;
    EXPECT_EQ(recent.GetRecord(recent.Count()), nullptr) << c.name;

    // What is saved reads back the same, the limit unchanged.
    plat::ProfileDocument saved(dir / "saved.ini");
    // Saving into a second, empty document and loading it afresh checks that Save writes
    // everything Load needs, including the limit as Load settled it.
    recent.Save(saved, kMain);
    RecentFiles back;
    {
      StoredValues values(saved);
      back.Load(values, kMain);
    }
    EXPECT_EQ(back.OrderText(), recent.OrderText()) << c.name;
    EXPECT_EQ(back.Limit(), recent.Limit()) << c.name;
  }
}

TEST(RecentFiles, RecordsRoundTripAndDamagedValuesReadAsZero) {
  tsw::testing::TempDir dir;
  plat::ProfileDocument doc(dir / "s.ini");
  RecentFiles recent;
  // The first add into an empty list lands at position 0, whose record is saved in section File A.
  ASSERT_EQ(recent.Add("/src/main.c"), 0);
  RecentFileRecord *record = recent.GetRecord(0);
  ASSERT_NE(record, nullptr);
  *record = {"/src/main.c", 10, 20, 300, 400, 1, 55, 60, 7};
  recent.Save(doc, kMain);
  // The record's second to sixth values are saved together as the slot's Window key, and its last
  // two as the Cursor key; topRow has a key of its own.
  EXPECT_EQ(doc.Get("File A", "Window"), "10,20,300,400,1");
  EXPECT_EQ(doc.Get("File A", "Cursor"), "60,7");

  RecentFiles back;
  {
    StoredValues values(doc);
    back.Load(values, kMain);
  }
  const RecentFileRecord *r = back.GetRecord(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->path, "/src/main.c");
  EXPECT_EQ(r->width, 300);
  EXPECT_EQ(r->zoomed, 1);
  EXPECT_EQ(r->topRow, 55);
  EXPECT_EQ(r->caretColumn, 7);
  // Find matches paths without regard to letter case, so the upper-case spelling finds position 0.
  EXPECT_EQ(back.Find("/SRC/MAIN.C"), 0);

  // A Window key with four numbers, a Cursor key that is no number and a wordy Top Row are each
  // damaged; reloading into the same list must read every value of such a key as 0 rather than
  // keep the earlier values.
  doc.Set("File A", "Window", "1,2,3,4");
  doc.Set("File A", "Cursor", "x");
  doc.Set("File A", "Top Row", "many");
  {
    StoredValues values(doc);
    back.Load(values, kMain);
  }
  r = back.GetRecord(0);
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(r->width, 0);
  EXPECT_EQ(r->caretLine, 0);
  EXPECT_EQ(r->topRow, 0);
}

// Items start at command id 10 for position 0 and read "&N path", with N counted from 1; a '&' in
// a path is doubled so it shows literally. Ten paths still give only nine items, and the tenth is
// left off.
TEST(RecentFiles, MenuItems) {
  struct Case {
    uint16_t count;
    std::vector<std::string> paths;
    std::vector<std::pair<uint32_t, std::string>> items;
  };
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back("f" + std::to_string(i));
  std::vector<std::pair<uint32_t, std::string>> nine;
  for (uint32_t i = 0; i < 9; ++i)
    nine.push_back({10 + i, "&" + std::to_string(i + 1) + " f" + std::to_string(i)});
  const Case cases[] = {
      {0, {}, {}},
      {1, {"/a&b/c.c"}, {{10, "&1 /a&&b/c.c"}}},
      {2, {"x", "y"}, {{10, "&1 x"}, {11, "&2 y"}}},
      {10, ten, nine},
  };
  for (const Case &c : cases) {
    std::vector<std::pair<uint32_t, std::string>> items;
    for (const RecentMenuItem &item : RecentMenuItems(c.count, c.paths))
      items.push_back({item.commandId, item.text});
    EXPECT_EQ(items, c.items) << c.count;
  }
}

// The recent items go after the menu's last action, behind a separator of their own. A rebuild
// removes the earlier items and that separator first, so two calls leave one copy, and an empty
// list leaves the menu as it started.
TEST(RecentFiles, RebuildReplacesTheItemsAndTheirSeparator) {
  int argc = 1;
  char name[] = "test";
  char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QMenu file;
  file.addAction("&Open")->setData(24332);
  file.addSeparator();
  file.addAction("E&xit")->setData(24310);

  RecentFiles recent;
  recent.Add("b.c");
  recent.Add("a.c");
  // Adding b.c and then a.c makes a.c the most recent, so it becomes item 1.
  RebuildRecentFileMenu(file, recent);
  RebuildRecentFileMenu(file, recent); // twice gives the same menu
  QStringList texts;
  for (QAction *action : file.actions())
    texts << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(texts.join("|").toStdString(), "&Open|-|E&xit|-|&1 a.c|&2 b.c");
  // The last item is the second one, so its data is command id 11.
  EXPECT_EQ(file.actions().back()->data().toUInt(), 11u);

  recent.Remove(0);
  recent.Remove(0);
  RebuildRecentFileMenu(file, recent);
  texts.clear();
  for (QAction *action : file.actions())
    texts << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(texts.join("|").toStdString(), "&Open|-|E&xit");
}

} // namespace
} // namespace tsw
