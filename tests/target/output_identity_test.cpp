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
        {"out/prog.bin", "7b21e3e7ef841a3935832f78597965ae"},
        {"out/prog.brk", "33d73aff73419ae123388f3b32473e2f"},
        {"out/prog.hex", "a57cf39e06909b75716fcc4ddd361eff"},
        {"out/prog.map", "91487c196ea6cad39538cd5793c994d3"},
        {"out/prog.rom", "4a04683ff4452a42928361b4ac1ab74e"}}},
      {"table program",
       TableProgram("float_arith"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "9659ba53241636812e8a4ca7e8a7fa2d"},
        {"out/prog.brk", "2ef4174113f0539a8b2772446691c73b"},
        {"out/prog.hex", "213a295810ad9b1a72d1ed21c51cce55"},
        {"out/prog.map", "c372ad292ea6e3464acfd0d9637df2bc"}}},
      {"table program",
       TableProgram("struct_by_value"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "28c82401672cdf196662c02ac2c55177"},
        {"out/prog.brk", "d603ef7caf9ae99b438fcf0bcea826cb"},
        {"out/prog.hex", "9cc7fabda4d81a8a14676c0c812b4b6c"},
        {"out/prog.map", "f5574562132e7a20715ecddcfc4f224c"}}},
      {"generated program on the 512 KiB board, listing kept",
       generated.text,
       std::string(tsw::bench::kBoardConfig) + kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "3f7bb9b5c967a20c2f2fa8c42629db5c"},
        {"out/prog.brk", "f48eb89a4effc9ef5599f439b0bc67f9"},
        {"out/prog.hex", "4366bdf5e115ee4ce86288a537c7f053"},
        {"out/prog.map", "423696f722c3ef72928e0ff3d11c2f45"},
        {"out/prog.rom", "0ced777e99142bd28a49e3210d9a9231"}}},
  };
  for (const Case &c : cases) {
    std::string log;
    FileDigests digests = CompileAndDigest(c, log);
    EXPECT_EQ(digests, c.expected) << c.name << "\n" << log << "\n" << AsTable(digests);
  }
}

} // namespace
} // namespace tsw::target
