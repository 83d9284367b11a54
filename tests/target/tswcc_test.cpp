#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kernel_program_compile.h"
#include "runner/process.h"
#include "support/tempdir.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

const std::string kTswcc = TSW_TSWCC;
// The symbols a program's start-up code needs of its kernel, which a kernel
// must define; equates place no byte.
const std::string kKernelMark =
    "#asm\n_startup:: equ 0100h\nexit:: equ 0100h\n_exit2:: equ 0100h\nAUX_STACK_PTR:: equ 0102h\n"
    "AUX_STACK_LIMIT:: equ 0104h\nSTACK_LIMIT:: equ 0106h\nRST28SWT:: equ 0108h\nRST28SWT_OFF:: equ 010Ah\n#endasm\n";

// A program on a kernel has its main, which calls nothing of a library.
constexpr const char *kMainAlone = "#nodebug\nroot void main(void) {}\n";

// A program directory with the smallest library directory file a compile
// accepts.
class TswccTest : public ::testing::Test {
protected:
  void SetUp() override {
    libDir = dir.Write("LIB.DIR", "LIB\\DEFAULT.H\n");
    dir.Write("LIB/DEFAULT.H", "/*** BeginHeader */\n/*** EndHeader */\n");
  }
  ProcessOutcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), kTswcc);
    return RunProcess(args, std::chrono::seconds(30), dir.path());
  }
  TempDir dir;
  std::string libDir;
};

TEST_F(TswccTest, ReportsEachDiagnosticAtItsPlaceAndFailsOnErrors) {
  struct Case {
    const char *name;
    const char *program;
    int exitCode;
    std::vector<std::string> lines; // parts of the output, each expected
  };
  const Case cases[] = {
      {"clean", "int a;\nchar *p;\nstruct s { int m; } v;\n", 0, {}},
      {"error", "int a;\nconst int c;\n", 1, {"prog.c:2:12: "}},
      {"warning only", "#pragma foo\n", 0, {"prog.c:1:9: "}},
      {"error after warning", "#pragma foo\n\nconst int c;\n", 1, {"prog.c:1:9: ", "prog.c:3:12: "}},
  };
  // Without a BIOS the Corvid's root variables need an origin of the
  // program's own, one line ahead of the text.
  constexpr const char *kCorvidRootData = "#rvarorg rv 0 0x3fff 0x1000 apply\n";
  auto oneLineLower = [](const std::string &place) {
    const size_t colon = place.find(':');
    const size_t next = place.find(':', colon + 1);
    return place.substr(0, colon + 1) + std::to_string(std::stoi(place.substr(colon + 1, next - colon - 1)) + 1) +
           place.substr(next);
  };
  for (const Case &c : cases) {
    for (const std::string cpu : {"z180", "corvid"}) {
      const bool corvid = cpu == "corvid";
      std::string source = dir.Write("prog.c", (corvid ? std::string(kCorvidRootData) : std::string()) + c.program);
      ProcessOutcome outcome = Run({"-cpu", cpu, "-lib", libDir, source});
      ASSERT_TRUE(outcome.started) << kTswcc;
      EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << " " << cpu << ": " << outcome.output;
      for (const std::string &line : c.lines)
        EXPECT_NE(outcome.output.find(corvid ? oneLineLower(line) : line), std::string::npos)
            << c.name << " " << cpu << ": " << outcome.output;
      if (c.lines.empty()) {
        EXPECT_EQ(outcome.output, "") << c.name << " " << cpu;
      }
    }
  }
}

