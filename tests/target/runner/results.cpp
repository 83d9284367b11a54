#include "runner/results.h"

#include <fmt/format.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

namespace tsw::target {
namespace {

struct TypeName {
  std::string_view text;
  ResultType type;
};

// Matched against the whole type text once its spaces are normalised, so the order of the entries
// does not decide a match.
constexpr TypeName kTypeNames[] = {
    {"unsigned long", ResultType::UnsignedLong},
    {"unsigned int", ResultType::Unsigned},
    {"unsigned", ResultType::Unsigned},
    {"long", ResultType::Long},
    {"int", ResultType::Int},
    {"char", ResultType::Char},
    {"float", ResultType::Float},
};

// Char counts as unsigned, so char values run from 0 to 255 and take no minus sign.
bool IsSigned(ResultType type) { return type == ResultType::Int || type == ResultType::Long; }

std::vector<uint8_t> LittleEndian(uint64_t value, uint32_t size) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < size; ++i)
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}

// Commas and whitespace both separate values, and empty fields vanish: "1, 2,,3" gives 1, 2 and 3.
std::vector<std::string> SplitValues(const std::string &text) {
  std::vector<std::string> values;
  std::istringstream fields(std::regex_replace(text, std::regex(","), " "));
  for (std::string value; fields >> value;)
    values.push_back(value);
  return values;
}

} // namespace

uint32_t ResultTypeSize(ResultType type) {
  switch (type) {
  case ResultType::Char: return 1;
  case ResultType::Int:
  case ResultType::Unsigned: return 2;
  case ResultType::Long:
  case ResultType::UnsignedLong:
  case ResultType::Float: return 4;
  }
  return 0;
}

uint32_t ResultSize(const ResultVariable &result) { return ResultTypeSize(result.type) * result.count; }

