#include "platform/rewrite.h"

#include "platform/writefile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tsw::plat {

void RemoveBeforeRewrite(const std::string &path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
    return;
  // A file marked read-only stays itself.
  if (IsReadOnlyFile(path))
    return;
  ::unlink(path.c_str());
}

} // namespace tsw::plat
