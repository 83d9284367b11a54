/*
 * Drives the label fixup table through the byte-road fixture: a reference to an unplaced label is
 * kept as pending, and its bytes in root code are patched when the label is defined, in a form
 * chosen by its flags and the target CPU. The fixture places a root code section at 0x1000 and
 * fills it with 0xEE, so any byte left untouched stays visible. Tests check the patched bytes, the
 * value a reference returns, the messages or exceptions raised for bad targets, double definitions
 * and unresolved names, and which resets keep or drop the local and global tables.
 */
#include "compcore/byte_road_fixture.h"

#include "compcore/cc_stab/cc_stab.h"

namespace tsw::testing {
namespace {

class FixupsTest : public ByteRoadTest {
protected:
  // Root code is made the current section before the placeholders are emitted, so EmitCodeByte and
  // the reads in Bytes both go to rootCode.
  void SetUp() override {
    ByteRoadTest::SetUp();
    Origin("code 0 0x1000 0x1000 apply", Caches().rootCode);
    Caches().currentCode = Caches().rootCode;
    // 0x40 bytes of 0xEE cover 0x1000 through 0x103F, which holds each patch address used below,
    // from 0x1010 to 0x1031.
    EmitCount(*Caches().rootCode, 0x40, 0xEE); // placeholders to patch
  }
  // Reads n bytes from root code at logical addresses in segment 0, so a word patch shows low byte
  // first.
  std::vector<uint8_t> Bytes(uint16_t at, int n) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i)
      out.push_back(Caches().rootCode->ReadAt(MakeAddr24(0, uint16_t(at + i))));
    return out;
  }
  // Packs a segment and a logical address into the long form that ReferenceLabel and DefineLabel
  // take. For example, P(0x12, 0xE345) is the 24-bit target used in the Corvid and Z180 cases.
  static uint32_t P(uint8_t segment, uint16_t logical) { return Addr24ToLong(MakeAddr24(segment, logical)); }
};

TEST_F(FixupsTest, ReferenceKindsPatchTheirBytes) {
  struct Case {
    const char *what;
    TargetCpu cpu;
    uint16_t flags;
    uint32_t value;
    uint16_t addend;
    std::vector<uint8_t> bytes; // at 0x1010
    unsigned message;           // 0 when none
  };
  // Each case references target at 0x1010 before defining it, so the patch happens at definition.
  // Relative cases count from 0x1011, the byte after the displacement: 0x1011 gives 0x00, +127
  // gives 0x7F and -128 gives 0x80. One step further either way leaves 0xEE and reports
  // kMsgDisplacementRange. The addend is added to the value, so 0x1234 + 2 writes 36 12, and 0xFF
  // + 1 is out of byte range. For the page kinds the addend goes on the segment: 0x12 + 1 is 0x13,
  // and 0x12 + 0x100 is the word 0x0112, written 12 01.
  const Case cases[] = {
      {"word", TargetCpu::Z180, 0, P(0, 0x1234), 0, {0x34, 0x12, 0xEE}, 0},
      {"word with addend", TargetCpu::Z180, 0, P(0, 0x1234), 2, {0x36, 0x12, 0xEE}, 0},
      {"rel8 to the next byte", TargetCpu::Z180, kFixRelative8, P(0, 0x1011), 0, {0x00, 0xEE}, 0},
      {"rel8 +127", TargetCpu::Z180, kFixRelative8, P(0, 0x1011 + 127), 0, {0x7F}, 0},
      {"rel8 -128", TargetCpu::Z180, kFixRelative8, P(0, 0x1011 - 128), 0, {0x80}, 0},
      {"rel8 +128", TargetCpu::Z180, kFixRelative8, P(0, 0x1011 + 128), 0, {0xEE}, kMsgDisplacementRange},
      {"rel8 -129", TargetCpu::Z180, kFixRelative8, P(0, 0x1011 - 129), 0, {0xEE}, kMsgDisplacementRange},
      {"abs8", TargetCpu::Z180, kFixAbsolute8, P(0, 0xFF), 0, {0xFF, 0xEE}, 0},
      {"abs8 too large", TargetCpu::Z180, kFixAbsolute8, P(0, 0xFF), 1, {0xEE}, kMsgByteRange},
      {"root only", TargetCpu::Z180, kFixRootOnly, P(0x10, 0xE000), 0, {0xEE, 0xEE}, kMsgRootOnlyTarget},
      {"no patch", TargetCpu::Z180, kFixNoPatch, P(0, 0x1234), 0, {0xEE, 0xEE}, 0},
      {"page byte", TargetCpu::Corvid, kFixPageByte, P(0x12, 0xE000), 1, {0x13, 0xEE}, 0},
      {"page word", TargetCpu::Corvid, kFixPageWord, P(0x12, 0xE000), 0x100, {0x12, 0x01, 0xEE}, 0},
      {"24-bit on Corvid", TargetCpu::Corvid, kFixAddress24, P(0x12, 0xE345), 0, {0x45, 0xE3, 0x12, 0xEE}, 0},
      {"24-bit on Z180 is a word", TargetCpu::Z180, kFixAddress24, P(0x12, 0xE345), 0, {0x45, 0xE3, 0xEE}, 0},
  };
  // Each case starts a new compile on its own CPU and puts 0xEE back over 0x1010..0x1017, since
  // the case before may have patched bytes there.
  for (const Case &c : cases) {
    NextCompile();
    CodeGenSetup().cpu = c.cpu;
    for (uint16_t i = 0; i < 8; ++i)
      Caches().rootCode->StoreAt(MakeAddr24(0, uint16_t(0x1010 + i)), 0xEE);
    // The label is still undefined, so the reference returns 0 and waits as pending.
    EXPECT_EQ(ReferenceLabel("target", P(0, 0x1010), kFixGlobal | c.flags, c.addend), 0u) << c.what;
    DefineLabel("target", c.value, kFixGlobal);
    // Only the listed bytes are compared. A trailing 0xEE shows that the patch wrote no more than
    // its width; a word, for example, leaves 0x1012 alone.
    EXPECT_EQ(Bytes(0x1010, int(c.bytes.size())), c.bytes) << c.what;
    EXPECT_EQ(reported.Messages(), c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{}) << c.what;
    // Whether the definition patched the bytes or refused them with a message, it empties the
    // label's pending list.
    EXPECT_EQ(FindGlobalLabel("target")->pending.size(), 0u);
    // A final reset drops the table without reporting, so the next case can reuse the name target.
    ResetFixupTables(kResetFinal);
  }
}

