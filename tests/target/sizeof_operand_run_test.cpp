// sizeof of an operand that compiles to code, beside a value that waits in
// the registers for it: a store's destination address, a binary operator's
// left operand, a subscript's base. The operand's code is compiled for its
// type and taken back, which must leave the waiting value as it found it;
// an operand with a side effect keeps its code (the dialect's rule, with
// warning 821), and the waiting value is pushed around it. Whole programs,
// one per operand, each case a function, run on both processors with the
// run-time checks on and off; an operand without a side effect must also
// give the image the constant gives.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "corvid_program_run.h"
#include "runner/process.h"
#include "runner/program_check.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using tsw::testing::TempDir;

// What a case function starts from. b receives stores, so that a[] stays
// as main filled it (a[x] is 10 + x).
constexpr const char *kLocals = "  int i, j, k, n, v, w;\n  long l, ln;\n  char c, cn, d;\n"
                                "  int *p, *q;\n  long *lp;\n";
constexpr const char *kLocalValues =
    "  i = 2; j = 3; k = 0; n = 10; v = 5; w = 7;\n  l = 100000; ln = 0;\n"
    "  c = 20; cn = 0; d = 0;\n  p = &v; q = a; lp = &l;\n  g = 0; b[3] = 0; calls = 0;\n";
constexpr const char *kGlobals = "int a[8];\nint b[8];\nint g;\nint calls;\nint *ga[2];\n"
                                 "char *gm[3] = {\"red\", \"green\", \"blue\"};\n"
                                 "int bump(void) { calls++; return 40; }\nint twice(int x) { return 2 * x; }\n";
constexpr const char *kMain = "void main(void) {\n  int x;\n  for (x = 0; x < 8; x++)\n    a[x] = 10 + x;\n"
                              "  ga[0] = a;\n";

enum class Kind { kChar, kInt, kLong };

const char *TypeName(Kind kind) {
  switch (kind) {
  case Kind::kChar: return "char";
  case Kind::kInt: return "int";
  default: return "long";
  }
}

int64_t Wrapped(Kind kind, int64_t value) {
  switch (kind) {
  case Kind::kChar: return uint8_t(value);
  case Kind::kInt: return int16_t(value);
  default: return int32_t(value);
  }
}

// A statement with a value waiting while "S", the sizeof, is compiled; the
// variable it sets and that variable's value for a size.
struct Context {
  const char *statement;
  const char *result;
  Kind kind;
  int64_t (*expected)(int64_t size);
};

const Context kContexts[] = {
    // The destination's address waits.
    {"n = S;", "n", Kind::kInt, [](int64_t s) { return s; }},
    {"ln = S;", "ln", Kind::kLong, [](int64_t s) { return s; }},
    {"cn = S;", "cn", Kind::kChar, [](int64_t s) { return s; }},
    {"g = S;", "g", Kind::kInt, [](int64_t s) { return s; }},
    {"*p = S;", "v", Kind::kInt, [](int64_t s) { return s; }},
    {"b[j] = S;", "b[3]", Kind::kInt, [](int64_t s) { return s; }},
    {"n += S;", "n", Kind::kInt, [](int64_t s) { return 10 + s; }},
    {"l -= S;", "l", Kind::kLong, [](int64_t s) { return 100000 - s; }},
    // A left operand waits: an int, a call's result, a long, a char.
    {"g = (i * 3) + S;", "g", Kind::kInt, [](int64_t s) { return 6 + s; }},
    {"g = twice(i) - S;", "g", Kind::kInt, [](int64_t s) { return 4 - s; }},
    {"ln = (l * 3) + S;", "ln", Kind::kLong, [](int64_t s) { return 300000 + s; }},
    {"cn = (c + c) - S;", "cn", Kind::kChar, [](int64_t s) { return 40 - s; }},
    // A subscript's base waits: computed, and a pointer read from memory.
    {"n = (q + 1)[S];", "n", Kind::kInt, [](int64_t s) { return 11 + s; }},
    {"n = ga[k][S];", "n", Kind::kInt, [](int64_t s) { return 10 + s; }},
};

// The operand of sizeof: its size, and the variable its side effect
// changes with that variable's value afterwards (w, 7, where it has none).
struct Operand {
  const char *name;
  const char *text;
  int64_t size;
  const char *side;
  int64_t sideAfter;
  bool hasSideEffect;
};

