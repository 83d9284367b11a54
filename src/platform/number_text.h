#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers in texts that people type and files keep: the whole text is the
// number, so that nothing is cut, wrapped or rounded on the way.
namespace tsw::plat {

// The value of `text` when it is an optional sign and digits of `base` (10
// or 16, without a prefix), between blanks at most, and lies from `low` to
// `high`; none otherwise: empty, other text, a fraction, too many digits.
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t low, int64_t high, int base = 10);

} // namespace tsw::plat
