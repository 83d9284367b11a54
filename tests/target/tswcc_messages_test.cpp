// What the compile tells a user about a program, through the command-line
// driver with the target's library and kernel: the types a warning names,
// and a string-literal pool too small for the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_program_compile.h"

namespace tsw::target {
namespace {

// A const base type is written in front of the type, a const pointer level
// after its "*".
TEST(TswccMessages, TheTypesAWarningNamesKeepTheirConst) {
  const std::string declarations = "const int ci = 3;\n"
                                   "char text[4];\n"
                                   "char * const kp = text;\n"
                                   "const char *cp;\n"
                                   "const char * const ckp = \"k\";\n"
                                   "char * const *pkp;\n"
                                   "const char **cpp;\n"
                                   "char *p;\n"
                                   "char **pp;\n"
                                   "int n, *ip;\n";
  struct Case {
    const char *statement;
    const char *warning;
  };
  const Case cases[] = {
      {"pp = kp;", "WARNING: pointer levels differ: 'char **' and 'char * const'"},
      {"n = cp;", "WARNING: pointer and non-pointer mixed: 'int' and 'const char *'"},
      {"n = ckp;", "WARNING: pointer and non-pointer mixed: 'int' and 'const char * const'"},
      {"ip = ci;", "WARNING: pointer levels differ: 'int *' and 'const int'"},
      {"p = pkp;", "WARNING: pointer levels differ: 'char *' and 'char * const *'"},
      {"cpp = p;", "WARNING: pointer levels differ: 'const char **' and 'char *'"},
  };
  for (const Case &c : cases) {
    const ProcessOutcome outcome = CompileOnKernel(declarations + "main()\n{\n  " + c.statement + "\n}\n", "z180");
    EXPECT_EQ(outcome.exitCode, 0) << c.statement << "\n" << outcome.output;
    const std::vector<std::string> warnings = LinesWith(outcome.output, "WARNING");
    ASSERT_EQ(warnings.size(), 1u) << c.statement << "\n" << outcome.output;
    EXPECT_NE(warnings[0].find("prog.c:13:"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << c.statement << "\n" << warnings[0];
  }
}

// The literal that overflows the pool is the one error; the literals after
// it in the same function, and in the functions after it, are compiled on,
// and a later function's error is still found.
TEST(TswccMessages, AFullLiteralPoolIsOneErrorAndTheCompileGoesOn) {
  const std::string program = "char *s;\n"
                              "void f(void)\n"
                              "{\n"
                              "  s = \"0123456789\";\n"
                              "  s = \"abcdefghijklmnop\";\n"
                              "  s = \"x\";\n"
                              "}\n"
                              "void g(void)\n"
                              "{\n"
                              "  s = \"the next function's literal\";\n"
                              "  s = \"and one more\";\n"
                              "}\n"
                              "void h(void)\n"
                              "{\n"
                              "  int r;\n"
                              "  r = nosuch;\n"
                              "}\n"
                              "main()\n"
                              "{\n"
                              "  f();\n"
                              "  g();\n"
                              "  h();\n"
                              "}\n";
  for (const std::string cpu : {"z180", "corvid"}) {
    const ProcessOutcome outcome = CompileOnKernel(program, cpu, "lit = 20\n");
    SCOPED_TRACE(cpu + "\n" + outcome.output);
    EXPECT_EQ(outcome.exitCode, 1);
    const std::vector<std::string> errors = LinesWith(outcome.output, "ERROR");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("prog.c:5:"), std::string::npos);
    EXPECT_NE(errors[0].find("ERROR: string literal pool full"), std::string::npos);
    EXPECT_NE(errors[1].find("prog.c:16:"), std::string::npos);
    EXPECT_NE(errors[1].find("ERROR: undefined symbol 'nosuch'"), std::string::npos);
  }
}

} // namespace
} // namespace tsw::target
