/*
 * Tests the #memmap and #class directives: how far their stacks can be pushed and popped, how
 * table initialisation resets them, how the anymem threshold is parsed, how function memory is
 * chosen, how debug attributes are set, and how defaults are reset for a program compile. A fake
 * code generator answers BIOS mode and root code cache address queries and records each code cache
 * switch. A fake directive shell supplies the IDE debug mode. Each test feeds directive lines
 * through the fixture, then reads back the current defaults and the reported message numbers.
 */
#include "compcore/front_end_fixture.h"

#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"

#include <gtest/gtest.h>

namespace tsw::testing {
namespace {

// What the attribute switches ask of the code generator.
class FakeAttributeEnvironment : public CodeGenerator {
public:
  // Records the flag of each switch, so a test can check both their order and their number.
  void SwitchXmemCodeCache(bool debug) override { switches.push_back(debug); }
  bool IsBiosCode() override { return biosMode; }
  ADDR24 CacheAddress(OriginCache cache) override {
    // Only the root code cache has an address, with rootCode as its first part; any other cache
    // gets a zeroed ADDR24.
    return cache == OriginCache::kRootCode ? ADDR24{rootCode, 0, 0} : ADDR24{};
  }
  bool biosMode = false;
  uint16_t rootCode = 0;
  std::vector<bool> switches;
};

class MemmapTest : public FrontEndFixture {
protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    // The fixture's own SetUp runs first, and the fakes are installed after it.
    SetCodeGenerator(&env);
    SetDirectiveTargets(&ide, nullptr);
  }
  // Runs the program's directive lines.
  void Directives(const std::string &program) {
    Start(program);
    Texts(DeliverAll());
  }
  FakeAttributeEnvironment env;
  FakeDirectiveShell ide;
};

TEST_F(MemmapTest, PushesUpToTheStackSizeAndPopsDownToTheBottom) {
  std::string program;
  for (int i = 1; i < kDefaultStackEntries; ++i)
    program += "#memmap push xmem\n";
  Directives(program);
  EXPECT_TRUE(reported.Empty());
  EXPECT_EQ(CurrentMemmapDefault(), kMemmapXmem);

  Directives("#memmap push root\n");
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{428}));
  EXPECT_EQ(CurrentMemmapDefault(), kMemmapXmem);

  ResetMemmapModule();
  reported.Clear();
  // After the reset the class stack is empty, so the pop reports 429, yet the following #class
  // static still takes effect.
  Directives("#class pop\n#class static\n");
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{429}));
  EXPECT_EQ(CurrentClassDefault(), kClassStaticLocal);
}

TEST_F(MemmapTest, TableInitialisationDropsTheLastCompilesPushesAndThreshold) {
  Directives("#memmap push anymem 100\n#class push static\n");
  ASSERT_EQ(AnymemThreshold(), 100u);
  ResetCompilerConfigModule();
  // Initialisation drops both pushes and restores the default threshold, so each of the two later
  // pops reports 429.
  InitCompilerTables();
  EXPECT_EQ(AnymemThreshold(), kDefaultAnymemThreshold);
  Directives("#memmap pop\n#class pop\n");
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{429, 429}));
  ResetSymbolTableModule();
  ResetCompilerConfigModule();
}

TEST_F(MemmapTest, PushPopGivesTheOuterDefaultBack) {
  Directives("#class static\n#class push auto\n");
  EXPECT_EQ(CurrentClassDefault(), kClassAutoLocal);
  Directives("#class pop\n");
  EXPECT_EQ(CurrentClassDefault(), kClassStaticLocal);
  // A missing keyword stores the directive's default code.
  Directives("#memmap xmem\n#memmap\n");
  EXPECT_EQ(CurrentMemmapDefault(), kMemmapRoot);
  EXPECT_TRUE(reported.Empty());
}

