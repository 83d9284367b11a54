#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

#include "debugger/fake_target.h"
#include "debugger/listing.h"
#include "simboard/sz80_console.h"

namespace tsw {
namespace {

constexpr uint16_t kCode = 0x8000;
constexpr uint16_t kData = 0x9000;

// The first line the listing makes of `bytes`, and whether it is an
// instruction of `cpu`: a line of the prefix alone, or "???", is none.
struct ListedRow {
  std::string text;
  bool instruction = false;
};
ListedRow ListRow(TargetCpu cpu, const std::vector<uint8_t> &bytes, size_t prefixLength) {
  testing::FakeTarget target(cpu);
  const Listing listing = BuildListing(MakeAddr24(0, kCode), bytes.data(), bytes.size());
  if (listing.lines.empty())
    return {};
  const ADDR24 next = listing.lines.size() > 1 ? listing.lineAddresses[1] : listing.end;
  const std::string &text = listing.lines[0].text;
  return {text, size_t(next.logical - kCode) > prefixLength && text.find("???") == std::string::npos};
}

// The tables of clock counts against the Z180 simulator, which carries out
// the Z180's instructions (and the Z80's undocumented ones) and tells when
// bytes are none. It counts clocks as for a Z80, while the tables hold the
// Corvid's counts wherever both processors have the instruction (nop: 4
// there, 2 here): what agrees is which rows have a count. Every row of the
// five tables that the simulator runs as an instruction the Z180 has shows
// a count; a row that neither processor has shows none.
TEST(ClockCountTables, EveryInstructionTheSimulatorRunsHasACountAndNoOtherRowDoes) {
  struct Table {
    const char *name;
    std::vector<uint8_t> prefix;
  };
  const Table tables[] = {{"main", {}}, {"CB", {0xCB}}, {"DD", {0xDD}}, {"ED", {0xED}}, {"FD", {0xFD}}};
  // The simulator never ends the repeated block input and output.
  const std::set<std::vector<uint8_t>> neverEnd = {{0xED, 0xB2}, {0xED, 0xB3}, {0xED, 0xBA}, {0xED, 0xBB}};
  simboard::Sz80Console cpu;
  size_t checked = 0;
  for (const Table &table : tables) {
    // Each row with operands that point at free memory, run as one step
    // of the simulator; the steps of a table go in one batch.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<std::string> lines;
    std::vector<size_t> stepLines;
    for (int row = 0; row < 256; ++row) {
      std::vector<uint8_t> bytes = table.prefix;
      bytes.push_back(uint8_t(row));
      if (neverEnd.count(bytes))
        continue;
      const bool indexedBitOperation = bytes.size() == 2 && (bytes[0] == 0xDD || bytes[0] == 0xFD) && row == 0xCB;
      if (indexedBitOperation)
        bytes.insert(bytes.end(), {0x05, 0x06}); // rlc (ix+5)
      else
        bytes.insert(bytes.end(), {uint8_t(kData), uint8_t(kData >> 8), 0x00});
      rows.push_back(bytes);
      for (const std::string &line : simboard::Sz80Console::WriteLines(kCode, bytes))
        lines.push_back(line);
      for (const char *pair : {"HL", "DE", "IX", "IY"})
        lines.push_back(fmt::format("expression {}={}", pair, kData));
      // One round of a repeated instruction, one of djnz.
      lines.push_back("expression BC=257");
      lines.push_back("expression SP=49152");
      lines.push_back(fmt::format("expression PC={}", kCode));
      lines.push_back("step");
      stepLines.push_back(lines.size() - 1);
    }
    const std::vector<std::string> answers = cpu.Batch(lines);
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::vector<uint8_t> &bytes = rows[i];
      SCOPED_TRACE(fmt::format("{} row {:02X}", table.name, bytes[table.prefix.size()]));
      const std::optional<simboard::SliceResult> stop = simboard::Sz80Console::StopOf(answers[stepLines[i]]);
      ASSERT_TRUE(stop.has_value()) << answers[stepLines[i]];
      const bool simulatorRuns =
          (stop->stop == simboard::CpuStop::SliceDone || stop->stop == simboard::CpuStop::Halted) && stop->ticks > 1;
      const ListedRow z180 = ListRow(TargetCpu::Z180, bytes, table.prefix.size());
      const ListedRow corvid = ListRow(TargetCpu::Corvid, bytes, table.prefix.size());
      const bool counted = z180.text.substr(kListingClockColumn) != "   0";
      if (simulatorRuns && z180.instruction) {
        EXPECT_TRUE(counted) << z180.text << " (the simulator: " << stop->ticks << " clocks)";
        ++checked;
      }
      if (!z180.instruction && !corvid.instruction) {
        EXPECT_FALSE(counted) << z180.text;
      }
    }
  }
  // The sweep reached the tables: the Z180 has far more instructions
  // than these.
  EXPECT_GT(checked, 600u);
}

} // namespace
} // namespace tsw
