/*
 * Emits code bytes into the current code cache and patches bytes already emitted. EmitCodeByte
 * enforces the inline assembler's rule that an I/O-prefixed statement is followed by a NOP before
 * an instruction that accesses memory. For patches, CacheForPatch picks the target cache: the
 * constant cache while it still holds the address, otherwise a root, watch or extended-memory code
 * cache found from the address's window. Root variables are reserved from a cache that grows
 * downward.
 */
#include "compcore/cc_gen/code_output.h"

#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/opcodes.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_in/cc_in.h"

namespace tsw {

namespace {

// Set after an I/O-prefixed statement of the inline assembler until the
// next code byte.
bool &NopPending() {
  static bool pending = false;
  return pending;
}

// An instruction reading or writing through (hl), (ix+d) or (iy+d).
bool AccessesMemory(uint8_t opcode) {
  switch (opcode) {
  case 0x8E:
  case 0x86:
  case 0xA6:
  case 0xBE:
  case 0xB6:
  case 0x9E:
  case 0x96:
  case 0xAE:
  case 0x35:
  case 0x34: return true;
  default: return (opcode & 0xF8) == 0x70 || (opcode & 0xC7) == 0x46;
  }
}

bool NeedsNopBefore(uint8_t opcode) {
  if (!NopPending())
    return false;
  // The requirement ends at the very next code byte, whether or not that byte needed the NOP.
  NopPending() = false;
  return AccessesMemory(opcode);
}

bool WindowHolds(const EmitCache *cache, ADDR24 address) {
  if (!cache || !cache->AttachedOrigin())
    return false;
  const OriginDirective &o = *cache->AttachedOrigin();
  uint32_t start = Addr24ToPhysical(o.start);
  uint32_t at = Addr24ToPhysical(address);
  // The test is half open: an origin of start S and size N holds S through S+N-1.
  return at >= start && at < start + o.size;
}

EmitCache *CacheForPatch(ADDR24 address) {
  CachePointers &c = Caches();
  // Initialized data kept apart from the code holds patched addresses too,
  // while its cache still buffers them.
  if (const int32_t at = c.constant ? c.constant->OffsetOf(address) : -3; at >= 0 && at < c.constant->Count())
    return c.constant;
  // Outside the window, root code is meant, or the watch code while a watch function is compiled.
  if (!Addr24InWindow(address))
    return WatchFunctionFlag() ? c.watchCode : c.rootCode;
  EmitCache *cache = c.xmemCode;
  if (WindowHolds(c.nodebugXmem, address))
    cache = c.nodebugXmem;
  // Tested last, so the debug cache wins when both origins hold the address.
  if (WindowHolds(c.debugXmem, address))
    cache = c.debugXmem;
  return cache;
}

} // namespace

void RequireNopBeforeMemoryAccess() { NopPending() = true; }
void ClearNopRequirement() { NopPending() = false; }

bool &WatchFunctionFlag() {
  static bool flag = false;
  return flag;
}

void EmitCodeByte(uint8_t byte) {
  EmitCache *code = Caches().currentCode;
  if (NeedsNopBefore(byte))
    code->EmitByte(kOpNop);
  code->EmitByte(byte);
}

void EmitWord(uint16_t word) {
  EmitCodeByte(uint8_t(word));
  EmitCodeByte(uint8_t(word >> 8));
}

void PatchCodeBytes(ADDR24 address, uint32_t value, int width) {
  EmitCache *cache = CacheForPatch(address);
  // With no cache found, the patch is silently dropped.
  if (!cache)
    return;
  for (int i = 0; i < width; ++i)
    cache->StoreAt(Addr24Add(address, i), uint8_t(value >> (8 * i)));
}

void PatchCodeByte(ADDR24 address, uint8_t value) { PatchCodeBytes(address, value, 1); }
void PatchCodeWord(ADDR24 address, uint16_t value) { PatchCodeBytes(address, value, 2); }

ADDR24 ReserveRootVariableBytes(uint16_t n) {
  EmitCache *variables = Caches().rootVariable;
  // The reserve fails once the bytes would reach below physical address 0. Nothing is then
  // emitted.
  const int64_t after = int64_t(Addr24ToPhysical(variables->Current())) - n;
  if (after < 0) {
    CompileError<kMsgRootDataFull>();
    return {};
  }
  for (uint16_t i = 0; i < n; ++i)
    variables->EmitByte(0);
  // The emitted bytes move Current down past the block. One above it is the block's lowest byte.
  return Addr24Add(variables->Current(), 1);
}

void SetDataEmitAddress(ADDR24 address) { Caches().rootVariable->SetEmitAddress(address); }

void ReportMessage2128() { CompileError<kMsgIncludeRefused>(); }

} // namespace tsw
