// The whole road of a program through our compiler: the kernel compiled by
// the BIOS compile, the program on it, the two images laid into one, run on
// the simulator from reset, and the results read through our map file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace
} // namespace tsw::target
