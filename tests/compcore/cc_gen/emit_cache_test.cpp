/*
 * Exercises the emit cache, which buffers bytes in a window starting at its emit address and hands
 * them to the fixture's recording writer as runs. A run goes out when the buffer fills, when the
 * emit address is set, or on Flush. Stores and reads are routed by where an address falls against
 * the window and the current position. Segment-space checks turn bytes past an origin's size into
 * fatal reports. Tests set an origin first, since a cache never positioned refuses stores.
 */
#include "compcore/byte_road_fixture.h"

namespace tsw::testing {
namespace {

using EmitCacheTest = ByteRoadTest;

// Filling to Capacity writes nothing yet. The next byte forces out the full run, and a new window
// starts right behind it at 0x100 + Capacity, holding only 0x22.
TEST_F(EmitCacheTest, FullBufferFlushesAndTheNextWindowStartsAtTheNextByte) {
  EmitCache &root = *Caches().rootCode;
  Origin("code 0 0x100 0x8000 apply", &root);
  EmitCount(root, root.Capacity(), 0x11);
  EXPECT_TRUE(writer.runs.empty());
  root.EmitByte(0x22);
  ASSERT_EQ(writer.runs.size(), 1u);
  EXPECT_EQ(writer.runs[0].address.logical, 0x100);
  EXPECT_EQ(writer.runs[0].bytes.size(), size_t(root.Capacity()));
  EXPECT_EQ(root.WindowStart().logical, 0x100 + root.Capacity());
  EXPECT_EQ(root.Count(), 1);
}

// Setting the address to where the cache already stands still flushes. The three bytes leave as
// one run at 0x100, and the window restarts at 0x103.
TEST_F(EmitCacheTest, MovingTheEmitAddressAlwaysFlushes) {
  EmitCache &root = *Caches().rootCode;
  Origin("code 0 0x100 0x1000 apply", &root);
  Emit(root, {1, 2, 3});
  root.SetEmitAddress(root.Current());
  ASSERT_EQ(writer.runs.size(), 1u);
  EXPECT_EQ(writer.runs[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(root.WindowStart().logical, 0x103);
}

TEST_F(EmitCacheTest, StoresAndReadsOutsideTheRunGoThroughTheWriterAndTheShadow) {
  EmitCache &root = *Caches().rootCode;
  Origin("code 0 0x100 0x1000 apply", &root);
  Emit(root, {1, 2, 3});
  root.Flush();
  Emit(root, {4, 5});
  writer.runs.clear();

  // Below the window: already written out, so patched on its own.
  root.StoreAt(MakeAddr24(0, 0x101), 0x99);
  // The store below the window goes out as a one-byte run of its own, and the shadow returns it on
  // read-back.
  ASSERT_EQ(writer.runs.size(), 1u);
  EXPECT_EQ(writer.runs[0].address.logical, 0x101);
  EXPECT_EQ(root.ReadAt(MakeAddr24(0, 0x101)), 0x99);
  // In the run: the buffer.
  root.StoreAt(MakeAddr24(0, 0x104), 0x55);
  EXPECT_EQ(root.ReadAt(MakeAddr24(0, 0x104)), 0x55);
  // 0x104 is the second byte of the buffered run 4, 5 (the window starts at 0x103), so the store
  // stays in the buffer and no run is added.
  EXPECT_EQ(writer.runs.size(), 1u);
  // At current: not a byte of the run.
  root.StoreAt(root.Current(), 0x77);
  EXPECT_EQ(writer.runs.size(), 2u);
  // A store at Current goes out as a run but puts nothing in the buffer. Reading there yields 0
  // and one kMsgReadAfterCurrent report.
  EXPECT_EQ(root.ReadAt(root.Current()), 0);
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{kMsgReadAfterCurrent}));
}

// With the buffer full, a store at Current neither flushes nor grows it. Count stays at Capacity,
// and only the stored byte reaches the writer.
TEST_F(EmitCacheTest, StoreAtCurrentOfAFullBufferStaysInsideIt) {
  EmitCache &root = *Caches().rootCode;
  Origin("code 0 0x100 0x8000 apply", &root);
  EmitCount(root, root.Capacity());
  root.StoreAt(root.Current(), 0xAB);
  EXPECT_EQ(root.Count(), root.Capacity());
  ASSERT_EQ(writer.runs.size(), 1u);
  EXPECT_EQ(writer.runs[0].bytes, std::vector<uint8_t>{0xAB});
}

TEST_F(EmitCacheTest, StoreIntoACacheNeverPositionedIsRefused) {
  EmitCache &watch = *Caches().watchCode;
  watch.StoreAt(MakeAddr24(0, 0x10), 1);
  // Both reports come from the single StoreAt on the watch cache, which never got an origin.
  ASSERT_EQ(reported.Records().size(), 2u);
  // The later report of the line is listed first.
  EXPECT_EQ(reported.Records()[0].message, kMsgEmitOutside);
  EXPECT_EQ(reported.Records()[1].message, kMsgCacheWithoutOrigin);
  EXPECT_TRUE(writer.runs.empty());
}

TEST_F(EmitCacheTest, UnattachedWarningOncePerArmingAndNeverForTheDiscardCache) {
  EmitCache &xmem = *Caches().xmemCode;
  xmem.SetEmitAddress(MakeAddr24(0x10, 0xE000));
  Emit(xmem, {1, 2});
  xmem.ArmUnattachedWarning();
  Emit(xmem, {3});
  // The warning fires at the first emission after SetEmitAddress and again after re-arming, giving
  // two reports.
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{kMsgCacheWithoutOrigin, kMsgCacheWithoutOrigin}));

