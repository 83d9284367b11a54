/*
 * Answers the code generator's questions about a value record: its size in bytes, its type at a
 * declarator level, its type written as C text, its address and its stack offset, plus tests on
 * constants and makers of new records. Addresses come from the symbol, from a BIOS entry, or from
 * a forward label reference recorded at the current patch address. One static state holds the
 * Corvid functions queued for a root stub and the cache that patch addresses are taken from.
 * AddressPatchedInCache swaps that cache in for its lifetime, and ResetValueQueries clears both.
 */
#include "compcore/cc_gen/value_queries.h"

#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/output_target.h"
#include "compcore/cc_gen/target_arith.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_storage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace tsw {

namespace {

constexpr uint16_t kPointerBytes = 2;
constexpr uint16_t kPushedWordBytes = 2;
// Bits a string literal's reference carries; a watch compile being set up
// only looks labels up.
constexpr uint16_t kStringFixup = kFixLocal;
constexpr uint16_t kFunctionFixup = kFixLocal | kFixGlobal;
// Two declarator levels of a pointer to a function or to a function
// designator.
constexpr uint32_t kTwoLevelKinds = 0x33;
constexpr uint32_t kPointerToFunction = 0x32;
constexpr uint32_t kPointerToDesignator = 0x31;
// The declarator parser's mark of a const level; past the last level it
// marks the base type const.
constexpr uint32_t kConstLevelBit = 4;
// SmallConstantValue passes values in this range and turns any other into 0: 100 gives 100, while
// 126 and -129 give 0.
constexpr int32_t kSmallConstantLow = -128;
constexpr int32_t kSmallConstantHigh = 125;

// stubStack holds each queued symbol at most once; a null patchCache means the current code cache.
struct ValueQueryState {
  std::vector<SymbolRecord *> stubStack;
  EmitCache *patchCache = nullptr;
};
// One instance for the whole compile; ResetValueQueries replaces it with a fresh one.
ValueQueryState &Q() {
  static ValueQueryState state;
  return state;
}

bool IsFixedClass(ValueStorage storage) {
  return storage == ValueStorage::kGlobal || storage == ValueStorage::kStatic ||
         storage == ValueStorage::kRegisterClass || storage == ValueStorage::kExtern;
}

bool WatchSetup() { return Output().codeMode == CodeOutputMode::kWatchSetup; }

// Label references record this address as the place to patch, taken as a 24-bit address widened to
// a long.
uint32_t CurrentCodePatchAddress() {
  const EmitCache *cache = Q().patchCache ? Q().patchCache : Caches().currentCode;
  return Addr24ToLong(cache->Current());
}

// The constant as a number: char and unsigned are held zero-extended, int
// and long sign-extended, unsigned long as it is.
double ConstantNumber(const ValueRecord &value) {
  if (value.type == BasicType::kFloat)
    return double(std::bit_cast<float>(value.value));
  if (value.type == BasicType::kUnsignedLong)
    return double(value.value);
  // A long holding 0xFFFFFFFF gives -1.0 here, while the same bits as an unsigned long gave
  // 4294967295.0 above.
  return double(int32_t(value.value));
}

// Codes 6 and 8-11 name no type a constant can have.
bool IsNumericConstantType(TypeCode type) { return type <= BasicType::kUnsignedLong || type == BasicType::kFloat; }

// The value is cut to the type's width by ReduceToType before it is stored; the record has no
// symbol, no dimensions and is no lvalue.
ValueRecord MakeConstant(TypeCode type, uint32_t declarator, uint32_t value) {
  ValueRecord record;
  InitValueRecord(record, ValueStorage::kConstant, type, declarator, nullptr, ReduceToType(value, type), nullptr, 0,
                  0);
  return record;
}

// Structures are named by FormatValueType from their tag; any other code not listed gives "?".
const char *BaseTypeName(TypeCode type) {
  switch (type.Basic()) {
  case BasicType::kChar:
    return "char";
  case BasicType::kInt:
    return "int";
  case BasicType::kUnsigned:
    return "unsigned int";
  case BasicType::kLong:
    return "long";
  case BasicType::kUnsignedLong:
    return "unsigned long";
  case BasicType::kFloat:
    return "float";
  case BasicType::kVoid:
    return "void";
  default:
    return "?";
  }
}

// The defined label of the name: a function's own first, then the
// compile's. A reference made before the definition leaves an undefined
// local entry behind, which must not hide the global definition.
const BRFixupRec *DefinedLabel(const SymbolRecord &symbol) {
  const BRFixupRec *label = FindLocalLabel(symbol.name);
  if (label && label->defined)
    return label;
  label = FindGlobalLabel(symbol.name);
  return label && label->defined ? label : nullptr;
}

// A zero address stands for "not a BIOS symbol", and callers test it that way.
ADDR24 BiosAddress(const SymbolRecord &symbol) { return LookupBiosSymbol(symbol.name, ADDR24{}); }

// Resolution runs in order: the symbol's own address, then a BIOS entry, then a forward label
// reference whose placeholder the fixup later patches.
ADDR24 FunctionAddress(SymbolRecord &symbol, int16_t offset, uint16_t flags) {
  flags |= kFunctionFixup;
  ADDR24 address = Addr24FromLong(symbol.address);
  // Root code reaches a Corvid function in extended memory through a stub
  // of its own in root memory. The Z180 enters it through its root bouncer,
  // whose address the symbol already holds.
  const CodeGenSettings &setup = CodeGenSetup();
  if (setup.cpu == TargetCpu::Corvid && setup.noBouncers) {
    if (address.logical >= ExtWindowStart) {
      // secondAddress holds the function's root stub; while it is still zero, the reference is
      // marked as a bouncer fixup and the symbol is queued for a stub.
      address = Addr24FromLong(symbol.secondAddress);
      if (address.logical == 0) {
        flags |= kFixBouncer;
        std::vector<SymbolRecord *> &stubs = Q().stubStack;
        // One stub per function, however often it is referenced first.
        if (std::find(stubs.begin(), stubs.end(), &symbol) == stubs.end())
          stubs.push_back(&symbol);
      }
    }
    // In this mode every Corvid function reference drops the no-patch bit and marks the symbol as
    // wanting a stub, whether or not the function lies in the window.
    flags &= uint16_t(~kFixNoPatch);
    symbol.flagsC |= kFlagsCStubWanted;
  }
  // A nonzero logical address means the function is already placed.
  if (address.logical != 0)
    return address;
  const ADDR24 bios = BiosAddress(symbol);
  if (Addr24ToLong(bios) != 0)
    return bios;
  // A watch compile being set up must not create labels, only find them.
  if (WatchSetup())
    flags |= kFixLookupOnly;
  return Addr24FromLong(ReferenceLabel(symbol.name, CurrentCodePatchAddress(), flags, uint16_t(offset)));
}

} // namespace

