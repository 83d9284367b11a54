/*
 * Tests the print path from page arithmetic up to the IDE's print preview. Table-driven cases
 * check layout, page counts, tab expansion and preview paging as plain values. PrintPaneTest
 * builds an editor of numbered lines and prints it through QPrinter into PDF files in a temporary
 * folder, and PdfPageCount reads those files back to count their pages. PrintRunTest also installs
 * a recording please-wait, which lets a case cancel the print at a chosen pump. The last test
 * opens the preview in a running IDE and prints a selection from it.
 */
#include "gui/shell/print_layout.h"
#include "gui/shell/print_preview.h"
#include "gui/shell/printing.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fakes/fake_texts.h"
#include "foundation/msgnumbers.h"
#include "gui/document/ring_text.h"
#include "gui/document/text_display.h"
#include "gui/editor/compiler_char_rules.h"
#include "gui/editor/source_editor.h"
#include "gui/ide_fixture.h"
#include "gui/qt_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/text_pane.h"
#include "gui/shell_fakes.h"
#include "gui/widgets/ring_widget.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"
#include "support/full_disk.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

using gui::MakePos;

// Each case lays out a page with default margins; the finer screen doubles the page and its dots
// per inch, so the margins roughly double (17 to 35, 16 to 32) while the given line height of 16
// stays as it is.
TEST(PrintLayout, MarginsAndTheLineHeightGiveTheLinesOfAPage) {
  struct Case {
    const char *name;
    PageMetrics page;
    int32_t lineHeight;
    PageLayout expected; // leftX, topY, clipX, lineHeight, linesPerPage
  };
  const Case cases[] = {
      // A letter page at 96 pixels an inch.
      {"letter", {816, 1056, 96, 96}, 16, {17, 16, 801, 16, 63}},
      {"no metrics", {816, 1056, 96, 96}, 0, {17, 16, 801, 10, 102}},
      {"shorter than the margins", {816, 30, 96, 96}, 16, {17, 16, 801, 16, 0}},
      {"finer screen", {1632, 2112, 192, 192}, 16, {35, 32, 1601, 16, 127}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const PageLayout got = LayOutPage(c.page, PrintMargins{}, c.lineHeight);
    EXPECT_EQ(got.leftX, c.expected.leftX);
    EXPECT_EQ(got.topY, c.expected.topY);
    EXPECT_EQ(got.clipX, c.expected.clipX);
    EXPECT_EQ(got.lineHeight, c.expected.lineHeight);
    EXPECT_EQ(got.linesPerPage, c.expected.linesPerPage);
  }
}

TEST(PrintLayout, PagesAndSelectionPages) {
  // PageCount rounds up: 32000 lines at 60 a page is 533.33, so 534 pages. An empty text still
  // takes one page, and zero lines a page gives no pages.
  EXPECT_EQ(PageCount(32000, 60), 534);
  EXPECT_EQ(PageCount(119, 60), 2);
  EXPECT_EQ(PageCount(0, 60), 1);
  EXPECT_EQ(PageCount(100, 0), 0);
  struct Case {
    gui::TextPos anchor, end;
    std::pair<int32_t, int32_t> pages;
  };
  const Case cases[] = {
      {MakePos(2, 1), MakePos(8, 1), {1, 3}},
      // Ending at the start of a page's first line leaves that page out.
      {MakePos(2, 1), MakePos(8, 0), {1, 2}},
      {MakePos(8, 0), MakePos(2, 1), {1, 2}},
      {MakePos(5, 0), MakePos(5, 3), {2, 2}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SelectionPages({c.anchor, c.end}, 4), c.pages);
}

TEST(PrintLayout, TabsExpandFromTheLineStartAndLinesStopAtTheLimit) {
  // 253 characters put the next tab stop (a multiple of 3) at 255, past the point where the line
  // is cut.
  const std::string long253(253, 'x');
  // The tab size is 3, and stops count from the line's start: "abc" ends at column 3, so its tab
  // runs to column 6 with three blanks.
  const std::pair<std::string, std::string> cases[] = {
      {"a\tb", "a  b"},
      {"\tx", "   x"},
      {"abc\td", "abc   d"},
      {std::string(300, 'y'), std::string(kMaxPrintLine, 'y')},
      // The tab's blanks would reach the limit: the line ends there.
      {long253 + "\tz", long253},
      {std::string(250, 'x') + "\tz", std::string(250, 'x') + "  z"},
  };
  for (const auto &[line, printed] : cases)
    EXPECT_EQ(ExpandTabsForPrint(line, 3), printed) << line.size();
}

// The preview's paging, each case a run of its tool bar's commands:
// p previous, n next, 1 one page, 2 two pages.
TEST(PreviewPaging, PagesThroughOneOrTwoPagesAndNamesThem) {
  struct Case {
    int32_t maximum;
    const char *commands;
    int32_t from, to, second; // second: 0 blank, -1 not shown
    const char *label;
    bool back, on;
  };
  // A case's command string is applied from page 1 before its expectations are checked; CanGoBack
  // and CanGoOn are what the tool bar would enable.
  const Case cases[] = {
      {5, "", 1, 1, -1, "Page 1", false, true},
      {5, "p", 1, 1, -1, "Page 1", false, true},
      {5, "nn", 3, 3, -1, "Page 3", true, true},
      {5, "nn2", 3, 4, 4, "Page 3 - 4", true, true},
      {5, "nnnn2", 4, 5, 5, "Page 4 - 5", true, false},
      {5, "nnnnn", 5, 5, -1, "Page 5", true, false},
      {5, "2nnnn", 4, 5, 5, "Page 4 - 5", true, false},
      {5, "nn2p1", 2, 2, -1, "Page 2", true, true},
      {5, "22", 1, 2, 2, "Page 1 - 2", false, true},
      // A text of one page: page 2 stays blank.
      {1, "2", 1, 1, 0, "Page 1", false, false},
      {1, "2n", 1, 1, 0, "Page 1", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.maximum) + " " + c.commands);
    PreviewPaging paging(c.maximum);
    for (const char *command = c.commands; *command; ++command) {
      switch (*command) {
      case 'p': paging.Previous(); break;
      case 'n': paging.Next(); break;
      case '1': paging.OnePage(); break;
      case '2': paging.ShowTwoPages(); break;
      }
    }
    EXPECT_EQ(paging.From(), c.from);
    EXPECT_EQ(paging.To(), c.to);
    EXPECT_EQ(paging.Second(), c.second);
    EXPECT_EQ(paging.Label(), c.label);
    EXPECT_EQ(paging.CanGoBack(), c.back);
    EXPECT_EQ(paging.CanGoOn(), c.on);
  }
}

TEST(PreviewPaging, APageStandsInsideTheClientInItsOwnShape) {
  struct Case {
    const char *name;
    QSize client, extent;
    QRect page;
  };
  // 850 by 1100 and 1100 by 850 are the same page upright and lying.
  const QSize upright(850, 1100), lying(1100, 850);
  // The page keeps 15 pixels of border: 700 - 30 = 670 tall, and 670 * 850 / 1100 = 517.7, cut to
  // 517 wide.
  const Case cases[] = {
      {"wide client: the height binds", {1000, 700}, upright, {15, 15, 517, 670}},
      {"tall client: the width binds", {500, 900}, upright, {15, 15, 470, 608}},
      {"lying page", {1000, 700}, lying, {15, 15, 867, 670}},
      {"no room", {20, 700}, upright, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreviewPageRect(c.client, c.extent), c.page);
  }
  // 15 + 517 + 30 = 562.
  EXPECT_EQ(SecondPreviewPageRect({15, 15, 517, 670}), QRect(562, 15, 517, 670)) << "30 pixels right of page 1";
  EXPECT_TRUE(TwoPagesOffered(upright));
  EXPECT_FALSE(TwoPagesOffered(lying));
}

// Pages of a PDF file's text, by its page objects.
int PdfPageCount(const std::string &pdf) {
  // Every page object and every page-tree node contain "/Type /Page". The 12-character compare
  // drops the tree nodes ("/Type /Pages"), and searching again from at + 1 finds each match once.
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  return pages;
}

class PrintPaneTest : public testing::QtSuite {
protected:
  // Tab size 3, as the tab cases above and the PageRows calls use.
  void SetUp() override { gui::SetTabSize(3); }
  // Builds "L0" to "L<lines-1>" with no newline after the last line, so the editor holds exactly
  // the given number of lines. A new call replaces the previous editor.
  cTextEdit &Editor(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
      text += "L" + std::to_string(i) + (i + 1 < lines ? "\n" : "");
    edit.emplace(std::nullopt, EditorEnvironment{});
    edit->Core().InsertText(0, text);
    return *edit;
  }
  std::unique_ptr<QPrinter> PdfPrinter(const std::string &name) {
    // A full-page, high-resolution PDF printer writing into the test's temporary folder, so its
    // output can be read back and its pages counted.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(dir / name));
    return printer;
  }
  int PdfPages(const std::string &name) { return PdfPageCount(dir.Read(name)); }

  testing::TempDir dir;
  std::optional<cTextEdit> edit;
};

class PrintRunTest : public PrintPaneTest {
protected:
  void SetUp() override {
    PrintPaneTest::SetUp();
    // Prints run through this recorder, which logs the wait box's calls and can cancel at a chosen
    // pump. TearDown removes it so no later test sees it.
    plat::SetPleaseWait(&wait);
  }
  void TearDown() override { plat::SetPleaseWait(nullptr); }
  testing::RecordingPleaseWait wait;
};

// A printer that cannot make copies itself (PDF output) is given each copy
// in turn; the user may cancel between pages, and a cancelled print leaves
// no file that looks printed.
TEST_F(PrintRunTest, CopiesArePrintedWhereThePrinterCannotMakeThemAndACancelLeavesNoPrint) {
  cTextEdit &editor = Editor(400);
  auto once = PdfPrinter("once.pdf");
  // PDF output cannot make copies itself, so PrintPane must print each copy in turn.
  ASSERT_FALSE(once->supportsMultipleCopies());
  // A plain print of one copy gives the page count the cases below are measured against.
  const int pages = PrintPane(*editor.EditWidget(), *once, std::nullopt);
  ASSERT_GT(pages, 1);
  struct Case {
    const char *name;
    int copies;
    bool selection;
    std::optional<int> cancelAtPump;
    int printed;
  };
  const Case cases[] = {
      {"three copies", 3, false, std::nullopt, 3 * pages},
      {"a selection twice", 2, true, std::nullopt, 2},
      {"cancelled on the second page", 1, false, 2, 0},
      {"cancelled in the second copy", 2, false, pages + 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Reset the recorder so one case's calls and cancel point do not reach the next.
    wait = {};
    wait.cancelAtPump = c.cancelAtPump;
    auto printer = PdfPrinter("copies.pdf");
    printer->setCopyCount(c.copies);
    const std::optional<PrintRange> range =
        c.selection ? std::optional<PrintRange>({MakePos(1, 0), MakePos(3, 2)}) : std::nullopt;
    EXPECT_EQ(PrintPane(*editor.EditWidget(), *printer, range), c.printed);
    if (c.printed > 0)
      EXPECT_EQ(PdfPages("copies.pdf"), c.printed);
    else
      EXPECT_FALSE(std::filesystem::exists(dir / "copies.pdf"));
    ASSERT_FALSE(wait.calls.empty());
    EXPECT_EQ(wait.calls.front(), "open cancel") << "the user can stop the print";
    EXPECT_EQ(wait.calls.back(), "close");
    // The file is removed each time, so the existence check in a cancelled case cannot see an
    // earlier case's print.
    std::filesystem::remove(dir / "copies.pdf");
  }
}

// A print into a file on a full disk: the file goes, and a box names it and
// the reason, where the print ended as if done.
TEST_F(PrintRunTest, APrintIntoAFileTheDiskDoesNotTakeIsNamedWithTheReasonAndGoes) {
  plat::RecordingNotifier notifier;
  plat::SetNotifier(&notifier);
  // The message is installed so the box's text can be compared word for word.
  testing::InstalledTexts texts{{{kMsgWriteFailed, "Cannot write '%s': %s."}}};
  cTextEdit &editor = Editor(400);
  auto printer = PdfPrinter("full.pdf");
  int printed = -1;
  {
    // The full disk lasts only for this scope; the notifier is removed afterwards, before the
    // results are checked.
    testing::FullDisk full(4096);
    printed = PrintPane(*editor.EditWidget(), *printer, std::nullopt);
  }
  plat::SetNotifier(nullptr);
  EXPECT_EQ(printed, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "full.pdf"));
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "Cannot write '" + (dir / "full.pdf") + "': file too large.");
}

