/*
 * Tests how assembly lines are laid out and timed: fixed columns, byte and text truncation, the
 * clock field and stored count for Z180 and Corvid instructions, the order in which ioi prefix
 * patterns are tried, where BuildListing stops, and the row that holds an address. Each test
 * constructs a FakeTarget for its processor before building or formatting lines and keeps it alive
 * while doing so.
 */
#include "debugger/clockcount.h"
#include "debugger/listing.h"

#include "debugger/fake_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace tsw {
namespace {

using tsw::testing::FakeTarget;

AssemblyLine LineFor(TargetCpu cpu, uint16_t address, std::vector<uint8_t> bytes) {
  FakeTarget target(cpu);
  Listing listing = BuildListing(MakeAddr24(0, address), bytes.data(), bytes.size());
  EXPECT_FALSE(listing.lines.empty());
  // After the failed expectation an empty line is returned, so the test goes on without indexing
  // past the end.
  return listing.lines.empty() ? AssemblyLine{} : listing.lines[0];
}

TEST(AssemblyLine, FixedColumns) {
  AssemblyLine jp = LineFor(TargetCpu::Z180, 0x4000, {0xC3, 0x00, 0x3F});
  // The clock field starts at kListingClockColumn and is four characters wide, so a plain count is
  // right-aligned, as "   7" is here.
  EXPECT_EQ(jp.text, std::string("   4000 C3003F   jp    3F00").append(13, ' ') + "   7");
  EXPECT_EQ(jp.text.size(), kListingClockColumn + 4);

  FakeTarget target(TargetCpu::Z180);
  const uint8_t nop[] = {0x00};
  // A nonzero bank prints as bank:logical in lower-case hex, in the same eight columns that hold "
  // 4000" for bank 0.
  EXPECT_EQ(FormatAssemblyLine(MakeAddr24(0x0E, 0xE000), nop, 1, "nop").text.substr(0, 8), "0e:e000 ");
  // Bytes after the fourth and text past 23 columns are cut.
  const uint8_t five[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  AssemblyLine cut = FormatAssemblyLine(MakeAddr24(0, 0x100), five, 5, std::string(30, 'x'));
  // Only four of the five bytes appear, in columns 8 to 16.
  EXPECT_EQ(cut.text.substr(8, 9), "01020304 ");
  // The 30-character text keeps its first 23 characters, followed by a space.
  EXPECT_EQ(cut.text.substr(17, 24), std::string(23, 'x') + " ");
}

TEST(AssemblyLine, ClockFieldAndStoredCount) {
  struct Case {
    TargetCpu cpu;
    std::vector<uint8_t> bytes;
    const char *field;
    int16_t stored;
  };
  constexpr auto Z = TargetCpu::Z180;
  constexpr auto C = TargetCpu::Corvid;
  // A plain count is stored as it is shown. A conditional field such as " 8/2" or a repeating one
  // such as "6+7n" is stored as 0.
  const Case cases[] = {
      {Z, {0x00}, "   2", 2},
      {Z, {0x01, 0x34, 0x12}, "   6", 6},
      {Z, {0x22, 0x00, 0x80}, "  13", 13},
      {Z, {0x35}, "   8", 8},
      {Z, {0xCF, 0x00, 0x80, 0x10}, "  19", 19},
      {Z, {0xCB, 0x46}, "   7", 7},
      {Z, {0xDD, 0x22, 0x00, 0x80}, "  15", 15},
      {Z, {0xED, 0xA8}, "  10", 10},
      {Z, {0xED, 0x4B, 0x00, 0x80}, "  13", 13},
      {Z, {0xC0}, " 8/2", 0},
      {Z, {0xC9}, "   8", 8},
      {Z, {0xCD, 0x00, 0x50}, "  12", 12},
      {Z, {0xCB, 0x06}, "  10", 10},
      {Z, {0xCB, 0x11}, "   4", 4},
      {Z, {0xCB, 0x31}, "   0", 0},
      {Z, {0xDD, 0x21, 0x00, 0x80}, "   8", 8},
      {Z, {0xDD, 0xCB, 0x05, 0x46}, "  10", 10}, // bit test forms
      {Z, {0xDD, 0xCB, 0x05, 0x06}, "  13", 13},
      {Z, {0xFD, 0xE3}, "  15", 15},
      {Z, {0xED, 0xA0}, "  10", 10},
      {Z, {0xED, 0x43, 0x00, 0x80}, "  15", 15},
      {Z, {0xED, 0xB0}, "6+7n", 0},
      {C, {0xD3, 0xED, 0xB0}, "8+6n", 0},
      {C, {0xDB, 0xED, 0xB0}, "8+7n", 0},
      {C, {0x76, 0xED, 0xB0}, "8+7n", 0},
      {C, {0x76, 0x00}, "   4", 4}, // altd adds 2
      {C, {0xD3, 0x00}, "   4", 4}, // ioi before an instruction no pattern holds
  };
  for (const Case &c : cases) {
    // The trace names the failing case by its bytes.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    AssemblyLine line = LineFor(c.cpu, 0x4000, c.bytes);
    EXPECT_EQ(line.text.substr(kListingClockColumn), c.field);
    EXPECT_EQ(line.clockCount, c.stored);
  }
}

TEST(ClockCount, IoiPatternsAreTriedInOrder) {
  // The second argument holds the following bytes with the first of them in the top byte, so
  // 0xDDCB0046 stands for DD CB 00 46.
  EXPECT_EQ(PrefixClockCount(0xD3, 0x32000000), 1); // pair 1
  EXPECT_EQ(PrefixClockCount(0xD3, 0x3A000000), 2); // pair 1's forbidden bit, no other pair
  EXPECT_EQ(PrefixClockCount(0xD3, 0xDDCB0046), 2); // pair 11 forbids bit 6 of the fourth byte
  EXPECT_EQ(PrefixClockCount(0xD3, 0xDDCB0006), 1);
  // Without the prefix byte the count is 0.
  EXPECT_EQ(PrefixClockCount(0x00, 0x30000000), 0);
}

TEST(Listing, StopsAtTheLimitTheWrapOrTheBufferEnd) {
  FakeTarget target(TargetCpu::Z180);
  std::vector<uint8_t> nops(kListingBufferSize, 0x00);
  Listing full = BuildListing(MakeAddr24(0, 0x4000), nops.data(), nops.size());
  ASSERT_EQ(full.lines.size(), kListingLineLimit);
  EXPECT_EQ(full.lineAddresses[63].logical, 0x403F);
  EXPECT_EQ(full.end.logical, 0x4040);

  // At the top of physical memory the next address would not lie above.
  Listing top = BuildListing(PhysicalToAddr24(0xFFFFE), nops.data(), nops.size());
  // Starting at 0xFFFFE, only the lines at 0xFFFFE and 0xFFFFF are listed, and the end reported is
  // 0xFFFFF itself rather than a wrapped address.
  EXPECT_EQ(top.lines.size(), 2u);
  EXPECT_EQ(Addr24ToPhysical(top.end), 0xFFFFFu);
  EXPECT_TRUE(BuildListing(MakeAddr24(0, 0), nops.data(), nops.size()).lines.empty());

  // A three-byte instruction does not fit in the two bytes left.
  std::vector<uint8_t> tail = {0x00, 0x00, 0x21, 0x34};
  Listing cut = BuildListing(MakeAddr24(0, 0x4000), tail.data(), tail.size());
  // The two nops are listed, and the end, 0x4002, is the address of the instruction that was left
  // out.
  EXPECT_EQ(cut.lines.size(), 2u);
  EXPECT_EQ(cut.end.logical, 0x4002);
}

TEST(Listing, RowOfAnAddressInsideAnInstruction) {
  FakeTarget target(TargetCpu::Z180);
  std::vector<uint8_t> code = {0x21, 0x34, 0x12, 0x00, 0xC9};
  Listing listing = BuildListing(MakeAddr24(0, 0x4000), code.data(), code.size());
  ASSERT_EQ(listing.lines.size(), 3u);
  // Addresses inside the three-byte load at 0x4000 map to its row; 0x4004 is the ret on row 2.
  EXPECT_EQ(ListingRowOf(listing, MakeAddr24(0, 0x4001)), 0u);
  EXPECT_EQ(ListingRowOf(listing, MakeAddr24(0, 0x4004)), 2u);
  // Past the end and before the start, no row matches.
  EXPECT_EQ(ListingRowOf(listing, MakeAddr24(0, 0x4005)), std::nullopt);
  EXPECT_EQ(ListingRowOf(listing, MakeAddr24(0, 0x3FFF)), std::nullopt);
}

} // namespace
} // namespace tsw
