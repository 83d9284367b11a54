#pragma once

// Help pages of a shape the help window must not lay out slowly, as the
// tests and bench_help_page write them.
#include <cstddef>
#include <string>

namespace tsw::testing {

inline std::string Repeated(const std::string &piece, size_t times) {
  std::string whole;
  whole.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i)
    whole += piece;
  return whole;
}

// One element nested `depth` deep around a word, as a page's only elements.
inline std::string Nested(const std::string &open, const std::string &close, size_t depth) {
  return Repeated(open, depth) + "x" + Repeated(close, depth);
}

} // namespace tsw::testing