TEST_F(PrintPaneTest, EachPageTakesItsLinesAndASelectionPrintsOnlyItsLinesPackedToTheTop) {
  cTextEdit &editor = Editor(10);
  gui::cTextDisplay &pane = editor.Core();
  using Rows = std::vector<std::string>;
  EXPECT_EQ(PageRows(pane, 1, 4, std::nullopt, 3), (Rows{"L0", "L1", "L2", "L3"}));
  EXPECT_EQ(PageRows(pane, 3, 4, std::nullopt, 3), (Rows{"L8", "L9"}));
  EXPECT_EQ(PageRows(pane, 4, 4, std::nullopt, 3), Rows{});
  const PrintRange selected{MakePos(2, 1), MakePos(5, 0)};
  EXPECT_EQ(PageRows(pane, 1, 4, selected, 3), (Rows{"L2", "L3"}));
  EXPECT_EQ(PageRows(pane, 2, 4, selected, 3), (Rows{"L4", "L5"}));
  EXPECT_EQ(PageRows(pane, 3, 4, selected, 3), Rows{});
}

TEST_F(PrintPaneTest, APrintOfAPaneWritesItsPagesAndNoBlankOnesAfterTheText) {
  cTextEdit &editor = Editor(400);
  auto all = PdfPrinter("all.pdf");
  const int pages = PrintPane(*editor.EditWidget(), *all, std::nullopt);
  EXPECT_GT(pages, 1);
  EXPECT_EQ(PdfPages("all.pdf"), pages);

  auto second = PdfPrinter("second.pdf");
  // A range of page 2 alone prints one page.
  second->setFromTo(2, 2);
  second->setPrintRange(QPrinter::PageRange);
  EXPECT_EQ(PrintPane(*editor.EditWidget(), *second, std::nullopt), 1);
  // The range left from that print holds no later print of all pages, as
  // the preview's is.
  second->setPrintRange(QPrinter::AllPages);
  second->setOutputFileName(QString::fromStdString(dir / "again.pdf"));
  EXPECT_EQ(PrintPane(*editor.EditWidget(), *second, std::nullopt), pages);

  auto selection = PdfPrinter("selection.pdf");
  EXPECT_EQ(PrintPane(*editor.EditWidget(), *selection, PrintRange{MakePos(1, 0), MakePos(3, 2)}), 1);
  EXPECT_EQ(PdfPages("selection.pdf"), 1);
}

