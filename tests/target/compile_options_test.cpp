// The compile options of tsw.cfg reach the code through the command-line
// driver, with the shipped library and kernel: the index check, the stack
// check, optimising for size and the warning level; and a program whose
// index goes out of range, or whose recursion has no end, ends in its
// run-time error on both processors.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "corvid_results.h"
#include "runner/intel_hex.h"
#include "runner/oracle_tool.h"
#include "runner/process.h"
#include "runner/simulator.h"
#include "runner/symbols.h"
#include "runner/text_file.h"
#include "runner/tswcc_build.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::ConcreteMachine;
using testing::RunEnd;
using tsw::testing::TempDir;

// The issue's program: f's index is a parameter.
constexpr const char *kIndexedProgram = "int a[5];\n"
                                        "int f(int i) { int k; k = i * 3; a[i] = k; return a[i]; }\n"
                                        "main(){ f(7); }\n";

std::optional<MapFunction> FunctionNamed(const std::vector<MapFunction> &functions, const std::string &name) {
  for (const MapFunction &f : functions)
    if (f.name == name)
      return f;
  return std::nullopt;
}

struct Compiled {
  bool ok = false;
  std::string log;
  std::vector<uint8_t> image; // every byte at its own address
  std::vector<MapFunction> functions;

  std::optional<MapFunction> Function(const std::string &name) const { return FunctionNamed(functions, name); }
  // The bytes of a function the map sizes.
  std::vector<uint8_t> CodeOf(const std::string &name) const {
    const std::optional<MapFunction> f = Function(name);
    if (!f || f->address + f->size > image.size())
      return {};
    return {image.begin() + f->address, image.begin() + f->address + f->size};
  }
};

// Compiles `program` with tswcc on the shipped kernel, in a folder whose
// tsw.cfg holds `config` (none when it is empty), as a user compiles there.
Compiled CompileIn(const std::string &config, const std::string &program, const std::string &cpu) {
  TempDir dir;
  if (!config.empty())
    dir.Write("tsw.cfg", config);
  const std::string source = dir.Write("prog.c", program);
  const TswccBuildRequest request = testing::OurBuildRequest();
  const ProcessOutcome outcome =
      RunProcess({request.tswcc, "-cpu", cpu, "-lib", request.libDir, "-bios", request.kernel, source},
                 std::chrono::seconds(60), dir.path());
  Compiled compiled;
  compiled.log = outcome.output;
  compiled.ok = outcome.exitCode == 0;
  const std::string bin = ReadWholeText(dir / "prog.bin");
  compiled.image.assign(bin.begin(), bin.end());
  compiled.functions = ReadMapFunctions(ReadWholeText(dir / "prog.map"));
  return compiled;
}

bool Calls(const std::vector<uint8_t> &code, uint8_t opcode, uint32_t target) {
  for (size_t i = 0; i + 2 < code.size(); ++i)
    if (code[i] == opcode && uint32_t(code[i + 1] | code[i + 2] << 8) == target)
      return true;
  return false;
}

constexpr uint8_t kCall = 0xCD;

