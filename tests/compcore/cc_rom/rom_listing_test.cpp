/*
 * Drives the ROM listing writer and the image builder on the byte-road fixture. Records written
 * between BeginRomListing and FinishRomListing become lines in prog.rom, marked flash blocks and
 * shadow bytes. BuildImageFromListing turns that listing into prog.bin and prog.hex, and
 * WriteImageFiles adds numbered parts. ImageFilesTest compiles a BIOS and then a program in one
 * session, and the image tests build from that. The Output() and CompilerConfig() fields a test
 * sets before its writes decide what those writes produce.
 */
#include "compcore/byte_road_fixture.h"

#include "compcore/common/cc_session.h"
#include "foundation/crc16.h"

namespace tsw::testing {
namespace {

class RomListingTest : public ByteRoadTest {
protected:
  // Sets the output bits and opens the listing for Program(). The default bits write the listing
  // only, with no board bit.
  void Listing(uint8_t bits = kOutputListing) {
    Output().outputBits = bits;
    BeginRomListing(Program());
  }
  // Closes the listing and returns prog.rom as text, including the star lines that close it.
  std::string Finish() {
    FinishRomListing(true);
    return ReadText(dir / "prog.rom");
  }
  // Counts upward from the start value, wrapping through uint8_t, so Ramp(3, 1) is 01 02 03.
  static std::vector<uint8_t> Ramp(size_t n, uint8_t from = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
      v[i] = uint8_t(from + i);
    return v;
  }
  std::vector<uint8_t> FileBytes(const std::string &name) {
    std::string text = ReadText(dir / name);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
};

TEST_F(RomListingTest, RecordLinesAndTheClosingLines) {
  Output().ivecBase = 0x1200;
  Output().scodBase = 0x3400;
  CompilerConfig().romc = 0x0040;
  Listing();
  WriteRomListingRecord(3, MakeAddr24(0, 0x1000), Ramp(3, 1).data());
  // Seventeen bytes show as 11 in the length field. The first line carries 16 of them, and the
  // 17th goes on a line indented to the data column.
  WriteRomListingRecord(17, MakeAddr24(0x12, 0xE345), Ramp(17).data());
  // The star lines carry ivec_base and scod_base from the output settings and roms from romc, each
  // as four hex digits.
  EXPECT_EQ(Finish(), "00:1000[  3] -> 01 02 03 \n"
                      "12:e345[ 11] -> 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n"
                      "                10 \n"
                      "*1200ivec_base\n*3400scod_base\n*0040roms\n*0000version=tsw\n*0000library=tsw\n");
}

TEST_F(RomListingTest, LongRunsBecomeRecordsOfAtMost400Bytes) {
  Listing();
  std::vector<uint8_t> bytes = Ramp(1000);
  // The 1000 bytes become records of 0x190, 0x190 and 0xc8 bytes (400, 400 and 200). Each record
  // starts where the last one ended: 0x1000, 0x1190 and 0x1320.
  WriteRomListingRecord(1000, MakeAddr24(0, 0x1000), bytes.data());
  std::vector<std::string> heads;
  std::stringstream in(Finish());
  // Lines starting with a space continue a record, and star lines close the listing. That leaves
  // only record heads, cut just after the arrow.
  for (std::string line; std::getline(in, line);)
    if (line[0] != ' ' && line[0] != '*')
      heads.push_back(line.substr(0, 16));
  EXPECT_EQ(heads, (std::vector<std::string>{"00:1000[190] -> ", "00:1190[190] -> ", "00:1320[ c8] -> "}));
}

// A statement compiled again leaves nothing of its first attempt: no
// listing line, no marked block, no byte in the image.
TEST_F(RomListingTest, RollBackLeavesNeitherLinesNorMarkedBlocks) {
  Output().flashSectorSize = 0x100;
  Listing();
  // Only dropped[0] is 0x22 and the rest are zero, so that one byte stands for the whole
  // rolled-back record in the image check.
  uint8_t kept = 0x11, dropped[0x180] = {0x22};
  WriteRomListingRecord(1, MakeAddr24(0, 0x1000), &kept);
  SaveCodeState(1);
  // The dropped run covers 0x10FF to 0x127E. It touches the 0x1000 block already marked and newly
  // marks 0x1100 and 0x1200, which makes the three blocks counted below.
  WriteRomListingRecord(sizeof dropped, MakeAddr24(0, 0x10FF), dropped);
  // Marked again inside the statement: the block was already written.
  WriteRomListingRecord(1, MakeAddr24(0, 0x1001), &kept);
  EXPECT_EQ(CountWrittenBlocks(), 3u);
  RestoreCodeState();
  DropCodeState();
  EXPECT_EQ(CountWrittenBlocks(), 1u);
  EXPECT_TRUE(IsBlockWritten(0x1000, 0x100));
  EXPECT_EQ(Finish(), "00:1000[  1] -> 11 \n*0000ivec_base\n*0000scod_base\n*0000roms\n*0000version=tsw\n"
                      "*0000library=tsw\n");
  uint32_t baseKb = 0;
  // The 1 keeps prog.rom after the build; passing 0 removes it.
  ASSERT_EQ(BuildImageFromListing(Program(), 1, {}, nullptr, baseKb), kImageBuilt);
  std::vector<uint8_t> bin = FileBytes("prog.bin");
  EXPECT_EQ(std::count(bin.begin(), bin.end(), 0x11), 1);
  EXPECT_EQ(std::count(bin.begin(), bin.end(), 0x22), 0);
}

TEST_F(RomListingTest, WrittenBlocksFollowTheSectorSize) {
  struct Case {
    uint32_t sector;
    uint32_t physical;
    uint32_t blocks;
  };
  const Case cases[] = {
      {0x100, 0x12FF, 1},   // the last byte of a sector marks that sector only
      {0, 0x1000, 0},       // no sector size: nothing marked
      {16, 0xF0000, 0},     // beyond the map's 8192 blocks: nothing written past it
      {0x1000, 0xF0000, 1}, // in the window, by its physical address
  };
  for (const Case &c : cases) {
    // The map is cleared first so that each count covers only this case's single byte.
    ClearWrittenBlockMap();
    Output().flashSectorSize = c.sector;
    Listing();
    uint8_t byte = 0x5A;
    // Physical addresses below the window start are written as segment 0 with the logical address;
    // higher ones go through PhysicalToAddr24.
    WriteRomListingRecord(
        1, c.physical < ExtWindowStart ? MakeAddr24(0, uint16_t(c.physical)) : PhysicalToAddr24(c.physical), &byte);
    // With 16-byte sectors, 0xF0000 falls in block 61440, past the 8192 blocks the map holds. With
    // 0x1000-byte sectors it is block 240, inside the map.
    EXPECT_EQ(CountWrittenBlocks(), c.blocks) << c.physical;
    if (c.blocks) {
      EXPECT_TRUE(IsBlockWritten(c.physical, c.sector));
    }
    FinishRomListing(true);
  }
}

TEST_F(RomListingTest, HexRecordsCarryTheirRealLengthAndSegmentsEvery32K) {
  // The file is opened for reading and writing, so the handle that wrote the image can be passed
  // to WriteIntelHexFile as its source.
  std::FILE *bin = std::fopen((dir / "img.bin").c_str(), "w+b");
  std::vector<uint8_t> image(0x8000 + 5, 0);
  image[0] = 0x10;
  image[0x8000] = 0xAB;
  std::fwrite(image.data(), 1, image.size(), bin);
  std::FILE *hex = std::fopen((dir / "img.hex").c_str(), "w");
  EXPECT_TRUE(WriteIntelHexFile(bin, hex));
  std::fclose(bin);
  std::fclose(hex);
  std::string text = ReadText(dir / "img.hex");
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // The lines are one segment record, 1024 data records of 32 bytes for the first 0x8000 bytes, a
  // second segment record, one record for the last 5 bytes, and the end record.
  ASSERT_EQ(lines.size(), 1u + 1024u + 1u + 1u + 1u);
  EXPECT_EQ(lines[0], ":020000020000FC");
  // The checksum is the byte complement of 0x20 + 0x10 = 0x30, which is 0xD0.
  EXPECT_EQ(lines[1], ":20000000" + std::string("10") + std::string(62, '0') + "D0");
  // Segment 0x0800 times 16 is 0x8000, so the next record's offset starts again at 0000. The
  // checksum is the complement of 02+02+08 = 0x0C, which is 0xF4.
  EXPECT_EQ(lines[1025], ":020000020800F4");
  // Only the 5 real bytes are written, not a full 32-byte record. The checksum is the complement
  // of 05+AB = 0xB0, which is 0x50.
  EXPECT_EQ(lines[1026], ":05000000AB0000000050");
  EXPECT_EQ(lines[1027], ":00000001FF");
}

TEST_F(RomListingTest, ExactlyThirtyTwoKilobytesNeedOneSegmentRecord) {
  std::FILE *bin = std::fopen((dir / "img.bin").c_str(), "w+b");
  std::vector<uint8_t> image(0x8000, 0xFF);
  std::fwrite(image.data(), 1, image.size(), bin);
  std::FILE *hex = std::fopen((dir / "img.hex").c_str(), "w");
  WriteIntelHexFile(bin, hex);
  std::fclose(bin);
  std::fclose(hex);
  std::string text = ReadText(dir / "img.hex");
  // Data ending exactly at 0x8000 needs one segment record, 1024 data records and the end record,
  // with no second segment record.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1024 + 1);
  EXPECT_EQ(text.find(":02000002"), text.rfind(":02000002"));
}

// A BIOS compile and a program compile to files, with no board at all.
class ImageFilesTest : public RomListingTest {
protected:
  // Compiles a 0x200-byte BIOS at address 0, then starts a program compile in the same session.
  // The image build takes its BIOS part from that first compile.
  void BiosThenProgram() {
    // The BIOS: code at 0, its checksum and time stamp in its low bytes.
    Output().includeBios = false;
    Listing();
    std::vector<uint8_t> bios = Ramp(0x200, 0x40);
    WriteRomListingRecord(uint16_t(bios.size()), MakeAddr24(0, 0), bios.data());
    FinishRomListing(true);

    ResetByteRoadForCompile(false);
    SetRunWriter(&writer);
    Output().includeBios = true;
    Output().biosCodeEnd = 0x1FF;
    Output().checksumPosition = 0x10;
    Output().timeStampPosition = 0x20;
    Listing(kOutputListing | kOutputBit01);
    // The program: root code after a rolled-back statement, and xmem code.
    Origin("code 0 0x2000 0x100 apply", Caches().rootCode);
    // The second origin follows code and carries splitbin, which gives WriteImageFiles its two
    // parts.
    Origin("more 0 0x2400 0x800 follows code splitbin", Caches().rootCode);
    Caches().currentCode = Caches().rootCode;
    EmitCount(*Caches().rootCode, 0x70, 0x11);
    // The statement emits 0x30 bytes of 0x22. ranges[2] later starts at 0x2400, and the image size
    // is computed from 0x2430, 0x30 bytes past it.
    CompileWithRetry([this] {
      EmitCount(*Caches().currentCode, 0x30, 0x22);
      CheckSegmentSpace(*Caches().currentCode);
      return uint16_t(2);
    });
    Caches().rootCode->Flush();
    FinishRomListing(true);
  }
  // BiosThenProgram never makes this the output target, so its read count stays zero unless a test
  // sets it.
  RecordingOutputTarget board;
};

TEST_F(ImageFilesTest, ImageEqualsTheShadowOverEveryListedRangeAndNoBoardIsRead) {
  BiosThenProgram();
  std::vector<ImageRange> ranges;
  // The value is preset to 99 so the check below shows that the build wrote the base.
  uint32_t baseKb = 99;
  ASSERT_EQ(BuildImageFromListing(Program(), 1, {}, &ranges, baseKb), kImageBuilt);
  EXPECT_EQ(baseKb, 0u);
  // The BIOS copy, the segment that filled with its jump, and the follower.
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, 0u);
  EXPECT_EQ(ranges[0].length, 0x200u);
  EXPECT_EQ(ranges[1].start, 0x2000u);
  EXPECT_EQ(ranges[1].length, 0x73u);
  EXPECT_EQ(ranges[2].start, 0x2400u);
  std::vector<uint8_t> bin = FileBytes("prog.bin");
  for (const ImageRange &r : ranges)
    for (uint32_t a = r.start; a < r.start + r.length; ++a) {
      uint8_t expected = 0;
      ASSERT_TRUE(ShadowRead(a, expected));
      // The build writes its checksum into these two bytes, so they are not compared with the
      // shadow.
      if (a == 0x10 || a == 0x11)
        continue; // the checksum
      ASSERT_EQ(bin[a], expected) << std::hex << a;
    }
  // 0x2430 is 9264, and 9264 / 1024 = 9. Adding 4 gives 13 kilobytes, or 13312 bytes.
  EXPECT_EQ(bin.size(), size_t(((0x2430 / 1024) + 4) * 1024));
  EXPECT_EQ(board.reads, 0);
  std::string hex = ReadText(dir / "prog.hex");
  EXPECT_EQ(hex.substr(0, 16), ":020000020000FC\n");
  EXPECT_EQ(hex.substr(hex.size() - 12), ":00000001FF\n");
}

TEST_F(ImageFilesTest, ChecksumCoversTheImageWithItsOwnBytesAsZeros) {
  BiosThenProgram();
  uint32_t baseKb = 0;
  ASSERT_EQ(BuildImageFromListing(Program(), 1, {}, nullptr, baseKb), kImageBuilt);
  std::vector<uint8_t> bin = FileBytes("prog.bin");
  std::vector<uint8_t> summed = bin;
  // The CRC covers the whole file with the checksum bytes and the four bytes from 0x20 zeroed. It
  // is stored low byte first at 0x10.
  for (uint32_t a : {0x10u, 0x11u, 0x20u, 0x21u, 0x22u, 0x23u})
    summed[a] = 0;
  uint16_t crc = ComputeCrc16(summed.data(), summed.size());
  EXPECT_EQ(bin[0x10], uint8_t(crc));
  EXPECT_EQ(bin[0x11], uint8_t(crc >> 8));

  Output().includeTimeStamp = false;
  ASSERT_EQ(BuildImageFromListing(Program(), 1, {}, nullptr, baseKb), kImageBuilt);
  bin = FileBytes("prog.bin");
  EXPECT_EQ(bin[0x10], 0xFF);
  EXPECT_EQ(bin[0x11], 0xFF);
}

TEST_F(ImageFilesTest, ImagePlacementByExtensionAndZeroPad) {
  Listing();
  std::vector<uint8_t> bytes = Ramp(4, 1);
  WriteRomListingRecord(4, MakeAddr24(0, 0x1810), bytes.data());
  FinishRomListing(true);
  struct Case {
    const char *ext;
    bool zeroPad;
    long offset;
    uint32_t baseKb;
  };
  // For bpf, the file starts at the kilobyte holding 0x1810, which is kilobyte 6 (0x1800), so the
  // bytes sit 0x10 in. Zero padding puts them at their physical offset, and plain bin starts at
  // the first written byte.
  const Case cases[] = {
      {"bin", false, 0, 0},      // from the image base
      {"bin", true, 0x1810, 0},  // physical offsets
      {"bpf", false, 0x0010, 6}, // from the image base's kilobyte
  };
  for (const Case &c : cases) {
    Output().zeroPadBin = c.zeroPad;
    ImageFileNames names;
    names.binExt = c.ext;
    uint32_t baseKb = 99;
    ASSERT_EQ(BuildImageFromListing(Program(), 1, names, nullptr, baseKb), kImageBuilt) << c.ext;
    EXPECT_EQ(baseKb, c.baseKb) << c.ext;
    std::vector<uint8_t> image = FileBytes(std::string("prog.") + c.ext);
    ASSERT_GE(image.size(), size_t(c.offset + 4)) << c.ext;
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + c.offset, image.begin() + c.offset + 4), bytes) << c.ext;
  }
  // Without keeping it, the listing goes once the image is built.
  uint32_t baseKb = 0;
  ASSERT_EQ(BuildImageFromListing(Program(), 0, {}, nullptr, baseKb), kImageBuilt);
  EXPECT_FALSE(std::filesystem::exists(dir / "prog.rom"));
}

