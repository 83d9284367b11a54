// The stack model on loops that keep data in their frame: a pointer stepped
// through the caller's arguments, as a function reading a variable argument
// list does, is followed to the function's return on both processors, and a
// return that takes the wrong word after such a loop is still seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack_model.h"

namespace tsw::target {
namespace {

using testing::StackModel;
using testing::StepOutcome;

constexpr uint16_t kCodeAt = 0x4000;

// ld hl,0; add hl,sp; push hl; then each round: pop hl; inc hl; inc hl;
// push hl; ld a,(hl); or a; jr nz (back to the pop); and after the loop
// `exit`.
std::vector<uint8_t> PointerWalk(const std::vector<uint8_t> &exit) {
  std::vector<uint8_t> code = {0x21, 0x00, 0x00, 0x39, 0xE5, 0xE1, 0x23, 0x23, 0xE5, 0x7E, 0xB7, 0x20, 0xF8};
  code.insert(code.end(), exit.begin(), exit.end());
  return code;
}

StepOutcome Step(TargetCpu cpu, const std::vector<uint8_t> &code) {
  ImageBytes image;
  for (size_t i = 0; i < code.size(); ++i)
    image[uint32_t(kCodeAt + i)] = code[i];
  return StackModel(cpu, image).Run(StackModel::StartState(kCodeAt));
}

class StackModelLoopTest : public ::testing::TestWithParam<TargetCpu> {};

TEST_P(StackModelLoopTest, APointerSteppedInTheFrameIsFollowedToTheReturn) {
  constexpr uint8_t kPopHl = 0xE1, kReturn = 0xC9;
  const StepOutcome outcome = Step(GetParam(), PointerWalk({kPopHl, kReturn}));
  EXPECT_TRUE(outcome.problems.empty()) << outcome.problems.front();
  ASSERT_FALSE(outcome.exits.empty());
  for (const testing::MachineState &exit : outcome.exits)
    EXPECT_EQ(exit.sp, 2) << "SP after the return";
}

TEST_P(StackModelLoopTest, AReturnPastItsOwnWordAfterTheLoopIsSeen) {
  constexpr uint8_t kPopHl = 0xE1, kReturn = 0xC9;
  const StepOutcome outcome = Step(GetParam(), PointerWalk({kPopHl, kPopHl, kReturn}));
  ASSERT_FALSE(outcome.problems.empty());
  EXPECT_NE(outcome.problems.front().find("returns to S+2"), std::string::npos) << outcome.problems.front();
}

INSTANTIATE_TEST_SUITE_P(Processors, StackModelLoopTest, ::testing::Values(TargetCpu::Z180, TargetCpu::Corvid),
                         [](const ::testing::TestParamInfo<TargetCpu> &info) {
                           return std::string(info.param == TargetCpu::Corvid ? "Corvid" : "Z180");
                         });

} // namespace
} // namespace tsw::target
