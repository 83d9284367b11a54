/*
 * Reads an ini file into one text and splits it into lines held as views, linked in file order.
 * Sections whose names match without case share one Section record, and their keys are indexed
 * only when first asked for. Each change is applied at once and also recorded. Save then reads the
 * file again, parses it anew, replays every recorded change on it and writes the result
 * atomically. Text() walks the links to rebuild the file.
 */
#include "platform/profile.h"

#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/readfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tsw::plat {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Only a matching pair is stripped: "'a b'" gives "a b", while "\"x'" stays as it is.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// Quoting makes Trim and Unquote give the value back when it is read. " a" is stored as "\" a\"",
// and "\"x\"" is stored as "\"\"x\"\"", which loses only its outer pair on reading.
bool NeedsQuotes(std::string_view value) {
  if (value.empty())
    return false;
  auto outer = [](char c) { return IsQuote(c) || std::isspace(static_cast<unsigned char>(c)); };
  return outer(value.front()) || outer(value.back());
}

std::string EntryLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  if (NeedsQuotes(value)) {
    line += '"';
    line += value;
    line += '"';
  } else {
    line += value;
  }
  return line;
}

// A name not found on disk keeps the spelling given, so a new file is made under that name.
std::string ResolveOrKeep(const std::string &file) { return ResolvePath(file).value_or(file); }

// Far more than any profile a person or this program writes.
constexpr size_t kLargestProfile = size_t(16) << 20;

// The file's text: empty when there is no such file, none when what stands
// there was refused (no regular file of a sane size, or not readable).
std::optional<std::string> ReadWhole(const std::string &path) {
  // A missing file reads as empty text, while any other fault gives none, which Save takes as
  // grounds to leave the file alone.
  FileText read = ReadWholeFile(path, kLargestProfile);
  if (!read.Read() && read.fault != ReadFault::kMissing)
    return std::nullopt;
  return std::move(read.text);
}

