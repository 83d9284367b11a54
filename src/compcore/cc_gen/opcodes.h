#pragma once

#include <cstdint>

// The opcodes the code generator's layers write themselves, from the byte
// output's page-crossing jumps and the start-up stub up to the jump and
// call emitters: one name for each, whichever layer writes it.
namespace tsw {

inline constexpr uint8_t kOpNop = 0x00;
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

// Loads, stores and the stack.
inline constexpr uint8_t kOpLoadB = 0x06;     // ld b,n
inline constexpr uint8_t kOpLoadC = 0x0E;     // ld c,n
inline constexpr uint8_t kOpLoadHl = 0x21;    // ld hl,nn
inline constexpr uint8_t kOpStoreHl = 0x22;   // ld (nn),hl
inline constexpr uint8_t kOpIncHl = 0x23;     // inc hl
inline constexpr uint8_t kOpStoreAtHl = 0x36; // ld (hl),n
inline constexpr uint8_t kOpOrA = 0xB7;       // or a
inline constexpr uint8_t kOpExx = 0xD9;
inline constexpr uint8_t kOpPopHl = 0xE1;
inline constexpr uint8_t kOpPushHl = 0xE5; // after kPrefixIx: push ix
// Prefixes: the bit instructions, IX in place of HL, the extended page.
inline constexpr uint8_t kPrefixCb = 0xCB;
inline constexpr uint8_t kPrefixIx = 0xDD;
inline constexpr uint8_t kPrefixEd = 0xED;

} // namespace tsw
