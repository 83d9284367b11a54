// A binary operator's left operand, computed first, waits in the registers
// (a char in A before it is widened, a word in HL, a long or a float in
// DE:BC) while the right operand is compiled; the right one here is an
// assignment, whose code puts its destination's address or its value in
// those same registers. Whole programs, one function a case, are built by
// our compiler on the kernel and run on both processors (the Z180 on the
// simulator, the Corvid on the concrete machine): the result, the left
// operand's variable and the assignment's destination must each hold what C
// gives.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "corvid_program_run.h"
#include "runner/program_check.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

enum class Kind { kChar, kInt, kLong, kFloat };

struct Number {
  Kind kind;
  double value;
};

// An operand with a side effect: its text, its value, and the variable it
// changes with that variable's value afterwards.
struct Operand {
  const char *text;
  Number value;
  const char *variable;
  Number after;
};

// Every case's function starts from the same locals.
constexpr const char *kLocals = "  int v, j, i, a[2];\n  char c, d;\n  long l, m;\n  float f, e;\n"
                                "  int *p;\n  long *lp;\n"
                                "  v = 5; j = 1; i = 1000; a[0] = 4; a[1] = 5; c = 0xDC; d = 9;\n"
                                "  l = 0x12345678; m = 5; f = 2.5; e = 1.0; p = &v; lp = &m; g = 5;\n";

const Operand kLeftOperands[] = {
    {"--c", {Kind::kChar, 0xDB}, "c", {Kind::kChar, 0xDB}},
    {"++c", {Kind::kChar, 0xDD}, "c", {Kind::kChar, 0xDD}},
    {"c++", {Kind::kChar, 0xDC}, "c", {Kind::kChar, 0xDD}},
    {"c--", {Kind::kChar, 0xDC}, "c", {Kind::kChar, 0xDB}},
    {"(c += 3)", {Kind::kChar, 0xDF}, "c", {Kind::kChar, 0xDF}},
    {"--i", {Kind::kInt, 999}, "i", {Kind::kInt, 999}},
    {"i++", {Kind::kInt, 1000}, "i", {Kind::kInt, 1001}},
    {"++l", {Kind::kLong, 0x12345679}, "l", {Kind::kLong, 0x12345679}},
    {"l--", {Kind::kLong, 0x12345678}, "l", {Kind::kLong, 0x12345677}},
    // A float holds this one exactly.
    {"(l -= 0x5678)", {Kind::kLong, 0x12340000}, "l", {Kind::kLong, 0x12340000}},
    {"(f += 1.5)", {Kind::kFloat, 4.0}, "f", {Kind::kFloat, 4.0}},
};

const Operand kRightOperands[] = {
    {"(v = 2)", {Kind::kInt, 2}, "v", {Kind::kInt, 2}},
    {"(*p = 2)", {Kind::kInt, 2}, "v", {Kind::kInt, 2}},
    {"(a[j] = 2)", {Kind::kInt, 2}, "a[1]", {Kind::kInt, 2}},
    {"(v += 2)", {Kind::kInt, 7}, "v", {Kind::kInt, 7}},
    {"(d = 2)", {Kind::kChar, 2}, "d", {Kind::kChar, 2}},
    {"(m = 2)", {Kind::kLong, 2}, "m", {Kind::kLong, 2}},
    {"(*lp = 2)", {Kind::kLong, 2}, "m", {Kind::kLong, 2}},
    {"(g = 2)", {Kind::kInt, 2}, "g", {Kind::kInt, 2}},
    {"(e = 2.0)", {Kind::kFloat, 2.0}, "e", {Kind::kFloat, 2.0}},
    // Values computed by fixed sequences rather than routine calls: a
    // product by a constant, a quotient by a power of two, a negation and
    // a complement.
    {"(g = v * 3)", {Kind::kInt, 15}, "g", {Kind::kInt, 15}},
    {"(g = v / 4)", {Kind::kInt, 1}, "g", {Kind::kInt, 1}},
    {"(g = -v)", {Kind::kInt, -5}, "g", {Kind::kInt, -5}},
    {"(g = ~v)", {Kind::kInt, -6}, "g", {Kind::kInt, -6}},
};

