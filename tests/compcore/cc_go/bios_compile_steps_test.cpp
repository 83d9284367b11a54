#include "compcore/cc_gen/output_target.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/common/cc_session.h"
#include "compcore/decode_check.h"
#include "compcore/program_compile_fixture.h"
#include "compcore/product_shell.h"
#include "fakes/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// What the end of a BIOS compile leaves the program compiled after it, and
// what a compile for the download package tells the loader of the
// program's extended memory.
namespace tsw::testing {
namespace {

class BiosCompileSteps : public ProgramCompileTest {
protected:
  // The IDE's settings as the link asks for them.
  RecordingHost settings;
};

// A Corvid kernel with its extended-memory code in the window's page of
// segment 0x10.
constexpr const char *kCorvidOrigins = "#pragma Corvid\n#rcodorg rootcode 0 0x0000 0x6000 apply\n"
                                       "#xcodorg xmemcode 0x10 0xE000 0x1000 apply\n"
                                       "#rvarorg rootdata 0 0xCFFF 0x1000 apply\n#nodebug\n";

// The program's extended-memory code starts in a flash sector of its own:
// the sector the kernel names, or 256 bytes when it names none.
TEST_F(BiosCompileSteps, TheProgramsExtendedMemoryCodeStartsOnTheNextFlashSector) {
  const struct {
    const char *sectorMacro;
    const char *programPart;
  } cases[] = {{"", "10:e100"}, {"#define FLASH_SECTORSIZE 1024\n", "10:e400"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.programPart);
    // The link reads the kernel's sector size from its macros.
    Assemble({.linkShell = &settings});
    // The program's extended-memory code is entered through the kernel's
    // restart vector.
    dir.Write("BIOS.C", std::string(kCorvidOrigins) + c.sectorMacro + "xmem int kernel_part(void) { return 1; }\n" +
                            kKernelMark + "#asm\nvrst30:: equ 010Ch\n#endasm\n");
    BiosFirstFlag() = true;
    ASSERT_EQ(Compile("#nodebug\nxmem int program_part(void) { return 2; }\n#nodebug\nroot void main(void) {}\n"), 0)
        << ::testing::PrintToString(Records());
    EXPECT_EQ(MapAddress("kernel_part"), "not in the map") << "the map is the program's";
    EXPECT_EQ(MapAddress("program_part"), c.programPart);
  }
}

// With "romc" 3 a compile to files writes the download package: its header
// tells where the program's extended-memory data went, from where its
// extended-memory code began to where it ended.
TEST_F(BiosCompileSteps, TheDownloadPackageNamesTheExtendedMemoryDataRange) {
  dir.Write("tsw.cfg", "romc  = 3\n");
  // Every byte at its own address in the image the package reads.
  Output().zeroPadBin = true;
  ASSERT_EQ(Compile("#nodebug\nxmem int f(void) { return 1; }\nxdata table { 1, 2, 3 };\n"), 0)
      << ::testing::PrintToString(Records());
  const std::string package = dir.Read("PROG.dlp");
  ASSERT_GE(package.size(), 32u);
  auto word32 = [&package](size_t at) {
    return uint32_t(uint8_t(package[at]) | uint8_t(package[at + 1]) << 8 | uint8_t(package[at + 2]) << 16 |
                    uint32_t(uint8_t(package[at + 3])) << 24);
  };
  const CompileInformation &info = LastCompileInformation();
  EXPECT_EQ(word32(24), Addr24ToPhysical(info.xmemCodeOrigin)) << "where the extended-memory code began";
  EXPECT_EQ(word32(28), Addr24ToPhysical(info.xmemCodeCurrent)) << "where it ended";
  EXPECT_GT(word32(28), word32(24)) << "past the function and the table";
}

// The BIOS compile's prologue: ROM is "0" for a BIOS that goes to the
// board's flash, "1" for one compiled to files; CC_VER is the compiler's
// version either way.
TEST_F(BiosCompileSteps, TheBiosPrologueDefinesRomAndTheCompilersVersion) {
  const struct {
    uint16_t mode;
    const char *rom;
  } cases[] = {{kCompileModeBoard, "0"}, {kCompileModeFiles, "1"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    Assemble();
    BiosCompileFlag() = true;
    Compile("int biosword;\n", c.mode);
    BiosCompileFlag() = false;
    EXPECT_STREQ(IsMacroDefined("ROM"), c.rom);
    EXPECT_STREQ(IsMacroDefined("CC_VER"), "0x706");
  }
}

// In debug code with pointer checks, a Corvid program compiled with its
// BIOS (NO_BIOS "0") checks a store through a pointer against the BIOS's
// store table first; one compiled without the BIOS has no table to ask.
TEST_F(BiosCompileSteps, ACorvidStoreThroughAPointerIsCheckedWhenTheBiosIsIncluded) {
  // ex de,hl; ld h,C0; ld l,d; xor a; ldp hl,(hl); rr hl; ex de,hl; jr c
  const std::vector<uint8_t> check = {0xEB, 0x26, 0xC0, 0x6A, 0xAF, 0xED, 0x6C, 0xFC, 0xEB, 0x38};
  for (const bool includeBios : {true, false}) {
    SCOPED_TRACE(includeBios);
    FakeDirectiveShell ide;
    ide.ideBiosFlag = includeBios;
    Assemble({.directiveShell = &ide});
    dir.Write("BIOS.C", std::string(kCorvidOrigins) + "#asm\nIOP_USE_CRV:: equ 1\nSTORE_TABLE:: equ 0C000h\n#endasm\n" +
                            kKernelMark);
    BiosFirstFlag() = true;
    ASSERT_EQ(Compile("#memmap root\nint *p;\nmain() {\n  *p = 1;\n}\n"), 0) << ::testing::PrintToString(Records());
    const std::vector<uint8_t> code = FunctionCode("main").code;
    EXPECT_EQ(std::search(code.begin(), code.end(), check.begin(), check.end()) != code.end(), includeBios)
        << HexBytes(code);
  }
}

} // namespace
} // namespace tsw::testing
