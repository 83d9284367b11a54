#include "compcore/program_compile_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Binary operators in whole programs compiled through CompileFile: a type
// outside an operator's row is refused in the operator's own words, once,
// at its line, and no identity of the integers stands in for the code.
namespace tsw::testing {
namespace {

class ExprBinaryProgramTest : public ProgramCompileTest {};

TEST_F(ExprBinaryProgramTest, AFloatOperandOfTheRemainderIsRefusedByTheOperator) {
  const std::string refused = dir / "PROG.C" + ":3:E|PROG.C|[2059 %]";
  const char *statements[] = {"c = a % b;", "c = i % a;", "c = a % 1;", "c = a % 0;", "c = 0 % a;"};
  for (const char *statement : statements) {
    SCOPED_TRACE(statement);
    Compile(std::string("float a, b, c;\nint i;\nmain() { ") + statement + " }\n");
    EXPECT_EQ(Records(), std::vector<std::string>{refused});
  }
}

} // namespace
} // namespace tsw::testing