// The user is told which label could not be reached from root code.
TEST_F(FixupsTest, ARootOnlyReferenceIntoTheWindowNamesItsLabel) {
  // With the message text set to just "%s", the record's text is exactly the label name.
  reported.SetText(kMsgRootOnlyTarget, "%s");
  ReferenceLabel("far_table", P(0, 0x1010), kFixGlobal | kFixRootOnly);
  DefineLabel("far_table", P(0x10, 0xE000), kFixGlobal);
  ASSERT_EQ(reported.Records().size(), 1u);
  EXPECT_EQ(reported.Records()[0].message, kMsgRootOnlyTarget);
  EXPECT_EQ(reported.Records()[0].text, "far_table");
  // A refused root-only reference leaves its placeholders unchanged.
  EXPECT_EQ(Bytes(0x1010, 2), (std::vector<uint8_t>{0xEE, 0xEE}));
}

TEST_F(FixupsTest, DefinedLabelsAnswerAtOnceAndLookupsRecordNothing) {
  // A lookup-only reference to an unknown name returns 0 and creates no label entry.
  EXPECT_EQ(ReferenceLabel("x", P(0, 0x1010), kFixGlobal | kFixLookupOnly), 0u);
  EXPECT_EQ(FindGlobalLabel("x"), nullptr);
  DefineLabel("x", P(0, 0x2345), kFixGlobal);
  // Once the label is defined, a reference returns its value at once and adds nothing pending.
  EXPECT_EQ(ReferenceLabel("x", P(0, 0x1010), kFixGlobal), P(0, 0x2345));
  EXPECT_TRUE(FindGlobalLabel("x")->pending.empty());
  // With the switch off, a reference neither returns a value nor records the name. The switch is
  // set back on before the test ends.
  LabelReferenceSwitch() = false;
  EXPECT_EQ(ReferenceLabel("y", P(0, 0x1010), kFixGlobal), 0u);
  EXPECT_EQ(FindGlobalLabel("y"), nullptr);
  LabelReferenceSwitch() = true;
}

TEST_F(FixupsTest, LocalReferenceMarkedGlobalWaitsInTheGlobalTable) {
  // Marked both local and global, the reference is kept in the global table. The local reset
  // therefore does not drop it, and the later global definition patches 0x4321 as 21 43.
  ReferenceLabel("f", P(0, 0x1010), kFixLocal | kFixGlobal);
  ResetFixupTables(kResetLocal);
  EXPECT_EQ(FindLocalLabel("f"), nullptr);
  ASSERT_NE(FindGlobalLabel("f"), nullptr);
  DefineLabel("f", P(0, 0x4321), kFixGlobal);
  EXPECT_EQ(Bytes(0x1010, 2), (std::vector<uint8_t>{0x21, 0x43}));
  EXPECT_TRUE(reported.Empty());

  // A purely local reference still pending at the local reset raises xErr with
  // kMsgUnresolvedLocal.
  ReferenceLabel("g", P(0, 0x1020), kFixLocal);
  EXPECT_THROW(ResetFixupTables(kResetLocal), xErr);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgUnresolvedLocal});
}

