#pragma once

#include "simboard/kernel_frames.h"

namespace tsw::testing {

// The serial link's tests take the simulated board's kernel frames as their
// board, over its own memory and with its faults.
using FakeKernel = simboard::KernelFrames;

} // namespace tsw::testing
