#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

// The type code of a value, a symbol or a declaration: a basic type, or a
// structure or union named by its type record. Both share one byte, the
// structures from 16 up, in the order their records were made; the raw byte
// is also what generated code's argument descriptors, the debugger and the
// watch records the IDE reads carry.
namespace tsw {

// The codes keep the gaps of the stored byte; the integer types rank from
// char to unsigned long, so an ordering compares conversion ranks.
enum class BasicType : uint8_t {
  kNone = 0,
  kChar = 1,
  kInt = 2,
  kUnsigned = 3,
  kLong = 4,
  kUnsignedLong = 5,
  kFloat = 7,
  kLabel = 11,
  kVoid = 12,
};

class TypeCode {
public:
  // The first structure's code; the codes below it are basic types.
  static constexpr uint8_t kFirstStructureCode = 16;
  static constexpr uint8_t kLastStructureCode = 255;

  constexpr TypeCode() = default;
  constexpr TypeCode(BasicType basic) : code_(uint8_t(basic)) {}

  // The structure made `index`th (from 0).
  static constexpr TypeCode Structure(unsigned index) { return FromRaw(uint8_t(kFirstStructureCode + index)); }
  // The code from its raw byte.
  static constexpr TypeCode FromRaw(uint8_t raw) {
    TypeCode code;
    code.code_ = raw;
    return code;
  }

  constexpr bool IsStructure() const { return code_ >= kFirstStructureCode; }
  constexpr unsigned StructureIndex() const { return unsigned(code_ - kFirstStructureCode); }
  // A structure's code answers none of the named basic types.
  constexpr BasicType Basic() const { return BasicType(code_); }
  constexpr uint8_t Raw() const { return code_; }

  friend constexpr bool operator==(TypeCode, TypeCode) = default;
  friend constexpr auto operator<=>(TypeCode, TypeCode) = default;

private:
  uint8_t code_ = 0;
};

// Copied and compared as often as a byte, and as cheaply.
static_assert(sizeof(TypeCode) == 1 && std::is_trivially_copyable_v<TypeCode>);

} // namespace tsw
