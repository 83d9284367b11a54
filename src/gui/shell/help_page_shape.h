#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a help page's markup asks of the help window's layout, found in one
// pass over the page, and whether the window lays it out as a page at
// once. The toolkit's work grows faster than the page with the length of a
// word without a place to break it, the depth of nested elements, the depth
// of nested tables, the items of one list, the columns that cells span and
// the style rules matched against every element; and with the page itself,
// a block at a time, where its text alone costs a line at a time. A page
// beyond any of the bounds is shown as its text, with a note that says why.
namespace tsw {

struct PageShape {
  size_t size = 0;
  // Without white space, markup, style sheets and scripts left out.
  size_t longestWord = 0;
  size_t deepestNesting = 0;
  size_t deepestTables = 0;
  size_t longestList = 0;
  // The columns cells span beyond their own.
  size_t spannedColumns = 0;
  size_t elements = 0;
  // In the page's own style sheets; the browser adds those it loads.
  size_t styleRules = 0;
};

PageShape MeasurePage(std::string_view page);

// The rules of a style sheet, counted by their blocks.
size_t StyleRules(std::string_view sheet);

// Why a page of this shape is shown as its text: the note above it; nothing
// for a page the window lays out at once.
std::optional<std::string> WhyShownAsText(const PageShape &shape);

} // namespace tsw
