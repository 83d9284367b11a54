/*
 * Formats the address and file-name texts that the map rows share.
 */
#include "compcore/cc_rom/map_text.h"

#include <fmt/compile.h>
#include <fmt/format.h>

namespace tsw {
namespace {

constexpr size_t kSourceNameWidth = 31;
constexpr std::string_view kDirectorySeparators = "\\/";

} // namespace


std::string MapAddressText(ADDR24 address, uint16_t windowStart) {
  // Root addresses print only their logical part behind three blanks, seven characters wide like
  // "ss:llll".
  if (address.logical < windowStart)
    return fmt::format(FMT_COMPILE("   {:04x}"), address.logical);
  return fmt::format(FMT_COMPILE("{:02x}:{:04x}"), address.segment, address.logical);
}

std::string MapSourceNameText(std::string_view fileName) {
  if (fileName.size() <= kSourceNameWidth)
    return std::string(fileName);
  std::string_view tail = fileName.substr(fileName.size() - kSourceNameWidth);
  // A long name keeps its last 31 characters, cut further at their last separator, which stays:
  // from a tail ending in "/dir/file.c", only "/file.c" is kept.
  size_t separator = tail.find_last_of(kDirectorySeparators);
  if (separator != std::string_view::npos)
    tail = tail.substr(separator);
  return std::string(tail);
}

} // namespace tsw
