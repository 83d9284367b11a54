#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runner/process.h"
#include "support/tempdir.h"

// Inputs a new user or a hostile file gives the compile, through the
// command-line driver with the target library and kernel: each ends in a
// numbered error at a place in the file it concerns, never in a crash, a
// silent success or diagnostics filed under another file.
namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using tsw::testing::TempDir;

const std::string kTswcc = TSW_TSWCC;
const std::string kLibrary = TSW_Z180_LIBRARY;
// What a user compiles first: a printf loop in a main without a return type.
const std::string kPrintLoop = "main()\n"
                               "{\n"
                               "  int i;\n"
                               "  for (i = 0; i < 3; i++)\n"
                               "    printf(\"%d\\n\", i);\n"
                               "}\n";

std::string Repeat(const std::string &text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i)
    out += text;
  return out;
}

size_t Occurrences(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// The target's libraries, library directory file and kernel, copied so that
// a case can spoil one of them.
void CopyTargetLibrary(const TempDir &dir) {
  for (const fs::directory_entry &file : fs::directory_iterator(kLibrary)) {
    const std::string extension = file.path().extension().string();
    if (extension == ".LIB" || extension == ".H" || extension == ".DIR" || extension == ".C")
      fs::copy_file(file.path(), dir / file.path().filename().string());
  }
}

std::string InMain(const std::string &statement) { return "void main(void) { int r; " + statement + " }\n"; }

// How the compile is asked for: the file compiled, the kernel source and the
// library directory file, each either the target's or one the case makes.
enum class Setup { kProgram, kMissingKernel, kKernelIsFolder, kFullDisk, kLibDirIsFolder, kEmptyLibDir };

struct Case {
  const char *name;
  std::string program;
  Setup setup;
  std::vector<std::string> expected; // each a part of the output; "@" stands for the program's path
  // The text of the one module header of BAD.LIB, which the program uses;
  // empty for no such library.
  std::string header = {};
};

// A library directory file listing the target's libraries and BAD.LIB
// beside it, which holds one module with the given header.
std::string WriteLibraryWithHeader(TempDir &dir, const std::string &header) {
  dir.Write("BAD.LIB", "/*** beginheader bad_fn */\n" + header + "/*** endheader */\nint bad_fn(void) { return 1; }\n");
  std::ifstream targetDir(kLibrary + "/LIB.DIR");
  std::string listing;
  for (std::string line; std::getline(targetDir, line);)
    if (!line.empty() && line[0] != '*')
      listing += kLibrary + "/" + line + "\n";
  return dir.Write("LIB.DIR", listing + "BAD.LIB\n");
}

const std::string kUsesBadLibrary = "#use \"BAD.LIB\"\n" + InMain("r = 1;");

// Every line the compile printed: the diagnostics as "file:line:column: ",
// the reason a compile stopped, and the message boxes.
bool EveryLineIsPlaced(const std::string &output, std::string &stray) {
  static const std::regex kPlaced(R"(^(/[^:]*:\d+:\d+: .*|/[^:]*: .*|Tessel C: .*)$)");
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && !std::regex_match(line, kPlaced)) {
      stray = line;
      return false;
    }
  }
  return true;
}

