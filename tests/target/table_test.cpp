#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "corvid_program_run.h"
#include "runner/cc65_oracle.h"
#include "runner/oracle_tool.h"
#include "runner/program_check.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::ChecksCase;
using testing::ChecksCaseName;
using testing::kProgramsDir;
using testing::kSdccStartup;
using testing::ListPrograms;
using testing::OurBuildRequest;
using testing::PendingPrograms;
using testing::ProgramTestName;
using testing::WithChecksOnAndOff;

// The programs of the table SDCC does not build (structures by value,
// old-style definitions), each with why: they are held to the values stated
// by hand instead of to SDCC's.
constexpr const char *kSdccRefuses = "SDCC_REFUSES";

// Every program of the differential table builds with SDCC, halts on the
// simulator and gives the values its comments state; those SDCC_REFUSES
// names must still fail to build, so that one it starts to build leaves the
// list.
class DifferentialTableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DifferentialTableTest, AgreesWithStatedValuesOnTheOracle) {
  tsw::testing::TempDir dir;
  std::vector<std::string> problems =
      CheckProgramWithSdcc(kProgramsDir + "/" + GetParam() + ".c", kSdccStartup, dir.path());
  if (PendingPrograms(kSdccRefuses).contains(GetParam())) {
    ASSERT_FALSE(problems.empty()) << GetParam() << " builds with SDCC now: take it off programs/" << kSdccRefuses;
    EXPECT_TRUE(problems.front().starts_with("SDCC build failed")) << problems.front();
    return;
  }
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
}

// Our Z180 build of a program runs to the oracle's results, or to the
// values stated by hand where SDCC cannot build it; the problems found.
std::vector<std::string> Z180Problems(const std::string &program, const TswccBuildRequest &request,
                                      const std::string &workDir) {
  const std::string source = kProgramsDir + "/" + program + ".c";
  if (PendingPrograms(kSdccRefuses).contains(program)) {
    TswccBuildRequest inWorkDir = request;
    inWorkDir.outputDir = workDir;
    return CheckProgramWithTswcc(source, inWorkDir);
  }
  return CompareWithOracle(source, kSdccStartup, request, workDir);
}

// Our compiler's build of every program runs to the oracle's results. A
// pending program must still fail, so that one that starts to agree is
// noticed and leaves the list.
TEST_P(DifferentialTableTest, OurCompilerAgreesWithTheOracle) {
  tsw::testing::TempDir dir;
  std::vector<std::string> problems = Z180Problems(GetParam(), OurBuildRequest(), dir.path());
  if (PendingPrograms("PENDING").contains(GetParam())) {
    EXPECT_FALSE(problems.empty()) << GetParam() << " agrees now: take it off programs/PENDING";
    return;
  }
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
}

// cc65, the second outside compiler, gives the stated values (its own
// where the comments name them) for every program without a float but
// those programs/CC65_REFUSES names, which it must still refuse.
class Cc65TableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(Cc65TableTest, AgreesWithStatedValues) {
  tsw::testing::TempDir dir;
  const std::vector<std::string> problems = CheckProgramWithCc65(kProgramsDir + "/" + GetParam() + ".c", dir.path());
  if (PendingPrograms("CC65_REFUSES").contains(GetParam())) {
    ASSERT_FALSE(problems.empty()) << GetParam() << " builds with cc65 now: take it off programs/CC65_REFUSES";
    EXPECT_TRUE(problems.front().starts_with("cc65's build")) << problems.front();
    return;
  }
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
}

std::vector<std::string> ProgramsWithoutAFloat() {
  std::vector<std::string> programs;
  for (const std::string &name : ListPrograms())
    if (Cc65CanJudge(ReadWholeText(kProgramsDir + "/" + name + ".c")))
      programs.push_back(name);
  return programs;
}

TEST(DifferentialTablePendingTest, NamesOnlyProgramsOfTheTable) {
  const std::vector<std::string> programs = ListPrograms(), withoutAFloat = ProgramsWithoutAFloat();
  for (const char *list : {"PENDING", kSdccRefuses})
    for (const std::string &name : PendingPrograms(list))
      EXPECT_TRUE(std::binary_search(programs.begin(), programs.end(), name))
          << name << " of " << list << " is no program of the table";
  for (const std::string &name : PendingPrograms("CC65_REFUSES"))
    EXPECT_TRUE(std::binary_search(withoutAFloat.begin(), withoutAFloat.end(), name))
        << name << " is no program of the table that cc65 can judge";
}

