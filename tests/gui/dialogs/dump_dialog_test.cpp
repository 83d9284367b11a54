/*
 * Tests the dump dialog and the helpers behind it. ParseDumpAddress turns typed text into a
 * logical, segmented or physical address. RunDumpDialog sends an address to the pane, or sends it
 * with a length to a file. CopyFlash writes the whole flash in blocks. The dialog tests queue the
 * user's actions on a zero-delay timer so they run inside the dialog's modal loop, and they record
 * what the actions were asked to do, while DumpDialogState carries the last address from one run
 * to the next.
 */
#include "gui/dialogs/dump_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "foundation/langmodule.h"
#include "foundation/msgnumbers.h"
#include "gui/dialog_fixture.h"
#include "gui/qt_fixture.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

// Every case parses against the same previous addressing, so the fields a text does not set show
// the kept value. A logical "4100" keeps physical 0x77, and a physical "FFFFF" keeps the logical
// 0:1234 while setting only the physical address.
TEST(DumpAddressTest, EachFormTakesItsOwnTextAndSaysWhatIsWrong) {
  struct Case {
    const char *text;
    bool physical;
    unsigned error;
    uint32_t physicalAddress;
    uint8_t segment;
    uint16_t logical;
    bool segmentForm;
  };
  // "E000" is refused as a logical address, while "12:3456" splits into segment 0x12 and offset
  // 0x3456. In the physical form "FFFFF" is taken, but "1000000" and the segmented "12:34" are
  // refused with the physical address message.
  const Case cases[] = {
      {"4100", false, 0, 0x77, 0, 0x4100, false},
      {"12:3456", false, 0, 0x77, 0x12, 0x3456, true},
      {"E000", false, kMsgLogicalAddress, 0, 0, 0, false},
      {"zz", false, kMsgInvalidAddress, 0, 0, 0, false},
      {"FFFFF", true, 0, 0xFFFFF, 0, 0x1234, false},
      {"1000000", true, kMsgPhysicalAddress, 0, 0, 0, false},
      {"12:34", true, kMsgPhysicalAddress, 0, 0, 0, false},
  };
  DumpAddressing previous;
  previous.physicalAddress = 0x77;
  previous.address = MakeAddr24(0, 0x1234);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    DumpAddressParse parsed = ParseDumpAddress(c.text, c.physical, previous);
    EXPECT_EQ(parsed.error, c.error);
    // A parse yields an address exactly when its error is zero, so the fields are checked only
    // when an address is present.
    ASSERT_EQ(parsed.at.has_value(), c.error == 0);
    if (!parsed.at)
      continue;
    EXPECT_EQ(parsed.at->physicalForm, c.physical);
    EXPECT_EQ(parsed.at->physicalAddress, c.physicalAddress) << "kept unless given";
    EXPECT_EQ(parsed.at->address.segment, c.segment);
    EXPECT_EQ(parsed.at->address.logical, c.logical);
    EXPECT_EQ(parsed.at->segmentForm, c.segmentForm);
  }
}

class DumpDialogTest : public testing::EnglishDialogSuite {
protected:
  void SetUp() override {
    plat::SetNotifier(&notifier);
    // Both actions record only the logical part of the address, so 0x4100 appears as 16640 in the
    // written entries.
    actions.showPane = [this](const DumpAddressing &at) { shown.push_back(at.address.logical); };
    actions.writeFile = [this](const DumpAddressing &at, uint32_t length, const std::string &file) {
      written.push_back(file + " " + std::to_string(at.address.logical) + " " + std::to_string(length));
      // The file is really opened, so a missing directory or a fifo produces the platform's fault.
      // UnwrittenFileText turns that fault into the message the dialog shows, and returning
      // nothing means the write succeeded.
      const plat::WritableFile opened = plat::OpenFileForWriting(file, "w");
      return opened.file ? std::nullopt : std::optional<std::string>(UnwrittenFileText(file, opened.fault));
    };
  }
  void TearDown() override { plat::SetNotifier(nullptr); }
  // `user` works the dialog once it is up; it is cancelled if still open.
  bool Run(const std::function<void(QDialog &)> &user) {
    // The timer fires once RunDumpDialog has entered its modal loop, which is why the dialog is
    // found as the active modal widget.
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      user(*dialog);
      if (dialog->isVisible())
        dialog->reject();
    });
    return RunDumpDialog(*module_, nullptr, state, actions);
  }
  // Control 1 is the OK button in these dialog tests.
  static void Ok(QDialog &d) { Get<QPushButton>(d, 1)->click(); }

  // Installs the texts the dialog formats, so the boxes can be compared word for word, with %s
  // taking the file name.
  testing::InstalledTexts texts{{{kMsgLogicalAddress, "below E000"},
                                 {kMsgCannotCreate, "Cannot create '%s'."},
                                 {kMsgOutputNotRegular, "Cannot write '%s': it is not a regular file."}}};
  plat::RecordingNotifier notifier;
  DumpDialogState state;
  DumpActions actions;
  std::vector<uint16_t> shown;
  std::vector<std::string> written;
};

