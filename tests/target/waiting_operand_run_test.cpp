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
  // A right operand's function declares one more char after every other
  // local, which moves each of them a byte further from SP.
  bool localsOneFurther = false;
};

// Every case's function starts from the same locals; w and x lie beyond
// the reach of the Corvid's SP-relative word access, and n0, n1 and n2 at
// SP+254, +252 and +250, just within it until a waiting operand is pushed.
constexpr const char *kLocals = "  int w, x;\n  char pad[300];\n  int n0, n1, n2;\n  char nearPad[218];\n"
                                "  int v, j, i, a[2];\n  char c, d;\n  long l, m;\n  float f, e;\n"
                                "  int *p;\n  long *lp;\n";
constexpr const char *kLocalValues = "  w = 5; x = 300; pad[0] = 0; n0 = 5; n1 = 5; n2 = 5; nearPad[0] = 0;\n"
                                     "  v = 5; j = 1; i = 1000; a[0] = 4; a[1] = 5; c = 0xDC; d = 9;\n"
                                     "  l = 0x12345678; m = 5; f = 2.5; e = 1.0; p = &v; lp = &m; g = 5;\n";
constexpr const char *kOneFurther = "  char further;\n  further = 0;\n";

const Operand kLeftOperands[] = {
    {"--c", {Kind::kChar, 0xDB}, "c", {Kind::kChar, 0xDB}},
    {"++c", {Kind::kChar, 0xDD}, "c", {Kind::kChar, 0xDD}},
    {"c++", {Kind::kChar, 0xDC}, "c", {Kind::kChar, 0xDD}},
    {"c--", {Kind::kChar, 0xDC}, "c", {Kind::kChar, 0xDB}},
    {"(c += 3)", {Kind::kChar, 0xDF}, "c", {Kind::kChar, 0xDF}},
    {"--i", {Kind::kInt, 999}, "i", {Kind::kInt, 999}},
    {"i++", {Kind::kInt, 1000}, "i", {Kind::kInt, 1001}},
    {"x--", {Kind::kInt, 300}, "x", {Kind::kInt, 299}},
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
    // Words the Corvid reaches through HL: beyond its SP-relative reach,
    // and an operand's word loaded into DE.
    {"(w = 2)", {Kind::kInt, 2}, "w", {Kind::kInt, 2}},
    {"(w += 2)", {Kind::kInt, 7}, "w", {Kind::kInt, 7}},
    {"(g = j - v)", {Kind::kInt, -4}, "g", {Kind::kInt, -4}},
    // Words at SP+250 to +255, which the Corvid reaches through SP until a
    // push takes them out of its reach: read and written in place, and read
    // into DE, a load that goes through HL and so pushes what waits there.
    {"(n0 += 2)", {Kind::kInt, 7}, "n0", {Kind::kInt, 7}},
    {"(n1 += 2)", {Kind::kInt, 7}, "n1", {Kind::kInt, 7}},
    {"(n2 += 2)", {Kind::kInt, 7}, "n2", {Kind::kInt, 7}},
    {"(g = j - n0)", {Kind::kInt, -4}, "g", {Kind::kInt, -4}},
    {"(g = j - n1)", {Kind::kInt, -4}, "g", {Kind::kInt, -4}},
    {"(g = j - n2)", {Kind::kInt, -4}, "g", {Kind::kInt, -4}},
    {"(n0 += 2)", {Kind::kInt, 7}, "n0", {Kind::kInt, 7}, true},
    {"(n1 += 2)", {Kind::kInt, 7}, "n1", {Kind::kInt, 7}, true},
    {"(n2 += 2)", {Kind::kInt, 7}, "n2", {Kind::kInt, 7}, true},
    {"(g = j - n0)", {Kind::kInt, -4}, "g", {Kind::kInt, -4}, true},
    {"(g = j - n1)", {Kind::kInt, -4}, "g", {Kind::kInt, -4}, true},
    {"(g = j - n2)", {Kind::kInt, -4}, "g", {Kind::kInt, -4}, true},
    // Written with a value computed through DE, which first pushes a long
    // or a float waiting in DE:BC: n1, reachable when its assignment began,
    // is out of reach at the store.
    {"(n1 = j - v)", {Kind::kInt, -4}, "n1", {Kind::kInt, -4}},
    // An element of a global array by a variable index, checked against
    // its bound where the index check is on.
    {"(g = ga[j])", {Kind::kInt, 7}, "g", {Kind::kInt, 7}},
    // Constants known only once compiled, after the left operand was
    // pushed: an operator's identity or zero leaves no routine to pop it.
    {"(0 && (v = 3))", {Kind::kInt, 0}, "v", {Kind::kInt, 5}},
    {"(1 || (v = 3))", {Kind::kInt, 1}, "v", {Kind::kInt, 5}},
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
  if ((op == "/" || op == "%") && right.value == 0)
    return false;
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
  std::string globals = "int g;\nint ga[2] = {6, 7};\n", functions, calls;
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
    functions += fmt::format("void case_{0}(void) {{\n{1}{2}{3}  {4}\n  r_left_{0} = {5};\n  r_right_{0} = {6};\n}}\n",
                             n, kLocals, right.localsOneFurther ? kOneFurther : "", kLocalValues, statement,
                             left.variable, right.variable);
    calls += fmt::format("  case_{}();\n", n);
    expressions.push_back(right.localsOneFurther ? expression + " (locals a byte further)" : expression);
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

// Each with the run-time checks on and off: the index check takes DE and
// HL while the left operand waits.
struct OperatorCase {
  std::string op;
  bool resultUsed;
  RuntimeChecks checks;
};

void PrintTo(const OperatorCase &c, std::ostream *out) {
  *out << c.op << (c.resultUsed ? ", result used, " : ", result unused, ") << ChecksName(c.checks);
}

std::vector<OperatorCase> OperatorCases() {
  std::vector<OperatorCase> cases;
  for (const char *op : kOperators)
    for (bool used : {true, false})
      for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff})
        cases.push_back({op, used, checks});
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
  const RuntimeChecks checks = GetParam().checks;
  ExpectEveryLeftOperandKept(GetParam(), [checks](const TempDir &dir, const std::string &source) {
    TswccBuildRequest request = testing::OurBuildRequest(checks);
    request.outputDir = dir.path();
    return CheckProgramWithTswcc(source, request);
  });
}

