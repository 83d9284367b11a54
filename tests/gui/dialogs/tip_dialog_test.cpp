/*
 * Tests the tip-of-the-day code, from the text of one tip up to the dialog in the running program.
 * SplitTip cuts a heading off a tip's text. TipFile reads the place, the last tip number and the
 * start-up switch from a profile file, steps through its numbered tips and writes the place and
 * switch back after each change. RunTipDialog drives a TipFile from its buttons. Each dialog test
 * acts from a zero-delay timer, which fires only once the modal dialog's own event loop runs.
 */
#include "gui/dialogs/tip_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fakes/fake_texts.h"
#include "foundation/langmodule.h"
#include "foundation/msgnumbers.h"
#include "gui/dialog_fixture.h"
#include "gui/ide_fixture.h"
#include "gui/qt_fixture.h"
#include "gui/shell/resource_builder.h"
#include "platform/notify.h"
#include "platform/profile.h"
#include "support/buildbin.h"
#include "support/full_disk.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

// Each case gives the raw text, the expected heading and the expected body. A mark at the very
// start, or after 60 letters, splits nothing and leaves the text whole. The two-character escape
// backslash-n in the body becomes a real line break.
TEST(TipTextTest, AHeadingMarkEarlyInTheTextSplitsOffTheHeading) {
  struct Case {
    std::string text, heading, body;
  };
  const Case cases[] = {
      {"Tip^Use\\nMore", "Tip", "Use\nMore"},
      {"^No heading", "", "^No heading"},
      {std::string(60, 'a') + "^late", "", std::string(60, 'a') + "^late"},
      {"plain", "", "plain"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Tip tip = SplitTip(c.text);
    EXPECT_EQ(tip.heading, c.heading);
    EXPECT_EQ(tip.text, c.body);
  }
}

class TipFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Three tips, numbered 0 to 2, with the place at 0 and the start-up switch on; Pos() reads
    // back what TipFile has written to this same file.
    path = dir.Write("tsw.tip", "[TipOfTheDay]\nStartup=1\nPos=0\nMax=2\n[Tips]\n0=zero\n1=one\n2=two\n");
  }
  std::string Pos() { return plat::GetProfileString("TipOfTheDay", "Pos", "", path); }
  testing::TempDir dir;
  std::string path;
};

// Next moves the place on before giving the tip, so from Pos=0 the first tip shown is tip 1.
TEST_F(TipFileTest, TipsStepOnWrappingAtBothEndsAndThePlaceIsKept) {
  TipFile tips(path);
  EXPECT_TRUE(tips.ShowAtStartup());
  EXPECT_EQ(tips.Next()->text, "one");
  EXPECT_EQ(tips.Next()->text, "two");
  EXPECT_EQ(tips.Next()->text, "zero") << "past the last tip comes tip 0";
  // The place is in the file after each step, not only once the TipFile goes away.
  EXPECT_EQ(Pos(), "0");
  EXPECT_EQ(tips.Previous()->text, "two") << "back from tip 0 is tip Max";
  EXPECT_EQ(Pos(), "2");
  tips.SetShowAtStartup(false);
  // A fresh TipFile reads the switch from the file, which shows that SetShowAtStartup wrote it
  // there.
  EXPECT_FALSE(TipFile(path).ShowAtStartup());
  // A file that does not exist yields an empty optional rather than a tip.
  EXPECT_FALSE(TipFile(dir / "none.tip").Next()) << "no tips, nothing to show";
}

// A place or a choice the tips file cannot keep (a full disk) is said once,
// with the file and the reason; the tips go on.
TEST_F(TipFileTest, AChoiceTheFileCannotKeepIsSaidOnce) {
  plat::RecordingNotifier notifier;
  plat::SetNotifier(&notifier);
  testing::InstalledTexts texts{{{kMsgWriteFailed, "Cannot write '%s': %s."}}};
  TipFile tips(path);
  {
    // FullDisk(10) makes writes fail inside this block. Each Next and the switch try to write, yet
    // the notifier must receive a single box, and the tips must still step on in memory.
    testing::FullDisk full(10);
    EXPECT_EQ(tips.Next()->text, "one");
    EXPECT_EQ(tips.Next()->text, "two");
    tips.SetShowAtStartup(false);
  }
  plat::SetNotifier(nullptr);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "Cannot write '" + path + "': file too large.");
  // The file keeps Pos=0 because no write got through.
  EXPECT_EQ(Pos(), "0") << "the file as it was";
}