// ---- sizes and types ---------------------------------------------------------

uint16_t TypeCodeSize(TypeCode type) {
  switch (type.Basic()) {
  case BasicType::kChar:
    return 1;
  case BasicType::kInt:
  case BasicType::kUnsigned:
    return 2;
  case BasicType::kLong:
  case BasicType::kUnsignedLong:
  case BasicType::kFloat:
    return 4;
  default:
    break;
  }
  // Void and any other non-structure code are 0 bytes, and so is a structure whose record is
  // missing.
  if (!type.IsStructure())
    return 0;
  const TypeRecord *record = TypeRecordAt(type);
  return record ? record->size : 0;
}

// A pushed value takes at least a word, so a char or a 1-byte structure takes 2 bytes.
uint16_t StackBytesOfType(TypeCode type) { return std::max(TypeCodeSize(type), kPushedWordBytes); }

uint16_t ValueStorageSize(const ValueRecord &value) {
  if (value.storage == ValueStorage::kStackStruct && !value.HasLevel())
    return StackBytesOfType(value.type);
  return TypeCodeSize(value.type);
}

// Gives the size of one element under the outermost level. For int a[3][4] with dimensions {3,4},
// the first dimension is skipped, the row gives 4, and the base gives 4*2=8. For an int pointer it
// gives 2, and for a pointer to a pointer also 2.
uint16_t ArrayDimensionProduct(const ValueRecord &value) {
  const uint16_t *dimension = value.dimensions;
  uint32_t declarator = value.declarator;
  if (OutermostLevel(declarator) == kLevelArray) {
    if (dimension)
      ++dimension;
  } else if (OutermostLevel(declarator) != kLevelPointer) {
    return 0;
  }
  uint16_t product = 1;
  for (declarator = RemoveLevel(declarator);; declarator = RemoveLevel(declarator)) {
    switch (OutermostLevel(declarator)) {
    case kLevelNone:
      return uint16_t(product * TypeCodeSize(value.type));
    case kLevelArray:
      if (dimension) {
        product = uint16_t(product * *dimension++);
      } else if (IsStringLiteralSymbol(value.symbol)) {
        product = value.length;
      } else {
        // The product keeps its value so that the caller can go on after the error.
        CompileError<kMsgDimensionUnknown>();
      }
      break;
    default:
      return uint16_t(product * kPointerBytes);
    }
  }
}

