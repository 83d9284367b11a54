#pragma once

#include "runner/progen.h"

namespace tsw::target {

// The CI sample's generator limits: small frames and shallow recursion,
// element sizes of powers of two, and long and float targets compounded
// with leaves only, which keeps it to what the compiler builds right today.
inline const ProgramLimits kCiProgramLimits = [] {
  ProgramLimits limits;
  limits.functions = 3;
  limits.statements = 4;
  limits.frameBytes = 40;
  limits.recursionDepth = 2;
  limits.oddStructureSizes = false;
  limits.wideCompoundOperands = false;
  return limits;
}();

} // namespace tsw::target
