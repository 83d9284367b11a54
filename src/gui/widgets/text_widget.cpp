/*
 * Draws a byte-oriented text model in a scroll area and feeds keyboard, mouse, focus and
 * scroll-bar input back to it. The model owns positions, scrolling and selection and reports back
 * through its event interface; the widget answers by syncing its scroll bars and repainting.
 * Painting goes line by line: the model splits each visible line into colour segments, using its
 * own colour source when it has one and the widget's range tree otherwise. Each byte is drawn in
 * its own cell, with control bytes drawn inverse. PaneHost gives beeps, clipboard access and
 * messages to panes without a host of their own.
 */
#include "gui/widgets/text_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

#include "foundation/restext.h"
#include "platform/notify.h"

namespace tsw::gui {

namespace {

// Control bytes show as their caret-notation letter; bytes of the second
// control range share one middle dot. Both are drawn inverse.
constexpr char16_t kCaretNotation = 0x40;
constexpr char16_t kDeleteLetter = '?';
constexpr char16_t kC1Mark = 0xB7;
constexpr uint8_t kDelete = 0x7F, kLastC1 = 0x9F;
// The horizontal scroll bar's fixed upper limit comes from the model class.
constexpr int kMaxHColumn = cTextDisplay::kMaxHScroll;
constexpr int kMinScrollLines = 2;

// Red sits in the low byte, green in the next and blue in the third. FromQColor packs the same way
// and drops alpha.
QColor ToQColor(uint32_t rgb) { return QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)); }
uint32_t FromQColor(const QColor &color) {
  return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

// Rounds toward minus infinity: FloorDiv(-1, 16) is -1 where -1/16 is 0, so an edge above the
// viewport maps to the row above. A zero divisor gives 0.
int FloorDiv(int value, int divisor) {
  if (divisor == 0)
    return 0;
  int quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Only these keys go to the model's caret handling; every other key gives none.
std::optional<Key> CaretKey(int key) {
  switch (key) {
  case Qt::Key_Left: return Key::Left;
  case Qt::Key_Right: return Key::Right;
  case Qt::Key_Up: return Key::Up;
  case Qt::Key_Down: return Key::Down;
  case Qt::Key_Home: return Key::Home;
  case Qt::Key_End: return Key::End;
  case Qt::Key_PageUp: return Key::PageUp;
  case Qt::Key_PageDown: return Key::PageDown;
  default: return std::nullopt;
  }
}

// GetLine and ReleaseLine are paired around the copy. A null line gives an empty string.
std::string LineBytes(cTextDisplay &model, int32_t line) {
  uint16_t length = model.LineLength(line);
  const char *text = model.GetLine(line);
  std::string bytes = text ? std::string(text, length) : std::string();
  model.ReleaseLine(line);
  return bytes;
}

} // namespace

PaneHost::~PaneHost() = default;

void PaneHost::Beep() { QApplication::beep(); }

// Success is judged by reading the text back, so a clipboard that does not keep it gives false.
bool PaneHost::SetClipboardText(const QString &text) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (!clipboard)
    return false;
  clipboard->setText(text);
  return clipboard->text() == text;
}

std::optional<QString> PaneHost::ClipboardText() {
  QClipboard *clipboard = QGuiApplication::clipboard();
  const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
  // The result is none when there is no clipboard or it holds no text.
  if (!data || !data->hasText())
    return std::nullopt;
  return data->text();
}

void PaneHost::CaretStatus(QWidget *, bool, DisplayPos) {}

void PaneHost::ShowMessage(QWidget *, uint32_t message, uint32_t caption) {
  // Message 0 only beeps. A caption of 0 gives an empty title.
  if (message == 0) {
    Beep();
    return;
  }
  std::string text = GetResourceString(message);
  std::string title = caption ? GetResourceString(caption) : "";
  plat::Notifier().MessageBox(title, text, plat::Buttons::Ok, plat::Icon::Warning);
}

PaneHost &DefaultPaneHost() {
  // One function-local static instance serves every pane without a host of its own, built on first
  // use.
  static PaneHost host;
  return host;
}

