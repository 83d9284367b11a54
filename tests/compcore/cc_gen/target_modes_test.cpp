/*
 * Tests switching the target processor and the code mode, using a recording implementation of the
 * services that load tables and switch cache sets. The fixture installs the recorder before each
 * test and removes it after, so each call the code under test makes to those services lands in one
 * ordered list of strings that the cases compare. Other cases check the processor taken from a
 * driver selector byte, which code and constant caches an address picks, and where each memory
 * configuration puts the data page and the end of the data area.
 */
#include "compcore/byte_road_fixture.h"

#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_in/cc_pragma.h"
#include "compcore/common/cc_codegen.h"

#include <string>
#include <vector>

namespace tsw::testing {
namespace {

// Each override appends one string, so a test can check both which services ran and in what order.
class RecordingModeServices : public TargetModeServices {
public:
  void SwitchCodeCacheSet(int set) override { calls.push_back("cache set " + std::to_string(set)); }
  void SelectAssemblerTables() override { calls.push_back(std::string("assembler ") + Cpu()); }
  void SelectDisassemblerTables() override { calls.push_back(std::string("disassembler ") + Cpu()); }
  void SelectStepperTables() override { calls.push_back(std::string("stepper ") + Cpu()); }
  // The tables must see the processor already chosen.
  static const char *Cpu() { return CurrentCpu() == TargetCpu::Corvid ? "Corvid" : "Z180"; }
  // Cases clear this before the call they check, since earlier selections in the same test also
  // append here.
  std::vector<std::string> calls;
};

class TargetModesTest : public ByteRoadTest {
protected:
  void SetUp() override {
    ByteRoadTest::SetUp();
    // Points the service hook at this fixture's member; TearDown sets it back to null before the
    // member is destroyed, so no later test reaches a dead recorder.
    SetTargetModeServices(&services);
  }
  void TearDown() override {
    SetTargetModeServices(nullptr);
    ByteRoadTest::TearDown();
  }
  RecordingModeServices services;
};

TEST_F(TargetModesTest, ProcessorSelectionThroughTheBoundary) {
  struct Case {
    const char *name;
    TargetCpu before;
    tsw::TargetCpu selected;
    TargetCpu after;
    const char *macro;
    std::vector<std::string> tables;
  };
  const Case cases[] = {
      {"Corvid", TargetCpu::Z180, tsw::TargetCpu::Corvid, TargetCpu::Corvid, "CRV",
       {"assembler Corvid", "disassembler Corvid", "stepper Corvid"}},
      {"Z180", TargetCpu::Corvid, tsw::TargetCpu::Z180, TargetCpu::Z180, "Z180",
       {"assembler Z180", "disassembler Z180", "stepper Z180"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the other processor so the case sees a real change, then clears the list so only
    // the calls made by the code generator's own selection remain.
    SelectTargetCpu(c.before);
    services.calls.clear();
    CodeGen().SelectTargetCpu(c.selected);
    EXPECT_EQ(CurrentCpu(), c.after);
    EXPECT_EQ(CodeGen().TargetCpu(), c.after);
    // TARGETCPU is redefined to the chosen processor's spelling, CRV for Corvid and Z180 for Z180.
    EXPECT_STREQ(IsMacroDefined("TARGETCPU"), c.macro);
    // The tables load in the order assembler, disassembler, stepper, and each string names the
    // processor current at that moment.
    EXPECT_EQ(services.calls, c.tables);
  }
}

// The pragma's road, through the front end and the assembled compiler.
TEST_F(TargetModesTest, PragmaSelectsTheProcessor) {
  struct Case {
    const char *line;
    TargetCpu cpu;
    const char *macro;
  };
  const Case cases[] = {{"Corvid", TargetCpu::Corvid, "CRV"}, {"Zilog180", TargetCpu::Z180, "Z180"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    services.calls.clear();
    Line(c.line);
    PragmaDirective();
    EXPECT_EQ(CurrentCpu(), c.cpu);
    EXPECT_STREQ(IsMacroDefined("TARGETCPU"), c.macro);
    EXPECT_EQ(services.calls.size(), 3u);
  }
  EXPECT_TRUE(reported.Empty());
}

TEST_F(TargetModesTest, DriverSelectorIsTranslatedOnce) {
  struct Case {
    uint8_t selector;
    bool taken;
    TargetCpu cpu;
  };
  const Case cases[] = {
      {kSelectorCorvid, true, TargetCpu::Corvid},
      {kSelectorZ180, true, TargetCpu::Z180},
      {2, false, TargetCpu::Z180},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.selector));
    // Preset to Z180, so the selector 2 case, which returns false, shows that the output is left
    // untouched.
    TargetCpu cpu = TargetCpu::Z180;
    EXPECT_EQ(CpuFromSelector(c.selector, &cpu), c.taken);
    EXPECT_EQ(cpu, c.cpu);
  }
}

TEST_F(TargetModesTest, CodeCacheFollowsTheAddress) {
  CachePointers &c = Caches();
  struct Case {
    const char *name;
    bool xmemOrigin;
    TargetCpu cpu;
    bool constantsApart;
    ADDR24 address;
    EmitCache *code;
    EmitCache *constant;
    ADDR24 codeAt;
  };
  // The probes are 0x1234 inside the root-code origin, which begins at 0x1000, and 0x12:E100 for
  // the window origin set up in segment 0x10 from 0xE000.
  const ADDR24 root = MakeAddr24(0, 0x1234);
  const ADDR24 xmem = MakeAddr24(0x12, 0xE100);
  const ADDR24 rootStart = MakeAddr24(0, 0x1000);
  const Case cases[] = {
      {"root address", true, TargetCpu::Z180, false, root, c.rootCode, c.rootCode, root},
      {"window address", true, TargetCpu::Z180, false, xmem, c.xmemCode, c.xmemCode, xmem},
      // Without an origin the window cache is not taken; only the constant
      // cache is chosen again.
      {"window address, no origin", false, TargetCpu::Corvid, true, xmem, c.rootCode, c.constant, rootStart},
      {"Corvid constants apart", true, TargetCpu::Corvid, true, xmem, c.xmemCode, c.constant, xmem},
      {"Corvid constants with the code", true, TargetCpu::Corvid, false, root, c.rootCode, c.rootCode, root},
      {"Z180 never keeps them apart", true, TargetCpu::Z180, true, root, c.rootCode, c.rootCode, root},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Each case rebuilds the origin table and resets the current caches and emit point, so nothing
    // carries over from the case before.
    ClearOriginTable();
    Origin("rc 0 0x1000 0x4000 apply", c.rootCode);
    if (k.xmemOrigin)
      Origin("xc 0x10 0xE000 0x1000 apply", c.xmemCode, 2);
    SelectTargetCpu(k.cpu);
    CorvidConstantsApartFlag() = k.constantsApart;
    c.currentCode = c.rootCode;
    c.rootCode->SetEmitAddress(rootStart);
    // Cleared so the expectation shows which constant cache SelectCodeCache chose, rather than one
    // left from earlier.
    c.currentConstant = nullptr;
    SelectCodeCache(k.address);
    EXPECT_EQ(c.currentCode, k.code);
    EXPECT_EQ(c.currentConstant, k.constant);
    // When a cache is taken its emit point moves to the probe address; without the window origin
    // the root cache stays at rootStart, 0x1000.
    EXPECT_EQ(Addr24ToLong(c.currentCode->Current()), Addr24ToLong(k.codeAt));
  }
}

TEST_F(TargetModesTest, BiosAndProgramCodeModes) {
  EXPECT_FALSE(IsBiosCode());
  EXPECT_TRUE(IsProgramCode());
  Caches().currentCode = Caches().xmemCode;
  // The pragma's road: program code ends, BIOS code begins with its caches.
  CodeGen().EndProgramCode();
  CodeGen().BeginBiosCode();
  EXPECT_TRUE(CodeGen().IsBiosCode());
  EXPECT_FALSE(IsProgramCode());
  EXPECT_STREQ(IsMacroDefined("BIOSCODE"), "");
  // Entering BIOS code makes one switch, to cache set 0, and defines BIOSCODE as an empty macro.
  EXPECT_EQ(services.calls, std::vector<std::string>{"cache set 0"});
  EndBiosCode();
  BeginProgramCode();
  EXPECT_FALSE(IsBiosCode());
  EXPECT_TRUE(IsProgramCode());
  EXPECT_EQ(IsMacroDefined("BIOSCODE"), nullptr);
  // Leaving BIOS code undefines the macro, so the lookup returns null, and makes no further
  // service call.
  EXPECT_EQ(services.calls, std::vector<std::string>{"cache set 0"});
}

TEST_F(TargetModesTest, MemoryConfigurationsPlaceTheDataArea) {
  struct Case {
    const char *name;
    TargetCpu cpu;
    uint8_t mode;
    uint16_t rootCode;
    uint16_t pageBaseOf;
    uint16_t pageBase;
    ADDR24 dataEnd;
  };
  const Case cases[] = {
      {"Z180 shared page", TargetCpu::Z180, 0, 0x2345, 0x5678, 0x5678, MakeAddr24(0, 0x2345)},
      {"Z180 separate page", TargetCpu::Z180, kTargetModeSeparateDataPage, 0x2345, 0x5678, 0x5000,
       MakeAddr24(0, 0x3000)},
      // Capped at the root-code limit before rounding down.
      {"Z180 separate page above the limit", TargetCpu::Z180, kTargetModeSeparateDataPage, 0x2345, 0xC800, 0x7000,
       MakeAddr24(0, 0x3000)},
      // The root-variable origin fills downward from its start.
      {"Corvid", TargetCpu::Corvid, 0, 0x2345, 0x5678, 0x5678, MakeAddr24(0, 0xB001)},
  };
  Origin("rc 0 0x1000 0x4000 apply", Caches().rootCode);
  // The root-variable origin starts at 0xBFFF with size 0x0FFF and fills downward.
  Origin("rv 0 0xBFFF 0x0FFF apply", Caches().rootVariable, 4);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SelectTargetCpu(c.cpu);
    TargetLayoutValues().compileTargetMode = c.mode;
    TargetLayoutValues().rootCodeLimit = 0x7FFF;
    Caches().rootCode->SetEmitAddress(MakeAddr24(0, c.rootCode));
    // Worked: a shared page returns its argument unchanged; a separate page rounds 0x5678 down to
    // 0x5000, and 0xC800 is first capped at the 0x7FFF limit and then rounded down to 0x7000.
    EXPECT_EQ(ActiveMemoryConfiguration().DataPageBase(c.pageBaseOf), c.pageBase);
    // Worked: on Z180 with a separate page the end rounds the root-code address 0x2345 up to
    // 0x3000; on Corvid it is 0xBFFF - 0x0FFF + 1 = 0xB001, taken from the root-variable origin.
    EXPECT_EQ(Addr24ToLong(ActiveMemoryConfiguration().DataAreaEnd()), Addr24ToLong(c.dataEnd));
  }
  EXPECT_TRUE(reported.Empty());
}

TEST_F(TargetModesTest, CorvidDataAreaWithoutAnOriginWarnsOnce) {
  SelectTargetCpu(TargetCpu::Corvid);
  // Called twice with no root-variable origin, yet only one kMsgCacheWithoutOrigin is reported.
  ActiveMemoryConfiguration().DataAreaEnd();
  ActiveMemoryConfiguration().DataAreaEnd();
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgCacheWithoutOrigin});
}

} // namespace
} // namespace tsw::testing
