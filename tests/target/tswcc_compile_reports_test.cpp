// What a compile reports at its end and what its map shows, through the
// command-line driver with the target's library and kernel: overlapping
// origins, the call graph from the program's start, and each fault of a
// program told once, with the warning or error it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_program_compile.h"

namespace tsw::target {
namespace {

const std::vector<std::string> kBothProcessors = {"z180", "corvid"};

// The lines of the map's call graph, after its heading.
std::vector<std::string> CallGraph(const std::string &map) {
  const std::vector<std::string> lines = Lines(map);
  std::vector<std::string> graph;
  bool inGraph = false;
  for (const std::string &line : lines) {
    if (inGraph && !line.empty())
      graph.push_back(line);
    inGraph = inGraph || line == "// Function call graph.";
  }
  return graph;
}

// The kernel's root code takes 0000-BFFF on the Corvid: origins a program
// places there overlap it, and each is named once in each sweep. Origins
// in extended memory overlap only by their physical addresses, which the
// logical sweep does not reach.
TEST(TswccOrigins, OverlappingOriginsAreWarnedAtTheEndOfTheCompile) {
  struct Case {
    const char *name;
    const char *origins;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"root origins over the kernel's",
       "#rcodorg aa 0 0x6000 0x100\n"
       "#rcodorg bb 0 0x6100 0x100 follows aa\n"
       "#rcodorg dd 0 0x60F0 0x20\n"
       "#rcodorg ee 0 0x61FF 0x10\n",
       {"origins rootcode and ee overlap (physical address 61FF)",
        "origins rootcode and bb overlap (physical address 6100)",
        "origins rootcode and dd overlap (physical address 60F0)",
        "origins rootcode and aa overlap (physical address 6000)",
        "origins rootcode and ee overlap (logical address 61FF)",
        "origins rootcode and bb overlap (logical address 6100)",
        "origins rootcode and dd overlap (logical address 60F0)",
        "origins rootcode and aa overlap (logical address 6000)"}},
      {"one page of extended memory twice",
       "#xcodorg xa 0x20 0xE000 0x1000\n#xcodorg xb 0x20 0xE800 0x1000\n",
       {"origins xa and xb overlap (physical address 2E800)"}},
      {"one byte shared",
       "#xcodorg xa 0x20 0xE000 0x1000\n#xcodorg xb 0x20 0xEFFF 0x10\n",
       {"origins xa and xb overlap (physical address 2EFFF)"}},
      {"side by side", "#xcodorg xa 0x20 0xE000 0x1000\n#xcodorg xb 0x21 0xE000 0x1000\n", {}},
  };
  for (const Case &c : cases) {
    const ProcessOutcome outcome = CompileOnKernel(std::string(c.origins) + "main()\n{\n}\n", "corvid");
    SCOPED_TRACE(std::string(c.name) + "\n" + outcome.output);
    EXPECT_EQ(outcome.exitCode, 0);
    std::vector<std::string> warnings;
    for (const std::string &line : LinesWith(outcome.output, "WARNING: ")) {
      EXPECT_NE(line.find("prog.c:"), std::string::npos);
      warnings.push_back(line.substr(line.find("WARNING: ") + 9));
    }
    EXPECT_EQ(warnings, c.warnings);
  }
}

// The library's premain runs the global initialisation and then jumps to
// main; without global initialisation the program starts in main itself.
// Either way the graph shows main and what it calls.
TEST(TswccMap, TheCallGraphShowsMainAndWhatItCalls) {
  const std::string functions = "int r;\n"
                                "int fact(int n)\n"
                                "{\n"
                                "  if (n <= 1)\n"
                                "    return 1;\n"
                                "  return n * fact(n - 1);\n"
                                "}\n"
                                "int two() { return fact(3); }\n";
  const std::vector<std::string> fromMain = {"main", "   two", "      fact", "         fact->***recurses***"};
  std::vector<std::string> fromPremain = {"premain"};
  for (const std::string &line : fromMain)
    fromPremain.push_back("   " + line);
  struct Case {
    const char *name;
    std::string main;
    std::vector<std::string> graph;
  };
  const Case cases[] = {
      {"plain", "main() { r = two(); }\n", fromMain},
      {"global initialisation", "main()\n{\n  static int k;\n  #GLOBAL_INIT { k = 1; }\n  r = two() + k;\n}\n",
       fromPremain},
  };
  for (const Case &c : cases)
    for (const std::string &cpu : kBothProcessors) {
      KernelProgramCompile compile;
      const ProcessOutcome outcome = compile.Run(functions + c.main, cpu);
      SCOPED_TRACE(std::string(c.name) + " " + cpu + "\n" + outcome.output);
      ASSERT_EQ(outcome.exitCode, 0);
      EXPECT_EQ(CallGraph(compile.Output("map")), c.graph);
    }
}

// A fault is told once: no message follows from what the compile made of
// it.
TEST(TswccMessages, EachFaultIsToldOnce) {
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> messages; // the part after the place
    std::vector<std::string> processors = kBothProcessors;
  };
  const std::string structure = "struct s { int a; long b; } t, *p;\n"
                                "struct s f() { return t; }\n"
                                "int n;\n";
  const Case cases[] = {
      {"misspelt member read", structure + "main() { n = t.nomember; }\n", {"ERROR: not a member of this structure"}},
      {"misspelt member stored",
       structure + "main() { p->nomember = 5; }\n",
       {"ERROR: not a member of this structure"}},
      {"member of a returned structure",
       structure + "main() { n = f().nomember + 1; }\n",
       {"ERROR: not a member of this structure"}},
      {"stray @", "int n;\n@\nmain() { n = 1; }\n", {"ERROR: declaration or directive expected"}},
      {"stray @ before a declaration", "@ int n;\nmain() { n = 1; }\n", {"ERROR: declaration or directive expected"}},
      {"name without a type", "x = 3; int n;\nmain() { n = 1; }\n", {"ERROR: declaration without a type"}},
      {"origin directive on the Z180",
       "#rcodorg aa 0 0x6000 0x100\nmain() { }\n",
       {"ERROR: declaration or directive expected"},
       {"z180"}},
      {"initializer computed by code",
       "int g;\nconst int a = g + 1;\nmain() { }\n",
       {"ERROR: initializer must be a constant"}},
      {"initializer from a call",
       "int f() { return 1; }\nconst int b = f();\nmain() { }\n",
       {"ERROR: initializer must be a constant"}},
      {"static initialized from an auto",
       "main() { int i; static const int s = i; i = s; }\n",
       {"ERROR: constant expression expected"}},
      {"null pointers initialized", "int * const p = 0;\nchar * const cp = 0;\nint *q;\nmain() { q = 0; }\n", {}},
      {"a number into a pointer",
       "int * const p = 1;\nmain() { }\n",
       {"WARNING: pointer levels differ: 'int *' and 'int'"}},
  };
  for (const Case &c : cases)
    for (const std::string &cpu : c.processors) {
      const ProcessOutcome outcome = CompileOnKernel(c.program, cpu);
      SCOPED_TRACE(std::string(c.name) + " " + cpu + "\n" + outcome.output);
      std::vector<std::string> messages;
      for (const std::string &line : Lines(outcome.output))
        if (const size_t at = line.find("prog.c: "); at != std::string::npos)
          messages.push_back(line.substr(at + 8));
      EXPECT_EQ(messages, c.messages);
      const bool error = !c.messages.empty() && c.messages[0].starts_with("ERROR");
      EXPECT_EQ(outcome.exitCode, error ? 1 : 0);
    }
}

// A pointer in arithmetic is a serious warning: shown also where only those
// are (warning level 1).
TEST(TswccMessages, PointerArithmeticWarningsAreSerious) {
  struct Case {
    const char *program;
    const char *warning;
  };
  const Case cases[] = {
      {"int (*fp)();\nunsigned n;\nmain() { n = (unsigned)(fp + 1); }\n", "WARNING: function pointer in arithmetic"},
      {"char *p;\nunsigned n;\nmain() { n = p % 4; }\n", "WARNING: pointer in arithmetic"},
  };
  for (const Case &c : cases) {
    const ProcessOutcome outcome = CompileOnKernel(c.program, "z180", "warn = 1\n");
    EXPECT_EQ(LinesWith(outcome.output, c.warning).size(), 1u) << c.program << outcome.output;
  }
}

} // namespace
} // namespace tsw::target