// The tips that ship: every number up to Max holds a tip with a heading,
// none is shown at start-up (no dialog stands in the way of a first start),
// and stepping on from the last comes round to the first.
TEST(ShippedTips, EveryTipUpToMaxHasAHeadingAndText) {
  testing::TempDir dir;
  // The shipped file is copied into a temporary folder, so stepping writes its place there and
  // never into the source tree.
  std::ifstream shipped(std::string(TSW_SOURCE_DIR) + "/help/tsw.tip");
  ASSERT_TRUE(shipped);
  const std::string path =
      dir.Write("tsw.tip", std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()));
  TipFile tips(path);
  EXPECT_FALSE(tips.ShowAtStartup());
  const int max = std::stoi(plat::GetProfileString("TipOfTheDay", "Max", "", path));
  std::set<std::string> headings;
  // Stepping Max+1 times visits every tip once. Ending at place 0 shows that the shipped place is
  // 0 and that the step past Max wraps.
  for (int n = 1; n <= max + 1; ++n) {
    std::optional<Tip> tip = tips.Next();
    ASSERT_TRUE(tip) << n;
    EXPECT_FALSE(tip->heading.empty()) << n;
    EXPECT_GT(tip->text.size(), tip->heading.size()) << n;
    headings.insert(tip->heading);
  }
  // Distinct headings: a count below Max+1 means two tips share one.
  EXPECT_EQ(int(headings.size()), max + 1) << "each tip its own";
  EXPECT_EQ(plat::GetProfileString("TipOfTheDay", "Pos", "", path), "0") << "round to the first";
}

class TipDialogTest : public testing::EnglishDialogSuite {
protected:
  testing::TempDir dir;
};

TEST_F(TipDialogTest, TheDialogShowsTheNextTipAndStepsWithItsButtons) {
  // Two tips and no Startup entry, so ShowAtStartup turning true at the end can only come from the
  // dialog's check box.
  const std::string path = dir.Write("tsw.tip", "[TipOfTheDay]\nPos=0\nMax=1\n[Tips]\n0=Keys^Press F1\n1=Save^Often\n");
  TipFile tips(path);
  std::vector<std::string> seen;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto heading = [&] { return dynamic_cast<QLabel *>(FindControl(*dialog, 11003))->text().toStdString(); };
    auto text = [&] {
      return dynamic_cast<QPlainTextEdit *>(FindControl(*dialog, 11004))->toPlainText().toStdString();
    };
    // The dialog opens on the next tip, Save (tip 1). The first button clicked wraps on to Keys,
    // and the second, which steps back, returns to Save. With Max=1, either direction lands on the
    // other tip.
    seen.push_back(heading() + "|" + text());
    dynamic_cast<QPushButton *>(FindControl(*dialog, 11012))->click();
    seen.push_back(heading() + "|" + text());
    dynamic_cast<QPushButton *>(FindControl(*dialog, 101))->click();
    seen.push_back(heading() + "|" + text());
    dynamic_cast<QCheckBox *>(FindControl(*dialog, 11013))->setChecked(true);
    dynamic_cast<QPushButton *>(FindControl(*dialog, 1))->click();
  });
  RunTipDialog(*module_, nullptr, tips);
  EXPECT_EQ(seen, (std::vector<std::string>{"Save|Often", "Keys|Press F1", "Save|Often"}));
  EXPECT_TRUE(tips.ShowAtStartup()) << "the box writes the start-up switch";
}