// A reserved word is no name: whatever it would declare (a local, a
// global, a parameter, a member), the declaration is refused where it
// stands, the word named, not at the word's first use.
TEST_F(TswccTest, AReservedWordDeclaredIsRefusedAtTheDeclaration) {
  struct Case {
    const char *program;
    const char *place;
    const char *word;
  };
  const Case cases[] = {
      {"int f(void) {\n  int root;\n  root = 3;\n  return root;\n}\n", "prog.c:2:11: ", "root"},
      {"long xmem;\n", "prog.c:1:10: ", "xmem"},
      {"int f(int yield) { return 1; }\n", "prog.c:1:16: ", "yield"},
      {"struct s { int abort; } v;\n", "prog.c:1:21: ", "abort"},
  };
  for (const Case &c : cases) {
    ProcessOutcome outcome = Run({"-lib", libDir, dir.Write("prog.c", c.program)});
    EXPECT_EQ(outcome.exitCode, 1) << c.word << ": " << outcome.output;
    const std::string message = std::string("ERROR: '") + c.word + "' is a reserved word";
    const size_t at = outcome.output.find(c.place);
    ASSERT_NE(at, std::string::npos) << c.place << " in:\n" << outcome.output;
    const std::string line = outcome.output.substr(at, outcome.output.find('\n', at) - at);
    EXPECT_NE(line.find(message), std::string::npos) << message << " at " << c.place << " in:\n" << outcome.output;
  }
}

// The processor chosen is the one the compile uses: only the Corvid knows
// the origin directives, and only an origin places the code.
TEST_F(TswccTest, TheProcessorChosenIsTheOneCompiledFor) {
  std::string source = dir.Write("prog.c", "#rcodorg rc 0 0x1000 0x1000 apply\n#asm\nf::\n\tld hl,1\n\tret\n#endasm\n");
  ProcessOutcome corvid = Run({"-cpu", "corvid", "-lib", libDir, source});
  EXPECT_EQ(corvid.exitCode, 0) << corvid.output;
  ProcessOutcome z180 = Run({"-cpu", "z180", "-lib", libDir, source});
  EXPECT_EQ(z180.exitCode, 1) << z180.output;
}

// The warnings listed stop one past the limits (10 and 10 by default); the
// count is of every warning the compile found, as the IDE's status bar
// gives it.
TEST_F(TswccTest, TheCountsAreOfEveryDiagnosticFound) {
  std::string program;
  for (int n = 0; n < 25; ++n)
    program += "#pragma foo\n";
  const std::string source = dir.Write("prog.c", program + "const int c;\n");
  ProcessOutcome outcome = Run({"-counts", "-lib", libDir, source});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  size_t warnings = 0;
  for (size_t at = 0; (at = outcome.output.find("WARNING", at)) != std::string::npos; ++at)
    ++warnings;
  EXPECT_EQ(warnings, 21u) << outcome.output;
  EXPECT_NE(outcome.output.find(source + ": 1 errors, 25 warnings\n"), std::string::npos) << outcome.output;
}

// Compiled in the output directory, the program's diagnostics still name
// the file the user gave.
TEST_F(TswccTest, AnOutputDirectoryKeepsTheSourceNameInDiagnostics) {
  std::string source = dir.Write("prog.c", "const int c;\n");
  ProcessOutcome outcome = Run({"-lib", libDir, "-o", dir / "out", source});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find(source + ":1:12: "), std::string::npos) << outcome.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out"));
}

// The error limit stops the compile by an exception: the driver still
// prints what was recorded and why it stopped, and fails.
// A clean compile to files leaves the image, its HEX twin and the
// source-position file in the output directory, and nothing beside the
// source.
TEST_F(TswccTest, TheOutputsOfACompileLandInTheOutputDirectory) {
  std::string source = dir.Write("src/prog.c", "int a;\nlong b;\n");
  ProcessOutcome outcome = Run({"-lib", libDir, "-o", dir / "out", source});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  for (const char *file : {"out/prog.bin", "out/prog.hex", "out/prog.brk"})
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
  for (const char *file : {"src/prog.bin", "src/prog.hex", "src/prog.brk"})
    EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
}

