/*
 * Tests cTextCircular, a fixed number of rows that keeps the latest lines, with width and minimum
 * row count given at construction. Each RingCase applies AppendLine, SetLine or Clear and checks
 * every line, the caret and the row shifts reported through RingEvents. An empty line follows the
 * rows, and GetLine past it returns null. RingCopyTest checks how a selection over the rows is
 * copied as text.
 */
#include "gui/document/ring_text.h"

#include <functional>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace tsw::gui::testing {
namespace {

// Records each row shift sent to the ranges, and counts requests to drop them.
struct RecordingRing : RingEvents {
  std::vector<int32_t> shifts;
  int drops = 0;
  void ShiftRanges(int32_t lines) override { shifts.push_back(lines); }
  void DropRanges() override { ++drops; }
};

using Op = std::function<void(cTextCircular &)>;
// Operations are closures, so each case lists its calls as data.
Op Append(std::string text) {
  return [text](cTextCircular &ring) { ring.AppendLine(text); };
}
Op Set(int32_t line, std::string text) {
  return [=](cTextCircular &ring) { ring.SetLine(line, text); };
}

struct RingCase {
  const char *name;
  uint16_t rows, width, minRows;
  std::vector<Op> ops;
  std::vector<std::string> lines; // every line, the empty one after the rows included
  TextPos caret;
  // One entry per ShiftRanges call, in order.
  std::vector<int32_t> shifts;
};

class RingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingTest, OperationsGiveLines) {
  const RingCase &c = GetParam();
  FakeCharRules rules;
  RecordingDisplayEvents events;
  cTextCircular ring(rules, c.rows, c.width, c.minRows);
  RecordingRing ringEvents;
  ring.SetEvents(&events);
  ring.SetRingEvents(&ringEvents);
  for (const Op &op : c.ops)
    op(ring);
  std::vector<std::string> lines;
  for (int32_t line = 0; line < ring.LineCount(); ++line)
    lines.push_back(ring.GetLine(line));
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(ring.GetLine(ring.LineCount()), nullptr);
  EXPECT_EQ(ring.GetCursor(), c.caret);
  EXPECT_EQ(ringEvents.shifts, c.shifts);
}

// A blank row of width 4, since unused rows are filled with spaces to the width.
const std::string kBlank4(4, ' ');

// Five appends to three rows keep c, d and e, and the fourth and fifth each push the oldest out
// with a shift of -1. Width 4 holds at most 3 characters, so "abcdef" shows "abc". SetLine on row
// 2 of 4 fills rows 0 and 1 with blanks, while row 2 of a 2-row ring and row -1 are ignored. A
// minimum of 5 on a 2-row ring is cut to 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RingTest,
    ::testing::Values(RingCase{"NewRingShowsItsMinimumOfBlankRows", 3, 4, 2, {}, {kBlank4, kBlank4, ""}, 0, {}},
                      RingCase{
                          "AppendsFillTheRing", 3, 8, 0, {Append("a"), Append("b")}, {"a", "b", ""}, MakePos(1, 0), {}},
                      RingCase{"FiveAppendsToThreeRowsShowTheLastThree",
                               3,
                               8,
                               0,
                               {Append("a"), Append("b"), Append("c"), Append("d"), Append("e")},
                               {"c", "d", "e", ""},
                               MakePos(2, 0),
                               {-1, -1}},
                      RingCase{"LongTextKeepsWidthLessOne", 2, 4, 0, {Append("abcdef")}, {"abc", ""}, 0, {}},
                      RingCase{"SetLineBeyondTheUsedRowsUsesThem",
                               4,
                               8,
                               0,
                               {Set(2, "x")},
                               {std::string(8, ' '), std::string(8, ' '), "x", ""},
                               0,
                               {}},
                      RingCase{"SetLineOutsideTheRingIsIgnored", 2, 8, 0, {Set(2, "x"), Set(-1, "y")}, {""}, 0, {}},
                      RingCase{"ClearGoesBackToTheMinimum",
                               3,
                               4,
                               1,
                               {Append("a"), Append("b"), [](cTextCircular &r) { r.Clear(); }},
                               {kBlank4, ""},
                               0,
                               {}},
                      RingCase{"MinimumAboveTheRowsIsTheRows", 2, 2, 5, {}, {"  ", "  ", ""}, 0, {}}),
    [](const ::testing::TestParamInfo<RingCase> &info) { return std::string(info.param.name); });

struct CopyCase {
  const char *name;
  TextPos from, to;
  std::string text;
};

class RingCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(RingCopyTest, SelectionJoinsRowsWithLineFeeds) {
  const CopyCase &c = GetParam();
  FakeCharRules rules;
  // Four rows of width 10 hold "first", "second" and "third", with the empty line after them.
  cTextCircular ring(rules, 4, 10, 0);
  for (const char *text : {"first", "second", "third"})
    ring.AppendLine(text);
  if (c.from != c.to) {
    ASSERT_TRUE(ring.SetSelection(c.from, c.to));
  }
  EXPECT_EQ(ring.SelectedText(), c.text);
}

// Rows join with a line feed, a backward selection copies the same text as a forward one, and
// ending at column 0 of the empty last line adds a line feed after "third".
INSTANTIATE_TEST_SUITE_P(Cases, RingCopyTest,
                         ::testing::Values(CopyCase{"Empty", MakePos(1, 2), MakePos(1, 2), ""},
                                           CopyCase{"WithinARow", MakePos(1, 1), MakePos(1, 4), "eco"},
                                           CopyCase{"AcrossRows", MakePos(0, 3), MakePos(2, 2), "st\nsecond\nth"},
                                           CopyCase{"Backward", MakePos(2, 2), MakePos(0, 3), "st\nsecond\nth"},
                                           CopyCase{"ToTheEmptyLastLine", MakePos(2, 0), MakePos(3, 0), "third\n"}),
                         [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tsw::gui::testing
