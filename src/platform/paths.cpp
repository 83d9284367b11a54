/*
 * Maps names written with backslashes and in any letter case onto the files of a case-sensitive
 * POSIX file system. ResolvePath tries the spelling as given first. It then walks the name one
 * component at a time, taking for each the first directory entry EqualNoCase accepts, and joins
 * with JoinPath, which turns backslashes into '/'. The other functions split, join, key and
 * re-extend names as plain text, or ask the system for directories, permissions and times.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tsw::plat {
namespace {

bool IsAbsolute(std::string_view path) { return !path.empty() && IsSeparator(path.front()); }

// Empty parts are dropped, so "a//b\\c" gives a, b and c, and a leading separator gives no empty
// first part.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!part.empty())
        parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty())
    parts.push_back(std::move(part));
  return parts;
}

bool Exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case; an
// exact match wins over others.
std::optional<std::string> FindEntryNoCase(const std::string &dir, const std::string &name) {
  // When no exact spelling exists, readdir's order decides which of several case variants is
  // taken. An empty dir means the current directory.
  if (Exists(JoinPath(dir, name)))
    return name;
  DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d)
    return std::nullopt;
  std::optional<std::string> found;
  while (dirent *e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

} // namespace

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  // An empty dir or an absolute name gives the name unchanged, backslashes included. Otherwise
  // "src" and "x\\y.c" give "src/x/y.c".
  if (dir.empty())
    return std::string(name);
  if (IsAbsolute(name))
    return std::string(name);
  std::string joined(dir);
  if (!IsSeparator(joined.back()))
    joined += '/';
  for (char c : name)
    joined += c == '\\' ? '/' : c;
  return joined;
}

SplitName SplitPath(std::string_view path) {
  // A name right under the root keeps "/" as its directory: "/x" gives "/" and "x", while "a\\b"
  // gives "a" and "b".
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos)
    return {"", std::string(path)};
  std::string dir(path.substr(0, cut));
  if (dir.empty())
    dir = "/";
  return {dir, std::string(path.substr(cut + 1))};
}

std::optional<std::string> ResolvePath(std::string_view name, std::string_view baseDir) {
  if (name.empty())
    return std::nullopt;
  // An absolute name is walked from "/" and a relative one from baseDir. With an empty base,
  // opendir falls back to "." and JoinPath leaves the names bare.
  std::string base = IsAbsolute(name) ? std::string("/") : std::string(baseDir);
  std::string unixName;
  for (char c : name)
    unixName += c == '\\' ? '/' : c;
  std::string exact = IsAbsolute(name) ? unixName : JoinPath(base, unixName);
  if (Exists(exact.empty() ? std::string(".") : exact))
    return exact;

  std::string path = base;
  // Components already treats backslashes as separators. "." and ".." are passed on without
  // matching, and a single component with no match fails the whole name.
  for (const std::string &part : Components(name)) {
    if (part == "." || part == "..") {
      path = JoinPath(path, part);
      continue;
    }
    std::optional<std::string> entry = FindEntryNoCase(path, part);
    if (!entry)
      return std::nullopt;
    path = JoinPath(path, *entry);
  }
  return path;
}

std::string NativePath(std::string_view stored) {
  std::string path(stored);
  for (char &c : path)
    if (c == '\\')
      c = '/';
  // "dir/../x" and "dir/./x" as the one path they name, so that a message
  // shows it plainly.
  if (path.find("/.") != std::string::npos)
    path = std::filesystem::path(path).lexically_normal().string();
  return path;
}

std::string PathKey(std::string_view path) {
  std::string key;
  key.reserve(path.size());
  for (char c : path)
    key += c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::string FileName(std::string_view path) { return SplitPath(path).name; }

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  size_t nameStart = path.find_last_of("/\\");
  nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
  // The dot must lie after the start of the last component. So "dir.x/name" gains ".obj", while
  // ".profile" becomes ".profile.obj" because its dot starts the name.
  size_t dot = path.find_last_of('.');
  std::string result(dot != std::string_view::npos && dot > nameStart ? path.substr(0, dot) : path);
  result += '.';
  result += ext;
  return result;
}

std::string ProgramDirectory() {
  std::string buf(4096, '\0');
  // readlink does not end the text with a null, so the buffer is cut to the n bytes it reports. On
  // failure the current directory is used instead.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0)
    return CurrentDirectory();
  buf.resize(static_cast<size_t>(n));
  return SplitPath(buf).dir;
}

std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size()))
    return ".";
  // getcwd writes a null-ended text into the larger buffer, and the path is the text up to that
  // null.
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

std::string SystemConfigDirectory() {
  // An environment variable set to an empty text counts as unset, here and below.
  if (const char *dir = std::getenv("TSW_SYSCONFDIR"); dir && *dir)
    return dir;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return JoinPath(xdg, "tsw");
  const char *home = std::getenv("HOME");
  return JoinPath(home && *home ? home : "/", ".config/tsw");
}

std::string UserCacheDirectory() {
  if (const char *xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return JoinPath(xdg, "tsw");
  const char *home = std::getenv("HOME");
  return JoinPath(home && *home ? home : "/", ".cache/tsw");
}

bool CanRead(std::string_view path) { return ::access(std::string(path).c_str(), R_OK) == 0; }

bool CanWrite(std::string_view path) { return ::access(std::string(path).c_str(), W_OK) == 0; }

std::optional<uint32_t> FileModTime(std::string_view path) {
  struct stat st;
  if (::stat(std::string(path).c_str(), &st) != 0)
    return std::nullopt;
  // The seconds of st_mtime, narrowed to 32 bits.
  return static_cast<uint32_t>(st.st_mtime);
}

} // namespace tsw::plat
