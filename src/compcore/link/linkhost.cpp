/*
 * Holds the installed link host, which is a quiet LinkHost answering with the base defaults until
 * one is set; SetLinkHost with null restores it.
 */
#include "compcore/link/linkhost.h"

#include "platform/paths.h"

namespace tsw {

namespace {
LinkHost quietHost;
LinkHost *current = &quietHost;
} // namespace

const char *LinkHost::IsMacroDefined(const char *name) {
  (void)name;
  return nullptr;
}

std::string LinkHost::MakeFilePath(const std::string &path, const char *extension) {
  std::string_view ext = extension;
  // A leading dot is dropped, so ".bin" and "bin" give the same path.
  if (ext.starts_with('.'))
    ext.remove_prefix(1);
  return plat::ReplaceExtension(path, ext);
}

LinkHost &Host() { return *current; }
void SetLinkHost(LinkHost *host) { current = host ? host : &quietHost; }

} // namespace tsw
