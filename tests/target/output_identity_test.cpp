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
        {"kernel/SIMBIOS.rom", "27e3128b0289aed026b1984f98af7d27"}}},
      {"table program, listing kept",
       TableProgram("sieve"),
       kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "aaa423f67dabb6bb20d20e35cffe6669"},
        {"out/prog.brk", "e70ad4b9398b89c7228232922d655605"},
        {"out/prog.hex", "886e168744c312147873a911545dcfe3"},
        {"out/prog.map", "655b0d80177e602606a17b7d70292e31"},
        {"out/prog.rom", "c2c2164ec531b11b44408f0441073a8c"}}},
      {"table program",
       TableProgram("float_arith"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "9659ba53241636812e8a4ca7e8a7fa2d"},
        {"out/prog.brk", "f823ee548aebe7c402667c1ada4559ee"},
        {"out/prog.hex", "213a295810ad9b1a72d1ed21c51cce55"},
        {"out/prog.map", "2c10dfc21ed080d78be5b9d9ea75a6a0"}}},
      {"table program",
       TableProgram("struct_by_value"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "28c82401672cdf196662c02ac2c55177"},
        {"out/prog.brk", "703390f1c631d07f99524d0c2b405c80"},
        {"out/prog.hex", "9cc7fabda4d81a8a14676c0c812b4b6c"},
        {"out/prog.map", "3186d248962b406eba93ac24437948f4"}}},
      {"generated program on the 512 KiB board, listing kept",
       generated.text,
       std::string(tsw::bench::kBoardConfig) + kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "bbdc2186cbe48f65be17e5fe17f7fde0"},
        {"out/prog.brk", "caccb753dfcd1c61eaa29fac046aa337"},
        {"out/prog.hex", "df38a261cc1893d8b11bfdfa04a23458"},
        {"out/prog.map", "0fbd3522e0eb4dfc6f4625c651fc95a1"},
        {"out/prog.rom", "ffd14ab68418a57af6629bec21025592"}}},
  };
  for (const Case &c : cases) {
    std::string log;
    FileDigests digests = CompileAndDigest(c, log);
    EXPECT_EQ(digests, c.expected) << c.name << "\n" << log << "\n" << AsTable(digests);
  }
}

} // namespace
} // namespace tsw::target
