#include "platform/writefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tsw::plat {
namespace {

// The open(2) flags of a C library mode.
int OpenFlags(const char *mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
  case 'r': return update ? O_RDWR : O_RDONLY;
  case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  default: return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  }
}

} // namespace

WriteFault CheckWritableFile(const std::string &path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return errno == ENOENT ? WriteFault::kNone : WriteFault::kUnwritable;
  return S_ISREG(status.st_mode) ? WriteFault::kNone : WriteFault::kNotRegular;
}

bool IsReadOnlyFile(const std::string &path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
  return (status.st_mode & kAnyWrite) == 0 || ::access(path.c_str(), W_OK) != 0;
}

WritableFile OpenFileForWriting(const std::string &path, const char *mode) {
  WritableFile opened;
  // Opening a device may act on it (a serial line's modem lines): what is
  // no regular file is never opened.
  if ((opened.fault = CheckWritableFile(path)) != WriteFault::kNone)
    return opened;
  // Without blocking: a pipe put in the file's place since cannot hold the
  // open up.
  constexpr mode_t kNewFileMode = 0666;
  const int fd = ::open(path.c_str(), OpenFlags(mode) | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    opened.fault = errno == ENXIO ? WriteFault::kNotRegular : WriteFault::kUnwritable;
    return opened;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    opened.fault = WriteFault::kUnwritable;
  else if (!S_ISREG(status.st_mode))
    opened.fault = WriteFault::kNotRegular;
  const int flags = ::fcntl(fd, F_GETFL);
  if (opened.fault == WriteFault::kNone && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
    opened.file.reset(::fdopen(fd, mode));
  if (!opened.file) {
    ::close(fd);
    if (opened.fault == WriteFault::kNone)
      opened.fault = WriteFault::kUnwritable;
  }
  return opened;
}

} // namespace tsw::plat
