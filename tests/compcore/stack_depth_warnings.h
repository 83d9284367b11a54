#pragma once

#include "foundation/msgnumbers.h"

#include <gtest/gtest.h>

// Warnings 660 and 661 say that the compiler lost count of the words its
// own code pushed: the code of that line is wrong, whatever else the test
// checks. The compile fixtures note them as their texts are looked up (every
// raised diagnostic's is) and fail the test that met one, but a test that
// makes the fault on purpose.
namespace tsw::testing {

class StackDepthWarnings {
public:
  void Note(unsigned id) const {
    if (id == kMsgStackDepthDiffers || id == kMsgStackDepthNegative)
      ++met_;
  }
  // The test provokes them itself.
  void Expect() { expected_ = true; }
  void ExpectNoneMet() const {
    if (expected_)
      return;
    EXPECT_EQ(met_, 0) << "the compile warned that the stack depth after an expression was not the expected one "
                          "(660/661): its code is wrong";
  }

private:
  mutable int met_ = 0;
  bool expected_ = false;
};

} // namespace tsw::testing
