/*
 * Hashes the identifier part of a name into a bucket index.
 */
#include "compcore/cc_stab/name_hash.h"

#include "compcore/cc_in/cc_in.h"

namespace tsw {

std::string_view IdentifierPrefix(std::string_view name) {
  size_t n = 0;
  while (n < name.size() && IsIdentChar(name[n]))
    ++n;
  return name.substr(0, n);
}

uint32_t HashName(std::string_view name, uint32_t modulus) {
  uint32_t s = 0, t = 0;
  for (char ch : IdentifierPrefix(name)) {
    uint32_t c = static_cast<unsigned char>(ch);
    s += c;
    t = 2 * t + c;
  }
  // For "ab", s is 195 and t is 292, giving 1071 before reduction; a zero modulus returns 0
  // instead of dividing.
  return modulus ? (s + 3 * t) % modulus : 0;
}

} // namespace tsw
