/*
 * Checks ParseWholeNumber, which takes a text, an inclusive low and high bound and a base, and
 * yields the value only when the whole text is one number of that base inside the bounds. Blanks
 * around the number and one leading sign are taken; anything else, including trailing letters, a
 * fraction, an inner blank, a doubled sign, a "0x" prefix in base 10 or a value too large for 64
 * bits, yields no value.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace tsw::plat {
namespace {

// Both bounds are inclusive: 32 and 4064 pass, while 31 and 4065 fail.
TEST(ParseWholeNumber, TakesOnlyAWholeNumberInRange) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char *text;
    int64_t low, high;
    int base;
    // An empty optional means the text must be refused.
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"64", 32, 4064, 10, 64},
      {" 8 ", 1, 32, 10, 8},
      {"+5", 0, 10, 10, 5},
      {"-4", -10, 10, 10, -4},
      {"32", 32, 4064, 10, 32},
      {"4064", 32, 4064, 10, 4064},
      {"4065", 32, 4064, 10, std::nullopt},
      {"31", 32, 4064, 10, std::nullopt},
      {"64abc", 32, 4064, 10, std::nullopt},
      {"64.9", 32, 4064, 10, std::nullopt},
      {"6 4", 0, 100, 10, std::nullopt},
      {"", 0, 100, 10, std::nullopt},
      {"  ", 0, 100, 10, std::nullopt},
      {"+-5", -10, 10, 10, std::nullopt},
      {"--5", -10, 10, 10, std::nullopt},
      {"0x20", 0, 100, 10, std::nullopt},
      {"4294967297", 1, 0xFFFF, 10, std::nullopt},         // 1 once taken modulo 2^32
      {"4295582896", 614400, 100000000, 10, std::nullopt}, // 615600 once taken modulo 2^32
      {"99999999999999999999", 0, kMax, 10, std::nullopt}, // past 64 bits
      {"DEF0", 0, 0xFFFF, 16, 0xDEF0},
      {"def0", 0, 0xFFFF, 16, 0xDEF0},
      {"12345", 0, 0xFFFF, 16, std::nullopt},
      {"12zz", 0, 0xFFFF, 16, std::nullopt},
  };
  // The text is streamed in quotes so that a failing case with blanks or an empty text can be told
  // apart.
  for (const Case &c : cases)
    EXPECT_EQ(ParseWholeNumber(c.text, c.low, c.high, c.base), c.value) << '"' << c.text << '"';
}

} // namespace
} // namespace tsw::plat
