/*
 * Tests for StatusBarModel: how it lays out its fields side by side, what text each setter puts in
 * a field, and when a long message is drawn as an overlay across the fields to its right. Each
 * test builds a bar from a fixed-width text measurer and a set of texts, and most call EnableTexts
 * before anything else, because setters called before it are dropped. The caret tests pass a
 * packed line and column with the owner of the caret, and check when a move of the editor's caret
 * takes an overlay away.
 */
#include "gui/shell/status_bar_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/shell_fakes.h"

namespace tsw {
namespace {

// Eight pixels a character, twelve high.
class FixedMeasurer : public TextMeasurer {
public:
  // Every character is 8 pixels wide, so each expected width in these tests is the character count
  // times 8, plus the bar's padding of 16.
  Size Extent(const std::string &text) const override { return {int(text.size()) * 8, 12}; }
};

// Texts whose widest members fix the field widths: "Running (no poll)" and "Stopped, by instr"
// both have 17 characters, so either can set the mode field's width, and "Interrupts off" sets the
// priority field's width at 14.
StatusTexts EnglishLikeTexts() {
  StatusTexts t;
  t.lineFormat = "Line %d";
  t.columnFormat = "Col %d";
  t.modified = "Modified";
  t.insert = "INS";
  t.overwrite = "OVR";
  // Indexed by the value given to SetModeText; 0 to 3 have texts, and any other index empties the
  // field.
  t.mode = {"Edit", "Stopped", "Running", "Running (no poll)"};
  t.stoppedByInstruction = "Stopped, by instr";
  t.priorityOff = "Interrupts off";
  t.priorityOn = "Interrupts on";
  return t;
}

class StatusBar : public ::testing::Test {
protected:
  // Returns a bar 1000 pixels wide whose setters already take effect, so the test can call them at
  // once.
  StatusBarModel Enabled() {
    StatusBarModel bar(measurer, EnglishLikeTexts(), 1000);
    bar.EnableTexts();
    return bar;
  }
  FixedMeasurer measurer;
};

TEST_F(StatusBar, FieldsStandSideBySideSizedToTheirWidestText) {
  StatusBarModel bar(measurer, EnglishLikeTexts(), 1000);
  struct Case {
    StatusField field;
    int x, width;
  };
  // Each x is the previous x plus the previous width: 0 + 160 = 160, 160 + 96 = 256, and so on up
  // to 744; the filler then takes the rest, 1000 - 744 = 256.
  const Case cases[] = {
      {StatusField::Message, 0, 18 * 8 + 16},    {StatusField::Line, 160, 10 * 8 + 16},
      {StatusField::Column, 256, 9 * 8 + 16},    {StatusField::Modified, 344, 8 * 8 + 16},
      {StatusField::Insert, 424, 3 * 8 + 16},    {StatusField::Mode, 464, 17 * 8 + 16},
      {StatusField::Priority, 616, 14 * 8 + 16}, {StatusField::Filler, 744, 1000 - 744},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.field));
    EXPECT_EQ(bar.Box(c.field).x, c.x);
    EXPECT_EQ(bar.Box(c.field).width, c.width);
  }
  // The measured height of 12 plus 10.
  EXPECT_EQ(bar.Height(), 22);
}

// The stopped mode of instruction steps says why F8 goes by instruction,
// longer than the mode texts before it: shown whole, in a field that takes
// it.
TEST_F(StatusBar, TheModeFieldTakesTheStoppedByInstructionTextWhole) {
  StatusTexts texts = EnglishLikeTexts();
  // 32 characters, longer than any mode text in EnglishLikeTexts, so the field must grow to 32 * 8
  // + 16 = 272 to show it whole.
  texts.stoppedByInstruction = "Stopped: F8/F7 step instructions";
  StatusBarModel bar(measurer, texts, 1000);
  bar.EnableTexts();
  bar.SetStepsByInstruction(true);
  bar.SetModeText(1);
  EXPECT_EQ(bar.Text(StatusField::Mode), texts.stoppedByInstruction);
  EXPECT_EQ(bar.Box(StatusField::Mode).width, int(texts.stoppedByInstruction.size()) * 8 + 16);
}

