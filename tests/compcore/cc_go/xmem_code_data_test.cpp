#include "compcore/cc_stab/cc_stab.h"
#include "compcore/program_compile_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Initialized data declared while code goes to extended memory. On the
// Z180 constants follow the current code cache: were the extended-memory
// cache current, the data would land in the window, where a 16-bit
// pointer reads whichever page is mapped at the time.
namespace tsw::testing {
namespace {

class XmemCodeData : public ProgramCompileTest {
protected:
  static uint16_t Word(uint32_t packed) {
    uint8_t bytes[2] = {};
    if (!ReadEmittedBytes(Addr24FromLong(packed), 2, bytes))
      return 0;
    return uint16_t(bytes[0] | bytes[1] << 8);
  }
};

TEST_F(XmemCodeData, InitializedDataStaysInRootMemory) {
  const uint16_t status = Compile("#nodebug\n"
                                  "xmem int first(void) {\n"
                                  "  static const int inside = 0x1234;\n"
                                  "  return inside;\n"
                                  "}\n"
                                  "const int after = 0x5678;\n"
                                  "xmem int second(void) { return after; }\n"
                                  "xdata table { 1, 2 };\n"
                                  "const int behind = 0x9ABC;\n"
                                  "int main(void) { return first() + second(); }\n");
  ASSERT_EQ(status, 0) << ::testing::PrintToString(Records());
  // The functions are in the window, each static and global below it.
  for (const char *name : {"first", "second"})
    EXPECT_NE(MapAddress(name).find(':'), std::string::npos) << name << " at " << MapAddress(name);
  for (const char *name : {"first:inside", "after", "behind"}) {
    const std::string address = MapAddress(name);
    EXPECT_EQ(address.size(), 4u) << name << " at " << address;
    EXPECT_LT(std::stoul(address, nullptr, 16), ExtWindowStart) << name;
  }
  const struct {
    const char *name;
    uint16_t value;
  } globals[] = {{"after", 0x5678}, {"behind", 0x9ABC}};
  for (const auto &g : globals) {
    const SymbolRecord *symbol = LookupSymbol(g.name, false, SymbolTableId::kGlobal);
    ASSERT_NE(symbol, nullptr) << g.name;
    EXPECT_EQ(Word(symbol->address), g.value) << g.name;
  }
}

} // namespace
} // namespace tsw::testing