// An added pointer level keeps the first dimension in the product: int a[3][4] becomes
// pointer(array(array)), giving 3, then 12, then 24 bytes.
uint16_t ObjectByteSize(const ValueRecord &value) {
  ValueRecord pointer = value;
  pointer.declarator = AddLevel(value.declarator, kLevelPointer);
  return ArrayDimensionProduct(pointer);
}

// kPointer counts any pointer or array as its 2-byte address, and kPointee as the element size
// from ArrayDimensionProduct.
uint16_t OperandByteSize(const ValueRecord &value, OperandSizeMode mode) {
  if (value.HasLevel() && mode == OperandSizeMode::kPointer)
    return kPointerBytes;
  if (value.HasLevel() && mode == OperandSizeMode::kPointee)
    return ArrayDimensionProduct(value);
  return ValueStorageSize(value);
}

// With kStripOne an int pointer gives int, while an int pointer-to-pointer gives void, because the
// recursive call with kAddress still finds a level.
TypeCode TypeCodeAtLevel(const ValueRecord &value, LevelMode mode) {
  const bool addressInRegisters = value.storage == ValueStorage::kPrimary && value.IsLvalue();
  if (!value.HasLevel() && !addressInRegisters)
    return value.type;
  switch (mode) {
  case LevelMode::kBaseType:
    return value.type;
  case LevelMode::kAddress:
    return BasicType::kVoid;
  case LevelMode::kStripOne:
    break;
  }
  // The registers hold the object's address: that is the level taken off.
  ValueRecord inner = value;
  inner.declarator = RemoveLevel(value.declarator);
  inner.SetLvalue(false);
  return TypeCodeAtLevel(inner, LevelMode::kAddress);
}

// Any pointer or array is converted as an unsigned word.
TypeCode ConversionTypeCode(const ValueRecord &value) {
  return value.HasLevel() ? TypeCode(BasicType::kUnsigned) : value.type;
}

// Written as C writes a type (blanks, dimensions, the structure's tag), as
// the messages and the map file have always shown it; const stands where
// the type-text rule puts it: in front of a const base type, and after the
// "*" of a const pointer level, with no blank left at the end of the text.
std::string FormatValueType(const ValueRecord &value) {
  std::string base = BaseTypeName(value.type);
  if (value.type.IsStructure()) {
    const TypeRecord *record = TypeRecordAt(value.type);
    base = std::string("struct ") + (record ? record->tag : "?");
  }
  // Outermost level first: a pointer binds looser than what follows it.
  std::string declarator;
  const uint16_t *dimension = value.dimensions;
  uint32_t word = value.declarator;
  // For a pointer to an array, the pointer gives "*" and the array then wraps it, giving "int
  // (*)[3]"; an array of pointers gives "int *[3]".
  for (; OutermostLevel(word) != kLevelNone; word = RemoveLevel(word)) {
    const uint32_t kind = OutermostLevel(word);
    if (kind == kLevelPointer) {
      if (word & kConstLevelBit)
        declarator = (declarator.empty() ? "* const" : "* const ") + declarator;
      else
        declarator = "*" + declarator;
      continue;
    }
    if (!declarator.empty() && declarator.front() == '*')
      declarator = "(" + declarator + ")";
    if (kind == kLevelFunction) {
      declarator += "()";
    } else if (dimension) {
      declarator += "[" + std::to_string(*dimension++) + "]";
    } else {
      declarator += "[]";
    }
  }
  // Past the last level, the same bit marks the base type const.
  if (word & kConstLevelBit)
    base = "const " + base;
  return declarator.empty() ? base : base + " " + declarator;
}

// A string literal is named by the internal label of its pool offset; constants and records
// without a symbol give an empty name.
std::string ValueSymbolName(const ValueRecord &value) {
  if (IsStringLiteralSymbol(value.symbol))
    return MakeInternalLabel(value.poolOffset);
  if (value.storage != ValueStorage::kConstant && value.symbol)
    return value.symbol->name;
  return {};
}

// ---- addresses -------------------------------------------------------------------

bool HasFixedAddress(const ValueRecord &value, ValueStorage storage) {
  // Stack and register values still count as fixed when their symbol belongs to a fixed class or
  // is a string literal.
  if (IsFixedClass(storage))
    return true;
  if (storage != ValueStorage::kStackStruct && storage != ValueStorage::kPrimary)
    return false;
  if (IsStringLiteralSymbol(value.symbol))
    return true;
  return value.symbol && IsFixedClass(ValueStorage(value.symbol->kind));
}

