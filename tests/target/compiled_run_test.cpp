// The whole road of a program through our compiler: the kernel compiled by
// the BIOS compile, the program on it, the two images laid into one, run on
// the simulator from reset, and the results read through our map file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "runner/program_check.h"
#include "runner/simulator.h"
#include "marked_program.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using testing::CopyLibraryInto;
using testing::ExpectMarksAfterRun;
using testing::OurBuildRequest;
using tsw::testing::TempDir;

// Words the program leaves at fixed addresses, above the kernel and the
// program's code: the road is proven before globals have their places.
constexpr uint32_t kMarks = 0xC100;

TEST(CompiledRunTest, TheKernelStartsTheProgramAndItsExitHalts) {
  struct Case {
    const char *what;
    const char *main; // assembly
    std::vector<uint16_t> marks;
  };
  const Case cases[] = {
      {"main returns", "main::\n\tld hl,1234\n\tld (0C100h),hl\n\tld hl,-5\n\tld (0C102h),hl\n\tret\n", {1234, 0xFFFB}},
      // The stack the start-up code set is the one main runs on.
      {"main on the program's stack", "main::\n\tld hl,0\n\tadd hl,sp\n\tld (0C100h),hl\n\tret\n", {0xDFFC}},
      {"exit ends the run", "main::\n\tld hl,7\n\tpush hl\n\tcall exit\n\tld hl,1\n\tld (0C100h),hl\n\tret\n", {0}},
  };
  for (const Case &c : cases)
    ExpectMarksAfterRun(c.what, std::string("#asm\n") + c.main + "#endasm\n", kMarks, c.marks);
}

struct RoadCase {
  const char *what;
  const char *program; // result variables with their stated values
  // What still keeps the compiler from running this program; the case must
  // fail until then, and the mark goes when it runs.
  const char *blockedBy;
};

TEST(CompiledRunTest, ProgramsOfOurCompilerGiveTheirStatedResults) {
  const RoadCase cases[] = {
      {"main in assembly stores two globals",
       "int r_a; /* expect 1234 */\n"
       "int r_b; /* expect -5 */\n"
       "#asm\n"
       "main::\n"
       "\tld hl,1234\n\tld (r_a),hl\n"
       "\tld hl,-5\n\tld (r_b),hl\n"
       "\tret\n"
       "#endasm\n",
       ""},
      {"a C loop into a global",
       "int r_g; /* expect 45 */\n"
       "int main(void) { int i; for (i = 0; i < 10; i++) r_g += i; return r_g; }\n",
       ""},
      {"initialized globals read back",
       "int a = 7;\n"
       "int b[3] = {1, 2, 3};\n"
       "char s[] = \"hi\";\n"
       "struct p { char c; int n; } q = {'x', -4};\n"
       "int r_sum; /* expect 234 */\n"
       "int main(void) { r_sum = a + b[0] + b[1] + b[2] + s[1] + q.c + q.n; return 0; }\n",
       ""},
      // SDCC passes no structures: the value of a structure assignment as
      // a function's result, and of one from a call's result.
      {"structure assignments' values returned and copied on",
       "struct s { int a; long b; };\n"
       "struct s g_src = {3, 70000L};\n"
       "struct s g_mid, g_out, g_last;\n"
       "struct s copy(void) { return (g_mid = g_src); }\n"
       "int r_a; /* expect 3 */\n"
       "long r_b[3]; /* expect 70000 70000 70000 */\n"
       "int main(void) {\n"
       "  g_out = (g_last = copy());\n"
       "  r_a = g_out.a; r_b[0] = g_out.b; r_b[1] = g_mid.b; r_b[2] = g_last.b;\n"
       "  return 0;\n"
       "}\n",
       ""},
  };
  for (const RoadCase &c : cases) {
    TempDir dir;
    TswccBuildRequest request = OurBuildRequest();
    request.outputDir = dir.path();
    std::vector<std::string> problems = CheckProgramWithTswcc(dir.Write("prog.c", c.program), request);
    std::string report;
    for (const std::string &problem : problems)
      report += problem + "\n";
    if (*c.blockedBy) {
      EXPECT_FALSE(problems.empty()) << c.what << " runs now: take off its mark (" << c.blockedBy << ")";
    } else {
      EXPECT_TRUE(problems.empty()) << c.what << ":\n" << report;
    }
  }
}

