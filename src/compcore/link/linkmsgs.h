#pragma once

#include "foundation/msgnumbers.h"
#include <cstdint>

// Module names of the link's failures; their message numbers are in
// foundation/msgnumbers.h.
namespace tsw {

inline constexpr const char *kModuleTcs = "compcore\\tcs";
inline constexpr const char *kModuleTc = "compcore\\tc";

} // namespace tsw
