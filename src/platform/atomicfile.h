#pragma once

#include <string>
#include <string_view>

namespace tsw::plat {

// Writes `contents` to a temporary file beside `path` and renames it over
// `path`, so a failed write leaves the old file whole. False on failure,
// and for a path where something other than a regular file stands.
bool WriteFileAtomically(const std::string &path, std::string_view contents);

} // namespace tsw::plat
