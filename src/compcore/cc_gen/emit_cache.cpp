/*
 * Buffers emitted bytes in caches that each cover a run of target addresses growing upward or
 * downward from a window start. A full buffer, or a move to a new emit address, writes its run to
 * the process-wide RunWriter. A patch or read outside the buffered run goes through that writer
 * one byte at a time. Code caches also feed every written byte to a one-shot fixup capture. The
 * extended-memory code cache turns a crossing of the 4 KB window page into a page switch. Shared
 * state is process-wide: the writer, the capture, the default origin and the cache pointers. A
 * cache must be given an address through SetEmitAddress before StoreAt or ReadAt can place
 * anything.
 */
#include "compcore/cc_gen/emit_cache.h"

#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/opcodes.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_stab/cc_bios.h"

#include <algorithm>

namespace tsw {

namespace {

// Indexed by the OriginKind value; OriginKindName falls back to entry 0 for any value past the
// end.
constexpr const char *kOriginKindNames[] = {"unknown",  "#rcodorg", "#xcodorg", "#wcodorg",
                                            "#rvarorg", "#xvarorg", "#wvarorg", "#rconorg"};

constexpr uint16_t kPageSize = 0x1000;
constexpr uint16_t kLogicalTop = 0xFFFF;
// One opcode byte, two logical address bytes and one segment byte.
constexpr int32_t kLongJumpLength = 4;

// Straight into the current code cache: the page crossing counts on exactly
// these four bytes, with no question to the assembler in between.
void EmitLongJump(ADDR24 target) {
  // With no current code cache, nothing is emitted.
  EmitCache *code = Caches().currentCode;
  if (!code)
    return;
  code->EmitByte(kOpLongJump);
  code->EmitByte(uint8_t(target.logical));
  code->EmitByte(uint8_t(target.logical >> 8));
  code->EmitByte(target.segment);
}

// A single pending capture: arming again replaces it, and it fires at most once.
struct FixupCapture {
  bool armed = false;
  ADDR24 address{};
  FixupByteSink sink = nullptr;
};
// With no writer installed, WriteOut drops runs and ReadBack fills with zeros.
RunWriter *&Writer() {
  static RunWriter *writer = nullptr;
  return writer;
}

FixupCapture &Capture() {
  static FixupCapture capture;
  return capture;
}

void EmitLogicalWord(EmitCache &cache, uint16_t word) {
  cache.EmitByte(uint8_t(word));
  cache.EmitByte(uint8_t(word >> 8));
}

} // namespace

const char *OriginKindName(OriginKind kind) {
  size_t index = size_t(kind);
  return index < std::size(kOriginKindNames) ? kOriginKindNames[index] : kOriginKindNames[0];
}

void SetRunWriter(RunWriter *writer) { Writer() = writer; }

void ArmFixupByteCapture(ADDR24 address, FixupByteSink sink) { Capture() = {true, address, sink}; }
void DisarmFixupByteCapture() { Capture() = {}; }

// Only an exact address match fires. The capture is cleared before the sink runs, so the sink may
// arm a new one. The address is returned unchanged.
ADDR24 CaptureFixupByte(ADDR24 address, uint8_t byte) {
  FixupCapture &capture = Capture();
  if (capture.armed && Addr24Equal(capture.address, address)) {
    FixupByteSink sink = capture.sink;
    capture = {};
    sink(byte);
  }
  return address;
}

// The origin a cache without its own reports through GetOrigin; its name is set on first use.
OriginDirective &DefaultOrigin() {
  static OriginDirective origin;
  if (origin.name.empty())
    origin.name = "$nullorg";
  return origin;
}

// ---- EmitCache -------------------------------------------------------------

EmitCache::EmitCache(int32_t direction, int16_t capacity, PlainDiagnostic fullMessage, OriginKind kind)
    : direction_(direction < 0 ? -1 : 1), position_(direction < 0 ? capacity : 0), capacity_(capacity),
      buffer_(size_t(capacity)), fullMessage_(fullMessage), kind_(kind) {}

// Copies every listed field, the buffered bytes included, so the copy continues the other cache's
// run.
void EmitCache::Assign(const EmitCache &other) {
  direction_ = other.direction_;
  count_ = other.count_;
  position_ = other.position_;
  capacity_ = other.capacity_;
  buffer_ = other.buffer_;
  windowStart_ = other.windowStart_;
  current_ = other.current_;
  windowEnd_ = other.windowEnd_;
  fullMessage_ = other.fullMessage_;
  kind_ = other.kind_;
  warnUnattached_ = other.warnUnattached_;
  origin_ = other.origin_;
  initialized_ = other.initialized_;
  enabled_ = other.enabled_;
}

// A downward cache fills its buffer from the end, so its bytes start at position_: with capacity 8
// and 3 bytes, at index 5.
const uint8_t *EmitCache::Bytes() const { return direction_ > 0 ? buffer_.data() : buffer_.data() + position_; }

void EmitCache::ResetBuffer() {
  count_ = 0;
  position_ = direction_ > 0 ? 0 : capacity_;
}

// Writes the buffered run at the window start, then restarts the window at the current address; an
// empty buffer writes nothing and returns false.
bool EmitCache::Flush() {
  if (count_ <= 0)
    return false;
  WriteOut(windowStart_, uint16_t(count_), Bytes());
  ResetWindow(current_);
  ResetBuffer();
  return true;
}

void EmitCache::PutByte(uint8_t byte) {
  // A full buffer is flushed first, so the byte starts a new run.
  if (count_ >= capacity_)
    Flush();
  if (direction_ < 0) {
    buffer_[size_t(--position_)] = byte;
    ++count_;
  } else {
    buffer_[size_t(position_++)] = byte;
    ++count_;
  }
}

// Returns the address after the byte. The fixup capture sees the byte at its own address, before
// the address moves.
ADDR24 EmitCache::EmitByte(uint8_t byte) {
  if (capturesFixups_)
    CaptureFixupByte(current_, byte);
  if (!origin_)
    WarnOnce();
  PutByte(byte);
  current_.logical = uint16_t(current_.logical + direction_);
  // No segment runs over an end of the logical address space: emission
  // that does has left its segment, and its next byte would land on the
  // space's other end, over the code or data placed there. An #asm block
  // tells its own wrap once it ends.
  if (current_.logical == (direction_ > 0 ? 0 : kLogicalTop) && SourceLanguageMode == kLangC && !IsNullCache())
    ReportSegmentFull();
  return current_;
}

// Patches an already emitted byte. Inside the buffered run it is changed in place; any other
// initialized address goes straight to the writer, so a patch never moves the emit address.
ADDR24 EmitCache::StoreAt(ADDR24 address, uint8_t byte) {
  if (capturesFixups_)
    CaptureFixupByte(address, byte);
  if (!origin_)
    WarnOnce();
  int32_t offset = OffsetOf(address);
  if (offset == -3) {
    CompileError<kMsgEmitOutside>("Using uninitialized cache.");
  } else if (offset < 0 || offset >= count_) {
    // Outside the buffered run: already written out (or not yet emitted),
    // so the byte goes to the writer on its own.
    WriteOut(address, 1, &byte);
  } else {
    buffer_[size_t(offset)] = byte;
  }
  return address;
}

// Plain caches never cross a page; only the extended-memory cache overrides this.
bool EmitCache::CheckPageCross(int32_t count) {
  (void)count;
  return false;
}

// With an upward origin at 0x2000 of size 0x100, the last byte is 0x20FF. From 0x20FE, 2 bytes end
// at 0x20FF and fit; 3 bytes end at 0x2100 and overflow.
bool EmitCache::WouldOverflow(int32_t count) const {
  const OriginDirective &o = *GetOrigin();
  const bool originUpward = !o.cache || o.cache->Direction() > 0;
  const int32_t size = int32_t(o.size);
  ADDR24 last = originUpward ? Addr24Add(o.start, size - 1) : Addr24Add(o.start, 1 - size);
  // Counted in bytes stored: a segment may hold exactly its size.
  if (direction_ > 0)
    return Addr24Less(last, Addr24Add(current_, count - 1));
  return Addr24Less(Addr24Add(current_, 1 - count), last);
}

void EmitCache::WriteOut(ADDR24 address, uint16_t count, const uint8_t *bytes) {
  if (Writer())
    Writer()->WriteRun(count, address, bytes);
}

void EmitCache::ReadBack(ADDR24 address, uint16_t count, uint8_t *buffer) {
  if (!Writer() || !Writer()->ReadBack(address, count, buffer))
    std::fill(buffer, buffer + count, uint8_t(0));
}

// An upward window ends capacity bytes past its start. Marking the cache initialized is what lets
// OffsetOf give offsets rather than -3.
ADDR24 EmitCache::ResetWindow(ADDR24 address) {
  windowStart_ = current_ = windowEnd_ = address;
  if (direction_ > 0)
    windowEnd_.logical = uint16_t(windowEnd_.logical + capacity_);
  initialized_ = true;
  return address;
}

// -3 means no address was ever set, -2 is before the window, and -1 is past the current address;
// otherwise the result is the byte offset from the window start.
int32_t EmitCache::OffsetOf(ADDR24 address) const {
  if (!initialized_)
    return -3;
  if (Addr24Less(address, windowStart_))
    return -2;
  if (Addr24Less(current_, address))
    return -1;
  return int32_t(Addr24Difference(address, windowStart_));
}

// A pending run is written at its old address before the window moves; a cache never set has
// nothing to write.
ADDR24 EmitCache::SetEmitAddress(ADDR24 address) {
  if (OffsetOf(address) != -3)
    Flush();
  return ResetWindow(address);
}

// Past the current address or past the buffered bytes is an error with result 0. Any other
// negative code, an uninitialized cache included, is read back through the writer.
uint8_t EmitCache::ReadAt(ADDR24 address) {
  int32_t offset = OffsetOf(address);
  uint8_t byte = 0;
  if (offset == -1 || offset >= count_) {
    CompileError<kMsgReadAfterCurrent>();
    return 0;
  }
  if (offset < 0) {
    ReadBack(address, 1, &byte);
    return byte;
  }
  return buffer_[size_t(offset)];
}

OriginDirective *EmitCache::GetOrigin() const { return origin_ ? origin_ : &DefaultOrigin(); }

// Reports once per cache. The flag is cleared even for the null cache, which never reports.
void EmitCache::WarnOnce() {
  if (warnUnattached_ && !IsNullCache())
    CompileError<kMsgCacheWithoutOrigin>(OriginKindName(kind_));
  warnUnattached_ = false;
}

// ---- code caches -----------------------------------------------------------

EmitCacheForCode::EmitCacheForCode(int32_t direction, int16_t capacity, PlainDiagnostic fullMessage, OriginKind kind)
    : EmitCache(direction, capacity, fullMessage, kind) {
  // Code caches feed every stored byte to the fixup capture.
  SetCapturesFixupBytes();
}

// Flush resets the window before this runs, so the current address stays at the new window start.
void EmitCacheForCode::ResetBuffer() {
  EmitCache::ResetBuffer();
  SetCurrent(WindowStart());
}

void EmitCacheForCode::ReportSegmentFull() { CompileErrorHere(FullMessage()); }

// A target that Addr24InWindow accepts gets the four-byte long jump with its segment; any other
// target gets a three-byte jump to its logical address.
void EmitCacheForCode::EmitContinuation() {
  // The code before the overflow runs on into the follower where emission
  // resumes there, not at the follower's first address.
  const OriginDirective *follower = GetOrigin()->follows;
  if (!follower)
    return;
  ADDR24 target = follower->resume;
  if (Addr24InWindow(target)) {
    EmitByte(kOpLongJump);
    EmitLogicalWord(*this, target.logical);
    EmitByte(target.segment);
  } else {
    EmitByte(kOpJump);
    EmitLogicalWord(*this, target.logical);
  }
}

RootCache::RootCache(int16_t capacity)
    : EmitCacheForCode(1, capacity, Plain<kMsgRootCodeFull>(), OriginKind::kRcodorg) {}

XmemCache::XmemCache(int16_t capacity)
    : EmitCacheForCode(1, capacity, Plain<kMsgXmemCodeFull>(), OriginKind::kXcodorg) {}

// Applies to C only. With ExtWindowStart 0xE000 the page ends at 0xF000: from 0xEFFC, 4 bytes
// reach 0xF000 and count as a crossing, while 3 bytes do not.
bool XmemCache::CheckPageCross(int32_t count) {
  if (SourceLanguageMode != kLangC)
    return false;
  const uint32_t pageEnd = uint32_t(ExtWindowStart) + kPageSize;
  if (uint32_t(Current().logical) + uint32_t(count) < pageEnd)
    return false;
  ADDR24 next = Current();
  next.segment = uint8_t(next.segment + 1);
  if (CodeGenSetup().cpu == TargetCpu::Z180) {
    // The kernel switches the window to the next page and returns to the
    // same physical address, now seen one page lower. Without the routine
    // the call would go to the reset address.
    const uint16_t routine = PageSwitchRoutine();
    if (!routine)
      CompileError<kMsgNoPageSwitchRoutine>();
    EmitByte(kOpLoadA);
    EmitByte(next.segment);
    EmitByte(kOpCall);
    EmitLogicalWord(*this, routine);
    // Taken after the 5 bytes of the load and the call, so emission resumes one page lower at the
    // address the return lands on.
    next.logical = uint16_t(Current().logical - kPageSize);
  } else {
    // Otherwise a long jump leads to the address just past itself in the next page. From 0xEFFE
    // this gives 0xDFFE and then 0xE002; from 0xEFF0, 0xDFF0 would fall below the window and is
    // raised to 0xE000, giving 0xE004.
    next.logical = uint16_t(next.logical - kPageSize);
    if (next.logical <= uint16_t(ExtWindowStart - kLongJumpLength))
      next.logical = ExtWindowStart;
    next = Addr24Add(next, kLongJumpLength);
    EmitLongJump(next);
  }
  // The old run is flushed and the window restarts at the new address, so the caller's bytes land
  // past the switch.
  SetEmitAddress(next);
  return true;
}

WatchCache::WatchCache(int16_t capacity)
    : EmitCacheForCode(1, capacity, Plain<kMsgCodeSegmentFull>(), OriginKind::kWcodorg) {}

NullCache::NullCache(int16_t capacity)
    : EmitCacheForCode(1, capacity, Plain<kMsgCodeSegmentFull>(), OriginKind::kUnknown) {}

// ---- data caches -----------------------------------------------------------

EmitCacheForData::EmitCacheForData(int32_t direction, int16_t capacity, PlainDiagnostic fullMessage, OriginKind kind)
    : EmitCache(direction, capacity, fullMessage, kind) {}

CRVConstantCache::CRVConstantCache(int16_t capacity)
    : EmitCacheForData(1, capacity, Plain<kMsgVariablesFull>(), OriginKind::kRconorg) {}
// The top four bits of the logical address plus one: 0x3456 gives page 4.
int32_t CRVConstantCache::PageNumber() const { return (Current().logical >> 12) + 1; }
void CRVConstantCache::ReportSegmentFull() { CompileErrorHere<kMsgConstantsFull>(); }

// Variable caches fill downward from their window start.
CRVVariableCache::CRVVariableCache(int16_t capacity, OriginKind kind)
    : EmitCacheForData(-1, capacity, Plain<kMsgVariablesFull>(), kind) {}
void CRVVariableCache::ReportSegmentFull() { CompileErrorHere<kMsgVariablesFull>(); }

// ---- pointers --------------------------------------------------------------

CachePointers &Caches() {
  // The one set of current cache pointers shared by the whole process, EmitLongJump among its
  // readers.
  static CachePointers pointers;
  return pointers;
}

} // namespace tsw