TEST_F(ImageFilesTest, SplitbinWritesNumberedPartsWithTheirHexTwins) {
  Output().zeroPadBin = true;
  BiosThenProgram();
  uint32_t baseKb = 0;
  ASSERT_EQ(BuildImageFromListing(Program(), 1, {}, nullptr, baseKb), kImageBuilt);
  WriteImageFiles(Program());
  std::vector<uint8_t> whole = FileBytes("prog.bin");
  std::vector<uint8_t> part0 = FileBytes("prog0.bin");
  std::vector<uint8_t> part1 = FileBytes("prog1.bin");
  // Part 0 ends with the last byte of the origin the split follows.
  EXPECT_EQ(part0, std::vector<uint8_t>(whole.begin(), whole.begin() + 0x2100));
  EXPECT_EQ(part1, std::vector<uint8_t>(whole.begin() + 0x2400, whole.end()));
  EXPECT_TRUE(std::filesystem::exists(dir / "prog0.hex"));
  EXPECT_TRUE(std::filesystem::exists(dir / "prog1.hex"));
  EXPECT_FALSE(std::filesystem::exists(dir / "prog2.bin"));
}

TEST_F(ImageFilesTest, WithoutSplitbinNoPartFiles) {
  Listing();
  uint8_t byte = 1;
  WriteRomListingRecord(1, MakeAddr24(0, 0x1000), &byte);
  FinishRomListing(true);
  uint32_t baseKb = 0;
  ASSERT_EQ(BuildImageFromListing(Program(), 1, {}, nullptr, baseKb), kImageBuilt);
  WriteImageFiles(Program());
  EXPECT_FALSE(std::filesystem::exists(dir / "prog0.bin"));
}