std::vector<ResultVariable> ReadResultDeclarations(std::string_view source) {
  // The whole line must be the declaration, optionally followed by an expect comment. A
  // declaration with an initialiser or other trailing text is not a result variable.
  static const std::regex declaration(
      R"(^\s*(unsigned\s+long|unsigned\s+int|unsigned|long|int|char|float)\s+(r_\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)"
      R"(\s*(?:/\*\s*expect\s+(.*?)\s*\*/)?\s*$)");
  // "sdcc values: reason", split at the first colon; the reason must not be blank.
  static const std::regex deviation(R"(\s*(sdcc|cc65)\s+(.*?)\s*:\s*(\S.*?)\s*)");
  std::vector<ResultVariable> results;
  std::istringstream lines{std::string(source)};
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, declaration))
      continue;
    ResultVariable result;
    // "unsigned   int" becomes "unsigned int", so it matches the table.
    std::string typeText = std::regex_replace(match[1].str(), std::regex(R"(\s+)"), " ");
    for (const TypeName &name : kTypeNames)
      if (name.text == typeText)
        result.type = name.type;
    result.name = match[2];
    if (match[3].matched)
      result.count = static_cast<uint32_t>(std::stoul(match[3]));
    // The stated values, then each outside compiler's own after a
    // semicolon; a comment that does not read so is taken as values, which
    // then do not fit their type.
    const std::string comment = match[4];
    std::istringstream clauses(comment);
    std::string clause;
    // The first clause, before any semicolon, holds the hand-stated values.
    std::getline(clauses, clause, ';');
    result.expected = SplitValues(clause);
    while (std::getline(clauses, clause, ';')) {
      std::smatch stated;
      if (!std::regex_match(clause, stated, deviation)) {
        // Any deviation read from earlier clauses stays set.
        result.expected = SplitValues(comment);
        break;
      }
      // A later clause for the same compiler replaces an earlier one.
      KnownDeviation &known = stated[1] == "sdcc" ? result.sdcc : result.cc65;
      known = {SplitValues(stated[2]), stated[3]};
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::optional<std::string> ReadStatedOutput(std::string_view source) {
  // The text of several prints comments is joined in order. No comment gives nullopt, while prints
  // "" gives an empty string, which a run must match.
  static const std::regex prints(R"re(/\*\s*prints\s+"((?:[^"\\]|\\.)*)"\s*\*/)re");
  static const std::map<char, char> escapes = {{'n', '\n'},  {'t', '\t'}, {'r', '\r'}, {'a', '\a'},
                                               {'\\', '\\'}, {'"', '"'},  {'\'', '\''}};
  std::optional<std::string> stated;
  const std::string text(source);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), prints); it != std::sregex_iterator(); ++it) {
    const std::string literal = (*it)[1];
    std::string &out = stated ? *stated : stated.emplace();
    for (size_t at = 0; at < literal.size(); ++at) {
      if (literal[at] != '\\') {
        out += literal[at];
        continue;
      }
      // The pattern pairs each backslash with a following character, so this index stays in the
      // literal.
      const char code = literal[++at];
      if (auto found = escapes.find(code); found != escapes.end()) {
        out += found->second;
      } else if (code == 'x' || (code >= '0' && code <= '7')) {
        // \xHH and octal \ooo, as C reads them.
        const bool hex = code == 'x';
        const size_t first = hex ? at + 1 : at;
        size_t last = first;
        // At most two hex digits or three octal ones: "\0123" reads 012, then a plain '3'.
        while (last < literal.size() && last - first < (hex ? 2u : 3u) &&
               std::isxdigit(static_cast<unsigned char>(literal[last])) && (hex || literal[last] <= '7'))
          ++last;
        out += static_cast<char>(std::stoi(literal.substr(first, last - first), nullptr, hex ? 16 : 8));
        // The loop's ++at then lands on the first character not read.
        at = last - 1;
      } else {
        // An unknown escape keeps just its character, dropping the backslash.
        out += code;
      }
    }
  }
  return stated;
}

std::optional<std::vector<uint8_t>> EncodeResultValue(ResultType type, std::string_view text) {
  std::string value(text);
  char *end = nullptr;
  if (type == ResultType::Float) {
    float number = std::strtof(value.c_str(), &end);
    // The whole text must parse as a float.
    if (value.empty() || *end != '\0')
      return std::nullopt;
    return LittleEndian(std::bit_cast<uint32_t>(number), 4);
  }
  bool negative = value.starts_with('-');
  std::string magnitude = negative ? value.substr(1) : value;
  // The sign is handled here, so strtoull's own sign is refused: "--5", "-+5" and "+5" all fail.
  if (magnitude.empty() || magnitude[0] == '-' || magnitude[0] == '+')
    return std::nullopt;
  errno = 0;
  // Base 0 accepts 0x hex and leading-zero octal, as C does.
  unsigned long long number = std::strtoull(magnitude.c_str(), &end, 0);
  if (*end != '\0' || errno == ERANGE)
    return std::nullopt;
  uint32_t size = ResultTypeSize(type);
  unsigned long long limit = 1ULL << (8 * size);
  // Negative values only for signed types, down to the most negative one;
  // positive ones up to the type's own maximum.
  if (negative ? (!IsSigned(type) || number > limit / 2) : number >= (IsSigned(type) ? limit / 2 : limit))
    return std::nullopt;
  // Two's complement within the width: -1 as Int becomes 65535, the bytes ff ff, and -0 becomes 0.
  uint64_t bits = negative ? (limit - number) & (limit - 1) : number;
  return LittleEndian(bits, size);
}

std::string FormatResultValue(ResultType type, const std::vector<uint8_t> &bytes) {
  uint64_t bits = 0;
  // Bytes rebuilt low byte first, then reread as signed for Int and Long: ff ff as Int formats as
  // "-1 (0xffff)".
  for (size_t i = 0; i < bytes.size(); ++i)
    bits |= uint64_t{bytes[i]} << (8 * i);
  switch (type) {
  case ResultType::Char:
  case ResultType::Unsigned:
  case ResultType::UnsignedLong: return fmt::format("{} ({:#x})", bits, bits);
  case ResultType::Int: return fmt::format("{} ({:#x})", static_cast<int16_t>(bits), bits);
  case ResultType::Long: return fmt::format("{} ({:#x})", static_cast<int32_t>(bits), bits);
  case ResultType::Float: return fmt::format("{} ({:#010x})", std::bit_cast<float>(static_cast<uint32_t>(bits)), bits);
  }
  return {};
}

} // namespace tsw::target
