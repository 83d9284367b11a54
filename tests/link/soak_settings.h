#pragma once

#include <cstdlib>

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

} // namespace tsw::testing
