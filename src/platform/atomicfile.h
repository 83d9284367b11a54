#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsw::plat {

// Writes `contents` to a temporary file beside `path` and renames it over
// `path`, so a failed write leaves the old file whole. A symbolic link at
// `path` stays: the file it leads to is the one written, beside which the
// temporary file goes, so that the user's own file gets what is written.
// False on failure, for a path where something other than a regular file
// stands, and for a link that leads to nothing or round in a loop.
bool WriteFileAtomically(const std::string &path, std::string_view contents);

// What keeps a symbolic link at `path` from leading to a file to write:
// none where no link stands, or one whose chain ends at something.
enum class LinkFault : uint8_t {
  kNone,
  kDangling, // its chain ends at a name where nothing stands
  kLoop,     // its chain goes round, or is too long to follow
};
LinkFault CheckLinkChain(const std::string &path);

} // namespace tsw::plat