TEST(TswccBadInput, EachEndsInANumberedErrorWhereItBelongs) {
  constexpr size_t kDeep = 5000;
  constexpr size_t kLongRun = 400 * 1024;
  constexpr size_t kLinesPastTheLimit = 70002;
  constexpr size_t kWideColumn = 300;
  const Case cases[] = {
      {"parentheses nested deeper than the stack",
       InMain("r = " + Repeat("(", kDeep) + "1" + Repeat(")", kDeep) + ";"),
       Setup::kProgram,
       {"@:1:", "expression nested too deeply"}},
      {"casts nested deeper than the stack",
       InMain("r = " + Repeat("(int)", kDeep) + "1;"),
       Setup::kProgram,
       {"@:1:", "expression nested too deeply"}},
      {"sizeof of a type name nested deeper than the stack",
       InMain("r = sizeof(char" + Repeat("[sizeof(char", 1200) + "[1]" + Repeat(")]", 1200) + ");"),
       Setup::kProgram,
       {"@:1:", "expression nested too deeply"}},
      {"a long run without blanks",
       InMain("r = " + Repeat("1+", kLongRun / 2) + "1;"),
       Setup::kProgram,
       {"@:1:", "line too long"}},
      {"a long identifier", InMain("r = " + Repeat("a", kLongRun) + ";"), Setup::kProgram, {"@:1:", "line too long"}},
      {"a missing kernel file", InMain(""), Setup::kMissingKernel, {"NOPE.C:1:1: ", "cannot read the source file"}},
      {"a kernel that is a folder", InMain(""), Setup::kKernelIsFolder, {"KERNEL: it is not a regular file"}},
      {"source positions the disk does not take",
       InMain(""),
       Setup::kFullDisk,
       {"Cannot write '", "prog.brk': the disk may be full."}},
      {"a declarator open at the end of the file",
       "void main(void) { }\nchar a[",
       Setup::kProgram,
       {"@:2:", "'[' not closed"}},
      {"an expression open at the end of the file",
       "void main(void) { int r; r = (1 +\n",
       Setup::kProgram,
       {"@:1:", "'(' not closed"}},
      {"a library directory file that is a folder",
       InMain(""),
       Setup::kLibDirIsFolder,
       {"Cannot read '/", "LIBS': it is not a regular file."}},
      {"an empty library directory file", InMain(""), Setup::kEmptyLibDir, {"LIB.DIR lists no library"}},
      {"an error past line 65535",
       "void main(void) { }\n" + Repeat("\n", kLinesPastTheLimit - 2) + "int x = ;\n",
       Setup::kProgram,
       {"@:65535:1: ", "file longer than 65535 lines"}},
      {"an error past column 255", InMain("r = " + Repeat(" ", kWideColumn) + "1 + ;"), Setup::kProgram, {"@:1:3"}},
      {"an empty file", "", Setup::kProgram, {"@:1:1: ", "no main() function"}},
      {"a declaration at the start of an inner block",
       "main()\n{\n  int i, n;\n  n = 0;\n  for (i = 0; i < 8; i++) {\n    int square;\n    square = i * i;\n"
       "    n = n + square;\n  }\n}\n",
       Setup::kProgram,
       {"@:6:5: ", "declarations stand only at the start of a function's body"}},
      {"a zero byte between two statements",
       InMain("r = 1;" + std::string(1, '\0') + " no_such_symbol = 2;"),
       Setup::kProgram,
       {"@:1:32: ", "control byte 00h in the program text", "undefined symbol 'no_such_symbol'"}},
      // The end of a used library's headers ends what was left open there,
      // as the end of the program does.
      {"a brace open at the end of a library's headers",
       kUsesBadLibrary,
       Setup::kProgram,
       {"BAD.LIB:2:20: ", "'{' not closed"},
       "struct open_record {\n  int a;\n"},
      {"a parameter list open at the end of a library's headers",
       kUsesBadLibrary,
       Setup::kProgram,
       {"BAD.LIB:2:6: ", "'(' not closed"},
       "int d(int x,\n"},
      {"a comment open at the end of a library's headers",
       kUsesBadLibrary,
       Setup::kProgram,
       {"BAD.LIB:2:1: ", "'/*' comment not closed"},
       "/* a comment left open\nint b;\n"},
      {"a conditional open at the end of a library's headers",
       kUsesBadLibrary,
       Setup::kProgram,
       {"BAD.LIB:2:1: ", "#if without #endif"},
       "#if 1\nint c;\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string program = dir.Write("prog.c", c.program);
    std::string libDir = kLibrary + "/LIB.DIR";
    // The kernel is compiled from a copy: its outputs stay in the test's
    // directory.
    std::string kernel = dir / "SIMBIOS.C";
    fs::copy_file(kLibrary + "/SIMBIOS.C", kernel);
    switch (c.setup) {
    case Setup::kProgram: break;
    case Setup::kMissingKernel: kernel = dir / "NOPE.C"; break;
    case Setup::kKernelIsFolder:
      kernel = dir / "KERNEL";
      fs::create_directory(kernel);
      break;
    case Setup::kFullDisk: break;
    case Setup::kLibDirIsFolder:
      libDir = dir / "LIBS";
      fs::create_directory(libDir);
      break;
    case Setup::kEmptyLibDir: libDir = dir.Write("LIB.DIR", ""); break;
    }
    if (!c.header.empty())
      libDir = WriteLibraryWithHeader(dir, c.header);
    std::vector<std::string> command = {kTswcc, "-lib", libDir, "-bios", kernel, program};
    // A file cannot grow past its first 512 bytes: the write fails as on a
    // full disk.
    if (c.setup == Setup::kFullDisk)
      command.insert(command.begin(), {"sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"", "sh"});
    const ProcessOutcome outcome = RunProcess(command, std::chrono::seconds(60), dir.path());
    ASSERT_TRUE(outcome.started);
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    for (std::string part : c.expected) {
      if (part.starts_with('@'))
        part = program + part.substr(1);
      EXPECT_NE(outcome.output.find(part), std::string::npos) << part << "\n" << outcome.output.substr(0, 2000);
    }
    // Error recovery stays in the file that has the fault.
    static const std::regex kLibraryDiagnostic(R"((\w+)\.LIB:)");
    for (std::sregex_iterator at(outcome.output.begin(), outcome.output.end(), kLibraryDiagnostic), end; at != end;
         ++at) {
      EXPECT_TRUE(!c.header.empty() && (*at)[1] == "BAD") << outcome.output.substr(0, 2000);
    }
    if (!c.header.empty()) {
      EXPECT_EQ(outcome.output.find(program + ":"), std::string::npos) << outcome.output.substr(0, 2000);
    }
    std::string stray;
    EXPECT_TRUE(EveryLineIsPlaced(outcome.output, stray)) << stray;
    // None of them comes near the error limit: a compile a fatal error
    // ended says so once, where the error stands.
    EXPECT_EQ(outcome.output.find("Too many errors"), std::string::npos) << outcome.output.substr(0, 2000);
    // A refusal is told once.
    EXPECT_LE(Occurrences(outcome.output, "Cannot write"), 1u) << outcome.output.substr(0, 2000);
    // A failed compile leaves nothing to be taken for the program.
    for (const char *output : {"prog.bin", "prog.hex", "prog.map", "prog.brk", "prog.rom"})
      EXPECT_FALSE(fs::exists(dir / output)) << output;
  }
}

// What a compile reads that is no regular file of a sane size (a pipe, a
// folder, a link to an endless device) or holds nothing of use: each ends
// the compile promptly in an error that names the file and the reason,
// where the file is used, never in a hang, a flood of memory or a silent
// image. The target's library and kernel are copied, so that a case can
// spoil one of them.
TEST(TswccBadInput, EachFileThatCannotBeReadIsNamedWithTheReason) {
  namespace fs = std::filesystem;
  enum class Spoil { kLibrary, kDefaultHeader, kDefaultHeaderMissing, kImport, kKernel };
  struct Case {
    const char *name;
    Spoil spoil;
    std::function<void(const std::string &path)> make; // what stands in the file's place
    // "@" the program's path, "%" the spoilt file's, "&" the library
    // directory file's
    std::vector<std::string> expected;
  };
  const auto pipe = [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); };
  const auto folder = [](const std::string &path) { fs::create_directory(path); };
  const auto endless = [](const std::string &path) { fs::create_symlink("/dev/zero", path); };
  const auto text = [](std::string bytes) {
    return [bytes](const std::string &path) { std::ofstream(path, std::ios::binary) << bytes; };
  };
  std::string noise(3000, '\0');
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = char((i * 1103515245 + 12345) >> 7);
  const Case cases[] = {
      {"a library that is a pipe",
       Spoil::kLibrary,
       pipe,
       {"DEFAULT.H:", "cannot read % (line 9 of &): it is not a regular file"}},
      {"a library that is a folder",
       Spoil::kLibrary,
       folder,
       {"DEFAULT.H:", "cannot read % (line 9 of &): it is not a regular file"}},
      {"a library that links to an endless device",
       Spoil::kLibrary,
       endless,
       {"DEFAULT.H:", "cannot read % (line 9 of &): it is not a regular file"}},
      {"an empty library", Spoil::kLibrary, text(""), {"DEFAULT.H:", "library % holds no module"}},
      {"a library of random bytes", Spoil::kLibrary, text(noise), {"DEFAULT.H:", "library % holds no module"}},
      {"no default header",
       Spoil::kDefaultHeaderMissing,
       {},
       {"@:1:1: ", "cannot read % (line 4 of &): there is no such file"}},
      {"an empty default header", Spoil::kDefaultHeader, text(""), {"@:1:1: ", "library % holds no module"}},
      {"a default header of random bytes",
       Spoil::kDefaultHeader,
       text(noise),
       {"@:1:1: ", "library % holds no module"}},
      {"an import that is a pipe", Spoil::kImport, pipe, {"@:1:", "cannot read %: it is not a regular file"}},
      {"a kernel that is a pipe", Spoil::kKernel, pipe, {"SIMBIOS.C:1:1: ", "cannot read %: it is not a regular file"}},
  };
  const std::string program = "#ximport \"DATA.BIN\" data\n" + kPrintLoop;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CopyTargetLibrary(dir);
    dir.Write("DATA.BIN", "bytes");
    const std::string source = dir.Write("prog.c", program);
    std::string spoilt;
    switch (c.spoil) {
    case Spoil::kLibrary: spoilt = dir / "STDIO.LIB"; break;
    case Spoil::kDefaultHeader:
    case Spoil::kDefaultHeaderMissing: spoilt = dir / "DEFAULT.H"; break;
    case Spoil::kImport: spoilt = dir / "DATA.BIN"; break;
    case Spoil::kKernel: spoilt = dir / "SIMBIOS.C"; break;
    }
    fs::remove(spoilt);
    if (c.make)
      c.make(spoilt);
    const ProcessOutcome outcome = RunProcess({kTswcc, "-lib", dir / "LIB.DIR", "-bios", dir / "SIMBIOS.C", source},
                                              std::chrono::seconds(20), dir.path());
    ASSERT_TRUE(outcome.started);
    ASSERT_FALSE(outcome.timedOut) << outcome.output.substr(0, 2000);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.substr(0, 2000);
    for (std::string part : c.expected) {
      if (part.starts_with('@'))
        part = source + part.substr(1);
      if (const size_t at = part.find('%'); at != std::string::npos)
        part.replace(at, 1, spoilt);
      if (const size_t at = part.find('&'); at != std::string::npos)
        part.replace(at, 1, dir / "LIB.DIR");
      EXPECT_NE(outcome.output.find(part), std::string::npos) << part << "\n" << outcome.output.substr(0, 2000);
    }
    std::string stray;
    EXPECT_TRUE(EveryLineIsPlaced(outcome.output, stray)) << stray;
    for (const char *output : {"prog.bin", "prog.hex", "prog.map", "prog.brk"})
      EXPECT_FALSE(fs::exists(dir / output)) << output;
  }
}

// What stands in the place of a file the compile writes (the images, the
// listing, the map, the source positions, the kernel's own outputs) and is
// no regular file ends the compile promptly in an error that names the file,
// never in a wait on a pipe's reader or a write into a device; and it stays
// as it was.
TEST(TswccBadInput, EachOutputThatIsNoRegularFileIsRefusedByName) {
  struct Case {
    const char *name;
    const char *file; // beside the program
    std::function<void(const std::string &path)> make;
  };
  const auto pipe = [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); };
  const auto folder = [](const std::string &path) { fs::create_directory(path); };
  const auto device = [](const std::string &path) { fs::create_symlink("/dev/null", path); };
  const Case cases[] = {
      {"a HEX image that is a pipe", "prog.hex", pipe},
      {"a binary image that is a pipe", "prog.bin", pipe},
      {"a map that is a pipe", "prog.map", pipe},
      {"source positions that are a pipe", "prog.brk", pipe},
      {"a listing that is a pipe", "prog.rom", pipe},
      {"the kernel's source positions that are a pipe", "SIMBIOS.brk", pipe},
      {"a HEX image that is a folder", "prog.hex", folder},
      {"a map that links to a device", "prog.map", device},
  };
  const std::string program = kPrintLoop;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string source = dir.Write("prog.c", program);
    fs::copy_file(kLibrary + "/SIMBIOS.C", dir / "SIMBIOS.C");
    const std::string refused = dir / c.file;
    c.make(refused);
    const ProcessOutcome outcome =
        RunProcess({kTswcc, "-lib", kLibrary + "/LIB.DIR", "-bios", dir / "SIMBIOS.C", source},
                   std::chrono::seconds(20), dir.path());
    ASSERT_TRUE(outcome.started);
    ASSERT_FALSE(outcome.timedOut) << outcome.output.substr(0, 2000);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.substr(0, 2000);
    EXPECT_NE(outcome.output.find("Cannot write '" + refused + "': it is not a regular file."), std::string::npos)
        << outcome.output.substr(0, 2000);
    std::string stray;
    EXPECT_TRUE(EveryLineIsPlaced(outcome.output, stray)) << stray;
    EXPECT_TRUE(fs::exists(fs::symlink_status(refused)) && !fs::is_regular_file(fs::symlink_status(refused)));
    for (const char *output : {"prog.bin", "prog.hex", "prog.map", "prog.brk", "prog.rom"}) {
      if (dir / output != refused) {
        EXPECT_FALSE(fs::exists(dir / output)) << output;
      }
    }
  }
}