// A result declared with a type the reader does not take (unsigned char,
// say) would be passed over without a word.
TEST(TableProgramFormTest, EveryStatedResultIsRead) {
  static const std::regex stated(R"(^[a-z ]+\br_\w+.*/\*\s*expect\b)");
  for (const fs::path &folder : {fs::path(kProgramsDir), testing::kDialectDir})
    for (const std::string &name : testing::ListProgramsIn(folder)) {
      const std::string text = ReadWholeText(folder / (name + ".c"));
      std::istringstream lines(text);
      size_t statedLines = 0;
      for (std::string line; std::getline(lines, line);)
        statedLines += std::regex_search(line, stated);
      size_t read = 0;
      for (const ResultVariable &result : ReadResultDeclarations(text))
        read += !result.expected.empty();
      EXPECT_EQ(read, statedLines) << name << ": a result states values in a form the reader passes over";
    }
}

// A sample of the table built with the run-time checks all on and all off,
// on both processors: the programs that index arrays the most, and the
// hand-written programs of the constructs generated programs never write
// (the whole table runs so in scripts/soak-checks.sh; CI runs the rest with
// the default checks). A pending program must still fail on the Z180; its
// Corvid run waits with it.
class DifferentialTableChecksTest : public ::testing::TestWithParam<ChecksCase> {};

TEST_P(DifferentialTableChecksTest, AgreesOnBothProcessors) {
  const ChecksCase &c = GetParam();
  tsw::testing::TempDir dir;
  const std::vector<std::string> z180 = Z180Problems(c.program, OurBuildRequest(c.checks), dir.path());
  if (PendingPrograms("PENDING").contains(c.program)) {
    EXPECT_FALSE(z180.empty()) << c.program << " agrees now: take it off programs/PENDING";
    return;
  }
  for (const std::string &problem : z180)
    ADD_FAILURE() << "Z180: " << problem;
  if (!PendingPrograms("PENDING_CORVID").contains(c.program))
    for (const std::string &problem :
         testing::CorvidRunProblems(kProgramsDir + "/" + c.program + ".c", false, c.checks))
      ADD_FAILURE() << "Corvid: " << problem;
}

std::vector<ChecksCase> ChecksSample() {
  return WithChecksOnAndOff(
      {"arrays_2d", "arrays_3d", "bubble_sort", "byte_buffer", "crc16", "long_arrays", "matrix_multiply",
       "recursion_local_arrays", "sieve", "string_functions", "struct_array_walk", "waiting_registers",
       // The constructs generated programs never write, and the printf
       // loop of a first program.
       "first_program", "float_functions", "function_pointer_dispatch", "macros_and_conditionals", "printed_report",
       "ring_buffer", "sizeof_in_expressions", "sort_records", "string_tables", "strings_in_calls", "struct_arguments",
       "struct_results", "switch_state_machine", "variadic_calls",
       // One construct a program, of faults mended and being mended (a
       // pending one is held to failing).
       "bracket_in_literal_argument", "float_postfix_step", "macro_call_after_empty_line", "old_style_parameters",
       "one_byte_struct_values", "pointer_from_memory_indexed", "pointer_from_memory_nested_and_stepped",
       "register_char_pointer", "sizeof_operand_with_code",
       // A char's step widened into a destination whose address waits in
       // a register, or beside a left operand that waits there; the
       // address of an array at a fixed place, and an array cast to a
       // pointer to rows, used as an array; a literal indexed up to its
       // terminating zero.
       "char_step_stored_wider", "char_step_right_operand", "char_step_deep_frame", "address_of_array_as_array",
       "array_address_indexed_and_cast", "literal_terminator_index",
       // Shared and protected data stored, stepped and copied whole by
       // the run-time routines that keep it so.
       "shared_long_stores", "shared_structure_copies"});
}

INSTANTIATE_TEST_SUITE_P(Programs, DifferentialTableTest, ::testing::ValuesIn(ListPrograms()), ProgramTestName);
INSTANTIATE_TEST_SUITE_P(Sample, DifferentialTableChecksTest, ::testing::ValuesIn(ChecksSample()), ChecksCaseName);
INSTANTIATE_TEST_SUITE_P(Programs, Cc65TableTest, ::testing::ValuesIn(ProgramsWithoutAFloat()), ProgramTestName);

} // namespace
} // namespace tsw::target
