/*
 * Checks the path helpers, which accept '/' and '\' alike as separators. JoinPath, SplitPath,
 * ReplaceExtension and FileName work on the text alone. ResolvePath finds a real file under a base
 * directory even when the name's case and separators differ from those on disk, and it prefers an
 * exact spelling. The remaining tests cover access checks, modification times, directories taken
 * from the environment, and the conversion of stored paths into this machine's form.
 */
#include "platform/paths.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace tsw::plat {
namespace {

using tsw::testing::TempDir;

TEST(Paths, JoinAndSplitAcceptBothSeparators) {
  EXPECT_EQ(JoinPath("lib", "STDIO.LIB"), "lib/STDIO.LIB");
  EXPECT_EQ(JoinPath("lib/", "SUB\\X.LIB"), "lib/SUB/X.LIB");
  EXPECT_EQ(JoinPath("", "x.c"), "x.c");
  // An absolute second part stands on its own and the base is dropped.
  EXPECT_EQ(JoinPath("lib", "/abs/x.c"), "/abs/x.c");

  SplitName split = SplitPath("C\\LIB\\STDIO.LIB");
  EXPECT_EQ(split.dir, "C\\LIB");
  EXPECT_EQ(split.name, "STDIO.LIB");
  // A name directly under the root keeps "/" as its directory rather than an empty one.
  EXPECT_EQ(SplitPath("/x.c").dir, "/");
  EXPECT_EQ(SplitPath("x.c").dir, "");
}

TEST(Paths, UpperCasedBackslashNameOpensLowerCaseFile) {
  TempDir dir;
  std::string file = dir.Write("lib/stdio.lib", "x");

  // The stored file is "lib/stdio.lib", so each component is matched without regard to case, and
  // the backslash is taken as a separator.
  std::optional<std::string> found = ResolvePath("LIB\\STDIO.LIB", dir.path());
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, file);
  // PathKey gives the same key for the found path and for an upper-cased, backslashed spelling of
  // it.
  EXPECT_EQ(PathKey(*found), PathKey(dir.path() + "\\LIB\\STDIO.LIB"));
}

TEST(Paths, ExactSpellingWinsOverOtherCase) {
  TempDir dir;
  dir.Write("Prog.c", "a");
  std::string exact = dir.Write("PROG.C", "b");
  // Both spellings exist here, so this passes only if the exact one is chosen.
  EXPECT_EQ(ResolvePath("PROG.C", dir.path()), exact);
  EXPECT_FALSE(ResolvePath("MISSING.C", dir.path()));
  // A plain file cannot stand as a directory, so nothing under it resolves.
  EXPECT_FALSE(ResolvePath("PROG.C\\INSIDE", dir.path()));
}

// Only a dot in the last component starts an extension; a dot in a directory name does not, and a
// leading dot, as in ".prog", is part of the name.
TEST(Paths, ReplaceExtensionNeverTouchesTheDirectory) {
  struct Case {
    const char *path, *ext, *expected;
  } cases[] = {
      {"PROG.C", "BRK", "PROG.BRK"},
      {"a", "MAP", "a.MAP"},
      {"dir.x/prog", "bin", "dir.x/prog.bin"},
      {"DIR.X\\PROG.C", "hex", "DIR.X\\PROG.hex"},
      {"x.tar.c", "o", "x.tar.o"},
      {"C:\\dir.v2\\prog", "bin", "C:\\dir.v2\\prog.bin"},
      {"/home/u/my.proj/prog", "map", "/home/u/my.proj/prog.map"},
      {"/home/u/my.proj/.prog", "brk", "/home/u/my.proj/.prog.brk"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ReplaceExtension(c.path, c.ext), c.expected) << c.path;
}

TEST(Paths, FileNameIsTheLastComponentAfterEitherSeparator) {
  struct Case {
    const char *path, *expected;
  } cases[] = {
      {"C:\\dir.v2\\PROG.C", "PROG.C"}, {"/home/u/my.proj/prog.c", "prog.c"}, {"lib/sub\\X.LIB", "X.LIB"},
      {"prog.c", "prog.c"},             {"/dir/", ""},
  };
  // A path that ends in a separator has an empty file name.
  for (const Case &c : cases)
    EXPECT_EQ(FileName(c.path), c.expected) << c.path;
}

TEST(Paths, AccessAndModificationTime) {
  TempDir dir;
  std::string file = dir.Write("f.txt", "x");
  EXPECT_TRUE(CanRead(file));
  EXPECT_TRUE(CanWrite(file));
  EXPECT_FALSE(CanRead(dir / "none"));
  EXPECT_TRUE(FileModTime(file).has_value());
  EXPECT_FALSE(FileModTime(dir / "none").has_value());
}

TEST(Paths, SystemConfigDirectoryFollowsTheEnvironment) {
  ::setenv("TSW_SYSCONFDIR", "/etc/tswtest", 1);
  EXPECT_EQ(SystemConfigDirectory(), "/etc/tswtest");
  ::unsetenv("TSW_SYSCONFDIR");
  // Without the variable, a non-empty default is still given.
  EXPECT_FALSE(SystemConfigDirectory().empty());
  EXPECT_FALSE(ProgramDirectory().empty());
}

// Backslashes become '/' and "." and ".." are folded after a named component, but a leading ".."
// has nothing to fold into and is kept.
TEST(Paths, StoredPathsTakeThisMachinesForm) {
  const std::pair<const char *, const char *> cases[] = {
      {"bios\\coldload.bin", "bios/coldload.bin"},
      {"docs\\ts\\9keyword.htm", "docs/ts/9keyword.htm"},
      {"/opt/tsw/bin/..\\target\\LIB.DIR", "/opt/tsw/target/LIB.DIR"},
      {"/opt/tsw/bin/./help/../help/index.html", "/opt/tsw/bin/help/index.html"},
      {"../target/SIMBIOS.C", "../target/SIMBIOS.C"},
      {"/plain/path.c", "/plain/path.c"},
      {"", ""},
  };
  for (const auto &[stored, native] : cases)
    EXPECT_EQ(NativePath(stored), native) << stored;
}

TEST(Paths, TheUsersCacheFollowsTheEnvironment) {
  const char *old = std::getenv("XDG_CACHE_HOME");
  // The value is copied now, because the setenv calls below may reuse the storage that getenv
  // pointed to.
  const std::string kept = old ? old : "";
  ::setenv("XDG_CACHE_HOME", "/tmp/cachetest", 1);
  EXPECT_EQ(UserCacheDirectory(), "/tmp/cachetest/tsw");
  ::setenv("XDG_CACHE_HOME", "", 1);
  // An empty XDG_CACHE_HOME counts as unset, so the cache falls back to HOME/.cache/tsw, or to "/"
  // when HOME is unset too.
  EXPECT_EQ(UserCacheDirectory(), JoinPath(std::getenv("HOME") ? std::getenv("HOME") : "/", ".cache/tsw"));
  // The variable is put back as it was, so later tests in the same process see an unchanged
  // environment.
  if (old)
    ::setenv("XDG_CACHE_HOME", kept.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace tsw::plat
