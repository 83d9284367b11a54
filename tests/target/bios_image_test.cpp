// A program compiled on the kernel with the include-BIOS flag on, as the
// IDE has it: NO_BIOS is "0", the kernel compile's prologue defines ROM and
// CC_VER for the program, the program's image starts with the kernel and
// carries its checksum, and the byte listing closes with the vector and
// start-up code addresses of the memory map.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/crc16.h"
#include "runner/process.h"
#include "support/first_program.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::CopyLibraryInto;
using testing::OurBuildRequest;
using tsw::testing::TempDir;

// The start-up code's time stamp, fixed so that the test finds it: seconds
// since 1980 of this Unix time.
constexpr int64_t kUnixStamp = 1700000000;
constexpr uint32_t kStamp = uint32_t(kUnixStamp - 315532800);

// The help's first program, with the macros the compile defined for it
// said as warnings.
const std::string kProgram = std::string("#if NO_BIOS\n#error \"NO_BIOS is 1\"\n#endif\n"
                                         "#if ROM == 1\n#warnt \"ROM is 1\"\n#endif\n"
                                         "#if CC_VER == 0x706\n#warnt \"CC_VER is 0x706\"\n#endif\n") +
                             tsw::testing::kHelpsFirstProgram;

class BiosImage : public ::testing::Test {
protected:
  void SetUp() override {
    library = CopyLibraryInto(dir);
    // The listing is kept beside the image.
    dir.Write("lib/tsw.cfg", "ccsvrm= 1\n");
    const TswccBuildRequest request = OurBuildRequest();
    tswcc = request.tswcc;
    kernel = library / "SIMBIOS.C";
  }
  ProcessOutcome Tswcc(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {tswcc, "-lib", (library / "LIB.DIR").string()});
    return RunProcess(arguments, std::chrono::seconds(60), dir.path());
  }

  TempDir dir;
  fs::path library, kernel;
  std::string tswcc;
};

TEST_F(BiosImage, TheProgramsImageStartsWithTheKernelAndCarriesItsChecksum) {
  const ProcessOutcome alone = Tswcc({"-kernel", "-o", dir / "alone", kernel.string()});
  ASSERT_EQ(alone.exitCode, 0) << alone.output;
  const std::string kernelImage = dir.Read("alone/SIMBIOS.bin");
  ASSERT_FALSE(kernelImage.empty());

  const std::string source = dir.Write("first.c", kProgram);
  const ProcessOutcome compile =
      Tswcc({"-bios", kernel.string(), "-stamp", std::to_string(kUnixStamp), "-o", dir / "out", source});
  ASSERT_EQ(compile.exitCode, 0) << compile.output;
  EXPECT_NE(compile.output.find("WARNING: ROM is 1"), std::string::npos) << compile.output;
  EXPECT_NE(compile.output.find("WARNING: CC_VER is 0x706"), std::string::npos) << compile.output;

  const std::string image = dir.Read("out/first.bin");
  ASSERT_GT(image.size(), kernelImage.size());
  EXPECT_EQ(image.substr(0, kernelImage.size()), kernelImage) << "the kernel compiled alone, byte for byte";

  // The stamp ends the start-up code; the two bytes before it, the board
  // record's last, hold the CRC-16 of the image with both read as zeros.
  const std::string stampBytes = {char(kStamp), char(kStamp >> 8), char(kStamp >> 16), char(kStamp >> 24)};
  const size_t stamp = image.find(stampBytes);
  ASSERT_NE(stamp, std::string::npos);
  ASSERT_EQ(image.find(stampBytes, stamp + 1), std::string::npos);
  std::vector<uint8_t> zeroed(image.begin(), image.end());
  std::fill(zeroed.begin() + long(stamp) - 2, zeroed.begin() + long(stamp) + 4, uint8_t(0));
  const uint16_t crc = ComputeCrc16(zeroed.data(), zeroed.size());
  EXPECT_EQ(uint8_t(image[stamp - 2]), uint8_t(crc));
  EXPECT_EQ(uint8_t(image[stamp - 1]), uint8_t(crc >> 8));

  // The listing holds the kernel's bytes first, and closes with where the
  // program's vectors and start-up code stand: after the kernel, on the
  // page its last jump goes to.
  const std::string listing = dir.Read("out/first.rom");
  EXPECT_TRUE(listing.starts_with("00:0000[ 20] -> c3 ")) << listing.substr(0, 80);
  const uint16_t startup =
      uint16_t(uint8_t(kernelImage[kernelImage.size() - 2]) | uint8_t(kernelImage[kernelImage.size() - 1]) << 8);
  char closing[64];
  std::snprintf(closing, sizeof closing, "*%04Xivec_base\n*%04Xscod_base\n", startup, startup);
  EXPECT_NE(listing.find(closing), std::string::npos) << listing.substr(listing.size() - 100);
}

} // namespace
} // namespace tsw::target