TEST(CompileOptionsTest, TheConfigurationsChecksAndSizeReachTheCode) {
  for (const std::string cpu : {"z180", "corvid"}) {
    SCOPED_TRACE(cpu);
    const Compiled defaults = CompileIn("", kIndexedProgram, cpu);
    const Compiled off = CompileIn("index = 0\nstack = 0\nsize  = 0\n", kIndexedProgram, cpu);
    const Compiled on = CompileIn("index = 1\nstack = 1\nsize  = 1\n", kIndexedProgram, cpu);
    for (const Compiled *c : {&defaults, &off, &on})
      ASSERT_TRUE(c->ok && !c->image.empty()) << c->log;
    EXPECT_NE(off.image, on.image);

    // The index check, on by default, calls the bound check.
    EXPECT_TRUE(defaults.Function("abound_e")) << "the bound check linked by default";
    EXPECT_TRUE(on.Function("abound_e"));
    EXPECT_FALSE(off.Function("abound_e"));
    EXPECT_GT(defaults.Function("f")->size, off.Function("f")->size);
  }

  // The stack check alone changes the image: every function enters
  // through the checked entry, which links the check; on the Z180 a
  // checked function calls its exit routine, which drops its own return,
  // where an unchecked one jumps to it.
  const std::string program = "int f(int i) { int k[3]; k[1] = i; return k[1] * 3; }\nmain(){ f(7); }\n";
  for (const std::string cpu : {"z180", "corvid"}) {
    SCOPED_TRACE(cpu);
    const Compiled checked = CompileIn("index = 0\nstack = 1\n", program, cpu);
    const Compiled unchecked = CompileIn("index = 0\nstack = 0\n", program, cpu);
    ASSERT_TRUE(checked.ok && unchecked.ok) << checked.log << unchecked.log;
    EXPECT_NE(checked.image, unchecked.image);
    const std::optional<MapFunction> checkedEntry = checked.Function("sspixfn_");
    ASSERT_TRUE(checkedEntry);
    EXPECT_TRUE(checked.Function("stack_e"));
    EXPECT_FALSE(unchecked.Function("stack_e")) << "the stack check linked without the option";
    for (const char *function : {"f", "main"})
      EXPECT_TRUE(Calls(checked.CodeOf(function), kCall, checkedEntry->address)) << function;
    if (cpu == "z180") {
      const std::optional<MapFunction> checkedExit = checked.Function("rspixfn_");
      ASSERT_TRUE(checkedExit);
      EXPECT_TRUE(Calls(checked.CodeOf("f"), kCall, checkedExit->address));
      EXPECT_FALSE(Calls(unchecked.CodeOf("f"), kCall, unchecked.Function("rspixfn_")->address));
    }
  }

  // Compiled for size, the arithmetic goes to the library's routines.
  const std::string arithmetic = "long l; int g;\n"
                                 "int f(int i) { int k; k = i * 3; l = l * 10; g = g << 3; return k; }\n"
                                 "main(){ f(7); }\n";
  for (const std::string cpu : {"z180", "corvid"}) {
    SCOPED_TRACE(cpu);
    const Compiled forSize = CompileIn("index = 0\nsize  = 1\n", arithmetic, cpu);
    const Compiled forSpeed = CompileIn("index = 0\nsize  = 0\n", arithmetic, cpu);
    ASSERT_TRUE(forSize.ok && forSpeed.ok) << forSize.log << forSpeed.log;
    EXPECT_LT(forSize.Function("f")->size, forSpeed.Function("f")->size);
  }
}

// Warnings none, the serious ones, all: a call with too few arguments is
// serious; a macro defined again and an initialised global that is not
// const are trivial.
TEST(CompileOptionsTest, TheWarningLevelChoosesTheWarningsListed) {
  const std::string program = "#define TWICE 1\n#define TWICE 2\nint g = 5;\n"
                              "int add(int a, int b) { return a + b; }\nmain(){ add(1); }\n";
  const struct {
    const char *config;
    std::vector<std::string> places;
  } cases[] = {
      {"warn  = 0\n", {}},
      {"warn  = 1\n", {"prog.c:5:"}},
      {"warn  = 2\n", {"prog.c:2:", "prog.c:3:", "prog.c:5:"}},
      {"", {"prog.c:2:", "prog.c:3:", "prog.c:5:"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.config);
    const Compiled compiled = CompileIn(c.config, program, "z180");
    ASSERT_TRUE(compiled.ok) << compiled.log;
    std::vector<std::string> places;
    static const std::regex kPlace(R"(prog\.c:\d+:)");
    for (auto m = std::sregex_iterator(compiled.log.begin(), compiled.log.end(), kPlace); m != std::sregex_iterator();
         ++m)
      places.push_back(m->str());
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, c.places) << compiled.log;
  }
}

// A program whose index goes past its array's end, or below its start,
// ends through the bound check, before the element is stored; the check
// keeps the index. Without the check it runs to its end. (The kernel's
// tests hold the check's exit code, -3.)
struct OutOfRange {
  const char *call;
  uint16_t index;
};
constexpr OutOfRange kOutOfRange[] = {{"f(7)", 7}, {"f(5)", 5}, {"f(-1)", 0xFFFF}};

std::string OutOfRangeProgram(const OutOfRange &c) {
  return fmt::format("int a[5];\nint r_last; /* expect 12 */\nint r_after; /* expect 0 */\n"
                     "int f(int i) {{ int k; k = i * 3; a[i] = k; return a[i]; }}\n"
                     "main() {{\n  r_last = f(4);\n  r_after = {};\n}}\n",
                     c.call);
}