// A file whose owner took away every write permission is not ours to
// replace, even when the directory would let us.
bool WriteProtected(const std::string &path) {
  struct stat st;
  // A path that cannot be stat'ed, such as a missing file, counts as not protected.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

ProfileDocument::ProfileDocument(std::string path) : path_(ResolveOrKeep(path)) {
  // An unreadable file is parsed as empty text, so the document starts empty but refused.
  std::optional<std::string> text = ReadWhole(path_);
  refused_ = !text;
  Parse(std::move(text).value_or(std::string()));
}

size_t ProfileDocument::NameHash::operator()(std::string_view name) const {
  // FNV-1a over the upper-case letters, as EqualNoCase compares them.
  size_t hash = 14695981039346656037ull;
  for (char c : name)
    hash = (hash ^ size_t(std::toupper(static_cast<unsigned char>(c)))) * 1099511628211ull;
  return hash;
}

bool ProfileDocument::NameEqual::operator()(std::string_view a, std::string_view b) const { return EqualNoCase(a, b); }

size_t ProfileDocument::EntryKeyHash::operator()(const EntryKey &key) const {
  // The key's name is hashed without regard to case, to agree with EntryKeyEqual, and the section
  // number is mixed in.
  return NameHash()(key.name) ^ (size_t(key.section) * 0x9E3779B97F4A7C15ull);
}

bool ProfileDocument::EntryKeyEqual::operator()(const EntryKey &a, const EntryKey &b) const {
  return a.section == b.section && EqualNoCase(a.name, b.name);
}

// made_ is a deque because adding at its end moves no element, so views into earlier made texts,
// including short ones kept inside the string, stay valid. Parse is what clears it.
std::string_view ProfileDocument::Keep(std::string text) { return made_.emplace_back(std::move(text)); }

std::optional<uint32_t> ProfileDocument::FindSection(std::string_view name) const {
  auto it = sectionIds_.find(name);
  return it == sectionIds_.end() ? std::nullopt : std::optional<uint32_t>(it->second);
}

// Puts `line` after the line `after`, or at the end for kNoLine.
uint32_t ProfileDocument::Link(Line line, uint32_t after) {
  // The line is taken by value and neighbours are reached by index, because push_back may
  // reallocate lines_. In an empty document both prev and next end up as kNoLine, and the new line
  // becomes both head and tail.
  const auto index = uint32_t(lines_.size());
  if (after == kNoLine)
    after = tail_;
  line.prev = after;
  line.next = after == kNoLine ? head_ : lines_[after].next;
  lines_.push_back(line);
  (line.prev == kNoLine ? head_ : lines_[line.prev].next) = index;
  (line.next == kNoLine ? tail_ : lines_[line.next].prev) = index;
  return index;
}

void ProfileDocument::Unlink(uint32_t index) {
  // The unlinked line stays in lines_ with its own prev and next intact, and DropSection and
  // RemoveEntry keep walking through them.
  const Line &line = lines_[index];
  (line.prev == kNoLine ? head_ : lines_[line.prev].next) = line.next;
  (line.next == kNoLine ? tail_ : lines_[line.next].prev) = line.prev;
}

// An entry after those of its key already seen: only the first one counts.
void ProfileDocument::NoteEntry(uint32_t section, uint32_t index, std::string_view name) const {
  // It is const because entries_ and nextSame are mutable, which lets the const Index fill them.
  // For example, k=1 then k=2 gives first 1 and last 2, chained through nextSame.
  auto [it, added] = entries_.try_emplace(EntryKey{section, name}, Entries{index, index});
  if (!added) {
    lines_[it->second.last].nextSame = index;
    it->second.last = index;
  }
}

void ProfileDocument::Index(uint32_t section) const {
  // Only the lines from each header of this name up to the next header are visited, so a look-up
  // costs the text of one section. Key names are views into lines held in text_ or made_.
  Section &s = sections_[section];
  if (s.indexed)
    return;
  s.indexed = true;
  for (uint32_t header : s.headers)
    for (uint32_t i = lines_[header].next; i != kNoLine && lines_[i].kind != Kind::kSection; i = lines_[i].next)
      if (lines_[i].kind == Kind::kEntry)
        NoteEntry(section, i, ParseLine(lines_[i].raw).name);
}

ProfileDocument::Parsed ProfileDocument::ParseLine(std::string_view raw) {
  Parsed line;
  // For example, "[ A ]" gives section "A", while "[A" with no ']' is kOther. A ';' line or one
  // without '=' is kOther too, and " k = 'v' " gives key "k" and value "v".
  std::string_view t = Trim(raw);
  line.blank = t.empty();
  if (!t.empty() && t.front() == '[') {
    size_t close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = Kind::kSection;
      line.name = Trim(t.substr(1, close - 1));
    }
  } else if (!t.empty() && t.front() != ';') {
    size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
      line.kind = Kind::kEntry;
      line.name = Trim(t.substr(0, eq));
      line.value = Unquote(Trim(t.substr(eq + 1)));
    }
  }
  return line;
}

// Every line is a view into text_, which must not change until the next Parse.
void ProfileDocument::Parse(std::string text) {
  text_ = std::move(text);
  made_.clear();
  lines_.clear();
  lines_.reserve(size_t(std::count(text_.begin(), text_.end(), '\n')) + 1);
  head_ = tail_ = kNoLine;
  sections_.clear();
  sectionIds_.clear();
  entries_.clear();
  std::optional<uint32_t> section; // lines before the first section belong to none
  std::string_view rest = text_;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view raw = rest.substr(0, end);
    // A last line without '\n' is still taken, while a final '\n' makes no empty line. Since
    // Text() adds '\n' after each line, "a\nb" is written back as "a\nb\n".
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!raw.empty() && raw.back() == '\r')
      raw.remove_suffix(1);

    // The lines come in the file's order: each links to its neighbours.
    const Parsed parsed = ParseLine(raw);
    const auto index = uint32_t(lines_.size());
    lines_.push_back(Line{raw, index == 0 ? kNoLine : index - 1, kNoLine, kNoLine, parsed.kind});
    if (index > 0)
      lines_[index - 1].next = index;
    if (parsed.kind == Kind::kSection) {
      // A name already seen without regard to case returns its id: "[Main]" and then "[MAIN]"
      // share one record. Only a newly added id equals sections_.size().
      section = sectionIds_.try_emplace(parsed.name, uint32_t(sections_.size())).first->second;
      if (*section == sections_.size())
        sections_.emplace_back();
      sections_[*section].headers.push_back(index);
      sections_[*section].lastFilled = index;
    } else if (section && !parsed.blank) {
      // Comments and unparsed lines also move lastFilled; only blank lines do not.
      sections_[*section].lastFilled = index;
    }
  }
  if (!lines_.empty()) {
    head_ = 0;
    tail_ = uint32_t(lines_.size() - 1);
  }
}

