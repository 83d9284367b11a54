#include "compcore/cc_go/compile.h"
#include "compcore/cc_stab/cc_bios.h"
#include "foundation/addr24.h"
#include "compcore/board_over_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <string>
#include <utility>
#include <vector>

namespace tsw::testing {
namespace {

// The BIOS symbols read from the board again and again, as every debug
// session start does: a board whose window does not start at E000 moves
// the segments the first import computes with, and every later import
// still finds its table where the BIOS put it.
TEST_F(BoardOverLink, EveryImportFromABoardWithItsOwnLayoutFindsTheTable) {
  struct Case {
    const char *what;
    uint8_t layoutByte;
    uint16_t tablePointer;
    uint32_t physical;
  };
  const Case cases[] = {
      {"default window, high table", 0xE2, 0x9000, 0x39000},
      {"window at D000, high table", 0xD2, 0x9000, 0x39000},
      {"window at D000, low table", 0xD2, 0x1000, 0x1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    kernel.memory.assign(FakeKernel::kMemorySize, 0);
    const uint16_t directory = 0x0200;
    kernel.Poke(3, {uint8_t(directory), uint8_t(directory >> 8)});
    kernel.Poke(directory + 0x11, {uint8_t(c.tablePointer), uint8_t(c.tablePointer >> 8)});
    kernel.Poke(directory + 0x2B, {8, c.layoutByte});
    kernel.Poke(c.physical, BoardSymbolTable({{"ticks", 0x1234}, {"putc", 0x4567}}));
    Open();
    for (int import = 1; import <= 3; ++import) {
      ASSERT_EQ(LoadBiosSymbolsFromBoard(), 0) << "import " << import;
      EXPECT_EQ(LookupBiosSymbol("ticks", {}).logical, 0x1234) << "import " << import;
      EXPECT_EQ(LookupBiosSymbol("putc", {}).logical, 0x4567) << "import " << import;
      EXPECT_EQ(ExtWindowStart, uint16_t(c.layoutByte >> 4) << 12) << "import " << import;
    }
    CloseSerialPort();
  }
}

// The processor the kernel on the board says it was built for: its
// IOP_USE_CRV in the table its directory points to, and nothing where the
// board has no such table or one that does not say.
TEST(KernelProcessorOnBoard, IsWhatTheKernelsTableSaysOrNone) {
  constexpr uint16_t kDirectory = 0x0040, kLowTable = 0x0100;
  struct Case {
    const char *what;
    uint16_t tablePointer;
    std::vector<uint8_t> table;
    std::optional<TargetCpu> cpu;
  };
  const std::vector<uint8_t> corvid = BoardSymbolTable({{"ticks", 0x1234}, {"IOP_USE_CRV", 1}});
  std::vector<uint8_t> tooLong = corvid;
  tooLong[1] = 0x50; // 20480 bytes
  const Case cases[] = {
      {"a Corvid kernel", kLowTable, corvid, TargetCpu::Corvid},
      {"a Z180 kernel", kLowTable, BoardSymbolTable({{"IOP_USE_CRV", 0}, {"putc", 0x4567}}), TargetCpu::Z180},
      {"a kernel that does not say", kLowTable, BoardSymbolTable({{"ticks", 0x1234}}), std::nullopt},
      {"a kernel without a table", 0, {}, std::nullopt},
      {"a table where the processors read it apart", 0x9000, corvid, std::nullopt},
      {"a table longer than a kernel keeps", kLowTable, tooLong, std::nullopt},
      {"a name that does not end", kLowTable, {3, 0, 1, 0, 0}, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> memory(0x10000, 0);
    memory[3] = uint8_t(kDirectory);
    memory[kDirectory + 0x11] = uint8_t(c.tablePointer);
    memory[kDirectory + 0x12] = uint8_t(c.tablePointer >> 8);
    std::copy(c.table.begin(), c.table.end(), memory.begin() + c.tablePointer);
    const auto read = [&](uint16_t address, uint16_t count) {
      const size_t end = std::min<size_t>(memory.size(), size_t(address) + count);
      return std::vector<uint8_t>(memory.begin() + address, memory.begin() + long(end));
    };
    EXPECT_EQ(KernelProcessorOnBoard(read), c.cpu);
  }
}

} // namespace
} // namespace tsw::testing
