/*
 * Every flushed run of generated bytes goes through WriteRomListingRecord. It is written into the
 * shadow image first, then, by output mode, kept as an in-memory listing record, sent to the
 * board, or both. One module-wide state holds the listing's records and their bytes, a bit map of
 * the flash blocks written, and the save points that let an abandoned statement's records, bytes
 * and map bits be rolled back. BeginRomListing opens the listing and clears the records, and
 * FinishRomListing may write their text before closing it. BuildImageFromListing then builds the
 * binary and Intel HEX image from the records still in memory, and WriteImageFiles cuts that
 * binary into numbered part files.
 */
#include "compcore/cc_rom/rom_listing.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/output_target.h"
#include "compcore/common/cc_session.h"
#include "foundation/crc16.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/paths.h"
#include "platform/readfile.h"
#include "platform/rewrite.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <strings.h>

namespace tsw {

namespace {

constexpr uint32_t kKilobyte = 1024;
// An image may span at most this many kilobytes. Four more are added above the kilobyte of the
// highest byte: a highest end of 0x23456 (144470) gives a top of 141 + 4 = 145 KB.
constexpr uint32_t kMaxImageKb = 1024;
constexpr uint32_t kImageTopSlackKb = 4;
// BIOS bytes enter the listing in records of this size. They are read for the image in
// kBiosPartPiece pieces, and part files are copied in kSplitPiece pieces.
constexpr uint16_t kBiosCopyPiece = 32;
constexpr uint32_t kBiosPartPiece = 1024;
constexpr uint32_t kSplitPiece = 512;
constexpr int kBytesPerListingLine = 16;
constexpr size_t kListingHeadLength = 16;
// Each HEX data record carries up to 32 bytes. A new segment record starts each time the offset
// reaches kHexSegmentSpan.
constexpr uint32_t kHexRecordBytes = 32;
constexpr uint32_t kHexSegmentSpan = 0x8000;
// The text is written in blocks of about this size.
constexpr size_t kListingWriteBlock = 1 << 16;
constexpr size_t kHexTextBlock = 1 << 16;
// The longest data record: the mark, count, offset, type, 32 bytes, sum, end of line.
constexpr size_t kHexRecordText = 1 + 2 + 4 + 2 + 2 * kHexRecordBytes + 2 + 1;
// The longest segment record, its segment in up to four digits.
constexpr size_t kHexSegmentRecordText = 1 + 2 + 4 + 2 + 4 + 2 + 2 + 1;
// The binary read back for a part's HEX file is taken in pieces of this size.
constexpr size_t kHexReadPiece = 4096;
// Passed with __LINE__ to the output-file helpers, which name the failing place.
constexpr char kModule[] = "compcore\\cc_rom";

// An image file, made a new file each compile (see RemoveBeforeRewrite).
plat::FilePtr OpenForRewrite(const std::string &path, const char *mode) {
  // The old file is removed before it is opened again, so each compile writes a new file.
  plat::RemoveBeforeRewrite(path);
  return OpenOutputFile(path, mode, kModule, __LINE__);
}
// Added to the segment digits of each new segment record. Those digits are followed by "00", so
// the record's segment value grows by 0x800 paragraphs, which is 0x8000 bytes and matches
// kHexSegmentSpan.
constexpr uint16_t kHexSegmentStep = 8;
// The checksum word and the time stamp are left out of the CRC, over these many bytes from their
// positions.
constexpr uint32_t kChecksumBytes = 2;
constexpr uint32_t kTimeStampBytes = 4;
// With 1024 map bytes, there is one bit for each of 8192 blocks.
constexpr uint32_t kMapBits = kWrittenBlockMapBytes * 8;
constexpr char kToolName[] = "tsw";

// One byte of the block map as it was before a bit was set, so a roll-back can put it back.
struct MapChange {
  uint16_t index;
  uint8_t previous;
};

// A record of the listing, kept in memory: the image is built from these,
// and the listing's text is made from them when it is finished.
struct ListedRecord {
  ADDR24 address; // as the listing names it
  // Computed once from the listing address, masked to the physical space; the image and the range
  // list use it.
  uint32_t physical;
  uint32_t firstByte; // into ListingModule::bytes
  // At most kMaxListingRecord for compiled runs; BIOS records are 32 bytes.
  uint16_t count;
};

// How far the listing and the map's changes had come at a save point.
struct ListingSavePoint {
  // The sizes of records, bytes and mapLog when the save point was taken; a roll-back truncates
  // each back to them.
  size_t records;
  size_t bytes;
  size_t mapChanges;
};

struct ListingModule {
  // Owned by the module: it is opened in BeginRomListing and closed by FinishRomListing or
  // ResetRomListingModule.
  std::FILE *listing = nullptr;
  std::string listingPath;
  // A listing was begun: its records, kept after it is finished, are the
  // image's.
  bool listed = false;
  std::vector<ListedRecord> records;
  std::vector<uint8_t> bytes;
  // One bit per flash sector, indexed by physical address / flashSectorSize; ClearWrittenBlockMap
  // and the reset clear it.
  std::array<uint8_t, kWrittenBlockMapBytes> blockMap{};
  std::vector<ListingSavePoint> savePoints;
  // Entries are added only while a save point is open, and they are cleared when the last one is
  // dropped.
  std::vector<MapChange> mapLog;
  // The lowest physical address among the records. BuildImageFromListing sets it, and
  // WriteImageFiles takes it as the file's first byte when the binary is not zero-padded.
  uint32_t imageBase = kPhysicalMask;
};

// A function-local static, so all functions here share the same listing state.
ListingModule &State() {
  static ListingModule m;
  return m;
}

// Block 19 is byte 2, bit 8 of the map. A bit already set is left alone and not logged, so each
// log entry holds the byte from before its first change since the save point.
void MarkBlock(uint32_t block) {
  ListingModule &m = State();
  uint8_t &slot = m.blockMap[block >> 3];
  const uint8_t bit = uint8_t(1u << (block & 7));
  if (slot & bit)
    return;
  if (!m.savePoints.empty())
    m.mapLog.push_back({uint16_t(block >> 3), slot});
  slot = uint8_t(slot | bit);
}

// Every block a run of `count` bytes from `physical` touches, the address
// wrapping at the top of the physical space.
void MarkBlocks(uint32_t physical, uint16_t count) {
  // A sector size of zero marks nothing.
  const uint32_t sector = Output().flashSectorSize;
  if (sector == 0)
    return;
  // Each step jumps to the next sector boundary. With sector 0x1000, physical 0xFF0 and count
  // 0x20, block 0 is marked and done becomes 16, then block 1 is marked and done becomes 0x1010,
  // which ends the loop.
  for (uint32_t done = 0; done < count;) {
    const uint32_t at = (physical + done) & kPhysicalMask;
    // Small sectors number more blocks than the map holds.
    if (at / sector < kMapBits)
      MarkBlock(at / sector);
    done += sector - at % sector;
  }
}

// Root addresses carry no page: the listing names them by their logical
// address alone, so reading a record back gives the same physical address.
ADDR24 ListingAddress(ADDR24 address) { return Addr24InWindow(address) ? address : MakeAddr24(0, address.logical); }

void WriteListingLine(ADDR24 address, uint16_t count, const uint8_t *bytes) {
  ListingModule &m = State();
  // With no listing open, nothing is recorded and no block is marked.
  if (!m.listing)
    return;
  address = ListingAddress(address);
  // The physical address is page times kExtPageSize plus the logical address, wrapped to the
  // physical space.
  const uint32_t physical = (uint32_t(address.segment) * kExtPageSize + address.logical) & kPhysicalMask;
  // firstByte is taken before the bytes are appended, so it points at this record's first byte.
  m.records.push_back({address, physical, uint32_t(m.bytes.size()), count});
  m.bytes.insert(m.bytes.end(), bytes, bytes + count);
  MarkBlocks(physical, count);
}

// Each byte's two hexadecimal digits, looked up rather than formatted.
using HexPairs = std::array<std::array<char, 2>, 256>;
// Built at compile time: byte 0xA7 becomes {'a','7'} in kHexLower.
constexpr HexPairs MakeHexPairs(const char (&digits)[17]) {
  HexPairs pairs{};
  for (int byte = 0; byte < 256; ++byte)
    pairs[size_t(byte)] = {digits[byte >> 4], digits[byte & 0xF]};
  return pairs;
}
// Lower case is used for the listing's text, upper case for Intel HEX.
constexpr HexPairs kHexLower = MakeHexPairs("0123456789abcdef");
constexpr HexPairs kHexUpper = MakeHexPairs("0123456789ABCDEF");

// Both digits in one copy: a megabyte image is two megabytes of them.
inline char *PutHexByte(char *out, uint8_t byte, const HexPairs &pairs) {
  std::memcpy(out, pairs[byte].data(), 2);
  return out + 2;
}

// One record as the listing's text has it: the address, the count, then the
// bytes 16 to a line.
void FormatListingRecord(const ListedRecord &record, const uint8_t *bytes, std::string &out) {
  // "ss:llll[ccc] -> ", then three characters a byte and a new line of
  // sixteen blanks after every sixteen.
  const size_t start = out.size();
  // Room for the worst case, trimmed at the end. Count 32 reserves 16 + 96 + 34 + 1 = 147 and uses
  // 130, because no break follows the last byte.
  out.resize(start + kListingHeadLength + 3 * size_t(record.count) + 17 * size_t(record.count / 16) + 1);
  char *at = out.data() + start;
  at = PutHexByte(at, record.address.segment, kHexLower);
  *at++ = ':';
  at = PutHexByte(at, uint8_t(record.address.logical >> 8), kHexLower);
  at = PutHexByte(at, uint8_t(record.address.logical), kHexLower);
  *at++ = '[';
  const uint16_t count = record.count;
  *at++ = count > 0xFF ? kHexLower[count >> 8][1] : ' ';
  *at++ = count > 0xF ? kHexLower[(count >> 4) & 0xF][1] : ' ';
  *at++ = kHexLower[count & 0xF][1];
  at = std::copy_n("] -> ", 5, at);
  for (uint16_t i = 0; i < count; ++i) {
    at = PutHexByte(at, bytes[i], kHexLower);
    *at++ = ' ';
    // A break follows every sixteenth byte except the last, so no empty continuation line is left.
    if ((i + 1) % kBytesPerListingLine == 0 && i + 1 < count)
      at = std::copy_n("\n                ", 17, at);
  }
  *at++ = '\n';
  out.resize(size_t(at - out.data()));
}

void SendToFlash(uint16_t count, ADDR24 address, const uint8_t *bytes, OutputTarget &board) {
  // Over TCP, the whole run goes in one call.
  if (board.UseTcp()) {
    board.WriteProgramBytesTcp(count, address, bytes);
    return;
  }
  const uint32_t sector = Output().flashSectorSize;
  uint32_t physical = Addr24ToPhysical(address);
  uint16_t done = 0;
  while (done < count) {
    // Otherwise each block stops at a sector boundary. With sector 0x1000, physical 0xFF8 and
    // count 0x20, the pieces are 8 then 0x18. Sector 0 sends the rest at once.
    uint32_t room = sector ? sector - (physical + done) % sector : uint32_t(count - done);
    uint16_t piece = uint16_t(std::min<uint32_t>(room, uint32_t(count - done)));
    board.WriteTargetBlock(piece, Addr24Add(address, done), bytes + done);
    done = uint16_t(done + piece);
  }
}

// The list is kept sorted by start and without overlaps; the lower_bound needs that order. A new
// range is joined with every range that overlaps it or ends or starts within one byte of it.
// {0,10} plus {11,5} becomes {0,16}.
void MergeRange(std::vector<ImageRange> &list, uint32_t start, uint32_t length) {
  uint32_t end = start + length;
  auto at = std::lower_bound(list.begin(), list.end(), start,
                             [](const ImageRange &r, uint32_t s) { return r.start + r.length + 1 < s; });
  while (at != list.end() && at->start <= end + 1) {
    start = std::min(start, at->start);
    end = std::max(end, at->start + at->length);
    at = list.erase(at);
  }
  // It is inserted where the merged ranges were, so the order holds.
  list.insert(at, ImageRange{start, end - start});
}

// The image file as it is built, in memory: writes past its end extend it
// with zeros, as a file's do.
class ImageBuffer {
public:
  // Bytes skipped over stay zero: writing at 100 into an empty buffer gives 100 zeros first.
  void Write(size_t offset, const uint8_t *bytes, size_t count) {
    if (bytes_.size() < offset + count)
      bytes_.resize(offset + count, 0);
    std::copy(bytes, bytes + count, bytes_.begin() + long(offset));
  }
  void PadTo(size_t size) {
    if (bytes_.size() < size)
      bytes_.resize(size, 0);
  }
  const std::vector<uint8_t> &Bytes() const { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
};

// Copies the emitted bytes from the image's base kilobyte up to biosCodeEnd inclusive, read from
// the shadow or the board, into the image's start. A base above biosCodeEnd copies nothing. Pads
// to the full image size; false when a read fails.
bool CopyBiosPart(ImageBuffer &image, uint32_t imageBaseKb, uint32_t imageSizeKb) {
  const uint32_t from = imageBaseKb * kKilobyte;
  const uint32_t end = Output().biosCodeEnd;
  std::vector<uint8_t> piece(kBiosPartPiece);
  for (uint32_t at = from; at <= end; at += kBiosPartPiece) {
    uint32_t n = std::min(kBiosPartPiece, end + 1 - at);
    if (!ReadEmittedPhysical(at, n, piece.data()))
      return false;
    image.Write(at - from, piece.data(), n);
  }
  image.PadTo(size_t(imageSizeKb) * kKilobyte);
  return true;
}

bool IsExcludedFromChecksum(uint32_t physical) {
  const OutputSettings &o = Output();
  return (physical >= o.checksumPosition && physical < o.checksumPosition + kChecksumBytes) ||
         (physical >= o.timeStampPosition && physical < o.timeStampPosition + kTimeStampBytes);
}

// A program whose start-up code recorded no place for the checksum gets
// none.
bool WriteImageChecksum(ImageBuffer &image, uint32_t imageBaseKb) {
  // A checksum position of zero means no checksum is written.
  if (Output().checksumPosition == 0)
    return true;
  uint16_t crc = 0;
  // The CRC runs from physical 0: first the bytes below the image, read as emitted, then the
  // image's own bytes, each excluded byte counted as zero.
  const uint32_t below = imageBaseKb * kKilobyte;
  std::vector<uint8_t> bios(below);
  if (below && !ReadEmittedPhysical(0, below, bios.data()))
    return false;
  for (uint32_t a = 0; a < below; ++a)
    crc = ComputeCrc16(IsExcludedFromChecksum(a) ? uint8_t(0) : bios[a], kCrc16Ccitt, crc);
  uint32_t physical = below;
  for (uint8_t byte : image.Bytes())
    crc = ComputeCrc16(IsExcludedFromChecksum(physical++) ? uint8_t(0) : byte, kCrc16Ccitt, crc);
  // The word is stored low byte first. Without includeTimeStamp it is written as FF FF.
  uint8_t word[2] = {uint8_t(crc), uint8_t(crc >> 8)};
  if (!Output().includeTimeStamp)
    word[0] = word[1] = 0xFF;
  // A checksum below the image is in the flash's BIOS part, not in this file.
  if (Output().checksumPosition >= below)
    image.Write(Output().checksumPosition - below, word, sizeof word);
  return true;
}

// Copies [start, end) in 512-byte pieces. A source that ends early stops the copy without failing;
// a failed seek or write returns false.
bool CopyFileRange(std::FILE *from, long start, long end, std::FILE *to) {
  std::vector<uint8_t> piece(kSplitPiece);
  if (std::fseek(from, start, SEEK_SET) != 0)
    return false;
  for (long at = start; at < end;) {
    size_t n = size_t(std::min<long>(long(kSplitPiece), end - at));
    size_t got = std::fread(piece.data(), 1, n, from);
    if (got == 0)
      break;
    if (std::fwrite(piece.data(), 1, got, to) != got)
      return false;
    at += long(got);
  }
  return true;
}

} // namespace

// ---- the writer ------------------------------------------------------------

void WriteRomListingRecord(uint16_t count, ADDR24 address, const uint8_t *bytes) {
  // An empty run is not even shadowed.
  if (count == 0)
    return;
  // The shadow gets every run first, whatever the outputs, so later reads see what was emitted.
  ShadowWrite(Addr24ToPhysical(address), bytes, count);
  const OutputSettings &o = Output();
  const bool listing = o.outputBits & kOutputListing;
  const bool toBoard = o.outputBits & kOutputBoard;
  if (!listing && !toBoard)
    return;
  OutputTarget *board = CurrentOutputTarget();
  // A half-duplex board in program mode with no listing gets the whole run in one call, unsplit.
  if (board && !board->FullDuplex() && !listing && toBoard && o.codeMode == CodeOutputMode::kProgram) {
    board->WriteTargetMemory(count, address, bytes);
    return;
  }
  // Watch code with both outputs sends runs whose physical address, in 4 KB units, is below the
  // configured rome through the sector-splitting flash path, and lists none of them. Without a
  // board, only the shadow keeps them.
  if (o.codeMode == CodeOutputMode::kWatchCode && listing && toBoard &&
      (Addr24ToPhysical(address) >> 12) < CompilerConfig().rome) {
    if (board)
      SendToFlash(count, address, bytes, *board);
    return;
  }
  // Cut into records of at most kMaxListingRecord: 1000 bytes become 400, 400 and 200.
  for (uint16_t done = 0; done < count;) {
    uint16_t piece = std::min<uint16_t>(kMaxListingRecord, uint16_t(count - done));
    ADDR24 at = done ? Addr24Add(address, done) : address;
    PumpProgress();
    // Program mode with a listing records the piece. Other cases go to a board when there is one,
    // except in watch-setup mode.
    if (o.codeMode == CodeOutputMode::kProgram && listing)
      WriteListingLine(at, piece, bytes + done);
    else if (board && o.codeMode != CodeOutputMode::kWatchSetup)
      board->WriteTargetMemory(piece, at, bytes + done);
    done = uint16_t(done + piece);
  }
}

void BeginRomListing(const std::string &programName) {
  const OutputSettings &o = Output();
  // Without listing or board output, no listing is opened and earlier records stay.
  if (!(o.outputBits & (kOutputListing | kOutputBoard)))
    return;
  ListingModule &m = State();
  // An open listing is closed without its text, and its records are dropped; the block map and
  // save points are kept.
  if (m.listing)
    std::fclose(m.listing);
  m.listing = nullptr;
  m.listed = false;
  m.records.clear();
  m.bytes.clear();
  m.listingPath = plat::ReplaceExtension(programName, "rom");
  // The handle is released to the module, which closes it itself.
  m.listing = OpenOutputFile(m.listingPath, "w", kModule, __LINE__).release();
  m.listed = true;
  // The BIOS goes into the listing only for a listing-only compile with kOutputBit01 set and
  // kOutputBit02 clear, and only when includeBios.
  if ((o.outputBits & kOutputListing) && (o.outputBits & kOutputBit01) && !(o.outputBits & kOutputBit02) &&
      !(o.outputBits & kOutputBoard)) {
    ShowMessage<kMsgCopyingBios>(false);
    if (o.includeBios) {
      uint8_t piece[kBiosCopyPiece];
      // 32-byte records from address 0 up to biosCodeEnd inclusive. A piece that cannot be read is
      // skipped; those that are read pass through WriteRomListingRecord, and so into the shadow
      // and block map too.
      for (uint32_t at = 0; at <= o.biosCodeEnd; at += kBiosCopyPiece) {
        uint16_t n = uint16_t(std::min<uint32_t>(kBiosCopyPiece, o.biosCodeEnd + 1 - at));
        ADDR24 address = MakeAddr24(0, uint16_t(at));
        if (ReadEmittedBytes(address, n, piece))
          WriteRomListingRecord(n, address, piece);
      }
    }
  }
}

bool RomListingOpen() { return State().listing != nullptr; }

// The records and bytes stay after this and listed stays true, because BuildImageFromListing
// builds the image from them.
bool FinishRomListing(bool keepText) {
  ListingModule &m = State();
  bool written = true;
  if (m.listing && keepText) {
    std::string text;
    // One failed write keeps written false for the rest.
    const auto write = [&] {
      written = std::fwrite(text.data(), 1, text.size(), m.listing) == text.size() && written;
      text.clear();
    };
    for (const ListedRecord &record : m.records) {
      FormatListingRecord(record, m.bytes.data() + record.firstByte, text);
      // The text is sent in blocks of about 64 KB, so a large listing is never held whole.
      if (text.size() >= kListingWriteBlock)
        write();
    }
    const OutputSettings &o = Output();
    // Trailer lines give ivecBase, scodBase and the configured romc as four upper hexadecimal
    // digits.
    text += fmt::format("*{:04X}ivec_base\n*{:04X}scod_base\n*{:04X}roms\n*0000version={}\n*0000library={}\n",
                        o.ivecBase, o.scodBase, CompilerConfig().romc, kToolName, kToolName);
    write();
  }
  if (m.listing) {
    written = std::fclose(m.listing) == 0 && written;
    m.listing = nullptr;
  }
  // Save points end with the listing, so a roll-back after this changes nothing here.
  m.savePoints.clear();
  m.mapLog.clear();
  return written;
}

const std::string &RomListingPath() { return State().listingPath; }

// ---- written blocks ----------------------------------------------------------

void ClearWrittenBlockMap() { State().blockMap.fill(0); }

bool IsBlockWritten(uint32_t physical, uint32_t blockSize) {
  // A block size of zero, or a block beyond the map's 8192 bits, counts as not written.
  if (blockSize == 0)
    return false;
  uint32_t block = physical / blockSize;
  return block < kMapBits && (State().blockMap[block >> 3] >> (block & 7)) & 1;
}

uint32_t CountWrittenBlocks() {
  uint32_t n = 0;
  for (uint8_t byte : State().blockMap)
    n += uint32_t(__builtin_popcount(byte));
  return n;
}

// ---- roll-back -------------------------------------------------------------

void RegisterListingCodeState() {
  // Save records the current sizes, restore truncates back to them and undoes map changes, and
  // drop pops the save point. Restore leaves the save point in place for the drop.
  RegisterCodeStateParticipant({
      CodeStateSide::kCode,
      [] {
        ListingModule &l = State();
        l.savePoints.push_back({l.records.size(), l.bytes.size(), l.mapLog.size()});
      },
      [] {
        ListingModule &l = State();
        if (l.savePoints.empty())
          return;
        const ListingSavePoint &point = l.savePoints.back();
        // No record of the abandoned attempt survives into the listing.
        if (l.records.size() > point.records)
          l.records.resize(point.records);
        if (l.bytes.size() > point.bytes)
          l.bytes.resize(point.bytes);
        // Changes are undone newest first, so a byte changed more than once ends with its value
        // from before the save point.
        while (l.mapLog.size() > point.mapChanges) {
          l.blockMap[l.mapLog.back().index] = l.mapLog.back().previous;
          l.mapLog.pop_back();
        }
      },
      [] {
        ListingModule &l = State();
        if (l.savePoints.empty())
          return;
        l.savePoints.pop_back();
        if (l.savePoints.empty())
          l.mapLog.clear();
      },
  });
}

// ---- the image -------------------------------------------------------------

namespace {

// The Intel HEX text of an image, written in blocks; false when a write
// failed. The records are written straight into the block, which always
// has room for one more segment record and one more data record.
bool WriteIntelHex(const std::vector<uint8_t> &image, std::FILE *hex) {
  // The buffer holds one block plus one segment record and one data record. Writing straight into
  // it needs no bounds check, because it is flushed as soon as the block size is reached.
  std::string text(kHexTextBlock + kHexSegmentRecordText + kHexRecordText, '\0');
  char *const block = text.data();
  char *out = block;
  bool ok = true;
  const auto writeBlock = [&] {
    const size_t length = size_t(out - block);
    ok = std::fwrite(block, 1, length, hex) == length && ok;
    out = block;
  };
  uint16_t segment = 0;
  uint32_t offset = 0;
  for (size_t at = 0; at < image.size(); at += kHexRecordBytes) {
    // A segment record starts the file and each 0x8000-byte span. Its checksum is the negated sum
    // of 2, type 2 and the segment byte.
    if (offset == 0)
      out = fmt::format_to(out, FMT_COMPILE(":02000002{:02X}00{:02X}\n"), segment, unsigned(-(segment + 4)) & 0xFF);
    const uint32_t n = uint32_t(std::min<size_t>(kHexRecordBytes, image.size() - at));
    *out++ = ':';
    out = PutHexByte(out, uint8_t(n), kHexUpper);
    out = PutHexByte(out, uint8_t(offset >> 8), kHexUpper);
    out = PutHexByte(out, uint8_t(offset), kHexUpper);
    out = PutHexByte(out, 0, kHexUpper);
    // The checksum sums count, offset bytes, the data record type 0 and the data, then writes the
    // two's complement of the low byte. For n 32 at offset 0x20, the sum starts at 64.
    unsigned sum = n + (offset >> 8) + (offset & 0xFF);
    for (const uint8_t byte : std::span(image.data() + at, n)) {
      out = PutHexByte(out, byte, kHexUpper);
      sum += byte;
    }
    out = PutHexByte(out, uint8_t(0x100 - (sum & 0xFF)), kHexUpper);
    *out++ = '\n';
    offset += kHexRecordBytes;
    if (offset >= kHexSegmentSpan) {
      segment = uint16_t(segment + kHexSegmentStep);
      offset = 0;
    }
    if (out >= block + kHexTextBlock)
      writeBlock();
  }
  // The end-of-file record is always written, even for an empty image.
  out = std::copy_n(":00000001FF\n", 12, out);
  writeBlock();
  return ok;
}

} // namespace

int BuildImageFromListing(const std::string &programName, uint16_t keepListing, const ImageFileNames &names,
                          std::vector<ImageRange> *records, uint32_t &imageBaseKb) {
  const std::string listingName = plat::ReplaceExtension(programName, names.listingExt);
  ListingModule &m = State();
  const std::string binaryPath = plat::ReplaceExtension(programName, names.binExt);
  const std::string hexPath = plat::ReplaceExtension(programName, names.hexExt);
  // Both outputs are removed and opened before the listing is checked.
  plat::FilePtr binary = OpenForRewrite(binaryPath, "wb");
  plat::FilePtr hex = OpenForRewrite(hexPath, "w");
  if (!m.listed)
    return kImageFilesNotOpened;
  if (records)
    records->clear();

  // With no records, lowest stays kPhysicalMask and highestEnd 0, so the image is 4 KB from
  // kilobyte 0.
  uint32_t lowest = kPhysicalMask, highestEnd = 0;
  for (const ListedRecord &record : m.records) {
    lowest = std::min(lowest, record.physical);
    highestEnd = std::max(highestEnd, record.physical + record.count);
    if (records)
      MergeRange(*records, record.physical, record.count);
  }
  const bool any = !m.records.empty();
  int result = kImageBuilt;
  m.imageBase = lowest;
  // Records from 0x20000 to an end of 0x23456 give base 128 KB, top 145 KB and size 17 KB.
  const uint32_t topKb = highestEnd / kKilobyte + kImageTopSlackKb;
  imageBaseKb = any ? lowest / kKilobyte : 0;
  uint32_t sizeKb = topKb - imageBaseKb;
  // An oversize image builds nothing: the files are finished empty, and the listing is not
  // deleted.
  if (sizeKb > kMaxImageKb)
    result = kImageListingUnreadable;
  // A binary extension starting with "BIN", in any case, makes the image run from physical 0 to
  // the top.
  const bool binImage = strncasecmp(names.binExt.c_str(), "BIN", 3) == 0;
  if (binImage) {
    imageBaseKb = 0;
    sizeKb = topKb;
  }
  ImageBuffer image;
  if (result == kImageBuilt && Output().includeBios && !CopyBiosPart(image, imageBaseKb, sizeKb))
    result = kImageBiosPartFailed;
  if (result == kImageBuilt) {
    // A BIN image that is not zero-padded places the records relative to the lowest one, so the
    // file starts with the first record's byte. Otherwise they are placed relative to the base
    // kilobyte, and the mask wraps the difference.
    const uint32_t base = (binImage && !Output().zeroPadBin) ? lowest : imageBaseKb * kKilobyte;
    for (const ListedRecord &record : m.records)
      image.Write((record.physical - base) & kPhysicalMask, m.bytes.data() + record.firstByte, record.count);
  }
  // The checksum is computed after all records are placed, so it covers them.
  if (result == kImageBuilt && Output().includeBios && !WriteImageChecksum(image, imageBaseKb))
    result = kImageChecksumFailed;
  // When the build failed or the image is empty, nothing is written, and that counts as written.
  const bool binaryWritten =
      result != kImageBuilt || image.Bytes().empty() ||
      std::fwrite(image.Bytes().data(), 1, image.Bytes().size(), binary.get()) == image.Bytes().size();
  const bool hexWritten = result != kImageBuilt || WriteIntelHex(image.Bytes(), hex.get());
  FinishOutputFile(std::move(binary), binaryPath, binaryWritten, kModule, __LINE__);
  FinishOutputFile(std::move(hex), hexPath, hexWritten, kModule, __LINE__);
  // The listing file is deleted only after a built image when keepListing is zero.
  if (result == kImageBuilt && keepListing == 0)
    std::remove(listingName.c_str());
  return result;
}

bool WriteIntelHexFile(std::FILE *binary, std::FILE *hex) {
  // The binary is flushed and rewound, since the caller has just written it through the same
  // handle.
  std::fflush(binary);
  std::rewind(binary);
  std::vector<uint8_t> image;
  uint8_t piece[kHexReadPiece];
  for (size_t n; (n = std::fread(piece, 1, sizeof piece, binary)) > 0;)
    image.insert(image.end(), piece, piece + n);
  const bool read = !std::ferror(binary);
  // The end record is written even when the binary could not be read.
  return WriteIntelHex(image, hex) && read;
}

namespace {

// The image and its part files are named by the program's name without
// its extension, the parts with their number after it.
std::string ImageFileBase(const std::string &programName) {
  std::string base = plat::ReplaceExtension(programName, "");
  base.pop_back();
  return base;
}

// An image or part file of an earlier compile; what is no regular file of
// an image's size is none.
std::optional<std::vector<uint8_t>> ReadImageFile(const std::string &path) {
  // At most kLargestDocument bytes are read; a failed read gives no image.
  plat::FileText read = plat::ReadWholeFile(path, plat::kLargestDocument);
  if (!read.Read())
    return std::nullopt;
  return std::vector<uint8_t>(read.text.begin(), read.text.end());
}

} // namespace

std::vector<std::string> ImagePartFiles(const std::string &programName) {
  const std::string base = ImageFileBase(programName);
  std::vector<std::string> parts;
  std::optional<std::vector<uint8_t>> image;
  size_t from = 0;
  // Part k is listed only if base+k.bin exists, the image exists, and the part's bytes occur in
  // the image after the end of part k-1, with part 0 at the very start. The first miss ends the
  // search. An empty part matches at the current position.
  for (size_t k = 0;; ++k) {
    const std::string partName = base + std::to_string(k);
    std::optional<std::vector<uint8_t>> part = ReadImageFile(partName + ".bin");
    if (!part)
      break;
    // The image is read once, and only when part 0 exists.
    if (!image && !(image = ReadImageFile(base + ".bin")))
      break;
    auto found = std::search(image->begin() + long(from), image->end(), part->begin(), part->end());
    if (found == image->end() && !part->empty())
      break;
    if (k == 0 && found != image->begin())
      break;
    parts.push_back(partName + ".bin");
    parts.push_back(partName + ".hex");
    // Later parts are searched for after this part's last byte.
    from = size_t(found - image->begin()) + part->size();
  }
  return parts;
}

void WriteImageFiles(const std::string &programName) {
  const std::string base = ImageFileBase(programName);
  plat::FilePtr image = OpenOutputFile(base + ".bin", "r+b", kModule, __LINE__);
  // Without splitbin origins, only the open remains.
  if (SplitbinCount() > 0) {
    std::fseek(image.get(), 0, SEEK_END);
    const long fileEnd = std::ftell(image.get());
    // A zero-padded binary starts at physical 0, otherwise at the lowest record's address.
    const uint32_t fileBase = Output().zeroPadBin ? 0 : State().imageBase;
    auto fileOffset = [&](uint32_t physical) { return long(physical) - long(fileBase); };
    // Part boundaries: each origin whose follower asked for a split ends a
    // part with its last byte; the follower's low end starts the next.
    std::vector<std::pair<uint32_t, uint32_t>> parts;
    uint32_t partStart = fileBase;
    // Origins are walked in physical order. Bytes between a part's end and the follower's low end
    // fall into no part.
    for (const OriginDirective *o : OriginsByPhysicalAddress()) {
      if (!o->follows || !o->follows->splitbin)
        continue;
      // The end is exclusive: one past the origin's high end.
      uint32_t end = Addr24ToPhysical(OriginHighEnd(*o)) + 1;
      parts.push_back({partStart, end});
      partStart = Addr24ToPhysical(OriginLowEnd(*o->follows));
    }
    // The last part runs to the top of the physical space and is clipped to the file at its copy.
    parts.push_back({partStart, kPhysicalMask + 1});
    for (size_t k = 0; k < parts.size(); ++k) {
      const std::string partName = base + std::to_string(k);
      plat::FilePtr part = OpenForRewrite(partName + ".bin", "w+b");
      plat::FilePtr partHex = OpenForRewrite(partName + ".hex", "w");
      // Part offsets are clamped to the file. With base 0x20000, a split after 0x27FFF and the
      // follower starting at 0x30000, part 0 is 0..0x8000 and part 1 is 0x10000 to the file's end.
      // A start at or past the end leaves an empty part.
      const long from = std::max(0L, fileOffset(parts[k].first));
      const long to = std::min(fileEnd, fileOffset(parts[k].second));
      const bool copied = CopyFileRange(image.get(), from, to, part.get());
      // The HEX twin is made only from a fully copied part.
      const bool hexWritten = copied && WriteIntelHexFile(part.get(), partHex.get());
      FinishOutputFile(std::move(part), partName + ".bin", copied, kModule, __LINE__);
      FinishOutputFile(std::move(partHex), partName + ".hex", hexWritten, kModule, __LINE__);
    }
  }
}

// Everything goes back to its startup state, and an open listing is closed without its text.
void ResetRomListingModule() {
  ListingModule &m = State();
  if (m.listing)
    std::fclose(m.listing);
  m.listing = nullptr;
  m.listed = false;
  m.records.clear();
  m.bytes.clear();
  m.blockMap.fill(0);
  m.savePoints.clear();
  m.mapLog.clear();
  m.imageBase = kPhysicalMask;
}

} // namespace tsw