TEST_F(PrintPaneTest, ALandscapePageHoldsFewerLinesSoTheTextTakesMorePages) {
  cTextEdit &editor = Editor(400);
  auto portrait = PdfPrinter("portrait.pdf");
  auto landscape = PdfPrinter("landscape.pdf");
  // A lying page is shorter, so it holds fewer lines and the same 400 lines need more pages.
  landscape->setPageOrientation(QPageLayout::Landscape);
  const int portraitPages = PrintPane(*editor.EditWidget(), *portrait, std::nullopt);
  const int landscapePages = PrintPane(*editor.EditWidget(), *landscape, std::nullopt);
  EXPECT_GT(landscapePages, portraitPages);
  EXPECT_EQ(PdfPages("landscape.pdf"), landscapePages);
}

TEST_F(PrintPaneTest, TheEditorOffersPrintingWhileThePrinterCanPrint) {
  cTextEdit &editor = Editor(3);
  // With an output file, the program's printer can print, so every print command's enabler should
  // report it as available.
  ProgramPrinter().setOutputFileName(QString::fromStdString(dir / "out.pdf"));
  for (uint16_t id : {cmd::kPrint, cmd::kPrintSetup, cmd::kPrintPreview}) {
    SCOPED_TRACE(id);
    const CommandHandlers::Entry *entry = editor.EditWidget()->OwnCommands().Find(id);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->enabler);
    EXPECT_EQ(entry->enabler(), ProgramPrinter().isValid());
  }
  EXPECT_TRUE(ProgramPrinter().isValid()) << "a file is always there to print to";
  // The program's printer is shared with later tests, so it is left without an output file again.
  ProgramPrinter().setOutputFileName({});
}

