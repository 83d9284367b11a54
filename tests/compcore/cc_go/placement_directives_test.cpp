#include "compcore/cc_gen/output_target.h"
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

// Extended-memory origins made with "debug" or "nodebug", each applied so
// that its own cache emits into it; the code cache starts in xc.
std::string DebugOrigins(const std::string &firstOriginMode) {
  return "#pragma Corvid\n"
         "#rcodorg rc 0 0x1100 0x0F00 apply\n"
         "#rvarorg rv 0 0x3fff 0x1000 apply\n"
         "#xcodorg xc 0x20 0xE000 0x1000 apply " +
         firstOriginMode +
         "\n"
         "#xcodorg nd 0x21 0xE000 0x1000 nodebug\n"
         "#xcodorg nd apply\n"
         "#xcodorg dbg 0x22 0xE000 0x1000 debug\n"
         "#xcodorg dbg apply\n"
         "xmem void f(void) {}\n"
         "#nodebug\n"
         "xmem void g(void) {}\n"
         "#debug\n"
         "xmem void h(void) {}\n"
         "#nodebug\n"
         "xmem void k(void) {}\n";
}

// Code with debug code goes to the "debug" origin's cache and code without
// it to the "nodebug" one, each going on where it stopped, once the
// extended-memory code stands in an origin with either option; an origin for
// all code keeps all of it. The cases compile one after the other: the
// second starts clear of the first one's origins and their caches.
TEST_F(PlacementDirectives, DebugAndNodebugCodeGoToTheirOwnOrigins) {
  struct Case {
    const char *firstOriginMode;
    const char *f; // where the first function, one with debug code, starts
    uint8_t gSegment, hSegment, kSegment;
  };
  const Case cases[] = {
      {"nodebug", "22:e000", 0x21, 0x22, 0x21},
      {"all", "20:e000", 0x20, 0x20, 0x20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.firstOriginMode);
    // Every byte at its physical address in the image.
    Output().zeroPadBin = true;
    ASSERT_EQ(Compile(DebugOrigins(c.firstOriginMode)), 0) << ::testing::PrintToString(Records());
    const ADDR24 f = AddressOf("f"), g = AddressOf("g"), h = AddressOf("h"), k = AddressOf("k");
    EXPECT_EQ(Placed(f), c.f);
    EXPECT_EQ(g.segment, c.gSegment) << Placed(g);
    EXPECT_EQ(h.segment, c.hSegment) << Placed(h);
    EXPECT_EQ(k.segment, c.kSegment) << Placed(k);
    EXPECT_GT(Addr24ToPhysical(h), Addr24ToPhysical(f)) << "h follows f";
    EXPECT_GT(Addr24ToPhysical(k), Addr24ToPhysical(g)) << "k follows g";
    // Each function's code went out where its name says.
    const std::string image = dir.Read("PROG.bin");
    for (ADDR24 function : {f, g, h, k}) {
      ASSERT_LT(Addr24ToPhysical(function), image.size()) << Placed(function);
      EXPECT_NE(image[Addr24ToPhysical(function)], 0) << Placed(function);
    }
  }
}

} // namespace
} // namespace tsw::testing
