#include "platform/atomicfile.h"
#include "platform/writefile.h"

#include "support/tempdir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// A file kept as a symbolic link (to a file of the user's elsewhere, through
// a chain of links, by a relative name) is written where the links lead:
// the links stay links, the file they lead to gets the text and keeps its
// permissions, and the temporary file went beside it. A link that leads to
// nothing, or round, is refused with its fault, and nothing is made.
TEST(WriteFile, ALinkIsWrittenWhereItLeads) {
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links; // name, target, the first one written
    std::string file; // where the text lands; empty when refused
    LinkFault fault;
  };
  const Case cases[] = {
      {"a link to a file in another folder", {{"tsw.cfg", "$/mine/board.cfg"}}, "mine/board.cfg", LinkFault::kNone},
      {"a relative link", {{"tsw.cfg", "mine/board.cfg"}}, "mine/board.cfg", LinkFault::kNone},
      {"a chain of links", {{"tsw.cfg", "step"}, {"step", "$/mine/board.cfg"}}, "mine/board.cfg", LinkFault::kNone},
      {"a link to nothing", {{"tsw.cfg", "$/mine/gone.cfg"}}, "", LinkFault::kDangling},
      {"a link to a missing folder", {{"tsw.cfg", "$/nowhere/board.cfg"}}, "", LinkFault::kDangling},
      {"a link to itself", {{"tsw.cfg", "tsw.cfg"}}, "", LinkFault::kLoop},
      {"links round in a loop", {{"tsw.cfg", "step"}, {"step", "tsw.cfg"}}, "", LinkFault::kLoop},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir / "mine");
    dir.Write("mine/board.cfg", "old\n");
    ::chmod((dir / "mine/board.cfg").c_str(), 0600);
    for (const auto &[name, target] : c.links) {
      std::string to = target;
      if (to.starts_with("$"))
        to.replace(0, 1, dir.path());
      fs::create_symlink(to, dir / name);
    }
    const std::string path = dir / "tsw.cfg";
    EXPECT_EQ(CheckLinkChain(path), c.fault);
    EXPECT_EQ(WriteFileAtomically(path, "new\n"), !c.file.empty());
    for (const auto &[name, target] : c.links)
      EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(dir.Read("mine/board.cfg"), c.file.empty() ? "old\n" : "new\n");
    EXPECT_EQ(fs::status(dir / "mine/board.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "mine"), fs::directory_iterator()), 1)
        << "no temporary file left, nothing made";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              ptrdiff_t(c.links.size() + 1));
  }
}

} // namespace
} // namespace tsw::plat
