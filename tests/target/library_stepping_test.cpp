// The target library's routines as the compiler builds them for each
// processor, stepped over their decoded instructions by the stack model:
// the Corvid's cannot run anywhere here, so what each does to SP, to its
// return and to the registers it promises to keep is followed path by path.
// The library is built once per processor for all of them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include "compcore/cc_gen/routine_calls.h"
#include "compcore/cc_gen/routine_contracts.h"
#include "contract_pairs.h"
#include "library_build.h"
#include "runner/intel_hex.h"
#include "stack_model.h"

namespace tsw::target {
namespace {

using testing::BlockCopy;
using testing::Library;
using testing::LibraryBuild;
using testing::MachineState;
using testing::NamedPairs;
using testing::StackModel;
using testing::StackWordName;
using testing::StepOutcome;
using testing::Word;

// Code of a caller or a function laid beside the library, above it.
constexpr uint16_t kCodeAt = 0xF000;
constexpr uint16_t kArea = 0x9000;

void Lay(ImageBytes &image, uint16_t at, const std::vector<uint8_t> &bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    image[at + i] = bytes[i];
}

std::vector<uint8_t> Word16(uint8_t opcode, uint16_t value) { return {opcode, uint8_t(value), uint8_t(value >> 8)}; }

std::string Listing(const StepOutcome &outcome) {
  std::string text;
  for (const std::string &problem : outcome.problems)
    text += "\n  " + problem;
  return text;
}

bool Same(const Word &word, const char *name) { return word == Word::Named(name); }

// A function compiled for size with the frame routines of a row, from its
// entry (exx; ld hl,-size; the area in DE and BC for the r forms; call
// entry) to its exit (exx; ld hl,size; the area again; then the exit
// routine as the compiler reaches it: jumped to on the Z180, called and
// followed by ret where it is called: on the Corvid, and on the Z180 for
// a function compiled with stack checking).
struct FrameRow {
  const char *entry;
  const char *exit;
  bool ixFrame;
  bool saveArea;
  bool stackChecked;
};
constexpr FrameRow kFrameRows[] = {
    {"sspixffn_", "rspixffn_", false, false, false}, {"sspixfn_", "rspixfn_", false, false, true},
    {"sspixff_", "rspixff_", true, false, false},    {"sspixf_", "rspixf_", true, false, true},
    {"sspixrffw_", "rspixrff_", true, true, false},  {"sspixrff_", "rspixrff_", true, true, false},
    {"sspixrf_", "rspixrf_", true, true, true},
};
constexpr uint16_t kAreaSize = 6;

struct Function {
  std::vector<uint8_t> bytes;
  uint16_t body = 0;
};

Function FrameFunction(TargetCpu cpu, const FrameRow &row, const LibraryBuild &library, uint16_t size) {
  constexpr uint8_t kExx = 0xD9, kLoadHl = 0x21, kLoadDe = 0x11, kLoadBc = 0x01, kCall = 0xCD, kJump = 0xC3,
                    kReturn = 0xC9, kNop = 0x00;
  Function f;
  auto add = [&f](const std::vector<uint8_t> &bytes) { f.bytes.insert(f.bytes.end(), bytes.begin(), bytes.end()); };
  auto area = [&] {
    if (row.saveArea) {
      add(Word16(kLoadDe, kArea));
      add(Word16(kLoadBc, kAreaSize));
    }
  };
  add({kExx});
  add(Word16(kLoadHl, uint16_t(-size)));
  area();
  add(Word16(kCall, library.labels.at(row.entry)));
  f.body = uint16_t(kCodeAt + f.bytes.size());
  add({kNop, kExx});
  add(Word16(kLoadHl, size));
  area();
  if (cpu == TargetCpu::Z180 && !row.stackChecked) {
    add(Word16(kJump, library.labels.at(row.exit)));
  } else {
    add(Word16(kCall, library.labels.at(row.exit)));
    add({kReturn});
  }
  return f;
}

class LibrarySteppingTest : public ::testing::TestWithParam<TargetCpu> {};

// From the body the function sees its own registers and its frame below
// its return (under its caller's IX for the IX forms, the register area
// copied into the frame's bottom for the r forms); its caller gets back
// its stack, its IX and the function's registers, through the return
// after the call on the Corvid, and the register area copied back. The
// checked entries have one more way, where the frame does not fit: to
// stack.e, before anything of the frame is made, with the return into the
// function on top as if the function had called it.
TEST_P(LibrarySteppingTest, FrameRoutinesBuildAndDropTheFrameAroundTheBody) {
  const TargetCpu cpu = GetParam();
  const LibraryBuild &library = Library(cpu);
  ASSERT_EQ(library.problem, "");
  for (const FrameRow &row : kFrameRows)
    for (uint16_t locals : {0, 2, 10}) {
      const uint16_t size = uint16_t(locals + (row.saveArea ? kAreaSize : 0));
      SCOPED_TRACE(fmt::format("{} and {} with a frame of {} bytes", row.entry, row.exit, size));
      const Function f = FrameFunction(cpu, row, library, size);
      ImageBytes code = library.image;
      Lay(code, kCodeAt, f.bytes);
      StackModel model(cpu, code);
      model.EndAt(library.labels.at("stack_e"));
      std::optional<MachineState> atBody;
      StepOutcome outcome = model.Run(StackModel::StartState(kCodeAt), [&](const MachineState &s) {
        if (s.pc == f.body)
          atBody = s;
      });
      ASSERT_TRUE(outcome.problems.empty()) << Listing(outcome);
      ASSERT_TRUE(atBody.has_value()) << "the entry routine does not return into the body";
      const int32_t bottom = -int32_t(size) - (row.ixFrame ? 2 : 0);
      EXPECT_EQ(atBody->sp, bottom) << "SP in the body";
      for (const char *pair : {"BC", "DE", "HL"})
        EXPECT_TRUE(Same(StackModel::Pair(*atBody, StackModel::Lower(pair)), pair)) << pair << " in the body";
      if (row.ixFrame) {
        EXPECT_EQ(StackModel::Pair(*atBody, "ix"), Word::StackAt(-2)) << "IX the frame base";
        EXPECT_TRUE(Same(StackModel::ReadStackWord(*atBody, -2), "IX")) << "the caller's IX at the frame base";
      }
      if (row.stackChecked) {
        ASSERT_EQ(outcome.ended.size(), 1u) << "the stack check's way to stack.e";
        const MachineState &refused = outcome.ended.front();
        EXPECT_EQ(refused.sp, -2) << "SP at stack.e";
        EXPECT_EQ(StackModel::ReadStackWord(refused, -2), Word::Named(fmt::format("ret:{:04X}", f.body)))
            << "the return into the function on top";
        EXPECT_TRUE(Same(StackModel::Pair(refused, "ix"), "IX")) << "IX at stack.e";
      } else {
        EXPECT_TRUE(outcome.ended.empty()) << "an unchecked entry reaches stack.e";
      }
      ASSERT_EQ(outcome.exits.size(), 1u);
      const MachineState &out = outcome.exits.front();
      EXPECT_EQ(out.sp, 2) << "SP after the return";
      for (const char *pair : {"BC", "DE", "HL", "IX"})
        EXPECT_TRUE(Same(StackModel::Pair(out, StackModel::Lower(pair)), pair)) << pair << " after the return";
      std::vector<BlockCopy> expected;
      if (row.saveArea)
        expected = {{Word::Constant(kArea), Word::StackAt(bottom), Word::Constant(kAreaSize)},
                    {Word::StackAt(bottom), Word::Constant(kArea), Word::Constant(kAreaSize)}};
      ASSERT_EQ(outcome.copies.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outcome.copies[i].from, expected[i].from) << "copy " << i << " from " << outcome.copies[i].from.Text();
        EXPECT_EQ(outcome.copies[i].to, expected[i].to) << "copy " << i << " to " << outcome.copies[i].to.Text();
        EXPECT_EQ(outcome.copies[i].count, expected[i].count) << "copy " << i;
      }
    }
}

// Routines the frame test above steps with the frame's own registers.
bool IsFrameRoutine(std::string_view name) { return name.starts_with("sspix") || name.starts_with("rspix"); }

// Routines the model cannot hold to a row of the contract table, run with
// values instead (library_run_test.cpp): the float arithmetic runs carry
// and normalisation loops over its frame whose count is data, which the
// model would follow to counts no operand gives; the interrupt entry
// leaves its saves for the intr routines; the cofunction and slice
// routines keep a protocol of their own with the code around each call.
const std::set<std::string_view> kNotStepped = {"F.add",       "F.sub",       "F.mul",          "F.div",
                                               "entint.",     "cofepilog_",  "scofepilog_",    "__slice_yield",
                                               "__scofabandon"};

// Every routine generated code calls and comes back from, as the Corvid's
// build has it (the Z180's run on the simulator against the same rows),
// from a caller that pushed the routine's stack arguments: each path
// returns to the caller with SP moved by what the routine takes off or
// leaves, the caller's stack above the arguments as it was, and every
// register pair that the contract neither names as an output nor as
// changed as it was.
TEST(CorvidLibrarySteppingTest, EveryRoutineKeepsItsContract) {
  const TargetCpu cpu = TargetCpu::Corvid;
  const LibraryBuild &library = Library(cpu);
  ASSERT_EQ(library.problem, "");
  constexpr int32_t kCallerWords = 8;
  for (const RoutineContract &contract : RoutineContracts()) {
    if (!contract.returnsAfterCall || IsFrameRoutine(contract.name) || kNotStepped.contains(contract.name))
      continue;
    SCOPED_TRACE(std::string(contract.name));
    auto label = library.labels.find(RoutineLabelName(contract.name));
    if (label == library.labels.end()) {
      ADD_FAILURE() << "no label in the map";
      continue;
    }
    StackModel model(cpu, library.image);
    StepOutcome outcome = model.Run(StackModel::StartState(label->second));
    EXPECT_TRUE(outcome.problems.empty()) << Listing(outcome);
    EXPECT_FALSE(outcome.exits.empty()) << "no path returns";
    std::set<std::string> changed = NamedPairs(contract.outputs, true);
    changed.merge(NamedPairs(contract.changes, false));
    const int32_t callerStack = 2 + contract.stackIn;
    for (const MachineState &out : outcome.exits) {
      EXPECT_EQ(out.sp, callerStack - contract.stackOut) << "SP after the return from " << fmt::format("{:04X}", out.pc);
      for (const char *pair : {"BC", "DE", "HL", "IX", "IY", "BC'", "DE'", "HL'"}) {
        const Word held = StackModel::Pair(out, StackModel::Lower(pair));
        if (!changed.contains(pair)) {
          EXPECT_TRUE(Same(held, pair)) << pair << " kept: it holds " << held.Text();
        }
      }
      for (int32_t at = callerStack; at < callerStack + 2 * kCallerWords; at += 2)
        EXPECT_EQ(StackModel::ReadStackWord(out, at), Word::Named(StackWordName(at))) << "the caller's stack at +" << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Processors, LibrarySteppingTest, ::testing::Values(TargetCpu::Z180, TargetCpu::Corvid),
                         [](const ::testing::TestParamInfo<TargetCpu> &info) {
                           return std::string(info.param == TargetCpu::Corvid ? "Corvid" : "Z180");
                         });

} // namespace
} // namespace tsw::target
