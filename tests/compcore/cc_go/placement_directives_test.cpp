#include "compcore/cc_stab/cc_stab.h"
#include "compcore/program_compile_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Directives that move where the compile goes on placing code and data,
// compiled whole: the addresses the functions and variables get show it.
namespace tsw::testing {
namespace {

class PlacementDirectives : public ProgramCompileTest {
protected:
  static ADDR24 AddressOf(const char *name) {
    const SymbolRecord *symbol = LookupSymbol(name, false, SymbolTableId::kGlobal);
    return symbol ? Addr24FromLong(symbol->address) : ADDR24{};
  }
  static std::string Placed(ADDR24 a) { return fmt::format("{:02x}:{:04x}", a.segment, a.logical); }
};

// Root variables grow downward: after #dorg they take the bytes from the
// address it names on down.
TEST_F(PlacementDirectives, DorgMovesTheRootVariables) {
  Compile("int a;\n#dorg 0 0x9000\nint b;\nchar c;\n");
  EXPECT_EQ(Records(), (std::vector<std::string>{dir.path() + "/PROG.C:2:W|PROG.C|[2109]"}));
  EXPECT_EQ(AddressOf("b").logical, 0x8FFF);
  EXPECT_EQ(AddressOf("c").logical, 0x8FFE);
  EXPECT_GT(AddressOf("a").logical, 0x9000) << "a stays where root data began";
}

} // namespace
} // namespace tsw::testing
