/*
 * Compares result bytes element by element. JudgeResults decides whose fault a difference is from
 * which outside compilers agree with ours, and CompareProcessors lists where two of our builds
 * differ. Both cut each variable's bytes into elements through Element, so a missing or short
 * result shows as "-" rather than stopping the comparison.
 */
#include "runner/oracle_verdict.h"

#include <fmt/format.h>

namespace tsw::target {
namespace {

// One element's bytes from a run's results, or nothing where the run has
// none.
std::optional<std::vector<uint8_t>> Element(const std::optional<ResultBytes> &values, const ResultVariable &result,
                                            uint32_t index) {
  if (!values)
    return std::nullopt;
  const auto found = values->find(result.name);
  const uint32_t size = ResultTypeSize(result.type);
  // Element `index` needs (index + 1) * size bytes: a 4-byte element 2 needs 12 bytes, and is
  // bytes 8 to 11.
  if (found == values->end() || found->second.size() < (index + 1) * size)
    return std::nullopt;
  return std::vector<uint8_t>(found->second.begin() + index * size, found->second.begin() + (index + 1) * size);
}

std::string ElementName(const ResultVariable &result, uint32_t index) {
  return result.count == 1 ? result.name : fmt::format("{}[{}]", result.name, index);
}

std::string Shown(const ResultVariable &result, const std::optional<std::vector<uint8_t>> &bytes) {
  return bytes ? FormatResultValue(result.type, *bytes) : std::string("-");
}

} // namespace

Verdict JudgeResults(const std::vector<ResultVariable> &results, const ResultBytes &ours,
                     const std::optional<ResultBytes> &sdcc, const std::optional<ResultBytes> &cc65) {
  Verdict verdict;
  if (!sdcc && !cc65) {
    verdict.undecided = true;
    verdict.findings.push_back("no outside compiler built and ran the program");
    return verdict;
  }
  // Wrapped so our values go through Element like the outside compilers'.
  const std::optional<ResultBytes> mine = ours;
  for (const ResultVariable &result : results)
    for (uint32_t i = 0; i < result.count; ++i) {
      const auto our = Element(mine, result, i), bySdcc = Element(sdcc, result, i), byCc65 = Element(cc65, result, i);
      const bool sdccAgrees = bySdcc && bySdcc == our, cc65Agrees = byCc65 && byCc65 == our;
      // An element passes when every compiler that gave a value agrees with ours. One that gave
      // none does not count against it.
      if ((sdccAgrees || !bySdcc) && (cc65Agrees || !byCc65))
        continue;
      std::string whose;
      // Ours 5, SDCC 6 and cc65 6 blames ours. SDCC 5 with cc65 6 blames cc65. SDCC 6 with cc65 7,
      // or SDCC 6 with no cc65 value, stays undecided.
      if (bySdcc && byCc65 && bySdcc == byCc65) {
        verdict.ours = true;
        whose = "ours";
      } else if (sdccAgrees && byCc65) {
        verdict.cc65s = true;
        whose = "cc65's";
      } else if (cc65Agrees && bySdcc) {
        verdict.sdccs = true;
        whose = "SDCC's";
      } else {
        verdict.undecided = true;
        whose = "undecided";
      }
      verdict.findings.push_back(fmt::format("{} is {}, sdcc {}, cc65 {}: {}", ElementName(result, i),
                                             Shown(result, our), Shown(result, bySdcc), Shown(result, byCc65), whose));
    }
  return verdict;
}

std::vector<std::string> CompareProcessors(const std::vector<ResultVariable> &results, const ResultBytes &z180,
                                           const ResultBytes &corvid) {
  std::vector<std::string> differences;
  const std::optional<ResultBytes> onZ180 = z180, onCorvid = corvid;
  for (const ResultVariable &result : results)
    for (uint32_t i = 0; i < result.count; ++i) {
      const auto a = Element(onZ180, result, i), b = Element(onCorvid, result, i);
      // A value missing on one side and present on the other also counts as a difference.
      if (a != b)
        differences.push_back(fmt::format("{} is {} on the Z180, {} on the Corvid", ElementName(result, i),
                                          Shown(result, a), Shown(result, b)));
    }
  return differences;
}

} // namespace tsw::target