// The place and the last tip are whole numbers in their range; what else
// the file holds there is taken as the default, 0.
TEST_F(TipDialogTest, APlaceOrLastTipThatIsNoNumberInRangeCountsAsZero) {
  struct Case {
    const char *pos, *max;
    std::vector<std::string> seen; // at set-up, then after each step back
  };
  // With Pos=1 and Max=2, the dialog opens on C, then steps back to B and A. In every other case
  // the place or the last tip is not a number, negative, too big for an int or past Max. That
  // value counts as 0, so the dialog opens on B, and steps back go to A and then to C, or stay on
  // A when it is Max that counts as 0.
  const Case cases[] = {
      {"1", "2", {"C", "B", "A"}},          {"1x", "2", {"B", "A", "C"}},
      {"-1", "2", {"B", "A", "C"}},         {"99999999999999999999", "2", {"B", "A", "C"}},
      {"2147483647", "2", {"B", "A", "C"}}, {"0", "1x", {"B", "A", "A"}},
      {"0", "3000000000", {"B", "A", "A"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("Pos=") + c.pos + " Max=" + c.max);
    const std::string path = dir.Write("tsw.tip", std::string("[TipOfTheDay]\nPos=") + c.pos + "\nMax=" + c.max +
                                                      "\n[Tips]\n0=A^a\n1=B^b\n2=C^c\n");
    TipFile tips(path);
    std::vector<std::string> seen;
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto heading = [&] { return dynamic_cast<QLabel *>(FindControl(*dialog, 11003))->text().toStdString(); };
      seen.push_back(heading());
      for (int step = 0; step < 2; ++step) {
        dynamic_cast<QPushButton *>(FindControl(*dialog, 101))->click();
        seen.push_back(heading());
      }
      dynamic_cast<QPushButton *>(FindControl(*dialog, 1))->click();
    });
    RunTipDialog(*module_, nullptr, tips);
    EXPECT_EQ(seen, c.seen);
  }
}

using TipDialogInIde = testing::Ide;

// The tip as the Help menu shows it: the heading in bold blue over the
// tip, each in its own font, on one white page.
TEST_F(TipDialogInIde, TheHeadingStandsInBlueOverTheTipOnOneWhitePage) {
  struct Shown {
    QFont heading, text;
    QImage page, headingImage, textImage;
  } shown;
  // Runs the whole program, opens the tip dialog from its command and captures fonts and grabbed
  // pixels while the dialog is up; the checks run after Run returns.
  Run({}, [&](tswApp &app) {
    testing::NextDialog look([&](QDialog &dialog) {
      auto *heading = Control<QLabel>(dialog, 11003);
      auto *text = Control<QPlainTextEdit>(dialog, 11004);
      QWidget *page = FindControl(dialog, 11001);
      ASSERT_TRUE(heading && text && page);
      // The viewport of the text is grabbed rather than the edit itself, so the sampled corner
      // lies inside the edit's frame.
      shown = {heading->font(), text->font(), page->grab().toImage(), heading->grab().toImage(),
               text->viewport()->grab().toImage()};
    });
    app.MainFrame()->Action(cmd::kTips)->trigger();
    ASSERT_TRUE(look.shown);
  });
  struct Font {
    const QFont &font;
    int pixels;
    bool bold;
  };
  // Heading 20 pixels bold, text 17 pixels regular, both Arial; pixelSize checks the sizes in
  // pixels, not points.
  for (const Font &f : {Font{shown.heading, 20, true}, Font{shown.text, 17, false}}) {
    EXPECT_EQ(f.font.family(), "Arial");
    EXPECT_EQ(f.font.pixelSize(), f.pixels);
    EXPECT_EQ(f.font.bold(), f.bold);
  }
  // Pixel (1,1) samples each background near its top-left corner; all three must be white for one
  // white page.
  auto corner = [](const QImage &image) { return image.pixelColor(1, 1); };
  for (const QImage *image : {&shown.page, &shown.headingImage, &shown.textImage})
    EXPECT_EQ(corner(*image), QColor(Qt::white));
  // Scans every pixel of the heading; one exact Qt::blue pixel is enough, so the check does not
  // depend on where the letters fall.
  bool blue = false;
  for (int y = 0; y < shown.headingImage.height(); ++y)
    for (int x = 0; x < shown.headingImage.width(); ++x)
      blue = blue || shown.headingImage.pixelColor(x, y) == QColor(Qt::blue);
  EXPECT_TRUE(blue) << "the heading is written in blue";
}

} // namespace
} // namespace tsw
