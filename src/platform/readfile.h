#pragma once

#include "platform/file_handle.h"

#include <cstdint>
#include <string>

// The one way the compiler and the IDE read a file: only a regular file of a
// size sane for its kind is read. What stands in a file's place otherwise (a
// folder, a pipe, a device, a link to an endless device, a disk image) is
// refused with the reason, never waited on and never read into memory.
namespace tsw::plat {

enum class ReadFault : uint8_t {
  kNone,
  kMissing,    // nothing of that name
  kNotRegular, // a folder, a pipe, a device
  kTooLarge,   // larger than the kind of file may be
  kUnreadable, // no permission, or the system failed to read it
};

// The largest file of each kind: far above any real one, low enough that a
// file given by mistake is refused before it fills memory.
// Program, kernel, headers, libraries and the libraries' index caches: a
// library of several megabytes still loads.
inline constexpr uint64_t kLargestSourceFile = uint64_t(64) << 20;
// Help pages and the images a compile wrote.
inline constexpr uint64_t kLargestDocument = uint64_t(16) << 20;
// Lists and small binaries: the library directory file, the compiler
// configuration, the BIOS information file, the loader files.
inline constexpr uint64_t kLargestListFile = uint64_t(1) << 20;

// What keeps `path` from being read as a regular file of at most `largest`
// bytes; kNone for one that may be. Nothing is opened: for a reader that
// opens the file itself (the system's library loader, a browser).
ReadFault CheckRegularFile(const std::string &path, uint64_t largest);

// A file open for reading from its start, with the size it had when it was
// opened; no stream, and the reason, when it was refused.
struct OpenedFile {
  FilePtr file;
  uint64_t size = 0;
  ReadFault fault = ReadFault::kNone;
};
// The kind and size are checked before the file is opened, so that nothing
// but a regular file is ever opened, and again on what was opened, so that a
// swap in between is refused too; the open itself never blocks.
OpenedFile OpenRegularFile(const std::string &path, uint64_t largest);

// A file's whole content; empty, with the reason, when it was refused. A
// file that grows past `largest` while it is read is refused as too large.
struct FileText {
  std::string text;
  ReadFault fault = ReadFault::kNone;
  bool Read() const { return fault == ReadFault::kNone; }
};
FileText ReadWholeFile(const std::string &path, uint64_t largest);

} // namespace tsw::plat
