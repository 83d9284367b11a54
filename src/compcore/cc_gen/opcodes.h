#pragma once

#include <cstdint>

// The opcodes the code generator's layers write themselves, from the byte
// output's page-crossing jumps and the start-up stub up to the jump and
// call emitters: one name for each, whichever layer writes it.
namespace tsw {

inline constexpr uint8_t kOpJump = 0xC3;
inline constexpr uint8_t kOpCall = 0xCD;
inline constexpr uint8_t kOpReturn = 0xC9;
inline constexpr uint8_t kOpLoadA = 0x3E;
// Corvid only: 16-bit address and page byte.
inline constexpr uint8_t kOpLongJump = 0xC7;
inline constexpr uint8_t kOpLongCall = 0xCF;
// The condition field (bits 3-5) of JP cc (C2) and CALL cc (C4).
inline constexpr uint8_t kOpJumpIf = 0xC2;
inline constexpr uint8_t kOpCallIf = 0xC4;

} // namespace tsw
