#pragma once

#include "runner/progen.h"

namespace tsw::target {

// The CI sample's generator limits: the generator's own shapes (deep
// frames, deep recursion, odd element sizes, wide compound operands) in
// fewer and shorter functions, which keeps the sample quick to run.
inline const ProgramLimits kCiProgramLimits = [] {
  ProgramLimits limits;
  limits.functions = 3;
  limits.statements = 4;
  return limits;
}();

} // namespace tsw::target
