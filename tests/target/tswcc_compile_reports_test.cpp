// What a compile reports at its end and what its map shows, through the
// command-line driver with the target's library and kernel: overlapping
// origins, the call graph from the program's start, and each fault of a
// program told once, with the warning or error it is.
#include <gtest/gtest.h>

#include <cctype>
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
// it. Where a message begins with its line and column, it is told there.
TEST(TswccMessages, EachFaultIsToldOnce) {
  struct Case {
    const char *name;
    std::string program;
    std::vector<std::string> messages; // the part after the place, or "line:column: " and it
    std::vector<std::string> processors = kBothProcessors;
  };
  const std::string structure = "struct s { int a; long b; } t, *p;\n"
                                "struct s f() { return t; }\n"
                                "int n;\n";
  const std::string nested = "struct in { int x; int y; };\n"
                             "struct out { int a; struct in in; } o, *op;\n"
                             "struct out mk() { return o; }\n"
                             "int n, k;\n";
  const std::string pointers = "int a[3], *p, *q, n;\nvoid *vp;\nfloat *fp, f;\nint (*fn)();\n";
  // Functions taking a number, a pointer and a structure.
  const std::string callees = "struct s { int a; } t, *sp;\n"
                              "int n, *p;\n"
                              "int twice(int k) { return 2 * k; }\n"
                              "int first(int *q) { return *q; }\n"
                              "int member(struct s v) { return v.a; }\n";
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
      // An address taken as a number is warned of and computed; what no
      // number is, or two addresses, is refused once.
      {"an address times a number",
       pointers + "main() { p = a; n = p * 2 + (p & 1); }\n",
       {"WARNING: pointer in arithmetic", "WARNING: pointer in arithmetic"}},
      {"a function's address in a bit operator",
       pointers + "main() { n = fn | 1; }\n",
       {"WARNING: pointer in arithmetic", "WARNING: function pointer in arithmetic"}},
      {"two addresses divided", pointers + "main() { n = p / q; }\n", {"ERROR: invalid operands for this operation"}},
      {"two addresses added",
       pointers + "main() { n = p + q; q = p + q; }\n",
       {"ERROR: invalid operands for this operation", "ERROR: invalid operands for this operation"}},
      {"a pointer to void times a number",
       pointers + "main() { n = vp * 2; }\n",
       {"ERROR: invalid type for the '*' operator", "WARNING: pointer in arithmetic"}},
      {"a float pointer times a number",
       pointers + "main() { f = fp * 2; }\n",
       {"ERROR: invalid operands for this operation", "WARNING: pointer in arithmetic"}},
      {"a float's remainder", pointers + "main() { n = f % 2; }\n", {"ERROR: invalid type for the '%' operator"}},
      // A misspelt type is told once, and what it declares is an int.
      {"misspelt type of a member",
       "struct w { bogus x; int y; } w;\nint n;\nmain() { w.x = 1; n = w.x + w.y; }\n",
       {"ERROR: member 'bogus' has no type"}},
      {"misspelt type of a local",
       "int n;\nmain() { bogus x, *y; x = 1; n = x + *y; }\n",
       {"ERROR: undefined symbol 'bogus'"}},
      {"misspelt type of a parameter",
       "int f(int a, bogus x) { return a + x; }\nmain() { f(1, 2); }\n",
       {"ERROR: undefined symbol 'bogus'"}},
      // Nothing follows from a missing member, nor from a member asked of
      // what is no structure or with the other operator.
      {"member of a missing member",
       nested + "main() { n = o.nomember.deeper + op->nomember->x; }\n",
       {"ERROR: not a member of this structure", "ERROR: not a member of this structure"}},
      {"missing member indexed and called",
       nested + "main() { n = o.nomember[k + 1]; n = o.nomember(k); }\n",
       {"ERROR: not a member of this structure", "ERROR: not a member of this structure"}},
      {"member without its name", nested + "main() { n = o.; }\n", {"ERROR: not a member of this structure"}},
      {"structure member of a returned structure",
       nested + "main() { n = mk().in.x; }\n",
       {"ERROR: not a member of this structure"}},
      {"member of a number", nested + "main() { n = k.x; }\n", {"ERROR: not a member of this structure"}},
      {"'.' and '->' exchanged",
       nested + "main() { n = op.a + o->in.y; o->a = 1; }\n",
       {"ERROR: not a member of this structure", "ERROR: not a member of this structure",
        "ERROR: not a member of this structure"}},
      // A structure where a number is wanted, and a number where a
      // structure is, are told once.
      {"structure assigned to a number",
       nested + "int *ip;\nmain() { n = o; ip = mk(); }\n",
       {"ERROR: a structure cannot be loaded as a value", "ERROR: a structure cannot be loaded as a value"}},
      {"structures as the values of ?:",
       nested + "main() { n = k ? mk() : mk(); }\n",
       {"ERROR: a structure cannot be loaded as a value"}},
      {"structure negated", nested + "main() { n = -o; }\n", {"ERROR: a structure cannot be loaded as a value"}},
      {"structure in arithmetic", nested + "main() { n = o + 1; }\n", {"ERROR: invalid type for the '+' operator"}},
      {"structure stepped", nested + "main() { o++; }\n", {"ERROR: invalid type for the '++' operator"}},
      {"structure pointed through",
       nested + "main() { n = *o; *o = n; }\n",
       {"ERROR: indirection through a value that is not a pointer",
        "ERROR: indirection through a value that is not a pointer"}},
      {"number assigned to a structure",
       nested + "main() { o = 5; o.in = n; }\n",
       {"ERROR: invalid operands for this operation", "ERROR: invalid operands for this operation"}},
      {"structures of different sizes",
       nested + "struct in i;\nmain() { i = o; }\n",
       {"ERROR: assignment between structures of different sizes"}},
      {"structure indexed",
       nested + "main() { n = o[k + 1]; n = mk()[1]; }\n",
       {"ERROR: 'mk' of type 'struct out' is neither an array nor a pointer",
        "ERROR: 'o' of type 'struct out' is neither an array nor a pointer"}},
      {"structure returned from an int function",
       nested + "int get() { return o; }\nint made() { return  mk(); }\nmain() { n = get() + made(); }\n",
       {"5:20: ERROR: function cannot return a structure", "6:22: ERROR: function cannot return a structure"}},
      {"structure as a number's initializer",
       nested + "const int ni = o;\nint * const pi = o;\nmain() { static const int si = o; n = ni + *pi + si; }\n",
       {"5:16: ERROR: a structure cannot be loaded as a value", "6:18: ERROR: a structure cannot be loaded as a value",
        "7:32: ERROR: a structure cannot be loaded as a value"}},
      // What a refused operation leaves is taken as it is.
      {"two addresses added and used",
       pointers + "struct s { int x; };\nmain()\n{\n  n = *(p + q);\n  n = ((struct s *)(p + q))->x + (p + q)->x;\n"
                  "  n = (p + q)[1];\n  (p + q)();\n  *(p + q) = 1;\n}\n",
       std::vector<std::string>(6, "ERROR: invalid operands for this operation")},
      // An undeclared name is told where it stands, and once: what takes
      // it says nothing more, and the compile goes on to the next fault.
      {"misspelt name where a value is stored",
       callees +
           "main()\n{\n  int i;\n  i = 1;\n  totl = n + i;\n  totl += i;\n  totl++;\n  --totl;\n"
           "  p = &totl;\n  totl[i] = 1;\n  totl.a = 2;\n  totl->a = 3;\n  *totl = 4;\n  n = i + 1;\n  n++ = 5;\n}\n",
       {"10:3: ERROR: undefined symbol 'totl'", "11:3: ERROR: undefined symbol 'totl'",
        "12:3: ERROR: undefined symbol 'totl'", "13:5: ERROR: undefined symbol 'totl'",
        "14:8: ERROR: undefined symbol 'totl'", "15:3: ERROR: undefined symbol 'totl'",
        "16:3: ERROR: undefined symbol 'totl'", "17:3: ERROR: undefined symbol 'totl'",
        "18:4: ERROR: undefined symbol 'totl'", "20:8: ERROR: expression is not assignable"}},
      {"misspelt name where a value is read",
       callees + "main()\n{\n  n = valu[1] + valu.a + valu->a + *valu + sizeof(valu);\n  n = twice(valu);\n"
                 "  n = first(valu);\n  n = member(valu);\n  t = valu;\n  n = valu(1);\n}\n",
       {"8:51: ERROR: undefined symbol 'valu'", "8:37: ERROR: undefined symbol 'valu'",
        "8:26: ERROR: undefined symbol 'valu'", "8:17: ERROR: undefined symbol 'valu'",
        "8:7: ERROR: undefined symbol 'valu'", "9:13: ERROR: undefined symbol 'valu'",
        "10:13: ERROR: undefined symbol 'valu'", "11:14: ERROR: undefined symbol 'valu'",
        "12:7: ERROR: undefined symbol 'valu'"}},
      {"misspelt name as a dimension",
       "int n;\nint a[sizee];\nint b[n];\nmain() { a[0] = b[0]; }\n",
       {"2:7: ERROR: undefined symbol 'sizee'", "ERROR: constant expression expected"}},
      {"misspelt type among statements",
       "int n;\nmain()\n{\n  int i;\n  i = 0;\n  bogus x, *y;\n  n = i;\n  n = q;\n}\n",
       {"6:3: ERROR: undefined symbol 'bogus'", "8:7: ERROR: undefined symbol 'q'"}},
  };
  for (const Case &c : cases)
    for (const std::string &cpu : c.processors) {
      const ProcessOutcome outcome = CompileOnKernel(c.program, cpu);
      SCOPED_TRACE(std::string(c.name) + " " + cpu + "\n" + outcome.output);
      std::vector<std::string> messages;
      for (const std::string &line : Lines(outcome.output)) {
        // "<folder>/prog.c:line:column: prog.c: message"
        const size_t at = line.find(" prog.c: ");
        if (at == std::string::npos)
          continue;
        const std::string message = line.substr(at + 9);
        const size_t place = line.rfind("prog.c:", at) + 7;
        const bool placed = messages.size() < c.messages.size() && std::isdigit(c.messages[messages.size()][0]);
        messages.push_back(placed ? line.substr(place, at - place) + " " + message : message);
      }
      EXPECT_EQ(messages, c.messages);
      const bool error = !c.messages.empty() && c.messages[0].find("ERROR: ") != std::string::npos;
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