TEST_F(ImageFilesTest, ProgramCompileToTheBoardReadsOnlyTheResidentBios) {
  SetOutputTarget(&board);
  // Each board byte holds 0x80 plus its address, cut to a byte, so address 0x100 reads 0x80.
  for (uint32_t a = 0; a < 0x200; ++a)
    board.memory[a] = uint8_t(0x80 + a);
  // No BIOS compile in this session: the BIOS on the board is the one.
  Output().includeBios = true;
  Output().biosCodeEnd = 0x1FF;
  Output().checksumPosition = 0x10;
  Output().timeStampPosition = 0x20;
  Listing(kOutputListing | kOutputBit01);
  Origin("code 0 0x2000 0x100 apply", Caches().rootCode);
  EmitCount(*Caches().rootCode, 0x20, 0x33);
  Caches().rootCode->Flush();
  FinishRomListing(true);
  uint32_t baseKb = 0;
  ASSERT_EQ(BuildImageFromListing(Program(), 1, {}, nullptr, baseKb), kImageBuilt);
  ASSERT_GT(board.reads, 0);
  for (uint32_t a : board.readAddresses)
    EXPECT_LT(a, 0x200u);
  std::vector<uint8_t> bin = FileBytes("prog.bin");
  EXPECT_EQ(bin[0x100], 0x80);
  EXPECT_EQ(bin[0x2000], 0x33);

  // Without a board the same image cannot take the BIOS part.
  SetOutputTarget(nullptr);
  ResetShadowModule();
  Listing(kOutputListing);
  EmitCount(*Caches().rootCode, 0x20, 0x33);
  Caches().rootCode->Flush();
  FinishRomListing(true);
  EXPECT_EQ(BuildImageFromListing(Program(), 1, {}, nullptr, baseKb), kImageBiosPartFailed);
}