TEST_F(FixupsTest, DefiningTwiceIsFatalUnlessABouncerMayMoveIt) {
  // A second definition of the same name throws xErr in either table, each table with its own
  // message.
  DefineLabel("l", P(0, 0x1000), kFixLocal);
  EXPECT_THROW(DefineLabel("l", P(0, 0x1000), kFixLocal), xErr);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgLocalTwice});
  NextCompile();
  DefineLabel("g", P(0, 0x1000), kFixGlobal);
  EXPECT_THROW(DefineLabel("g", P(0, 0x1000), kFixGlobal), xErr);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgGlobalTwice});

  // With "No Bouncers" a reference to a defined label waits for the next
  // definition.
  NextCompile();
  // With noBouncers set, a bouncer label may be defined again. A reference made while it is
  // defined returns 0 and waits, and the second definition at 0x2222 patches it with no message.
  CodeGenSetup().noBouncers = true;
  DefineLabel("stub", P(0, 0x1111), kFixGlobal | kFixBouncer);
  EXPECT_EQ(ReferenceLabel("stub", P(0, 0x1010), kFixGlobal | kFixBouncer), 0u);
  EXPECT_EQ(Bytes(0x1010, 2), (std::vector<uint8_t>{0xEE, 0xEE}));
  DefineLabel("stub", P(0, 0x2222), kFixGlobal | kFixBouncer);
  EXPECT_EQ(Bytes(0x1010, 2), (std::vector<uint8_t>{0x22, 0x22}));
  CodeGenSetup().noBouncers = false;
  // Once noBouncers is cleared, the reference answers with the latest definition.
  EXPECT_EQ(ReferenceLabel("stub", P(0, 0x1010), kFixGlobal | kFixBouncer), P(0, 0x2222));
  EXPECT_TRUE(reported.Empty());
}

TEST_F(FixupsTest, UnresolvedGlobalsAndTheSilentFinalReset) {
  // A final reset drops an unresolved global silently, while the global reset below raises xErr
  // with kMsgUnresolvedGlobal for the same situation.
  ReferenceLabel("missing", P(0, 0x1010), kFixGlobal);
  ResetFixupTables(kResetFinal);
  EXPECT_TRUE(reported.Empty());
  EXPECT_EQ(FindGlobalLabel("missing"), nullptr);

  ReferenceLabel("missing", P(0, 0x1010), kFixGlobal);
  EXPECT_THROW(ResetFixupTables(kResetGlobal), xErr);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgUnresolvedGlobal});

  // In a watch compile the text is thrown instead.
  InitFixupTables();
  // With throwAll set, the unresolved-local failure arrives as xWatch instead of xErr.
  Diagnostics().throwAll = true;
  ReferenceLabel("nowhere", P(0, 0x1010), kFixLocal);
  EXPECT_THROW(ResetFixupTables(kResetLocal), xWatch);
  Diagnostics().throwAll = false;
}

TEST_F(FixupsTest, TheProgramsEndReportsTheFirstUndefinedGlobalAndKeepsTheTable) {
  // A compile starts with the silent reset: its flag must not silence the
  // check at the end of the text.
  ResetFixupTables(kResetFinal);
  DefineLabel("placed", P(0, 0x1234), kFixGlobal);
  ReferenceLabel("placed", P(0, 0x1010), kFixGlobal);
  // A label that is both defined and referenced leaves nothing to report.
  ReportUndefinedGlobalLabels();
  EXPECT_TRUE(reported.Empty());

  ReferenceLabel("first", P(0, 0x1012), kFixGlobal);
  ReferenceLabel("second", P(0, 0x1014), kFixGlobal);
  // Two names are undefined, yet only one message is recorded, and the check throws again while
  // either stays undefined.
  EXPECT_THROW(ReportUndefinedGlobalLabels(), xErr);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgUnresolvedGlobal});
  // Each name stays reported until it is defined.
  DefineLabel("first", P(0, 0x1300), kFixGlobal);
  EXPECT_THROW(ReportUndefinedGlobalLabels(), xErr);
  DefineLabel("second", P(0, 0x1302), kFixGlobal);
  ReportUndefinedGlobalLabels();
  // Both pending words are patched on definition: 0x1300 as 00 13 at 0x1012 and 0x1302 as 02 13 at
  // 0x1014.
  EXPECT_EQ(Bytes(0x1012, 4), (std::vector<uint8_t>{0x00, 0x13, 0x02, 0x13}));
  // What the compile's end reads of the placed labels is still there.
  ASSERT_NE(FindGlobalLabel("placed"), nullptr);
  EXPECT_EQ(FindGlobalLabel("placed")->value, P(0, 0x1234));

  ReferenceLabel("third", P(0, 0x1016), kFixGlobal);
  Diagnostics().throwAll = true;
  EXPECT_THROW(ReportUndefinedGlobalLabels(), xWatch);
  Diagnostics().throwAll = false;
}

