#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// File names as the IDE's users and stored files write them: upper-cased and
// with backslashes. They must still open on a case-sensitive file system.
namespace tsw::plat {

struct SplitName {
  std::string dir;  // without the trailing separator; empty for a bare name
  std::string name; // the last component
};

bool IsSeparator(char c);
// Names compare this way wherever the case of stored names is not kept.
bool EqualNoCase(std::string_view a, std::string_view b);
std::string JoinPath(std::string_view dir, std::string_view name);
SplitName SplitPath(std::string_view path);
// The last component of `path` (after either separator).
std::string FileName(std::string_view path);

// Finds `name` on disk: the exact spelling first, then each component
// matched without regard to case. Relative names are taken against
// `baseDir` (the current directory when empty). Gives the path as found.
std::optional<std::string> ResolvePath(std::string_view name, std::string_view baseDir = {});

// A stored or default path in this machine's form: every backslash made
// the separator, and "." and ".." steps taken out. Paths shown to the user
// and handed to the system go through here first.
std::string NativePath(std::string_view stored);

// The key two names are compared by: upper-cased, separators made '/'.
std::string PathKey(std::string_view path);

// Replaces the extension of the last component, or appends one when it has
// none; a dot in a directory's name is no extension. `ext` is given without
// the dot. Every name a compile derives from its source is made this way.
std::string ReplaceExtension(std::string_view path, std::string_view ext);

std::string ProgramDirectory();
std::string CurrentDirectory();
// Where the system-wide configuration lives: $TSW_SYSCONFDIR, else
// $XDG_CONFIG_HOME/tsw, else ~/.config/tsw.
std::string SystemConfigDirectory();

// Where the user's caches live: $XDG_CACHE_HOME/tsw, else ~/.cache/tsw.
// Not created here.
std::string UserCacheDirectory();

bool CanRead(std::string_view path);
bool CanWrite(std::string_view path);
std::optional<uint32_t> FileModTime(std::string_view path);

} // namespace tsw::plat