// Margins chosen in Print Setup move the text on the page and change the
// lines a page holds.
TEST_F(PrintPaneTest, TheMarginsChosenInPrintSetupPlaceTheText) {
  cTextEdit &editor = Editor(400);
  gui::cTextWidget &pane = *editor.EditWidget();
  QPrinter &printer = ProgramPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir / "setup.pdf"));
  // The default margins of a new printer, as PrinterMargins reports them; the values are taken as
  // they are.
  const PrintMargins first = PrinterMargins(printer);
  EXPECT_EQ(std::make_tuple(first.left, first.top, first.right, first.bottom), std::make_tuple(183, 171, 165, 183))
      << "a new printer's margins";
  const PageLayout before = PrinterPageLayout(printer, pane);
  const int pagesBefore = PrintPane(pane, printer, std::nullopt);

  // An inch on the left, an inch and a half above and below.
  testing::NextDialog user([](QDialog &dialog) {
    // Inside the setup dialog: switch the units to inches, set the left margin to 1 and the top
    // and bottom margins to 1.5, then press OK. The right margin is left untouched.
    auto *units = dialog.findChild<QComboBox *>("unitCombo");
    ASSERT_NE(units, nullptr);
    units->setCurrentIndex(units->findText("Inches", Qt::MatchContains));
    ASSERT_GE(units->currentIndex(), 0);
    for (auto [name, inches] : {std::pair{"leftMargin", 1.0}, {"topMargin", 1.5}, {"bottomMargin", 1.5}}) {
      auto *margin = dialog.findChild<QDoubleSpinBox *>(name);
      ASSERT_NE(margin, nullptr) << name;
      margin->setValue(inches);
    }
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
  });
  // The editor's own Print Setup command is run directly, so the dialog above is opened as it
  // would be from the menu.
  editor.EditWidget()->OwnCommands().Find(cmd::kPrintSetup)->worker();
  EXPECT_TRUE(user.shown);

  const PageLayout after = PrinterPageLayout(printer, pane);
  // The layout converts the margins to the pane's logical dots per inch: one inch is logicalDpiX,
  // and an inch and a half on top is logicalDpiY * 3 / 2.
  EXPECT_EQ(after.leftX, pane.logicalDpiX()) << "an inch in from the left";
  EXPECT_EQ(after.topY, pane.logicalDpiY() * 3 / 2);
  EXPECT_EQ(after.clipX, before.clipX) << "the right margin as it was";
  EXPECT_LT(after.linesPerPage, before.linesPerPage);
  EXPECT_GT(PrintPane(pane, printer, std::nullopt), pagesBefore) << "fewer lines a page, more pages";

  // The shared printer gets default margins and no output file back for later tests.
  SetPrinterMargins(printer, PrintMargins{});
  printer.setOutputFileName({});
}