// The outputs are named from the file's own name, whatever dots the folders
// have; a compile that fails removes the ones an earlier compile left, so
// that no older image, map or position file stands for the program.
TEST_F(TswccTest, AFailedCompileLeavesNoOutputsOfAnEarlierOne) {
  const char *kOutputs[] = {"my.proj/prog.bin", "my.proj/prog.hex", "my.proj/prog.map", "my.proj/prog.brk"};
  std::string source = dir.Write("my.proj/prog.c", "int a;\n");
  ProcessOutcome outcome = Run({"-lib", libDir, source});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  for (const char *file : kOutputs)
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
  for (const char *file : {"my.bin", "my.hex", "my.map", "my.brk"})
    EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
  dir.Write("my.proj/prog.c", "int a;\nconst int c;\n");
  outcome = Run({"-lib", libDir, source});
  ASSERT_EQ(outcome.exitCode, 1) << outcome.output;
  for (const char *file : kOutputs)
    EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
  EXPECT_FALSE(std::filesystem::exists(dir / "my.proj/prog.rom"));
}

// The messages of a compile's output from line `first` of prog.c on, up to
// the line before `end`, as "WARNING: ..." or "ERROR: ...", in their order.
std::vector<std::string> MessagesOfLines(const std::string &output, int first, int end) {
  static const std::regex kPlace(R"(prog\.c:(\d+):\d+: prog\.c: (.*))");
  std::vector<std::string> messages;
  for (const std::string &line : Lines(output)) {
    std::smatch match;
    if (!std::regex_search(line, match, kPlace))
      continue;
    const int at = std::stoi(match[1]);
    if (at >= first && at < end)
      messages.push_back(match[2]);
  }
  return messages;
}

