// The caller and the callee agree on where each argument, result and saved
// variable lies: structures and unions of every size passed by value in
// every position and returned, their results used every way a program
// uses them; old-style parameters, whatever order their declarations
// take; register variables that are pointers. Whole programs built by our
// compiler on the kernel run on both processors (the Z180 on the
// simulator, the Corvid on the concrete machine) with the run-time checks
// on and off, and must give the values C gives with a 16-bit int, a 32-bit
// long and an unsigned char; an outside compiler that takes the construct
// must give them too.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "corvid_program_run.h"
#include "runner/cc65_oracle.h"
#include "runner/program_check.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

// Every problem of a program's runs on both processors, checks on and off.
void ExpectStatedValuesOnBothProcessors(const std::string &what, const std::string &text) {
  for (const std::string &problem : testing::ProblemsOnBothProcessors(text))
    ADD_FAILURE() << what << ", " << problem;
}

// ---- structures and unions by value -------------------------------------------

// Neither outside compiler judges these: SDCC passes no structure by value,
// cc65 returns none of three bytes or more.

struct Aggregate {
  const char *keyword;
  int size;
};

void PrintTo(const Aggregate &a, std::ostream *out) { *out << a.keyword << " of " << a.size; }

// A char and a one-byte aggregate take a word on the stack; the others
// their own size, odd ones too.
const Aggregate kAggregates[] = {{"struct", 1}, {"struct", 2}, {"struct", 3}, {"struct", 4},
                                 {"struct", 5}, {"union", 1},  {"union", 2},  {"union", 3}};

// What the program's functions compute, with C's int and unsigned char.
struct AggregateModel {
  int size;
  std::vector<uint8_t> Make(int v) const {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < size; ++i)
      bytes.push_back(uint8_t(v + i));
    return bytes;
  }
  static std::vector<uint8_t> Bump(std::vector<uint8_t> bytes) {
    for (uint8_t &b : bytes)
      ++b;
    return bytes;
  }
  static int16_t Weigh(const std::vector<uint8_t> &bytes) {
    int16_t w = 0;
    for (uint8_t b : bytes)
      w = int16_t(w * 3 + b);
    return w;
  }
  static int32_t Mix(const std::vector<uint8_t> &bytes, int k, uint8_t c) { return Weigh(bytes) * 1000 + k * 10 + c; }
};

