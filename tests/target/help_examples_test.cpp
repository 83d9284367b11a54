// The help's examples are programs a user copies into an editor: each
// compiles on the shipped kernel and library without a diagnostic, and the
// inline assembler's example computes what it says.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "help_pages.h"
#include "runner/process.h"
#include "runner/simulator.h"
#include "runner/tswcc_build.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::Unescaped;
using tsw::testing::TempDir;

struct Example {
  std::string page;
  std::string code;
};

// Every <pre> of the help's pages but those marked as text ("text" is not
// a program: a description block's form, for one).
std::vector<Example> HelpExamples() {
  std::vector<Example> examples;
  static const std::regex kPre(R"(<pre([^>]*)>([\s\S]*?)</pre>)");
  for (const fs::directory_entry &file : fs::directory_iterator(TSW_HELP_DIR)) {
    if (file.path().extension() != ".html")
      continue;
    const std::string page = testing::HelpPageSource(file.path().filename());
    for (std::sregex_iterator at(page.begin(), page.end(), kPre), end; at != end; ++at)
      if ((*at)[1].str().find("class=\"text\"") == std::string::npos)
        examples.push_back({file.path().filename().string(), Unescaped((*at)[2].str()) + "\n"});
  }
  return examples;
}

TEST(HelpExamples, EachCompilesWithoutADiagnostic) {
  const std::string library = TSW_Z180_LIBRARY;
  const std::vector<Example> examples = HelpExamples();
  ASSERT_FALSE(examples.empty());
  for (const Example &example : examples) {
    SCOPED_TRACE(example.page + ":\n" + example.code);
    TempDir dir;
    fs::copy_file(library + "/SIMBIOS.C", dir / "SIMBIOS.C");
    const std::string program = dir.Write("example.c", example.code);
    const ProcessOutcome outcome =
        RunProcess({TSW_TSWCC, "-lib", library + "/LIB.DIR", "-bios", dir / "SIMBIOS.C", program},
                   std::chrono::seconds(30), dir.path());
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "");
  }
}

// The example built by our compiler on the kernel, for the simulator.
TswccBuild BuildExample(const Example &example, TempDir &dir) {
  TswccBuildRequest request = testing::OurBuildRequest();
  request.outputDir = dir.path();
  request.source = dir.Write("example.c", example.code);
  return BuildWithTswcc(request);
}

// The values a program's globals hold after it ran `runs` times from
// reset, each run on the memory the one before left, as after Stop and
// Reset on a board.
std::vector<int> ValuesAfterRuns(const TswccBuild &build, const std::vector<std::string> &names, unsigned runs) {
  SimulatorRequest run;
  run.hexImage = build.hexImage;
  run.runs = runs;
  for (const std::string &name : names)
    if (const std::optional<uint32_t> address = SymbolAddress(build.symbols, name))
      run.dumps.push_back({*address, 2});
  const SimulatorRun result = RunOnSimulator(run);
  EXPECT_EQ(result.stop, SimStop::Halted) << result.log;
  std::vector<int> values;
  for (const std::string &name : names) {
    const std::optional<std::vector<uint8_t>> bytes = ReadVariable(result, build.symbols, name, 2);
    values.push_back(bytes ? int16_t((*bytes)[0] | (*bytes)[1] << 8) : -1);
  }
  return values;
}

// The assembler's help reads its argument above the return address and
// returns twice it in HL: run, twice(21) is 42.
TEST(HelpExamples, TheInlineAssemblersExampleDoublesItsArgument) {
  const std::vector<Example> examples = HelpExamples();
  const auto twice = std::ranges::find_if(examples, [](const Example &e) { return e.page == "assembler.html"; });
  ASSERT_NE(twice, examples.end());
  TempDir dir;
  const TswccBuild build = BuildExample(*twice, dir);
  ASSERT_TRUE(build.ok) << build.log;
  EXPECT_EQ(ValuesAfterRuns(build, {"doubled"}, 1), std::vector<int>{42});
}

// The dialect help's examples of tasks run as their comments say: the
// costatements of each kind start as the help's rule has it, at every
// start of the program and without a #GLOBAL_INIT (run again after a
// reset, on what the first run left, each counts as much again), and a
// cofunction's everytime block runs before each step but the first, in
// a run again too.
TEST(HelpExamples, TheTaskExamplesRunAsTheirCommentsSay) {
  struct Case {
    const char *marks; // a text that stands in the example alone
    std::vector<std::string> names;
    std::vector<int> values; // as the example's comments state them
    std::vector<int> valuesRunAgain;
  };
  const Case cases[] = {
      {"costate ticker always_on", {"ticks", "once", "woken"}, {5, 1, 1}, {10, 2, 2}},
      {"everytime {", {"steps", "first", "last"}, {2, 0, 2}, {4, 2, 4}},
  };
  const std::vector<Example> examples = HelpExamples();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.marks);
    const auto example = std::ranges::find_if(examples, [&](const Example &e) {
      return e.page == "dialect.html" && e.code.find(c.marks) != std::string::npos;
    });
    ASSERT_NE(example, examples.end());
    TempDir dir;
    const TswccBuild build = BuildExample(*example, dir);
    ASSERT_TRUE(build.ok) << build.log;
    EXPECT_EQ(ValuesAfterRuns(build, c.names, 1), c.values);
    EXPECT_EQ(ValuesAfterRuns(build, c.names, 2), c.valuesRunAgain) << "run again after a reset";
  }
}

// What the message helps tell the user to change in tsw.cfg mends the
// compile: each program fails with its message on the first settings, and
// compiles once the help's change is made.
TEST(HelpExamples, TheSettingsTheMessageHelpsNameMendTheCompile) {
  const std::string library = TSW_Z180_LIBRARY;
  std::string bigExtendedCode = "#memmap xmem\nint g[10];\n";
  for (int i = 0; i < 700; ++i)
    bigExtendedCode += "int f" + std::to_string(i) +
                       "(int a) { g[1] = a * 3 + g[2] * g[3] - g[4] / (a + 1); g[5] = g[6] + g[7] * a;"
                       " g[8] = g[9] - a * g[0]; return g[1] + g[5] + g[8]; }\n";
  bigExtendedCode += "main() { f0(1); }\n";
  const std::string printing = "main()\n{\n  printf(\"a fairly long line of text to print\\n\");\n}\n";
  struct Case {
    const char *message;
    std::string program;
    std::string failing; // tsw.cfg
    std::string mended;
  };
  const Case cases[] = {
      // Memory Map: "Configure the RAM automatically" off, RAM end raised.
      {"extended-memory code segment full", bigExtendedCode, "", "ramcfg = 0\nrame = c0\n"},
      {"string literal pool full", printing, "lit = 20\n", "lit = 2000\n"},
      {"symbol table full", printing, "sym = 60\n", "sym = 4000\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    fs::copy_file(library + "/SIMBIOS.C", dir / "SIMBIOS.C");
    const std::string program = dir.Write("prog.c", c.program);
    const auto compile = [&](const std::string &config) {
      dir.Write("tsw.cfg", config);
      return RunProcess({TSW_TSWCC, "-lib", library + "/LIB.DIR", "-bios", dir / "SIMBIOS.C", program},
                        std::chrono::seconds(60), dir.path());
    };
    const ProcessOutcome failing = compile(c.failing);
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_NE(failing.output.find(c.message), std::string::npos) << failing.output.substr(0, 2000);
    const ProcessOutcome mended = compile(c.mended);
    EXPECT_EQ(mended.exitCode, 0) << mended.output.substr(0, 2000);
  }
}

} // namespace
} // namespace tsw::target
