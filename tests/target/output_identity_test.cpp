// The files a compile writes stay byte for byte what they were when this
// table was made: the binary and HEX images, the byte listing when it is
// kept, the map and the source-position file. Each case compiles through
// tswcc and compares an MD5 of every file in the compile's directory; the
// paths of the directory and the library, which the map and the position
// file name, are replaced by fixed words first; the map, which cuts long
// paths and pads its columns to their widths, keeps only the files' names and
// no blanks.
#include <gtest/gtest.h>

#include <md5.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "generated_program.h"
#include "runner/process.h"
#include "support/tempdir.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using FileDigests = std::map<std::string, std::string>;

const std::string kTswcc = TSW_TSWCC;
const std::string kLibrary = TSW_Z180_LIBRARY;
const std::string kPrograms = TSW_TARGET_PROGRAMS;
constexpr char kKeepListing[] = "ccsvrm= 1\n";
// The start-up code's time stamp, fixed so that the images compare.
constexpr char kStamp[] = "1700000000";

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ReplaceAll(std::string &text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string Md5Hex(const std::string &bytes) {
  char digest[MD5_DIGEST_STRING_LENGTH];
  MD5Data(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), digest);
  return digest;
}

struct Case {
  const char *name;
  std::string source; // the program text; empty: the kernel compiled alone
  std::string config; // the compile's configuration file
  FileDigests expected;
};

// Compiles the case in a fresh directory; the digests of every file it
// wrote, by name relative to the directory.
FileDigests CompileAndDigest(const Case &c, std::string &log) {
  tsw::testing::TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  fs::create_directories(root / "kernel");
  fs::copy_file(kLibrary + "/SIMBIOS.C", root / "kernel/SIMBIOS.C");
  dir.Write("tsw.cfg", c.config);
  // The library is reached through a link inside the directory, so that
  // its paths in the outputs have the same length in every checkout.
  fs::create_directory_symlink(kLibrary, root / "lib");
  std::vector<std::string> argv = {kTswcc, "-stamp", kStamp, "-lib", (root / "lib/LIB.DIR").string()};
  std::vector<fs::path> sources = {root / "kernel/SIMBIOS.C", root / "tsw.cfg"};
  if (c.source.empty()) {
    argv.insert(argv.end(), {"-kernel", (root / "kernel/SIMBIOS.C").string()});
  } else {
    sources.push_back(root / "out/prog.c");
    argv.insert(argv.end(), {"-bios", (root / "kernel/SIMBIOS.C").string(), "-o", (root / "out").string(),
                             dir.Write("prog.c", c.source)});
    sources.push_back(root / "prog.c");
  }
  ProcessOutcome outcome = RunProcess(argv, std::chrono::seconds(60), root.string());
  log = outcome.output;
  if (!outcome.started || outcome.exitCode != 0)
    log += "\nthe compile failed";
  FileDigests digests;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || std::find(sources.begin(), sources.end(), entry.path()) != sources.end())
      continue;
    std::string bytes = ReadAll(entry.path());
    ReplaceAll(bytes, root.string(), "<dir>");
    if (entry.path().extension() == ".map") {
      bytes = std::regex_replace(bytes, std::regex(R"([^ \n]*/)"), "");
      std::erase(bytes, ' ');
    }
    digests[fs::relative(entry.path(), root).string()] = Md5Hex(bytes);
  }
  return digests;
}

std::string TableProgram(const std::string &name) { return ReadAll(kPrograms + "/" + name + ".c"); }

// The table as the test expects it, for pasting when a change of the
// outputs is meant.
std::string AsTable(const FileDigests &digests) {
  std::string text;
  for (const auto &[name, digest] : digests)
    text += "{\"" + name + "\", \"" + digest + "\"},\n";
  return text;
}

TEST(OutputIdentityTest, EveryOutputFileIsByteForByteAsBefore) {
  const tsw::bench::Program generated = tsw::bench::GeneratedProgram(1100, true);
  const Case cases[] = {
      {"kernel alone, listing kept",
       "",
       kKeepListing,
       {{"kernel/SIMBIOS.bin", "5efff42a2df97d8bd49647c3a01d6541"},
        {"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"kernel/SIMBIOS.hex", "11c37a1a8df27b6b3b3b8a97417ab255"},
        {"kernel/SIMBIOS.rom", "a04afc5b677df6ce24096d88eed419f5"}}},
      {"table program, listing kept",
       TableProgram("sieve"),
       kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "6462c282d1fe8a7d350651173f3feefd"},
        {"out/prog.brk", "7e6c00ca79dd9056019bdb79825f65ce"},
        {"out/prog.hex", "59987cea7c1dde9033ff0c6636d15c20"},
        {"out/prog.map", "3683014b322915bfb666efbff6337e3a"},
        {"out/prog.rom", "0d3ade9013bacef58502c06cd283ba7c"}}},
      {"table program",
       TableProgram("float_arith"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "fdda92631d4c0e3af5b79c5e0be265c7"},
        {"out/prog.brk", "9cb41779c7fc5f5c96cffdfdb37e8592"},
        {"out/prog.hex", "0108d640d6dfa3d349737f379990eb16"},
        {"out/prog.map", "dacd897dbacb5f47f26d92fe81f42686"}}},
      {"table program",
       TableProgram("struct_by_value"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "80189a1e2ec2a549a75c89d76fbd8d57"},
        {"out/prog.brk", "90f44d7397cc925b4d0c2faf71f79c2e"},
        {"out/prog.hex", "2b5a305dd845246924c80544e640f462"},
        {"out/prog.map", "beebf30ecb12fa372812d5a35c3c73ca"}}},
      {"generated program on the 512 KiB board, listing kept",
       generated.text,
       std::string(tsw::bench::kBoardConfig) + kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "682f7f854015eb816e5bd2a205d02572"},
        {"out/prog.brk", "53a417227e53ba070402277d83e5c2e2"},
        {"out/prog.hex", "38b384710efbad7e6bd5746e293a00e2"},
        {"out/prog.map", "0f9e4771c55f58e0549f8c13c8670a16"},
        {"out/prog.rom", "b3a89fa4ea010832ff010e4bac2a2f0b"}}},
  };
  for (const Case &c : cases) {
    std::string log;
    FileDigests digests = CompileAndDigest(c, log);
    EXPECT_EQ(digests, c.expected) << c.name << "\n" << log << "\n" << AsTable(digests);
  }
}

} // namespace
} // namespace tsw::target