// The target library beside a copy of the simulator's kernel whose stack
// origin is `stackOrigin`, or that names no stack when it is empty.
TswccBuildRequest RequestWithKernel(const TempDir &dir, const std::string &stackOrigin) {
  namespace fs = std::filesystem;
  const fs::path library = CopyLibraryInto(dir);
  TswccBuildRequest request = OurBuildRequest();
  request.libDir = (library / "LIB.DIR").string();
  request.kernel = (library / "SIMBIOS.C").string();
  std::ifstream in(request.kernel);
  std::string kernel((std::istreambuf_iterator<char>(in)), {});
  auto replace = [&kernel](const std::string &from, const std::string &to) {
    const size_t at = kernel.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    kernel.replace(at, from.size(), to);
  };
  if (stackOrigin.empty()) {
    replace("IOP_STACKORG:: equ 0D000h\n", "");
    replace("IOP_STACKSEGVAL:: equ 0\n", "");
    replace("dw IOP_STACKORG-1", "dw 0");
  } else {
    replace("IOP_STACKORG:: equ 0D000h", "IOP_STACKORG:: equ " + stackOrigin);
  }
  std::ofstream(request.kernel) << kernel;
  request.outputDir = (fs::path(dir.path()) / "out").string();
  fs::create_directories(request.outputDir);
  return request;
}

// A frame of `ints` ints filled with -1 between globals written before and
// after the call.
std::string DeepFrameProgram(int ints) {
  return "int r_before; /* expect 7 */\n"
         "int r_first; /* expect -1 */\n"
         "int r_after; /* expect 9 */\n"
         "int fill(void) { int a[" +
         std::to_string(ints) + "]; int i; for (i = 0; i < " + std::to_string(ints) +
         "; i++) a[i] = -1; return a[0]; }\n"
         "int main() { r_before = 7; r_after = 9; r_first = fill(); return 0; }\n";
}

// Root data ends below the stack: where the kernel's stack origin says
// (D000h: 4 KiB), else "ustk" bytes below the stack top (800h by default).
// A frame that fits the stack leaves every global alone.
TEST(CompiledRunTest, RootDataEndsBelowTheStack) {
  struct Case {
    const char *what;
    const char *stackOrigin;
    int frameInts;
  };
  const Case cases[] = {
      {"the kernel's stack of 4 KiB", "0D000h", 1800},
      {"a kernel that names no stack: ustk's 2 KiB", "", 900},
  };
  for (const Case &c : cases) {
    TempDir dir;
    TswccBuildRequest request = RequestWithKernel(dir, c.stackOrigin);
    std::vector<std::string> problems = CheckProgramWithTswcc(dir.Write("prog.c", DeepFrameProgram(c.frameInts)), request);
    for (const std::string &problem : problems)
      ADD_FAILURE() << c.what << ": " << problem;
  }
}

// A stack that reaches down into the program's code leaves its data no
// place: the compile fails with the message.
TEST(CompiledRunTest, AStackReachingIntoTheCodeIsACompileError) {
  TempDir dir;
  TswccBuildRequest request = RequestWithKernel(dir, "0200h");
  request.source = dir.Write("prog.c", DeepFrameProgram(10));
  TswccBuild build = BuildWithTswcc(request);
  EXPECT_FALSE(build.ok);
  EXPECT_NE(build.log.find("ERROR: the stack's 56832 bytes from 0200h reach into the root code"), std::string::npos)
      << build.log;
}

// Constant tables of the given sizes, one after another in root code, where
// the Z180 keeps constants, then a root main that sums entries of each into
// r_sum and keeps the last table's last entry in r_last (with `strings`,
// as many literals of 400 characters in main, which follow it in root
// code), then a function in extended memory.
struct TablesProgram {
  std::string text;
  std::vector<std::pair<int, int>> tableLines; // each table's first and last
  int mainLastLine = 0;
};

