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
  std::vector<std::string> argv = {kTswcc, "-stamp", kStamp, "-lib", kLibrary + "/LIB.DIR"};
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
    ReplaceAll(bytes, kLibrary, "<lib>");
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
       {{"kernel/SIMBIOS.bin", "4eda73be3b1bcb13c3bc4da77b36bc1e"},
        {"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"kernel/SIMBIOS.hex", "62c452fc968334edb845834dc0c5f737"},
        {"kernel/SIMBIOS.rom", "09a8df0974f29b14f16627f64f5acead"}}},
      {"table program, listing kept",
       TableProgram("sieve"),
       kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "e1df082c9a7f567a267f83ba4bb0245b"},
        {"out/prog.brk", "bcb9f74a63e0fe59ec958358ba825539"},
        {"out/prog.hex", "d50f813eb4a64d2800fe914f53b82e64"},
        {"out/prog.map", "1ef50a7ef285c0c480b00a03a04d29da"},
        {"out/prog.rom", "ac7656cf2f92a7e4b5dddda84d618f02"}}},
      {"table program",
       TableProgram("float_arith"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "f4860e5e8679d270f3fa85a438a4a451"},
        {"out/prog.brk", "ea5b2045493934e7e361192917d58601"},
        {"out/prog.hex", "2ab755f401e94213b1a47a36631b7b95"},
        {"out/prog.map", "fc3c45366c390cba5aa8a682a62631b0"}}},
      {"table program",
       TableProgram("struct_by_value"),
       "",
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "7976faf1fbb23e61c981648189577305"},
        {"out/prog.brk", "c568d502c86f590e37737bcd07b0455e"},
        {"out/prog.hex", "e851f6bc7d2f7f9157abe1dbacad59f2"},
        {"out/prog.map", "967eabaa786c224471936f555406f2e8"}}},
      {"generated program on the 512 KiB board, listing kept",
       generated.text,
       std::string(tsw::bench::kBoardConfig) + kKeepListing,
       {{"kernel/SIMBIOS.brk", "1e30fde088f43421344f07e0d04b2208"},
        {"out/prog.bin", "f5738c25b4259bf6c832c703a453a0e1"},
        {"out/prog.brk", "ebe673e9287fa85750435caa658a07ea"},
        {"out/prog.hex", "d9c3f62d82eb8f860645552a087bb952"},
        {"out/prog.map", "c521984c9a55cbccb1ca11d3d466a801"},
        {"out/prog.rom", "7df783a03558974cb5e0711ac0206e85"}}},
  };
  for (const Case &c : cases) {
    std::string log;
    FileDigests digests = CompileAndDigest(c, log);
    EXPECT_EQ(digests, c.expected) << c.name << "\n" << log << "\n" << AsTable(digests);
  }
}

} // namespace
} // namespace tsw::target
