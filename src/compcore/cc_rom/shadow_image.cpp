/*
 * Keeps a copy of every byte the compile emits, by physical address, in 4 KB pages made on their
 * first write. Each byte has a bit telling an emitted zero from a byte never written. While a
 * code-state save point is open, ShadowWrite journals each byte's previous value and bit, so a
 * roll-back restores them newest first. ReadEmittedPhysical serves bytes from the shadow and asks
 * the board for runs that were never emitted. A BIOS compile's pages are kept, and each later
 * non-BIOS compile starts from a copy of them.
 */
#include "compcore/cc_rom/shadow_image.h"

#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/output_target.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

namespace tsw {

namespace {

constexpr uint32_t kShadowPage = 4096;

// One slot for each 4 KB page of the physical space.
constexpr uint32_t kShadowPages = (kPhysicalMask + 1) / kShadowPage;

struct ShadowPage {
  std::array<uint8_t, kShadowPage> bytes{};
  std::bitset<kShadowPage> emitted;
};

// The pages of the physical space, each made when first written; a copy
// copies the pages.
class PageMap {
public:
  PageMap() = default;
  // Copying goes through the assignment, so a copy owns its own pages and later writes do not
  // touch the source.
  PageMap(const PageMap &other) { *this = other; }
  PageMap &operator=(const PageMap &other) {
    for (uint32_t i = 0; i < kShadowPages; ++i)
      pages_[i] = other.pages_[i] ? std::make_unique<ShadowPage>(*other.pages_[i]) : nullptr;
    return *this;
  }
  // Indexing makes a missing page, so readers that must not allocate use Find.
  ShadowPage &operator[](uint32_t index) {
    std::unique_ptr<ShadowPage> &page = pages_[index];
    if (!page)
      page = std::make_unique<ShadowPage>();
    return *page;
  }
  const ShadowPage *Find(uint32_t index) const { return pages_[index].get(); }
  void clear() {
    for (std::unique_ptr<ShadowPage> &page : pages_)
      page.reset();
  }

private:
  std::array<std::unique_ptr<ShadowPage>, kShadowPages> pages_;
};

struct JournalEntry {
  uint32_t physical;
  uint8_t byte;
  bool emitted;
};

struct ShadowModule {
  PageMap pages;
  PageMap biosPages;
  bool lastCompileWasBios = false;
  std::vector<JournalEntry> journal;
  // The journal's size at each open save point; a restore truncates the journal back to the top
  // mark.
  std::vector<size_t> marks;
};

ShadowModule &State() {
  static ShadowModule m;
  return m;
}

} // namespace

void RegisterShadowCodeState() {
  RegisterCodeStateParticipant({
      CodeStateSide::kCode,
      [] { State().marks.push_back(State().journal.size()); },
      [] {
        ShadowModule &s = State();
        if (s.marks.empty())
          return;
        size_t mark = s.marks.back();
        // The page was made by the write being undone, so indexing here allocates nothing new.
        while (s.journal.size() > mark) {
          const JournalEntry &e = s.journal.back();
          ShadowPage &page = s.pages[e.physical / kShadowPage];
          page.bytes[e.physical % kShadowPage] = e.byte;
          page.emitted[e.physical % kShadowPage] = e.emitted;
          s.journal.pop_back();
        }
      },
      [] {
        ShadowModule &s = State();
        if (!s.marks.empty())
          s.marks.pop_back();
        // Without marks, nothing can be rolled back, so the journal is dropped.
        if (s.marks.empty())
          s.journal.clear();
      },
  });
}

void ShadowWrite(uint32_t physical, const uint8_t *bytes, uint32_t count) {
  ShadowModule &m = State();
  // Nothing is journaled while no save point is open.
  const bool journaled = !m.marks.empty();
  for (uint32_t i = 0; i < count;) {
    const uint32_t a = (physical + i) & kPhysicalMask;
    ShadowPage &page = m.pages[a / kShadowPage];
    // The rest of the run that lies in this page.
    const uint32_t offset = a % kShadowPage;
    // A run crossing a page edge is split: physical 0xFFE with count 5 writes 2 bytes in page 0,
    // then 3 in page 1.
    const uint32_t n = std::min(count - i, kShadowPage - offset);
    if (journaled) {
      const size_t first = m.journal.size();
      // The previous byte and bit are taken before the copy overwrites them.
      m.journal.resize(first + n);
      JournalEntry *entry = m.journal.data() + first;
      for (uint32_t k = 0; k < n; ++k)
        entry[k] = {a + k, page.bytes[offset + k], bool(page.emitted[offset + k])};
    }
    std::memcpy(page.bytes.data() + offset, bytes + i, n);
    for (uint32_t k = 0; k < n; ++k)
      page.emitted.set(offset + k);
    i += n;
  }
}

bool ShadowRead(uint32_t physical, uint8_t &byte) {
  uint32_t a = physical & kPhysicalMask;
  const ShadowPage *page = State().pages.Find(a / kShadowPage);
  // A missing page or an unset bit means the byte was never emitted, even if its stored value is
  // zero.
  if (!page || !page->emitted[a % kShadowPage])
    return false;
  byte = page->bytes[a % kShadowPage];
  return true;
}

bool ReadEmittedPhysical(uint32_t physical, uint32_t count, uint8_t *out) {
  uint32_t i = 0;
  while (i < count) {
    if (ShadowRead(physical + i, out[i])) {
      ++i;
      continue;
    }
    // A run of bytes no compile emitted: only the board can have them.
    uint32_t runEnd = i + 1;
    uint8_t ignored;
    while (runEnd < count && !ShadowRead(physical + runEnd, ignored))
      ++runEnd;
    OutputTarget *board = CurrentOutputTarget();
    // With no board or a failed read, the result is false and out is only partly filled.
    if (!board || !board->ReadTargetMemory(runEnd - i, BoardAddressOf((physical + i) & kPhysicalMask), out + i))
      return false;
    i = runEnd;
  }
  return true;
}

bool ReadEmittedBytes(ADDR24 address, uint32_t count, uint8_t *out) {
  return ReadEmittedPhysical(Addr24ToPhysical(address), count, out);
}

void ResetShadowForCompile(bool biosCompile) {
  ShadowModule &m = State();
  // A BIOS compile starts from an empty shadow and forgets earlier BIOS pages.
  if (biosCompile) {
    m.pages.clear();
    m.biosPages.clear();
  } else {
    // The first compile after a BIOS compile keeps that compile's pages as the BIOS pages, and
    // every non-BIOS compile starts from a copy of them.
    if (m.lastCompileWasBios)
      m.biosPages = m.pages;
    m.pages = m.biosPages;
  }
  m.journal.clear();
  m.marks.clear();
  m.lastCompileWasBios = biosCompile;
}

void ResetShadowModule() {
  ShadowModule &m = State();
  m.pages.clear();
  m.biosPages.clear();
  m.journal.clear();
  m.marks.clear();
  m.lastCompileWasBios = false;
}

} // namespace tsw
