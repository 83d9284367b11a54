/*
 * Runs origin directive lines through the preprocessor's dispatcher and checks the origin records
 * they leave, the messages they report, how the emitters resume within an origin, and the overlap
 * warnings from the sweep. OriginsTest targets the Corvid processor. Directive feeds one line and
 * dispatches it, and Named looks a record up by name in the origin table. Each case clears the
 * reported messages first, and the overlap cases also clear the origin table, so that every
 * expectation sees only its own lines.
 */
#include "compcore/byte_road_fixture.h"

#include "compcore/cc_in/cc_directive_targets.h"

namespace tsw::testing {
namespace {

class OriginsTest : public ByteRoadTest {
protected:
  void SetUp() override {
    ByteRoadTest::SetUp();
    // The base fixture's setup runs first, and only then is the processor switched, so the Corvid
    // choice is not overwritten.
    CodeGenSetup().cpu = TargetCpu::Corvid;
  }
  // One directive line through the preprocessor's dispatcher.
  void Directive(const std::string &text) {
    Line(text);
    ProcessDirective();
  }
  // A missing name fails the expectation, but the index is clamped to 0, so the lookup still
  // returns the first record rather than indexing at -1.
  const OriginDirective &Named(const std::string &name) {
    int index = FindOrigin(name);
    EXPECT_GE(index, 0) << name;
    return *OriginTable()[size_t(std::max(index, 0))];
  }
};

TEST_F(OriginsTest, DirectiveLinesMakeRecordsOrMessages) {
  struct Case {
    const char *line;
    std::vector<unsigned> messages;
  };
  const Case cases[] = {
      {"#rcodorg rootcode 0 0x100 0x1000 apply", {}},
      {"#xcodorg xc 0x10 0xE000 0x1000", {}},
      {"#xcodorg xd 0x11 0xE000 0x1000 follows xc splitbin resume nodebug", {}},
      {"#rvarorg vars 0 0xC000 0x100 apply", {}},
      {"#xcodorg", {kMsgOriginName}},
      {"#xcodorg xc 0x10 0xE000 0x1000", {kMsgOriginDefined}},
      {"#xcodorg never resume", {kMsgNoSuchOrigin}},
      {"#xcodorg xc sideways", {kMsgResumeOrApply}},
      {"#xcodorg big 0x20 0xE000 0xFFFFF", {kMsgOriginTooLarge}},
      {"#xcodorg empty 0x21 0xE000 0", {kMsgOriginSizeZero}},
      {"#xcodorg lone 0x22 0xE000 0x10 splitbin", {kMsgOriginTrailing}},
      {"#xcodorg f1 0x23 0xE000 0x10 follows", {kMsgFollowsName}},
      {"#xcodorg f2 0x24 0xE000 0x10 follows nobody", {kMsgNoSuchOrigin}},
      {"#xcodorg f3 0x25 0xE000 0x10 follows xc", {kMsgAlreadyFollowed}},
      {"#rvarorg v2 0 0xB000 0x100 debug", {kMsgOriginOptionKind}},
  };
  // Messages are cleared per line, so each case sees only its own reports. The records from the
  // accepted lines stay in the table for the later rejections, such as the repeated "xc" and the
  // "follows xc" lines.
  for (const Case &c : cases) {
    reported.Clear();
    Directive(c.line);
    EXPECT_EQ(reported.Messages(), c.messages) << c.line;
  }
  // "xd" came from the line with follows, splitbin, resume and nodebug, so its record carries
  // splitbin, the nodebug-only mode and the nodebug xmem cache.
  const OriginDirective &xd = Named("xd");
  EXPECT_EQ(xd.kind, 2);
  EXPECT_EQ(xd.start.segment, 0x11);
  EXPECT_EQ(xd.size, 0x1000u);
  EXPECT_TRUE(xd.splitbin);
  EXPECT_EQ(xd.debugMode, OriginDebugMode::kNodebugOnly);
  EXPECT_EQ(xd.cache, Caches().nodebugXmem);
  // The later "follows" wins.
  EXPECT_EQ(Named("xc").follows, &Named("f3"));
  // Only "xd" set splitbin without a message; "lone" was rejected for its trailing word, so it
  // adds nothing to the count.
  EXPECT_EQ(SplitbinCount(), 1u);
  EXPECT_EQ(Caches().rootCode->GetOrigin(), &Named("rootcode"));
  // The dispatcher moved the data address with the variables' origin.
  EXPECT_EQ(Caches().rootVariable->Current().logical, 0xC000);
}

// Resume returns to where the origin stopped emitting, and apply restarts it at its start. Origin
// a emitted 0x10 bytes from 0x1000, so resuming it gives 0x1010, while b goes back to 0x4000.
TEST_F(OriginsTest, ReturningToAnOriginResumesWhereItStopped) {
  Directive("#rcodorg a 0 0x1000 0x1000 apply");
  Directive("#rcodorg b 0 0x4000 0x1000 apply");
  EXPECT_EQ(Caches().rootCode->Current().logical, 0x4000);
  Directive("#rcodorg a resume");
  EmitCount(*Caches().rootCode, 0x10);
  Directive("#rcodorg b resume");
  EmitCount(*Caches().rootCode, 0x20);
  Directive("#rcodorg a resume");
  EXPECT_EQ(Caches().rootCode->Current().logical, 0x1010);
  Directive("#rcodorg b apply");
  EXPECT_EQ(Caches().rootCode->Current().logical, 0x4000);
  EXPECT_TRUE(reported.Empty());
}

// Each case defines its origins without messages and then runs the overlap sweep. Every record
// must be an overlap warning of kind 1, and the number of records must match the expected reports.
TEST_F(OriginsTest, OverlapSweepsWarnForSharedBytesAndAfterEarlierReports) {
  struct Case {
    std::vector<const char *> lines;
    std::vector<std::string> reports; // second origin, sweep
  };
  const Case cases[] = {
      {{"#rcodorg a 0 0x1000 0x100", "#rcodorg b 0 0x1100 0x100"}, {}},
      // One shared byte.
      {{"#rcodorg a 0 0x1000 0x100", "#rcodorg b 0 0x10FF 0x100"}, {"b logical", "b physical"}},
      // A wide origin and two inside it: both are reported.
      {{"#rcodorg a 0 0x1000 0x1000", "#rcodorg b 0 0x1100 0x10", "#rcodorg c 0 0x1200 0x10"},
       {"b logical", "c logical", "b physical", "c physical"}},
      // Different pages of the window: the logical sweep stops at them.
      {{"#xcodorg a 0x10 0xE000 0x1000", "#xcodorg b 0x20 0xE000 0x1000"}, {}},
      {{"#xcodorg a 0x10 0xE000 0x2000", "#xcodorg b 0x11 0xE000 0x1000"}, {"b physical"}},
      // A downward segment ends at its start address.
      {{"#rvarorg v 0 0xC000 0x100", "#rcodorg r 0 0xBF00 0x102"}, {"v logical", "v physical"}},
  };
  for (const Case &c : cases) {
    // The table is emptied per case, so origins from earlier cases cannot overlap the new ones.
    ClearOriginTable();
    reported.Clear();
    for (const char *line : c.lines)
      Directive(line);
    // The directives themselves must report nothing, so every record counted below comes from the
    // sweep.
    ASSERT_TRUE(reported.Empty());
    CheckOriginOverlaps();
    std::vector<std::string> reports;
    for (const Diagnostic &d : reported.Records()) {
      EXPECT_EQ(d.message, kMsgOriginsOverlap);
      EXPECT_EQ(d.kind, 1);
    }
    EXPECT_EQ(reported.Records().size(), c.reports.size()) << c.lines[1];
  }
}

} // namespace
} // namespace tsw::testing
