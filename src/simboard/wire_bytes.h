#pragma once

#include <cstdint>
#include <vector>

// The byte orders of the TCP/IP link's messages (headers big-endian,
// download and status figures little-endian) and of the Z80's memory
// (little-endian).
namespace tsw::simboard {

inline uint16_t Little16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Little32(const uint8_t *p) { return Little16(p) | uint32_t(Little16(p + 2)) << 16; }
inline void SetLittle16(uint8_t *p, uint16_t x) {
  p[0] = uint8_t(x);
  p[1] = uint8_t(x >> 8);
}
inline uint16_t Big16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline void PutBig16(std::vector<uint8_t> &v, uint16_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

inline uint32_t Big32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void PutBig32(std::vector<uint8_t> &v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8)
    v.push_back(uint8_t(x >> s));
}
inline void PutLittle32(std::vector<uint8_t> &v, uint32_t x) {
  for (int s = 0; s < 32; s += 8)
    v.push_back(uint8_t(x >> s));
}

} // namespace tsw::simboard
