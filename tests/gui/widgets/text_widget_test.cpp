/*
 * Exercises the text pane widget over an in-memory document. PaneTest puts the pane beside a line
 * edit in a shown window so that focus can move away, and it feeds text through the viewer, which
 * the pane draws and reports to a recording host. Tests cover cell metrics, caret messages on
 * focus changes, key and mouse caret moves, drag auto-scroll, repaint rectangles, the painted
 * picture, colour ranges, the byte-to-character mapping, caret blink and scroll bars.
 * BlinkingPaneTest shortens the application's cursor flash time before the pane is made and
 * restores it afterwards.
 */
#include "gui/widgets/text_widget.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "gui/document/text_viewer.h"
#include "gui/pane_fixture.h"
#include "gui/qt_fixture.h"
#include "gui_document/model_fixture.h"

namespace tsw::gui {
namespace {

using testing::FakeCharRules;
using tsw::testing::RecordingPaneHost;

// Values are laid out 0xBBGGRR: kRed, 0x0000FF, reads back as QColor(255, 0, 0) and kBlue as
// QColor(0, 0, 255).
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x00FF00;

// A pane over a document in memory, in a window of its own with a second
// focusable widget beside it.
class PaneTest : public tsw::testing::QtSuite {
protected:
  void SetUp() override {
    SetTabSize(3);
    auto *layout = new QVBoxLayout(&window);
    pane = new cTextWidget(view, host);
    other = new QLineEdit();
    layout->addWidget(pane);
    layout->addWidget(other);
    window.resize(400, 300);
    window.show();
    // The pictures grabbed and the viewport width read later depend on the window having been laid
    // out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The picture test reads back white cells, blue selected cells and a black control mark from
    // these colours.
    pane->SetColors(kBlack, kWhite, kWhite, kBlue);
  }
  // Replaces the whole document, then puts the caret at 0 and drops any selection, so each test
  // starts from the top.
  void SetText(const std::string &text) {
    view.ReplaceRange(0, view.GetEndPosition(), text);
    view.SetCursor(0);
    view.ClearSelection();
  }
  void FocusPane() {
    // hasFocus is true only in the active window, so the window is activated before the pane takes
    // focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(pane->hasFocus());
  }
  int Cell() const { return pane->CellSize().width(); }
  int Row() const { return pane->CellSize().height(); }
  int Margin() const { return pane->LeftMargin(); }

