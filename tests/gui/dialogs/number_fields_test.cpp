/*
 * Each case runs one number field of one of six dialogs: it types the text, presses OK, and then
 * reads what the dialog stored. Run seeds the settings and board values with known numbers and
 * prepares the other fields a dialog needs before OK can succeed. A refusal leaves the dialog
 * open, and Run then cancels it. The test compares the stored text, whether OK closed the dialog,
 * and the single range message against each case.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_texts.h"
#include "gui/dialog_fixture.h"
#include "gui/dialogs/communication_options_dialog.h"
#include "gui/dialogs/compiler_options_dialog.h"
#include "gui/dialogs/dump_dialog.h"
#include "gui/dialogs/option_dialogs.h"
#include "gui/dialogs/search_dialogs.h"
#include "gui/document/document.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"

// Every number field of every dialog takes a typed number whole or not at
// all: other text, a fraction or a number past its range keeps the dialog
// open with the range message, and nothing is stored.
namespace tsw::testing {
namespace {

// Run chooses which dialog function to call, and which stored value to report, from this.
enum class Dialog { kBoard, kCompiler, kEditor, kCommunications, kGotoLine, kDumpToFile };

// One typed value: its dialog, the control id of its field and the text typed.
struct FieldCase {
  const char *what;
  Dialog dialog;
  uint32_t field;
  const char *typed;
  const char *refusal; // the range message; none when OK closes
  const char *stored;  // what the dialog keeps afterwards
};

class NumberFields : public EnglishDialogSuite {
protected:
  void SetUp() override { plat::SetNotifier(&notifier); }
  void TearDown() override { plat::SetNotifier(nullptr); }

  // Types `c.typed` into the field, presses OK and cancels a dialog that
  // stays; what the dialog then holds, as text.
  std::string Run(const FieldCase &c, bool &closed) {
    // Cleared for each case so the count of boxes belongs to that case alone.
    notifier.boxes.clear();
    // Known starting values make an unchanged setting visible: 10 errors, tab width 3, port 4244
    // and the board 1, 18432000, 128, 256.
    Settings settings{"test", "/prog/"};
    settings.compiler.maxErrors = 10;
    settings.editor.tabs = 3;
    settings.comm.tcpPort = 4244;
    settings.comm.enableTcp = true;
    BoardDescriptionValues board{1, 18432000, 128, 256};
    std::optional<int> line;
    std::vector<uint32_t> dumped;
    WhenTheDialogIsUp([&](QDialog &d) {
      // The TCP choice and an address are set so that only the port field can refuse.
      if (c.dialog == Dialog::kCommunications) {
        Get<QRadioButton>(d, 108)->setChecked(true);
        Get<QLineEdit>(d, 110)->setText("10.0.0.5");
      }
      // The dump needs an address, the file box ticked and a file name, which leaves the length as
      // the only field to judge.
      if (c.dialog == Dialog::kDumpToFile) {
        Get<QComboBox>(d, 102)->setEditText("4100");
        Get<QCheckBox>(d, 103)->setChecked(true);
        Get<QComboBox>(d, 104)->setEditText("/tmp/dump.txt");
      }
      // The board type is a list one may type into.
      if (auto *box = Get<QComboBox>(d, c.field))
        box->setEditText(c.typed);
      else
        Get<QLineEdit>(d, c.field)->setText(c.typed);
      Get<QPushButton>(d, 1)->click();
      // Read inside the timer callback, before Run cancels a dialog that stayed open.
      closed = !d.isVisible();
    });
    switch (c.dialog) {
    case Dialog::kBoard:
      RunBoardDescriptionDialog(*module_, nullptr, board, 0);
      return std::to_string(board.boardType) + " " + std::to_string(board.crystalSpeed) + " " +
             std::to_string(board.ramSize) + " " + std::to_string(board.flashSize);
    case Dialog::kCompiler: {
      CompilerOptionValues values;
      RunCompilerOptionsDialog(*module_, nullptr, settings, values, {});
      return std::to_string(settings.compiler.maxErrors);
    }
    case Dialog::kEditor:
      RunEditorOptionsDialog(*module_, nullptr, settings.editor);
      return std::to_string(settings.editor.tabs);
    case Dialog::kCommunications: {
      TargetOptionsServices services;
      services.serialDevices = [] { return std::vector<std::string>{"/dev/ttyS0"}; };
      RunTargetOptionsDialog(*module_, nullptr, settings.comm, services);
      return std::to_string(settings.comm.tcpPort);
    }
    case Dialog::kGotoLine: {
      SearchDialogState state;
      line = ModuleSearchDialogs(*module_, state).GotoLine(nullptr, gui::kMaxLines);
      // Goto line returns the line or nothing, and "none" marks a refusal.
      return line ? std::to_string(*line) : "none";
    }
    case Dialog::kDumpToFile: {
      DumpDialogState state;
      DumpActions actions;
      // Records the length passed to writeFile and reports success, so a refused length leaves
      // dumped empty.
      actions.writeFile = [&](const DumpAddressing &, uint32_t length, const std::string &) {
        dumped.push_back(length);
        return std::optional<std::string>();
      };
      RunDumpDialog(*module_, nullptr, state, actions);
      return dumped.empty() ? "none" : std::to_string(dumped[0]);
    }
    }
    return {};
  }

  InstalledTexts texts{{{16, "Tessel C"}, {4027, "%s must be a number from %d to %d."}}};
  plat::RecordingNotifier notifier;
};

TEST_F(NumberFields, ATypedNumberIsTakenWholeOrRefusedWithItsRange) {
  constexpr const char *kBoardType = "Board type must be a number from 1 to 65535.";
  constexpr const char *kCrystal = "Crystal speed must be a number from 614400 to 100000000.";
  constexpr const char *kRam = "RAM size must be a number from 32 to 4064.";
  constexpr const char *kErrors = "Errors must be a number from 1 to 100.";
  constexpr const char *kTabs = "Tab width must be a number from 1 to 32.";
  constexpr const char *kPort = "Control port must be a number from 1 to 65535.";
  constexpr const char *kLine = "Line must be a number from 1 to 10000.";
  constexpr const char *kLength = "Length must be a number from 1 to 1048576.";
  // Numbers past the field's width are refused, not wrapped. 4294967297 is 2^32 + 1, which cut to
  // 32 bits would be board type 1, inside the range; 65537 and 65540 would likewise become 1 and
  // 4.
  const FieldCase cases[] = {
      {"a board type past 32 bits", Dialog::kBoard, 101, "4294967297", kBoardType, "1 18432000 128 256"},
      {"a crystal past 32 bits", Dialog::kBoard, 102, "4295582896", kCrystal, "1 18432000 128 256"},
      {"a crystal in range", Dialog::kBoard, 102, "22118400", nullptr, "1 22118400 128 256"},
      {"a RAM size with letters after it", Dialog::kBoard, 103, "64abc", kRam, "1 18432000 128 256"},
      {"a RAM size with a fraction", Dialog::kBoard, 103, "64.9", kRam, "1 18432000 128 256"},
      {"an empty RAM size", Dialog::kBoard, 103, "", kRam, "1 18432000 128 256"},
      {"a RAM size in range", Dialog::kBoard, 103, " 64 ", nullptr, "1 18432000 64 256"},
      {"errors with letters after them", Dialog::kCompiler, 116, "20x", kErrors, "10"},
      {"errors past 16 bits", Dialog::kCompiler, 116, "65537", kErrors, "10"},
      {"no errors keep the limit", Dialog::kCompiler, 116, "", nullptr, "10"},
      {"a tab width with letters after it", Dialog::kEditor, 101, "12x", kTabs, "3"},
      {"a tab width of 0", Dialog::kEditor, 101, "0", kTabs, "3"},
      {"a tab width past 16 bits", Dialog::kEditor, 101, "65540", kTabs, "3"},
      {"no tab width keeps it", Dialog::kEditor, 101, "", nullptr, "3"},
      {"a tab width in range", Dialog::kEditor, 101, "8", nullptr, "8"},
      {"a control port past 16 bits", Dialog::kCommunications, 121, "70000", kPort, "4244"},
      {"a control port with letters after it", Dialog::kCommunications, 121, "4300x", kPort, "4244"},
      {"a control port in range", Dialog::kCommunications, 121, "4300", nullptr, "4300"},
      {"a line with letters after it", Dialog::kGotoLine, 101, "12a", kLine, "none"},
      {"a negative line", Dialog::kGotoLine, 101, "-12", kLine, "none"},
      {"a line", Dialog::kGotoLine, 101, "12", nullptr, "12"},
      {"a dump length with letters after it", Dialog::kDumpToFile, 105, "12x", kLength, "none"},
      {"no dump length dumps 128 bytes", Dialog::kDumpToFile, 105, "", nullptr, "128"},
      {"a dump length", Dialog::kDumpToFile, 105, "256", nullptr, "256"},
  };
  for (const FieldCase &c : cases) {
    SCOPED_TRACE(c.what);
    bool closed = false;
    EXPECT_EQ(Run(c, closed), c.stored);
    // A refusal must keep the dialog open and show exactly one box with its range, while an
    // accepted value closes it with no box.
    EXPECT_EQ(closed, c.refusal == nullptr);
    if (c.refusal) {
      ASSERT_EQ(notifier.boxes.size(), 1u);
      EXPECT_EQ(notifier.boxes[0].text, c.refusal);
    } else {
      EXPECT_TRUE(notifier.boxes.empty());
    }
  }
}

} // namespace
} // namespace tsw::testing