const Operand kOperands[] = {
    {"Subscript", "a[i]", 2, "w", 7, false},
    {"Dereference", "*lp", 4, "w", 7, false},
    {"LongProduct", "l * i", 4, "w", 7, false},
    // char + char stays char in the dialect.
    {"CharSum", "c + c", 1, "w", 7, false},
    {"PointerFromMemoryIndexed", "gm[i][i + 1]", 1, "w", 7, false},
    {"SizeofInIndex", "a[sizeof(b[i])]", 2, "w", 7, false},
    {"ConditionalIndex", "a[i < j ? i : j]", 2, "w", 7, false},
    {"LogicalIndex", "a[i && j]", 2, "w", 7, false},
    {"Call", "bump()", 2, "calls", 1, true},
    {"Assignment", "(w = i + 1)", 2, "w", 3, true},
    {"CharAssignment", "(d = 9)", 1, "d", 9, true},
    {"Increment", "w++", 2, "w", 8, true},
};

std::string ReplaceSizeof(const std::string &statement, const std::string &by) {
  return std::regex_replace(statement, std::regex("S"), by);
}

// The program of an operand: one function for each context, the sizeof
// written `form` ("sizeof(%s)", or the constant for the same image).
std::string ProgramFor(const Operand &operand, const std::string &sizeofText) {
  std::string globals = kGlobals, functions, calls;
  for (size_t n = 0; n < std::size(kContexts); ++n) {
    const Context &context = kContexts[n];
    globals += fmt::format("{} r_value_{}; /* expect {} */\n", TypeName(context.kind), n,
                           Wrapped(context.kind, context.expected(operand.size)));
    globals += fmt::format("int r_side_{}; /* expect {} */\n", n, operand.sideAfter);
    functions +=
        fmt::format("void case_{0}(void) {{\n{1}{2}  {3}\n  r_value_{0} = {4};\n  r_side_{0} = {5};\n}}\n", n, kLocals,
                    kLocalValues, ReplaceSizeof(context.statement, sizeofText), context.result, operand.side);
    calls += fmt::format("  case_{}();\n", n);
  }
  return globals + functions + kMain + calls + "}\n";
}

std::string SizeofText(const Operand &operand) { return fmt::format("sizeof({})", operand.text); }

// A problem names a result; the case's statement is added to it.
std::string Described(const std::string &problem, const Operand &operand) {
  static const std::regex result(R"(r_[a-z]+_(\d+))");
  std::smatch m;
  if (!std::regex_search(problem, m, result))
    return problem;
  const size_t n = std::stoul(m[1].str());
  return n < std::size(kContexts) ? ReplaceSizeof(kContexts[n].statement, SizeofText(operand)) + ": " + problem
                                  : problem;
}

struct SizeofCase {
  Operand operand;
  RuntimeChecks checks;
};

void PrintTo(const SizeofCase &c, std::ostream *out) { *out << SizeofText(c.operand) << ", " << ChecksName(c.checks); }

std::vector<SizeofCase> SizeofCases() {
  std::vector<SizeofCase> cases;
  for (const Operand &operand : kOperands)
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff})
      cases.push_back({operand, checks});
  return cases;
}

class SizeofOperandRunTest : public ::testing::TestWithParam<SizeofCase> {};

TEST_P(SizeofOperandRunTest, Z180KeepsTheWaitingValue) {
  const SizeofCase &c = GetParam();
  TempDir dir;
  TswccBuildRequest request = testing::OurBuildRequest(c.checks);
  request.outputDir = dir.path();
  for (const std::string &problem :
       CheckProgramWithTswcc(dir.Write("prog.c", ProgramFor(c.operand, SizeofText(c.operand))), request))
    ADD_FAILURE() << Described(problem, c.operand);
}

TEST_P(SizeofOperandRunTest, CorvidKeepsTheWaitingValue) {
  const SizeofCase &c = GetParam();
  TempDir dir;
  for (const std::string &problem :
       testing::CorvidRunProblems(dir.Write("prog.c", ProgramFor(c.operand, SizeofText(c.operand))), false, c.checks))
    ADD_FAILURE() << Described(problem, c.operand);
}

// The image of one compile with tswcc on the kernel, its time stamp fixed
// so that two compiles compare; empty when it does not compile.
std::string CompiledImage(const std::string &program, const std::string &cpu, RuntimeChecks checks, std::string &log) {
  const TswccBuildRequest request = testing::OurBuildRequest(checks);
  TempDir dir;
  fs::create_directories(dir / "kernel");
  fs::copy_file(request.kernel, dir / "kernel/SIMBIOS.C");
  dir.Write("tsw.cfg", request.config);
  const ProcessOutcome compile = RunProcess({request.tswcc, "-cpu", cpu, "-stamp", "1700000000", "-lib", request.libDir,
                                             "-bios", dir / "kernel/SIMBIOS.C", dir.Write("prog.c", program)},
                                            std::chrono::seconds(60), dir.path());
  log = compile.output;
  if (compile.exitCode != 0)
    return {};
  std::ifstream in(dir / "prog.bin", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SizeofImageTest, WithoutASideEffectTheImageIsTheConstantsImage) {
  for (const Operand &operand : kOperands) {
    if (operand.hasSideEffect)
      continue;
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff})
      for (const char *cpu : {"z180", "corvid"}) {
        std::string sizeofLog, constantLog;
        const std::string withSizeof = CompiledImage(ProgramFor(operand, SizeofText(operand)), cpu, checks, sizeofLog);
        const std::string withConstant =
            CompiledImage(ProgramFor(operand, std::to_string(operand.size)), cpu, checks, constantLog);
        const std::string what = SizeofText(operand) + ", " + cpu + ", " + ChecksName(checks);
        ASSERT_FALSE(withSizeof.empty()) << what << ":\n" << sizeofLog;
        ASSERT_FALSE(withConstant.empty()) << what << ":\n" << constantLog;
        EXPECT_TRUE(withSizeof == withConstant) << what << ": the images differ";
      }
  }
}

