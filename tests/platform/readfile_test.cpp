#include "platform/readfile.h"

#include "support/tempdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tsw::plat {
namespace {

namespace fs = std::filesystem;
using tsw::testing::TempDir;

constexpr uint64_t kLimit = 10000;

// Every byte, across the pieces a file is read in, up to and at the limit.
TEST(ReadFile, AWholeFileReadsEveryByte) {
  TempDir dir;
  for (size_t size : {size_t(0), size_t(4096), size_t(kLimit)}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
      bytes[i] = char(i * 7);
    const FileText read = ReadWholeFile(dir.Write("f" + std::to_string(size), bytes), kLimit);
    ASSERT_TRUE(read.Read()) << size;
    EXPECT_EQ(read.text, bytes) << size;
  }
}

// What stands in a file's place and is no regular file of a sane size is
// refused with its reason, by every way in, without waiting on a pipe or
// reading an endless device.
TEST(ReadFile, WhatIsNoRegularFileOfTheKindsSizeIsRefusedWithTheReason) {
  struct Case {
    const char *what;
    std::function<void(const std::string &path)> make;
    ReadFault fault;
  };
  const Case cases[] = {
      {"no file", [](const std::string &) {}, ReadFault::kMissing},
      {"a name under a file", [](const std::string &) {}, ReadFault::kMissing},
      {"a folder", [](const std::string &path) { fs::create_directory(path); }, ReadFault::kNotRegular},
      {"a pipe", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, ReadFault::kNotRegular},
      {"a link to an endless device", [](const std::string &path) { fs::create_symlink("/dev/zero", path); },
       ReadFault::kNotRegular},
      {"a file one byte past the limit",
       [](const std::string &path) {
         std::ofstream(path) << "x";
         fs::resize_file(path, kLimit + 1);
       },
       ReadFault::kTooLarge},
      {"a file the user may not read",
       [](const std::string &path) {
         std::ofstream(path) << "secret";
         ::chmod(path.c_str(), 0);
       },
       ::geteuid() == 0 ? ReadFault::kNone : ReadFault::kUnreadable},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir / "odd";
    if (std::string(c.what) == "a name under a file")
      path = dir.Write("plain", "") + "/odd";
    c.make(path);
    EXPECT_EQ(CheckRegularFile(path, kLimit), c.fault);
    const OpenedFile opened = OpenRegularFile(path, kLimit);
    EXPECT_EQ(opened.fault, c.fault);
    EXPECT_EQ(opened.file != nullptr, c.fault == ReadFault::kNone);
    const FileText read = ReadWholeFile(path, kLimit);
    EXPECT_EQ(read.fault, c.fault);
    if (c.fault != ReadFault::kNone) {
      EXPECT_TRUE(read.text.empty());
    }
  }
}

// The opened stream starts at the file's start and knows the size it had.
TEST(ReadFile, AnOpenedFileHasItsSize) {
  TempDir dir;
  const OpenedFile opened = OpenRegularFile(dir.Write("f", "abc"), kLimit);
  ASSERT_NE(opened.file, nullptr);
  EXPECT_EQ(opened.size, 3u);
  EXPECT_EQ(std::fgetc(opened.file.get()), 'a');
}

} // namespace
} // namespace tsw::plat
