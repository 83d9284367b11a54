/*
 * Finds each tool bar command's icon in a table. It tries the desktop theme's icon by name first,
 * then a standard QStyle pixmap, and falls back to a small vector drawing. Each drawing is a
 * function that paints on a 16-unit grid in the palette's window-text colour. Drawn replays it
 * into pixmaps of 16, 24 and 32 pixels, scaling the painter so the same coordinates fill each
 * size. A command missing from the table gets a null icon.
 */
#include "gui/shell/tool_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <optional>

#include "gui/shell/commands.h"

namespace tsw {
namespace {

// The drawings are made on a grid of this many units a side.
constexpr qreal kGrid = 16;
// Each drawn icon gets a pixmap at every one of these pixel sizes.
constexpr int kSizes[] = {16, 24, 32};

using Drawing = void (*)(QPainter &);

// A circle with a handle leaving its lower right at 45 degrees. The doubled pen is set between
// save and restore, so the caller's pen comes back unchanged.
void Magnifier(QPainter &p, QPointF centre, qreal radius) {
  p.drawEllipse(centre, radius, radius);
  // An offset of 0.7 of the radius on each axis puts the handle's start about one radius from the
  // centre, at the rim.
  const qreal reach = radius * 0.7;
  QPen handle = p.pen();
  handle.setWidthF(handle.widthF() * 2);
  p.save();
  p.setPen(handle);
  p.drawLine(centre + QPointF(reach, reach), centre + QPointF(reach * 2.1, reach * 2.1));
  p.restore();
}

void Arrow(QPainter &p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  // This is the unit vector along the shaft; the divisor is kept at least 1 so a zero-length arrow
  // divides safely.
  const QPointF along = (to - from) / std::max<qreal>(1, std::hypot(to.x() - from.x(), to.y() - from.y()));
  // This vector is perpendicular to the shaft. Each head stroke runs 3 units back along the shaft
  // and 2 units to one side.
  const QPointF across(-along.y(), along.x());
  p.drawLine(to, to - along * 3 + across * 2);
  p.drawLine(to, to - along * 3 - across * 2);
}

void Page(QPainter &p, const QRectF &r) {
  // The base-colour fill makes a page hide the lines beneath it. The brush is cleared afterwards
  // so later shapes stay outlines.
  p.setBrush(QApplication::palette().base());
  p.drawRect(r);
  p.setBrush(Qt::NoBrush);
}

// The paper at the top is drawn first, then the body, then the lower paper last, so the lower
// paper's fill covers the body behind it.
void Print(QPainter &p) {
  Page(p, {4, 1.5, 8, 4});
  p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
  Page(p, {4, 9.5, 8, 5});
}

void OnePage(QPainter &p) { Page(p, {4, 1.5, 8, 13}); }

void TwoPages(QPainter &p) {
  Page(p, {1, 2.5, 6.5, 11});
  Page(p, {8.5, 2.5, 6.5, 11});
}

void PrintPreview(QPainter &p) {
  Page(p, {1.5, 1.5, 9, 12});
  // The lens is filled with the base colour, so the page's outline does not show through it.
  p.setBrush(QApplication::palette().base());
  Magnifier(p, {9.5, 9.5}, 3.2);
}

void Cut(QPainter &p) {
  p.drawEllipse(QPointF(4, 12.5), 2.2, 2.2);
  p.drawEllipse(QPointF(12, 12.5), 2.2, 2.2);
  p.drawLine(QPointF(5.5, 10.8), QPointF(11.5, 1.5));
  p.drawLine(QPointF(10.5, 10.8), QPointF(4.5, 1.5));
}

void Copy(QPainter &p) {
  Page(p, {1.5, 1.5, 8, 10});
  Page(p, {6.5, 4.5, 8, 10});
}

void Paste(QPainter &p) {
  p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1, 1);
  // The clip is solid in the pen colour. The brush is reset before Page sets its own fill.
  p.setBrush(p.pen().color());
  p.drawRect(QRectF(5.5, 1, 5, 3));
  p.setBrush(Qt::NoBrush);
  Page(p, {5.5, 6.5, 6, 6.5});
}

void Find(QPainter &p) { Magnifier(p, {6.5, 6.5}, 4.5); }

void Replace(QPainter &p) {
  Magnifier(p, {5, 5}, 3.5);
  Arrow(p, {2, 13.5}, {14.5, 13.5});
}

void FindNext(QPainter &p) {
  Magnifier(p, {5, 5}, 3.5);
  Arrow(p, {13, 1.5}, {13, 14.5});
}

// The board: a chip with its pins, the program goes to.
void Compile(QPainter &p) {
  p.drawRect(QRectF(4.5, 4.5, 7, 7));
  // There are three pins a side at 6, 8 and 10 units, each running from 1.5 or 14.5 to the chip's
  // edge at 4.5 or 11.5.
  for (qreal at : {6.0, 8.0, 10.0}) {
    p.drawLine(QPointF(at, 1.5), QPointF(at, 4.5));
    p.drawLine(QPointF(at, 11.5), QPointF(at, 14.5));
    p.drawLine(QPointF(1.5, at), QPointF(4.5, at));
    p.drawLine(QPointF(11.5, at), QPointF(14.5, at));
  }
}

// A listing: addresses and their instructions.
void Assembly(QPainter &p) {
  for (qreal y : {3.0, 6.5, 10.0, 13.5}) {
    p.drawLine(QPointF(1.5, y), QPointF(4.5, y));
    // The lines at heights 3 and 13.5 reach 14.5; the two middle ones stop at 11, so the
    // instructions differ in length.
    p.drawLine(QPointF(6.5, y), QPointF(y < 7 || y > 12 ? 14.5 : 11, y));
  }
}

// Named cells side by side.
void Registers(QPainter &p) {
  for (qreal y : {1.5, 6.0, 10.5})
    for (qreal x : {1.5, 8.5})
      p.drawRect(QRectF(x, y, 6, 4));
}

// Words stacked, the top one where the arrow points.
void Stack(QPainter &p) {
  for (qreal y : {6.5, 9.5, 12.5})
    p.drawRect(QRectF(5.5, y, 9, 2.5));
  // The arrow points from the upper left to the top word's left edge.
  Arrow(p, {1.5, 2}, {4, 7.5});
}

QIcon Drawn(Drawing draw) {
  QIcon icon;
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  for (int size : kSizes) {
    QPixmap pixmap(size, size);
    // The pixmap starts transparent, so only the strokes show over the tool bar.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size/16 maps the grid onto the pixmap: at 24 pixels each unit is 1.5 pixels, and
    // the 1.2-unit pen becomes 1.8 pixels wide.
    painter.scale(size / kGrid, size / kGrid);
    painter.setPen(QPen(ink, 1.2));
    draw(painter);
    // The painter is ended before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

struct ToolImage {
  uint16_t command;
  const char *themeName; // the freedesktop name, or null
  std::optional<QStyle::StandardPixmap> standard;
  // This is null in every entry that names a standard pixmap, because ToolBarIcon reaches the
  // drawing only when standard is absent.
  Drawing drawing;
};

// ToolBarIcon searches this table in order by command; the first matching entry decides.
const ToolImage kToolImages[] = {
    {cmd::kNew, "document-new", QStyle::SP_FileIcon, nullptr},
    {cmd::kOpen, "document-open", QStyle::SP_DialogOpenButton, nullptr},
    {cmd::kSave, "document-save", QStyle::SP_DialogSaveButton, nullptr},
    {cmd::kPrint, "document-print", std::nullopt, Print},
    {cmd::kPrintPreview, "document-print-preview", std::nullopt, PrintPreview},
    {cmd::kCut, "edit-cut", std::nullopt, Cut},
    {cmd::kCopy, "edit-copy", std::nullopt, Copy},
    {cmd::kPaste, "edit-paste", std::nullopt, Paste},
    {cmd::kFind, "edit-find", std::nullopt, Find},
    {cmd::kReplace, "edit-find-replace", std::nullopt, Replace},
    {cmd::kFindNext, nullptr, std::nullopt, FindNext},
    {cmd::kLeaveDebugging, "process-stop", QStyle::SP_BrowserStop, nullptr},
    {cmd::kCompile, nullptr, std::nullopt, Compile},
    {cmd::kToggleAssembly, nullptr, std::nullopt, Assembly},
    {cmd::kToggleRegisters, nullptr, std::nullopt, Registers},
    {cmd::kToggleStack, nullptr, std::nullopt, Stack},
    {cmd::kHelpContents, "help-contents", QStyle::SP_DialogHelpButton, nullptr},
    {cmd::kPreviewPrevious, "go-previous", QStyle::SP_ArrowBack, nullptr},
    {cmd::kPreviewNext, "go-next", QStyle::SP_ArrowForward, nullptr},
    {cmd::kPreviewOnePage, nullptr, std::nullopt, OnePage},
    {cmd::kPreviewTwoPages, nullptr, std::nullopt, TwoPages},
    {cmd::kPreviewClose, "window-close", QStyle::SP_DialogCloseButton, nullptr},
};

} // namespace

QIcon ToolBarIcon(uint16_t command, const QStyle &style) {
  for (const ToolImage &image : kToolImages) {
    if (image.command != command)
      continue;
    // A name the current theme lacks yields a null icon, and the search falls through to the next
    // source.
    if (image.themeName)
      if (QIcon themed = QIcon::fromTheme(image.themeName); !themed.isNull())
        return themed;
    if (image.standard)
      return style.standardIcon(*image.standard);
    // This is reached only without a standard pixmap, and each such entry in the table has a
    // drawing.
    return Drawn(image.drawing);
  }
  // An unknown command gets a null QIcon.
  return {};
}

} // namespace tsw