  UndoPool pool;
  FakeCharRules rules;
  cBufLine doc{256, MakeMemoryStore(), &pool, nullptr};
  cTextViewer view{doc, rules};
  RecordingPaneHost host;
  QWidget window;
  cTextWidget *pane = nullptr;
  QLineEdit *other = nullptr;
};

TEST_F(PaneTest, CellIsAQuarterOfFourCapitalsTruncated) {
  QFontMetrics metrics(pane->PaneFont());
  // Integer division: the cell is the advance of four capitals divided by four and truncated, and
  // the margin is half a cell, also truncated.
  EXPECT_EQ(Cell(), metrics.horizontalAdvance("AAAA") / 4);
  EXPECT_EQ(Row(), metrics.height());
  EXPECT_EQ(Margin(), Cell() / 2);
}

TEST_F(PaneTest, FocusGainedAndLostTellTheStatusBar) {
  SetText("abc\ndef");
  other->setFocus();
  QApplication::processEvents();
  // Drops what moving focus to the line edit sent, so only later messages are checked.
  host.carets.clear();
  view.SetCursor(MakePos(1, 2));
  EXPECT_TRUE(host.carets.empty()) << "an unfocused pane sends nothing";
  FocusPane();
  using M = RecordingPaneHost::CaretMessage;
  ASSERT_FALSE(host.carets.empty());
  EXPECT_EQ(host.carets.back(), (M{pane, true, MakeDisplayPos(2, 3)}));
  view.SetCursor(MakePos(0, 1));
  EXPECT_EQ(host.carets.back(), (M{pane, true, MakeDisplayPos(1, 2)}));
  EXPECT_TRUE(pane->CaretDrawn());
  other->setFocus();
  QApplication::processEvents();
  // Focus loss sends false with position 0. After it, caret moves send nothing.
  EXPECT_EQ(host.carets.back(), (M{pane, false, 0}));
  EXPECT_FALSE(pane->CaretDrawn());
  size_t sent = host.carets.size();
  view.SetCursor(MakePos(1, 0));
  EXPECT_EQ(host.carets.size(), sent);
}

TEST_F(PaneTest, FocusLossClearsTheSelectionUnlessKept) {
  SetText("abcdef");
  FocusPane();
  view.SetSelection(MakePos(0, 1), MakePos(0, 4));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(view.HasSelection());
  // With this flag set, the same focus loss keeps the selection.
  pane->SetKeepSelectionOnFocusLoss(true);
  FocusPane();
  view.SetSelection(MakePos(0, 1), MakePos(0, 4));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(view.HasSelection());
}

TEST_F(PaneTest, TabStaysInThePane) {
  SetText("abc");
  FocusPane();
  // Tab and Shift+Tab are handled by the pane rather than moving focus to the line edit.
  QTest::keyClick(pane, Qt::Key_Tab);
  EXPECT_TRUE(pane->hasFocus());
  QTest::keyClick(pane, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(pane->hasFocus());
}

TEST_F(PaneTest, CaretKeysMoveAndExtendFromTheCaretBeforeTheKey) {
  SetText("abc def\nxyz");
  FocusPane();
  struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TextPos caret;
    TextPos selStart, selEnd; // equal: no selection
  };
  for (KeyCase k : std::vector<KeyCase>{{Qt::Key_Right, Qt::NoModifier, MakePos(0, 1), 0, 0},
                                        {Qt::Key_Right, Qt::ControlModifier, MakePos(0, 4), 0, 0},
                                        {Qt::Key_End, Qt::ShiftModifier, MakePos(0, 7), MakePos(0, 4), MakePos(0, 7)},
                                        {Qt::Key_Down, Qt::ShiftModifier, MakePos(1, 3), MakePos(0, 4), MakePos(1, 3)},
                                        {Qt::Key_Home, Qt::ControlModifier, 0, 0, 0},
                                        {Qt::Key_End, Qt::ControlModifier, MakePos(1, 3), 0, 0}}) {
    QTest::keyClick(pane, k.key, k.modifiers);
    EXPECT_EQ(view.GetCursor(), k.caret) << k.key;
    EXPECT_EQ(view.HasSelection(), k.selStart != k.selEnd) << k.key;
    if (view.HasSelection()) {
      EXPECT_EQ(view.SelectionStart(), k.selStart) << k.key;
      EXPECT_EQ(view.SelectionEnd(), k.selEnd) << k.key;
    }
  }
}

TEST_F(PaneTest, ClickRoundsToTheNearerCharacterBoundary) {
  SetText("abcdefgh\nsecond line");
  struct ClickCase {
    int x, y;
    TextPos caret;
  };
  // From half a cell (truncated) before a boundary the click reaches it.
  int toBoundary = Cell() / 2;
  for (ClickCase c : std::vector<ClickCase>{{Margin() + 3 * Cell() - toBoundary - 1, 1, MakePos(0, 2)},
                                            {Margin() + 3 * Cell() - toBoundary, 1, MakePos(0, 3)},
                                            {0, 1, 0},
                                            {Margin() + 100 * Cell(), Row() + 1, MakePos(1, 11)},
                                            {Margin() + Cell(), 50 * Row(), MakePos(1, 11)}}) {
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, c.y));
    EXPECT_EQ(view.GetCursor(), c.caret) << c.x << "," << c.y;
    EXPECT_TRUE(pane->hasFocus());
    EXPECT_FALSE(pane->AutoScrolling());
  }
  // Shift extends from the caret the click left.
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(Margin() + 4 * Cell(), 1));
  EXPECT_EQ(view.SelectionStart(), MakePos(0, 4));
  EXPECT_EQ(view.SelectionEnd(), MakePos(1, 11));
}

TEST_F(PaneTest, DragSelectsAndItsAutoScrollTickClampsTheLine) {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "line " + std::to_string(i) + "\n";
  SetText(text);
  QTest::mousePress(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(Margin(), 1));
  // The press starts auto-scrolling. Its ticks are then driven by hand through AutoScrollTick
  // rather than by waiting.
  EXPECT_TRUE(pane->AutoScrolling());
  // Display lines count from one, so a document line equal to last is the line just below the last
  // visible one.
  int32_t last = DisplayLine(view.LastVisible());
  // Far below the pane: one line past the visible ones at most.
  pane->AutoScrollTick(QPoint(Margin(), 100 * Row()));
  EXPECT_EQ(PosLine(view.GetCursor()), last);
  EXPECT_EQ(view.Anchor(), 0u);
  EXPECT_GT(DisplayLine(view.FirstVisible()), 1);
  // The scroll bar's value follows the first visible display line.
  EXPECT_EQ(pane->verticalScrollBar()->value(), DisplayLine(view.FirstVisible()));
  // Far above: three lines above the first visible one at most.
  int32_t first = DisplayLine(view.FirstVisible());
  pane->AutoScrollTick(QPoint(Margin(), -100 * Row()));
  EXPECT_EQ(PosLine(view.GetCursor()), std::max(first - 3, 1) - 1);
  QTest::mouseRelease(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(Margin(), 1));
  EXPECT_FALSE(pane->AutoScrolling());
  EXPECT_TRUE(view.HasSelection());
}