TEST_F(StatusBar, TextsBeforeTheEndOfStartUpAreNotKept) {
  StatusBarModel bar(measurer, EnglishLikeTexts(), 1000);
  // None of these three calls takes effect before EnableTexts: the fields stay empty, and the long
  // message does not become an overlay.
  bar.SetModified(true);
  bar.SetModeText(1);
  bar.ShowMessage("a message far too long for the message field to hold");
  bar.EnableTexts();
  EXPECT_EQ(bar.Text(StatusField::Modified), "");
  EXPECT_EQ(bar.Text(StatusField::Mode), "");
  EXPECT_FALSE(bar.Overlay());
}

TEST_F(StatusBar, Setters) {
  struct Case {
    const char *name;
    void (*set)(StatusBarModel &);
    StatusField field;
    const char *expected;
  };
  const Case cases[] = {
      {"line", [](StatusBarModel &b) { b.SetLineColumn((41u << 16) | 7, CaretOwner::Editor); }, StatusField::Line,
       "Line 41"},
      {"column", [](StatusBarModel &b) { b.SetLineColumn((41u << 16) | 7, CaretOwner::Editor); }, StatusField::Column,
       "Col 7"},
      {"negative line empties the line",
       [](StatusBarModel &b) {
         // Each setter sets a value first, so that an empty result shows the value was cleared and
         // not just never set.
         b.SetLineColumn(1u << 16, CaretOwner::Editor);
         b.SetLineColumn(0xFFFFFFFF, CaretOwner::Editor);
       },
       StatusField::Line, ""},
      {"negative line empties the column",
       [](StatusBarModel &b) {
         b.SetLineColumn(1u << 16, CaretOwner::Editor);
         // With the top bit set the line counts as negative, and the column is emptied too, even
         // though its low bits hold 5.
         b.SetLineColumn(0x80000005, CaretOwner::Editor);
       },
       StatusField::Column, ""},
      {"modified", [](StatusBarModel &b) { b.SetModified(true); }, StatusField::Modified, "Modified"},
      {"saved", [](StatusBarModel &b) { b.SetModified(false); }, StatusField::Modified, ""},
      {"insert", [](StatusBarModel &b) { b.SetInsertMode(true); }, StatusField::Insert, "INS"},
      {"overwrite", [](StatusBarModel &b) { b.SetInsertMode(false); }, StatusField::Insert, "OVR"},
      {"mode 3", [](StatusBarModel &b) { b.SetModeText(3); }, StatusField::Mode, "Running (no poll)"},
      {"mode 4",
       [](StatusBarModel &b) {
         b.SetModeText(1);
         b.SetModeText(4);
       },
       StatusField::Mode, ""},
      {"mode -1",
       [](StatusBarModel &b) {
         b.SetModeText(1);
         b.SetModeText(-1);
       },
       StatusField::Mode, ""},
      {"stopped, steps by instruction",
       [](StatusBarModel &b) {
         b.SetModeText(1);
         b.SetStepsByInstruction(true);
       },
       StatusField::Mode, "Stopped, by instr"},
      {"running, steps by instruction",
       [](StatusBarModel &b) {
         b.SetStepsByInstruction(true);
         b.SetModeText(2);
       },
       StatusField::Mode, "Running"},
      {"stopped, steps by statement again",
       [](StatusBarModel &b) {
         b.SetStepsByInstruction(true);
         b.SetModeText(1);
         b.SetStepsByInstruction(false);
       },
       StatusField::Mode, "Stopped"},
      {"Corvid priority", [](StatusBarModel &b) { b.SetPriority(0x1F3, true); }, StatusField::Priority, "IP=f3"},
      {"Corvid -1",
       [](StatusBarModel &b) {
         b.SetPriority(1, true);
         b.SetPriority(-1, true);
       },
       StatusField::Priority, ""},
      {"Z180 off", [](StatusBarModel &b) { b.SetPriority(0, false); }, StatusField::Priority, "Interrupts off"},
      {"Z180 on", [](StatusBarModel &b) { b.SetPriority(3, false); }, StatusField::Priority, "Interrupts on"},
      {"Z180 -1",
       [](StatusBarModel &b) {
         b.SetPriority(3, false);
         b.SetPriority(-1, false);
       },
       StatusField::Priority, ""},
  };
  // Each case starts from a new enabled bar, so no case's setters affect another case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StatusBarModel bar = Enabled();
    c.set(bar);
    EXPECT_EQ(bar.Text(c.field), c.expected);
  }
}

