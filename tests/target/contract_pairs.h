#pragma once

// The register pairs a row of the run-time routines' contract table names.
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace tsw::target::testing {

// The register pairs a contract's text names, for the outputs only each
// clause's leading words ("HL = ...", "BC:DE with ...", "HL, DE past the
// blocks"), for the changes every word; "alternate" names the alternate
// set. Single registers stand for their pairs.
inline std::set<std::string> NamedPairs(std::string_view text, bool leadingOnly) {
  static const std::map<std::string, std::string> pairOf = {
      {"A", "AF"}, {"F", "AF"}, {"B", "BC"}, {"C", "BC"}, {"D", "DE"}, {"E", "DE"}, {"H", "HL"}, {"L", "HL"},
      {"AF", "AF"}, {"BC", "BC"}, {"DE", "DE"}, {"HL", "HL"}, {"IX", "IX"}, {"IY", "IY"}};
  std::set<std::string> named;
  std::string clause;
  auto endClause = [&] {
    std::istringstream words(clause);
    for (std::string word; words >> word;) {
      if (word.find("alternate") != std::string::npos) {
        named.insert({"AF'", "BC'", "DE'", "HL'"});
        continue;
      }
      bool any = false;
      std::istringstream parts(word);
      for (std::string part; std::getline(parts, part, ':');) {
        const bool prime = part.ends_with("'");
        if (prime)
          part.pop_back();
        if (auto found = pairOf.find(part); found != pairOf.end()) {
          named.insert(found->second + (prime ? "'" : ""));
          any = true;
        }
      }
      if (!any && leadingOnly)
        break;
    }
    clause.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ';')
      endClause();
    else
      clause += c;
  }
  endClause();
  return named;
}

} // namespace tsw::target::testing