TEST_F(PaneTest, DoubleClickSelectsTheWord) {
  SetText("int count = 1;");
  // Column 5 lies inside "count", which runs from column 4 up to, but not including, column 9.
  QTest::mouseDClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(Margin() + 5 * Cell(), 1));
  EXPECT_EQ(view.SelectionStart(), MakePos(0, 4));
  EXPECT_EQ(view.SelectionEnd(), MakePos(0, 9));
}

TEST_F(PaneTest, InvalidateRangeGivesOneOrThreeRectangles) {
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += "0123456789\n";
  SetText(text);
  // Rectangles that reach the right side take the viewport's full width.
  int width = pane->viewport()->width();
  // These are the left edges of columns 2 and 5, past the margin.
  int x3 = Margin() + 2 * Cell(), x6 = Margin() + 5 * Cell();
  int32_t lastLine = DisplayLine(view.LastVisible());
  struct RectCase {
    const char *name;
    TextPos from, to;
    std::vector<QRect> rects;
  };
  // A range over several lines gives a partial first line, one block for the lines between and a
  // partial last line. A start at column 0 widens to x = 0 to take the margin. With kNoPos as the
  // end, the last rectangle sits on the last visible line with zero width. A range wholly past the
  // visible lines gives none.
  for (const RectCase &c :
       std::vector<RectCase>{{"one line", MakePos(1, 2), MakePos(1, 5), {QRect(x3, Row(), x6 - x3, Row())}},
                             {"from column 1 takes the margin", MakePos(0, 0), MakePos(0, 5), {QRect(0, 0, x6, Row())}},
                             {"three lines",
                              MakePos(1, 2),
                              MakePos(4, 5),
                              {QRect(x3, Row(), width - x3, Row()), QRect(0, 2 * Row(), width, 2 * Row()),
                               QRect(0, 4 * Row(), x6, Row())}},
                             {"to the end of the pane",
                              MakePos(2, 0),
                              kNoPos,
                              {QRect(0, 2 * Row(), width, Row()), QRect(0, 3 * Row(), width, (lastLine - 4) * Row()),
                               QRect(0, (lastLine - 1) * Row(), 0, Row())}},
                             {"below the pane", MakePos(90, 0), MakePos(91, 0), {}}}) {
    EXPECT_EQ(pane->RangeRects(c.from, c.to), c.rects) << c.name;
  }
  view.VScroll(ScrollCode::ThumbPosition, 3);
  EXPECT_EQ(pane->RangeRects(MakePos(0, 2), MakePos(3, 1)),
            (std::vector<QRect>{QRect(0, 0, width, Row()), QRect(0, Row(), width, 0),
                                QRect(0, Row(), Margin() + Cell(), Row())}))
      << "a start above the pane is clipped to its first line";
}

// The colour of the middle of a cell of the pane's picture.
// The letters sampled have no descenders: the bottom row is background.
QColor CellColor(const QImage &image, const cTextWidget &pane, int32_t line, int32_t column) {
  int x = pane.LeftMargin() + column * pane.CellSize().width() + 1;
  int y = line * pane.CellSize().height() + pane.CellSize().height() - 1;
  return image.pixelColor(x, y);
}