TEST_F(StatusBar, ATextLongerThanItsBufferIsCut) {
  StatusTexts texts = EnglishLikeTexts();
  texts.modified = std::string(30, 'm');
  StatusBarModel bar(measurer, texts, 1000);
  bar.EnableTexts();
  bar.SetModified(true);
  // The 30-character text is cut to its first 19 characters.
  EXPECT_EQ(bar.Text(StatusField::Modified), std::string(19, 'm'));
}

TEST_F(StatusBar, MessageFieldOrOverlay) {
  const int messageWidth = 160; // "123456789012345678" + 16
  struct Case {
    const char *name;
    size_t length;
    bool overlay;
    int overlayRight;
  };
  // The message field holds (160 - 16) / 8 = 18 characters. One more gives 19 * 8 + 16 = 168,
  // which ends inside the line field (160..256), so the overlay extends to that field's right
  // edge. At 100 characters, 816 lies beyond the priority field's end at 744, so the overlay runs
  // to the filler's right edge.
  const Case cases[] = {
      {"exactly as wide as the field", (messageWidth - 16) / 8, false, 0},
      {"one character wider ends at the line field's edge", (messageWidth - 16) / 8 + 1, true, 256},
      // 59 characters: 472 + 16 = 488, inside the mode field (464..616).
      {"edge inside the mode field", 59, true, 616},
      {"beyond the priority field: the filler's edge", 100, true, 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StatusBarModel bar = Enabled();
    std::string text(c.length, 'x');
    bar.ShowMessage(text);
    // ASSERT stops the case here, so Right() is never called on an empty optional.
    ASSERT_EQ(bar.Overlay().has_value(), c.overlay);
    if (c.overlay) {
      EXPECT_EQ(bar.Overlay()->Right(), c.overlayRight);
      EXPECT_EQ(bar.OverlayText(), text);
      EXPECT_EQ(bar.Text(StatusField::Message), "");
    } else {
      EXPECT_EQ(bar.Text(StatusField::Message), text);
    }
  }
}

TEST_F(StatusBar, FieldsUnderAnOverlayShowTheirLatestTextsAfterwards) {
  StatusBarModel bar = Enabled();
  bar.SetModeText(1);
  bar.SetLineColumn((3u << 16) | 4, CaretOwner::Editor);
  // The overlay ends at 616, the mode field's right edge. It covers the line and mode fields, but
  // not the priority field, which starts at 616.
  bar.ShowMessage(std::string(59, 'x'));
  EXPECT_TRUE(bar.Covered(StatusField::Mode));
  EXPECT_TRUE(bar.Covered(StatusField::Line));
  EXPECT_FALSE(bar.Covered(StatusField::Priority));
  // Updates while covered are kept, not dropped; the caret said again
  // where it stands leaves the overlay.
  bar.SetModeText(0);
  // The same position as before, so the caret has not moved and the overlay stays.
  bar.SetLineColumn((3u << 16) | 4, CaretOwner::Editor);
  bar.SetInsertMode(false);
  bar.SetModified(true);
  EXPECT_TRUE(bar.Overlay());
  bar.ShowMessage("");
  EXPECT_FALSE(bar.Overlay());
  EXPECT_FALSE(bar.Covered(StatusField::Mode));
  // Each field shows the last value set while it was covered.
  EXPECT_EQ(bar.Text(StatusField::Mode), "Edit");
  EXPECT_EQ(bar.Text(StatusField::Line), "Line 3");
  EXPECT_EQ(bar.Text(StatusField::Column), "Col 4");
  EXPECT_EQ(bar.Text(StatusField::Insert), "OVR");
  EXPECT_EQ(bar.Text(StatusField::Modified), "Modified");
}

// A long message over the caret's fields goes once the caret moves; one
// that leaves them uncovered stays.
TEST_F(StatusBar, ACaretThatMovesInAnEditorTakesAwayTheOverlayOverItsFields) {
  constexpr uint32_t kNone = 0xFFFFFFFF;
  constexpr CaretOwner kEditor = CaretOwner::Editor, kPane = CaretOwner::Pane;
  struct Case {
    const char *name;
    std::vector<std::pair<uint32_t, CaretOwner>> carets;
    bool stays;
  };
  // Only a move of the editor's caret from the position last reported takes the overlay away. A
  // lost editor (kNone), a newly focused editor, a caret in the message pane, and a position given
  // as EditorPlaced each set a new reference position without counting as a move.
  const Case cases[] = {
      {"to another line", {{(9u << 16) | 4, kEditor}}, false},
      {"to another column", {{(3u << 16) | 5, kEditor}}, false},
      {"nowhere", {{(3u << 16) | 4, kEditor}}, true},
      {"no editor any more", {{kNone, kEditor}}, true},
      {"the editor lost and regained the focus", {{kNone, kEditor}, {(3u << 16) | 4, kEditor}}, true},
      {"another editor got the focus", {{kNone, kEditor}, {(9u << 16) | 4, kEditor}}, true},
      {"and its caret moved", {{kNone, kEditor}, {(9u << 16) | 4, kEditor}, {(9u << 16) | 5, kEditor}}, false},
      {"the message window's caret walks",
       {{kNone, kEditor}, {(1u << 16) | 0, kPane}, {(2u << 16) | 0, kPane}, {(3u << 16) | 0, kPane}},
       true},
      {"back in the editor, where the message window put its caret",
       {{kNone, kEditor}, {(2u << 16) | 0, kPane}, {kNone, kPane}, {(7u << 16) | 2, kEditor}},
       true},
      {"placed in the focused editor", {{(7u << 16) | 2, CaretOwner::EditorPlaced}}, true},
      {"placed, then moved from there", {{(7u << 16) | 2, CaretOwner::EditorPlaced}, {(8u << 16) | 2, kEditor}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StatusBarModel bar = Enabled();
    bar.SetLineColumn((3u << 16) | 4, kEditor);
    bar.ShowMessage(std::string(59, 'x'));
    ASSERT_TRUE(bar.Covered(StatusField::Line));
    for (const auto &[caret, owner] : c.carets)
      bar.SetLineColumn(caret, owner);
    EXPECT_EQ(bar.Overlay().has_value(), c.stays);
  }
}

TEST_F(StatusBar, AnEmptyMessageWithoutOverlayEmptiesTheMessageField) {
  StatusBarModel bar = Enabled();
  bar.ShowMessage("short");
  // 40 characters is more than the 18 the field holds, so this message is drawn as an overlay.
  bar.ShowMessage(std::string(40, 'x'));
  // A new message first removes the overlay shown.
  bar.ShowMessage("again");
  EXPECT_FALSE(bar.Overlay());
  EXPECT_EQ(bar.Text(StatusField::Message), "again");
  bar.ShowMessage("");
  EXPECT_EQ(bar.Text(StatusField::Message), "");
}

// A stop's note stands while the program stays stopped and goes when it
// runs or steps on; a message that took its place by then stays.
TEST_F(StatusBar, AStopNoteGoesWhenTheProgramRunsOn) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced);
    StatusBarModel bar = Enabled();
    bar.SetModeText(StatusBarModel::kModeStopped);
    bar.ShowStopNote("inside");
    // Setting the stopped mode again keeps the note.
    bar.SetModeText(StatusBarModel::kModeStopped);
    EXPECT_EQ(bar.Text(StatusField::Message), "inside");
    if (replaced)
      bar.ShowMessage("compiled");
    // Running on clears the note, but a message shown after the note is kept.
    bar.SetModeText(StatusBarModel::kModePolled);
    EXPECT_EQ(bar.Text(StatusField::Message), replaced ? "compiled" : "");
  }
}

TEST_F(StatusBar, ResizeGivesTheFillerTheRestOnlyWhenThereIsRoom) {
  StatusBarModel bar = Enabled();
  bar.Resize(900, 30);
  // At 900 pixels the filler gets the rest, 900 - 744 = 156, and each field takes the new height
  // of 30.
  EXPECT_EQ(bar.Box(StatusField::Filler).width, 900 - 744);
  EXPECT_EQ(bar.Box(StatusField::Mode).height, 30);
  bar.Resize(700, 30);
  // At 700 there is no room past 744, so the filler keeps its earlier width of 156.
  EXPECT_EQ(bar.Box(StatusField::Filler).width, 900 - 744);
}

TEST_F(StatusBar, TextsComeFromTheLanguageModule) {
  // Installs a text table for this scope only; any text the table lacks loads as empty, as mode[1]
  // shows.
  testing::InstalledTexts texts({{kMsgStatLine, "L%d"}, {kMsgStatMode2, "Run"}});
  StatusTexts loaded = StatusTexts::Load();
  EXPECT_EQ(loaded.lineFormat, "L%d");
  EXPECT_EQ(loaded.mode[2], "Run");
  EXPECT_EQ(loaded.mode[1], "");
}

} // namespace
} // namespace tsw