TEST_F(DumpDialogTest, AnAddressGoesToThePaneOrWithALengthIntoAFile) {
  EXPECT_TRUE(Run([](QDialog &d) {
    Get<QComboBox>(d, 102)->setEditText("E100");
    Ok(d);
    // The refused E100 leaves one box titled Address Error, and only the second OK, with 4100,
    // reaches the pane.
    ASSERT_TRUE(d.isVisible()) << "a logical address at E000 or above is refused";
    Get<QComboBox>(d, 102)->setEditText("4100");
    Ok(d);
  }));
  EXPECT_EQ(shown, (std::vector<uint16_t>{0x4100}));
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].title, "Address Error");

  testing::TempDir dir;
  const std::string pipe = dir / "pipe.txt", dump = dir / "dump.txt";
  // A fifo at the output path checks that the dialog reports it and stays open rather than waiting
  // on it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_TRUE(Run([&](QDialog &d) {
    // The address box starts with 4100 because state kept the address accepted in the first run.
    EXPECT_EQ(Get<QComboBox>(d, 102)->currentText(), "4100") << "the last address is offered";
    EXPECT_FALSE(Get<QComboBox>(d, 104)->isEnabled()) << "no file until asked for";
    // Ticking box 103 enables the file box 104 and fills the length field 105 with the default
    // 128.
    Get<QCheckBox>(d, 103)->setChecked(true);
    EXPECT_EQ(Get<QLineEdit>(d, 105)->text(), "128");
    Get<QComboBox>(d, 104)->setEditText("/no/such/dir/x.txt");
    Ok(d);
    ASSERT_TRUE(d.isVisible()) << "a file that cannot be made keeps the dialog";
    Get<QComboBox>(d, 104)->setEditText(QString::fromStdString(pipe));
    Ok(d);
    ASSERT_TRUE(d.isVisible()) << "a pipe is not waited on";
    Get<QComboBox>(d, 104)->setEditText(QString::fromStdString(dump));
    // An empty length is accepted and dumps the default 128 bytes, as the third written entry
    // shows.
    Get<QLineEdit>(d, 105)->setText("");
    Ok(d);
  }));
  EXPECT_EQ(written,
            (std::vector<std::string>{"/no/such/dir/x.txt 16640 128", pipe + " 16640 128", dump + " 16640 128"}))
      << "no length dumps 128 bytes";
  // There are three boxes in all: the address error from the first run, then the create failure
  // and the not-regular-file message, both naming the path.
  ASSERT_EQ(notifier.boxes.size(), 3u);
  EXPECT_EQ(notifier.boxes[1].text, "Cannot create '/no/such/dir/x.txt'.");
  EXPECT_EQ(notifier.boxes[2].text, "Cannot write '" + pipe + "': it is not a regular file.");
  EXPECT_FALSE(Run([](QDialog &) {})) << "a cancel dumps nothing";
}

// CopyFlash reads and writes 4096-byte blocks from physical 0 upwards. 256 KB is 64 full blocks,
// 5000 bytes is 4096 then 904, and no flash writes nothing and reports no error.
TEST(FlashCopyTest, TheWholeFlashGoesInBlocksAndAFailedWriteStopsTheCopy) {
  struct Case {
    const char *what;
    uint32_t flashSize;
    int failingWrite; // 0: none
    std::vector<uint32_t> blocks; // the sizes written
    bool failed;
  };
  const Case cases[] = {
      {"256 KB", 256 * 1024, 0, std::vector<uint32_t>(64, 4096), false},
      {"a short last block", 5000, 0, {4096, 904}, false},
      {"the third write fails", 5 * 4096, 3, {4096, 4096}, true},
      {"no flash", 0, 0, {}, false},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> reads, written, progress;
    FlashCopy copy;
    // Each block read is filled with its physical address shifted right by 12, which is its block
    // number, so the write check can tell which block arrived.
    copy.read = [&](uint32_t physical, uint32_t count, uint8_t *out) {
      reads.push_back(physical);
      std::fill(out, out + count, uint8_t(physical >> 12));
    };
    copy.write = [&](const uint8_t *bytes, uint32_t count) {
      // failingWrite counts writes from 1, so 0 never matches. With 3, the two earlier blocks are
      // written and the third returns false with errno set to ENOSPC.
      if (int(written.size()) + 1 == c.failingWrite) {
        errno = ENOSPC;
        return false;
      }
      // The first byte must equal the number of blocks already written, which holds only if each
      // block is written right after its own read, in order.
      EXPECT_EQ(bytes[0], uint8_t(written.size())) << c.what << ": the block read is the block written";
      written.push_back(count);
      return true;
    };
    copy.progress = [&](uint32_t done, uint32_t total) {
      EXPECT_EQ(total, c.flashSize);
      progress.push_back(done);
    };
    const int error = CopyFlash(c.flashSize, copy);
    EXPECT_EQ(written, c.blocks) << c.what;
    EXPECT_EQ(error != 0, c.failed) << c.what;
    if (c.failed) {
      EXPECT_EQ(error, ENOSPC) << c.what;
    }
    for (size_t i = 0; i < reads.size(); ++i)
      EXPECT_EQ(reads[i], i * 4096) << c.what;
    // Progress is reported once per successful write and not for the failed one; after a full copy
    // its last value is the whole flash size.
    ASSERT_EQ(progress.size(), written.size()) << c.what;
    if (!c.failed && !progress.empty()) {
      EXPECT_EQ(progress.back(), c.flashSize) << c.what;
    }
  }
}

