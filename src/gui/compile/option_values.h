#pragma once

#include <cstdint>

// The compiler's configuration values as the option dialogs edit them.
// Each record is read and stored whole: the values a dialog does not show
// ride along, so storing it changes nothing else.
namespace tsw {

struct CompilerOptionValues {
  uint16_t warn = 0, index = 0, ptr = 0, stack = 0, size = 0, lit = 0, mac = 0, sym = 0, cchexf = 0;
  uint16_t tcprot = 0, tcptr = 0, tcdmtn = 0;
  bool operator==(const CompilerOptionValues &) const = default;
};

// Memory sizes in 4096-byte pages, but "ramg" in bytes.
struct MemoryMapOptionValues {
  uint16_t romx = 0, rome = 0, rams = 0, rame = 0, ramg = 0, ramcfg = 0;
  bool operator==(const MemoryMapOptionValues &) const = default;
};

struct RootMapOptionValues {
  uint16_t ustk = 0, astk = 0, heap = 0, free = 0;
  bool operator==(const RootMapOptionValues &) const = default;
};

struct ReservedMemoryOptionValues {
  uint16_t logrs = 0, logxs = 0;
  bool operator==(const ReservedMemoryOptionValues &) const = default;
};

// The board a compile without a board assumes: its type, its crystal's
// speed in Hz, its RAM and its flash in kilobytes.
struct BoardDescriptionValues {
  uint16_t boardType = 0;
  int32_t crystalSpeed = 0, ramSize = 0, flashSize = 0;
  bool operator==(const BoardDescriptionValues &) const = default;
};
// What a board description may say: a board type, a crystal that divides
// to at least one 19200 baud step, and sizes of one to 127 size codes of
// 32 KB.
inline constexpr int32_t kLowestBoardType = 1, kHighestBoardType = 0xFFFF;
inline constexpr int32_t kLowestCrystal = 614400, kHighestCrystal = 100000000;
inline constexpr int32_t kSizeUnitKb = 32, kLargestSizeKb = kSizeUnitKb * 127;

// What the last compile recorded for the information dialog. Addresses
// are logical root addresses, but the extended code's are physical.
struct CompileStatistics {
  uint16_t rootCodeStart = 0, rootCodeEnd = 0;
  uint32_t xmemCodeStart = 0, xmemCodeEnd = 0;
  uint16_t stackStart = 0, stackEnd = 0;
  uint16_t freeStart = 0, freeEnd = 0;
  uint16_t rootDataStart = 0, rootDataEnd = 0;
  uint32_t lines = 0;
  uint32_t startMs = 0, endMs = 0;
  uint32_t bytesWritten = 0, bytesSent = 0;
  // Every warning the compile found, and those of them the message window
  // lists (Max warnings keeps the others out).
  uint32_t warningsFound = 0, warningsListed = 0;
};

// The bytes of code (root and extended, each range's ends included) and of
// root data a compile made.
inline unsigned CodeBytes(const CompileStatistics &s) {
  return (s.xmemCodeEnd - s.xmemCodeStart) + unsigned(s.rootCodeEnd - s.rootCodeStart) + 2;
}
inline unsigned RootDataBytes(const CompileStatistics &s) { return unsigned(s.rootDataEnd - s.rootDataStart + 1); }

} // namespace tsw
