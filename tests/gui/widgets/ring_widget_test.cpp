/*
 * Tests a ring pane over a three-row circular text buffer. Colour ranges added to the pane move up
 * a row when an append drops the oldest row, and they are gone after Clear. Copy joins the
 * selected rows with a newline. A failing clipboard reports a message and leaves both rows and
 * selection as they were, while paste and cut only beep.
 */
#include "gui/widgets/ring_widget.h"

#include <string>
#include <vector>

#include "gui/pane_fixture.h"
#include "gui/qt_fixture.h"
#include "gui_document/model_fixture.h"

namespace tsw::gui {
namespace {

using testing::FakeCharRules;
using tsw::testing::RecordingPaneHost;

class RingPaneTest : public tsw::testing::QtSuite {
protected:
  FakeCharRules rules;
  // Holds three rows, so a fourth appended line drops the oldest and moves the others up one.
  cTextCircular ring{rules, 3, 20, 0};
  RecordingPaneHost host;
  cRingPane pane{ring, host};
};

TEST_F(RingPaneTest, ColourRangesMoveUpWithTheirRowsAndTheOldestGoes) {
  for (const char *text : {"one", "two", "three"})
    ring.AppendLine(text);
  pane.AddColorRange(MakePos(0, 0), MakePos(0, 3), 1, 2, false);
  pane.AddColorRange(MakePos(2, 0), MakePos(2, 5), 3, 4, false);
  ring.AppendLine("four");
  ASSERT_NE(pane.ColorRanges(), nullptr);
  const cRangeData *data = nullptr;
  EXPECT_TRUE(pane.ColorRanges()->Lookup(MakePos(1, 0), nullptr, &data));
  EXPECT_TRUE(data->IsEqual(cColorPair(3, 4)));
  // Row 0's range went with the dropped row, and row 2 now holds the new line, which has no range.
  EXPECT_FALSE(pane.ColorRanges()->Lookup(MakePos(0, 0)));
  EXPECT_FALSE(pane.ColorRanges()->Lookup(MakePos(2, 0)));
  EXPECT_EQ(std::string(ring.GetLine(2)), "four");
  ring.Clear();
  EXPECT_EQ(pane.ColorRanges(), nullptr);
}

TEST_F(RingPaneTest, CopyJoinsRowsAndAFailingClipboardKeepsRowsAndSelection) {
  for (const char *text : {"alpha", "beta"})
    ring.AppendLine(text);
  ring.SetSelection(MakePos(0, 2), MakePos(1, 2));
  pane.EditCopy();
  // The selection runs from column 2 of "alpha" to column 2 of "beta", so the copy is "pha", a
  // newline, then "be".
  EXPECT_EQ(host.clipboard, QString("pha\nbe"));
  host.clipboardFails = true;
  host.clipboard.reset();
  pane.EditCopy();
  EXPECT_EQ(host.messages, (std::vector<std::pair<uint32_t, uint32_t>>{{kMsgClipboardFailed, 0}}));
  EXPECT_EQ(ring.SelectionStart(), MakePos(0, 2));
  EXPECT_EQ(ring.SelectionEnd(), MakePos(1, 2));
  EXPECT_EQ(std::string(ring.GetLine(0)), "alpha");
  // The other edit commands of a ring pane only beep.
  pane.EditPaste();
  pane.EditCut();
  EXPECT_EQ(host.beeps, 2);
}

} // namespace
} // namespace tsw::gui