// A statement whose code runs into the end of its origin is compiled once
// more where the origin that follows it resumes: what its first attempt
// reported goes with that attempt, and each diagnostic is listed and
// counted once, whatever the statement holds: a literal, an argument, a
// compound assignment, operands compiled for their type alone, a sizeof
// operand kept for its side effects, nested statements; a literal pool
// that its first attempt found full is found full again, and one that the
// statement's literal fits once is not. Each statement's code is longer
// than the origin's reserve, and the statements ahead of it move it across
// the origin's end one statement at a time.
TEST_F(TswccTest, AStatementCompiledAgainInTheFollowingOriginReportsOnce) {
  const std::string library = TSW_Z180_LIBRARY;
  const std::string kernel = dir / "SIMBIOS.C";
  std::filesystem::copy_file(library + "/SIMBIOS.C", kernel);
  const std::string product = "a * a * a * a * a * a * a * a * a * a * a * a * a * a";
  const std::string levels = "WARNING: pointer levels differ: 'int' and 'int *'";
  struct Case {
    const char *name;
    std::string statement; // with its own line ends
    std::vector<std::string> messages;
    const char *config = "";
  };
  const Case cases[] = {
      {"an assignment in a loop's head", "  while ((a = pp) + " + product + ") {\n    a = 1;\n  }\n", {levels}},
      {"a literal in a loop's head",
       "  while ((s = \"a literal longer than the pool\") + (a = pp) + " + product + ") {\n    a = 1;\n  }\n",
       {levels}},
      {"an argument",
       "  a = g(pp) + " + product + ";\n",
       {"WARNING: argument pointer type differs from the prototype"}},
      {"a compound assignment", "  a += pp + " + product + ";\n", {levels}},
      {"a conditional", "  a = b ? (a = pp) : " + product + ";\n", {levels}},
      {"the operand a constant condition leaves", "  a = 0 ? (a = pp) : " + product + ";\n", {levels}},
      {"the operand a constant decides", "  a = (0 && (a = pp)) + " + product + ";\n", {levels}},
      {"a sizeof operand kept, an error after",
       "  a = sizeof(a = pp) + " + product + ";\n  a = q;\n",
       {"WARNING: operand of sizeof has side effects: its code is kept", levels, "ERROR: undefined symbol 'q'"}},
      {"statements in a switch", "  switch ((a = pp) + " + product + ") {\n  case 1:\n    b = 1;\n  }\n", {levels}},
      {"statements in an if",
       "  if ((a = pp) + " + product + ")\n    a = 1;\n  else\n    a = l = pp;\n",
       {levels, "WARNING: value shortened to a narrower type",
        "WARNING: pointer and non-pointer mixed: 'long' and 'int *'"}},
      {"a literal the pool cannot hold",
       "  a = \"a literal longer than the pool\"[b] + " + product + ";\n",
       {"ERROR: string literal pool full"},
       "lit = 20\n"},
      {"a literal the pool holds once", "  a = \"a literal that fits once\"[b] + " + product + ";\n", {}, "lit = 40\n"},
  };
  const std::string head = "#nodebug\nint a, b;\nint *pp;\nchar *s;\nlong l;\nint g(int x) { return x; }\n"
                           "void f(void);\nvoid main(void) { f(); }\n"
                           "#rcodorg small 0 0xA000 0x200 apply\n#rcodorg more 0 0xB000 0x1000 follows small\n"
                           "void f(void) {\n";
  const int headLines = int(std::count(head.begin(), head.end(), '\n'));
  static const std::regex kCounts(R"(: (\d+) errors, (\d+) warnings\n)");
  for (const Case &c : cases) {
    dir.Write("tsw.cfg", c.config);
    std::vector<std::string> expected = c.messages;
    std::sort(expected.begin(), expected.end());
    const bool fails =
        std::any_of(expected.begin(), expected.end(), [](const std::string &m) { return m.starts_with("ERROR"); });
    const int statementLines = int(std::count(c.statement.begin(), c.statement.end(), '\n'));
    for (int statements = 40; statements <= 80; ++statements) {
      std::string program = head;
      for (int i = 0; i < statements; ++i)
        program += "  a = " + std::to_string(i) + ";\n";
      program += c.statement + "}\n";
      const ProcessOutcome outcome = Run(
          {"-counts", "-cpu", "corvid", "-lib", library + "/LIB.DIR", "-bios", kernel, dir.Write("prog.c", program)});
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(statements) + " statements:\n" + outcome.output);
      const int first = headLines + statements + 1;
      std::vector<std::string> messages = MessagesOfLines(outcome.output, first, first + statementLines);
      std::sort(messages.begin(), messages.end());
      EXPECT_EQ(messages, expected);
      EXPECT_EQ(outcome.exitCode, fails ? 1 : 0);
      // Every diagnostic found is listed: none was counted twice.
      std::smatch counts;
      ASSERT_TRUE(std::regex_search(outcome.output, counts, kCounts));
      EXPECT_EQ(std::stoul(counts[1]), LinesWith(outcome.output, ": ERROR: ").size());
      EXPECT_EQ(std::stoul(counts[2]), LinesWith(outcome.output, ": WARNING: ").size());
    }
  }
}