TEST_F(PaneTest, PictureShowsRangesSelectionAndTheCellGrid) {
  SetText("ab  cdef\n         M\n\x01");
  pane->AddColorRange(MakePos(0, 1), MakePos(0, 2), kRed, kGreen, true);
  pane->AddColorRange(MakePos(0, 4), MakePos(0, 5), kRed, kGreen, true);
  view.SetSelection(MakePos(0, 3), MakePos(0, 6));
  pane->SetKeepSelectionOnFocusLoss(true);
  other->setFocus(); // no caret in the picture
  QImage image = pane->viewport()->grab().toImage();
  // Column 1 (byte 1): the range's background; byte 4: a breakpoint cell
  // inside the selection takes the selection's colours.
  EXPECT_EQ(CellColor(image, *pane, 0, 1), QColor(255, 0, 0));
  EXPECT_EQ(CellColor(image, *pane, 0, 4), QColor(0, 0, 255));
  // Column 3 is a selected space, column 6 is just past the selection's end, and column 0 is
  // outside every range.
  EXPECT_EQ(CellColor(image, *pane, 0, 3), QColor(0, 0, 255));
  EXPECT_EQ(CellColor(image, *pane, 0, 6), QColor(255, 255, 255));
  EXPECT_EQ(CellColor(image, *pane, 0, 0), QColor(255, 255, 255));
  // A control byte is a mark drawn inverse: its cell in the text colour.
  EXPECT_EQ(CellColor(image, *pane, 2, 0), QColor(0, 0, 0));
  // The glyph of byte n stands in the cell at margin + n cells.
  int y0 = Row(), y1 = 2 * Row();
  int inkLeft = image.width(), inkRight = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != QColor(255, 255, 255)) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
      }
  EXPECT_GE(inkLeft, Margin() + 9 * Cell());
  EXPECT_LT(inkRight, Margin() + 10 * Cell());
}

// The pixels where two pictures of the same size differ.
std::vector<QPoint> Differences(const QImage &a, const QImage &b) {
  // Reads b at each point of a, so b must be at least as large as a.
  std::vector<QPoint> at;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        at.emplace_back(x, y);
  return at;
}

// A glyph may reach past its row: the underscore of a small font below it,
// an accent on a capital above it. A row drawn again alone, as when output
// is written into it, leaves what the rows beside it draw there.
TEST_F(PaneTest, ARowRepaintedAloneLeavesTheGlyphsOfTheRowsBesideIt) {
  // Underscores and the Latin-1 accented capitals 0xC9 and 0xC1 sit on neighbouring lines, so
  // glyphs reach into the rows above and below.
  SetText("a_b_c_g\n_\xC9_j_\n\xC1_y_\xC9");
  other->setFocus(); // no caret in the pictures
  // How far a glyph overhangs its row varies with the size, so every size from 8 to 16 pixels is
  // tried.
  for (int pixels = 8; pixels <= 16; ++pixels) {
    SCOPED_TRACE(pixels);
    QFont font = pane->PaneFont();
    font.setPixelSize(pixels);
    pane->SetPaneFont(font);
    const QImage whole = pane->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      QImage partly = whole;
      const QRect cells(0, row * Row(), whole.width(), Row());
      // Renders just this row's strip over the whole picture. Any pixel that changes is ink from a
      // neighbouring row that the lone repaint lost.
      pane->viewport()->render(&partly, cells.topLeft(), QRegion(cells));
      const std::vector<QPoint> lost = Differences(partly, whole);
      EXPECT_TRUE(lost.empty()) << lost.size() << " pixels differ from the whole picture, the first at "
                                << lost.front().x() << "," << lost.front().y() << " (rows of " << Row() << ")";
    }
  }
}

TEST_F(PaneTest, ColorRangesOverlapRemoveAndClear) {
  SetText("abcdef\nghi");
  pane->AddColorRange(MakePos(0, 1), MakePos(0, 3), kRed, kGreen, false);
  pane->AddColorRange(MakePos(0, 2), MakePos(0, 4), kBlue, kGreen, false); // overlaps: dropped
  ASSERT_NE(pane->ColorRanges(), nullptr);
  EXPECT_EQ(pane->ColorRanges()->SpanCount(), 3u);
  pane->AssignColorRange(MakePos(0, 2), MakePos(0, 4), kBlue, kGreen, false); // overwrites
  // Assigning replaces the overlapped part instead of being refused, which adds a span.
  EXPECT_EQ(pane->ColorRanges()->SpanCount(), 4u);
  pane->RemoveColorRange(MakePos(0, 2), false);
  // Removing the range at column 2 clears column 3 but leaves the first range at column 1.
  EXPECT_FALSE(pane->ColorRanges()->Lookup(MakePos(0, 3)));
  EXPECT_TRUE(pane->ColorRanges()->Lookup(MakePos(0, 1)));
  // Moves the ranges down one line, so the range at (0, 1) is found at (1, 1).
  pane->ShiftColorRanges(1);
  EXPECT_TRUE(pane->ColorRanges()->Lookup(MakePos(1, 1)));
  pane->ClearColorRanges(false);
  // Clearing drops the range set, so the pane reports null rather than an empty set.
  EXPECT_EQ(pane->ColorRanges(), nullptr);
}