// Byte 0x01 shows as kCaretNotation + 1, and bytes 0x80 to 0x9F all show kC1Mark. From 0xA0 up, a
// byte shows as the Latin-1 character of the same code.
ShownGlyph ShownChar(uint8_t byte) {
  if (byte < 0x20)
    return {QChar(char16_t(kCaretNotation + byte)), true};
  if (byte == kDelete)
    return {QChar(kDeleteLetter), true};
  if (byte > kDelete && byte <= kLastC1)
    return {QChar(kC1Mark), true};
  return {QChar(char16_t(byte)), false};
}

// Latin-1 maps each byte to the character of the same code, so TextToBytes can turn the text back
// into the same bytes.
QString BytesToText(const std::string &bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

std::optional<std::string> TextToBytes(const QString &text) {
  std::string bytes;
  bytes.reserve(size_t(text.size()));
  for (QChar character : text) {
    // One character above 0xFF has no byte, and the whole conversion fails.
    if (character.unicode() > 0xFF)
      return std::nullopt;
    bytes += char(character.unicode());
  }
  return bytes;
}

cTextWidget::cTextWidget(cTextDisplay &model, PaneHost &host, QWidget *parent)
    : QAbstractScrollArea(parent), model_(&model), host_(host) {
  model_->SetEvents(this);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  // A primary screen one bit deep switches painting to monochrome.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    monochrome_ = screen->depth() == 1;
  // The horizontal range stays fixed; only its page step and value follow the model.
  horizontalScrollBar()->setRange(0, kMaxHColumn);
  int flash = QApplication::cursorFlashTime();
  // The caret toggles twice per flash period. A reported flash time of 0 gives interval 0, which
  // RestartCaret never starts, so the caret stays shown.
  caretBlink_.setInterval(flash > 0 ? flash / 2 : 0);
  connect(&caretBlink_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    viewport()->update(CaretRect());
  });
  autoScroll_.setInterval(kAutoScrollMs);
  // While dragging, each tick moves toward the mouse's current place, which may lie outside the
  // viewport, so the model can scroll.
  connect(&autoScroll_, &QTimer::timeout, this, [this] { AutoScrollTick(viewport()->mapFromGlobal(QCursor::pos())); });
  SetPaneFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // With no chosen colours, all four come from the palette.
  SetColors(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

void cTextWidget::SetModel(cTextDisplay &model) {
  // The old model is detached only if it still reports to this widget. The new one is then told
  // the focus, cell size and viewport size before the bars sync.
  if (model_->Events() == this)
    model_->SetEvents(nullptr);
  model_ = &model;
  model_->SetEvents(this);
  model_->SetFocused(hasFocus());
  model_->SetCellSize(cellWidth_, cellHeight_);
  model_->Resize(viewport()->width(), viewport()->height());
  SyncScrollBars();
  viewport()->update();
}

cTextWidget::~cTextWidget() {
  autoScroll_.stop();
  // Events are cleared only if the model still routes them here, so another widget's registration
  // survives.
  if (model_->Events() == this)
    model_->SetEvents(nullptr);
}

void cTextWidget::SetPaneFont(const QFont &font) {
  font_ = font;
  font_.setKerning(false);
  font_.setStyleStrategy(QFont::PreferDefault);
  rawFont_ = QRawFont::fromFont(font_);
  QFontMetrics metrics(font_);
  // The advance of four letters divided by 4 averages out a fractional advance: a total of 33
  // gives 8.
  cellWidth_ = metrics.horizontalAdvance(QStringLiteral("AAAA")) / 4;
  cellHeight_ = metrics.height();
  ascent_ = metrics.ascent();
  // The model learns the new cell before resizing, so its pixel mapping and visible range are
  // current when the bars sync.
  model_->SetCellSize(cellWidth_, cellHeight_);
  model_->Resize(viewport()->width(), viewport()->height());
  SyncScrollBars();
  viewport()->update();
}

void cTextWidget::SetColors(std::optional<uint32_t> foreground, std::optional<uint32_t> background,
                            std::optional<uint32_t> selectionFg, std::optional<uint32_t> selectionBg) {
  chosen_[0] = foreground;
  chosen_[1] = background;
  chosen_[2] = selectionFg;
  chosen_[3] = selectionBg;
  ApplyPaletteColors();
}

void cTextWidget::ApplyPaletteColors() {
  colors_.foreground = chosen_[0].value_or(FromQColor(palette().color(QPalette::Text)));
  colors_.background = chosen_[1].value_or(FromQColor(palette().color(QPalette::Base)));
  // Unset selection colours swap the foreground and background, so the selection shows inverse.
  colors_.selectionFg = chosen_[2].value_or(colors_.background);
  colors_.selectionBg = chosen_[3].value_or(colors_.foreground);
  viewport()->update();
}

void cTextWidget::SetMonochrome(bool monochrome) {
  monochrome_ = monochrome;
  viewport()->update();
}

void cTextWidget::changeEvent(QEvent *event) {
  // A palette change reapplies only the defaults; chosen colours stay.
  if (event->type() == QEvent::PaletteChange)
    ApplyPaletteColors();
  QAbstractScrollArea::changeEvent(event);
}

void cTextWidget::AddColorRange(TextPos from, TextPos to, uint32_t background, uint32_t foreground, bool repaint) {
  // A position with a negative line, or an empty range, is ignored.
  if (PosLine(from) < 0 || PosLine(to) < 0 || from == to)
    return;
  if (!ranges_)
    ranges_ = std::make_unique<cRangeTree>();
  // The repaint happens only when the tree reports the insert took.
  if (ranges_->Insert(from, to, std::make_unique<cColorPair>(background, foreground)) && repaint)
    InvalidateRange(from, to);
}

void cTextWidget::AssignColorRange(TextPos from, TextPos to, uint32_t background, uint32_t foreground, bool repaint) {
  if (PosLine(from) < 0 || PosLine(to) < 0 || from == to)
    return;
  if (!ranges_)
    ranges_ = std::make_unique<cRangeTree>();
  // Unlike AddColorRange, the repaint here does not depend on the tree's result.
  ranges_->Assign(from, to, std::make_unique<cColorPair>(background, foreground));
  if (repaint)
    InvalidateRange(from, to);
}

void cTextWidget::RemoveColorRange(TextPos pos, bool repaint) {
  if (!ranges_)
    return;
  // The span is looked up before removal; its upper bound gives the end to repaint.
  cRangeTree::Span span = ranges_->Find(pos);
  if (!span.data)
    return;
  ranges_->Remove(pos);
  if (repaint)
    InvalidateRange(pos, span.upper);
}

void cTextWidget::ClearColorRanges(bool repaint) {
  if (ranges_ && repaint) {
    // Walks the spans from position 0 to kEnd, each lookup starting at the previous span's upper
    // bound, and repaints only the spans that carry colours.
    for (uint32_t at = 0;;) {
      cRangeTree::Span span = ranges_->Find(at);
      if (span.data)
        InvalidateRange(span.lower, span.upper);
      if (span.upper == cRangeTree::kEnd)
        break;
      at = span.upper;
    }
  }
  // The whole tree is dropped; the next add or assign makes a new one.
  ranges_.reset();
}

void cTextWidget::ShiftColorRanges(int32_t lines) {
  if (ranges_)
    ranges_->Shift(lines * int32_t(MakePos(1, 0)));
}

// Turns a text range into at most three viewport rectangles: the rest of the first row, a
// full-width block for the rows between, and the start of the last row. A range on one row gives
// one rectangle.
std::vector<QRect> cTextWidget::RangeRects(TextPos from, TextPos to) const {
  std::vector<QRect> rects;
  DisplayPos first = model_->FirstVisible(), last = model_->LastVisible();
  DisplayPos start = model_->OffsetToDisplayColumn(from, 0, 1);
  // An end of kNoPos or on a negative line means up to the last visible position.
  DisplayPos end = to == kNoPos || PosLine(to) < 0 ? last : model_->OffsetToDisplayColumn(to, 0, 1);
  int32_t startLine = DisplayLine(start), endLine = DisplayLine(end);
  int32_t firstLine = DisplayLine(first), lastLine = DisplayLine(last);
  // The range is off screen when it ends above the first visible line or starts at or below the
  // last.
  if (endLine < firstLine || startLine >= lastLine)
    return rects;
  int32_t startColumn = DisplayColumn(start), endColumn = DisplayColumn(end);
  // A start above the view is clamped to column 1 of the first visible line.
  if (startLine < firstLine) {
    startLine = firstLine;
    startColumn = 1;
  }
  const bool clippedEnd = to == kNoPos || PosLine(to) < 0 || endLine >= lastLine;
  if (endLine >= lastLine) {
    endLine = lastLine;
    endColumn = 1;
  }
  int width = viewport()->width();
  // An end past its line's end names text an edit took away, whose cells
  // are no longer known from the line: the row is drawn to its edge.
  const bool toRowEdge = !clippedEnd && PosColumn(to) > model_->LineLength(PosLine(to));
  auto endX = [&] {
    if (toRowEdge)
      return width;
    // Column 1 maps straight to x 0; other columns go through the model's pixel mapping.
    return endColumn <= 1 ? 0 : model_->PixelOf(MakeDisplayPos(endLine, endColumn)).x;
  };
  int top = model_->PixelOf(MakeDisplayPos(startLine, 1)).y;
  int startX = startColumn <= 1 ? 0 : model_->PixelOf(MakeDisplayPos(startLine, startColumn)).x;
  if (startLine == endLine) {
    rects.emplace_back(startX, top, std::max(endX() - startX, 0), cellHeight_);
  } else {
    rects.emplace_back(startX, top, std::max(width - startX, 0), cellHeight_);
    rects.emplace_back(0, top + cellHeight_, width, (endLine - startLine - 1) * cellHeight_);
    rects.emplace_back(0, top + (endLine - startLine) * cellHeight_, endX(), cellHeight_);
  }
  return rects;
}

void cTextWidget::InvalidateRange(TextPos from, TextPos to) {
  for (const QRect &rect : RangeRects(from, to))
    if (!rect.isEmpty())
      viewport()->update(rect);
}

void cTextWidget::SetCaretShape(bool thin, bool grey) {
  // The old caret area is repainted before the shape changes, since a thin caret would not cover a
  // wide one's cells.
  viewport()->update(CaretRect());
  thinCaret_ = thin;
  greyCaret_ = grey;
  RestartCaret();
}

void cTextWidget::SetCaretHidden(bool hidden) {
  caretHidden_ = hidden;
  RestartCaret();
}

QRect cTextWidget::CaretRect() const {
  PixelPoint at = model_->PixelOf(model_->OffsetToDisplayColumn(model_->GetCursor(), 0, 1));
  return QRect(at.x, at.y, thinCaret_ ? kThinCaretWidth : cellWidth_, cellHeight_);
}

void cTextWidget::RestartCaret() {
  caretOn_ = true;
  // caretOn_ is set first, so a moved caret appears at once. The blink runs only with focus and a
  // non-zero interval.
  if (hasFocus() && caretBlink_.interval() > 0)
    caretBlink_.start();
  // Its old place is drawn again without it.
  viewport()->update(shownCaret_);
  // The rectangle is kept so the next restart can erase this place.
  shownCaret_ = CaretRect();
  viewport()->update(shownCaret_);
}

void cTextWidget::AutoScrollTick(QPoint point) {
  DisplayPos target = model_->AutoScrollTarget({point.x(), point.y()});
  // The model picks the target from a point that may lie outside the viewport, and the selection
  // extends to it.
  model_->SetCursor(model_->DisplayColumnToOffset(target, false));
  model_->ExtendSelection();
}

void cTextWidget::UpdateScrollRange() { SyncScrollBars(); }

void cTextWidget::SyncScrollBars() {
  // The flag is set while the bars change, so scrollContentsBy, which those changes trigger, does
  // not scroll the model back.
  syncing_ = true;
  int32_t first = DisplayLine(model_->FirstVisible());
  // With ownVerticalBar_ set, the vertical bar is left alone and only the horizontal bar is driven
  // here.
  if (!ownVerticalBar_) {
    verticalScrollBar()->setRange(1, std::max(model_->LineCount(), kMinScrollLines));
    verticalScrollBar()->setPageStep(std::max(DisplayLine(model_->LastVisible()) - first, 1));
    verticalScrollBar()->setValue(first);
  }
  horizontalScrollBar()->setPageStep(
      std::max(DisplayColumn(model_->LastVisible()) - DisplayColumn(model_->FirstVisible()), 1));
  horizontalScrollBar()->setValue(DisplayColumn(model_->FirstVisible()));
  syncing_ = false;
}

void cTextWidget::scrollContentsBy(int, int) {
  if (syncing_)
    return;
  // Only a bar whose value differs from the model's first visible position makes the model scroll,
  // with that value as the thumb-track target.
  if (!ownVerticalBar_ && verticalScrollBar()->value() != DisplayLine(model_->FirstVisible()))
    model_->VScroll(ScrollCode::ThumbTrack, verticalScrollBar()->value());
  if (horizontalScrollBar()->value() != DisplayColumn(model_->FirstVisible()))
    model_->HScroll(ScrollCode::ThumbTrack, horizontalScrollBar()->value());
}

void cTextWidget::Repaint(TextPos from, TextPos to) { InvalidateRange(from, to); }

// After the model scrolls, the bars follow and the whole viewport is drawn again.
void cTextWidget::Scrolled(int32_t, int32_t, bool) {
  SyncScrollBars();
  viewport()->update();
}

void cTextWidget::CaretShown(DisplayPos caret) {
  // The host learns the caret's display position before the caret is redrawn there.
  host_.CaretStatus(this, true, caret);
  RestartCaret();
}

void cTextWidget::ScrollRangeChanged(int32_t) { SyncScrollBars(); }

void cTextWidget::ShowMessage(uint32_t message, uint32_t caption) { host_.ShowMessage(this, message, caption); }

void cTextWidget::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  // The model is told the viewport's size after the base class has resized the viewport.
  model_->Resize(viewport()->width(), viewport()->height());
  SyncScrollBars();
}

void cTextWidget::paintEvent(QPaintEvent *event) {
  QPainter painter(viewport());
  QRect rect = event->rect();
  // The background is filled first, so PaintLine fills only the segments whose background differs.
  painter.fillRect(rect, ToQColor(colors_.background));
  painter.setFont(font_);
  DisplayPos origin = model_->FirstVisible();
  // A glyph may reach into the row above or below its own (an underscore,
  // an accent): those rows are drawn too, within the rectangle, or a repaint
  // of this row alone would wipe their part of it.
  int32_t firstLine = std::max(FloorDiv(rect.top(), cellHeight_) + DisplayLine(origin) - 1, 1);
  int32_t lastLine = std::max(FloorDiv(rect.bottom(), cellHeight_) + DisplayLine(origin) + 1, 1);
  // Columns are counted from the left margin; a rectangle left of the margin floors negative and
  // is clamped to column 1.
  int32_t firstColumn = std::max(FloorDiv(rect.left() - LeftMargin(), cellWidth_) + DisplayColumn(origin), 1);
  int32_t lastColumn = std::max(FloorDiv(rect.right() - LeftMargin(), cellWidth_) + DisplayColumn(origin), 1);
  int32_t lineCount = model_->LineCount();
  // Lines past the model's count are skipped, and the background fill covers them.
  for (int32_t line = firstLine; line <= lastLine && line <= lineCount; ++line)
    PaintLine(painter, line, firstColumn, lastColumn);
  if (CaretDrawn() && rect.intersects(CaretRect())) {
    // The caret is XORed with white, which inverts the cells under it. The grey caret inverts only
    // alternate pixels through the dense pattern.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QColor invert = Qt::white;
    painter.fillRect(CaretRect(), greyCaret_ ? QBrush(invert, Qt::Dense4Pattern) : QBrush(invert));
  }
}

void cTextWidget::PaintLine(QPainter &painter, int32_t displayLine, int32_t firstColumn, int32_t lastColumn) {
  // Display lines count from 1 and model lines from 0.
  int32_t line = displayLine - 1;
  std::vector<PaintSegment> segments =
      LineSegments(*model_, line, firstColumn, lastColumn + 1,
                   model_->TextColors() ? model_->TextColors() : ranges_.get(), colors_, monochrome_);
  if (segments.empty())
    return;
  std::string text = LineBytes(*model_, line);
  int y = model_->PixelOf(MakeDisplayPos(displayLine, 1)).y;
  for (const PaintSegment &segment : segments) {
    int from = segment.displayFrom == 1 ? 0 : model_->PixelOf(MakeDisplayPos(displayLine, segment.displayFrom)).x;
    int to = model_->PixelOf(MakeDisplayPos(displayLine, segment.displayTo)).x;
    // Default backgrounds are not filled again here, since paintEvent already filled them.
    if (segment.background != colors_.background)
      painter.fillRect(from, y, to - from, cellHeight_, ToQColor(segment.background));
    DrawBytes(painter, text, segment, y, ToQColor(segment.foreground), ToQColor(segment.background));
  }
}

void cTextWidget::DrawBytes(QPainter &painter, const std::string &text, const PaintSegment &segment, int y,
                            QColor color, QColor inverse) {
  QVector<quint32> glyphs;
  QVector<QPointF> positions;
  painter.setPen(color);
  int32_t column = segment.displayFrom;
  int tab = TabSize();
  // The loop stops at the segment's end or the line's length, whichever comes first.
  for (uint32_t at = segment.byteFrom; at < segment.byteTo && at < text.size(); ++at) {
    uint8_t byte = uint8_t(text[at]);
    if (byte == '\t') {
      // Tab stops fall every TabSize columns from column 1: with tab 8, column 3 moves to column
      // 9.
      column += tab - (column - 1) % tab;
      continue;
    }
    // Every character at its own cell: the font's advances are fractional
    // and a run drawn whole would drift off the grid.
    int x = model_->PixelOf(MakeDisplayPos(1, column)).x;
    ++column;
    // A space advances the column but draws nothing over the filled background.
    if (byte == ' ')
      continue;
    auto [shown, mark] = ShownChar(byte);
    if (mark) {
      // A marked byte is drawn inverse: its cell is filled in the text colour and the letter is
      // drawn in the background colour, then the pen is restored.
      painter.fillRect(x, y, cellWidth_, cellHeight_, color);
      painter.setPen(inverse);
      painter.drawText(QPointF(x, y + ascent_), QString(shown));
      painter.setPen(color);
      continue;
    }
    quint32 glyph = 0;
    // Glyph 0 means the raw font is invalid or lacks the character. Such characters are drawn as
    // text, which lets the font fall back.
    if (rawFont_.isValid()) {
      int count = 1;
      rawFont_.glyphIndexesForChars(&shown, 1, &glyph, &count);
    }
    if (glyph != 0) {
      glyphs.push_back(glyph);
      positions.push_back(QPointF(x, y + ascent_));
    } else {
      painter.drawText(QPointF(x, y + ascent_), QString(shown));
    }
  }
  if (glyphs.isEmpty())
    return;
  QGlyphRun run;
  run.setRawFont(rawFont_);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  // Each collected glyph carries its own position, so the run is drawn from the origin.
  painter.drawGlyphRun(QPointF(0, 0), run);
}

TextPos cTextWidget::PositionAt(QPoint point) const {
  // The point is mapped to a display position, then to a text offset.
  DisplayPos at = model_->DisplayPosAt({point.x(), point.y()});
  return model_->DisplayColumnToOffset(at, false);
}

// The base widget takes no typed keys or committed text; subclasses override KeyTyped and
// TextCommitted.
bool cTextWidget::KeyTyped(QKeyEvent *) { return false; }

void cTextWidget::TextCommitted(const QString &) {}

void cTextWidget::inputMethodEvent(QInputMethodEvent *event) {
  if (!event->commitString().isEmpty())
    TextCommitted(event->commitString());
  event->accept();
}

void cTextWidget::keyPressEvent(QKeyEvent *event) {
  Qt::KeyboardModifiers held = event->modifiers();
  // A caret key with Alt is left unhandled. Shift and Ctrl reach the model as modifier bits.
  if (std::optional<Key> key = CaretKey(event->key()); key && !(held & Qt::AltModifier)) {
    uint8_t modifiers = kNoModifier;
    if (held & Qt::ShiftModifier)
      modifiers |= kShift;
    if (held & Qt::ControlModifier)
      modifiers |= kCtrl;
    // Only a key the model reports as handled is accepted here; others go on to KeyTyped.
    if (model_->KeyDown(*key, modifiers)) {
      event->accept();
      return;
    }
  }
  // Tab and Backtab stop here, or the window around would move the focus.
  if (KeyTyped(event) || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    event->accept();
    return;
  }
  // An ignored key event goes on to the parent widget.
  event->ignore();
}

void cTextWidget::mousePressEvent(QMouseEvent *event) {
  // captured_ blocks another press until the release. Other buttons go to the base class.
  if (event->button() != Qt::LeftButton || captured_) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  TextPos before = model_->GetCursor();
  TextPos at = PositionAt(event->position().toPoint());
  // Shift-click extends an existing selection to the click, or selects from the old caret to it.
  // If the model refuses that selection, the caret just moves.
  if (event->modifiers() & Qt::ShiftModifier) {
    if (model_->HasSelection()) {
      model_->SetCursor(at);
      model_->ExtendSelection();
    } else if (!model_->SetSelection(before, at)) {
      model_->SetCursor(at);
    }
  } else {
    model_->SetCursor(at);
    model_->ClearSelection();
  }
  // Drag selection runs only where the model allows selection. The timer then keeps extending it
  // even after the mouse leaves the view.
  if (model_->SelectionAllowed()) {
    model_->ExtendSelection();
    autoScroll_.start();
  }
  captured_ = true;
}

void cTextWidget::mouseMoveEvent(QMouseEvent *event) {
  if (!autoScroll_.isActive())
    return;
  QPoint point = event->position().toPoint();
  DisplayPos at = model_->DisplayPosAt({point.x(), point.y()});
  DisplayPos first = model_->FirstVisible(), last = model_->LastVisible();
  // Inside the visible cells a move sets the caret directly; outside them the auto-scroll timer
  // does the work.
  if (DisplayLine(at) >= DisplayLine(first) && DisplayLine(at) < DisplayLine(last) &&
      DisplayColumn(at) >= DisplayColumn(first) && DisplayColumn(at) < DisplayColumn(last)) {
    model_->SetCursor(model_->DisplayColumnToOffset(at, false));
    model_->ExtendSelection();
  }
}

void cTextWidget::mouseReleaseEvent(QMouseEvent *event) {
  // The release is ignored unless a left press or double-click captured the mouse.
  if (event->button() != Qt::LeftButton || !captured_)
    return;
  autoScroll_.stop();
  captured_ = false;
  // The caret starts blinking again at its final place.
  RestartCaret();
}

void cTextWidget::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton || captured_)
    return;
  TextPos at = PositionAt(event->position().toPoint());
  TextPos start = 0, end = 0;
  // A double-click selects the model's word at the point, or just moves the caret when there is
  // none.
  if (model_->WordRangeAt(at, start, end))
    model_->SetSelection(start, end);
  else
    model_->SetCursor(at);
  // The double-click also captures, so the release that follows is matched.
  captured_ = true;
}

