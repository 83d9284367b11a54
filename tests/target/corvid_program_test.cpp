// Programs compiled for the Corvid on the simulator kernel, held by what
// their images, maps and decoded code say: the kernel starts at the reset
// address and the program follows it, the map's sizes are what was placed,
// and a long left operand survives the scaling of the right operand's
// index.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "corvid_build_check.h"
#include "corvid_results.h"
#include "stack_model.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::CompileForCorvid;
using testing::CorvidCompile;
using testing::MachineState;
using testing::StackModel;
using testing::Word;
using tsw::testing::TempDir;

constexpr uint8_t kJump = 0xC3;
constexpr uint8_t kCall = 0xCD;

std::map<std::string, uint32_t> Labels(const std::string &map) {
  std::map<std::string, uint32_t> labels;
  for (const MapFunction &f : ReadMapFunctions(map))
    labels[f.name] = f.address;
  return labels;
}

uint16_t WordAt(const ImageBytes &image, uint32_t at) {
  auto byte = [&](uint32_t a) { return image.contains(a) ? image.at(a) : uint8_t(0); };
  return uint16_t(byte(at) | byte(at + 1) << 8);
}

// The size the map's memory layout gives an area.
std::optional<uint32_t> AreaSize(const std::string &map, const std::string &area) {
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(area)) {
      std::istringstream fields(line.substr(area.size()));
      std::string origin, size;
      fields >> origin >> size;
      return uint32_t(std::stoul(size, nullptr, 16));
    }
  return std::nullopt;
}

// The kernel compiled alone starts with its reset jump at address 0 and
// ends with the jump to the page after its code, where a program compiled
// on it puts its start-up code; the program's code, its library's included,
// lies above that, and its image starts with the kernel.
TEST(CorvidProgramTest, TheProgramFollowsTheKernelFromItsResetJump) {
  TempDir dir;
  const TswccBuildRequest request = testing::OurBuildRequest();
  const fs::path kernelDir = fs::path(dir.path()) / "alone";
  fs::create_directories(kernelDir);
  fs::copy_file(request.kernel, kernelDir / "SIMBIOS.C");
  const ProcessOutcome kernelCompile = RunProcess({request.tswcc, "-cpu", "corvid", "-kernel", "-lib", request.libDir,
                                                   "-o", kernelDir.string(), (kernelDir / "SIMBIOS.C").string()},
                                                  std::chrono::seconds(60), dir.path());
  ASSERT_EQ(kernelCompile.exitCode, 0) << kernelCompile.output;
  const std::optional<ImageBytes> kernel = ReadIntelHex(testing::corvid_check::ReadText(kernelDir / "SIMBIOS.hex"));
  ASSERT_TRUE(kernel && !kernel->empty());
  ASSERT_EQ(kernel->begin()->first, 0u) << "the kernel's image starts at the reset address";
  EXPECT_EQ(kernel->at(0), kJump) << "the reset jump";
  EXPECT_LT(WordAt(*kernel, 1), kernel->rbegin()->first) << "to the kernel's start inside it";
  const uint32_t kernelEnd = kernel->rbegin()->first + 1;
  ASSERT_EQ(kernel->at(kernelEnd - 3), kJump) << "the kernel's last jump";
  const uint16_t startup = WordAt(*kernel, kernelEnd - 2);

  const std::string source = dir.Write("follow.c", "int counter;\nlong total;\n"
                                                   "int twice(int n) { int k; k = n + n; return k; }\n"
                                                   "void main(void) { counter = twice(21); total = counter; }\n");
  const CorvidCompile program = CompileForCorvid(source, dir);
  ASSERT_EQ(program.compile.exitCode, 0) << program.compile.output;
  ASSERT_TRUE(program.image && !program.image->empty());
  // The program's image holds every address from 0: below its start-up
  // code it starts with the kernel it was compiled on, byte for byte.
  for (uint32_t address = 0; address < startup; ++address) {
    const auto byteOf = [address](const ImageBytes &image) {
      auto found = image.find(address);
      return found == image.end() ? uint8_t(0) : found->second;
    };
    if (byteOf(*program.image) != byteOf(*kernel)) {
      ADD_FAILURE() << fmt::format("the program's image holds {:02X} at {:04X}, the kernel {:02X}",
                                   byteOf(*program.image), address, byteOf(*kernel));
      break;
    }
  }
  EXPECT_EQ(program.image->at(startup), kCall) << "the Corvid's start-up code begins with the call of _startup";
  EXPECT_LT(WordAt(*program.image, startup + 1), kernelEnd) << "which is the kernel's";
  uint32_t codeEnd = 0;
  for (const MapFunction &f : ReadMapFunctions(program.map)) {
    EXPECT_GE(f.address, startup) << f.name << " lies inside the kernel";
    codeEnd = std::max(codeEnd, f.address + f.size);
  }
  // The root code runs from the kernel's origin at 0 to the program's end;
  // the root data holds the program's two globals.
  const std::optional<uint32_t> rootCode = AreaSize(program.map, "Root Code");
  ASSERT_TRUE(rootCode.has_value()) << program.map;
  EXPECT_GE(*rootCode, codeEnd);
  EXPECT_LT(*rootCode, 0x10000u);
  EXPECT_EQ(AreaSize(program.map, "Root Data"), 6u);
}

