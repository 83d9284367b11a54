#include "platform/atomicfile.h"

#include "platform/writefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tsw::plat {
namespace {

// The file a write of `path` lands in: the path itself, or the end of the
// chain of symbolic links that stands there. None when the chain leads to
// nothing, goes round or cannot be followed (a folder on its way that may
// not be searched), with the fault when it is one of the link's.
struct Place {
  std::optional<std::string> path;
  LinkFault fault = LinkFault::kNone;
};
Place WritePlace(const std::string &path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
    return {path};
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (resolved)
    return {std::string(resolved.get())};
  switch (errno) {
  case ENOENT:
  case ENOTDIR: return {std::nullopt, LinkFault::kDangling};
  case ELOOP:
  case ENAMETOOLONG: return {std::nullopt, LinkFault::kLoop};
  default: return {};
  }
}

} // namespace

LinkFault CheckLinkChain(const std::string &path) { return WritePlace(path).fault; }

bool WriteFileAtomically(const std::string &path, std::string_view contents) {
  const std::optional<std::string> place = WritePlace(path).path;
  // A pipe or a device in the file's place is the user's, not ours to
  // replace.
  if (!place || CheckWritableFile(*place) != WriteFault::kNone)
    return false;
  std::string temp = *place + ".XXXXXX";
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
  const mode_t mode = ::stat(place->c_str(), &replaced) == 0 ? replaced.st_mode & kPermissionBits : kNewFileMode;
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), place->c_str()) == 0;
  if (!ok)
    ::unlink(temp.c_str());
  return ok;
}

} // namespace tsw::plat
