#include "gui/shell/window_placement.h"

#include <gtest/gtest.h>

namespace tsw {
namespace {

TEST(Placement, CenterOverParent) {
  const Size screen{1024, 768};
  const Size dialog{200, 100};
  struct Case {
    const char *name;
    Rect parent;
    bool maximised, childOfClient;
    Point expected;
  };
  const Case cases[] = {
      {"over the parent", {100, 50, 600, 400}, false, false, {300, 200}},
      {"inside the client area", {100, 50, 600, 400}, false, true, {200, 150}},
      {"maximised parent: the screen", {100, 50, 600, 400}, true, false, {412, 334}},
      {"parent smaller than the dialog", {10, 10, 101, 51}, false, false, {-39, -14}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CenterOverParent(c.parent, c.maximised, dialog, screen, c.childOfClient), c.expected);
  }
}

TEST(Placement, PleaseWaitPosition) {
  const Size screen{1024, 768};
  const Size dialog{486, 130};
  // Maximised: the caption's height comes off the screen height.
  EXPECT_EQ(PleaseWaitPosition({0, 0, 1024, 768}, true, dialog, screen, 20), (Point{269, 309}));
  EXPECT_EQ(PleaseWaitPosition({100, 40, 641, 481}, false, dialog, screen, 20), (Point{177, 215}));
  // Divisions truncate toward zero, also below zero.
  EXPECT_EQ(PleaseWaitPosition({0, 0, 485, 129}, false, dialog, screen, 20), (Point{0, 0}));
}

TEST(Placement, PleaseWaitLayoutFollowsTheBaseUnits) {
  PleaseWaitLayout plain = LayOutPleaseWait(6, 13, false);
  EXPECT_EQ(plain.client, (Size{480, 65}));
  EXPECT_EQ(plain.text, (Rect{18, 13, 444, 26}));
  EXPECT_EQ(plain.cancel, Rect{});
  PleaseWaitLayout withCancel = LayOutPleaseWait(6, 13, true);
  EXPECT_EQ(withCancel.client, (Size{480, 117}));
  EXPECT_EQ(withCancel.cancel, (Rect{216, 52, 48, 26}));
}

TEST(Placement, DefaultFrameSizes) {
  // The stack pane: 12 rows by 14 columns of its cell, 20 pixels wider.
  EXPECT_EQ(FrameSizeForText(12, 14, {8, 16}), (Size{132, 192}));
  EXPECT_EQ(LowerThirdOf({800, 601}), (Rect{0, 400, 800, 201}));
}

TEST(Placement, TilingAndIcons) {
  EXPECT_EQ(TileInRows({300, 100}, 3), (std::vector<Rect>{{0, 0, 300, 33}, {0, 33, 300, 33}, {0, 66, 300, 34}}));
  EXPECT_EQ(TileInColumns({100, 50}, 2), (std::vector<Rect>{{0, 0, 50, 50}, {50, 0, 50, 50}}));
  EXPECT_TRUE(TileInRows({100, 100}, 0).empty());
  // Two icons fit a row; the third starts the row above.
  EXPECT_EQ(ArrangeIcons({250, 400}, {100, 30}, 3), (std::vector<Point>{{0, 370}, {100, 370}, {0, 340}}));
}

TEST(Placement, CascadeSlotsStepDownAndWrapInsideTheArea) {
  const Size area{1280, 830};
  EXPECT_EQ(CascadeSlot(area, 0, 24), (Rect{0, 0, 960, 622}));
  EXPECT_EQ(CascadeSlot(area, 2, 24), (Rect{48, 48, 960, 622}));
  // 208 pixels below the slot size: slots 0 to 8 fit, the tenth starts over.
  EXPECT_EQ(CascadeSlot(area, 8, 24).y, 192);
  EXPECT_EQ(CascadeSlot(area, 9, 24), CascadeSlot(area, 0, 24));
  EXPECT_EQ(CascadeSlot({0, 0}, 3, 24), (Rect{0, 0, 0, 0})) << "an area without room";
}

// A pane opens where the workspace shows it whole: moved in from the
// edges it reaches past, cut only where it is larger than the workspace.
TEST(Placement, InsideAreaMovesInAndCutsOnlyWhatDoesNotFit) {
  const Size area{1280, 726};
  struct Case {
    const char *name;
    Rect window, inside;
  } cases[] = {
      {"already inside", {10, 20, 300, 200}, {10, 20, 300, 200}},
      {"past the right edge", {960, 0, 668, 416}, {612, 0, 668, 416}},
      {"past the bottom right corner", {960, 608, 356, 192}, {924, 534, 356, 192}},
      {"left of and above the area", {-40, -8, 100, 100}, {0, 0, 100, 100}},
      {"wider and taller than the area", {100, 50, 1500, 900}, {0, 0, 1280, 726}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(InsideArea(c.window, area), c.inside) << c.name;
}

// Panes shown together stand so that each title bar is seen: the higher
// pane further back but the current one in front, one that would cover a
// title bar behind it moved below that title bar, cut where the move would
// take it out of the area.
TEST(Placement, PanesShownTogetherLeaveEveryTitleBarInView) {
  const Size area{800, 600};
  constexpr int kTitle = 20;
  struct Case {
    const char *name;
    std::vector<Rect> panes; // bottom first, as they were stacked
    std::vector<size_t> order;
    std::vector<Rect> placed;
    std::optional<size_t> current = std::nullopt;
  } cases[] = {
      {"the lower pane comes in front",
       {{0, 300, 400, 200}, {100, 0, 300, 400}},
       {1, 0},
       {{0, 300, 400, 200}, {100, 0, 300, 400}}},
      {"side by side at one height: the right one moves below the left one's title",
       {{300, 0, 356, 192}, {200, 0, 300, 400}},
       {1, 0},
       {{300, kTitle, 356, 192}, {200, 0, 300, 400}}},
      {"apart: nothing moves", {{0, 0, 100, 100}, {200, 0, 100, 100}}, {0, 1}, {{0, 0, 100, 100}, {200, 0, 100, 100}}},
      {"three at one height step down one title each",
       {{0, 0, 300, 200}, {50, 0, 300, 200}, {100, 0, 300, 200}},
       {0, 1, 2},
       {{0, 0, 300, 200}, {50, kTitle, 300, 200}, {100, 2 * kTitle, 300, 200}}},
      {"at the bottom: cut, not moved out",
       {{0, 400, 800, 200}, {0, 400, 300, 200}},
       {0, 1},
       {{0, 400, 800, 200}, {0, 400 + kTitle, 300, 200 - kTitle}}},
      {"no room below the title: it stays",
       {{0, 560, 800, 40}, {0, 560, 300, 40}},
       {0, 1},
       {{0, 560, 800, 40}, {0, 560, 300, 40}}},
      {"past the area: moved in first", {{700, 0, 300, 100}}, {0}, {{500, 0, 300, 100}}},
      {"the current one in front of a lower one, below its title",
       {{0, 505, 612, 76}, {0, 481, 796, 100}},
       {0, 1},
       {{0, 505, 612, 76}, {0, 505 + kTitle, 796, 600 - 505 - kTitle}},
       1},
      {"the current one among three at one height, in front of both",
       {{0, 0, 300, 200}, {50, 0, 300, 200}, {100, 0, 300, 200}},
       {0, 2, 1},
       {{0, 0, 300, 200}, {50, 2 * kTitle, 300, 200}, {100, kTitle, 300, 200}},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const StackedPanes stacked = StackWithTitlesSeen(c.panes, kTitle, area, c.current);
    EXPECT_EQ(stacked.order, c.order);
    EXPECT_EQ(stacked.rects, c.placed);
  }
}

} // namespace
} // namespace tsw