// A long product waits in BC:DE while the right operand's element address
// is worked out: the Corvid scales the index with mul, which takes BC and
// DE, so the product must be pushed first. The function is stepped with the
// long routines standing for themselves: at L.add the left operand on the
// stack must be G_mul's result.
TEST(CorvidProgramTest, ALongLeftOperandSurvivesTheScaledIndex) {
  TempDir dir;
  const std::string source = dir.Write("scaled.c", "long lr[2];\n"
                                                   "struct s { char pad[15]; long v; } a[2];\n"
                                                   "long f(int k, int i) { return a[i].v / 1000 * k + a[i].v; }\n"
                                                   "void main(void) { a[1].v = 6050L; lr[0] = f(15, 1); }\n");
  const CorvidCompile program = CompileForCorvid(source, dir);
  ASSERT_EQ(program.compile.exitCode, 0) << program.compile.output;
  ASSERT_TRUE(program.image.has_value());
  std::map<std::string, uint32_t> labels = Labels(program.map);
  for (const char *name : {"f", "L_div", "G_mul", "L_add"})
    ASSERT_TRUE(labels.contains(name)) << name;
  StackModel model(TargetCpu::Corvid, *program.image);
  // Each takes its pushed left operand off and leaves its result in BC:DE.
  for (const char *routine : {"L_div", "G_mul"})
    model.Summarise(uint16_t(labels[routine]), [routine](MachineState &s) {
      s.sp += 4;
      StackModel::SetPair(s, "bc", Word::Named(std::string(routine) + " high"));
      StackModel::SetPair(s, "de", Word::Named(std::string(routine) + " low"));
      StackModel::SetPair(s, "hl", {});
      return true;
    });
  std::vector<MachineState> atAdd;
  const testing::StepOutcome outcome =
      model.Run(StackModel::StartState(uint16_t(labels["f"])), [&](const MachineState &s) {
        if (s.pc == labels["L_add"])
          atAdd.push_back(s);
      });
  ASSERT_FALSE(atAdd.empty()) << "f does not reach L.add";
  for (const MachineState &s : atAdd) {
    // Above L.add's return: the left operand, low word first.
    EXPECT_EQ(StackModel::ReadStackWord(s, s.sp + 2).Text(), "G_mul low");
    EXPECT_EQ(StackModel::ReadStackWord(s, s.sp + 4).Text(), "G_mul high");
  }
}

// A program of `functions` root functions, each `lines` statements of
// unsigned arithmetic long, calling the one before it; main stores the
// chain's result, stated as the value worked out here.
std::string LongRootProgram(int functions, int lines, const std::string &more = {}) {
  std::string text = more;
  uint16_t x = 1;
  std::vector<std::string> bodies;
  for (int i = 0; i < functions; ++i) {
    std::string body = fmt::format("unsigned f{}(unsigned x) {{\n", i);
    for (int j = 0; j < lines; ++j) {
      const unsigned times = 3 + 2 * ((i + j) % 5), plus = (i * 7 + j) % 251;
      body += fmt::format("  x = x * {}u + {}u;\n", times, plus);
    }
    body += i ? fmt::format("  return f{}(x);\n}}\n", i - 1) : "  return x;\n}\n";
    bodies.push_back(body);
  }
  // main calls the last function, which runs before the one it calls.
  for (int i = functions - 1; i >= 0; --i)
    for (int j = 0; j < lines; ++j)
      x = uint16_t(x * (3 + 2 * ((i + j) % 5)) + (i * 7 + j) % 251);
  for (const std::string &body : bodies)
    text += body;
  return text + fmt::format("unsigned r_value; /* expect {} */\nvoid main(void) {{\n  r_value = f{}(1u);\n}}\n", x,
                            functions - 1);
}

// The Corvid's root code may take the room up to the kernel's variables, as
// a Z180 program's may: a program of 30 KiB of root code (24 KiB were all
// the kernel gave once) compiles and runs to its stated result, and one
// whose code would reach its own root variables is refused.
TEST(CorvidProgramTest, TheRootCodeHasTheRoomBelowTheRootVariables) {
  constexpr int kFunctions = 40, kLines = 45;
  constexpr uint32_t kOnceTheRoom = 0x6000;
  TempDir dir;
  const std::string text = LongRootProgram(kFunctions, kLines);
  TswccBuildRequest request = testing::OurBuildRequest();
  request.source = dir.Write("long.c", text);
  request.outputDir = dir / "out";
  fs::create_directories(request.outputDir);
  const std::vector<ResultVariable> results = ReadResultDeclarations(text);
  ASSERT_EQ(results.size(), 1u);
  std::vector<std::string> problems;
  const testing::CorvidRun run = testing::RunOnCorvid(request, results, problems);
  ASSERT_EQ(run.end, testing::CorvidRunEnd::kExited) << ::testing::PrintToString(problems);
  const std::vector<uint8_t> expected = *EncodeResultValue(results[0].type, results[0].expected[0]);
  EXPECT_EQ(run.values.at("r_value"), expected);
  const std::optional<uint32_t> rootCode = AreaSize(testing::corvid_check::ReadText(dir / "out/long.map"), "Root Code");
  ASSERT_TRUE(rootCode.has_value());
  EXPECT_GT(*rootCode, kOnceTheRoom);

  TempDir crowded;
  const CorvidCompile overlapping = CompileForCorvid(
      crowded.Write("crowded.c", LongRootProgram(kFunctions, kLines, "char table[20000];\n")), crowded);
  EXPECT_EQ(overlapping.compile.exitCode, 1) << overlapping.compile.output;
  EXPECT_NE(overlapping.compile.output.find("root code overlaps root data"), std::string::npos)
      << overlapping.compile.output;
}

} // namespace
} // namespace tsw::target
