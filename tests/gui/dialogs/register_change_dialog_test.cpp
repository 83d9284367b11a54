/*
 * Works the register-change dialog against scripted register access. The dialog reads the kernel's
 * register frame, takes a hex value typed for the register named by the pane, and writes the whole
 * frame back with only that register changed. Errors appear as notifier boxes whose texts are
 * their message numbers, so the cases compare numbers. A refused value keeps the dialog open for
 * another try; an accepted value or an unknown name ends it.
 */
#include "gui/dialogs/register_change_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/msgnumbers.h"
#include "gui/dialog_fixture.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"

namespace tsw {
namespace {

// The frame the kernel holds before each case: every register distinct.
TargetRegisterFrame KernelFrame() {
  // Every register holds a different value, so a write that lands in the wrong register changes a
  // field the comparison checks.
  TargetRegisterFrame f;
  f.af = 0x12C5;
  f.bc = 0x2222;
  f.de = 0x3333;
  f.hl = 0x4444;
  f.sp = 0xDFF0;
  f.pc = 0x4100;
  f.xpc = 0x0E;
  f.ix = 0x5555;
  f.iy = 0x6666;
  f.af_ = 0x7777;
  f.bc_ = 0x8888;
  f.de_ = 0x9999;
  f.hl_ = 0xAAAA;
  return f;
}

bool SameFrame(const TargetRegisterFrame &a, const TargetRegisterFrame &b) {
  return a.af == b.af && a.bc == b.bc && a.de == b.de && a.hl == b.hl && a.sp == b.sp && a.pc == b.pc &&
         a.xpc == b.xpc && a.ix == b.ix && a.iy == b.iy && a.af_ == b.af_ && a.bc_ == b.bc_ && a.de_ == b.de_ &&
         a.hl_ == b.hl_;
}

class RegChangeDialogTest : public testing::EnglishDialogSuite {
protected:
  // The notifier is installed through a global setter; TearDown removes it so no later code
  // reports into this destroyed fixture.
  void SetUp() override { plat::SetNotifier(&notifier); }
  void TearDown() override { plat::SetNotifier(nullptr); }

  // Types each text and presses OK while the dialog is up; what the
  // dialog wrote, if anything.
  std::optional<TargetRegisterFrame> Run(const std::string &paneName, std::vector<QString> typed) {
    std::optional<TargetRegisterFrame> written;
    RegisterAccess access;
    access.read = [] { return std::optional<TargetRegisterFrame>(KernelFrame()); };
    access.write = [&](const TargetRegisterFrame &frame) {
      written = frame;
      return true;
    };
    // typed is copied into the callback. Each text is entered and OK pressed in turn, and the
    // dialog's visibility after each press is recorded.
    WhenTheDialogIsUp([&, typed](QDialog &dialog) {
      auto *value = Get<QLineEdit>(dialog, kRegValueId);
      auto *ok = Get<QPushButton>(dialog, kOkButtonId);
      ASSERT_TRUE(value && ok);
      EXPECT_TRUE(value->text().isEmpty());
      EXPECT_EQ(value->maxLength(), kRegValueMaxLength);
      // Collects every label's text, so the check also demands that the prompt be the dialog's
      // only label.
      prompts.clear();
      for (QLabel *label : dialog.findChildren<QLabel *>())
        prompts.push_back(label->text().toStdString());
      for (const QString &text : typed) {
        value->setText(text);
        ok->click();
        stayedOpen.push_back(dialog.isVisible());
      }
    });
    cDlgRegChange(*module_, nullptr, paneName).Execute(access);
    return written;
  }
  // The boxes' messages, by number: each text is its number.
  std::vector<unsigned> Boxes() const {
    std::vector<unsigned> shown;
    for (const auto &box : notifier.boxes) {
      EXPECT_EQ(box.title, "Error");
      shown.push_back(unsigned(std::stoul(box.text)));
    }
    return shown;
  }