// sizeof as users write it: alone on the right of a store, as a switch
// selector, in conditions and loop bounds; an operand with a side effect
// keeps it (v is 3 after the switch).
TEST(SizeofProgramTest, RunsToItsStatedValuesOnBothProcessors) {
  const std::string program = "unsigned long crc_result; /* expect 2 */\nint a[5];\n"
                              "int r_switch; /* expect 1 */\nint r_v; /* expect 3 */\nint r_if; /* expect 5 */\n"
                              "int r_while; /* expect 6 */\nint r_for; /* expect 4 */\n"
                              "void main(void) {\n  int i, n, v;\n  long l;\n  i = 2; n = 0; v = 0; l = 9;\n"
                              "  n = sizeof(a[i]);\n  crc_result = n;\n"
                              "  switch (sizeof(a[v = 3])) { case 2: r_switch = 1; break; default: r_switch = 9; }\n"
                              "  r_v = v;\n  if (sizeof(a[i]) == 2 && i) r_if = 5;\n"
                              "  n = 0;\n  while (n < sizeof(a[i + 1]) * 3) n++;\n  r_while = n;\n"
                              "  r_for = 0;\n  for (n = 0; n < sizeof(l * i); n++) r_for++;\n}\n";
  for (const std::string &problem : testing::ProblemsOnBothProcessors(program))
    ADD_FAILURE() << problem;
}

// Code taken back elsewhere: the operand a constant condition does not
// take, the right operand a constant left one decides, with a value waiting
// and a comparison's end just before. Each statement gives the image of the
// one written without what goes.
TEST(CodeTakenBackTest, LeavesTheImageOfTheCodeThatStays) {
  struct Pair {
    const char *withCodeTakenBack;
    const char *without;
  };
  const Pair pairs[] = {
      {"n = (i * 3) + (0 && (j = 4));", "n = (i * 3) + 0;"},
      {"n = (i * 3) + (1 || (j = 4));", "n = (i * 3) + 1;"},
      {"n = (i * 3) + (1 ? j : (j = 4));", "n = (i * 3) + j;"},
      {"n = (i * 3) + (0 ? (j = 4) : j * 5);", "n = (i * 3) + j * 5;"},
      {"a[i] = (1 ? j : (j = 4));", "a[i] = j;"},
      {"l = (l * 3) + (0 && (j = 4));", "l = (l * 3) + 0;"},
      // The branch on a comparison takes back its 0/1 tail only where the
      // comparison's code ends.
      {"if (1 ? (i < j) : (i > j)) n = 1;", "if (i < j) n = 1;"},
      {"if ((i < j) + 0 * sizeof(i > j)) n = 1;", "if ((i < j) + 0) n = 1;"},
  };
  auto programWith = [](const std::string &statement) {
    return "int a[5];\nlong l;\nvoid main(void) {\n  int i, j, n;\n  i = 1; j = 2; n = 0; l = 5;\n  " + statement +
           "\n}\n";
  };
  for (const Pair &pair : pairs)
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff})
      for (const char *cpu : {"z180", "corvid"}) {
        std::string log, plainLog;
        const std::string image = CompiledImage(programWith(pair.withCodeTakenBack), cpu, checks, log);
        const std::string plain = CompiledImage(programWith(pair.without), cpu, checks, plainLog);
        ASSERT_FALSE(image.empty()) << pair.withCodeTakenBack << ", " << cpu << ":\n" << log;
        ASSERT_FALSE(plain.empty()) << pair.without << ", " << cpu << ":\n" << plainLog;
        EXPECT_TRUE(image == plain) << pair.withCodeTakenBack << ", " << cpu << ", " << ChecksName(checks)
                                    << ": the image differs from that of " << pair.without;
      }
}

INSTANTIATE_TEST_SUITE_P(Operands, SizeofOperandRunTest, ::testing::ValuesIn(SizeofCases()),
                         [](const ::testing::TestParamInfo<SizeofCase> &info) {
                           return std::string(info.param.operand.name) + ChecksName(info.param.checks);
                         });

} // namespace
} // namespace tsw::target
