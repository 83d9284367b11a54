#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Profile (ini) files with the semantics stored settings rely on: sections
// and keys match without regard to case, comments, unknown keys and lines
// that do not parse survive a rewrite, and a rewrite replaces the file whole
// or not at all.
namespace tsw::plat {

// One profile file read once, changed in memory and written once. Saving
// reads the file again and sets only the keys changed here over it, so keys
// another writer added meanwhile stay. Reading, each look-up and each change
// take time in proportion to the text they touch, never to the whole file.
class ProfileDocument {
public:
  // Reads `path`; a missing or refused file gives an empty document.
  explicit ProfileDocument(std::string path);
  ProfileDocument(const ProfileDocument &) = delete;
  ProfileDocument &operator=(const ProfileDocument &) = delete;

  const std::string &Path() const { return path_; }
  // Something stands at the path that was not read: no regular file of a
  // sane size, or one that cannot be read. Such a file is never replaced.
  bool Refused() const { return refused_; }
  // The value of the first `key` in a section named `section`.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // A value with an outer blank or quote is stored quoted so it reads back
  // as it was; a line end cuts the value, since it would end the entry.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  void Remove(std::string_view section, std::string_view key);
  void RemoveSection(std::string_view section);
  bool HasChanges() const { return !changes_.empty(); }

  // False when the file could not be replaced (it is then as it was); a file
  // without write permission is never replaced.
  bool Save();
  std::string Text() const;

private:
  static constexpr uint32_t kNoLine = UINT32_MAX;
  enum class Kind : uint8_t { kOther, kSection, kEntry };
  // A line's text is a view into the file's text or into a text made here;
  // the lines stand in the order they are made, linked in the file's order.
  struct Line {
    std::string_view raw;
    uint32_t prev = kNoLine, next = kNoLine;
    mutable uint32_t nextSame = kNoLine; // the next entry of its key in a section of its name
    Kind kind = Kind::kOther;
  };
  struct Parsed {
    Kind kind = Kind::kOther;
    std::string_view name; // the section or key name
    std::string_view value;
    bool blank = false;
  };
  // Every section of one name, which read and write as one. Its keys are
  // looked up once something asks for one of them.
  struct Section {
    std::vector<uint32_t> headers;
    uint32_t lastFilled = kNoLine; // where a new key goes: its last line that is not blank
    bool indexed = false;
  };
  struct EntryKey {
    uint32_t section;
    std::string_view name;
  };
  struct EntryKeyHash {
    size_t operator()(const EntryKey &key) const;
  };
  struct EntryKeyEqual {
    bool operator()(const EntryKey &a, const EntryKey &b) const;
  };
  struct NameHash {
    size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // The first and last entries of a key, chained through `nextSame`.
  struct Entries {
    uint32_t first, last;
  };
  struct Change {
    std::string section, key; // an empty key with no value drops the section
    std::optional<std::string> value;
  };

  static Parsed ParseLine(std::string_view raw);
  void Parse(std::string text);
  void Apply(const Change &change);
  std::string_view Keep(std::string text);
  std::optional<uint32_t> FindSection(std::string_view name) const;
  // The section's keys, indexed on first use.
  void Index(uint32_t section) const;
  uint32_t Link(Line line, uint32_t after);
  void Unlink(uint32_t index);
  void NoteEntry(uint32_t section, uint32_t index, std::string_view name) const;
  void DropSection(uint32_t section);
  void RemoveEntry(uint32_t section, std::string_view key);
  void SetEntry(std::string_view sectionName, std::string_view key, std::string_view value);

  std::string path_;
  bool refused_ = false;
  std::string text_;
  std::deque<std::string> made_;
  std::vector<Line> lines_;
  uint32_t head_ = kNoLine, tail_ = kNoLine;
  mutable std::vector<Section> sections_;
  std::unordered_map<std::string_view, uint32_t, NameHash, NameEqual> sectionIds_;
  mutable std::unordered_map<EntryKey, Entries, EntryKeyHash, EntryKeyEqual> entries_;
  std::vector<Change> changes_;
};

// Copies the value (or `def` when absent) into `buf`, cut to `size` - 1
// characters, and gives the number of characters copied.
uint32_t GetPrivateProfileString(const char *section, const char *key, const char *def, char *buf, uint32_t size,
                                 const std::string &file);
std::string GetProfileString(const char *section, const char *key, const char *def, const std::string &file);

// Sets `key` in `section`; a null `value` deletes the key, a null `key` the
// whole section. False when the file could not be written; it is then as
// it was before.
bool WritePrivateProfileString(const char *section, const char *key, const char *value, const std::string &file);

} // namespace tsw::plat