  reported.Clear();
  EmitCache &discard = DiscardCache();
  discard.SetEmitAddress(MakeAddr24(0, 0x4000));
  discard.ArmUnattachedWarning();
  EmitCount(discard, 100);
  discard.Flush();
  // The discard cache stays silent even when armed, and leaves nothing in the shadow at its
  // address.
  EXPECT_TRUE(reported.Empty());
  uint8_t byte;
  EXPECT_FALSE(ShadowRead(0x4000, byte));
}

TEST_F(EmitCacheTest, SegmentWithoutFollowerReportsOnlyPastItsLastByte) {
  struct Case {
    const char *name;
    EmitCache *cache;
    int32_t kind;
    unsigned message;
  };
  const Case cases[] = {
      {"root", Caches().rootCode, 1, kMsgRootCodeFull},
      {"xmem", Caches().xmemCode, 2, kMsgXmemCodeFull},
      {"watch", Caches().watchCode, 3, kMsgCodeSegmentFull},
      {"const", Caches().constant, 7, kMsgConstantsFull},
  };
  for (const Case &c : cases) {
    NextCompile(); // each case ends in a fatal report
    // The xmem case sits on page 0x10 in the 0xE000 window; the others use page 0 at 0x4000. Every
    // segment is 0x200 bytes long.
    const bool xmem = c.kind == 2;
    Origin(std::string(c.name) + (xmem ? " 0x10 0xE000 0x200 apply" : " 0 0x4000 0x200 apply"), c.cache, c.kind);
    EmitCount(*c.cache, 0x200);
    CheckSegmentSpace(*c.cache); // exactly full: every byte stored inside
    EXPECT_TRUE(reported.Empty()) << c.name;
    // The 0x201st byte lies past the segment, so the next check throws and leaves only the kind's
    // own message.
    c.cache->EmitByte(0);
    EXPECT_THROW(CheckSegmentSpace(*c.cache), xErr) << c.name;
    EXPECT_EQ(reported.Messages(), std::vector<unsigned>{c.message}) << c.name;
  }
}