// One program per aggregate: parameters first, in the middle, last and
// two of them; results discarded (many times over, so that a byte left on
// the stack each time would run the program astray), read by member, in
// a condition, under a comma, assigned, assigned on, passed on as an
// argument, returned by a function returning the same type, beside a
// value waiting in the registers, as sizeof's operand (whose code the
// call's side effect keeps), and a call through a pointer.
std::string AggregateProgram(const Aggregate &a) {
  const AggregateModel model{a.size};
  const std::string t = fmt::format("{} agg", a.keyword);
  const auto g = model.Make(7);
  std::string text = fmt::format("{} {{ unsigned char b[{}]; {} }};\n{} g;\n", t, a.size,
                                 std::string(a.keyword) == "union" ? "unsigned char first;" : "", t);
  const auto result = [&](const char *name, int64_t value) {
    text += fmt::format("long r_{}; /* expect {} */\n", name, value);
  };
  result("first", model.Mix(g, 3, 4));
  result("middle", model.Mix(g, 3, 4));
  result("last", model.Mix(g, 3, 4));
  result("two", model.Weigh(g) * 1000 + model.Weigh(model.Make(20)));
  result("discarded", model.Weigh(g));
  result("member", uint8_t(30 + a.size - 1));
  result("condition", 1);
  result("comma", 5);
  result("assigned", model.Weigh(model.Make(40)));
  result("chained", model.Weigh(model.Make(45)) * 1000 + model.Weigh(model.Make(45)));
  result("argument", model.Weigh(model.Make(50)));
  result("returned", model.Weigh(model.Bump(model.Make(45))));
  result("bumped", model.Weigh(model.Bump(model.Make(60))));
  result("waiting", 300 * 2 + model.Weigh(model.Make(80)));
  result("through", model.Mix(g, 5, 6));
  result("sizeof", a.size);
  text +=
      fmt::format("int weigh({0} s) {{ int i, w; w = 0; for (i = 0; i < {1}; i++) w = w * 3 + s.b[i]; return w; }}\n"
                  "{0} make(int v) {{ {0} s; int i; for (i = 0; i < {1}; i++) s.b[i] = v + i; return s; }}\n"
                  "{0} bump({0} s) {{ int i; for (i = 0; i < {1}; i++) s.b[i]++; return s; }}\n"
                  "{0} passOn({0} s) {{ return bump(s); }}\n"
                  "long first({0} s, int k, char c) {{ return weigh(s) * 1000L + k * 10 + c; }}\n"
                  "long middle(int k, {0} s, char c) {{ return weigh(s) * 1000L + k * 10 + c; }}\n"
                  "long last(long k, char c, {0} s) {{ return weigh(s) * 1000L + k * 10 + c; }}\n"
                  "long two({0} x, {0} y) {{ return weigh(x) * 1000L + weigh(y); }}\n"
                  "main() {{\n"
                  "  {0} t, u;\n  int i;\n  long (*through)();\n"
                  "  g = make(7);\n"
                  "  r_first = first(g, 3, 4);\n  r_middle = middle(3, g, 4);\n  r_last = last(3L, 4, g);\n"
                  "  r_two = two(g, make(20));\n"
                  "  for (i = 0; i < 300; i++)\n    make(i);\n"
                  "  r_discarded = weigh(g);\n"
                  "  r_member = make(30).b[{1} - 1];\n"
                  "  r_condition = 0;\n  if (make(3).b[0] == 3)\n    r_condition = 1;\n"
                  "  r_comma = (make(2), 5);\n"
                  "  t = make(40);\n  r_assigned = weigh(t);\n"
                  "  u = t = make(45);\n  r_chained = weigh(t) * 1000L + weigh(u);\n"
                  "  r_argument = weigh(make(50));\n"
                  "  u = passOn(t);\n  r_returned = weigh(u);\n"
                  "  r_bumped = weigh(bump(make(60)));\n"
                  "  r_waiting = i * 2 + weigh(make(80));\n"
                  "  through = middle;\n  r_through = through(5, g, 6);\n"
                  "  r_sizeof = sizeof(make(90));\n"
                  "}}\n",
                  t, a.size);
  return text;
}

class AggregateByValueRunTest : public ::testing::TestWithParam<Aggregate> {};

