#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/addr24.h"
#include "foundation/xerr.h"

// What the link soaks share: their size, their transfers and their figures.
namespace tsw::testing {

// How many transfers a soak runs and from which seed: a fixed sample unless
// the soak script sets TSW_LINK_SOAK_TRANSFERS and TSW_LINK_SOAK_SEED.
struct SoakSettings {
  unsigned transfers;
  unsigned seed;
};

inline SoakSettings SoakSettingsFromEnvironment(unsigned transfers, unsigned seed) {
  if (const char *n = std::getenv("TSW_LINK_SOAK_TRANSFERS"))
    transfers = unsigned(std::strtoul(n, nullptr, 10));
  if (const char *s = std::getenv("TSW_LINK_SOAK_SEED"))
    seed = unsigned(std::strtoul(s, nullptr, 10));
  return {transfers, seed};
}

// A read or write of 1 to 256 random bytes somewhere in the low 56 KiB.
struct SoakTransfer {
  bool write;
  uint32_t count;
  ADDR24 address;
  std::vector<uint8_t> data;
};

inline SoakTransfer RandomTransfer(std::mt19937 &rng) {
  SoakTransfer t;
  t.write = rng() % 2 == 0;
  t.count = std::uniform_int_distribution<uint32_t>(1, 256)(rng);
  t.address = MakeAddr24(0, uint16_t(std::uniform_int_distribution<uint32_t>(0x100, 0xDE00)(rng)));
  t.data.resize(t.count);
  for (uint8_t &b : t.data)
    b = uint8_t(rng());
  return t;
}

// How a transfer ended: 0 done, else its message number, or kUnnumbered for
// a failure that has none.
inline constexpr uint32_t kUnnumbered = UINT32_MAX;

template <class Fn> uint32_t EndingOf(Fn fn) {
  try {
    fn();
  } catch (const xErr &e) {
    return e.Message() ? e.Message() : kUnnumbered;
  } catch (...) {
    return kUnnumbered;
  }
  return 0;
}

struct SoakFigures {
  unsigned transfers = 0;
  unsigned faults = 0;
  unsigned right = 0;
  std::map<uint32_t, unsigned> errors; // by message number
  unsigned unnumbered = 0;
  unsigned late = 0; // ended past its time bound

  // Counts a failed ending; false for a success, which the soak judges.
  bool CountFailure(uint32_t ending) {
    if (ending == kUnnumbered)
      ++unnumbered;
    else if (ending)
      ++errors[ending];
    return ending != 0;
  }

  void Print(const char *title, const std::string &wrongResults) const {
    std::printf("%s: %u transfers, %u faults; %u right, %s, %u unnumbered, %u late; errors:", title, transfers, faults,
                right, wrongResults.c_str(), unnumbered, late);
    for (const auto &[number, n] : errors)
      std::printf(" %u x%u", number, n);
    std::printf("\n");
  }
};

} // namespace tsw::testing