constexpr const char *kOperators[] = {"^", "+", "-", "*", "/", "%", "<<", "<", "==", "|"};

bool IsComparison(const std::string &op) { return op == "<" || op == "=="; }
bool TakesFloats(const std::string &op) {
  return op == "+" || op == "-" || op == "*" || op == "/" || IsComparison(op);
}

// Pairs C gives no one value for (a negative shift count), and quotients
// of floats that are not exact, which would hold the library's rounding to
// the host's.
bool Defined(const std::string &op, Number left, Number right) {
  const bool floats = left.kind == Kind::kFloat || right.kind == Kind::kFloat;
  if (floats && (!TakesFloats(op) || double(float(left.value)) != left.value ||
                 double(float(right.value)) != right.value))
    return false;
  if (op == "<<")
    return right.value >= 0;
  if (floats && op == "/") {
    int exponent = 0;
    return std::frexp(std::abs(right.value), &exponent) == 0.5;
  }
  return true;
}

int64_t Wrapped(Kind kind, int64_t value) {
  switch (kind) {
  case Kind::kChar:
    return uint8_t(value);
  case Kind::kInt:
    return int16_t(value);
  default:
    return int32_t(value);
  }
}

// C's result with a 16-bit int and an unsigned char, where + and - of two
// chars stay a char.
Number Apply(const std::string &op, Number left, Number right) {
  Kind kind = op == "<<" ? left.kind : std::max(left.kind, right.kind);
  const bool charArithmetic = kind == Kind::kChar && (op == "+" || op == "-");
  if (kind == Kind::kChar && !charArithmetic)
    kind = Kind::kInt;
  if (kind == Kind::kFloat) {
    const float a = float(left.value), b = float(right.value);
    if (op == "<")
      return {Kind::kInt, double(a < b)};
    if (op == "==")
      return {Kind::kInt, double(a == b)};
    const float result = op == "+" ? a + b : op == "-" ? a - b : op == "*" ? a * b : a / b;
    return {kind, result};
  }
  const int64_t a = int64_t(left.value), b = int64_t(right.value);
  if (op == "<")
    return {Kind::kInt, double(a < b)};
  if (op == "==")
    return {Kind::kInt, double(a == b)};
  int64_t result = 0;
  if (op == "^")
    result = a ^ b;
  else if (op == "|")
    result = a | b;
  else if (op == "+")
    result = a + b;
  else if (op == "-")
    result = a - b;
  else if (op == "*")
    result = a * b;
  else if (op == "/")
    result = a / b;
  else if (op == "%")
    result = a % b;
  else
    result = a << b;
  return {kind, double(Wrapped(kind, result))};
}

const char *TypeName(Kind kind) {
  switch (kind) {
  case Kind::kChar:
    return "char";
  case Kind::kInt:
    return "int";
  case Kind::kLong:
    return "long";
  default:
    return "float";
  }
}

std::string Stated(Number n) {
  return n.kind == Kind::kFloat ? fmt::format("{}", float(n.value)) : fmt::format("{}", int64_t(n.value));
}

struct OperatorProgram {
  std::string text;
  // Each case's expression, by the number its function and results carry.
  std::vector<std::string> expressions;
};