TEST(IndexCheckRunTest, AnIndexOutOfRangeEndsTheProgramOnTheSimulator) {
  for (const OutOfRange &c : kOutOfRange)
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff}) {
      SCOPED_TRACE(std::string(c.call) + ", " + ChecksName(checks));
      TempDir dir;
      TswccBuildRequest request = testing::OurBuildRequest(checks);
      request.source = dir.Write("prog.c", OutOfRangeProgram(c));
      request.outputDir = dir / "out";
      fs::create_directories(request.outputDir);
      const TswccBuild build = BuildWithTswcc(request);
      ASSERT_TRUE(build.ok) << build.log;
      const std::optional<uint32_t> boundIndex = SymbolAddress(build.symbols, "_bound_index");
      const std::optional<uint32_t> last = SymbolAddress(build.symbols, "r_last");
      const std::optional<uint32_t> after = SymbolAddress(build.symbols, "r_after");
      ASSERT_TRUE(last && after);
      SimulatorRequest run;
      run.hexImage = build.hexImage;
      run.dumps = {{*last, 2}, {*after, 2}};
      if (boundIndex)
        run.dumps.push_back({*boundIndex, 2});
      const SimulatorRun result = RunOnSimulator(run);
      ASSERT_EQ(result.stop, SimStop::Halted) << result.log;
      auto word = [&](uint32_t address) {
        const auto bytes = result.Read(address, 2);
        return bytes ? uint16_t((*bytes)[0] | (*bytes)[1] << 8) : uint16_t(0xDEAD);
      };
      if (checks == RuntimeChecks::kOn) {
        ASSERT_TRUE(boundIndex);
        EXPECT_EQ(word(*last), 12);
        EXPECT_EQ(word(*boundIndex), c.index);
        EXPECT_EQ(word(*after), 0) << "the program went on after the check";
      } else {
        EXPECT_FALSE(boundIndex) << "no check without the option";
        // The element lies past the array, over whatever is there.
        EXPECT_EQ(word(*after), uint16_t(int16_t(c.index) * 3)) << "the element read back";
      }
    }
}

// On the Corvid the same: the kernel's exit loop holds the exit code in HL,
// and exit is entered from the check's place, so the address the debugger
// walks back from to name the line (HL') lies in f.
TEST(IndexCheckRunTest, AnIndexOutOfRangeEndsTheProgramOnTheCorvid) {
  for (const OutOfRange &c : kOutOfRange) {
    SCOPED_TRACE(c.call);
    TempDir dir;
    TswccBuildRequest request = testing::OurBuildRequest(RuntimeChecks::kOn);
    request.source = dir.Write("prog.c", OutOfRangeProgram(c));
    request.outputDir = dir / "out";
    fs::create_directories(request.outputDir);
    const TswccBuild build = BuildWithTswcc(request, "corvid");
    ASSERT_TRUE(build.ok) << build.log;
    const std::optional<ImageBytes> image = ReadIntelHex(ReadWholeText(build.hexImage));
    ASSERT_TRUE(image);
    ConcreteMachine machine(TargetCpu::Corvid, *image);
    const RunEnd end = machine.Run({}, testing::kCorvidProgramStepLimit);
    ASSERT_EQ(end.kind, RunEnd::Kind::kLoopsOnItself) << end.problem;
    const std::optional<uint32_t> boundIndex = SymbolAddress(build.symbols, "_bound_index");
    const std::optional<uint32_t> last = SymbolAddress(build.symbols, "r_last");
    const std::optional<uint32_t> after = SymbolAddress(build.symbols, "r_after");
    ASSERT_TRUE(boundIndex && last && after);
    EXPECT_EQ(machine.regs.h << 8 | machine.regs.l, 0xFFFD) << "the bound check's exit code";
    EXPECT_EQ(machine.Word(uint16_t(*boundIndex)), c.index);
    EXPECT_EQ(machine.Word(uint16_t(*last)), 12);
    EXPECT_EQ(machine.Word(uint16_t(*after)), 0);
    const std::vector<MapFunction> functions =
        ReadMapFunctions(ReadWholeText(fs::path(request.outputDir) / "prog.map"));
    const std::optional<MapFunction> f = FunctionNamed(functions, "f");
    ASSERT_TRUE(f);
    const uint16_t place = uint16_t(machine.regs.h2 << 8 | machine.regs.l2);
    EXPECT_TRUE(place > f->address && place < f->address + f->size)
        << fmt::format("exit entered from {:04x}, f at {:04x} ({} bytes)", place, f->address, f->size);
  }
}