// A sizeof operand with side effects is compiled a second time for its
// code: what that compile reports the first has listed. It is neither
// listed nor counted again, and the compile goes on as after any warning
// or error: the library's modules are taken, and the faults after it are
// found.
TEST_F(TswccTest, ASizeofOperandCompiledAgainReportsOnceAndTheCompileGoesOn) {
  const std::string library = TSW_Z180_LIBRARY;
  const std::string kernel = dir / "SIMBIOS.C";
  std::filesystem::copy_file(library + "/SIMBIOS.C", kernel);
  const std::string kept = "WARNING: operand of sizeof has side effects: its code is kept";
  struct Case {
    const char *name;
    const char *program;
    std::vector<std::string> messages; // in the list's order
  };
  const Case cases[] = {
      {"a warning in the operand",
       "int a;\nint *pp;\nmain()\n{\n  a = sizeof(a = pp);\n}\n",
       {kept, "WARNING: pointer levels differ: 'int' and 'int *'"}},
      {"an error in the operand, others after",
       "int a;\nvoid *pp;\nmain()\n{\n  a = sizeof(a = a * pp);\n  a = q;\n}\nint h() { return r; }\n",
       {kept, "ERROR: invalid type for the '*' operator", "WARNING: pointer in arithmetic",
        "ERROR: undefined symbol 'q'", "ERROR: undefined symbol 'r'"}},
  };
  static const std::regex kCounts(R"(: (\d+) errors, (\d+) warnings\n)");
  for (const Case &c : cases)
    for (const std::string cpu : {"z180", "corvid"}) {
      const ProcessOutcome outcome =
          Run({"-counts", "-cpu", cpu, "-lib", library + "/LIB.DIR", "-bios", kernel, dir.Write("prog.c", c.program)});
      SCOPED_TRACE(std::string(c.name) + " " + cpu + ":\n" + outcome.output);
      const std::vector<std::string> messages = MessagesOfLines(outcome.output, 1, INT_MAX);
      EXPECT_EQ(messages, c.messages);
      const size_t errors = size_t(
          std::count_if(messages.begin(), messages.end(), [](const std::string &m) { return m.starts_with("ERROR"); }));
      EXPECT_EQ(outcome.exitCode, errors ? 1 : 0);
      std::smatch counts;
      ASSERT_TRUE(std::regex_search(outcome.output, counts, kCounts));
      EXPECT_EQ(std::stoul(counts[1]), errors);
      EXPECT_EQ(std::stoul(counts[2]), messages.size() - errors);
    }
}

