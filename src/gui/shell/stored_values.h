#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsw {

namespace plat {
class ProfileDocument;
}

// The values a setting may take.
struct ValueRange {
  int64_t low, high;
  template <class T> static constexpr ValueRange Of() {
    return {int64_t(std::numeric_limits<T>::min()), int64_t(std::numeric_limits<T>::max())};
  }
};

// The values of a settings file as the IDE takes them: a number only when
// the whole stored text is a whole number in its setting's range, a text
// only when it fits its buffer. What the file holds and is not taken is
// noted, so that the start can say which settings keep their defaults.
class StoredValues {
public:
  explicit StoredValues(const plat::ProfileDocument &doc) : doc_(doc) {}

  // None when absent or not taken.
  std::optional<int64_t> Number(std::string_view section, std::string_view key, ValueRange range);
  // Numbers separated by commas, one for each range.
  std::optional<std::vector<int64_t>> Numbers(std::string_view section, std::string_view key,
                                              std::initializer_list<ValueRange> ranges);
  // A text of at most `buffer` - 1 characters.
  std::optional<std::string> Text(std::string_view section, std::string_view key, size_t buffer);
  std::optional<std::string> Stored(std::string_view section, std::string_view key) const;
  void NoteNotTaken(std::string_view section, std::string_view key, std::string_view stored);

  // "[section] key=stored", in the order they were read.
  const std::vector<std::string> &NotTaken() const { return notTaken_; }

private:
  const plat::ProfileDocument &doc_;
  std::vector<std::string> notTaken_;
};

} // namespace tsw