TEST_F(MemmapTest, AnymemThresholdRange) {
  struct Case {
    const char *line;
    uint32_t threshold;
    std::vector<unsigned> messages;
  } cases[] = {
      {"#memmap anymem 70000\n", kDefaultAnymemThreshold, {2012}},
      {"#memmap anymem 65536\n", 65536, {}},
      {"#memmap anymem 0x100\n", 256, {}},
      {"#memmap anymem\n", kDefaultAnymemThreshold, {}},
  };
  // 70000 is above 65536, so it reports 2012 and keeps the default threshold; 65536 itself is
  // accepted; 0x100 is read as hex (256); a missing number keeps the default.
  for (const Case &c : cases) {
    ResetMemmapModule();
    reported.Clear();
    Directives(c.line);
    EXPECT_EQ(CurrentMemmapDefault(), kMemmapAnymem) << c.line;
    EXPECT_EQ(AnymemThreshold(), c.threshold) << c.line;
    EXPECT_EQ(reported.Messages(), c.messages) << c.line;
  }
}

TEST_F(MemmapTest, ChooseFunctionMemory) {
  struct Case {
    const char *what;
    uint16_t code;
    uint32_t threshold;
    uint16_t rootCode;
    bool biosMode;
    bool xmem;
  } cases[] = {
      {"root", kMemmapRoot, 8192, 0x1000, false, false},
      {"xmem", kMemmapXmem, 8192, 0x1000, false, true},
      {"anymem below the data origin", kMemmapAnymem, 8192, 0x1000, false, false},
      {"anymem reaching past it", kMemmapAnymem, 8192, 0x6001, false, true},
      {"anymem in BIOS code", kMemmapAnymem, 8192, 0x6001, true, false},
      // The sum does not wrap round to "fits".
      {"anymem 65536", kMemmapAnymem, 65536, 0, false, true},
  };
  // With a data origin of 0x8000, root code at 0x1000 plus 8192 gives 0x3000, which is below the
  // origin, so the function stays in root. Root code at 0x6001 plus 8192 gives 0x8001, which
  // reaches past the origin, so it goes to xmem unless the compile is BIOS code.
  AddBiosSymbol("IOP_DATAORG", ADDR24{0x8000, 0, 0});
  for (const Case &c : cases) {
    ResetMemmapModule();
    Start(std::string("#memmap anymem ") + std::to_string(c.threshold) + "\n");
    Texts(DeliverAll());
    env.rootCode = c.rootCode;
    env.biosMode = c.biosMode;
    // The xmem bit starts as the opposite of the expected result, so the check proves that
    // ChooseFunctionMemory sets or clears it.
    Attributes().declaration = c.xmem ? 0u : uint32_t(kAttrXmem);
    ChooseFunctionMemory(c.code);
    EXPECT_EQ((Attributes().declaration & kAttrXmem) != 0, c.xmem) << c.what;
  }
}

TEST_F(MemmapTest, DebugAttributesFollowTheIdeDebugMode) {
  uint32_t copy = kAttrUseIx;
  // With debugCodeMode 0, kAttrDebug and kAttrStep are added to the word; with mode 1 they are
  // removed. The cache switch records true and then false, in that order.
  SetDebugAttributes(copy, true);
  EXPECT_EQ(copy, kAttrUseIx | kAttrDebug | kAttrStep);
  ide.debugCodeMode = 1;
  SetDebugAttributes(copy, true);
  EXPECT_EQ(copy, kAttrUseIx);
  EXPECT_EQ(env.switches, (std::vector<bool>{true, false}));
}

TEST_F(MemmapTest, ResetDefaultsForAProgramCompile) {
  Directives("#memmap push root\n#class push static\n#useix\n");
  // Resets the defaults to anymem and auto, and clears the useix that the #useix directive set.
  ResetMemmapAndClassDefaults();
  EXPECT_EQ(CurrentMemmapDefault(), kMemmapAnymem);
  EXPECT_EQ(CurrentClassDefault(), kClassAutoLocal);
  EXPECT_FALSE(Attributes().directiveDefaults & kAttrUseIx);
}

} // namespace
} // namespace tsw::testing
