// Extended-memory code on the Z180 that runs on past a 4 KiB page of the
// window: the compile puts a call to the kernel's page-switch routine at the
// crossing, and the program, run from the kernel's reset on the concrete
// machine (whose window register the routine and the bouncer write), goes
// on through the crossing to the result C gives.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "concrete_machine.h"
#include "instruction_text.h"
#include "library_build.h"
#include "runner/intel_hex.h"
#include "runner/symbols.h"
#include "runner/tswcc_build.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using testing::ConcreteMachine;
using testing::ConcreteRegisters;
using testing::DecodeInstructionText;
using testing::InstructionText;
using testing::RunEnd;
using tsw::testing::TempDir;

// Enough extended-memory code (about 13 KiB) to pass the window's first
// page more than once.
constexpr int kFunctions = 60;
constexpr int kStepsPerFunction = 6;
constexpr uint16_t kWindow = 0xE000;
constexpr uint16_t kPage = 0x1000;

std::string CrossingProgram() {
  std::string source;
  for (int n = 0; n < kFunctions; ++n) {
    source += fmt::format("xmem unsigned f{}(unsigned a) {{\n", n);
    for (int i = 0; i < kStepsPerFunction; ++i)
      source += fmt::format("  a = a * {} + {}; if (a > {}) a = a - {};\n", i + 3, n + i + 7, 1000 + i, i + 11);
    source += "  return a;\n}\n";
  }
  source += "unsigned result;\nmain() {\n  unsigned r;\n  r = 0;\n";
  for (int n = 0; n < kFunctions; ++n)
    source += fmt::format("  r = r + f{}(r);\n", n);
  return source + "  result = r;\n}\n";
}

// The same arithmetic in 16 bits. Unsigned: the machine does not test the
// overflow flag that a signed comparison reads.
uint16_t ExpectedResult() {
  uint16_t r = 0;
  for (int n = 0; n < kFunctions; ++n) {
    uint16_t a = r;
    for (int i = 0; i < kStepsPerFunction; ++i) {
      a = uint16_t(a * (i + 3) + (n + i + 7));
      if (a > 1000 + i)
        a = uint16_t(a - (i + 11));
    }
    r = uint16_t(r + a);
  }
  return r;
}

struct Crossing {
  uint16_t at = 0;  // logical, in the page before the crossing
  uint8_t page = 0; // the window register's value there
  uint16_t routine = 0;
};

// The first "ld a,n / call" in the window whose page byte is one more than
// the page it is seen in: a segment maps logical address x at physical
// x + segment * 4096.
std::optional<Crossing> FindCrossing(ConcreteMachine &machine, const ImageBytes &image) {
  tsw::testing::DecodeEnvironment environment(TargetCpu::Z180);
  for (const auto &[physical, byte] : image) {
    const auto next = image.find(physical + 1);
    if (byte != 0x3E || next == image.end() || next->second == 0)
      continue;
    const auto page = uint8_t(next->second - 1);
    const uint32_t logical = physical - uint32_t(page) * kPage;
    if (physical < uint32_t(page) * kPage || logical < kWindow || logical > 0xFFFF - 5)
      continue;
    machine.xpc = page;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
      bytes[i] = machine.Byte(uint16_t(logical + i));
    const InstructionText load = DecodeInstructionText(uint16_t(logical), bytes);
    if (load.mnemonic != "ld" || load.operands.size() != 2 || load.operands[0] != "a")
      continue;
    for (int i = 0; i < 4; ++i)
      bytes[i] = machine.Byte(uint16_t(logical + 2 + i));
    const InstructionText call = DecodeInstructionText(uint16_t(logical + 2), bytes);
    if (call.mnemonic != "call" || call.operands.size() != 1)
      continue;
    return Crossing{uint16_t(logical), page, call.absolute};
  }
  return std::nullopt;
}

TEST(PageCrossingRunTest, ExtendedCodeRunsOnThroughTheKernelsPageSwitch) {
  TempDir dir;
  TswccBuildRequest request = testing::OurBuildRequest();
  request.source = dir.Write("crossing.c", CrossingProgram());
  request.outputDir = dir / "out";
  std::filesystem::create_directories(request.outputDir);
  const TswccBuild built = BuildWithTswcc(request);
  ASSERT_TRUE(built.ok) << built.log;
  const std::optional<ImageBytes> image = ReadIntelHex(testing::ReadWholeFile(built.hexImage));
  ASSERT_TRUE(image);

  // At the crossing: a call into the kernel, whose routine sets the window.
  ConcreteMachine probe(TargetCpu::Z180, *image);
  const std::optional<Crossing> crossing = FindCrossing(probe, *image);
  ASSERT_TRUE(crossing) << "no page-switch call in the extended-memory code";
  ASSERT_NE(crossing->routine, 0) << "the crossing calls the reset address";
  ASSERT_LT(crossing->routine, kWindow);
  tsw::testing::DecodeEnvironment environment(TargetCpu::Z180);
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = probe.Byte(uint16_t(crossing->routine + i));
  const InstructionText first = DecodeInstructionText(crossing->routine, bytes);
  EXPECT_EQ(first.mnemonic, "out0");
  EXPECT_EQ(first.operands, (std::vector<std::string>{"(38)", "a"}));

  // Stepped alone from the load: the window shows the next page, the code
  // goes on one page lower at the bytes that follow the call, and every
  // register but A, the flags too, is as it was.
  ConcreteMachine step(TargetCpu::Z180, *image);
  step.xpc = crossing->page;
  const ConcreteRegisters before = [] {
    ConcreteRegisters r;
    r.a = 0x5A, r.f = 0xD7, r.b = 0x12, r.c = 0x34, r.d = 0x56, r.e = 0x78, r.h = 0x9A, r.l = 0xBC;
    r.ix = 0x1357, r.iy = 0x2468, r.sp = 0xDF00;
    return r;
  }();
  step.regs = before;
  step.regs.pc = crossing->at;
  const uint16_t resumed = uint16_t(crossing->at + 5 - kPage);
  const RunEnd end = step.Run({resumed}, 20);
  ASSERT_EQ(end.kind, RunEnd::Kind::kReachedStop) << end.problem;
  EXPECT_EQ(step.xpc, uint8_t(crossing->page + 1));
  ConcreteRegisters expected = before;
  expected.a = uint8_t(crossing->page + 1);
  expected.pc = resumed;
  EXPECT_EQ(step.regs, expected);

  // The whole program, from reset to the kernel's halt.
  ConcreteMachine machine(TargetCpu::Z180, *image);
  const RunEnd run = machine.Run({}, 2'000'000);
  ASSERT_EQ(run.kind, RunEnd::Kind::kLoopsOnItself) << run.problem;
  const std::optional<uint32_t> result = SymbolAddress(built.symbols, "result");
  ASSERT_TRUE(result);
  EXPECT_EQ(machine.Word(uint16_t(*result)), ExpectedResult());
}

} // namespace
} // namespace tsw::target
