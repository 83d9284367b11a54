#pragma once

#include <filesystem>
#include <string_view>

namespace tsw::target {

// Writes `text` to `path`; true only when every byte reached the file. A
// machine short of memory or disk may refuse a write, and a short file must
// not pass for the whole one.
bool WriteTextFile(const std::filesystem::path &path, std::string_view text);

} // namespace tsw::target