std::optional<std::string> ProfileDocument::Get(std::string_view section, std::string_view key) const {
  std::optional<uint32_t> id = FindSection(section);
  if (!id)
    return std::nullopt;
  Index(*id);
  // Headers are visited in file order, so the first match found is the first entry of the key in
  // the file.
  auto it = entries_.find(EntryKey{*id, key});
  if (it == entries_.end())
    return std::nullopt;
  return std::string(ParseLine(lines_[it->second.first].raw).value);
}

void ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // The change is recorded so Save can replay it on the file as it then stands.
  changes_.push_back({std::string(section), std::string(key), std::string(value)});
  Apply(changes_.back());
}

void ProfileDocument::Remove(std::string_view section, std::string_view key) {
  // An empty key is ignored here, because a Change with an empty key and no value drops the whole
  // section.
  if (key.empty())
    return;
  changes_.push_back({std::string(section), std::string(key), std::nullopt});
  Apply(changes_.back());
}

void ProfileDocument::RemoveSection(std::string_view section) {
  changes_.push_back({std::string(section), std::string(), std::nullopt});
  Apply(changes_.back());
}

void ProfileDocument::Apply(const Change &change) {
  if (change.value) {
    // The value is cut at its first CR or LF: "a\nb" stores "a".
    SetEntry(change.section, change.key,
             std::string_view(*change.value).substr(0, change.value->find_first_of("\r\n")));
    return;
  }
  std::optional<uint32_t> section = FindSection(change.section);
  if (!section)
    return;
  if (change.key.empty())
    DropSection(*section);
  else
    RemoveEntry(*section, change.key);
}

// Every section of the name goes, with every line up to the next section.
void ProfileDocument::DropSection(uint32_t section) {
  // Stepping on through next after Unlink works only because Unlink leaves the line's links as
  // they were. Entries exist only if the section was indexed. The id stays in sectionIds_, and its
  // emptied record makes a later Set write a new header.
  for (uint32_t header : sections_[section].headers) {
    Unlink(header);
    for (uint32_t i = lines_[header].next; i != kNoLine && lines_[i].kind != Kind::kSection; i = lines_[i].next) {
      Unlink(i);
      if (sections_[section].indexed && lines_[i].kind == Kind::kEntry)
        entries_.erase(EntryKey{section, ParseLine(lines_[i].raw).name});
    }
  }
  sections_[section] = Section{};
}

void ProfileDocument::RemoveEntry(uint32_t section, std::string_view key) {
  Index(section);
  auto it = entries_.find(EntryKey{section, key});
  if (it == entries_.end())
    return;
  // Only the first entry of the key goes, so the next duplicate takes its place: with k=1 and k=2,
  // a removal makes Get give 2.
  const uint32_t index = it->second.first;
  Unlink(index);
  if (lines_[index].nextSame == kNoLine)
    entries_.erase(it);
  else
    it->second.first = lines_[index].nextSame;
  // New keys go after the section's last line that is not blank.
  uint32_t &lastFilled = sections_[section].lastFilled;
  if (lastFilled == index) {
    lastFilled = lines_[index].prev;
    // Steps back over blank lines and stops at the header at the latest.
    while (lines_[lastFilled].kind != Kind::kSection && Trim(lines_[lastFilled].raw).empty())
      lastFilled = lines_[lastFilled].prev;
  }
}

