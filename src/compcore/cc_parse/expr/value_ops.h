#pragma once

#include "compcore/cc_gen/value_record.h"

// What the expression compiler does to a value record between reading an
// operand and handing it to the code generator: the checks every operator
// makes of its operands, the type check every store and conversion makes of
// its two sides, and the one indirection that unary '*', subscripts and
// calls through pointers share. Each check reports through the
// diagnostic list and leaves the record as it was, so the walk goes on.
namespace tsw {

// False (399) for a plain void value; `void *` and void functions not yet
// called are values like any other.
bool CheckValueNotVoid(const ValueRecord &value);

// True when the value can be stepped or stored in place: constants and
// fixed-address objects always; stack variables when the frame pointer or
// an SP-relative word access reaches them.
bool IsDirectlyAddressable(const ValueRecord &value);

// True for an lvalue and for a named scalar object; otherwise 458, which a
// value standing for a fault already told does not get.
bool CheckAssignable(const ValueRecord &value);

// A structure where a number is wanted: 402, and the structure stands as
// the int 0 of a fault told from then on (given back to the stack where a
// call left it), so that what uses it raises nothing more. Without `tell`
// the fault is already told. False, and nothing done, for any other value.
bool RefuseStructureValue(ValueRecord &value, bool tell = true);

// Takes one array or pointer level off: the record then designates the
// element or the pointee. An address constant, and a pointer not yet
// held in the value register, are loaded first, as the object lies where
// they point. 459 when there is no level to take, after
// which the value is treated as an array (a structure as an int); a value
// that stands for a fault already told stays what it is.
void DereferenceValue(ValueRecord &value);

// The dimension list of a new outermost array level over `value`'s levels
// (the address of a fixed object, an array taken as a pointer to arrays, a
// function designator): `dimension` for the new level, then one entry for
// each array level of the value, from its own list (a string literal's
// length where it has none, else unsized). Each list is kept at a fixed
// place until ResetDimensionLists, as a symbol's list is, for the records
// that point into it.
const uint16_t *DimensionsUnderNewLevel(const ValueRecord &value, uint16_t dimension);
// The dimension of a level whose bound is not known, as of `extern int a[]`.
inline constexpr uint16_t kUnsizedDimension = 0;
void ResetDimensionLists();

// Marks the value as the result of an operation with side effects (a
// call, a store, a step whose value is used): sizeof then keeps the
// operand's code.
void NoteSideEffect(ValueRecord &value);
// How many side effects were marked so far.
uint32_t &SideEffectCounter();

// The type check every store and conversion makes of its two sides.
enum class TypeMatch : uint8_t {
  kCompatible = 0,
  kDifferentStructures = 1,
  kDifferentLevels = 2,
  kVoidInvolved = 3,
  kPointerAgainstValue = 4,
};
TypeMatch TypeCompatibility(TypeCode targetType, TypeCode sourceType, uint32_t targetWord, uint32_t sourceWord);
// 436, 437, 438 or 519 for a match other than compatible.
void ReportTypeMismatch(TypeMatch match, const ValueRecord &target, const ValueRecord &source);

} // namespace tsw
