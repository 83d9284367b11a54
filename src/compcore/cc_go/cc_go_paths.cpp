/*
 * Builds full file paths from a name, an optional extension and a base directory (the default
 * path's or the current one), then opens them or looks for them on disk. MakeFilePath composes the
 * path. OnDisk then takes the platform's resolved spelling when the file exists; for a file to be
 * written it resolves only the directory. OpenOnSearchPath and FindOnSearchPath try the name first
 * against the current directory, then against the default path's directory.
 */
#include "compcore/cc_go/cc_go_paths.h"

#include "platform/file_handle.h"
#include "platform/paths.h"
#include "platform/readfile.h"
#include "platform/writefile.h"

namespace tsw {
namespace {

// Any dot counts, so a name like "a.b" already has an extension and gets none added; the name is
// taken after SplitPath, so a dot in a directory does not count.
bool HasExtension(std::string_view name) { return name.find('.') != std::string_view::npos; }

// A null mode counts as not reading, so OpenMade then opens the file for writing.
bool Reads(const char *mode) { return mode && mode[0] == 'r'; }

// The path as it stands on disk: the file itself when it exists; for a
// file to be made, its directory as found and the name as given.
std::string OnDisk(const std::string &path, const char *mode) {
  if (auto found = plat::ResolvePath(path))
    return *found;
  // A file to be read that does not exist keeps the composed path, and the open that follows fails
  // on it.
  if (Reads(mode))
    return path;
  plat::SplitName parts = plat::SplitPath(path);
  // An empty directory part stands for the current directory; if the directory cannot be resolved
  // either, the composed path is returned unchanged.
  auto dir = plat::ResolvePath(parts.dir.empty() ? "." : parts.dir);
  return dir ? plat::JoinPath(*dir, parts.name) : path;
}

plat::FilePtr OpenMade(std::string &path, std::string_view name, std::string_view defaultPath, std::string_view ext,
                       const char *mode, uint16_t flags) {
  path = OnDisk(MakeFilePath(name, defaultPath, ext, flags), mode);
  // What is read or written is a regular file: a pipe is not waited on.
  if (Reads(mode))
    return plat::OpenRegularFile(path, plat::kLargestSourceFile).file;
  return plat::OpenFileForWriting(path, mode).file;
}

} // namespace

std::string MakeFilePath(std::string_view path, std::string_view defaultPath, std::string_view ext, uint16_t flags) {
  plat::SplitName parts = plat::SplitPath(path);
  // A name with no slash or backslash keeps no directory part at all, so "prog.c" is joined
  // straight to the base directory.
  std::string dir = path.find_first_of("/\\") == std::string_view::npos ? std::string() : parts.dir;
  std::string name = parts.name;
  // For example, "main" with ext "c" becomes "main.c", while "main.x" keeps its own extension
  // unless kPathReplaceExtension is set.
  if (!ext.empty() && (!HasExtension(name) || (flags & kPathReplaceExtension)))
    name = plat::ReplaceExtension(name, ext);
  // Only a leading separator, as IsSeparator decides, makes the path absolute; every other path is
  // joined to a base.
  bool absolute = !path.empty() && plat::IsSeparator(path.front());
  if (!absolute) {
    std::string base;
    if (flags & kPathFromDefault) {
      // The base keeps the default path up to and including its last separator, so "src/prog.c"
      // gives "src/". A default with no separator gives no base, and the current directory is used
      // instead.
      size_t cut = defaultPath.find_last_of("/\\");
      if (cut != std::string_view::npos)
        base = std::string(defaultPath.substr(0, cut + 1));
    }
    if (base.empty())
      base = plat::CurrentDirectory();
    dir = plat::JoinPath(base, dir);
  }
  return plat::JoinPath(dir, name);
}

plat::FilePtr OpenWithPath(std::string &path, std::string_view defaultPath, std::string_view ext, const char *mode,
                           uint16_t flags) {
  // The name is copied because OpenMade assigns its result to path, which a view of path would
  // then alias.
  std::string name = path;
  return OpenMade(path, name, defaultPath, ext, mode, flags);
}

plat::FilePtr OpenOnSearchPath(std::string_view name, std::string_view defaultPath, std::string_view ext,
                               const char *mode, uint16_t flags, std::string *found) {
  std::string tried;
  // The first try clears kPathFromDefault, so the name is taken against the current directory. The
  // default path's directory is tried only when that open fails, and tried then holds the last
  // path attempted.
  plat::FilePtr file = OpenMade(tried, name, defaultPath, ext, mode, flags & ~kPathFromDefault);
  if (!file)
    file = OpenMade(tried, name, defaultPath, ext, mode, flags | kPathFromDefault);
  if (found)
    *found = tried;
  return file;
}

bool FindOnSearchPath(std::string &found, std::string_view defaultPath, std::string_view name, std::string_view ext,
                      uint16_t flags) {
  // These are the same two passes as in OpenOnSearchPath; when neither path resolves, found keeps
  // the path composed by the second pass.
  for (uint16_t pass : {uint16_t(flags & ~kPathFromDefault), uint16_t(flags | kPathFromDefault)}) {
    found = MakeFilePath(name, defaultPath, ext, pass);
    if (auto onDisk = plat::ResolvePath(found)) {
      found = *onDisk;
      return true;
    }
  }
  return false;
}

} // namespace tsw
