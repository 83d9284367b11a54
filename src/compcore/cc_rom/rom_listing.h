#pragma once

#include "compcore/cc_rom/shadow_image.h"
#include "foundation/addr24.h"
#include "foundation/msgnumbers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The writer of every flushed run: into the shadow always, then into the
// byte listing or the board as the compile's outputs ask. At the end of a
// compile the listing becomes the byte image, its Intel HEX twin and the
// "splitbin" part files.
namespace tsw {

inline constexpr uint16_t kMaxListingRecord = 400;

void WriteRomListingRecord(uint16_t count, ADDR24 address, const uint8_t *bytes);
// A listing that cannot be opened ends the compile naming it (xFileOpen).
void BeginRomListing(const std::string &programName);
// Closes the listing; its text is written only when `keepText`, for a
// listing that is deleted once the image is built is never read: the image
// is made from the records in memory. False when the text kept could not
// be written whole.
bool FinishRomListing(bool keepText);
const std::string &RomListingPath();
bool RomListingOpen();

// The written-block map: one bit per flash block the compile wrote.
inline constexpr size_t kWrittenBlockMapBytes = 1024;
void ClearWrittenBlockMap();
bool IsBlockWritten(uint32_t physical, uint32_t blockSize);
uint32_t CountWrittenBlocks();

struct ImageRange {
  uint32_t start;
  uint32_t length;
};

enum ImageBuildResult : int {
  kImageBuilt = 0,
  kImageFilesNotOpened = 1,
  kImageListingUnreadable = 2,
  kImageBiosPartFailed = 3,
  kImageChecksumFailed = 5,
};

struct ImageFileNames {
  std::string listingExt = "rom";
  std::string hexExt = "hex";
  std::string binExt = "bin";
};
// Builds the image and its HEX twin from the listing's records; with `records`, the
// merged ranges the image holds. `imageBaseKb` is the image's first
// kilobyte. A file that cannot be written ends the compile naming it
// (xFileOpen).
int BuildImageFromListing(const std::string &programName, uint16_t keepListing, const ImageFileNames &names,
                          std::vector<ImageRange> *records, uint32_t &imageBaseKb);
// The numbered part files of the "splitbin" origins; a file that cannot be
// written ends the compile naming it (xFileOpen).
void WriteImageFiles(const std::string &programName);
// The part files beside the program's image that the compile which wrote
// the image cut from it: part 0 from the image's start, each later one
// after the one before, their HEX twins with them. Other files of a part
// file's name (another program's image) are not among them.
std::vector<std::string> ImagePartFiles(const std::string &programName);
// False when the binary could not be read.
bool WriteIntelHexFile(std::FILE *binary, std::FILE *hex);

// Takes part in the statement snapshot; called once with every reset of
// the compiler.
void RegisterListingCodeState();
void ResetRomListingModule();

} // namespace tsw
