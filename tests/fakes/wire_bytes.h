#pragma once

#include <cstdint>
#include <vector>

// The byte orders of the TCP/IP link's messages: headers big-endian,
// download and status figures little-endian.
namespace tsw::testing {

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

} // namespace tsw::testing