// A ring pane in a frame of its own, as the debugger's panes stand.
class RingTextPane : public TextPane {
public:
  // The window goes with the frame it is put in.
  RingTextPane() : ring_(rules_, 20, 80, 1), widget_(new gui::cRingPane(ring_, gui::DefaultPaneHost())) {}
  QWidget *Widget() override { return widget_; }
  Size CellSize() const override { return {}; }
  void Clear() override {}
  gui::cTextCircular &Ring() { return ring_; }

private:
  CompilerCharRules rules_;
  gui::cTextCircular ring_;
  gui::cRingPane *widget_;
};

TEST_F(PrintPaneTest, APaneWithoutCommandsOfItsOwnPrintsThroughItsFrame) {
  RingTextPane pane;
  // One row of text, so the printed pane takes one page.
  pane.Ring().AppendLine("first row");
  // The frame adds print commands for a pane that has none of its own, and it owns the pane's
  // window.
  auto *frame = new cFrame(&pane, nullptr, {});
  for (uint16_t id : {cmd::kPrint, cmd::kPrintSetup, cmd::kPrintPreview})
    EXPECT_NE(frame->OwnCommands().Find(id), nullptr) << id;
  auto printer = PdfPrinter("ring.pdf");
  EXPECT_EQ(PrintPane(*static_cast<gui::cTextWidget *>(pane.Widget()), *printer, std::nullopt), 1);
  delete frame; // with the pane's window, before the rows it shows
}

using PrintPreviewInIde = testing::Ide;

