#include "platform/atomicfile.h"
#include "platform/writefile.h"

#include "support/tempdir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace tsw::plat {
namespace {

namespace fs = std::filesystem;
using tsw::testing::TempDir;

// A file written through the opener holds what each mode gives: emptied,
// appended to, or rewritten in place; one that is missing is made, but for
// an update of what is there.
TEST(WriteFile, EachModeWritesARegularFileAsTheCLibraryDoes) {
  struct Case {
    const char *mode;
    const char *before; // null: no file
    const char *after;  // null: refused
  };
  const Case cases[] = {
      {"w", "old", "new"},   {"wb", nullptr, "new"},  {"a", "old", "oldnew"},
      {"w+b", "old", "new"}, {"r+b", "old!", "new!"}, {"r+b", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.before ? " over a file" : " where none is"));
    TempDir dir;
    const std::string path = dir / "out.bin";
    if (c.before)
      dir.Write("out.bin", c.before);
    WritableFile opened = OpenFileForWriting(path, c.mode);
    if (!c.after) {
      EXPECT_EQ(opened.file, nullptr);
      EXPECT_EQ(opened.fault, WriteFault::kUnwritable);
      EXPECT_FALSE(fs::exists(path));
      continue;
    }
    ASSERT_NE(opened.file, nullptr);
    EXPECT_EQ(opened.fault, WriteFault::kNone);
    ASSERT_EQ(std::fwrite("new", 1, 3, opened.file.get()), 3u);
    opened.file.reset();
    EXPECT_EQ(dir.Read("out.bin"), c.after);
  }
}

// What stands in a file's place and is no regular file is refused by both
// writers with the reason, and stays: no wait on a pipe's reader, no write
// into a device, nothing renamed over it.
TEST(WriteFile, WhatIsNoRegularFileIsRefusedAndKept) {
  struct Case {
    const char *what;
    std::function<void(const std::string &path)> make;
  };
  const Case cases[] = {
      {"a pipe", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"a folder", [](const std::string &path) { fs::create_directory(path); }},
      {"a link to a device", [](const std::string &path) { fs::create_symlink("/dev/null", path); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "out";
    c.make(path);
    const fs::file_type kind = fs::symlink_status(path).type();
    EXPECT_EQ(CheckWritableFile(path), WriteFault::kNotRegular);
    for (const char *mode : {"w", "a", "r+b"}) {
      WritableFile opened = OpenFileForWriting(path, mode);
      EXPECT_EQ(opened.file, nullptr) << mode;
      EXPECT_EQ(opened.fault, WriteFault::kNotRegular) << mode;
    }
    EXPECT_FALSE(WriteFileAtomically(path, "text"));
    EXPECT_EQ(fs::symlink_status(path).type(), kind);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file left";
  }
}

} // namespace
} // namespace tsw::plat
