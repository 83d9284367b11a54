/*
 * Keeps, for every compiled statement, the source range it covers and the address of its code, and
 * looks either one up from the other. StartStatementPositions opens a run, each
 * RecordStatementPosition ends the previous statement's range at the new position, and
 * FlushStatementPosition ends the last. Those entries stay pending until the statement snapshot
 * either commits them into the indexes or discards them and rolls the recorder back to its last
 * commit. WriteBrkFile prints the committed entries.
 */
#include "compcore/cc_rom/brk_table.h"

#include "compcore/cc_gen/code_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

namespace tsw {

namespace {

// The text is written in blocks of about this size.
constexpr size_t kBrkWriteBlock = 1 << 16;

// (line, column) is where the statement was reported; the start and end bound the range it covers,
// both ends inclusive.
struct ZBrkptInfo {
  uint16_t line, column;
  uint16_t startLine, startColumn;
  uint16_t endLine, endColumn;
  uint32_t file; // into BrkptModule::files
  ADDR24 address;
};

// The live recorder: the statement last reported, the line before it, and the latest address of
// each memory kind; reports counts the reports since the last start.
struct RecorderState {
  std::string file;
  uint32_t fileIndex = 0;
  uint16_t line = 0, column = 0, previousLine = 0;
  ADDR24 rootSlot{}, xmemSlot{}, last{};
  uint32_t reports = 0;
};

bool StartsBefore(const ZBrkptInfo *a, const ZBrkptInfo *b) {
  return a->startLine != b->startLine ? a->startLine < b->startLine : a->startColumn < b->startColumn;
}

// Range (4,7)-(6,0) holds (5,80) but not (4,6) or (6,1).
bool Contains(const ZBrkptInfo &e, uint16_t line, uint16_t column) {
  auto before = [](uint16_t l1, uint16_t c1, uint16_t l2, uint16_t c2) { return l1 < l2 || (l1 == l2 && c1 < c2); };
  return !before(line, column, e.startLine, e.startColumn) && !before(e.endLine, e.endColumn, line, column);
}

struct AddressEntry {
  uint32_t address;
  const ZBrkptInfo *entry;
};

// Every statement of a compile has an entry: they are kept by value, their
// files by number, so that an entry costs no allocation of its own.
struct BrkptModule {
  std::deque<ZBrkptInfo> entries; // committed, in creation order; a deque keeps them in place
  std::vector<std::string> files;
  std::map<std::string, uint32_t, std::less<>> fileNumbers;
  // Per file number, the committed entries ordered by where their range
  // starts.
  std::vector<std::vector<const ZBrkptInfo *>> bySource;
  // By address, in creation order among equal addresses: sorted when
  // first looked up after a change.
  std::vector<AddressEntry> byAddress;
  bool byAddressSorted = true;
  std::vector<ZBrkptInfo> pending;
  // A discard restores state from committed, which is the recorder as it stood at the last commit.
  RecorderState state, committed;
};

BrkptModule &State() {
  static BrkptModule m;
  return m;
}

// files and bySource grow together, so bySource[number] exists for every number handed out; a name
// already known keeps its number.
uint32_t FileNumber(const std::string &file) {
  BrkptModule &m = State();
  auto [at, added] = m.fileNumbers.try_emplace(file, uint32_t(m.files.size()));
  if (added) {
    m.files.push_back(file);
    m.bySource.emplace_back();
  }
  return at->second;
}

void SetFile(RecorderState &s, const std::string &file) {
  s.file = file;
  s.fileIndex = FileNumber(file);
}

// Each address goes to the slot of its memory kind, so SlotFor answers the latest address of the
// kind asked about.
void PutAddress(RecorderState &s, ADDR24 address) { (Addr24InWindow(address) ? s.xmemSlot : s.rootSlot) = address; }
ADDR24 SlotFor(const RecorderState &s, ADDR24 address) { return Addr24InWindow(address) ? s.xmemSlot : s.rootSlot; }

void AppendPending(uint16_t endLine, uint16_t endColumn, ADDR24 address) {
  RecorderState &s = State().state;
  ZBrkptInfo e;
  e.line = s.line;
  e.column = s.column;
  e.startLine = s.line;
  e.startColumn = s.line == s.previousLine ? s.column : 1;
  e.endLine = endLine;
  e.endColumn = endColumn;
  e.file = s.fileIndex;
  e.address = address;
  State().pending.push_back(e);
}

} // namespace

void ResetBrkptTable() { State() = BrkptModule(); }

void StartStatementPositions(const std::string &file, uint16_t line, uint16_t column, ADDR24 address) {
  RecorderState &s = State().state;
  SetFile(s, file);
  s.line = s.previousLine = line;
  s.column = column;
  PutAddress(s, address);
  s.reports = 0;
}

void RecordStatementPosition(const std::string &file, uint16_t line, uint16_t column, ADDR24 address) {
  RecorderState &s = State().state;
  ++s.reports;
  // Each report ends the statement before it. On the same line it ends one column short, so (5,3)
  // then (5,10) ends it at (5,9); on a later line it ends at column 0 of the new line. A change of
  // file appends nothing for the statement it leaves.
  if (!s.file.empty() && file == s.file)
    AppendPending(line, line == s.line ? uint16_t(column - 1) : uint16_t(0), SlotFor(s, s.last));
  else
    SetFile(s, file);
  s.last = address;
  // previousLine must take the old line before line is overwritten below.
  s.previousLine = s.line;
  s.column = column;
  PutAddress(s, address);
  s.line = line;
}

void FlushStatementPosition(uint16_t line, uint16_t column, ADDR24 address) {
  RecorderState &s = State().state;
  // The last range runs to `column` on the line after `line`; with no report since the start,
  // nothing is appended.
  if (s.reports > 0 && !s.file.empty())
    AppendPending(uint16_t(line + 1), column, SlotFor(s, address));
  s.reports = 0;
}

void CommitStatementPositions() {
  BrkptModule &m = State();
  for (const ZBrkptInfo &e : m.pending) {
    // A deque's emplace_back moves no earlier element, so the pointers held in bySource and
    // byAddress stay valid.
    const ZBrkptInfo *kept = &m.entries.emplace_back(e);
    std::vector<const ZBrkptInfo *> &list = m.bySource[e.file];
    // upper_bound puts an entry after those with the same start, which keeps commit order among
    // them.
    list.insert(std::upper_bound(list.begin(), list.end(), kept, StartsBefore), kept);
    m.byAddress.push_back({Addr24ToLong(e.address), kept});
    m.byAddressSorted = false;
  }
  m.pending.clear();
  m.committed = m.state;
}

void DiscardStatementPositions() {
  BrkptModule &m = State();
  m.pending.clear();
  m.state = m.committed;
}

bool FindSourceForAddress(ADDR24 address, uint16_t &line, uint8_t &column, std::string &file) {
  BrkptModule &m = State();
  if (!m.byAddressSorted) {
    // The sort is stable, so equal addresses keep their commit order and lower_bound finds the
    // earliest committed statement at that address.
    std::stable_sort(m.byAddress.begin(), m.byAddress.end(),
                     [](const AddressEntry &a, const AddressEntry &b) { return a.address < b.address; });
    m.byAddressSorted = true;
  }
  const uint32_t wanted = Addr24ToLong(address);
  auto it = std::lower_bound(m.byAddress.begin(), m.byAddress.end(), wanted,
                             [](const AddressEntry &a, uint32_t value) { return a.address < value; });
  if (it == m.byAddress.end() || it->address != wanted)
    return false;
  line = it->entry->line;
  column = uint8_t(it->entry->column);
  file = m.files[it->entry->file];
  return true;
}

ADDR24 FindAddressForSource(const std::string &file, uint16_t line, uint16_t column) {
  const BrkptModule &m = State();
  auto it = m.fileNumbers.find(file);
  if (it == m.fileNumbers.end())
    return {};
  // The list is in range-start order, so the answer is the containing statement that starts first.
  for (const ZBrkptInfo *e : m.bySource[it->second])
    if (Contains(*e, line, column))
      return e->address;
  return {};
}

ADDR24 FindStatementAfter(const std::string &file, uint16_t line, uint16_t column) {
  const BrkptModule &m = State();
  auto it = m.fileNumbers.find(file);
  if (it == m.fileNumbers.end())
    return {};
  auto place = [](const ZBrkptInfo &e) { return std::pair(e.line, e.column); };
  const ZBrkptInfo *next = nullptr;
  for (const ZBrkptInfo *e : m.bySource[it->second])
    if (place(*e) > std::pair(line, column) && (!next || place(*e) < place(*next)))
      next = e;
  return next ? next->address : ADDR24{};
}

uint32_t BrkptCount() { return uint32_t(State().entries.size()); }

namespace {

// Decimal digits of a line or column, and the hexadecimal address parts
// padded with blanks, as the file has always had them.
char *PutDecimal(char *out, uint16_t value) {
  const fmt::format_int digits(value);
  return std::copy_n(digits.data(), digits.size(), out);
}

char *PutBlankPaddedHex(char *out, uint32_t value, int width) {
  constexpr char kDigits[] = "0123456789abcdef";
  char digits[8];
  int count = 0;
  // Lower-case digits with blanks to the left: 0x3a at width 4 gives "  3a", and 0 gives "0";
  // eight digits hold any 32-bit value.
  do {
    digits[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int pad = count; pad < width; ++pad)
    *out++ = ' ';
  while (count > 0)
    *out++ = digits[--count];
  return out;
}

} // namespace

bool WriteBrkFile(std::FILE *file) {
  const BrkptModule &m = State();
  std::string text = fmt::format("a total of {} breakpoints\n", BrkptCount());
  // The files in the order of their names, each file's entries in order.
  for (const auto &[name, number] : m.fileNumbers)
    for (const ZBrkptInfo *e : m.bySource[number]) {
      // The longest line: the name, six numbers of five digits, the
      // punctuation and the address.
      constexpr size_t kMostBesidesName = 6 * 5 + 16 + 8;
      const size_t start = text.size();
      // The string is grown by an upper bound so the digits can go straight into it; the resize
      // after the newline trims it to what was written.
      text.resize(start + name.size() + kMostBesidesName);
      char *out = std::copy(name.begin(), name.end(), text.data() + start);
      const auto put = [&out](std::string_view punctuation, uint16_t value) {
        out = PutDecimal(std::copy(punctuation.begin(), punctuation.end(), out), value);
      };
      put("([", e->startLine);
      put(",", e->startColumn);
      put("],[", e->endLine);
      put(",", e->endColumn);
      put("]@[", e->line);
      put(",", e->column);
      out = std::copy_n("])->", 4, out);
      // Only an address inside the window shows its segment; any other prints "**" in its place.
      if (Addr24InWindow(e->address))
        out = PutBlankPaddedHex(out, e->address.segment, 2);
      else
        out = std::copy_n("**", 2, out);
      *out++ = ':';
      out = PutBlankPaddedHex(out, e->address.logical, 4);
      *out++ = '\n';
      text.resize(size_t(out - text.data()));
      if (text.size() >= kBrkWriteBlock) {
        std::fwrite(text.data(), 1, text.size(), file);
        text.clear();
      }
    }
  std::fwrite(text.data(), 1, text.size(), file);
  // Success needs both a clean flush and no error flag left by any of the writes.
  return std::fflush(file) == 0 && !std::ferror(file);
}

void RegisterBrkptCodeState() {
  // Commit and discard follow the statement snapshot; the third callback does nothing.
  RegisterCodeStateParticipant({CodeStateSide::kStatement, CommitStatementPositions, DiscardStatementPositions, [] {}});
}

} // namespace tsw
