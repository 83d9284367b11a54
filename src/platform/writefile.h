#pragma once

#include "platform/file_handle.h"

#include <cstdint>
#include <string>

// The one way the compiler and the IDE open a file to write it: a path where
// something other than a regular file stands (a pipe, a device, a folder,
// a link to one of them) is refused with the reason, never opened, so that
// no write waits on a reader that never comes and no device is written.
namespace tsw::plat {

enum class WriteFault : uint8_t {
  kNone,
  kNotRegular, // a pipe, a device, a folder
  kUnwritable, // no permission, no such folder, or the system refused it
};

// What keeps `path` from being written as a regular file: kNone when nothing
// stands there yet or a regular file does. Nothing is opened: for a writer
// that writes a file beside it and renames it over the path.
WriteFault CheckWritableFile(const std::string &path);

// A regular file that its mode marks read-only (no write bit for anyone),
// or that this process may not write: it is not written over, not even by
// a user whom the system would let write it.
bool IsReadOnlyFile(const std::string &path);

struct WritableFile {
  FilePtr file;
  WriteFault fault = WriteFault::kNone;
};
// Opens `path` with the C library's `mode` ("w", "wb", "a", "w+b", "r+b"):
// created when it is missing (but for "r+"), emptied for "w". The kind is
// checked before the open and again on what was opened, and the open itself
// never blocks.
WritableFile OpenFileForWriting(const std::string &path, const char *mode);

} // namespace tsw::plat
