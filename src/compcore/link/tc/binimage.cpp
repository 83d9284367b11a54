/*
 * Keeps one open ".bin" image in file-scope state. CreateBinImageFile records the path, closes any
 * earlier image and refuses an unwritable target. It then opens the file for reading and writing
 * and, when the BIOS is included, writes the BIOS buffer at offset zero. WriteBinImageAt seeks and
 * writes at any offset and folds each outcome into imageWritten. CloseBinImageFile reports that
 * flag together with the close result.
 */
#include "compcore/link/tc/binimage.h"

#include <cstdio>

#include "compcore/link/biosimage.h"
#include "compcore/link/linkhost.h"
#include "compcore/link/linkmsgs.h"
#include "foundation/xerr.h"
#include "platform/writefile.h"

namespace tsw {

namespace {
constexpr char kModule[] = "compcore\\tc";
std::FILE *imageFile = nullptr;
std::string imagePath;
// Every write to the open image went whole.
bool imageWritten = true;
} // namespace

bool CreateBinImageFile(const char *programPath) {
  imagePath = Host().MakeFilePath(programPath, ".bin");
  // An image left open by an earlier compile is closed first; its result is dropped, since only
  // the new image matters.
  CloseBinImageFile();
  RefuseUnwritableOutput(imagePath, kModule, __LINE__);
  imageFile = plat::OpenFileForWriting(imagePath, "w+b").file.release();
  imageWritten = true;
  if (!imageFile) {
    Host().CompileError(LinkCompileError::Of<kMsgCannotOpen>(imagePath));
    return false;
  }
  if (Host().IncludeBios() && BiosImageBuffer.highWater > 0)
    WriteBinImageAt(BiosImageBuffer.highWater, 0, BiosImageBuffer.bytes.data());
  return true;
}

void WriteBinImageAt(uint32_t count, uint32_t offset, const uint8_t *data) {
  if (!imageFile)
    return;
  // imageWritten comes last in the chain, so a later write is still attempted after a failure, but
  // the flag stays false until the next create.
  imageWritten = std::fseek(imageFile, long(offset), SEEK_SET) == 0 &&
                 std::fwrite(data, 1, count, imageFile) == count && imageWritten;
}

bool CloseBinImageFile() {
  bool written = true;
  if (imageFile)
    written = std::fclose(imageFile) == 0 && imageWritten;
  imageFile = nullptr;
  return written;
}

bool BinImageFileOpen() { return imageFile != nullptr; }
const std::string &BinImagePath() { return imagePath; }

void ResetBinImageModule() {
  CloseBinImageFile();
  imagePath.clear();
}

} // namespace tsw
