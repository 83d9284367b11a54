#include "gui/panes/stdio_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/msgcatalog.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"
#include "platform/readfile.h"
#include "platform/writefile.h"

namespace tsw {

void StdioFiles::Write(const uint8_t *bytes, size_t count) {
  if (!settings_.outputToFile)
    return;
  plat::WritableFile opened = plat::OpenFileForWriting(settings_.outputPath, truncate_ ? "w" : "a");
  truncate_ = false;
  std::string failure;
  if (std::FILE *file = opened.file.get()) {
    // Unbuffered, the block reaches the system here or not at all: a block
    // that does not fit is taken back whole, and nothing is left to flush.
    std::setvbuf(file, nullptr, _IONBF, 0);
    struct stat before {};
    const bool sized = ::fstat(::fileno(file), &before) == 0;
    if (std::fwrite(bytes, 1, count, file) == count && std::fclose(opened.file.release()) == 0)
      return;
    const int error = errno;
    if (opened.file && sized) {
      [[maybe_unused]] const int kept = ::ftruncate(::fileno(file), before.st_size);
    }
    failure = FormatMessage<kMsgStdioLogFailed>(settings_.outputPath, WriteFailureReason(error));
  } else {
    failure = UnwrittenFileText(settings_.outputPath, opened.fault);
  }
  // Said once: the setting is off now.
  settings_.outputToFile = false;
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), failure, plat::Buttons::Ok, plat::Icon::Error);
}

std::optional<uint8_t> StdioFiles::ReadInput() {
  if (!settings_.inputFromFile)
    return std::nullopt;
  if (!inputOpened_) {
    inputOpened_ = true;
    // A pipe or a device would hold the IDE up at every character.
    input_ = plat::OpenRegularFile(settings_.inputPath, plat::kLargestSourceFile).file;
    if (!input_) {
      settings_.inputFromFile = false;
      return std::nullopt;
    }
  }
  if (!input_)
    return std::nullopt;
  const int c = std::fgetc(input_.get());
  if (c == EOF) {
    // Read to its end: the keyboard serves from here on.
    input_.reset();
    return std::nullopt;
  }
  return uint8_t(c == '\n' ? '\r' : c);
}

void StdioFiles::Reset() {
  input_.reset();
  inputOpened_ = false;
  if (!settings_.appendOutput)
    truncate_ = true;
}

} // namespace tsw