// A tsw.cfg the compile cannot take (a pipe, one past its size, a value out
// of range) is said, at its place, whichever pass reads it, the kernel's or
// the program's: the compile does not run on the defaults in its place, it
// fails and leaves no image. Mended, the same command compiles.
TEST(TswccBadInput, EachTswCfgTheCompileCannotTakeIsSaidWhicheverPassReadsIt) {
  struct Case {
    const char *name;
    std::function<void(const std::string &path)> make;
    std::string said; // "%" the file's path
  };
  const Case cases[] = {
      {"a pipe", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       "%:1:1: tsw.cfg: ERROR: cannot read %: it is not a regular file"},
      {"a file past its size",
       [](const std::string &path) {
         std::ofstream(path) << "stack = 1\n";
         fs::resize_file(path, 1024 * 1024 + 1);
       },
       "%:1:1: tsw.cfg: ERROR: cannot read %: the file is too large"},
      {"a value out of range", [](const std::string &path) { std::ofstream(path) << "stack = 1\nwarn = 99999\n"; },
       "%:2:1: tsw.cfg: ERROR: the value of 'warn' in tsw.cfg is out of range"},
  };
  for (const bool kernelFirst : {true, false}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kernelFirst ? ", the kernel compiled first" : ", the kernel alone"));
      TempDir dir;
      const std::string program = dir.Write("prog.c", kPrintLoop);
      const std::string kernel = dir / "SIMBIOS.C";
      fs::copy_file(kLibrary + "/SIMBIOS.C", kernel);
      const std::string config = dir / "tsw.cfg";
      c.make(config);
      const std::vector<std::string> command =
          kernelFirst ? std::vector<std::string>{kTswcc, "-lib", kLibrary + "/LIB.DIR", "-bios", kernel, program}
                      : std::vector<std::string>{kTswcc, "-lib", kLibrary + "/LIB.DIR", "-kernel", kernel};
      const ProcessOutcome outcome = RunProcess(command, std::chrono::seconds(20), dir.path());
      ASSERT_TRUE(outcome.started);
      ASSERT_FALSE(outcome.timedOut);
      EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
      std::string said = c.said;
      for (size_t at; (at = said.find('%')) != std::string::npos;)
        said.replace(at, 1, config);
      EXPECT_EQ(Occurrences(outcome.output, said), 1u) << said << "\n" << outcome.output;
      std::string stray;
      EXPECT_TRUE(EveryLineIsPlaced(outcome.output, stray)) << stray;
      for (const char *output : {"prog.bin", "prog.hex", "prog.map", "SIMBIOS.bin", "SIMBIOS.map"})
        EXPECT_FALSE(fs::exists(dir / output)) << output;

      fs::remove(config);
      std::ofstream(config) << "stack = 1\n";
      const ProcessOutcome mended = RunProcess(command, std::chrono::seconds(20), dir.path());
      EXPECT_EQ(mended.exitCode, 0) << mended.output;
      EXPECT_EQ(fs::exists(dir / "prog.map"), kernelFirst);
    }
  }
}

