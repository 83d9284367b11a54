#pragma once

// The help's pages as the tests read them: the source of a page, and its
// text as a reader sees it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>

namespace tsw::target::testing {

inline std::string HelpPageSource(const std::filesystem::path &page) {
  std::ifstream in(std::filesystem::path(TSW_HELP_DIR) / page);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Markup dropped and the entities the pages use written as characters.
inline std::string Unescaped(std::string text) {
  text = std::regex_replace(text, std::regex("<[^>]*>"), "");
  const std::pair<const char *, const char *> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto &[entity, character] : entities)
    text = std::regex_replace(text, std::regex(entity), character);
  return text;
}

// What a reader sees of a page: its text, a blank between the cells of a
// table and its other blocks, each run of blanks one space.
inline std::string HelpPageText(const std::filesystem::path &page) {
  static const std::regex kBlockTag(R"(</?(td|th|tr|table|p|li|ul|ol|pre|h[1-6])\b[^>]*>)");
  const std::string blocks = std::regex_replace(HelpPageSource(page), kBlockTag, " ");
  return std::regex_replace(Unescaped(blocks), std::regex("\\s+"), " ");
}

} // namespace tsw::target::testing
