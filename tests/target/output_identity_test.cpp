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
       {{"kernel/SIMBIOS.bin", "09d3b50232a7fb7be452dcafc6f82fb4"},
        {"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"kernel/SIMBIOS.hex", "37694e9b6898f5817630075e3d2f4465"},
        {"kernel/SIMBIOS.rom", "2605c832eae5159dd3b675da3bfa6045"}}},
      {"table program, listing kept",
       TableProgram("sieve"),
       kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "8d986eaa36e0ac94bdad8110176b5c18"},
        {"out/prog.brk", "74f116929cf18196a37e7910b68b37f5"},
        {"out/prog.hex", "11b413130e6a7f03bb867e46ebbfe959"},
        {"out/prog.map", "75073b843109d33352f39ed512a3c8f6"},
        {"out/prog.rom", "a56a8f06d2c563bad9a22bd305de080f"}}},
      {"table program",
       TableProgram("float_arith"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "f4222a348dbeabc5edbfc2604d0380c0"},
        {"out/prog.brk", "248d84088fc19948580624ee41c879ff"},
        {"out/prog.hex", "b7d0ed23261afaa5bf7fde0c625bbe49"},
        {"out/prog.map", "6020315c3e093214d93098551a11caa4"}}},
      {"table program",
       TableProgram("struct_by_value"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "cd20b583de4b929abd540e7892015cac"},
        {"out/prog.brk", "b4cd25409ff662749cdb2a3b8b508f59"},
        {"out/prog.hex", "6e9eb86a4eab82593f3ff686c6bb4eb5"},
        {"out/prog.map", "54809ee9b5fb8f96dad7e4d27b9e17a5"}}},
      {"generated program on the 512 KiB board, listing kept",
       generated.text,
       std::string(tsw::bench::kBoardConfig) + kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "edccd5526d527aee622b386da8a32fe5"},
        {"out/prog.brk", "b058703a1c0b6a8e0d40e4cc4a46195f"},
        {"out/prog.hex", "26d4a51daa6b1cff3d1f868128959c37"},
        {"out/prog.map", "f9a56cb6074c76b56360cdca2c438b18"},
        {"out/prog.rom", "ce4c0a0ed02414506fd19e6b0c81259c"}}},
  };
  for (const Case &c : cases) {
    std::string log;
    FileDigests digests = CompileAndDigest(c, log);
    EXPECT_EQ(digests, c.expected) << c.name << "\n" << log << "\n" << AsTable(digests);
  }
}

} // namespace
} // namespace tsw::target
