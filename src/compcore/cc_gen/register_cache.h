#pragma once

#include "compcore/cc_gen/instructions.h"
#include "compcore/cc_gen/value_record.h"

// The primary-register cache: a value left in the registers whose push is
// deferred until its registers are needed, so an operand that is used at
// once is never pushed and popped. The cache holds the caller's record,
// which the deferred push updates; the push is an operand move, and the
// operand moves (operand_moves.h) cache and flush.
namespace tsw {

// Makes `value`, held in registers, the cached operand; with `asAddress`
// the registers hold its address. None is cached before.
void SetCachedOperand(ValueRecord &value, bool asAddress);
// Takes the cached operand out of the cache for its push, which the caller
// emits. Null when none is cached.
ValueRecord *TakeCachedOperand(bool &asAddress);
// Whether there is a cached operand and its registers, those it holds now
// or those its push will load, overlap `pair` (or its byte registers) or
// `written`.
bool CachedOperandOverlaps(Reg pair);
bool CachedOperandOverlaps(const PrimaryRegister &written);
// Forgets the value without pushing it (it was used in place).
void ForgetPrimaryRegister(const ValueRecord &value);

const ValueRecord *CachedOperand();
// The registers a value in registers occupies.
PrimaryRegister RegistersOfOperand(const ValueRecord &value, bool asAddress);

// What the cache holds, for the save points. The cached operand's record is
// the caller's, and its deferred push rewrites it (pushed, no longer in the
// registers): code taken back may have pushed it, so the record is kept as
// it stood and written back with the cache.
struct RegisterCacheState {
  ValueRecord *cached = nullptr;
  bool asAddress = false;
  ValueRecord record;
};
RegisterCacheState SaveRegisterCache();
void RestoreRegisterCache(const RegisterCacheState &state);

void ResetRegisterCache();

} // namespace tsw
