#include "gui/panes/stdio_files.h"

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
  plat::FilePtr &file = opened.file;
  bool written = file && std::fwrite(bytes, 1, count, file.get()) == count;
  if (file)
    written = std::fclose(file.release()) == 0 && written;
  if (written)
    return;
  settings_.outputToFile = false;
  // Said once: the setting is off now.
  if (opened.fault != plat::WriteFault::kNone)
    plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle),
                                UnwrittenFileText(settings_.outputPath, opened.fault), plat::Buttons::Ok,
                                plat::Icon::Error);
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
