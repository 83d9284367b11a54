/*
 * Tests StdioFiles, which logs a run's output to a file and feeds its input from a file, reading
 * the stdio part of the settings it was built with, so changes the tests make to those settings
 * take effect. Reset starts a run. Write and ReadInput then follow the current flags and paths. A
 * file that cannot be used switches its flag off in the settings, and some failures are reported
 * once through the notifier.
 */
#include "gui/panes/stdio_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_texts.h"
#include "foundation/msgnumbers.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"
#include "support/full_disk.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

class StdioFilesTest : public ::testing::Test {
protected:
  // Both paths point into a temporary directory of the test's own.
  void SetUp() override {
    settings.stdio.outputPath = dir / "TS.OUT";
    settings.stdio.inputPath = dir / "TS.IN";
  }
  // Each call hands the string's bytes over as one block.
  void Write(const std::string &text) { files.Write(reinterpret_cast<const uint8_t *>(text.data()), text.size()); }
  // Collects count results of ReadInput; nullopt means the read gave no byte.
  std::vector<std::optional<uint8_t>> Read(int count) {
    std::vector<std::optional<uint8_t>> got;
    for (int i = 0; i < count; ++i)
      got.push_back(files.ReadInput());
    return got;
  }

  testing::TempDir dir;
  Settings settings{"test", "/tmp/"};
  StdioFiles files{settings.stdio};
};

TEST_F(StdioFilesTest, OutputStartsAnewAtTheFirstBlockOfARunUnlessAppended) {
  struct Case {
    bool append;
    std::string expected;
  };
  // Without append the first block after Reset starts the file anew, so only the second run's "cd"
  // remains; with append both runs follow "old", giving "oldabcd".
  for (const Case &c : {Case{false, "cd"}, Case{true, "oldabcd"}}) {
    dir.Write("TS.OUT", "old");
    settings.stdio.outputToFile = true;
    settings.stdio.appendOutput = c.append;
    files.Reset();
    Write("a");
    Write("b");
    files.Reset();
    Write("c");
    Write("d");
    EXPECT_EQ(dir.Read("TS.OUT"), c.expected) << c.append;
  }
  // The file holds "oldabcd" from the appending case; with logging off, "e" must not reach it.
  settings.stdio.outputToFile = false;
  Write("e");
  EXPECT_EQ(dir.Read("TS.OUT"), "oldabcd") << "nothing logged while off";
}

TEST_F(StdioFilesTest, AnOutputFileThatCannotBeWrittenSwitchesLoggingOff) {
  settings.stdio.outputToFile = true;
  // A path in a directory that does not exist cannot be opened, and logging goes off.
  settings.stdio.outputPath = dir / "no/such/dir/TS.OUT";
  files.Reset();
  Write("lost");
  EXPECT_FALSE(settings.stdio.outputToFile);
}

// A pipe as the output file would hold the IDE up until a reader came: it
// is refused, named in a box, and logging goes off.
TEST_F(StdioFilesTest, AnOutputFileThatIsAPipeIsNamedAndSwitchesLoggingOff) {
  plat::RecordingNotifier notifier;
  plat::SetNotifier(&notifier);
  testing::InstalledTexts texts{{{kMsgOutputNotRegular, "Cannot write '%s': it is not a regular file."}}};
  settings.stdio.outputToFile = true;
  // mkfifo puts a named pipe at the output path.
  ASSERT_EQ(::mkfifo(settings.stdio.outputPath.c_str(), 0644), 0);
  files.Reset();
  Write("lost");
  // The second write, after logging went off, must raise no second box.
  Write("lost again");
  plat::SetNotifier(nullptr);
  EXPECT_FALSE(settings.stdio.outputToFile);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "Cannot write '" + settings.stdio.outputPath + "': it is not a regular file.");
}

// A full disk stops the log at the block it does not take: the file holds
// the blocks before it, whole, a box names the file and the reason once, and
// logging goes off.
TEST_F(StdioFilesTest, AFullDiskKeepsTheWholeBlocksAndSaysWhyLoggingWentOff) {
  plat::RecordingNotifier notifier;
  plat::SetNotifier(&notifier);
  testing::InstalledTexts texts{{{kMsgStdioLogFailed, "Cannot write '%s': %s."}}};
  settings.stdio.outputToFile = true;
  files.Reset();
  {
    // FullDisk(10) lets ten bytes be written while it lasts. "first\n" takes 6, and "second\n"
    // would reach 13, so it is refused whole and the file keeps the first line alone.
    testing::FullDisk full(10);
    Write("first\n");
    Write("second\n"); // past the tenth byte
    Write("third\n");
  }
  plat::SetNotifier(nullptr);
  EXPECT_EQ(dir.Read("TS.OUT"), "first\n");
  EXPECT_FALSE(settings.stdio.outputToFile);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "Cannot write '" + settings.stdio.outputPath + "': file too large.");
}

TEST_F(StdioFilesTest, InputComesFromTheFileLineFeedsAsReturnsThenFromTheKeyboard) {
  // "x\ny" reads as 'x', the line feed as '\r', then 'y', and nullopt from the file's end on.
  dir.Write("TS.IN", "x\ny");
  settings.stdio.inputFromFile = true;
  files.Reset();
  using R = std::vector<std::optional<uint8_t>>;
  EXPECT_EQ(Read(5), (R{'x', '\r', 'y', std::nullopt, std::nullopt}));
  EXPECT_TRUE(settings.stdio.inputFromFile) << "a file read to its end stays chosen for the next run";
  files.Reset();
  EXPECT_EQ(Read(1), R{'x'}) << "a new run reads the file from its start";

  settings.stdio.inputPath = dir / "missing.in";
  files.Reset();
  EXPECT_EQ(Read(1), R{std::nullopt});
  EXPECT_FALSE(settings.stdio.inputFromFile) << "a file that cannot be opened switches file input off";
}

} // namespace
} // namespace tsw