// An output an earlier compile left marked read-only is not written over,
// whoever runs the compile: the compile fails naming it with the reason,
// and none of the other outputs stays beside it to pass for the program.
TEST_F(TswccTest, AnOutputMarkedReadOnlyFailsTheCompileByName) {
  namespace fs = std::filesystem;
  const std::string source = dir.Write("prog.c", "int a;\n");
  const char *kOutputs[] = {"prog.bin", "prog.hex", "prog.map", "prog.brk"};
  for (const char *readOnly : kOutputs) {
    SCOPED_TRACE(readOnly);
    dir.Write("prog.c", "int a;\n");
    ASSERT_EQ(Run({"-lib", libDir, source}).exitCode, 0);
    const std::string kept = dir.Read(readOnly);
    fs::permissions(dir / readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    dir.Write("prog.c", "int a;\nlong b;\n");
    const ProcessOutcome outcome = Run({"-lib", libDir, source});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find(source + ": Cannot write '" + (dir / readOnly) + "': the file is read-only."),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(dir.Read(readOnly), kept);
    for (const char *output : kOutputs) {
      if (std::string(output) != readOnly) {
        EXPECT_FALSE(fs::exists(dir / output)) << output;
      }
    }
    fs::permissions(dir / readOnly, fs::perms::owner_write, fs::perm_options::add);
  }
}

// "-o" with the program's own folder, however it is written, compiles the
// program where it stands. A copy that cannot be made (an earlier one
// marked read-only) is named with the reason, and what an earlier compile
// of the copy left in the folder goes with it.
TEST_F(TswccTest, AnOutputDirectoryThatIsTheProgramsOwnOrRefusesTheCopy) {
  namespace fs = std::filesystem;
  const std::string source = dir.Write("src/prog.c", "int a;\n");
  for (const std::string &own : {dir / "src", dir / "src/", dir / "src/../src", std::string("src")}) {
    SCOPED_TRACE(own);
    fs::remove(dir / "src/prog.bin");
    const ProcessOutcome outcome = Run({"-lib", libDir, "-o", own, source});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_TRUE(fs::exists(dir / "src/prog.bin"));
    EXPECT_EQ(dir.Read("src/prog.c"), "int a;\n");
  }
  ASSERT_EQ(Run({"-lib", libDir, "-o", dir / "out", source}).exitCode, 0);
  ASSERT_TRUE(fs::exists(dir / "out/prog.bin"));
  fs::permissions(dir / "out/prog.c", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  dir.Write("src/prog.c", "int a;\nlong b;\n");
  const ProcessOutcome outcome = Run({"-lib", libDir, "-o", dir / "out", source});
  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_NE(outcome.output.find("cannot copy " + source + " to " + (dir / "out") + ": " + (dir / "out/prog.c") +
                                " is read-only"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(dir.Read("out/prog.c"), "int a;\n");
  for (const char *output : {"out/prog.bin", "out/prog.hex", "out/prog.map", "out/prog.brk"})
    EXPECT_FALSE(fs::exists(dir / output)) << output;
}

// The part files an earlier compile cut from its image go with a failed
// compile too, but for one marked read-only; a file that only bears the
// name a next part would have (another program's image) stays.
TEST_F(TswccTest, AFailedCompileLeavesNoPartFilesOfAnEarlierSplitImage) {
  namespace fs = std::filesystem;
  const std::string library = TSW_Z180_LIBRARY;
  const std::string kernel = dir / "SIMBIOS.C";
  fs::copy_file(library + "/SIMBIOS.C", kernel);
  // More extended-memory code than the kernel's window holds: the rest
  // goes to the origin that follows it, whose image is a part of its own.
  std::string program = "#xcodorg more 0x11 0xE000 0x1000 follows xmemcode splitbin\nint a;\nxmem void f(void) {";
  for (int i = 0; i < 900; ++i)
    program += " a = " + std::to_string(i) + ";";
  program += " }\nvoid main(void) { f(); }\n";
  const std::string source = dir.Write("prog.c", program);
  const std::vector<std::string> compile = {"-cpu", "corvid", "-lib", library + "/LIB.DIR", "-bios", kernel, source};
  ProcessOutcome outcome = Run(compile);
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  for (const char *part : {"prog0.bin", "prog0.hex", "prog1.bin", "prog1.hex"})
    ASSERT_TRUE(fs::exists(dir / part)) << part;
  ASSERT_GT(fs::file_size(dir / "prog1.bin"), 0u);
  dir.Write("prog2.bin", "another program's image");
  fs::permissions(dir / "prog1.hex", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  dir.Write("prog.c", program + "const int c;\n");
  outcome = Run(compile);
  ASSERT_EQ(outcome.exitCode, 1) << outcome.output;
  for (const char *gone : {"prog.bin", "prog0.bin", "prog0.hex", "prog1.bin"})
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  for (const char *kept : {"prog1.hex", "prog2.bin"})
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
}

TEST_F(TswccTest, ACompileStoppedAtTheErrorLimitStillReports) {
  // One error more than the diagnostic list keeps.
  constexpr int kErrors = 1001;
  std::string program;
  for (int i = 0; i < kErrors; ++i)
    program += "const int c" + std::to_string(i) + ";\n";
  std::string source = dir.Write("prog.c", program);
  ProcessOutcome outcome = Run({"-lib", libDir, source});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("prog.c:1:"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("compile stopped"), std::string::npos) << outcome.output;
}

// With a kernel source the kernel is compiled first: its errors are the
// compile's, named by the kernel's file, and stop the program's compile. A
// text that defines none of what a program needs of its kernel (an empty
// file, only comments, a program) is no kernel.
TEST_F(TswccTest, AKernelSourceIsCompiledBeforeTheProgram) {
  struct Case {
    std::string kernel;
    const char *program;
    int exitCode;
    std::vector<std::string> parts; // parts of the output; none: no output at all
  };
  const std::string noKernel = "the kernel " + (dir / "bios.c") + " defines none of the symbols";
  const Case cases[] = {
      {"int kernel_word;\n" + kKernelMark, kMainAlone, 0, {}},
      {"int k;\nconst int c;\n" + kKernelMark, "int a;\n", 1, {"bios.c:2:12: "}},
      // The program compile sees what the kernel declared.
      {"int kernel_word;\n" + kKernelMark, "long kernel_word;\n", 1, {"prog.c:1:"}},
      {"", "int a;\n", 1, {"bios.c:1:1: ", noKernel}},
      {"/* a comment */\n", "int a;\n", 1, {"bios.c:2:1: ", noKernel}},
      {"int kernel_word;\nmain() {}\n", "int a;\n", 1, {noKernel}},
      // A kernel with only some of them: each one missing is named.
      {"#asm\nexit:: equ 0100h\n#endasm\n",
       "int a;\n",
       1,
       {"bios.c:4:1: ",
        "the kernel " + (dir / "bios.c") + " does not define .startup, which a program's start-up needs",
        "does not define .exit2,", "does not define AUX_STACK_PTR,", "does not define AUX_STACK_LIMIT,",
        "does not define STACK_LIMIT,", "does not define RST28SWT,", "does not define RST28SWT_OFF,"}},
      {"#define startup_missing\n" + std::regex_replace(kKernelMark, std::regex("_startup:: equ 0100h\n"), ""),
       "int a;\n",
       1,
       {"the kernel " + (dir / "bios.c") + " does not define .startup, which"}},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(dir / "prog.bin");
    std::string kernel = dir.Write("bios.c", c.kernel);
    std::string source = dir.Write("prog.c", c.program);
    ProcessOutcome outcome = Run({"-lib", libDir, "-bios", kernel, source});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.kernel << ": " << outcome.output;
    EXPECT_EQ(std::filesystem::exists(dir / "prog.bin"), c.exitCode == 0) << c.kernel;
    if (c.parts.empty()) {
      EXPECT_EQ(outcome.output, "") << c.kernel;
    }
    for (const std::string &part : c.parts)
      EXPECT_NE(outcome.output.find(part), std::string::npos) << c.kernel << ": " << outcome.output;
  }
}

// A kernel compiled alone leaves its own image, which a compile of a
// program on that kernel (whose kernel pass writes nothing) does not touch.
TEST_F(TswccTest, AKernelCompiledAloneWritesItsImage) {
  std::string kernel = dir.Write("k/bios.c", "int kernel_word;\n" + kKernelMark);
  ProcessOutcome outcome = Run({"-lib", libDir, "-kernel", kernel});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  ASSERT_TRUE(std::filesystem::exists(dir / "k/bios.hex"));
  std::string image = dir.Read("k/bios.hex");
  std::string source = dir.Write("prog.c", kMainAlone);
  outcome = Run({"-lib", libDir, "-bios", kernel, "-o", dir / "out", source});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
  EXPECT_EQ(dir.Read("k/bios.hex"), image);
  EXPECT_TRUE(std::filesystem::exists(dir / "out/prog.hex"));
}

TEST_F(TswccTest, RefusesABadCommandWithUsage) {
  std::string source = dir.Write("prog.c", "int a;\n");
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"-cpu", "i8086", source},
      {"-lib"},
      {source, source},
      {"-x", source},
      {dir / "missing.c"},
      {"-kernel", "-bios", source, source},
  };
  for (const std::vector<std::string> &command : commands) {
    ProcessOutcome outcome = Run(command);
    EXPECT_EQ(outcome.exitCode, 2) << ::testing::PrintToString(command) << ": " << outcome.output;
    EXPECT_NE(outcome.output.find("tswcc"), std::string::npos) << ::testing::PrintToString(command);
  }
}

TEST_F(TswccTest, AMissingLibraryDirectoryFileIsAnError) {
  std::string source = dir.Write("prog.c", "int a;\n");
  ProcessOutcome outcome = Run({"-lib", dir / "NONE.DIR", source});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("library directory"), std::string::npos) << outcome.output;
}

} // namespace
} // namespace tsw::target
