/*
 * Turns typed or stored text into a whole number only when the entire text, apart from outer
 * blanks, is one number in range. Trimming and a leading plus are handled first, and
 * std::from_chars does the digits.
 */
#include "platform/number_text.h"

#include <cctype>
#include <charconv>

namespace tsw::plat {

std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t low, int64_t high, int base) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  // from_chars takes a minus but no plus, and a second sign never.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-')
    text.remove_prefix(1);
  int64_t value = 0;
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // A stop before the end rejects trailing text such as "12x" or "1.5". Too many digits give
  // result_out_of_range, so nothing wraps. For example, " +42 " with a range of 0 to 100 gives 42.
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
    return std::nullopt;
  return value;
}

} // namespace tsw::plat