// A flash size of 0x40000 is 262144 bytes, the length the flash choice puts in field 105.
TEST_F(DumpDialogTest, TheFlashChoiceFillsTheLengthAsksBeforeOverwritingAndCopies) {
  std::vector<std::string> copied;
  actions.flashSize = 0x40000;
  actions.copyFlash = [&](const std::string &file) { copied.push_back(file); };
  testing::TempDir dir;
  const std::string existing = dir.Write("flash.bin", "old");
  // One answer serves the overwrite question of each round: the first round declines and the
  // second agrees. Only one copy is made, although the dialog closes both times.
  notifier.answers = {plat::IDCANCEL, plat::IDOK};
  for (int round = 0; round < 2; ++round)
    Run([&](QDialog &d) {
      auto *flash = Get<QRadioButton>(d, 111);
      ASSERT_TRUE(flash->isEnabled());
      flash->click();
      EXPECT_TRUE(Get<QCheckBox>(d, 103)->isChecked());
      EXPECT_EQ(Get<QLineEdit>(d, 105)->text(), "262144");
      EXPECT_FALSE(Get<QLineEdit>(d, 105)->isEnabled()) << "the flash has its own length";
      // Back to an address form: the flash's length goes again.
      Get<QRadioButton>(d, 108)->click();
      EXPECT_FALSE(Get<QCheckBox>(d, 103)->isChecked());
      EXPECT_EQ(Get<QLineEdit>(d, 105)->text(), "");
      flash->click();
      Get<QComboBox>(d, 104)->setEditText(QString::fromStdString(existing));
      Ok(d);
      EXPECT_FALSE(d.isVisible());
    });
  ASSERT_EQ(notifier.boxes.size(), 2u);
  EXPECT_EQ(notifier.boxes[0].text, existing + " Exists. Overwrite?");
  EXPECT_EQ(copied, std::vector<std::string>{existing}) << "copied only after the user agreed";
  EXPECT_TRUE(shown.empty());

  actions.copyFlash = nullptr;
  // Without copyFlash the flash choice is disabled.
  Run([](QDialog &d) { EXPECT_FALSE(Get<QRadioButton>(d, 111)->isEnabled()) << "no copy without a board to read"; });
}

TEST_F(DumpDialogTest, BrowseFillsTheFileAndTheFlashChoiceTakesTheAddressAway) {
  actions.flashSize = 0x40000;
  actions.copyFlash = [](const std::string &) {};
  actions.chooseFile = [](QWidget *) { return std::optional<std::string>("/tmp/chosen.bin"); };
  Run([](QDialog &d) {
    // Reads the enabled state of each control in the order given, so one comparison checks a whole
    // group.
    auto enabled = [&](std::initializer_list<uint32_t> ids) {
      std::vector<bool> states;
      for (uint32_t id : ids)
        states.push_back(FindControl(d, id)->isEnabled());
      return states;
    };
    // At first only the address box, the file checkbox and control 113 are enabled. The file
    // controls wait for box 103.
    EXPECT_EQ(enabled({102, 103, 113, 104, 112, 115, 105, 114}),
              (std::vector<bool>{true, true, true, false, false, false, false, false}));
    Get<QCheckBox>(d, 103)->setChecked(true);
    EXPECT_EQ(enabled({104, 112, 115, 105, 114}), (std::vector<bool>{true, true, true, true, true}));
    Get<QPushButton>(d, 112)->click();
    EXPECT_EQ(Get<QComboBox>(d, 104)->currentText(), "/tmp/chosen.bin");
    // Choosing the flash disables the address controls but keeps the file name and browse
    // controls. Radio 109 brings the address controls back.
    Get<QRadioButton>(d, 111)->click();
    EXPECT_EQ(enabled({102, 103, 113, 104, 112, 115, 105, 114}),
              (std::vector<bool>{false, false, false, true, true, true, false, false}));
    Get<QRadioButton>(d, 109)->click();
    EXPECT_EQ(enabled({102, 103, 113}), (std::vector<bool>{true, true, true}));
  });
}

} // namespace
} // namespace tsw