bool IsFunctionWithFixedAddress(const ValueRecord &value) {
  return value.symbol && HasFixedAddress(value, value.storage) &&
         OutermostLevel(value.symbol->declarator) == kLevelFunction;
}

// A string literal is never resolved, because its address is always a label reference. A fixed
// function is resolved once it is placed, an external once a defined label exists, and anything
// else always.
bool HasResolvedAddress(const ValueRecord &value) {
  if (IsStringLiteralSymbol(value.symbol))
    return false;
  if (IsFunctionWithFixedAddress(value))
    return Addr24FromLong(value.symbol->address).logical != 0;
  if (value.symbol && value.symbol->kind == kClassExtern) {
    return DefinedLabel(*value.symbol) != nullptr;
  }
  return true;
}

// value.value holds the byte offset into the variable, which is added to the caller's offset.
ADDR24 VariableAddress(const ValueRecord &value, int16_t offset, uint16_t fixupFlags) {
  const int32_t byteOffset = int32_t(value.value);
  if (IsStringLiteralSymbol(value.symbol)) {
    const uint16_t flags = fixupFlags | kStringFixup | (WatchSetup() ? kFixLookupOnly : 0);
    const uint32_t label = ReferenceLabel(ValueSymbolName(value), CurrentCodePatchAddress(), flags,
                                          uint16_t(byteOffset + offset));
    return Addr24Add(Addr24FromLong(label), offset + byteOffset);
  }
  if (IsFunctionWithFixedAddress(value))
    return Addr24Add(FunctionAddress(*value.symbol, offset, fixupFlags), offset);
  if (value.storage == ValueStorage::kConstant) {
    // The error path still returns the summed offsets so that emission can continue.
    CompileError<kMsgConstantHasNoAddress>();
    return Addr24Add(ADDR24{}, offset + byteOffset);
  }
  ADDR24 address{};
  if (value.symbol) {
    const SymbolRecord &symbol = *value.symbol;
    if (HasResolvedAddress(value)) {
      // An external's address is its label's.
      address = symbol.kind == kClassExtern ? Addr24FromLong(DefinedLabel(symbol)->value)
                                                : Addr24FromLong(symbol.address);
    } else if (const ADDR24 bios = BiosAddress(symbol); Addr24ToLong(bios) != 0) {
      address = bios;
    } else {
      // Not placed and not in the BIOS, so a forward reference is recorded and its placeholder is
      // returned.
      address = Addr24FromLong(ReferenceLabel(symbol.name, CurrentCodePatchAddress(), fixupFlags | kFunctionFixup,
                                              uint16_t(byteOffset + offset)));
    }
  }
  return Addr24Add(address, offset + byteOffset);
}

// A value counts as in the cofunction frame only under a cofunction attribute, and only when its
// offset plus frameBase is zero or above.
bool InCofunctionFrame(const ValueRecord &value) {
  // What the code pushes stands below the locals in the frame's offsets,
  // on the stack, not in the instance's frame.
  return (Attributes().current & kAttrCofuncMask) && int32_t(int16_t(value.value)) + Emission().frameBase >= 0;
}

int16_t LocalStackOffset(const ValueRecord &value) {
  const EmissionState &e = Emission();
  // For an offset of -4, a frameBase of 10 and a stackOffset of -2, outside a cofunction frame the
  // result is 6+2+0=8, because the bytes pushed since entry lie between SP and the frame.
  int32_t offset = int16_t(value.value) + e.frameBase;
  if (!InCofunctionFrame(value))
    offset += std::abs(int32_t(e.stackOffset)) + std::abs(int32_t(e.ipStackOffset));
  return int16_t(offset);
}

std::vector<SymbolRecord *> &StubStack() { return Q().stubStack; }

// Nested guards restore in reverse order, each putting back the cache that was set before it.
AddressPatchedInCache::AddressPatchedInCache(EmitCache *cache) : saved_(Q().patchCache) { Q().patchCache = cache; }
AddressPatchedInCache::~AddressPatchedInCache() { Q().patchCache = saved_; }

// ---- constant tests -------------------------------------------------------------

bool ConstantEquals(const ValueRecord &value, double number) {
  // Only numeric constant types compare, so a void-pointer constant never equals any number.
  return value.storage == ValueStorage::kConstant && IsNumericConstantType(value.type) &&
         ConstantNumber(value) == number;
}

bool IsIntegralConstant(const ValueRecord &value) {
  if (value.storage != ValueStorage::kConstant)
    return false;
  const double number = ConstantNumber(value);
  // A float constant 3.0 counts as integral, but 2.5 does not.
  return number == std::floor(number);
}

