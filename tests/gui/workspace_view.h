#pragma once

#include <QMdiSubWindow>
#include <QPoint>
#include <QStyle>

#include <optional>

#include "gui/document/text_position.h"
#include "gui/editor/source_editor.h"
#include "gui/shell/main_window.h"

namespace tsw::testing {

// The child frame the user sees at a point of the workspace: the one whose
// window is in front there.
inline QMdiSubWindow *FrameSeenAt(const cMainWindow &window, QPoint at) {
  QWidget *shown = window.viewport()->childAt(at);
  while (shown && !qobject_cast<QMdiSubWindow *>(shown))
    shown = shown->parentWidget();
  return qobject_cast<QMdiSubWindow *>(shown);
}

// Where the editor draws the character at `at`, in the workspace; none
// while it is scrolled out of the editor's view.
inline std::optional<QPoint> PlaceInWorkspace(const cMainWindow &window, cTextEdit &edit, gui::TextPos at) {
  const std::vector<QRect> cells = edit.EditWidget()->RangeRects(at, edit.Core().NextPosition(at));
  if (cells.empty())
    return std::nullopt;
  return edit.EditWidget()->viewport()->mapTo(window.viewport(), cells.front().center());
}

// Whether the user sees that character: in the editor's view, and no other
// window in front of it there.
inline bool SeenInWorkspace(const cMainWindow &window, cTextEdit &edit, gui::TextPos at) {
  const std::optional<QPoint> place = PlaceInWorkspace(window, edit, at);
  QMdiSubWindow *seen = place ? FrameSeenAt(window, *place) : nullptr;
  return seen && seen->isAncestorOf(edit.EditWidget());
}

// Whether the user sees the frame's whole title bar, its caption and its
// buttons: no other window in front of it anywhere along it.
inline bool TitleBarSeen(const cMainWindow &window, QMdiSubWindow &frame) {
  constexpr int kStep = 4;
  const int height = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame);
  const QRect at = frame.geometry();
  for (int x = at.left() + 1; x < at.right(); x += kStep)
    if (FrameSeenAt(window, QPoint(x, at.top() + height / 2)) != &frame)
      return false;
  return true;
}

} // namespace tsw::testing
