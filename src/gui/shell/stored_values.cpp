/*
 * Reads settings through the profile document and takes a value only when it parses or fits its
 * bounds. Number, Numbers and Text all read through Stored, so an absent key gives none and no
 * note. A value that is present but refused gives none and is recorded by NoteNotTaken as one
 * shortened "[section] key=value" line.
 */
#include "gui/shell/stored_values.h"

#include "platform/number_text.h"
#include "platform/profile.h"

namespace tsw {
namespace {

// A value too long to show whole is shown by its start.
constexpr size_t kShownValueLength = 40;

} // namespace

std::optional<int64_t> StoredValues::Number(std::string_view section, std::string_view key, ValueRange range) {
  std::optional<std::string> text = Stored(section, key);
  if (!text)
    return std::nullopt;
  std::optional<int64_t> value = plat::ParseWholeNumber(*text, range.low, range.high);
  if (!value)
    NoteNotTaken(section, key, *text);
  return value;
}

std::optional<std::vector<int64_t>> StoredValues::Numbers(std::string_view section, std::string_view key,
                                                          std::initializer_list<ValueRange> ranges) {
  std::optional<std::string> text = Stored(section, key);
  if (!text)
    return std::nullopt;
  std::vector<int64_t> values;
  std::string_view rest = *text;
  for (const ValueRange &range : ranges) {
    // The last range gets the rest of the text, commas included, so any extra field is left for
    // that range's parse to refuse.
    const bool last = values.size() + 1 == ranges.size();
    const size_t comma = last ? std::string_view::npos : rest.find(',');
    std::optional<int64_t> value = plat::ParseWholeNumber(rest.substr(0, comma), range.low, range.high);
    // A comma missing before the last range means too few fields. The whole value is then refused
    // and noted once, even if this field parsed.
    if (!value || (!last && comma == std::string_view::npos)) {
      NoteNotTaken(section, key, *text);
      return std::nullopt;
    }
    values.push_back(*value);
    if (!last)
      rest.remove_prefix(comma + 1);
  }
  return values;
}

std::optional<std::string> StoredValues::Text(std::string_view section, std::string_view key, size_t buffer) {
  std::optional<std::string> text = Stored(section, key);
  // The buffer counts a terminator: with a buffer of 40, a text of 39 characters is taken and one
  // of 40 is refused.
  if (text && text->size() >= buffer) {
    NoteNotTaken(section, key, *text);
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> StoredValues::Stored(std::string_view section, std::string_view key) const {
  return doc_.Get(section, key);
}

void StoredValues::NoteNotTaken(std::string_view section, std::string_view key, std::string_view stored) {
  // The note keeps the first kShownValueLength characters, and "..." marks that the stored value
  // ran longer.
  std::string shown(stored.substr(0, kShownValueLength));
  if (stored.size() > kShownValueLength)
    shown += "...";
  notTaken_.push_back("[" + std::string(section) + "] " + std::string(key) + "=" + shown);
}

} // namespace tsw
