#pragma once

#include "foundation/msgnumbers.h"
#include <cstdint>

// Module names and message numbers of the link's failures.
namespace tsw {

inline constexpr const char *kModuleTcs = "compcore\\tcs";
inline constexpr const char *kModuleTc = "compcore\\tc";

// A serial device that did not open, and why.
inline constexpr unsigned kMsgPortAbsent = 5181; // "Cannot open the serial port %s: there is no such device."
inline constexpr unsigned kMsgPortPermission =
    5182;                                        // "... permission denied. Add your user to the device's group %s ..."
inline constexpr unsigned kMsgPortBusy = 5183;   // "Cannot open the serial port %s: another program is using it."
inline constexpr unsigned kMsgPortFailed = 5184; // "Cannot open the serial port %s: %s."

} // namespace tsw