TEST_P(AggregateByValueRunTest, CallerCalleeAndEveryUseOfTheResultAgree) {
  ExpectStatedValuesOnBothProcessors(::testing::PrintToString(GetParam()), AggregateProgram(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Aggregates, AggregateByValueRunTest, ::testing::ValuesIn(kAggregates),
                         [](const ::testing::TestParamInfo<Aggregate> &info) {
                           return fmt::format("{}{}", info.param.keyword, info.param.size);
                         });

// ---- whole programs as users write them ---------------------------------------

struct StatedProgram {
  const char *what;
  const char *text;
};

// Each program on both processors, and on an outside compiler that takes
// its construct: `check` gives the problems of its build of the source
// in a directory.
template <class Check>
void ExpectStatedValuesAlsoOn(const char *compiler, std::span<const StatedProgram> programs, Check check) {
  for (const StatedProgram &program : programs) {
    ExpectStatedValuesOnBothProcessors(program.what, program.text);
    TempDir dir;
    for (const std::string &problem : check(dir.Write("prog.c", program.text), dir.path()))
      ADD_FAILURE() << program.what << " (" << compiler << "): " << problem;
  }
}

const StatedProgram kOneByteAggregatePrograms[] = {
    {"a one-byte structure as an argument, as a result and returned on",
     "struct c1 { unsigned char a; };\n"
     "int r_get; /* expect 73 */\nint r_inc; /* expect 11 */\nint r_member; /* expect 1 */\n"
     "int r_comma; /* expect 5 */\nint r_after; /* expect 9 */\nint r_returned; /* expect 4 */\n"
     "struct c1 g;\n"
     "int get(struct c1 s, int k) { return s.a * 10 + k; }\n"
     "struct c1 inc(struct c1 s) { s.a++; return s; }\n"
     "struct c1 mk(int v) { struct c1 s; s.a = v; return s; }\n"
     "struct c1 mk1(int v) { return mk(v + 1); }\n"
     "main() {\n  struct c1 t;\n  g.a = 7;\n  r_get = get(g, 3);\n  g.a = 10;\n  t = inc(g);\n  r_inc = t.a;\n"
     "  mk(1);\n  r_after = 9;\n  r_member = 0;\n  if (mk(3).a == 3)\n    r_member = 1;\n"
     "  r_comma = (mk(2), 5);\n  t = mk1(3);\n  r_returned = t.a;\n}\n"},
    {"a one-byte union between words, read in a loop",
     "union flag { unsigned char on; char bits; };\n"
     "long r_total; /* expect 1210 */\n"
     "union flag set(int v) { union flag f; f.on = v; return f; }\n"
     "int count(int before, union flag f, int after) { return before + f.on * 100 + after; }\n"
     "main() {\n  int i;\n  r_total = 0;\n"
     "  for (i = 0; i < 5; i++)\n    r_total += count(i, set(i & 1), 200);\n}\n"},
};

TEST(AggregateByValueRunTest, UsersOneByteProgramsRun) {
  for (const StatedProgram &program : kOneByteAggregatePrograms)
    ExpectStatedValuesOnBothProcessors(program.what, program.text);
}

// ---- old-style parameters -----------------------------------------------------

// SDCC refuses old-style definitions; cc65 takes them.
const StatedProgram kOldStylePrograms[] = {
    {"declarations in another order than the list",
     "long r_swapped; /* expect 7005 */\nlong r_chars; /* expect 10203 */\n"
     "long swapped(a, b) long b; int a; { return a * 1000L + b; }\n"
     "long chars(a, b, c) char a, c; int b; { return a * 10000L + b * 100L + c; }\n"
     "main() {\n  r_swapped = swapped(7, 5L);\n  r_chars = chars(1, 2, 3);\n}\n"},
    {"a listed name never declared is an int",
     "long r_mixed; /* expect 370004 */\nint r_plain; /* expect 12 */\n"
     "long mixed(a, b, c) long b; { return a * 100000L + b + c; }\n"
     "int plain(x, y) { return x * y; }\n"
     "main() {\n  r_mixed = mixed(3, 70000L, 4);\n  r_plain = plain(3, 4);\n}\n"},
    {"a pointer declared before the count, and recursion",
     "int r_picked; /* expect 114 */\nint r_depth; /* expect 5 */\n"
     "char word[] = \"error\";\n"
     "int pick(n, p) char *p; int n; { return p[n - 1]; }\n"
     "int depth(n, p) char *p; { if (*p == 0) return n; return depth(n + 1, p + 1); }\n"
     "main() {\n  r_picked = pick(3, word);\n  r_depth = depth(0, word);\n}\n"},
    {"a function pointer declared with a list of its own",
     "int r_applied; /* expect 14 */\n"
     "int twice(int v) { return v * 2; }\n"
     "int apply(f, x) int (*f)(int); int x; { return f(x); }\n"
     "int apply2(x, f) int (*f)(); { return f(x); }\n"
     "main() {\n  r_applied = apply(twice, 3) + apply2(4, twice);\n}\n"},
};

TEST(OldStyleParameterRunTest, ParametersLieInTheListsOrder) {
  ExpectStatedValuesAlsoOn("cc65", kOldStylePrograms, [](const std::string &source, const std::string &dir) {
    return CheckProgramWithCc65(source, dir);
  });
}

// ---- register variables -------------------------------------------------------

// A register pointer takes its own two bytes, whatever it points at, under
// every way a frame is made: by the function itself, by a frame routine
// (debug code, or compiled for size), through IX.
constexpr const char *kRegisterPointerFunctions = "#define LENGTH(name, qualifiers) \\\n"
                                                  "qualifiers int name(char *s, int n) { \\\n"
                                                  "  register char *p; \\\n"
                                                  "  register int i; \\\n"
                                                  "  p = s; \\\n"
                                                  "  i = n; \\\n"
                                                  "  if (*p == 0) \\\n"
                                                  "    return i; \\\n"
                                                  "  return name(p + 1, i + 1) + *p - *s; \\\n"
                                                  "}\n"
                                                  "LENGTH(length_speed, nodebug)\n"
                                                  "LENGTH(length_speed_ix, nodebug useix)\n"
                                                  "LENGTH(length_debug, debug)\n"
                                                  "LENGTH(length_debug_ix, debug useix)\n"
                                                  "LENGTH(length_size, nodebug size)\n"
                                                  "LENGTH(length_size_ix, nodebug size useix)\n";

const StatedProgram kRegisterPrograms[] = {
    {"a register char pointer beside a register int",
     "int r_sum; /* expect 1010 */\n"
     "int sum(void) {\n  register int i;\n  register char *p;\n  char c;\n"
     "  c = 10;\n  i = 1000;\n  p = &c;\n  return i + *p;\n}\n"
     "main() {\n  r_sum = sum();\n}\n"},
    {"register pointers to every type, the parameters read beside them",
     "long r_long; /* expect 70007 */\nint r_char; /* expect 111 */\nint r_struct; /* expect 42 */\n"
     "int r_pointer; /* expect 119 */\n"
     "struct pair { int a; char b; } two = {40, 2};\n"
     "long big = 70000L;\nchar *words[2] = {\"hello\", \"world\"};\n"
     "long far(int k, long *q) {\n  register long *lp;\n  lp = q;\n  return *lp + k;\n}\n"
     "int nth(char *s, int n) {\n  register char *p;\n  p = s + n;\n  return *p;\n}\n"
     "int both(int unused, struct pair *s) {\n  register struct pair *sp;\n  sp = s;\n  return sp->a + sp->b;\n}\n"
     "int second(char **list) {\n  register char **pp;\n  pp = list + 1;\n  return **pp;\n}\n"
     "main() {\n  r_long = far(7, &big);\n  r_char = nth(words[0], 4);\n  r_struct = both(9, &two);\n"
     "  r_pointer = second(words);\n}\n"},
};

TEST(RegisterVariableRunTest, PointersTakeTheirOwnBytes) {
  ExpectStatedValuesAlsoOn("SDCC", kRegisterPrograms, [](const std::string &source, const std::string &dir) {
    return CheckProgramWithSdcc(source, testing::kSdccStartup, dir);
  });
}

// The frame's forms are the dialect's words, which no outside compiler
// takes.
TEST(RegisterVariableRunTest, RecursionKeepsARegisterPointerUnderEveryFrame) {
  ExpectStatedValuesOnBothProcessors(
      "recursion with a register pointer",
      std::string("int r_length[6]; /* expect 5 5 5 5 5 5 */\nchar text[] = \"frame\";\n") + kRegisterPointerFunctions +
          "main() {\n  r_length[0] = length_speed(text, 0);\n  r_length[1] = length_speed_ix(text, 0);\n"
          "  r_length[2] = length_debug(text, 0);\n  r_length[3] = length_debug_ix(text, 0);\n"
          "  r_length[4] = length_size(text, 0);\n  r_length[5] = length_size_ix(text, 0);\n}\n");
}

} // namespace
} // namespace tsw::target
