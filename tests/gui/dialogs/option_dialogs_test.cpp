/*
 * Drives the option dialogs of the English module as a user would. Each fixture arms a callback
 * that works the modal dialog's controls by id once it is up, then runs the dialog on a settings
 * struct. Button 1 accepts and button 2 cancels, and the tests check what each left in the struct.
 * The compile-information figures are checked twice: as the (id, text) pairs from
 * CompileInformationTexts, and as labels in the running dialog. The display-options dialog runs
 * with colour and font choosers whose answers the test scripts.
 */
#include "gui/dialogs/option_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "foundation/langmodule.h"
#include "gui/dialog_fixture.h"
#include "gui/qt_fixture.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "gui/shell_fakes.h"
#include "support/buildbin.h"

namespace tsw {
namespace {

class EditorOptionsDialog : public testing::EnglishDialogSuite {
protected:
  // The callback has to be armed before the call, because the dialog runs modally and returns only
  // once it closes. The returned flag tells OK from Cancel.
  bool Run(const std::function<void(QDialog &)> &user) {
    WhenTheDialogIsUp(user);
    return RunEditorOptionsDialog(*module_, nullptr, editor);
  }

  // Tabs 3, auto-indent on and trailing-whitespace removal off, in the order the test reads them
  // back from controls 101, 102 and 103.
  EditorSettings editor{3, true, false};
};

TEST_F(EditorOptionsDialog, OkStoresTheControlsAndCancelNothing) {
  // These checks hold on both runs only because the cancelled first run stored nothing, so the
  // second dialog opens on the same starting values.
  auto change = [](QDialog &d) {
    EXPECT_EQ(Get<QLineEdit>(d, 101)->text(), "3");
    EXPECT_TRUE(Get<QCheckBox>(d, 102)->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(d, 103)->isChecked());
    Get<QLineEdit>(d, 101)->setText("8");
    Get<QCheckBox>(d, 102)->setChecked(false);
    Get<QCheckBox>(d, 103)->setChecked(true);
  };
  EXPECT_FALSE(Run([&](QDialog &d) {
    change(d);
    Get<QPushButton>(d, 2)->click();
  }));
  // After Cancel the struct keeps 3 and true, although the controls had been changed to 8 and
  // false.
  EXPECT_EQ(editor.tabs, 3);
  EXPECT_TRUE(editor.autoIndent);
  EXPECT_TRUE(Run([&](QDialog &d) {
    change(d);
    Get<QPushButton>(d, 1)->click();
  }));
  EXPECT_EQ(editor.tabs, 8);
  EXPECT_FALSE(editor.autoIndent);
  EXPECT_TRUE(editor.removeTrailingWhitespace);
}

class DebuggerOptionsDialog : public testing::EnglishDialogSuite {
protected:
  bool Run(const std::function<void(QDialog &)> &user) {
    WhenTheDialogIsUp(user);
    return RunDebuggerOptionsDialog(*module_, nullptr, stdio);
  }
  // Reset before each case so the path and every flag start known, halfDuplex included, which no
  // control shows.
  void SetUp() override {
    stdio.autoOpen = true;
    stdio.outputToFile = false;
    stdio.outputPath = "/tmp/out.txt";
    stdio.appendOutput = false;
    stdio.halfDuplex = true;
  }
  StdioSettings stdio{};
};

TEST_F(DebuggerOptionsDialog, OkStoresTheOutputChoicesAndEndsHalfDuplexAndCancelNothing) {
  auto change = [](QDialog &d) {
    EXPECT_TRUE(Get<QCheckBox>(d, 102)->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(d, 103)->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(d, 104)->isChecked());
    EXPECT_EQ(Get<QLineEdit>(d, 101)->text(), "/tmp/out.txt");
    Get<QCheckBox>(d, 102)->setChecked(false);
    Get<QCheckBox>(d, 103)->setChecked(true);
    Get<QCheckBox>(d, 104)->setChecked(true);
    // 300 characters, more than the stored path takes, so OK has to cut it.
    Get<QLineEdit>(d, 101)->setText(QString(300, 'p'));
  };
  EXPECT_FALSE(Run([&](QDialog &d) {
    change(d);
    Get<QPushButton>(d, 2)->click();
  }));
  EXPECT_TRUE(stdio.autoOpen);
  // Cancel leaves halfDuplex set as well as every field the dialog shows.
  EXPECT_TRUE(stdio.halfDuplex);
  EXPECT_EQ(stdio.outputPath, "/tmp/out.txt");
  EXPECT_TRUE(Run([&](QDialog &d) {
    change(d);
    Get<QPushButton>(d, 1)->click();
  }));
  EXPECT_FALSE(stdio.autoOpen);
  EXPECT_TRUE(stdio.outputToFile);
  EXPECT_TRUE(stdio.appendOutput);
  EXPECT_EQ(stdio.outputPath, std::string(259, 'p')) << "the path keeps within its 260 bytes";
  // OK turns half duplex off, although the dialog has no control for it.
  EXPECT_FALSE(stdio.halfDuplex);
}

TEST(CompileInformation, EachControlShowsItsRangeOrFigure) {
  // Format texts installed by message id for this test only. Addresses, sizes and byte counts do
  // not go through them and come out as bare numbers.
  testing::InstalledTexts texts{{{1000, "code %u"},
                                 {1001, "data %u"},
                                 {1002, "lines %u"},
                                 {1003, "%u ms"},
                                 {1004, "%u per minute"},
                                 {1010, "no rate"},
                                 {5341, "%u warnings"},
                                 {5342, "%u warnings, %u listed"}}};
  CompileStatistics statistics;
  statistics.rootCodeStart = 0x0000;
  statistics.rootCodeEnd = 0x1FFF;
  statistics.xmemCodeStart = 0x10000;
  statistics.xmemCodeEnd = 0x1FFFF;
  statistics.rootDataStart = 0xB000;
  statistics.rootDataEnd = 0xBFFF;
  statistics.lines = 3000;
  statistics.startMs = 1000;
  statistics.endMs = 2500;
  statistics.bytesWritten = 4096;
  statistics.bytesSent = 5000;
  // Collects the pairs into a map. Reading a missing id through operator[] gives an empty string,
  // so a figure the function leaves out fails the comparison instead of being skipped.
  auto shown = [](const CompileStatistics &s) {
    std::map<uint32_t, std::string> byId;
    for (const auto &[id, text] : CompileInformationTexts(s))
      byId[id] = text;
    return byId;
  };
  std::map<uint32_t, std::string> figures = shown(statistics);
  // Sizes count both ends. Root code is 0x1FFF - 0x0000 + 1 = 0x2000, and xmem is 0x1FFFF -
  // 0x10000 + 1 = 0x10000. Root figures have four hex digits, xmem five. The code total is 0x2000
  // + 0x10000 = 73728, the time is 2500 - 1000 = 1500 ms, and the rate is 3000 lines * 60000 /
  // 1500 = 120000 per minute.
  const std::pair<uint32_t, const char *> expected[] = {{101, "0000"},
                                                        {102, "1FFF"},
                                                        {103, "2000"},
                                                        {104, "10000"},
                                                        {105, "1FFFF"},
                                                        {106, "10000"},
                                                        {113, "B000"},
                                                        {115, "1000"},
                                                        {125, "code 73728"},
                                                        {126, "data 4096"},
                                                        {128, "lines 3000"},
                                                        {129, "1500 ms"},
                                                        {130, "120000 per minute"},
                                                        {134, "4096"},
                                                        {135, "5000"}};
  for (auto [id, text] : expected)
    EXPECT_EQ(figures[id], text) << id;
  // Every warning found, and how many of them are listed when Max warnings
  // kept some off the list.
  const struct {
    uint32_t found, listed;
    const char *line;
  } warnings[] = {{0, 0, "0 warnings"}, {7, 7, "7 warnings"}, {7, 2, "7 warnings, 2 listed"}};
  for (const auto &w : warnings) {
    CompileStatistics counted = statistics;
    counted.warningsFound = w.found;
    counted.warningsListed = w.listed;
    EXPECT_EQ(shown(counted)[136], w.line);
  }
  statistics.endMs = statistics.startMs;
  EXPECT_EQ(shown(statistics)[130], "no rate") << "a compile of no measurable time has no rate";
  // An empty area, its end just before its start, has neither.
  statistics.freeStart = 0xC001;
  statistics.freeEnd = 0xC000;
  statistics.xmemCodeStart = 0x1E000;
  statistics.xmemCodeEnd = 0x1DFFF;
  figures = shown(statistics);
  // Start and end show as dashes the width of their area, four for the free area and five for
  // xmem. The size shows as zeros of the same width.
  const std::pair<uint32_t, const char *> empty[] = {{110, "----"},  {111, "----"},  {112, "0000"},
                                                     {104, "-----"}, {105, "-----"}, {106, "00000"}};
  for (auto [id, text] : empty)
    EXPECT_EQ(figures[id], text) << id;
}

TEST_F(DebuggerOptionsDialog, TheCompileInformationDialogShowsTheFiguresUntilOk) {
  // Only the line-count format is installed. The debugger fixture is used here just for its module
  // and its dialog callback.
  testing::InstalledTexts texts{{{1002, "lines %u"}}};
  CompileStatistics statistics;
  statistics.lines = 42;
  // With the start left as constructed, the test expects the size label 103 to read 0100, one more
  // than this end.
  statistics.rootCodeEnd = 0x00FF;
  bool closed = false;
  WhenTheDialogIsUp([&](QDialog &d) {
    EXPECT_EQ(Get<QLabel>(d, 128)->text(), "lines 42");
    EXPECT_EQ(Get<QLabel>(d, 103)->text(), "0100");
    Get<QPushButton>(d, 1)->click();
    // Read inside the callback right after the click, so it shows that OK hides the dialog itself,
    // before RunCompileInformationDialog returns.
    closed = !d.isVisible();
  });
  RunCompileInformationDialog(*module_, nullptr, statistics);
  EXPECT_TRUE(closed);
}

TEST(DisplayOptions, ElevenKindsEachWithItsItems) {
  const std::vector<DisplayKind> &kinds = DisplayKinds();
  ASSERT_EQ(kinds.size(), 11u);
  std::map<std::string, size_t> counts;
  // Keyed by name, so a renamed kind reads as a count of zero and fails.
  for (const DisplayKind &kind : kinds)
    counts[kind.name] = kind.items.size();
  EXPECT_EQ(counts["Editor"], 5u);
  EXPECT_EQ(counts["Debug Editor"], 9u);
  EXPECT_EQ(counts["Message"], 7u);
  EXPECT_EQ(counts["Dump"], 3u);
  EXPECT_EQ(counts["Library Lookup"], 5u);
}

// Reuses the module setup of the editor fixture. Its Run hides the inherited one and returns
// nothing, because the display dialog reports its changes through the callback that counts into
// changes.
class DisplayOptionsDialog : public EditorOptionsDialog {
protected:
  void Run(const std::function<void(QDialog &)> &user) {
    WhenTheDialogIsUp(user);
    RunDisplayOptionsDialog(*module_, nullptr, settings, choosers, [this] { ++changes; });
  }
  Settings settings{"test", "/tmp/"};
  DisplayChoosers choosers;
  int changes = 0;
};

TEST_F(DisplayOptionsDialog, EachOkChoosesTheSelectedItemAndTheDialogStaysUntilCancel) {
  std::vector<uint32_t> offered;
  // Records each colour it is offered and answers 0x123456 the first time only; every later call
  // cancels.
  choosers.color = [&](QWidget *, uint32_t current) -> std::optional<uint32_t> {
    offered.push_back(current);
    return offered.size() == 1 ? std::optional<uint32_t>(0x123456) : std::nullopt;
  };
  int fontsAsked = 0;
  // Counts its calls and always cancels, so the dump font has to stay as it was.
  choosers.font = [&](QWidget *, const FontSetting &) -> std::optional<FontSetting> {
    ++fontsAsked;
    return std::nullopt;
  };
  // Marked as default but holding 0x00FF00, which the chooser is still expected to be offered.
  settings.Pane(PaneKind::kMessage).Color(ColorRole::kCurrentMessageBg) = {1, 0x00FF00};
  const FontSetting dumpFont = settings.Pane(PaneKind::kDump).font;
  Run([](QDialog &d) {
    auto *kinds = Get<QListWidget>(d, 101);
    auto *items = Get<QListWidget>(d, 102);
    EXPECT_EQ(kinds->currentRow(), 0);
    EXPECT_EQ(items->count(), 5) << "the editor's items first";
    kinds->setCurrentRow(3); // Message
    ASSERT_EQ(items->count(), 7);
    EXPECT_EQ(items->currentRow(), 0) << "a new kind selects its first item";
    items->setCurrentRow(5); // Highlight Bg
    Get<QPushButton>(d, 1)->click();
    EXPECT_TRUE(d.isVisible()) << "OK only chooses";
    // This press offers 0x123456, the colour the first press stored.
    Get<QPushButton>(d, 1)->click(); // cancelled in the chooser this time
    // Row 10 is the last of the eleven kinds.
    kinds->setCurrentRow(10); // Dump
    items->setCurrentRow(0);  // Font
    Get<QPushButton>(d, 1)->click();
    Get<QPushButton>(d, 2)->click();
  });
  const ColorSetting &pair = settings.Pane(PaneKind::kMessage).Color(ColorRole::kCurrentMessageBg);
  EXPECT_EQ(offered, (std::vector<uint32_t>{0x00FF00, 0x123456}));
  EXPECT_EQ(pair.color, 0x123456u);
  EXPECT_EQ(pair.useDefault, 0u) << "a chosen colour is no default any more";
  EXPECT_EQ(fontsAsked, 1);
  EXPECT_EQ(settings.Pane(PaneKind::kDump).font.faceName, dumpFont.faceName);
  EXPECT_EQ(changes, 2) << "after the chosen colour, and after the font dialog however it ended";
}

} // namespace
} // namespace tsw
