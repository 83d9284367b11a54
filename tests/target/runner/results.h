#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsw::target {

// A test program keeps its results in file-scope variables whose names begin
// with "r_", each declared on a line of its own:
//     long r_product;            /* expect -200000 */
//     unsigned r_bits[3];        /* expect 1 0x8000 0xffff */
// The optional comment states the value worked out by hand (one per element),
// which the run must produce. Where an outside compiler (SDCC, cc65) is
// known to compute something else, the comment says what and why, after a
// semicolon each, and that compiler's run is held to its own value instead:
//     float r_sum; /* expect 0.3; sdcc 0.29999998: its addition truncates */
//     int r_half;  /* expect -3; cc65 -4: it divides by 2 as a shift */
enum class ResultType { Char, Int, Unsigned, Long, UnsignedLong, Float };

enum class OutsideCompiler { Sdcc, Cc65 };

// An outside compiler's own values, where it is known to be wrong (or to
// follow standard C where the dialect differs), and why.
struct KnownDeviation {
  std::vector<std::string> values; // empty: it gives the stated values
  std::string reason;
};

struct ResultVariable {
  std::string name;
  ResultType type = ResultType::Int;
  uint32_t count = 1;                // elements; 1 for a scalar
  std::vector<std::string> expected; // empty when nothing was stated
  KnownDeviation sdcc, cc65;

  const KnownDeviation &DeviationOf(OutsideCompiler compiler) const {
    return compiler == OutsideCompiler::Sdcc ? sdcc : cc65;
  }
};

uint32_t ResultTypeSize(ResultType type);
uint32_t ResultSize(const ResultVariable &result);

// The result declarations of a program source, in the order they stand.
std::vector<ResultVariable> ReadResultDeclarations(std::string_view source);

// The text a program states it prints, in comments that each hold one C
// string literal, joined in the order they stand:
//     /* prints "1 squared is 1\n" */
// Nothing when it states none.
std::optional<std::string> ReadStatedOutput(std::string_view source);

// The target's little-endian bytes of a value written in C notation (a
// decimal or hex integer with an optional minus sign, or a float); nothing
// when the text is no such value or does not fit the type.
std::optional<std::vector<uint8_t>> EncodeResultValue(ResultType type, std::string_view text);

// The value of one element's bytes as text, for messages.
std::string FormatResultValue(ResultType type, const std::vector<uint8_t> &bytes);

} // namespace tsw::target