bool IsNullPointerConstant(const ValueRecord &value) {
  // MakeVoidPointerConstant(0) is excluded, because it has a pointer level.
  return !value.HasLevel() && !value.symbol && IsIntegralConstant(value) && ConstantEquals(value, 0);
}

int32_t SmallConstantValue(const ValueRecord &value) {
  const int32_t n = int32_t(value.value);
  return n >= kSmallConstantLow && n <= kSmallConstantHigh ? n : 0;
}

bool ConstantInRange(const ValueRecord &value, double low, double high) {
  const double number = ConstantNumber(value);
  return low <= number && number <= high;
}

// Reports the error itself; the caller only needs the result.
bool CheckConstantRange(const ValueRecord &value, double low, double high) {
  if (ConstantInRange(value, low, high))
    return true;
  CompileError<kMsgConstantOutOfRange>();
  return false;
}

namespace {
bool IsLongOrFloatType(TypeCode type) {
  return type == BasicType::kLong || type == BasicType::kUnsignedLong || type == BasicType::kFloat;
}
} // namespace

bool IsLongOrFloatValue(const ValueRecord &value) { return !value.HasLevel() && IsLongOrFloatType(value.type); }

// Also accepts a function returning a long, an unsigned long or a float, as a call's result.
bool IsLongOrFloatResult(const ValueRecord &value) {
  return (!value.HasLevel() || value.Level() == kLevelFunction) && IsLongOrFloatType(value.type);
}

bool IsPointerToFunction(const ValueRecord &value) {
  // Masks the bits of the two outermost levels and compares them with the two pointer kinds.
  const uint32_t kinds = value.declarator & kTwoLevelKinds;
  return kinds == kPointerToFunction || kinds == kPointerToDesignator;
}

// ---- makers --------------------------------------------------------------------------

ValueRecord MakeValueFromSymbol(SymbolRecord &symbol) {
  // Register and parameter-area symbols are addressed as statics. Arrays and functions are no
  // lvalues, and the definition field is sign-extended from 16 bits into the value.
  ValueStorage storage = ValueStorage(symbol.kind);
  if (symbol.kind == kClassRegister || symbol.kind == kClassParameterArea)
    storage = ValueStorage::kStatic;
  const uint32_t outer = OutermostLevel(symbol.declarator);
  const bool lvalue = outer != kLevelArray && outer != kLevelFunction;
  ValueRecord record;
  InitValueRecord(record, storage, symbol.type, symbol.declarator, &symbol,
                  uint32_t(int32_t(int16_t(symbol.definition))), symbol.list.empty() ? nullptr : symbol.list.data(),
                  lvalue, 0);
  return record;
}

ValueRecord MakeCharConstantValue(uint8_t c) { return MakeConstant(BasicType::kChar, kLevelNone, c); }
ValueRecord MakeIntConstantValue(int16_t n) { return MakeConstant(BasicType::kInt, kLevelNone, uint32_t(int32_t(n))); }
ValueRecord MakeIntConstantFromHostInt(int32_t n) { return MakeConstant(BasicType::kInt, kLevelNone, uint32_t(n)); }
ValueRecord MakeUnsignedConstantValue(uint32_t n) { return MakeConstant(BasicType::kUnsigned, kLevelNone, n); }
ValueRecord MakeLongConstantValue(uint32_t n) { return MakeConstant(BasicType::kLong, kLevelNone, n); }
ValueRecord MakeUnsignedLongConstantValue(uint32_t n) { return MakeConstant(BasicType::kUnsignedLong, kLevelNone, n); }
ValueRecord MakeFloatConstantValue(float f) {
  return MakeConstant(BasicType::kFloat, kLevelNone, std::bit_cast<uint32_t>(f));
}
ValueRecord MakeVoidPointerConstant(uint16_t address) { return MakeConstant(BasicType::kVoid, kLevelPointer, address); }
ValueRecord MakeFaultStandIn(TypeCode type) {
  ValueRecord standIn = MakeConstant(type, kLevelNone, 0);
  standIn.flags2 |= kValueFlags2FaultStandIn;
  return standIn;
}

ValueRecord MakeValue(TypeCode type, uint32_t declarator, ValueStorage storage, bool lvalue) {
  ValueRecord record;
  InitValueRecord(record, storage, type, declarator, nullptr, 0, nullptr, lvalue, 0);
  return record;
}

void MakeConstantValue(ValueRecord &record, TypeCode type, uint32_t value) { record = MakeConstant(type, 0, value); }

// Empties the stub queue and drops any patch cache that is still set.
void ResetValueQueries() { Q() = ValueQueryState{}; }

} // namespace tsw