  // No texts are installed; the fallback turns each message number into its own text, which Boxes
  // reads back.
  testing::InstalledTexts texts{{}, [](unsigned id) { return std::to_string(id); }};
  plat::RecordingNotifier notifier;
  std::vector<std::string> prompts;
  std::vector<bool> stayedOpen;
};

TEST_F(RegChangeDialogTest, AValueIsCheckedAndWrittenIntoItsRegisterAlone) {
  struct Case {
    const char *paneName;
    std::vector<QString> typed;
    std::string prompt;
    std::vector<unsigned> boxes;
    std::vector<bool> stayedOpen;
    // The frame written, from the kernel's; none when nothing was.
    std::optional<uint16_t TargetRegisterFrame::*> changed;
    uint16_t value = 0;
  };
  // Upper-case names pick the main registers and lower-case names the primed ones, as the prompts
  // show. A, 8 bits wide, refuses 0x100 and takes 7F, turning 0x12C5 into 0x7FC5. A leading space
  // and mixed case still read as hex. An inner space, an empty text, a G, and 0x10000 for a 16-bit
  // register are refused. From 00000000123 only 0000000012 is read, giving 0x0012.
  const Case cases[] = {
      // A is the high byte of AF; the flags stay.
      {"A", {"100", "7F"}, "A", {kMsgRegisterValueTooLarge}, {true, false}, &TargetRegisterFrame::af, 0x7FC5},
      {"de", {"12G4", " 1a2B"}, "DE'", {kMsgBadHexEscape}, {true, false}, &TargetRegisterFrame::de_, 0x1A2B},
      {"IY",
       {"10000", "", "1 2"},
       "IY",
       {kMsgRegisterValueTooLarge, kMsgBadHexEscape, kMsgBadHexEscape},
       {true, true, true},
       std::nullopt},
      {"af", {"0"}, "AF'", {}, {false}, &TargetRegisterFrame::af_, 0x0000},
      {"BC", {"FFFF"}, "BC", {}, {false}, &TargetRegisterFrame::bc, 0xFFFF},
      {"hl", {"ABCD"}, "HL'", {}, {false}, &TargetRegisterFrame::hl_, 0xABCD},
      // Ten characters are read: the eleventh digit is not.
      {"IX", {"00000000123"}, "IX", {}, {false}, &TargetRegisterFrame::ix, 0x0012},
      // A name no register has: said so, and the frame goes back as it was.
      {"Dem", {"12"}, "Dem", {kMsgUnknownRegister}, {false}, &TargetRegisterFrame::bc, 0x2222},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.paneName);
    // Boxes and visibility pile up across calls, so they are cleared per case; Run clears the
    // prompts itself.
    notifier.boxes.clear();
    stayedOpen.clear();
    const std::optional<TargetRegisterFrame> written = Run(c.paneName, c.typed);
    EXPECT_EQ(prompts, std::vector<std::string>{"Enter new hex value for " + c.prompt});
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(stayedOpen, c.stayedOpen);
    // No write at all, as for IY, is told apart from a write of the unchanged frame, as for Dem.
    ASSERT_EQ(written.has_value(), c.changed.has_value());
    if (!written)
      continue;
    // For Dem the named field is set to the value it already holds, so the expected frame is the
    // kernel's unchanged.
    TargetRegisterFrame expected = KernelFrame();
    expected.*(*c.changed) = c.value;
    EXPECT_TRUE(SameFrame(*written, expected));
  }
}

TEST_F(RegChangeDialogTest, ABoardThatCannotBeReadEndsTheDialogWithoutAWrite) {
  bool wrote = false;
  RegisterAccess access;
  access.read = [] { return std::optional<TargetRegisterFrame>(); };
  access.write = [&](const TargetRegisterFrame &) { return wrote = true; };
  bool open = true;
  WhenTheDialogIsUp([&](QDialog &dialog) {
    Get<QLineEdit>(dialog, kRegValueId)->setText("12");
    Get<QPushButton>(dialog, kOkButtonId)->click();
    open = dialog.isVisible();
  });
  // When the read fails, OK closes the dialog and Execute returns false, with no write and no box
  // from the dialog.
  EXPECT_FALSE(cDlgRegChange(*module_, nullptr, "BC").Execute(access));
  EXPECT_FALSE(open);
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(notifier.boxes.empty()) << "the reader reports what failed";
}

} // namespace
} // namespace tsw