TEST_F(FixupsTest, OpcodeCaptureTakesTheNextByteAtTheOperandsOpcode) {
  EmitCache &root = *Caches().rootCode;
  const ADDR24 opcodeAt = root.Current();
  // The reference is taken at the operand address, opcodeAt + 1, before anything is emitted there.
  // The capture flag then records the next code byte emitted, here the call opcode 0xCD.
  ReferenceLabel("far", Addr24ToLong(Addr24Add(opcodeAt, 1)), kFixGlobal | kFixCaptureOpcode);
  EmitCodeByte(0xCD);
  EmitWord(0);
  ASSERT_EQ(FindGlobalLabel("far")->pending.size(), 1u);
  EXPECT_EQ(FindGlobalLabel("far")->pending[0]->opcode, 0xCD);

  // The jump emitters patch the call by the captured opcode for a target
  // in extended memory: on the Z180 with "No Bouncers" a call of the window.
  DefineLabel("far", P(0x10, 0xE100), kFixGlobal);
  // After definition the captured opcode stays in place and the operand word holds the logical
  // address 0xE100, written 00 E1. The segment 0x10 is not written.
  EXPECT_EQ(Bytes(opcodeAt.logical, 3), (std::vector<uint8_t>{0xCD, 0x00, 0xE1}));
}

TEST_F(FixupsTest, CorvidWordsGoThroughTheRootDirectory) {
  CodeGenSetup().cpu = TargetCpu::Corvid;
  // Pairs the function's root address 0x2000 with its extended-memory address 0x14:E010, which the
  // Corvid directory references below are redirected to.
  EnterXmemFunction(MakeAddr24(0, 0x2000), MakeAddr24(0x14, 0xE010));
  ReferenceLabel("fn", P(0, 0x1010), kFixGlobal | kFixDirectoryWord);
  ReferenceLabel("fn", P(0, 0x1020), kFixGlobal | kFixAddress24);
  ReferenceLabel("fn", P(0, 0x1030), kFixGlobal);
  DefineLabel("fn", P(0, 0x2000), kFixGlobal);
  // A directory word gets the extended-memory logical address 0xE010, and a 24-bit reference adds
  // the segment 0x14. A plain word keeps the root address 0x2000.
  EXPECT_EQ(Bytes(0x1010, 2), (std::vector<uint8_t>{0x10, 0xE0}));
  EXPECT_EQ(Bytes(0x1020, 3), (std::vector<uint8_t>{0x10, 0xE0, 0x14}));
  EXPECT_EQ(Bytes(0x1030, 2), (std::vector<uint8_t>{0x00, 0x20}));
  EXPECT_TRUE(Addr24Equal(LookupXmem(MakeAddr24(0x14, 0xE010)), MakeAddr24(0, 0x2000)));
  CodeGenSetup().cpu = TargetCpu::Z180;
  // On the Z180, LookupRoot gives the root address back unchanged.
  EXPECT_TRUE(Addr24Equal(LookupRoot(MakeAddr24(0, 0x2000)), MakeAddr24(0, 0x2000)));
}

TEST_F(FixupsTest, PendingListFeedsTheLibraryLoaderNewestFirst) {
  ReferenceLabel("a", P(0, 0x1010), kFixGlobal);
  ReferenceLabel("b", P(0, 0x1012), kFixGlobal);
  DefineLabel("c", P(0, 0x1000), kFixGlobal); // defined first: never pending
  ReferenceLabel("c", P(0, 0x1014), kFixGlobal);
  DefineLabel("b", P(0, 0x1000), kFixGlobal);
  // Only a is still pending: b has been defined, and c was defined before its reference. One pop
  // yields a, and the next finds none.
  EXPECT_EQ(PopPendingLabel(), std::optional<std::string>("a"));
  EXPECT_EQ(PopPendingLabel(), std::nullopt);
  // Popping a pending name does not remove its label, so all three names stay listed.
  EXPECT_EQ(GlobalLabelNames(), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace tsw::testing
