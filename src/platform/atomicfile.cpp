#include "platform/atomicfile.h"

#include "platform/writefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tsw::plat {

bool WriteFileAtomically(const std::string &path, std::string_view contents) {
  // A pipe or a device in the file's place is the user's, not ours to
  // replace.
  if (CheckWritableFile(path) != WriteFault::kNone)
    return false;
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0)
    return false;
  const char *p = contents.data();
  size_t left = contents.size();
  bool ok = true;
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The file replaced keeps its permissions; a new one is readable by all.
  constexpr mode_t kNewFileMode = 0644;
  constexpr mode_t kPermissionBits = 07777;
  struct stat replaced {};
  const mode_t mode = ::stat(path.c_str(), &replaced) == 0 ? replaced.st_mode & kPermissionBits : kNewFileMode;
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok)
    ::unlink(temp.c_str());
  return ok;
}

} // namespace tsw::plat