TEST_P(WaitingOperandRunTest, CorvidKeepsTheLeftOperandAcrossTheAssignment) {
  const RuntimeChecks checks = GetParam().checks;
  ExpectEveryLeftOperandKept(GetParam(), [checks](const TempDir &, const std::string &source) {
    return testing::CorvidRunProblems(source, false, checks);
  });
}

// Whole programs as users wrote them, each result stated.
struct StatedProgram {
  const char *what;
  const char *text;
};

const StatedProgram kStatedPrograms[] = {
    {"a decremented char xor an assignment, the result unused",
     "unsigned long r_crc; /* expect 0xDB */\n"
     "int main(void) {\n  int l_62;\n  unsigned char l_76;\n  l_62 = 5;\n  l_76 = 0xDC;\n"
     "  (--l_76) ^ (l_62 = 0);\n  r_crc = l_62 * 256UL + l_76;\n  return 0;\n}\n"},
    {"the same through a pointer inside a condition",
     "unsigned long r_crc; /* expect 0xDB */\n"
     "int main(void) {\n  int l_62;\n  unsigned char l_76;\n  int *l_79;\n  l_79 = &l_62;\n  l_62 = 5;\n"
     "  l_76 = 0xDC;\n  (((0 <= ((--l_76) ^ (*l_79 = 0 <= (-7))))) && 4U) && 0;\n"
     "  r_crc = l_62 * 256UL + l_76;\n  return 0;\n}\n"},
    {"an index read while the left operand and the divisor wait pushed, its local just within the Corvid's SP "
     "reach before the pushes",
     "char steps[3];\nchar picked[5];\nchar r_picked[5]; /* expect 14 14 14 14 1 */\n"
     "void fill(void) {\n  int k;\n  char pad[252];\n"
     "  for (k = 0; k < 4; k++)\n    (char)((steps[1]++) ^ (picked[k % 5] = 14));\n}\n"
     "void main(void) {\n  int i;\n  steps[1] = 146;\n  for (i = 0; i < 5; i++)\n    picked[i] = 1;\n"
     "  fill();\n  for (i = 0; i < 5; i++)\n    r_picked[i] = picked[i];\n}\n"},
    {"the same with the index a parameter",
     "char steps[3];\nchar picked[5];\nchar r_picked[5]; /* expect 14 14 14 14 1 */\n"
     "void fill(int k) {\n  char pad[250];\n"
     "  for (; k < 4; k++)\n    (char)((steps[1]++) ^ (picked[k % 5] = 14));\n}\n"
     "void main(void) {\n  int i;\n  steps[1] = 146;\n  for (i = 0; i < 5; i++)\n    picked[i] = 1;\n"
     "  fill(0);\n  for (i = 0; i < 5; i++)\n    r_picked[i] = picked[i];\n}\n"},
    {"a long sum beside an int assigned a difference, the int just within the Corvid's SP reach until the sum "
     "waiting in DE:BC is pushed",
     "long r_budget; /* expect 110 */\nint r_left; /* expect 4 */\n"
     "long spend(long budget, int price, int used) {\n  int left;\n  char buffer[250];\n  buffer[0] = 0;\n"
     "  budget = (budget + 10) + (left = price - used);\n  r_left = left;\n  return budget + buffer[0];\n}\n"
     "void main(void) {\n  r_budget = spend(96L, 7, 3);\n}\n"},
    // Behind a loop's body the test may take a word stored from HL as still
    // in HL where the code since kept HL and memory (debug code's hooks keep
    // neither). The last argument, the counter, is taken from HL and
    // pushed; on the Corvid the first argument's word then lies at the
    // offset from SP the counter had, in one of the two orders of the
    // locals, and must be loaded all the same.
    {"a loop's test calling with the counter as the last argument, declared first",
     "#nodebug\nint r_rounds; /* expect 5 */\nint sub(int a, int b) { return a - b; }\n"
     "void main(void) {\n  int k, w;\n  w = 100;\n  r_rounds = 0;\n"
     "  for (k = 0; sub(w, k) > 95; k++)\n    r_rounds++;\n}\n"},
    {"the same, the counter declared last",
     "#nodebug\nint r_rounds; /* expect 5 */\nint sub(int a, int b) { return a - b; }\n"
     "void main(void) {\n  int w, k;\n  w = 100;\n  r_rounds = 0;\n"
     "  for (k = 0; sub(w, k) > 95; k++)\n    r_rounds++;\n}\n"},
};

TEST(WaitingOperandProgramTest, RunsToItsStatedValuesOnBothProcessors) {
  for (const StatedProgram &program : kStatedPrograms)
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff}) {
      const std::string what = std::string(program.what) + ", " + ChecksName(checks);
      TempDir dir;
      const std::string source = dir.Write("prog.c", program.text);
      TswccBuildRequest request = testing::OurBuildRequest(checks);
      request.outputDir = dir.path();
      for (const std::string &problem : CheckProgramWithTswcc(source, request))
        ADD_FAILURE() << what << " (Z180): " << problem;
      for (const std::string &problem : testing::CorvidRunProblems(source, false, checks))
        ADD_FAILURE() << what << " (Corvid): " << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Operators, WaitingOperandRunTest, ::testing::ValuesIn(OperatorCases()),
                         [](const ::testing::TestParamInfo<OperatorCase> &info) {
                           return OperatorName(info.param.op) + (info.param.resultUsed ? "Used" : "Unused") +
                                  ChecksName(info.param.checks);
                         });

} // namespace
} // namespace tsw::target