// A program that recurses without end. With stack checking the checked
// entry of the function that would take the stack past its limit ends the
// program: the kernel's exit holds the stack overflow's code in HL and
// the return into that function in HL', from which the debugger names it.
// `deepest` shows how far the recursion went before.
constexpr const char *kEndlessRecursion = "int deepest;\n"
                                          "int f(int n) { deepest = n; return f(n + 1) + 1; }\n"
                                          "main() { f(0); }\n";

struct Recursion {
  TswccBuild build;
  std::vector<MapFunction> functions;
};

Recursion BuildRecursion(const TempDir &dir, RuntimeChecks checks, const std::string &cpu) {
  TswccBuildRequest request = testing::OurBuildRequest(checks);
  request.source = dir.Write("prog.c", kEndlessRecursion);
  request.outputDir = dir / "out";
  fs::create_directories(request.outputDir);
  Recursion r;
  r.build = BuildWithTswcc(request, cpu);
  r.functions = ReadMapFunctions(ReadWholeText(fs::path(request.outputDir) / "prog.map"));
  return r;
}

// Far more than the checked recursion takes to reach the limit (some
// 44,000 instructions on either processor).
constexpr size_t kRunawaySteps = 400'000;
// What the stack holds (D000h to DFFFh on the kernel), less the 32 bytes
// the check keeps spare and main's few words: each call of f takes its
// argument and its return address.
constexpr uint32_t kStackBytes = 0x1000, kBytesPerCall = 4, kNotReached = 64;

TEST(StackCheckRunTest, EndlessRecursionEndsInTheStackOverflowOnBothProcessors) {
  for (const std::string cpu : {"z180", "corvid"})
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff}) {
      SCOPED_TRACE(cpu + ", " + ChecksName(checks));
      TempDir dir;
      const Recursion r = BuildRecursion(dir, checks, cpu);
      ASSERT_TRUE(r.build.ok) << r.build.log;
      const std::optional<ImageBytes> image = ReadIntelHex(ReadWholeText(r.build.hexImage));
      ASSERT_TRUE(image);
      const std::optional<uint32_t> deepest = SymbolAddress(r.build.symbols, "deepest");
      const std::optional<MapFunction> f = FunctionNamed(r.functions, "f");
      ASSERT_TRUE(deepest && f);
      ConcreteMachine machine(cpu == "corvid" ? TargetCpu::Corvid : TargetCpu::Z180, *image);
      const RunEnd end = machine.Run({}, kRunawaySteps);
      if (checks == RuntimeChecks::kOff) {
        EXPECT_NE(end.kind, RunEnd::Kind::kLoopsOnItself) << "the recursion ended at the kernel's exit";
        continue;
      }
      ASSERT_EQ(end.kind, RunEnd::Kind::kLoopsOnItself) << end.problem;
      EXPECT_EQ(machine.Pair("hl"), 0xFFFB) << "the stack overflow's code";
      const uint16_t place = uint16_t(machine.regs.h2 << 8 | machine.regs.l2);
      EXPECT_TRUE(place > f->address && place < f->address + f->size)
          << fmt::format("exit entered from {:04x}, f at {:04x} ({} bytes)", place, f->address, f->size);
      const uint16_t depth = machine.Word(uint16_t(*deepest));
      EXPECT_GE(depth, (kStackBytes - kNotReached) / kBytesPerCall) << "the stack used up to its limit";
      EXPECT_LT(depth, kStackBytes / kBytesPerCall);
      if (cpu == "z180") {
        // The simulator agrees: the program halts in the kernel's exit with
        // the recursion as deep.
        SimulatorRequest run;
        run.hexImage = r.build.hexImage;
        run.dumps = {{*deepest, 2}};
        const SimulatorRun result = RunOnSimulator(run);
        ASSERT_EQ(result.stop, SimStop::Halted) << result.log;
        const auto bytes = result.Read(*deepest, 2);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(uint16_t((*bytes)[0] | (*bytes)[1] << 8), depth);
      }
    }
}

} // namespace
} // namespace tsw::target