TEST_F(RomListingTest, BoardWritesByOutputBitsAndMode) {
  RecordingOutputTarget board;
  SetOutputTarget(&board);
  uint8_t bytes[4] = {1, 2, 3, 4};
  // Straight to the board: no listing, half duplex.
  board.fullDuplex = false;
  Output().outputBits = kOutputBoard;
  // In half duplex with only the board bit set, the four bytes go out as a single write.
  WriteRomListingRecord(4, MakeAddr24(0, 0x1000), bytes);
  ASSERT_EQ(board.writes.size(), 1u);
  // Watch code into flash goes in sector pieces.
  board.fullDuplex = true;
  Output().outputBits = kOutputBoard | kOutputListing;
  Output().codeMode = CodeOutputMode::kWatchCode;
  Output().flashSectorSize = 0x100;
  CompilerConfig().rome = 0x80;
  // In watch-code mode with 0x100-byte sectors, the four bytes at 0x10FE split at 0x1100: two go
  // in the first block and two in the second.
  WriteRomListingRecord(4, MakeAddr24(0, 0x10FE), bytes);
  ASSERT_EQ(board.blocks.size(), 2u);
  EXPECT_EQ(board.blocks[0].bytes.size(), 2u);
  EXPECT_EQ(board.blocks[1].address.logical, 0x1100);
  SetOutputTarget(nullptr);
}

TEST_F(RomListingTest, ListingFollowsTheWindowStart) {
  ExtWindowStart = 0xD000; // "logx" 13
  SegmentBase = 0xD;
  Output().flashSectorSize = 0x1000;
  Listing();
  uint8_t byte = 7;
  // Segment 0x10 with logical 0xD000 gives physical 0x1D000, which is 0x10 times 0x1000 plus
  // 0xD000. That is the block checked and the shadow byte read.
  WriteRomListingRecord(1, MakeAddr24(0x10, 0xD000), &byte);
  EXPECT_TRUE(IsBlockWritten(0x1D000, 0x1000));
  std::string text = Finish();
  EXPECT_EQ(text.substr(0, 20), "10:d000[  1] -> 07 \n");
  uint8_t shadow = 0;
  EXPECT_TRUE(ShadowRead(0x1D000, shadow));
  // SegmentBase is global, so it goes back to its default for later tests.
  SegmentBase = kDefaultSegmentBase;
}

} // namespace
} // namespace tsw::testing