void ProfileDocument::SetEntry(std::string_view sectionName, std::string_view key, std::string_view value) {
  std::optional<uint32_t> section = FindSection(sectionName);
  if (section) {
    Index(*section);
    if (auto it = entries_.find(EntryKey{*section, key}); it != entries_.end()) {
      // For example, setting "COLOR" over "Color=red" writes "Color=blue".
      Line &line = lines_[it->second.first]; // the stored spelling of the key stays
      line.raw = Keep(EntryLine(ParseLine(line.raw).name, value));
      return;
    }
  }
  if (!section || sections_[*section].headers.empty()) {
    // The new header goes at the end of the file. Its id's name is a view into the kept header
    // text between the brackets, so it stays valid.
    const std::string_view header = Keep("[" + std::string(sectionName) + "]");
    const uint32_t index = Link(Line{header, kNoLine, kNoLine, kNoLine, Kind::kSection}, kNoLine);
    if (!section) {
      section = uint32_t(sections_.size());
      sections_.emplace_back();
      sectionIds_.emplace(header.substr(1, sectionName.size()), *section);
    }
    sections_[*section].headers.push_back(index);
    sections_[*section].lastFilled = index;
    sections_[*section].indexed = true;
  }
  const std::string_view entry = Keep(EntryLine(key, value));
  // Each new key follows the last filled line, and lastFilled then moves to it, so keys added in
  // turn keep their order.
  const uint32_t index = Link(Line{entry, kNoLine, kNoLine, kNoLine, Kind::kEntry}, sections_[*section].lastFilled);
  sections_[*section].lastFilled = index;
  // The entry line begins with the key itself, so the name is a view into the kept line.
  NoteEntry(*section, index, entry.substr(0, key.size()));
}

std::string ProfileDocument::Text() const {
  std::string text;
  text.reserve(text_.size() + 1);
  for (uint32_t i = head_; i != kNoLine; i = lines_[i].next) {
    text += lines_[i].raw;
    text += '\n';
  }
  return text;
}

bool ProfileDocument::Save() {
  // A file that cannot be read again is refused here, so a refused document is never saved.
  if (WriteProtected(path_))
    return false;
  // What could not be read is not replaced: it may be no settings at all.
  std::optional<std::string> text = ReadWhole(path_);
  if (!text)
    return false;
  Parse(std::move(*text));
  for (const Change &change : changes_)
    Apply(change);
  if (!WriteFileAtomically(path_, Text()))
    return false;
  // Changes are cleared only after a successful write, so a retry replays all of them.
  changes_.clear();
  return true;
}

uint32_t GetPrivateProfileString(const char *section, const char *key, const char *def, char *buf, uint32_t size,
                                 const std::string &file) {
  if (!buf || size == 0)
    return 0;
  std::string value = GetProfileString(section, key, def, file);
  // For example, a value of "abcdef" with size 4 copies "abc", ends it with a null, and gives 3.
  uint32_t n = static_cast<uint32_t>(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return n;
}

std::string GetProfileString(const char *section, const char *key, const char *def, const std::string &file) {
  // Each call reads the file anew. A null section or key gives def, and a null def gives an empty
  // text.
  if (section && key)
    if (std::optional<std::string> value = ProfileDocument(file).Get(section, key))
      return *value;
  return def ? def : "";
}

bool WritePrivateProfileString(const char *section, const char *key, const char *value, const std::string &file) {
  // A null section fails without reading or writing the file.
  if (!section)
    return false;
  ProfileDocument doc(file);
  if (!key)
    doc.RemoveSection(section);
  else if (value)
    doc.Set(section, key, value);
  else
    doc.Remove(section, key);
  return doc.Save();
}

} // namespace tsw::plat
