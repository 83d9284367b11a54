#include "compcore/cc_parse/expr/value_ops.h"

#include "compcore/cc_gen/codegen_upcalls.h"
#include "compcore/cc_gen/instructions.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_parse/expr/expr_walk.h"
#include "foundation/msgnumbers.h"
#include "compcore/common/cc_session.h"
#include "compcore/common/cc_storage.h"

#include <set>
#include <vector>

namespace tsw {

namespace {

// An SP-relative word access takes an 8-bit unsigned offset; the word's
// second byte must still lie inside it.
constexpr int kStackReach = 256;
constexpr uint16_t kWordBytes = 2;

bool IsStackStorage(ValueStorage storage) {
  return storage == ValueStorage::kAuto || storage == ValueStorage(kClassParameterArea);
}

void MarkLvalue(ValueRecord &value) {
  value.SetLvalue(true);
  value.wasLvalue = 1;
}

bool IsPlainVoid(TypeCode type, uint32_t word) { return type == BasicType::kVoid && OutermostLevel(word) == kLevelNone; }

bool IsArrayOrPointer(uint32_t kind) { return kind == kLevelArray || kind == kLevelPointer; }

// The kinds of a declarator word's levels, their const marks dropped: a
// const object or pointee is no level of its own.
uint32_t LevelKinds(uint32_t word) {
  uint32_t kinds = 0;
  for (int shift = 0; shift < 32; shift += kLevelBits)
    kinds |= ((word >> shift) & kLevelKindMask) << shift;
  return kinds;
}

} // namespace

bool CheckValueNotVoid(const ValueRecord &value) {
  if (value.type == BasicType::kVoid && !value.HasLevel()) {
    CompileError<kMsgVoidValueUsed>();
    return false;
  }
  return true;
}

bool IsDirectlyAddressable(const ValueRecord &value) {
  switch (value.storage) {
  case ValueStorage::kConstant:
  case ValueStorage::kGlobal:
  case ValueStorage::kStatic:
  case ValueStorage::kRegisterClass:
  case ValueStorage::kExtern:
    return true;
  default:
    break;
  }
  if (!IsStackStorage(value.storage))
    return false;
  // Only the frame pointer and the Corvid's SP-relative word access reach
  // a stack variable; otherwise its address must be computed into HL, the
  // register the value itself travels in.
  return ChooseFrameAddressingKind(value) != AddressingKind::kIndirectHL &&
         (CanUseFrameIndex(value) || LocalStackOffset(value) + kWordBytes < kStackReach);
}

bool CheckAssignable(const ValueRecord &value) {
  if (value.IsLvalue())
    return true;
  if (value.StandsForToldFault())
    return false;
  const bool scalar = (value.Level() == kLevelNone && !value.type.IsStructure()) || value.Level() == kLevelPointer;
  switch (value.storage) {
  case ValueStorage::kGlobal:
  case ValueStorage::kAuto:
  case ValueStorage::kStatic:
  case ValueStorage::kRegisterClass:
  case ValueStorage::kExtern:
    if (scalar)
      return true;
    break;
  default:
    break;
  }
  CompileError<kMsgNotAssignable>();
  return false;
}

bool RefuseStructureValue(ValueRecord &value, bool tell) {
  if (!value.IsStructureObject())
    return false;
  if (tell)
    CompileError<kMsgStructAsValue>();
  if (value.storage == ValueStorage::kStackStruct && WalkEmitsCode())
    EmitStackAdjustAndTrack(int16_t(OperandByteSize(value, OperandSizeMode::kStorage)));
  value = MakeFaultStandIn();
  return true;
}

void DereferenceValue(ValueRecord &value) {
  const uint32_t kind = value.Level();
  if (value.StandsForToldFault() && kind == kLevelNone)
    return;
  if (kind != kLevelArray && kind != kLevelPointer) {
    CompileError<kMsgNotIndirectable>();
    // A structure then stands as its first bytes taken as an int, which
    // may be read and written without another word.
    if (value.IsStructureObject() && value.storage != ValueStorage::kStackStruct) {
      value.type = BasicType::kInt;
      MarkLvalue(value);
      return;
    }
    if (RefuseStructureValue(value, false))
      return;
  }
  if (kind != kLevelPointer) {
    if (!value.dimensions) {
      value.declarator = RemoveLevel(value.declarator);
      MarkLvalue(value);
      return;
    }
    ++value.dimensions;
  }
  // The object lies where the pointer points, so the pointer itself must
  // be in the register first: an address constant, or a pointer variable
  // whose record still designates its own storage.
  const bool pointerValueHeld = value.storage == ValueStorage::kPrimary && !value.IsLvalue();
  if (value.storage == ValueStorage::kConstant || (kind == kLevelPointer && !pointerValueHeld)) {
    // A constant reader's walk loads nothing: the object is no constant.
    if (WalkEmitsCode())
      Upcalls().LoadOperandToValueRegister(value);
    else
      Walk().needsCode = true;
  }
  value.declarator = RemoveLevel(value.declarator);
  // What an address constant designates is the object, no longer an address.
  value.addressConstant = 0;
  if (value.Level() == kLevelArray)
    return;
  MarkLvalue(value);
}

namespace {
std::set<std::vector<uint16_t>> &KeptDimensionLists() {
  static std::set<std::vector<uint16_t>> lists;
  return lists;
}
} // namespace

const uint16_t *DimensionsUnderNewLevel(const ValueRecord &value, uint16_t dimension) {
  std::vector<uint16_t> list{dimension};
  const uint16_t *own = value.dimensions;
  for (uint32_t word = value.declarator; OutermostLevel(word) != kLevelNone; word = RemoveLevel(word)) {
    if (OutermostLevel(word) != kLevelArray)
      continue;
    if (own)
      list.push_back(*own++);
    else
      list.push_back(IsStringLiteralSymbol(value.symbol) ? value.length : kUnsizedDimension);
  }
  return KeptDimensionLists().insert(std::move(list)).first->data();
}

void ResetDimensionLists() { KeptDimensionLists().clear(); }

uint32_t &SideEffectCounter() {
  static uint32_t count;
  return count;
}

void NoteSideEffect(ValueRecord &value) {
  value.sideEffects = 1;
  ++SideEffectCounter();
}

TypeMatch TypeCompatibility(TypeCode targetType, TypeCode sourceType, uint32_t targetWord, uint32_t sourceWord) {
  targetWord = LevelKinds(targetWord);
  sourceWord = LevelKinds(sourceWord);
  const bool bothAddresses = IsArrayOrPointer(OutermostLevel(targetWord)) && IsArrayOrPointer(OutermostLevel(sourceWord));
  if (bothAddresses && (targetType == BasicType::kVoid || sourceType == BasicType::kVoid || CompilerConfig().tcptr == 0))
    return TypeMatch::kCompatible;
  if (IsPlainVoid(targetType, targetWord) || IsPlainVoid(sourceType, sourceWord))
    return TypeMatch::kVoidInvolved;
  if (targetType == sourceType) {
    if (targetWord == sourceWord)
      return TypeMatch::kCompatible;
    for (; targetWord != 0 && sourceWord != 0; targetWord = RemoveLevel(targetWord), sourceWord = RemoveLevel(sourceWord)) {
      const uint32_t t = OutermostLevel(targetWord), s = OutermostLevel(sourceWord);
      if (t != s && (!IsArrayOrPointer(t) || !IsArrayOrPointer(s)))
        return TypeMatch::kDifferentLevels;
    }
    return targetWord != 0 || sourceWord != 0 ? TypeMatch::kDifferentLevels : TypeMatch::kCompatible;
  }
  if (targetType.IsStructure() || sourceType.IsStructure())
    return TypeMatch::kDifferentStructures;
  const bool targetLevels = OutermostLevel(targetWord) != kLevelNone;
  const bool sourceLevels = OutermostLevel(sourceWord) != kLevelNone;
  return targetLevels != sourceLevels ? TypeMatch::kPointerAgainstValue : TypeMatch::kCompatible;
}

void ReportTypeMismatch(TypeMatch match, const ValueRecord &target, const ValueRecord &source) {
  switch (match) {
  case TypeMatch::kCompatible:
    break;
  case TypeMatch::kDifferentStructures:
    CompileWarningTrivial<kMsgStructTypesDiffer>();
    break;
  case TypeMatch::kDifferentLevels:
    CompileWarningTrivial<kMsgPointerLevelsDiffer>(FormatValueType(target), FormatValueType(source));
    break;
  case TypeMatch::kVoidInvolved:
    CompileError<kMsgVoidInAssignment>();
    break;
  case TypeMatch::kPointerAgainstValue:
    CompileWarningTrivial<kMsgPointerMixed>(FormatValueType(target), FormatValueType(source));
    break;
  }
}

} // namespace tsw
