#include "compcore/cc_gen/register_cache.h"

namespace tsw {

namespace {

struct CachedSlot {
  ValueRecord *cached = nullptr;
  bool asAddress = false;
};

CachedSlot &Cache() {
  static CachedSlot cache;
  return cache;
}

// The byte registers a register code covers.
uint16_t ByteMask(Reg reg) {
  switch (reg) {
  case Reg::BC:
    return 1u << RegIndex(Reg::B) | 1u << RegIndex(Reg::C);
  case Reg::DE:
    return 1u << RegIndex(Reg::D) | 1u << RegIndex(Reg::E);
  case Reg::HL:
    return 1u << RegIndex(Reg::H) | 1u << RegIndex(Reg::L);
  case Reg::B:
  case Reg::C:
  case Reg::D:
  case Reg::E:
  case Reg::H:
  case Reg::L:
  case Reg::A:
    return uint16_t(1u << RegIndex(reg));
  default:
    return 0;
  }
}

uint16_t ByteMask(const PrimaryRegister &registers) {
  uint16_t mask = 0;
  for (int16_t i = 0; i < registers.count; ++i)
    mask |= ByteMask(registers.entries[size_t(i)].pair);
  return mask;
}

} // namespace

PrimaryRegister RegistersOfOperand(const ValueRecord &value, bool asAddress) {
  PrimaryRegister registers;
  registers.charInHl = !value.IsByteResult();
  registers.SetForType(asAddress || value.HasLevel() || value.IsLvalue() ? TypeCode(BasicType::kVoid) : value.type,
                       Reg::HL);
  return registers;
}

namespace {

// The registers the cached operand holds now, and those its push will
// write: a char waiting in A is widened into HL to be pushed, and an
// object whose address waits in HL is loaded into the registers of its
// type first (a char through A into HL), so a value put there meanwhile
// would be overwritten by it.
uint16_t RegistersOfCachedOperand() {
  const CachedSlot &cache = Cache();
  const ValueRecord &value = *cache.cached;
  uint16_t mask = ByteMask(RegistersOfOperand(value, cache.asAddress));
  if (!cache.asAddress && value.IsByteResult())
    return uint16_t(mask | ByteMask(Reg::HL));
  if (cache.asAddress || !value.IsLvalue() || value.HasLevel())
    return mask;
  switch (value.type.Basic()) {
  case BasicType::kChar:
    return uint16_t(mask | ByteMask(Reg::A));
  case BasicType::kLong:
  case BasicType::kUnsignedLong:
  case BasicType::kFloat:
    return uint16_t(mask | ByteMask(Reg::DE) | ByteMask(Reg::BC));
  default:
    return mask;
  }
}

} // namespace

void SetCachedOperand(ValueRecord &value, bool asAddress) {
  Cache().cached = &value;
  Cache().asAddress = asAddress;
}

ValueRecord *TakeCachedOperand(bool &asAddress) {
  CachedSlot &cache = Cache();
  ValueRecord *operand = cache.cached;
  if (!operand)
    return nullptr;
  asAddress = cache.asAddress;
  cache.cached = nullptr;
  return operand;
}

bool CachedOperandOverlaps(Reg pair) { return Cache().cached && (RegistersOfCachedOperand() & ByteMask(pair)); }

bool CachedOperandOverlaps(const PrimaryRegister &written) {
  return Cache().cached && (RegistersOfCachedOperand() & ByteMask(written));
}

void ForgetPrimaryRegister(const ValueRecord &value) {
  if (Cache().cached == &value)
    Cache().cached = nullptr;
}

const ValueRecord *CachedOperand() { return Cache().cached; }

RegisterCacheState SaveRegisterCache() {
  RegisterCacheState state{Cache().cached, Cache().asAddress, {}};
  if (state.cached)
    state.record = *state.cached;
  return state;
}

void RestoreRegisterCache(const RegisterCacheState &state) {
  Cache() = {state.cached, state.asAddress};
  if (state.cached)
    *state.cached = state.record;
}

void ResetRegisterCache() { Cache() = {}; }

} // namespace tsw
