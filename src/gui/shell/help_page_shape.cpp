#include "gui/shell/help_page_shape.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "platform/paths.h"

namespace tsw {
namespace {

// The bounds below keep the worst page each lets through within about the
// work of a page of plain paragraphs of its size, and the largest page
// within a second (bench_help_page measures both).
constexpr size_t kLargestPageKb = 256;
constexpr size_t kLargestPageLaidOut = kLargestPageKb << 10;
// Laying out a word without a place to break it takes time that grows with
// the square of its length (minutes for a few megabytes).
constexpr size_t kLongestWordLaidOut = 1024;
// Each element costs its depth, each list item its place in the list.
constexpr size_t kDeepestNesting = 256;
constexpr size_t kLongestList = 256;
// A nested table is laid out twice for each table around it.
constexpr size_t kDeepestTables = 4;
// A column costs as much whether a cell of its own makes it or a span.
constexpr size_t kMostSpannedColumns = 1024;
// Every rule is matched against every element.
constexpr uint64_t kMostStyleMatches = 8'000'000;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return plat::EqualNoCase(name, n); });
}

// Elements that hold nothing, and those the next of their kind or their
// parent's end closes: neither nests in the layout.
bool Nests(std::string_view name) {
  return !IsOneOf(name,
                  {"area",  "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",  "param", "source",
                   "track", "wbr",  "p",  "li",  "dt",    "dd", "tr",  "td",    "th",   "thead", "tbody", "tfoot"});
}

// Elements that start or end a block or a line: a word does not run
// through them.
bool BreaksWords(std::string_view name) {
  return IsOneOf(name, {"address", "blockquote", "body",  "br", "caption", "center", "dd",    "div",   "dl", "dt", "h1",
                        "h2",      "h3",         "h4",    "h5", "h6",      "head",   "hr",    "html",  "li", "ol", "p",
                        "pre",     "table",      "tbody", "td", "tfoot",   "th",     "thead", "title", "tr", "ul"});
}

// The number after `attribute=` in a tag's text (quoted or not); 1 when it
// has none.
size_t NumberAttribute(std::string_view tag, std::string_view attribute) {
  for (size_t at = 0; at + attribute.size() < tag.size(); ++at) {
    if (!plat::EqualNoCase(tag.substr(at, attribute.size()), attribute) || (at > 0 && IsNameChar(tag[at - 1])))
      continue;
    size_t value = at + attribute.size();
    while (value < tag.size() && IsSpace(tag[value]))
      ++value;
    if (value >= tag.size() || tag[value] != '=')
      continue;
    ++value;
    while (value < tag.size() && (IsSpace(tag[value]) || tag[value] == '"' || tag[value] == '\''))
      ++value;
    // Larger spans cost no more: the toolkit bounds them.
    constexpr size_t kLargestCounted = 1 << 20;
    size_t number = 0;
    for (; value < tag.size() && tag[value] >= '0' && tag[value] <= '9'; ++value)
      number = std::min(kLargestCounted, number * 10 + size_t(tag[value] - '0'));
    return std::max<size_t>(number, 1);
  }
  return 1;
}

} // namespace

size_t StyleRules(std::string_view sheet) { return size_t(std::count(sheet.begin(), sheet.end(), '{')); }

PageShape MeasurePage(std::string_view page) {
  PageShape shape;
  shape.size = page.size();
  size_t run = 0, depth = 0, tables = 0;
  // The items of each open list, the innermost last; the first counts
  // items outside any list.
  std::vector<size_t> lists(1, 0);
  for (size_t at = 0; at < page.size(); ++at) {
    const char c = page[at];
    if (c != '<') {
      run = IsSpace(c) ? 0 : run + 1;
      shape.longestWord = std::max(shape.longestWord, run);
      continue;
    }
    // Inline markup does not break a word, so it does not end a run; what
    // markup holds is not laid out.
    if (page.substr(at, 4) == "<!--") {
      const size_t end = page.find("-->", at + 4);
      at = end == std::string_view::npos ? page.size() : end + 2;
      continue;
    }
    const size_t end = page.find('>', at);
    if (end == std::string_view::npos)
      break;
    const std::string_view tag = page.substr(at + 1, end - at - 1);
    at = end;
    const bool closing = !tag.empty() && tag.front() == '/';
    const std::string_view rest = tag.substr(closing ? 1 : 0);
    const std::string_view name =
        rest.substr(0, size_t(std::find_if_not(rest.begin(), rest.end(), IsNameChar) - rest.begin()));
    if (name.empty())
      continue;
    if (BreaksWords(name))
      run = 0;
    const bool table = plat::EqualNoCase(name, "table"), list = IsOneOf(name, {"ul", "ol"});
    if (closing) {
      if (Nests(name) && depth > 0)
        --depth;
      if (table && tables > 0)
        --tables;
      if (list && lists.size() > 1)
        lists.pop_back();
      continue;
    }
    ++shape.elements;
    const bool empty = tag.back() == '/';
    if (Nests(name) && !empty)
      shape.deepestNesting = std::max(shape.deepestNesting, ++depth);
    if (table && !empty)
      shape.deepestTables = std::max(shape.deepestTables, ++tables);
    if (list && !empty)
      lists.push_back(0);
    if (plat::EqualNoCase(name, "li"))
      shape.longestList = std::max(shape.longestList, ++lists.back());
    if (IsOneOf(name, {"td", "th"}))
      shape.spannedColumns += NumberAttribute(rest, "colspan") - 1;
    // A style sheet's or a script's text is not laid out; what ends it is
    // taken to come at the first end tag, which may count more as text
    // than the toolkit lays out, never less.
    if (IsOneOf(name, {"style", "script"}) && !empty) {
      const size_t close = page.find("</", end);
      const size_t stop = close == std::string_view::npos ? page.size() : close;
      if (plat::EqualNoCase(name, "style"))
        shape.styleRules += StyleRules(page.substr(end + 1, stop - end - 1));
      at = stop - 1;
    }
  }
  return shape;
}

std::optional<std::string> WhyShownAsText(const PageShape &shape) {
  if (shape.longestWord > kLongestWordLaidOut)
    return FormatMessage<kMsgHelpShownAsText>(unsigned(kLongestWordLaidOut));
  if (shape.size > kLargestPageLaidOut)
    return FormatMessage<kMsgHelpPageTooLarge>(unsigned(kLargestPageKb));
  if (shape.deepestNesting > kDeepestNesting)
    return FormatMessage<kMsgHelpNestedTooDeep>(unsigned(kDeepestNesting));
  if (shape.deepestTables > kDeepestTables)
    return FormatMessage<kMsgHelpTablesTooDeep>(unsigned(kDeepestTables));
  if (shape.longestList > kLongestList)
    return FormatMessage<kMsgHelpListTooLong>(unsigned(kLongestList));
  if (shape.spannedColumns > kMostSpannedColumns)
    return FormatMessage<kMsgHelpSpansTooWide>(unsigned(kMostSpannedColumns));
  if (uint64_t(shape.styleRules) * shape.elements > kMostStyleMatches)
    return FormatMessage<kMsgHelpTooManyStyles>(unsigned(shape.styleRules), unsigned(shape.elements));
  return std::nullopt;
}

} // namespace tsw