struct ShownCase {
  uint8_t byte;
  char16_t shown;
  bool mark;
};

TEST(PaneBytes, EveryByteShowsAsItsLatin1CharacterOrAVisibleMark) {
  // In the sampled cases, control bytes show as the character 0x40 above them and are marked, 0x7F
  // shows as '?', and 0x80 to 0x9F show as 0xB7. The other samples are their own Latin-1
  // character, unmarked.
  for (ShownCase c : std::vector<ShownCase>{{0x00, '@', true},
                                            {0x01, 'A', true},
                                            {0x1F, '_', true},
                                            {0x7F, '?', true},
                                            {0x80, 0xB7, true},
                                            {0x9F, 0xB7, true},
                                            {'A', 'A', false},
                                            {0xA0, 0xA0, false},
                                            {0xB7, 0xB7, false},
                                            {0xE9, 0xE9, false},
                                            {0xFF, 0xFF, false}}) {
    EXPECT_EQ(ShownChar(c.byte).character.unicode(), c.shown) << int(c.byte);
    EXPECT_EQ(ShownChar(c.byte).mark, c.mark) << int(c.byte);
  }
  std::string every;
  for (int byte = 0; byte < 256; ++byte)
    every += char(byte);
  // All 256 bytes survive the round trip from bytes to text and back.
  EXPECT_EQ(TextToBytes(BytesToText(every)), every);
  EXPECT_EQ(TextToBytes(QString::fromUtf8("caf\xC3\xA9")), std::string("caf\xE9"));
  // A character outside Latin-1 has no byte, so the conversion gives nullopt.
  EXPECT_EQ(TextToBytes(QString::fromUtf8("\xE2\x82\xAC")), std::nullopt);
}

} // namespace
} // namespace tsw::gui

namespace tsw::gui {
namespace {

// A pane made while the caret's flash period is short, so that its blink
// is seen in a few milliseconds of the event loop.
class BlinkingPaneTest : public PaneTest {
protected:
  static constexpr int kFlashMs = 40;
  // Generous, for a loaded machine, yet below the half of the usual flash
  // period a pane that ignored the setting would wait.
  static constexpr int kWaitBoundMs = 10 * kFlashMs;

  void SetUp() override {
    // The flash time is application-wide, so it is saved here and restored in TearDown to keep it
    // from reaching later tests.
    usualFlashMs_ = QApplication::cursorFlashTime();
    // Set before PaneTest::SetUp builds the pane, so the pane picks up the short period.
    QApplication::setCursorFlashTime(kFlashMs);
    PaneTest::SetUp();
  }
  void TearDown() override {
    PaneTest::TearDown();
    QApplication::setCursorFlashTime(usualFlashMs_);
  }

private:
  int usualFlashMs_ = 0;
};

TEST_F(BlinkingPaneTest, CaretBlinksWhileFocused) {
  SetText("abc");
  FocusPane();
  EXPECT_TRUE(pane->CaretDrawn());
  // Waits up to 400 ms for the blink timer to hide the caret.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !pane->CaretDrawn(); }, kWaitBoundMs))
      << "the caret goes off within a flash period";
  view.SetCursor(MakePos(0, 1));
  EXPECT_TRUE(pane->CaretDrawn()) << "a moved caret is shown at once";
}

TEST_F(PaneTest, ScrollBarsMoveTheFirstVisiblePositionAndFollowIt) {
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += std::string(120, 'w') + "\n";
  SetText(text);
  pane->verticalScrollBar()->setValue(40);
  EXPECT_EQ(DisplayLine(view.FirstVisible()), 40);
  pane->horizontalScrollBar()->setValue(7);
  EXPECT_EQ(DisplayColumn(view.FirstVisible()), 7);
  // Moving the caret far below the view scrolls the view to it, and both scroll bars follow.
  view.SetCursor(MakePos(250, 0));
  EXPECT_EQ(pane->verticalScrollBar()->value(), DisplayLine(view.FirstVisible()));
  EXPECT_GT(DisplayLine(view.LastVisible()), 251);
  // The vertical maximum is the document's line count.
  EXPECT_EQ(pane->verticalScrollBar()->maximum(), view.LineCount());
  EXPECT_EQ(pane->horizontalScrollBar()->value(), DisplayColumn(view.FirstVisible()));
}

} // namespace
} // namespace tsw::gui
