// The compile options of tsw.cfg reach the code through the command-line
// driver, with the shipped library and kernel: the index check, the stack
// check, optimising for size and the warning level; and a program whose
// index goes out of range ends in its run-time error on both processors.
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

struct Compiled {
  bool ok = false;
  std::string log;
  std::vector<uint8_t> image; // every byte at its own address
  std::vector<MapFunction> functions;

  std::optional<MapFunction> Function(const std::string &name) const {
    for (const MapFunction &f : functions)
      if (f.name == name)
        return f;
    return std::nullopt;
  }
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

  // A stack-checked function on the Z180 calls its exit routine, which
  // drops its own return, where an unchecked one jumps to it.
  const std::string program = "int f(int i) { int k[3]; k[1] = i; return k[1] * 3; }\nmain(){ f(7); }\n";
  const Compiled checked = CompileIn("index = 0\nstack = 1\n", program, "z180");
  const Compiled unchecked = CompileIn("index = 0\nstack = 0\n", program, "z180");
  ASSERT_TRUE(checked.ok && unchecked.ok) << checked.log << unchecked.log;
  const std::optional<MapFunction> checkedExit = checked.Function("rspixfn_");
  ASSERT_TRUE(checkedExit);
  EXPECT_TRUE(Calls(checked.CodeOf("f"), kCall, checkedExit->address));
  EXPECT_FALSE(Calls(unchecked.CodeOf("f"), kCall, unchecked.Function("rspixfn_")->address));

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
    const auto f = std::find_if(functions.begin(), functions.end(), [](const MapFunction &m) { return m.name == "f"; });
    ASSERT_NE(f, functions.end());
    const uint16_t place = uint16_t(machine.regs.h2 << 8 | machine.regs.l2);
    EXPECT_TRUE(place > f->address && place < f->address + f->size)
        << fmt::format("exit entered from {:04x}, f at {:04x} ({} bytes)", place, f->address, f->size);
  }
}

} // namespace
} // namespace tsw::target