// The program of an operator and a left operand: one function for every
// right operand the pair takes, the operator's result stored or left
// unused. A program for every left operand keeps each one within the
// Corvid's root code.
OperatorProgram ProgramFor(const std::string &op, bool resultUsed, const Operand &left) {
  std::string globals = "int g;\n", functions, calls;
  std::vector<std::string> expressions;
  int n = 0;
  for (const Operand &right : kRightOperands) {
    if (!Defined(op, left.value, right.value))
      continue;
    const Number result = Apply(op, left.value, right.value);
    const std::string expression = fmt::format("{} {} {}", left.text, op, right.text);
    globals += fmt::format("{} r_left_{}; /* expect {} */\n", TypeName(left.after.kind), n, Stated(left.after));
    globals += fmt::format("{} r_right_{}; /* expect {} */\n", TypeName(right.after.kind), n, Stated(right.after));
    std::string statement = expression + ";";
    if (resultUsed) {
      globals += fmt::format("{} r_value_{}; /* expect {} */\n", TypeName(result.kind), n, Stated(result));
      statement = fmt::format("r_value_{} = {};", n, expression);
    }
    functions += fmt::format("void case_{0}(void) {{\n{1}  {2}\n  r_left_{0} = {3};\n  r_right_{0} = {4};\n}}\n", n,
                             kLocals, statement, left.variable, right.variable);
    calls += fmt::format("  case_{}();\n", n);
    expressions.push_back(expression);
    ++n;
  }
  return {globals + functions + "int main(void) {\n" + calls + "  return 0;\n}\n", expressions};
}

// A problem names a result; the case's expression is added to it.
std::string Described(const std::string &problem, const OperatorProgram &program) {
  static const std::regex result(R"(r_[a-z]+_(\d+))");
  std::smatch m;
  if (!std::regex_search(problem, m, result))
    return problem;
  const size_t n = std::stoul(m[1].str());
  return n < program.expressions.size() ? program.expressions[n] + ": " + problem : problem;
}

struct OperatorCase {
  std::string op;
  bool resultUsed;
};

void PrintTo(const OperatorCase &c, std::ostream *out) {
  *out << c.op << (c.resultUsed ? ", result used" : ", result unused");
}

std::vector<OperatorCase> OperatorCases() {
  std::vector<OperatorCase> cases;
  for (const char *op : kOperators)
    for (bool used : {true, false})
      cases.push_back({op, used});
  return cases;
}

std::string OperatorName(const std::string &op) {
  static const std::pair<std::string, std::string> kNames[] = {
      {"^", "Xor"}, {"+", "Add"},   {"-", "Subtract"}, {"*", "Multiply"}, {"/", "Divide"},
      {"%", "Remainder"}, {"<<", "ShiftLeft"}, {"<", "Less"}, {"==", "Equal"},  {"|", "Or"}};
  for (const auto &[text, name] : kNames)
    if (text == op)
      return name;
  return "Operator";
}

// Builds and runs each left operand's program with `run`, which gives the
// problems of the program at a path.
template <class Run> void ExpectEveryLeftOperandKept(const OperatorCase &c, Run run) {
  for (const Operand &left : kLeftOperands) {
    const OperatorProgram program = ProgramFor(c.op, c.resultUsed, left);
    if (program.expressions.empty())
      continue;
    TempDir dir;
    for (const std::string &problem : run(dir, dir.Write("prog.c", program.text)))
      ADD_FAILURE() << Described(problem, program);
  }
}

class WaitingOperandRunTest : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(WaitingOperandRunTest, Z180KeepsTheLeftOperandAcrossTheAssignment) {
  ExpectEveryLeftOperandKept(GetParam(), [](const TempDir &dir, const std::string &source) {
    TswccBuildRequest request = testing::OurBuildRequest();
    request.outputDir = dir.path();
    return CheckProgramWithTswcc(source, request);
  });
}

TEST_P(WaitingOperandRunTest, CorvidKeepsTheLeftOperandAcrossTheAssignment) {
  ExpectEveryLeftOperandKept(GetParam(), [](const TempDir &, const std::string &source) {
    return testing::CorvidRunProblems(source);
  });
}

INSTANTIATE_TEST_SUITE_P(Operators, WaitingOperandRunTest, ::testing::ValuesIn(OperatorCases()),
                         [](const ::testing::TestParamInfo<OperatorCase> &info) {
                           return OperatorName(info.param.op) + (info.param.resultUsed ? "Used" : "Unused");
                         });

} // namespace
} // namespace tsw::target
