/*
 * Exercises saving and reading the board's RTI file against a recording output target whose memory
 * the fixture fills by hand. SetUp installs a fake shell and the board, then lays out a kernel
 * directory pointer, a debug block and a length-prefixed block that the save is expected to copy.
 * TearDown removes the shell and closes any open RTI file. One test traces a full save into the
 * header, the copied block and low memory. One covers a cancelled choice, an uncreatable path and
 * a pipe. One decodes memory sizes from hand-written headers opened with OpenRtiFile.
 */
#include "compcore/byte_road_fixture.h"

#include "compcore/cc_finish_output/rti_file.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/common/cc_session.h"
#include "foundation/msgcatalog.h"
#include "foundation/restext.h"

#include <sys/stat.h>

#include <filesystem>

namespace tsw::testing {
namespace {

// Stands in for the user's side of a save: ChooseRtiFile returns whatever choice holds, so an
// empty optional acts as a cancelled dialog, and each message box text is appended to boxes for
// the tests to compare.
class FakeRtiShell : public RtiShell {
public:
  std::optional<std::string> ChooseRtiFile() override { return choice; }
  void ShowMessageBox(const std::string &text) override { boxes.push_back(text); }
  std::optional<std::string> choice;
  std::vector<std::string> boxes;
};

class RtiFileTest : public ByteRoadTest {
protected:
  void SetUp() override {
    ByteRoadTest::SetUp();
    // The shell and board are fixture members handed over by address, so both must be withdrawn in
    // TearDown before the fixture is destroyed.
    SetRtiShell(&shell);
    SetOutputTarget(&board);
    ClearBiosSymbols();
    // The kernel's directory at 0x1000, its debug block in root memory.
    Put(3, {0x00, 0x10});
    // Each debug block byte from offset 0x15 to 0x32 holds its own offset, so a header byte shows
    // which offset it was copied from; the three lines below then overwrite the offsets their
    // comments name.
    for (uint16_t i = 0x15; i < 0x33; ++i)
      board.memory[0x1000 + i] = uint8_t(i);
    board.memory[0x102B] = 9;    // RAM size code
    board.memory[0x102C] = 0xE6; // logx 14, logr 6
    board.memory[0x1032] = 0x80; // rams
    Put(0x1029, {0x00, 0x20});   // stack word
    // Points at 0x3000, where the word 3 and then the three bytes D1 D2 D3 sit; only those three
    // bytes appear in the saved file right after its header.
    Put(0x1011, {0x00, 0x30, 0x00, 0x00});
    Put(0x3000, {3, 0, 0xD1, 0xD2, 0xD3});
  }
  void TearDown() override {
    // Detaching the shell before the fixture's member goes away, and closing any file a test
    // opened with OpenRtiFile, keeps the next test from seeing either.
    SetRtiShell(nullptr);
    CloseRtiFile();
    ByteRoadTest::TearDown();
  }
  // Writes bytes to consecutive addresses from at; words are given low byte first, so {0x00, 0x10}
  // at address 3 makes the word 0x1000.
  void Put(uint32_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
      board.memory[at++] = b;
  }
  RecordingOutputTarget board;
  FakeRtiShell shell;
};

TEST_F(RtiFileTest, SavesHeaderDebugBlockAndLowMemory) {
  AddBiosSymbol("IOP_BOARD_TYPE", MakeAddr24(0, 0x0123));
  AddBiosSymbol("OPMODE", MakeAddr24(0, 0x0500));
  board.memory[0x500] = 0x88;
  CompilerConfig().ramcfg = 1;
  shell.choice = (dir / "board.rti").string();
  ASSERT_TRUE(SaveRtiFile());
  std::string text = ReadText(dir / "board.rti");
  std::vector<uint8_t> f(text.begin(), text.end());
  // 33 header bytes, then the 3 bytes of the block at 0x3000, then 0x2402 bytes of memory starting
  // at address 0.
  ASSERT_EQ(f.size(), 33u + 3u + 0x2402u);
  const std::vector<uint8_t> header(f.begin(), f.begin() + 33);
  // Because the debug block holds its own offsets, the header's first three bytes are the size
  // code 9, the logx/logr byte 0xE6 and rams 0x80 set in SetUp.
  EXPECT_EQ(header, (std::vector<uint8_t>{9,    0xE6, 0x80, 0x1F, 0x20, 0x21, 0x20, 0x23, 0x24, 0x25, 0x26,
                                          0x27, 0x28, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D,
                                          0x1E, 0x2D, 0x2E, 0x04, 0x20, 0x23, 0x01, 0x88, 0,    3,    0}));
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 33, f.begin() + 36), (std::vector<uint8_t>{0xD1, 0xD2, 0xD3}));
  // Low memory begins at file offset 36, so offsets 39 and 40 are addresses 3 and 4: the directory
  // word 0x00, 0x10 placed in SetUp.
  EXPECT_EQ(f[33 + 3 + 3], 0x00);
  EXPECT_EQ(f[33 + 3 + 4], 0x10);
  EXPECT_EQ(board.pulses, (std::vector<uint16_t>{1, 2}));
  // "ramcfg" set: the configuration follows the board.
  EXPECT_EQ(CompilerConfig().logx, 14);
  EXPECT_EQ(CompilerConfig().logr, 6);
  // rame 0x89 is rams 0x80 plus the size code 9, the same rule checked in
  // MemorySizesFromTheHeader.
  EXPECT_EQ(CompilerConfig().rame, 0x89);
  EXPECT_EQ(CompilerConfig().ramg, 0);
  EXPECT_EQ(CompilerConfig().ramx, 8);
  EXPECT_EQ(ExtWindowStart, 0xE000);
  EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(RtiFileTest, CancelAndUncreatableFiles) {
  shell.choice.reset();
  // With no choice the save returns false before showing any box or reading the board.
  EXPECT_FALSE(SaveRtiFile());
  EXPECT_TRUE(shell.boxes.empty());
  EXPECT_EQ(board.reads, 0);

  shell.choice = (dir / "missing" / "board.rti").string();
  // A path inside a directory that does not exist cannot be created: one box with the not-created
  // text, and still no board reads.
  EXPECT_FALSE(SaveRtiFile());
  EXPECT_EQ(shell.boxes, std::vector<std::string>{GetResourceString(kMsgRtiNotCreated)});
  EXPECT_EQ(board.reads, 0);

  // A pipe is neither waited on nor replaced.
  shell.boxes.clear();
  shell.choice = (dir / "pipe.rti").string();
  ASSERT_EQ(::mkfifo(shell.choice->c_str(), 0644), 0);
  EXPECT_FALSE(SaveRtiFile());
  // The message carries the chosen path, and board.reads stays 0, so the check happens before any
  // memory is read.
  EXPECT_EQ(shell.boxes, std::vector<std::string>{FormatMessage<kMsgOutputNotRegular>(*shell.choice)});
  EXPECT_EQ(board.reads, 0);
  EXPECT_TRUE(std::filesystem::is_fifo(*shell.choice));
}

TEST_F(RtiFileTest, MemorySizesFromTheHeader) {
  struct Case {
    uint8_t sizeCode, rams, mode;
    uint16_t boardType;
    uint16_t rame, ramg, rome;
  };
  // Each case writes a 33-byte header with only the size code (0), rams (2), board type (27) and
  // mode (29) set. The outputs start at rame 1, ramg 1 and rome 99, so an expected 99 means the
  // header left rome alone and 98 means one was taken from it.
  const Case cases[] = {
      {9, 0x80, 0x00, 2, 0x89, 0, 99},      // above 8: added, no second bank
      {4, 0x80, 0x00, 2, 0x88, 0x4000, 99}, // doubled, with its bank
      {0, 0x00, 0xA0, 2, 0, 0, 63},         // 64 less the kernel's sector
      {0, 0x00, 0x20, 2, 0, 0, 128},        {0, 0x00, 0x90, 2, 0, 0, 31},
      {0, 0x00, 0xA0, 4, 0, 0, 99}, // that board keeps its size
      {0, 0x00, 0xB0, 2, 0, 0, 98}, // unchanged, then less one
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> header(33, 0);
    header[0] = c.sizeCode;
    header[2] = c.rams;
    header[27] = uint8_t(c.boardType);
    header[29] = c.mode;
    std::FILE *f = std::fopen((dir / "h.rti").c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), f);
    std::fclose(f);
    ASSERT_TRUE(OpenRtiFile((dir / "h.rti").string()));
    uint16_t rams = 1, rame = 1, ramg = 1, rome = 99;
    DecodeMemorySizeCodes(rams, rame, ramg, rome);
    EXPECT_EQ(rams, c.rams);
    EXPECT_EQ(rame, c.rame);
    EXPECT_EQ(ramg, c.ramg);
    EXPECT_EQ(rome, c.rome) << int(c.mode);
  }
  // A short file changes nothing.
  std::FILE *f = std::fopen((dir / "short.rti").c_str(), "wb");
  std::fwrite("abc", 1, 3, f);
  std::fclose(f);
  // Three bytes is shorter than the 33-byte header, so DecodeMemorySizeCodes leaves all four
  // values as they were passed in.
  ASSERT_TRUE(OpenRtiFile((dir / "short.rti").string()));
  uint16_t rams = 1, rame = 2, ramg = 3, rome = 4;
  DecodeMemorySizeCodes(rams, rame, ramg, rome);
  EXPECT_EQ(std::vector<uint16_t>({rams, rame, ramg, rome}), std::vector<uint16_t>({1, 2, 3, 4}));
}

} // namespace
} // namespace tsw::testing
