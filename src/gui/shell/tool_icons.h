#pragma once

#include <QIcon>

#include <cstdint>

class QStyle;

// The tool bar's images: the desktop theme's icon for a command where the
// theme has one, else the style's standard one where one fits, else a
// small drawing of the program's own.
namespace tsw {

QIcon ToolBarIcon(uint16_t command, const QStyle &style);

} // namespace tsw
