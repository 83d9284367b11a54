/*
 * Checks LineSegments, which splits one line of a viewer into painted segments, each with a byte
 * span, a display column span and a foreground and background colour. Each SegmentCase sets text,
 * lead bytes, an optional selection and colour ranges, then asks for one line between two display
 * columns with tab size 3. The expected segments show the precedence: selection colours over range
 * colours over the pane's plain colours, with monochrome output mapping range colours to plain or
 * inverse. Tabs and double-byte characters cut by either edge are drawn whole.
 */
#include "gui/document/paint_segments.h"

#include <set>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace tsw::gui {
// Segments print as bytes, display columns and colours.
static void PrintTo(const PaintSegment &s, std::ostream *os) {
  *os << "{" << s.byteFrom << "-" << s.byteTo << " @" << s.displayFrom << "-" << s.displayTo << " fg " << s.foreground
      << " bg " << s.background << "}";
}

} // namespace tsw::gui

namespace tsw::gui::testing {
namespace {

// From the expected segments, plain text paints foreground 1 on background 2 and selected text
// foreground 3 on background 4.
constexpr PaneColors kColors{1, 2, 3, 4};
constexpr uint32_t kWhiteRgb = 0xFFFFFF, kBlackRgb = 0;
// Range colours differ from every pane colour, so a segment painted from a range is told apart
// from plain or selected ones.
constexpr uint32_t kRangeBg = 0x10, kRangeFg = 0x20;

// Here the background comes first, while the expected segments list the foreground first: a range
// of kRangeBg, kRangeFg yields segments ending kRangeFg, kRangeBg.
struct Range {
  TextPos from, to;
  uint32_t background, foreground;
};

// Display column 1 is the first, and displayTo is exclusive: in RightEdgeEndsTheLastSegment
// columns 2 to 4 give bytes 1 to 3 only.
struct SegmentCase {
  const char *name;
  std::string text;
  TextPos selFrom, selTo;
  std::vector<Range> ranges; // none: the pane has no tree
  int32_t line, displayFrom, displayTo;
  bool monochrome;
  std::set<uint8_t> leadBytes;
  std::vector<PaintSegment> expected;
};

struct SegmentTest : ViewerFixture, ::testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentTest, LineGivesSegments) {
  const SegmentCase &c = GetParam();
  rules.leadBytes = c.leadBytes;
  SetText(c.text);
  // Equal ends mean no selection, so SetSelection is skipped.
  if (c.selFrom != c.selTo) {
    ASSERT_TRUE(view.SetSelection(c.selFrom, c.selTo));
  }
  cRangeTree tree;
  // Each range goes into the tree as a cColorPair, the data LineSegments reads the colours from.
  for (const Range &r : c.ranges)
    ASSERT_TRUE(tree.Insert(r.from, r.to, std::make_unique<cColorPair>(r.background, r.foreground)));
  // Tab size 3 puts tab stops at columns 1, 4 and 7: in "\tx\ty" the first tab fills 1 to 4, x
  // sits at 4, the second tab fills 5 to 7 and y ends the line at column 8.
  SetTabSize(3);
  EXPECT_EQ(
      LineSegments(view, c.line, c.displayFrom, c.displayTo, c.ranges.empty() ? nullptr : &tree, kColors, c.monochrome),
      c.expected);
}

using S = PaintSegment;
// A right edge far past every test line, so only the left edge clips unless a case sets its own.
constexpr int32_t kWide = 200;

// A range under a selection is hidden by it, and a range crossing the selection start stops there
// and resumes after the selection end. A range past the line end colours to the end of the line.
// In monochrome a black range background gives the inverse, foreground 2 on 1, while a white one
// stays plain. Each two-byte character closes its segment, so "a" plus one such character is bytes
// 0 to 3 and the next segment starts at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentTest,
    ::testing::Values(
        SegmentCase{"PlainLine", "abc", 0, 0, {}, 0, 1, kWide, false, {}, {S{0, 3, 1, 4, 1, 2}}},
        SegmentCase{"EmptyLine", "", 0, 0, {}, 0, 1, kWide, false, {}, {}},
        SegmentCase{"LineThatDoesNotExist", "abc", 0, 0, {}, 3, 1, kWide, false, {}, {}},
        SegmentCase{"SelectionInTheMiddle",
                    "abcdef",
                    MakePos(0, 2),
                    MakePos(0, 4),
                    {},
                    0,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 2, 1, 3, 1, 2}, S{2, 4, 3, 5, 3, 4}, S{4, 6, 5, 7, 1, 2}}},
        SegmentCase{"SelectionFromTheLineAbove",
                    "abc\ndefg",
                    MakePos(0, 1),
                    MakePos(1, 2),
                    {},
                    1,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 2, 1, 3, 3, 4}, S{2, 4, 3, 5, 1, 2}}},
        SegmentCase{"SelectionOnAnotherLineLeavesThisOne",
                    "abc\ndef",
                    MakePos(0, 0),
                    MakePos(0, 2),
                    {},
                    1,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 3, 1, 4, 1, 2}}},
        SegmentCase{"BreakpointInsideASelectionTakesTheSelectionColours",
                    "abcdef",
                    MakePos(0, 1),
                    MakePos(0, 5),
                    {{MakePos(0, 3), MakePos(0, 4), kRangeBg, kRangeFg}},
                    0,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 1, 1, 2, 1, 2}, S{1, 5, 2, 6, 3, 4}, S{5, 6, 6, 7, 1, 2}}},
        SegmentCase{"RangeCutWhereTheSelectionStarts",
                    "abcdef",
                    MakePos(0, 3),
                    MakePos(0, 6),
                    {{MakePos(0, 1), MakePos(0, 5), kRangeBg, kRangeFg}},
                    0,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 1, 1, 2, 1, 2}, S{1, 3, 2, 4, kRangeFg, kRangeBg}, S{3, 6, 4, 7, 3, 4}}},
        SegmentCase{"RangeResumesAfterTheSelection",
                    "abcdef",
                    MakePos(0, 0),
                    MakePos(0, 2),
                    {{MakePos(0, 1), MakePos(0, 4), kRangeBg, kRangeFg}},
                    0,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 2, 1, 3, 3, 4}, S{2, 4, 3, 5, kRangeFg, kRangeBg}, S{4, 6, 5, 7, 1, 2}}},
        SegmentCase{"RangeOverTheLineEndRunsToTheEndOfTheLine",
                    "abc\ndef",
                    0,
                    0,
                    {{MakePos(0, 1), MakePos(1, 1), kRangeBg, kRangeFg}},
                    0,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 1, 1, 2, 1, 2}, S{1, 3, 2, 4, kRangeFg, kRangeBg}}},
        SegmentCase{"WholeLineRangeFromTheLineAbove",
                    "abc\ndef\nghi",
                    0,
                    0,
                    {{MakePos(0, 2), MakePos(2, 0), kRangeBg, kRangeFg}},
                    1,
                    1,
                    kWide,
                    false,
                    {},
                    {S{0, 3, 1, 4, kRangeFg, kRangeBg}}},
        SegmentCase{"MonochromeDarkBackgroundIsInverse",
                    "abc",
                    0,
                    0,
                    {{MakePos(0, 1), MakePos(0, 2), kBlackRgb, kWhiteRgb}},
                    0,
                    1,
                    kWide,
                    true,
                    {},
                    {S{0, 1, 1, 2, 1, 2}, S{1, 2, 2, 3, 2, 1}, S{2, 3, 3, 4, 1, 2}}},
        SegmentCase{"MonochromeLightBackgroundIsPlain",
                    "abc",
                    0,
                    0,
                    {{MakePos(0, 1), MakePos(0, 2), kWhiteRgb, kBlackRgb}},
                    0,
                    1,
                    kWide,
                    true,
                    {},
                    {S{0, 1, 1, 2, 1, 2}, S{1, 2, 2, 3, 1, 2}, S{2, 3, 3, 4, 1, 2}}},
        SegmentCase{"EachDoubleByteCharacterEndsASegment",
                    "a\x81\x40"
                    "b\x82\x41"
                    "c",
                    0,
                    0,
                    {},
                    0,
                    1,
                    kWide,
                    false,
                    {0x81, 0x82},
                    {S{0, 3, 1, 4, 1, 2}, S{3, 6, 4, 7, 1, 2}, S{6, 7, 7, 8, 1, 2}}},
        SegmentCase{"TabsWidenTheDisplaySpan", "\tx\ty", 0, 0, {}, 0, 1, kWide, false, {}, {S{0, 4, 1, 8, 1, 2}}},
        SegmentCase{
            "LeftEdgeInsideATabDrawsTheTabWhole", "\tab", 0, 0, {}, 0, 2, kWide, false, {}, {S{0, 3, 1, 6, 1, 2}}},
        SegmentCase{"LeftEdgeInsideADoubleByteCharacterDrawsItWhole",
                    "a\x81\x40z",
                    0,
                    0,
                    {},
                    0,
                    3,
                    kWide,
                    false,
                    {0x81},
                    {S{1, 3, 2, 4, 1, 2}, S{3, 4, 4, 5, 1, 2}}},
        SegmentCase{"RightEdgeEndsTheLastSegment", "abcdef", 0, 0, {}, 0, 2, 4, false, {}, {S{1, 3, 2, 4, 1, 2}}},
        SegmentCase{"RightEdgeInsideADoubleByteCharacterDrawsItWhole",
                    "ab\x81\x40z",
                    0,
                    0,
                    {},
                    0,
                    1,
                    4,
                    false,
                    {0x81},
                    {S{0, 4, 1, 5, 1, 2}}}),
    [](const ::testing::TestParamInfo<SegmentCase> &info) { return std::string(info.param.name); });

// cColorPair equals only another cColorPair with the same two colours in the same order; a clone
// equals its source, and Other shows that data of another type never compares equal.
TEST(ColorPair, EqualOnlyToAPairOfTheSameColours) {
  struct Other : cRangeData {
    std::unique_ptr<cRangeData> Clone() const override { return std::make_unique<Other>(); }
    bool IsEqual(const cRangeData &) const override { return false; }
  };
  cColorPair pair(1, 2);
  EXPECT_TRUE(pair.IsEqual(cColorPair(1, 2)));
  EXPECT_TRUE(pair.Clone()->IsEqual(pair));
  EXPECT_FALSE(pair.IsEqual(cColorPair(2, 1)));
  EXPECT_FALSE(pair.IsEqual(Other()));
}

} // namespace
} // namespace tsw::gui::testing
