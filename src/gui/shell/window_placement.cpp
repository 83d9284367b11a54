/*
 * Computes window positions and sizes as integer arithmetic on Point, Size and Rect, with no
 * widget involved. Dialogs are centred by halving the difference of two sizes, and the please-wait
 * dialog is laid out from dialog base units. Child panes are kept inside the client area, stacked
 * so title bars stay visible, tiled, cascaded or arranged as icons. Integer division truncates, so
 * leftovers fall to the right or bottom.
 */
#include "gui/shell/window_placement.h"

#include <algorithm>

namespace tsw {

Point CenterOverParent(const Rect &parent, bool parentMaximised, Size window, Size screen, bool childOfClient) {
  if (parentMaximised)
    return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
  // The offset starts relative to the parent: a parent 600 wide and a window 400 wide give x 100.
  // The parent's own position is added only for a window outside the client area.
  Point at{(parent.width - window.width) / 2, (parent.height - window.height) / 2};
  if (!childOfClient) {
    at.x += parent.x;
    at.y += parent.y;
  }
  return at;
}

Point PleaseWaitPosition(const Rect &mainWindow, bool mainMaximised, Size dialog, Size screen, int captionHeight) {
  if (mainMaximised)
    return {(screen.width - dialog.width) / 2, (screen.height - dialog.height - captionHeight) / 2};
  return {mainWindow.x + (mainWindow.width - dialog.width) / 2, mainWindow.y + (mainWindow.height - dialog.height) / 2};
}

PleaseWaitLayout LayOutPleaseWait(int baseX, int baseY, bool withCancel) {
  // In base units: the text two lines high one line down, the button two
  // lines high below it, both inside a margin of three characters.
  constexpr int kRowsWithCancel = 9, kRowsPlain = 5;
  constexpr int kTextMargin = 3, kButtonWidth = 8, kButtonRow = 4, kControlRows = 2;
  PleaseWaitLayout layout;
  // The width is fixed at kPleaseWaitClientWidth whatever the base units. The height is 9 or 5
  // rows, so baseY 16 with Cancel gives 144.
  layout.client = {kPleaseWaitClientWidth, (withCancel ? kRowsWithCancel : kRowsPlain) * baseY};
  // With baseX 8, the text starts at x 24 and is 432 wide.
  layout.text = {kTextMargin * baseX, baseY, kPleaseWaitClientWidth - 2 * kTextMargin * baseX, kControlRows * baseY};
  if (withCancel)
    layout.cancel = {(kPleaseWaitClientWidth - kButtonWidth * baseX) / 2, kButtonRow * baseY, kButtonWidth * baseX,
                     kControlRows * baseY};
  return layout;
}

Size FrameSizeForText(int rows, int columns, Size cell) {
  // Only the width gets an extra: 80 columns of 8 pixels give 660.
  return {columns * cell.width + kFrameTextWidthExtra, rows * cell.height};
}

Rect LowerThirdOf(Size client) {
  // Integer division: a height of 100 gives a top of 66 and a third 34 high.
  int top = 2 * client.height / 3;
  return {0, top, client.width, client.height - top};
}

Rect InsideArea(Rect window, Size area) {
  // The size is cut first, so each clamp's upper bound, area minus size, is not below its lower
  // bound of 0 for a non-negative area.
  window.width = std::min(window.width, area.width);
  window.height = std::min(window.height, area.height);
  window.x = std::clamp(window.x, 0, area.width - window.width);
  window.y = std::clamp(window.y, 0, area.height - window.height);
  return window;
}

namespace {

bool Intersect(const Rect &a, const Rect &b) {
  // The edges are half-open, so rectangles that only touch do not intersect.
  return a.x < b.Right() && b.x < a.Right() && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

StackedPanes StackWithTitlesSeen(std::vector<Rect> panes, int titleHeight, Size area, std::optional<size_t> current) {
  StackedPanes stacked;
  stacked.order.resize(panes.size());
  for (size_t i = 0; i < panes.size(); ++i)
    stacked.order[i] = i;
  // The workspace raises its current child whenever the main window comes
  // active again: one left behind another would then cover its title bar.
  std::stable_sort(stacked.order.begin(), stacked.order.end(), [&](size_t a, size_t b) {
    // The current pane sorts after every other, so it ends last in the order, which puts it in
    // front.
    if ((a == current) != (b == current))
      return b == current;
    // The other panes sort by top edge, then left edge. The stable sort keeps exact ties in their
    // given order.
    return panes[a].y != panes[b].y ? panes[a].y < panes[b].y : panes[a].x < panes[b].x;
  });
  // Panes are placed back to front, and each is tested only against those already placed behind
  // it.
  for (size_t k = 0; k < stacked.order.size(); ++k) {
    Rect &front = panes[stacked.order[k]];
    front = InsideArea(front, area);
    // Each move is downwards; what would leave the area is cut, and a pane
    // that would keep less than a title bar's room beside its own stays.
    for (bool moved = true; moved;) {
      moved = false;
      for (size_t j = 0; j < k && !moved; ++j) {
        const Rect &behind = panes[stacked.order[j]];
        // An area 400 high with titles 20 high and a pane behind at y 350 gives below 370. Since
        // 410 > 400, the front pane stays where it is.
        const int below = behind.y + titleHeight;
        if (!Intersect(front, {behind.x, behind.y, behind.width, titleHeight}) || below + 2 * titleHeight > area.height)
          continue;
        // The height is cut so the moved pane ends at the area's bottom.
        front.height = std::min(front.height, area.height - below);
        front.y = below;
        moved = true;
      }
    }
  }
  stacked.rects = std::move(panes);
  return stacked;
}

std::vector<Rect> TileInRows(Size area, int count) {
  std::vector<Rect> rects;
  if (count <= 0)
    return rects;
  // A count of 3 over a height of 100 gives rows of 33, 33 and 34.
  const int height = area.height / count;
  for (int i = 0; i < count; ++i)
    rects.push_back({0, i * height, area.width, i + 1 == count ? area.height - i * height : height});
  return rects;
}

std::vector<Rect> TileInColumns(Size area, int count) {
  std::vector<Rect> rects;
  if (count <= 0)
    return rects;
  const int width = area.width / count;
  for (int i = 0; i < count; ++i)
    rects.push_back({i * width, 0, i + 1 == count ? area.width - i * width : width, area.height});
  return rects;
}

Rect CascadeSlot(Size area, int index, int step) {
  constexpr int kShareNumerator = 3, kShareDenominator = 4;
  // An 800x600 area gives a 600x450 child.
  const Size size{area.width * kShareNumerator / kShareDenominator, area.height * kShareNumerator / kShareDenominator};
  const int room = std::min(area.width - size.width, area.height - size.height);
  // A room of 150 with step 20 gives 8 slots at offsets 0 to 140, and index 8 returns to the
  // corner. A step of zero or less gives one slot at 0.
  const int slots = step > 0 ? room / step + 1 : 1;
  const int at = (index % slots) * std::max(step, 0);
  return {at, at, size.width, size.height};
}

std::vector<Point> ArrangeIcons(Size area, Size icon, int count) {
  std::vector<Point> points;
  // A row holds at least one icon, even when the icon is wider than the area or has zero width.
  const int perRow = icon.width > 0 ? std::max(1, area.width / icon.width) : 1;
  for (int i = 0; i < count; ++i)
    points.push_back({(i % perRow) * icon.width, area.height - (i / perRow + 1) * icon.height});
  return points;
}

} // namespace tsw