TEST_F(EmitCacheTest, DownwardVariablesHoldTheirWholeSegment) {
  EmitCache &vars = *Caches().rootVariable;
  Origin("vars 0 0xC000 0x100 apply", &vars, 4);
  // Variables grow downward: each reservation lowers Current and returns the address one above it.
  // So 0xC000 - 0x80 gives 0xBF81, and a second 0x80 gives 0xBF01, filling the 0x100-byte segment
  // exactly.
  ADDR24 first = ReserveRootVariableBytes(0x80);
  ADDR24 second = ReserveRootVariableBytes(0x80);
  EXPECT_EQ(first.logical, 0xBF81);
  EXPECT_EQ(second.logical, 0xBF01);
  CheckSegmentSpace(vars);
  EXPECT_TRUE(reported.Empty());
  ReserveRootVariableBytes(1);
  EXPECT_THROW(CheckSegmentSpace(vars), xErr);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgVariablesFull});
}

TEST_F(EmitCacheTest, RootDataEndsAtAddressZero) {
  Origin("vars 0 0x0100 0x400 apply", Caches().rootVariable, 4);
  // Reserving 0x100 below 0x0100 reaches address zero and returns 0x0001. The next byte cannot go
  // lower, so the call returns the zero address, reports, and leaves Current at 0x0000.
  EXPECT_EQ(ReserveRootVariableBytes(0x100).logical, 0x0001);
  ADDR24 refused = ReserveRootVariableBytes(1);
  EXPECT_EQ(Addr24ToLong(refused), 0u);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgRootDataFull});
  EXPECT_EQ(Caches().rootVariable->Current().logical, 0x0000);
}

// After an I/O-prefixed instruction only the next byte is asked: a memory
// access gets its NOP, a second one does not.
TEST_F(EmitCacheTest, TheNopRequirementCoversTheNextByteOnly) {
  Origin("code 0 0x100 0x1000 apply", Caches().rootCode);
  const std::vector<uint8_t> cases[] = {{0x7E, 0x7E}, {0x23, 0x7E}};
  // A 0x00 goes before 0x7E only when it is the first byte after the request. A leading 0x23 uses
  // up the request, so the 0x7E after it gets none.
  const std::vector<uint8_t> emitted[] = {{0x00, 0x7E, 0x7E}, {0x23, 0x7E}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The request is renewed for each case because it covers a single byte.
    RequireNopBeforeMemoryAccess();
    for (uint8_t byte : cases[i])
      EmitCodeByte(byte);
    Caches().rootCode->Flush();
    EXPECT_EQ(writer.runs.back().bytes, emitted[i]) << i;
  }
}

TEST_F(EmitCacheTest, PatchesFindTheCacheWhoseWindowHoldsTheAddress) {
  Origin("code 0 0x100 0x1000 apply", Caches().rootCode);
  Origin("xc 0x10 0xE000 0x1000 apply", Caches().xmemCode, 2);
  Origin("dbg 0x20 0xE000 0x1000 debug", Caches().xmemCode, 2);
  // The two origins share logical 0xE000 on pages 0x10 and 0x20; the debug one is resumed in the
  // debug cache.
  EmitCache &debug = *Caches().debugXmem;
  Origin("dbg resume", &debug, 2);
  Emit(debug, {0, 0, 0});
  Emit(*Caches().xmemCode, {0, 0});
  // The patch picks its cache by page as well as logical address and stores the low byte first. So
  // 0x1234 becomes 0x34 at 0xE001 and 0x12 at 0xE002.
  PatchCodeWord(MakeAddr24(0x20, 0xE001), 0x1234);
  PatchCodeWord(MakeAddr24(0x10, 0xE000), 0xBEEF);
  EXPECT_EQ(debug.ReadAt(MakeAddr24(0x20, 0xE001)), 0x34);
  EXPECT_EQ(debug.ReadAt(MakeAddr24(0x20, 0xE002)), 0x12);
  EXPECT_EQ(Caches().xmemCode->ReadAt(MakeAddr24(0x10, 0xE000)), 0xEF);
  // Both patched addresses lie in unflushed buffers, so the writer sees nothing.
  EXPECT_TRUE(writer.runs.empty());
}

} // namespace
} // namespace tsw::testing
