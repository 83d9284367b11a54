/*
 * Places a free window centred over another widget's top-level window, or by the screen's
 * available size when that window is maximised. It then clamps the result so the window's top-left
 * corner stays within the available area.
 */
#include "gui/shell/window_centering.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "gui/shell/window_placement.h"

namespace tsw {

void CenterOver(QWidget &window, const QWidget *over) {
  if (!over)
    return;
  const QWidget *top = over->window();
  const QRect parent = top->frameGeometry();
  QScreen *screen = top->screen();
  // Without a screen, the parent's own frame serves as the room.
  const QRect room = screen ? screen->availableGeometry() : parent;
  const Point at = CenterOverParent({parent.x(), parent.y(), parent.width(), parent.height()}, top->isMaximized(),
                                    {window.width(), window.height()}, {room.width(), room.height()}, false);
  // Its title bar stays where the user can take it.
  window.move(std::clamp(at.x, room.left(), std::max(room.left(), room.right() - window.width())),
              std::clamp(at.y, room.top(), std::max(room.top(), room.bottom() - window.height())));
}

} // namespace tsw
