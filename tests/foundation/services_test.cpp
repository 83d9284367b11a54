/*
 * Tests several foundation services: the millisecond timer driven by a fake tick source, the
 * version texts, blank trimming, splitting a defines string into name/value pairs, and the
 * .ini-backed defines setting that keeps a list in step with its value. It also checks that
 * ResetFoundation puts shared global state back to its start. The timer fixture installs its fake
 * tick source before each test and removes it afterwards, resetting the timer module on both
 * sides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/brstring.h"
#include "foundation/inisetting.h"
#include "foundation/memorymap.h"
#include "foundation/mstimer.h"
#include "foundation/reset.h"
#include "foundation/restext.h"
#include "foundation/version.h"
#include "foundation/xerr.h"
#include "platform/profile.h"
#include "platform/ticks.h"
#include "support/tempdir.h"

namespace tsw {
namespace {
using testing::TempDir;

class MsTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetTimerModule();
    plat::SetTickSource(&ticks);
  }
  void TearDown() override {
    plat::SetTickSource(nullptr);
    ResetTimerModule();
  }
  plat::FakeTickSource ticks{5000};
};

TEST_F(MsTimerTest, CoarseModeRoundsToTheNearestMultipleOf55) {
  struct Case {
    uint32_t ms, coarse;
  } cases[] = {
      {0, 0}, {27, 0}, {28, 55}, {55, 55}, {82, 55}, {83, 110}, {100, 110}, {1000, 990}, {0xFFFFFFFF, 0xFFFFFFE6}};
  // With ToolHelpTimer at 0, the period is rounded to the nearest multiple of 55. So 27 gives 0,
  // 28 gives 55, 82 gives 55, 83 gives 110, 1000 gives 990 and 0xFFFFFFFF gives 0xFFFFFFE6. With
  // ToolHelpTimer at 1, the period is kept as given.
  for (const Case &c : cases) {
    ToolHelpTimer = 0;
    EXPECT_EQ(MsTimer().SetPeriod(c.ms).Period(), c.coarse) << c.ms;
    ToolHelpTimer = 1;
    EXPECT_EQ(MsTimer().SetPeriod(c.ms).Period(), c.ms) << c.ms;
  }
}

// A timer that was never started reads as expired however far the ticks move. A zero period is
// expired as soon as it starts.
TEST_F(MsTimerTest, ZeroPeriodExpiresAtOnceAndUnstartedReadsExpired) {
  MsTimer timer(0);
  EXPECT_TRUE(timer.Expired());
  ticks.Advance(0x80000001u); // far from the deadline 0 in signed terms
  EXPECT_TRUE(timer.Expired());
  timer.Start();
  EXPECT_TRUE(timer.Expired());
}

TEST_F(MsTimerTest, DeadlineHoldsAcrossTheTickWrap) {
  ToolHelpTimer = 1;
  plat::FakeTickSource nearWrap(0xFFFFFF00u); // 256 ms before the wrap
  plat::SetTickSource(&nearWrap);
  MsTimer timer(512);
  timer.Start();
  // The deadline is start plus period modulo 2^32, so 0xFFFFFF00 + 512 wraps to 256. Expiry is
  // judged across the wrap: the timer still runs at 0xFFFFFF80 and at 255, and it has expired at
  // 256.
  EXPECT_EQ(timer.Deadline(), 256u);
  nearWrap.Advance(128); // 128 ms before the wrap
  EXPECT_FALSE(timer.Expired());
  nearWrap.Advance(128 + 255);
  EXPECT_FALSE(timer.Expired());
  nearWrap.Advance(1);
  EXPECT_TRUE(timer.Expired());
}

TEST_F(MsTimerTest, DeadlineThatComesOutZeroIsMadeOne) {
  ToolHelpTimer = 1;
  plat::FakeTickSource clock(0xFFFFFF00u);
  plat::SetTickSource(&clock);
  MsTimer timer(0x100);
  timer.Start();
  // 0xFFFFFF00 + 0x100 wraps to exactly 0, which is moved to 1, and the timer then reads as still
  // running.
  EXPECT_EQ(timer.Deadline(), 1u);
  EXPECT_FALSE(timer.Expired());
}

TEST(VersionTest, PacksAndShowsSevenOhSixP) {
  // 7.06 packs as 0x0706. The title text has a leading space that the full text lacks, and the
  // full text appends its argument directly.
  EXPECT_EQ(PackVersionNumber(), 0x0706);
  EXPECT_EQ(VersionTitleText(), " 7.06P");
  EXPECT_EQ(FullVersionText(""), "7.06P");
  EXPECT_EQ(FullVersionText("beta"), "7.06Pbeta");
}

TEST(TrimBlanksTest, CutsBlanksAndTabsOnly) {
  EXPECT_EQ(TrimBlanks(" \t a b \t"), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("\nx\n"), "\nx\n");
}

TEST(SplitDefinesTest, TableOfTexts) {
  using V = std::vector<std::string>;
  struct Case {
    const char *text;
    V pairs;
  } cases[] = {
      {"A=1; B = two ;C", {"A", "1", "B", "two", "C", ""}},
      {"X=\"a;b\"", {"X", "\"a;b\""}},
      {"Y=1=2;Z=3", {}},
      {"", {}},
      {" ; ;=5;N", {"N", ""}},
      {"P=\"q\\\"r\" ;Q=1", {"P", "\"q\\\"r\"", "Q", "1"}},
      {"E=a\\;b;F", {"E", "a\\;b", "F", ""}},
      {"G=1;H\"x=2;I=3", {"G", "1"}},
      {"J=\"x\" y;K=1", {}},
      {"L=\"open", {}},
      {"M=", {"M", ""}},
  };
  // Pieces split at semicolons outside quotes. Names and values are trimmed, a name without = gets
  // an empty value, and pieces with an empty name are skipped. Quotes and backslash escapes stay
  // in the value. A second =, a quote in a name, text after a closing quote or an unclosed quote
  // stops the parse, keeping only the pairs before that piece, as G=1 shows.
  for (const Case &c : cases) {
    V out;
    SplitDefines(c.text, out);
    EXPECT_EQ(out, c.pairs) << c.text;
  }
}

TEST(IniStringSettingTest, SavedDefinesReachTheListAfterARestart) {
  TempDir dir;
  std::string file = dir / "tsw.ini";
  std::vector<std::string> list = {"stale", "pair"};
  {
    IniStringSetting setting(file, &list);
    // Constructing the setting fills the list from the file at once and replaces its old contents.
    // Here the file has no value yet, so the list is emptied.
    EXPECT_TRUE(list.empty());
    setting.SetValue("DEBUG=1;NAME = \"x;y\"");
    EXPECT_EQ(list, (std::vector<std::string>{"DEBUG", "1", "NAME", "\"x;y\""}));
  }
  // The raw text, spaces and quotes included, is what is stored under DEFINES/defs.
  EXPECT_EQ(plat::GetProfileString("DEFINES", "defs", "", file), "DEBUG=1;NAME = \"x;y\"");

  std::vector<std::string> restarted;
  IniStringSetting again(file, &restarted);
  EXPECT_EQ(again.Value(), "DEBUG=1;NAME = \"x;y\"");
  EXPECT_EQ(restarted, (std::vector<std::string>{"DEBUG", "1", "NAME", "\"x;y\""}));
  again.SetValue("");
  EXPECT_TRUE(restarted.empty());
}

TEST(IniStringSettingTest, LongDefinesComeBackWhole) {
  TempDir dir;
  std::string file = dir / "tsw.ini";
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 150; ++i) {
    text += (i ? ";" : "") + ("NAME_" + std::to_string(i)) + "=" + std::to_string(1000 + i);
    expected.push_back("NAME_" + std::to_string(i));
    expected.push_back(std::to_string(1000 + i));
  }
  // The assert makes sure the round trip covers a value longer than 1023 characters.
  ASSERT_GT(text.size(), 1023u);
  std::vector<std::string> list;
  IniStringSetting(file, &list).SetValue(text);
  std::vector<std::string> restarted;
  IniStringSetting again(file, &restarted);
  EXPECT_EQ(again.Value(), text);
  EXPECT_EQ(restarted, expected);
}

TEST(ResetFoundationTest, PutsEveryModuleBackToItsStart) {
  ResetFoundation();
  uint16_t emptyTable = StringTableCount();
  BRStringEntry *orphan = FindOrAddStringEntry("left over");
  ASSERT_NE(orphan, nullptr);
  ExtWindowStart = 0xD000;
  MemoryMap().DataTop = 0x1234;
  VerboseReports = true;
  CurrentActivity = 4;
  LinkTransfer.pending = true;
  xErr(1, "m", 1);
  ToolHelpTimer = 1;

  // The second reset must undo every change made above. The string table returns to its empty
  // count, the window start to its default, flags and counts to zero, the trace is emptied and
  // installed texts are dropped.
  ResetFoundation();
  EXPECT_EQ(StringTableCount(), emptyTable);
  EXPECT_EQ(FindStringEntry("left over"), nullptr);
  EXPECT_EQ(ExtWindowStart, kDefaultExtWindowStart);
  EXPECT_EQ(MemoryMap().DataTop, 0);
  EXPECT_FALSE(VerboseReports);
  EXPECT_EQ(CurrentActivity, 0u);
  EXPECT_FALSE(LinkTransfer.pending);
  EXPECT_EQ(ErrorTraceCount(), 0u);
  EXPECT_EQ(ToolHelpTimer, 0);
  EXPECT_STREQ(GetResourceString(1111), "");
  FreeStringTable();
}

} // namespace
} // namespace tsw