TablesProgram ConstantTablesProgram(const std::vector<unsigned> &sizes, unsigned strings = 0) {
  // Every table is read at steps through it: a whole read of the largest
  // would take the simulator longer than it runs a program.
  constexpr unsigned kPerLine = 24, kStringLength = 400, kSampleStep = 61;
  auto entry = [](unsigned i) { return (i * 7 + i / 256) % 256; };
  TablesProgram program;
  int line = 1;
  auto add = [&](const std::string &row) {
    program.text += row + "\n";
    ++line;
  };
  unsigned sum = 0;
  for (size_t t = 0; t < sizes.size(); ++t) {
    const int first = line;
    add(fmt::format("const char table{}[{}] = {{", t, sizes[t]));
    std::string row;
    for (unsigned i = 0; i < sizes[t]; ++i) {
      if (i % kSampleStep == 0)
        sum = (sum + entry(i)) & 0xFFFF;
      row += fmt::format("{}{}", entry(i), i + 1 == sizes[t] ? "" : ",");
      if (i % kPerLine == kPerLine - 1 || i + 1 == sizes[t]) {
        add(row);
        row.clear();
      }
    }
    add("};");
    program.tableLines.emplace_back(first, line - 1);
  }
  add(fmt::format("unsigned r_sum; /* expect {} */", sum));
  add(fmt::format("int r_last; /* expect {} */", entry(sizes.back() - 1)));
  add("int r_first;");
  add("root main()");
  add("{");
  add("  unsigned i;");
  add("  char *s;");
  for (size_t t = 0; t < sizes.size(); ++t) {
    add(fmt::format("  for (i = 0; i < {}; i = i + {})", sizes[t], kSampleStep));
    add(fmt::format("    r_sum = r_sum + table{}[i];", t));
  }
  add(fmt::format("  r_last = table{}[{}];", sizes.size() - 1, sizes.back() - 1));
  for (unsigned k = 0; k < strings; ++k) {
    add(fmt::format("  s = \"{}\";", std::string(kStringLength, char('a' + k % 26))));
    add("  r_first = r_first + s[0];");
  }
  program.mainLastLine = line;
  add("}");
  // Code placed after main's, but not in root code: nothing of it looks
  // at the room root code has left.
  add("xmem int after(int x)");
  add("{");
  add("  return x + 1;");
  add("}");
  return program;
}

// The lines of prog.c where the build's log says root code ran full.
std::vector<int> RootCodeFullLines(const std::string &log) {
  std::vector<int> lines;
  const std::regex full(R"(prog\.c:(\d+):\d+: prog\.c: ERROR: root code segment full)");
  for (std::sregex_iterator at(log.begin(), log.end(), full), end; at != end; ++at)
    lines.push_back(std::stoi((*at)[1]));
  return lines;
}

// Root code holds the program's constants too, up to root data below the
// stack: tables that fit run; tables or a function's strings that pass its
// end are refused where they run it full, whether they end short of the
// extended-memory window, in it, or past the top of the address space and
// over the code at its start.
TEST(CompiledRunTest, RootCodeThatDoesNotFitIsRefusedWhereItRunsFull) {
  enum class Refused { kNot, kAtTableEnd, kInTable, kAtFunctionEnd };
  struct Case {
    const char *what;
    std::vector<unsigned> sizes;
    unsigned strings;
    Refused refused;
    size_t table; // the table it is refused at
  };
  const Case cases[] = {
      {"tables that end just below root data", {30000, 21000}, 0, Refused::kNot, 0},
      {"a table past the end of root code, into the window", {30000, 30000, 10000}, 0, Refused::kAtTableEnd, 1},
      {"a table past the top of the address space", {20000, 30000, 30000}, 0, Refused::kInTable, 2},
      {"a function's strings past the end of root code", {30000, 20000}, 16, Refused::kAtFunctionEnd, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TswccBuildRequest request = OurBuildRequest();
    request.outputDir = dir.path();
    const TablesProgram program = ConstantTablesProgram(c.sizes, c.strings);
    if (c.refused == Refused::kNot) {
      for (const std::string &problem : CheckProgramWithTswcc(dir.Write("prog.c", program.text), request))
        ADD_FAILURE() << problem;
      continue;
    }
    request.source = dir.Write("prog.c", program.text);
    const TswccBuild build = BuildWithTswcc(request);
    EXPECT_FALSE(build.ok);
    const std::vector<int> lines = RootCodeFullLines(build.log);
    EXPECT_EQ(lines.size(), 1u) << build.log;
    if (lines.empty())
      continue;
    const auto [first, last] = program.tableLines[c.table];
    switch (c.refused) {
    case Refused::kAtTableEnd: EXPECT_EQ(lines[0], last) << build.log; break;
    case Refused::kInTable:
      EXPECT_GT(lines[0], first) << build.log;
      EXPECT_LT(lines[0], last) << build.log;
      break;
    case Refused::kAtFunctionEnd: EXPECT_EQ(lines[0], program.mainLastLine) << build.log; break;
    case Refused::kNot: break;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "prog.bin"));
  }
}

} // namespace
} // namespace tsw::target
