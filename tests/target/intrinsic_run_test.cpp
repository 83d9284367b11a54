// The compiler's intrinsics as a program meets them: the library declares
// BIT, SET, RES, CofuncMaxInstance and, for the Corvid, ipset and ipres, and
// a name of them is an intrinsic only while it is declared and not defined.
// Each program runs on both processors (the Z180 on the simulator, the
// Corvid on the concrete machine) with the run-time checks on and off.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "corvid_program_run.h"
#include "runner/process.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using tsw::testing::TempDir;

struct IntrinsicProgram {
  const char *name;
  const char *text;
};

const IntrinsicProgram kPrograms[] = {
    // Nothing declared by the program.
    {"LibraryDeclared",
     "char flags[2];\n"
     "cofunc int worker[3](int x) { return x; }\n"
     "int r_low; /* expect 32 */\n"
     "int r_high; /* expect 2 */\n"
     "int r_tests; /* expect 5 */\n"
     "int r_instances; /* expect 3 */\n"
     "int r_priority; /* expect 7 */\n"
     "main()\n"
     "{\n"
     "  int n;\n"
     "  n = 9;\n"
     "  SET(flags, 0);\n"
     "  SET(flags, 5);\n"
     "  RES(flags, 0);\n"
     "  SET(flags, n);        /* bit 1 of the next byte */\n"
     "  n = 15;\n"
     "  SET(flags, n);\n"
     "  RES(flags, n);\n"
     "  r_low = flags[0];\n"
     "  r_high = flags[1];\n"
     "  n = 9;\n"
     "  r_tests = BIT(flags, 5) + BIT(flags, 0) * 2 + BIT(flags, n) * 4;\n"
     "  n = 10;\n"
     "  r_tests = r_tests + BIT(flags, n) * 8;\n"
     "  r_instances = CofuncMaxInstance(worker);\n"
     "#if TARGETCPU == CRV\n"
     "  ipset(3);\n"
     "  r_priority = 7;\n"
     "  ipres();\n"
     "#else\n"
     "  r_priority = 7;\n"
     "#endif\n"
     "}\n"},
    // A function the program defines, a local, a prototype of its own.
    {"ProgramsOwnNames",
     "char flags[1];\n"
     "int r_own; /* expect 103 */\n"
     "int r_flags; /* expect 4 */\n"
     "int r_local; /* expect 6 */\n"
     "int SET(char *address, int bit)\n"
     "{\n"
     "  return bit + 100;\n"
     "}\n"
     "int set(char *address, int bit);\n"
     "int local_named_bit()\n"
     "{\n"
     "  int BIT;\n"
     "  BIT = 5;\n"
     "  return BIT + 1;\n"
     "}\n"
     "main()\n"
     "{\n"
     "  r_own = SET(flags, 3);   /* the program's function: flags stay 0 */\n"
     "  set(flags, 2);           /* declared, not defined: the intrinsic */\n"
     "  r_flags = flags[0];\n"
     "  r_local = local_named_bit();\n"
     "}\n"},
};

class IntrinsicRunTest : public ::testing::TestWithParam<IntrinsicProgram> {};

TEST_P(IntrinsicRunTest, RunsToItsStatedValuesOnBothProcessors) {
  for (const std::string &problem : testing::ProblemsOnBothProcessors(GetParam().text))
    ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Programs, IntrinsicRunTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<IntrinsicProgram> &info) { return info.param.name; });

// The Z180 has no interrupt priority: ipset is no intrinsic there, and the
// library declares it for the Corvid only, so a call of it is a call of a
// function no library defines.
TEST(IntrinsicCompileTest, IpsetOnTheZ180IsACallOfAnUndefinedFunction) {
  const std::string library = TSW_Z180_LIBRARY;
  TempDir dir;
  fs::copy_file(library + "/SIMBIOS.C", dir / "SIMBIOS.C");
  const std::string program = dir.Write("prog.c", "main()\n{\n  ipset(1);\n}\n");
  struct Case {
    const char *cpu;
    int exitCode;
    const char *output;
  } cases[] = {
      {"z180", 1, "'ipset' is undefined"},
      {"corvid", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cpu);
    const ProcessOutcome outcome =
        RunProcess({TSW_TSWCC, "-cpu", c.cpu, "-lib", library + "/LIB.DIR", "-bios", dir / "SIMBIOS.C", program},
                   std::chrono::seconds(30), dir.path());
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_NE(outcome.output.find(c.output), std::string::npos) << outcome.output;
  }
}

} // namespace
} // namespace tsw::target
