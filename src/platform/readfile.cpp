#include "platform/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tsw::plat {
namespace {

ReadFault FaultOfErrno(int error) {
  return error == ENOENT || error == ENOTDIR ? ReadFault::kMissing : ReadFault::kUnreadable;
}

ReadFault FaultOfStatus(const struct stat &status, uint64_t largest) {
  if (!S_ISREG(status.st_mode))
    return ReadFault::kNotRegular;
  if (uint64_t(status.st_size) > largest)
    return ReadFault::kTooLarge;
  return ReadFault::kNone;
}

} // namespace

ReadFault CheckRegularFile(const std::string &path, uint64_t largest) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return FaultOfErrno(errno);
  return FaultOfStatus(status, largest);
}

OpenedFile OpenRegularFile(const std::string &path, uint64_t largest) {
  OpenedFile opened;
  // Opening a device may act on it (a serial line's modem lines): what is
  // no regular file is never opened.
  if ((opened.fault = CheckRegularFile(path, largest)) != ReadFault::kNone)
    return opened;
  struct stat status {};
  // Without blocking: a pipe put in the file's place since cannot hold the
  // open up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    opened.fault = FaultOfErrno(errno);
    return opened;
  }
  if (::fstat(fd, &status) != 0)
    opened.fault = ReadFault::kUnreadable;
  else
    opened.fault = FaultOfStatus(status, largest);
  if (opened.fault == ReadFault::kNone)
    opened.file.reset(::fdopen(fd, "rb"));
  if (!opened.file) {
    ::close(fd);
    if (opened.fault == ReadFault::kNone)
      opened.fault = ReadFault::kUnreadable;
    return opened;
  }
  opened.size = uint64_t(status.st_size);
  return opened;
}

FileText ReadWholeFile(const std::string &path, uint64_t largest) {
  FileText result;
  OpenedFile opened = OpenRegularFile(path, largest);
  if (!opened.file) {
    result.fault = opened.fault;
    return result;
  }
  // The size it has now; a file that grows meanwhile is read on, up to the
  // limit.
  std::string &text = result.text;
  text.resize(size_t(opened.size));
  size_t got = std::fread(text.data(), 1, text.size(), opened.file.get());
  if (got == text.size()) {
    constexpr size_t kPiece = 4096;
    for (size_t n = kPiece; n == kPiece && got <= largest;) {
      text.resize(got + kPiece);
      n = std::fread(text.data() + got, 1, kPiece, opened.file.get());
      got += n;
    }
  }
  if (std::ferror(opened.file.get()))
    result.fault = ReadFault::kUnreadable;
  else if (got > largest)
    result.fault = ReadFault::kTooLarge;
  if (result.fault != ReadFault::kNone)
    text = std::string();
  else
    text.resize(got);
  return result;
}

} // namespace tsw::plat