void cTextWidget::focusInEvent(QFocusEvent *event) {
  model_->SetFocused(true);
  host_.CaretStatus(this, true, model_->OffsetToDisplayColumn(model_->GetCursor(), 0, 1));
  RestartCaret();
  QAbstractScrollArea::focusInEvent(event);
}

void cTextWidget::focusOutEvent(QFocusEvent *event) {
  model_->SetFocused(false);
  // Without focus the caret neither blinks nor shows.
  caretBlink_.stop();
  caretOn_ = false;
  viewport()->update(CaretRect());
  // The selection survives losing focus only when keepSelection_ is set.
  if (!keepSelection_)
    model_->ClearSelection();
  // The host hears that the caret has gone, with position 0.
  host_.CaretStatus(this, false, 0);
  QAbstractScrollArea::focusOutEvent(event);
}

namespace {
bool IsPlainF1(const QEvent &event) {
  if (event.type() != QEvent::ShortcutOverride && event.type() != QEvent::KeyPress)
    return false;
  const auto &key = static_cast<const QKeyEvent &>(event);
  return key.key() == Qt::Key_F1 && key.modifiers() == Qt::NoModifier;
}
} // namespace

bool cTextWidget::event(QEvent *event) {
  // With a help handler set, plain F1 is claimed at ShortcutOverride so no shortcut takes it. The
  // handler runs on the KeyPress only.
  if (helpKey_ && IsPlainF1(*event)) {
    event->accept();
    if (event->type() == QEvent::KeyPress)
      helpKey_();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

// Returning false keeps Tab from moving the focus out of the pane.
bool cTextWidget::focusNextPrevChild(bool) { return false; }

QVariant cTextWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
  case Qt::ImEnabled: return true;
  // Input methods place their window at the caret's cell.
  case Qt::ImCursorRectangle: return CaretRect();
  case Qt::ImFont: return font_;
  default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

} // namespace tsw::gui