// The editor's print preview pages through the text one or two pages at a
// time, and its Print is the editor's own: the selection the editor had can
// be printed alone, in copies. A lying page is shown alone.
TEST_F(PrintPreviewInIde, ThePreviewPagesThroughTheTextAndPrintsThroughThePanesPrintCommand) {
  // Three hundred lines, enough for more than three pages, so both next and two-page paging have
  // pages to show.
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += "int line" + std::to_string(i) + ";\n";
  const std::string file = sources.Write("long.c", text);
  std::vector<std::string> labels;
  bool printOffered = false, selectionOffered = false, stayedOpen = false, twoOfferedLying = true;
  Run({file}, [&](tswApp &app) {
    auto &edit = dynamic_cast<cTextEdit &>(*dynamic_cast<cEditFrame *>(app.MainClient()->currentSubWindow())->View());
    // Lines per page, to place the selection on page 2: lines perPage + 1 to perPage + 3 in
    // zero-based numbers.
    const int32_t perPage = PrinterPageLayout(ProgramPrinter(), *edit.EditWidget()).linesPerPage;
    ASSERT_GT(PanePrintout(*edit.EditWidget(), ProgramPrinter(), std::nullopt).MaximumPage(), 3);
    ProgramPrinter().setOutputFileName(QString::fromStdString(sources / "preview.pdf"));
    // Three lines on page 2, selected in the editor that has the focus.
    app.MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    edit.EditWidget()->setFocus();
    edit.Core().SetSelection(MakePos(perPage + 1, 0), MakePos(perPage + 3, 2));
    testing::NextModal<PreviewWindow> preview([&](PreviewWindow &window) {
      // The preview takes the focus, and with it the editor's selection.
      edit.EditWidget()->clearFocus();
      ASSERT_FALSE(edit.Core().HasSelection());
      // The preview's label and actions are found by object name: "c" or "cmd" followed by the
      // command number.
      auto *label = window.findChild<QLabel *>(QString("c%1").arg(cmd::kPreviewPage));
      ASSERT_NE(label, nullptr);
      auto trigger = [&](uint16_t id) { window.findChild<QAction *>(QString("cmd%1").arg(id))->trigger(); };
      labels.push_back(label->text().toStdString());
      trigger(cmd::kPreviewNext);
      labels.push_back(label->text().toStdString());
      trigger(cmd::kPreviewTwoPages);
      labels.push_back(label->text().toStdString());
      // After Next, two pages show page 2 and page 3.
      EXPECT_EQ(window.Paging().Second(), 3);
      testing::NextModal<QPrintDialog> print([&](QPrintDialog &dialog) {
        // In the print dialog: print the selection alone, in two copies.
        auto *selection = dialog.findChild<QRadioButton *>("printSelection");
        ASSERT_NE(selection, nullptr);
        selectionOffered = selection->isEnabled();
        selection->setChecked(true);
        dialog.findChild<QSpinBox *>("copies")->setValue(2);
        dialog.accept();
      });
      // Printing from the preview goes through the editor's print command; the preview stays open
      // afterwards and is closed by its own command.
      trigger(cmd::kPrint);
      printOffered = print.shown;
      stayedOpen = window.isVisible();
      trigger(cmd::kPreviewClose);
    });
    app.MainFrame()->Router().Dispatch(cmd::kPrintPreview);
    EXPECT_TRUE(preview.shown);

    // A lying page is shown alone, so the Two Pages action should be disabled.
    ProgramPrinter().setPageOrientation(QPageLayout::Landscape);
    testing::NextModal<PreviewWindow> lying([&](PreviewWindow &window) {
      twoOfferedLying = window.findChild<QAction *>(QString("cmd%1").arg(cmd::kPreviewTwoPages))->isEnabled();
    });
    app.MainFrame()->Router().Dispatch(cmd::kPrintPreview);
    EXPECT_TRUE(lying.shown);
    // The shared printer gets portrait orientation, one copy and no output file back.
    ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
    ProgramPrinter().setCopyCount(1);
    ProgramPrinter().setOutputFileName({});
  });
  EXPECT_EQ(labels, (std::vector<std::string>{"Page 1", "Page 2", "Page 2 - 3"}));
  EXPECT_TRUE(printOffered);
  EXPECT_TRUE(selectionOffered) << "the editor's selection, taken by the preview's focus, is offered";
  EXPECT_TRUE(stayedOpen);
  // The three-line selection fits on one page, printed twice.
  EXPECT_EQ(PdfPageCount(sources.Read("preview.pdf")), 2) << "the selection's one page, twice";
  EXPECT_FALSE(twoOfferedLying);
}

} // namespace
} // namespace tsw
