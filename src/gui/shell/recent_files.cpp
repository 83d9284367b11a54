/*
 * Keeps the recent-file list as kSlotCount fixed record slots named by letters, plus an order text
 * holding the letters in use, most recent first. A position is an index into that text, and Slot
 * maps its letter to a record. UsableSlots clamps the limit to 0..kSlotCount, and Count, Get,
 * GetRecord, Find, Add and Remove see only that many positions. Load and Save move the limit, the
 * order text and each usable slot's record through the settings file. RecentMenuItems turns the
 * list into numbered File-menu entries.
 */
#include "gui/shell/recent_files.h"

#include "gui/shell/stored_values.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <fmt/format.h>

#include <algorithm>

namespace tsw {
namespace {

constexpr const char *kLimitKey = "Recent File List Limit";
constexpr const char *kOrderKey = "Recent File List";
// Room for every one of the kSlotCount letters plus one, passed to StoredValues::Text as the size
// of the order text.
constexpr size_t kOrderSize = 11;

// Each slot's record has a section of its own, e.g. 'C' gives "File C".
std::string SlotSection(char letter) { return std::string("File ") + letter; }

} // namespace

// A negative limit counts as 0 and one above kSlotCount as kSlotCount, e.g. a limit of 12 gives 10
// usable slots.
size_t RecentFiles::UsableSlots() const { return static_cast<size_t>(std::clamp<int>(limit_, 0, kSlotCount)); }

uint16_t RecentFiles::Count() const { return static_cast<uint16_t>(std::min(order_.size(), UsableSlots())); }

std::string RecentFiles::Get(size_t position) const {
  return position < Count() ? Slot(order_[position]).path : std::string();
}

RecentFileRecord *RecentFiles::GetRecord(size_t position) {
  return position < Count() ? &Slot(order_[position]) : nullptr;
}

std::optional<uint16_t> RecentFiles::Find(std::string_view path) const {
  // Walks from the last position down, so when two slots hold the same path, as a loaded file may,
  // the less recent position is returned.
  for (size_t i = Count(); i-- > 0;)
    if (plat::EqualNoCase(Slot(order_[i]).path, path))
      return static_cast<uint16_t>(i);
  return std::nullopt;
}

std::optional<uint16_t> RecentFiles::Add(std::string_view path) {
  size_t usable = UsableSlots();
  if (usable == 0)
    return std::nullopt;
  // A path already listed keeps its place and its record; the order text is not touched.
  for (size_t i = 0; i < Count(); ++i)
    if (plat::EqualNoCase(Slot(order_[i]).path, path))
      return static_cast<uint16_t>(i);

  // Takes the first letter from 'A' that is not in the order text, e.g. with 3 usable slots and
  // order "AB", 'C' is free.
  char letter = 0;
  for (char c = 'A'; c < char('A' + usable) && !letter; ++c)
    if (order_.find(c) == std::string::npos)
      letter = c;
  if (!letter) // every slot in use: the least recent gives way
    letter = order_[usable - 1];
  // The chosen letter is taken out wherever it stood, put in front, and the text is cut to the
  // usable count. E.g. with 3 usable slots, order "CAB" and no letter free, the last letter 'B' is
  // reused, giving "BCA".
  order_.erase(std::remove(order_.begin(), order_.end(), letter), order_.end());
  order_.insert(order_.begin(), letter);
  if (order_.size() > usable)
    order_.resize(usable);
  // Cut so the path fits kPathSize with a terminating zero, i.e. at most 259 characters.
  Slot(letter).path = std::string(path.substr(0, RecentFileRecord::kPathSize - 1));
  return 0;
}

void RecentFiles::Remove(size_t position) {
  // Only the letter leaves the order text; the slot's record stays until Add reuses that letter.
  if (position < Count())
    order_.erase(position, 1);
}

void RecentFiles::Reset() {
  slots_ = {};
  order_.clear();
  limit_ = kDefaultLimit;
}

void RecentFiles::Load(StoredValues &stored, std::string_view mainSection) {
  // At most every slot is usable, and none below 0.
  if (std::optional<int64_t> limit = stored.Number(mainSection, kLimitKey, ValueRange::Of<int16_t>()))
    limit_ = static_cast<int16_t>(std::min<int64_t>(*limit, kSlotCount));

  // Only letters of usable slots, each once, stay: a damaged order text
  // must not name a slot twice or one outside the list.
  order_.clear();
  // Filtered after the limit is read, because UsableSlots decides which letters count. E.g. limit
  // 3 and a stored "CADA" keep "CA": 'D' lies outside the usable slots and the second 'A' is a
  // repeat.
  std::string order = stored.Text(mainSection, kOrderKey, kOrderSize).value_or("");
  for (char c : order)
    if (c >= 'A' && c < char('A' + UsableSlots()) && order_.find(c) == std::string::npos)
      order_ += c;

  constexpr ValueRange kEdge = ValueRange::Of<int32_t>(), kWord = ValueRange::Of<uint16_t>();
  // Only usable slots are read. Each is cleared first, so a slot with nothing in the file comes
  // back empty.
  for (char letter = 'A'; letter < char('A' + UsableSlots()); ++letter) {
    std::string section = SlotSection(letter);
    RecentFileRecord &record = Slot(letter);
    record = RecentFileRecord{};
    record.path = stored.Text(section, "Path", RecentFileRecord::kPathSize).value_or("");
    // The five values are taken only as a whole, with zoomed limited to 0 or 1; otherwise the
    // record keeps the zero placement it was cleared to.
    if (std::optional<std::vector<int64_t>> window =
            stored.Numbers(section, "Window", {kEdge, kEdge, kEdge, kEdge, {0, 1}})) {
      record.x = int32_t((*window)[0]), record.y = int32_t((*window)[1]);
      record.width = int32_t((*window)[2]), record.height = int32_t((*window)[3]);
      record.zoomed = uint16_t((*window)[4]);
    }
    // A missing or out-of-range top row becomes 0.
    record.topRow = uint16_t(stored.Number(section, "Top Row", kWord).value_or(0));
    if (std::optional<std::vector<int64_t>> caret = stored.Numbers(section, "Cursor", {kWord, kWord})) {
      record.caretLine = uint16_t((*caret)[0]);
      record.caretColumn = uint16_t((*caret)[1]);
    }
  }
}

void RecentFiles::Save(plat::ProfileDocument &doc, std::string_view mainSection) const {
  // Writes the records of usable slots only, followed by the limit as held and the order text.
  for (char letter = 'A'; letter < char('A' + UsableSlots()); ++letter) {
    std::string section = SlotSection(letter);
    const RecentFileRecord &r = Slot(letter);
    doc.Set(section, "Path", r.path);
    doc.Set(section, "Window", fmt::format("{},{},{},{},{}", r.x, r.y, r.width, r.height, r.zoomed));
    doc.Set(section, "Top Row", std::to_string(r.topRow));
    doc.Set(section, "Cursor", fmt::format("{},{}", r.caretLine, r.caretColumn));
  }
  doc.Set(mainSection, kLimitKey, std::to_string(limit_));
  doc.Set(mainSection, kOrderKey, order_);
}

std::vector<RecentMenuItem> RecentMenuItems(uint16_t count, const std::vector<std::string> &paths) {
  std::vector<RecentMenuItem> items;
  // At most kMenuItemCount entries, and never more than the count or the paths given, e.g. a count
  // of 12 with 12 paths shows 9.
  size_t shown = std::min({size_t(count), paths.size(), RecentFiles::kMenuItemCount});
  for (size_t i = 0; i < shown; ++i) {
    // Mnemonic digits run from 1 to 9, e.g. position 0 gives "&1 ".
    std::string text = "&" + std::to_string((i + 1) % 10) + " ";
    // E.g. a path "a&b.c" becomes the text "&1 a&&b.c".
    for (char c : paths[i]) {
      text += c;
      if (c == '&')
        text += '&';
    }
    // Command ids follow positions, e.g. position 3 gets kFirstCommand + 3 = 13.
    items.push_back({RecentFiles::kFirstCommand + static_cast<uint32_t>(i), text});
  }
  return items;
}

std::vector<RecentMenuItem> RecentMenuItems(const RecentFiles &recent) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < recent.Count(); ++i)
    paths.push_back(recent.Get(i));
  return RecentMenuItems(recent.Count(), paths);
}

} // namespace tsw