// A line of tsw.cfg that starts with a key, in any case and after any
// blanks, gives it a whole number in the key's base, or the compile fails
// naming the line: nothing the user wrote is read as less than it says
// ("5x" as 5, "0x1" as 0) or passed over for the default. After the
// number, a blank or '#' starts a comment. A line that names no key is a
// warning at its line, and a file that is no text is refused at its first
// line that holds a control character. The map shows the index check the
// compile made.
TEST(TswccBadInput, EachTswCfgLineIsTakenWhole) {
  const std::string indexed = "int a[5];\n"
                              "main()\n"
                              "{\n"
                              "  int i;\n"
                              "  for (i = 0; i < 3; i++)\n"
                              "    a[i] = i;\n"
                              "  printf(\"%d\\n\", a[2]);\n"
                              "}\n";
  constexpr const char *kNoDecimal = "%:2:1: tsw.cfg: ERROR: the value of 'index' in tsw.cfg is no decimal whole number";
  constexpr const char *kNoKey = "%:2:1: tsw.cfg: WARNING: this line of tsw.cfg names no setting, and sets nothing";
  struct Case {
    std::string line; // the file's second line, after a comment
    std::string said; // "%" the file's path; empty for nothing said
    bool indexCheck;  // when the compile ends in a map
  };
  std::string randomBytes;
  uint32_t seed = 79;
  for (int i = 0; i < 4096; ++i)
    randomBytes += char((seed = seed * 1103515245u + 12345u) >> 24);
  const Case cases[] = {
      {"index = 0x1", kNoDecimal, false},
      {"index=0;", kNoDecimal, false},
      {"index = yes", kNoDecimal, false},
      {"index = on", kNoDecimal, false},
      {"index = off", kNoDecimal, false},
      {"index: 0", kNoDecimal, false},
      {"index 0", kNoDecimal, false},
      {"index =", kNoDecimal, false},
      {"index = 1.9", kNoDecimal, false},
      {"warn = 5x", "%:2:1: tsw.cfg: ERROR: the value of 'warn' in tsw.cfg is no decimal whole number", false},
      {"ustk = 800h", "%:2:1: tsw.cfg: ERROR: the value of 'ustk' in tsw.cfg is no hexadecimal whole number", false},
      {"index = 70000", "%:2:1: tsw.cfg: ERROR: the value of 'index' in tsw.cfg is out of range", false},
      {"index = 99999999999999999999999", "%:2:1: tsw.cfg: ERROR: the value of 'index' in tsw.cfg is out of range",
       false},
      {"index = 0\x01", "%:2:1: tsw.cfg: ERROR: tsw.cfg is no text: this line holds a control character", false},
      {"\n" + randomBytes, "tsw.cfg: ERROR: tsw.cfg is no text: this line holds a control character", false},
      {"Index = 0", "", false},
      {"INDEX = 0", "", false},
      {"  index = 0", "", false},
      {"\tindex\t=\t0\r", "", false},
      {"index=0 # no checks on this board", "", false},
      {"index = 0# no checks", "", false},
      {"index = 0 ; no checks", "", false},
      {"ustk = 0x1000", "", true},
      {"indx = 0", kNoKey, true},
      {"; index = 0", kNoKey, true},
      {"# index = 0", "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    TempDir dir;
    const std::string program = dir.Write("prog.c", indexed);
    const std::string config = dir.Write("tsw.cfg", "# the board on my desk\n" + c.line + "\n");
    const ProcessOutcome outcome =
        RunProcess({kTswcc, "-lib", kLibrary + "/LIB.DIR", "-bios", kLibrary + "/SIMBIOS.C", program},
                   std::chrono::seconds(20), dir.path());
    ASSERT_TRUE(outcome.started);
    ASSERT_FALSE(outcome.timedOut);
    std::string said = c.said;
    for (size_t at; (at = said.find('%')) != std::string::npos;)
      said.replace(at, 1, config);
    const bool error = said.find("ERROR") != std::string::npos;
    EXPECT_EQ(outcome.exitCode, error ? 1 : 0) << outcome.output.substr(0, 2000);
    if (said.empty())
      EXPECT_EQ(outcome.output, "");
    else
      EXPECT_EQ(Occurrences(outcome.output, said), 1u) << said << "\n" << outcome.output.substr(0, 2000);
    std::string stray;
    EXPECT_TRUE(EveryLineIsPlaced(outcome.output, stray)) << stray;
    ASSERT_EQ(fs::exists(dir / "prog.map"), !error);
    if (!error) {
      EXPECT_EQ(dir.Read("prog.map").find(" abound_e ") != std::string::npos, c.indexCheck);
    }
  }
}

// After a good compile of one program the user makes it another, and the
// compile stops before the new program's own pass: at the kernel's source
// positions (a folder, a pipe, marked read-only, a link to a full device),
// at tsw.cfg, at the kernel's own error, at a library directory file that
// is gone. It fails, and no output of the earlier program stays beside the
// new one's source to be loaded or debugged as its.
TEST(TswccBadInput, ACompileStoppedBeforeTheProgramLeavesNoOutputOfTheOneBefore) {
  struct Case {
    const char *name;
    std::function<void(const TempDir &dir)> make;
  };
  const auto replaceKernelPositions = [](std::function<void(const std::string &path)> make) {
    return [make](const TempDir &dir) {
      fs::remove(dir / "SIMBIOS.brk");
      make(dir / "SIMBIOS.brk");
    };
  };
  const Case cases[] = {
      {"the kernel's source positions a folder",
       replaceKernelPositions([](const std::string &path) { fs::create_directory(path); })},
      {"the kernel's source positions a pipe",
       replaceKernelPositions([](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); })},
      {"the kernel's source positions marked read-only",
       [](const TempDir &dir) { fs::permissions(dir / "SIMBIOS.brk", fs::perms::owner_read); }},
      {"the kernel's source positions a link to a full device",
       replaceKernelPositions([](const std::string &path) { fs::create_symlink("/dev/full", path); })},
      {"a tsw.cfg line refused", [](const TempDir &dir) { std::ofstream(dir / "tsw.cfg") << "index = yes\n"; }},
      {"a tsw.cfg value out of range", [](const TempDir &dir) { std::ofstream(dir / "tsw.cfg") << "warn = 99999\n"; }},
      {"an error in the kernel",
       [](const TempDir &dir) { std::ofstream(dir / "SIMBIOS.C", std::ios::app) << "this is no C;\n"; }},
      {"the library directory file removed", [](const TempDir &dir) { fs::remove(dir / "LIB.DIR"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CopyTargetLibrary(dir);
    const std::string program = dir.Write("prog.c", kPrintLoop);
    const std::vector<std::string> command = {kTswcc, "-lib", dir / "LIB.DIR", "-bios", dir / "SIMBIOS.C", program};
    const ProcessOutcome first = RunProcess(command, std::chrono::seconds(20), dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_TRUE(fs::exists(dir / "prog.bin"));
    ASSERT_TRUE(fs::exists(dir / "SIMBIOS.brk"));
    dir.Write("prog.c", InMain("r = 2;"));
    c.make(dir);
    const ProcessOutcome outcome = RunProcess(command, std::chrono::seconds(20), dir.path());
    ASSERT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_FALSE(outcome.output.empty());
    for (const char *output : {"prog.bin", "prog.hex", "prog.map", "prog.brk"})
      EXPECT_FALSE(fs::exists(dir / output)) << output;
  }
}

// What the library directory file holds wrong is said whichever pass reads
// it, the kernel's (its messages off) or the program's, once. A line that
// names a library that is not there is a warning at its line, and the
// compile goes on; a #use of that library, or of one the file does not
// list, fails naming the line or the file; a file that cannot be taken at
// all stops the compile, named with the reason, with no wait on a pipe.
TEST(TswccBadInput, EachLibraryDirectoryFaultIsSaidWhicheverPassReadsIt) {
  const std::string longName(300, 'A');
  const auto append = [](std::string line) {
    return [line](const std::string &path) { std::ofstream(path, std::ios::app) << line << "\n"; };
  };
  const auto replace = [](std::string text) {
    return [text](const std::string &path) { std::ofstream(path, std::ios::trunc) << text; };
  };
  struct Case {
    const char *name;
    std::function<void(const std::string &path)> make; // of the library directory file
    std::string uses; // a library the program's #use names: then the kernel alone is not compiled
    int exitCode;
    // Each said once: "&" the directory file's path, "$" its folder's.
    std::vector<std::string> said;
  };
  // The target's directory file lists its last library on line 9.
  const std::string missingWarned =
      "&:10:1: LIB.DIR: WARNING: this line names a library that is not there: $/NOSUCH.LIB";
  const Case cases[] = {
      {"a line that names a library that is not there", append("NOSUCH.LIB"), "", 0, {missingWarned}},
      {"a line longer than a line of the file can be",
       append(longName),
       "",
       0,
       {"&:10:1: LIB.DIR: WARNING: this line names a library that is not there: $/AAAA"}},
      {"a #use of a library a line names that is not there",
       append("NOSUCH.LIB"),
       "NOSUCH.LIB",
       1,
       {missingWarned, "prog.c: ERROR: cannot read $/NOSUCH.LIB (line 10 of &): there is no such file"}},
      {"a #use of a library the file does not list",
       append("* no more"),
       "OTHER.LIB",
       1,
       {"prog.c: ERROR: library 'OTHER.LIB' not found in the library directory file &"}},
      {"no library directory file",
       [](const std::string &path) { fs::remove(path); },
       "",
       1,
       {"Cannot open the library directory file &."}},
      {"an empty file", replace(""), "", 1, {"The library directory file & lists no library."}},
      {"comment lines only", replace("* DEFAULT.H\n"), "", 1, {"The library directory file & lists no library."}},
      {"a pipe",
       [](const std::string &path) {
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
       },
       "",
       1,
       {"Cannot read '&': it is not a regular file."}},
      {"a folder",
       [](const std::string &path) {
         fs::remove(path);
         fs::create_directory(path);
       },
       "",
       1,
       {"Cannot read '&': it is not a regular file."}},
      {"a file past its size",
       [](const std::string &path) { fs::resize_file(path, 1024 * 1024 + 1); },
       "",
       1,
       {"Cannot read '&': the file is too large."}},
  };
  for (const bool kernelFirst : {true, false}) {
    for (const Case &c : cases) {
      if (!kernelFirst && !c.uses.empty())
        continue;
      SCOPED_TRACE(std::string(c.name) + (kernelFirst ? ", the kernel compiled first" : ", the kernel alone"));
      TempDir dir;
      CopyTargetLibrary(dir);
      const std::string libDir = dir / "LIB.DIR";
      c.make(libDir);
      const std::string program = dir.Write("prog.c", (c.uses.empty() ? "" : "#use \"" + c.uses + "\"\n") + kPrintLoop);
      const std::string kernel = dir / "SIMBIOS.C";
      const std::vector<std::string> command =
          kernelFirst ? std::vector<std::string>{kTswcc, "-lib", libDir, "-bios", kernel, program}
                      : std::vector<std::string>{kTswcc, "-lib", libDir, "-kernel", kernel};
      const ProcessOutcome outcome = RunProcess(command, std::chrono::seconds(20), dir.path());
      ASSERT_TRUE(outcome.started);
      ASSERT_FALSE(outcome.timedOut) << outcome.output.substr(0, 2000);
      EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output.substr(0, 2000);
      for (std::string part : c.said) {
        for (size_t at; (at = part.find('&')) != std::string::npos;)
          part.replace(at, 1, libDir);
        for (size_t at; (at = part.find('$')) != std::string::npos;)
          part.replace(at, 1, dir.path());
        EXPECT_EQ(Occurrences(outcome.output, part), 1u) << part << "\n" << outcome.output.substr(0, 2000);
      }
      std::string stray;
      EXPECT_TRUE(EveryLineIsPlaced(outcome.output, stray)) << stray;
      // A warning leaves the compile its image; a failed compile none.
      EXPECT_EQ(fs::exists(dir / (kernelFirst ? "prog.bin" : "SIMBIOS.bin")), c.exitCode == 0);
    }
  }
}

} // namespace
} // namespace tsw::target
