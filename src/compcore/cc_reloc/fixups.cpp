/*
 * Keeps the local and global label tables through which emitted code refers to addresses not yet
 * known. ReferenceLabel returns a placed label's value at once, or appends a pending fixup item to
 * the label's record. DefineLabel sets the value and applies every pending item through
 * ApplyFixup, which patches code through the installed FixupServices. ResetFixupTables closes a
 * scope: unplaced locals are referred again as globals or reported, and unplaced globals are
 * reported. While a save mark is open, each change is journaled, so RestoreFixupState can undo
 * everything since the mark and a statement can be compiled again.
 */
#include "compcore/cc_reloc/fixups.h"
#include "foundation/msgcatalog.h"

#include "compcore/cc_reloc/fixup_services.h"
#include "foundation/xerr.h"

#include <list>
#include <unordered_map>

namespace tsw {

namespace {

constexpr char kModule[] = "compcore\\cc_reloc";
constexpr uint32_t kWatchThrowLine = 426;

// A label table that remembers the order names first appeared in, so that
// reports and the map come out in source order.
class LabelTable {
public:
  // The returned pointer points into a list node, which stays in place while other names are
  // inserted or erased; it lasts until its own entry is erased or the table is cleared.
  BRFixupRec *Find(std::string_view name) {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &it->second->second;
  }
  BRFixupRec &Insert(std::string_view name, BRFixupRec record = {}) {
    entries_.emplace_back(std::string(name), std::move(record));
    auto last = std::prev(entries_.end());
    index_[last->first] = last;
    return last->second;
  }
  void Erase(std::string_view name) {
    auto it = index_.find(std::string(name));
    if (it == index_.end())
      return;
    entries_.erase(it->second);
    index_.erase(it);
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }
  std::list<std::pair<std::string, BRFixupRec>> &Entries() { return entries_; }

private:
  std::list<std::pair<std::string, BRFixupRec>> entries_;
  std::unordered_map<std::string, std::list<std::pair<std::string, BRFixupRec>>::iterator> index_;
};

enum class TableId : uint8_t { kLocal, kGlobal };

// One undoable change: an item appended to a record, or a record's whole
// state before it was created, defined or removed.
struct JournalEntry {
  // kItemAdded is undone by popping the record's last pending item. kRecordBefore restores the
  // saved record, or erases the record when nothing was saved because it was newly made.
  enum class Kind : uint8_t { kItemAdded, kRecordBefore } kind;
  TableId table;
  std::string name;
  std::optional<BRFixupRec> before;
  // Set when the new global's name was also pushed onto the pending list, so an undo removes it
  // from there too.
  bool pushedPending = false;
};

struct FixupModule {
  LabelTable local, global;
  // Globals referred to before being placed, in order of first reference; names already placed
  // stay in it until purged.
  std::vector<std::string> pendingList;
  // While off, ReferenceLabel records nothing and returns 0.
  bool referenceSwitch = true;
  // Held weakly, so an opcode arriving after its item was dropped from its record is not written
  // anywhere.
  std::weak_ptr<BRFixupItem> capture;
  bool unresolvedSeen = false;
  bool finalReset = false;
  std::string watchText;
  std::vector<JournalEntry> journal;
  // The journal length at each open save point, innermost last; journaling happens only while at
  // least one is open.
  std::vector<size_t> marks;
};

FixupModule &State() {
  static FixupModule m;
  return m;
}

FixupServices *&Installed() {
  static FixupServices *installed = nullptr;
  return installed;
}
FixupServices &S() { return *Installed(); }

LabelTable &Table(TableId id) { return id == TableId::kLocal ? State().local : State().global; }

bool Journaling() { return !State().marks.empty(); }

void JournalBefore(TableId table, std::string_view name, const BRFixupRec *before, bool pushedPending = false) {
  if (!Journaling())
    return;
  State().journal.push_back({JournalEntry::Kind::kRecordBefore, table, std::string(name),
                         before ? std::optional<BRFixupRec>(*before) : std::nullopt, pushedPending});
}

bool WatchMode() { return S().WatchMode(); }

// A bouncer fixup is excused when bouncers are off: its label counts as unplaced for references,
// and placing it again raises no error.
bool Excused(uint16_t flags) { return (flags & kFixBouncer) && S().NoBouncers(); }

void CaptureSink(uint8_t byte) {
  if (auto item = State().capture.lock())
    item->opcode = byte;
  State().capture.reset();
}

ADDR24 A(uint32_t packed) { return Addr24FromLong(packed); }

void ApplyFixup(const BRFixupItem &item, uint32_t packedValue, std::string_view name) {
  ADDR24 v = A(packedValue);
  const ADDR24 patch = A(item.patchAddress);
  const uint16_t flags = item.flags;
  // A long call into the window draws a serious warning at the assembler's file and line, and the
  // call's page replaces the segment.
  if (item.lcall && Addr24InWindow(v)) {
    S().SeriousWarningAt(item.lcall->file, item.lcall->line, FormatDiagnostic<kMsgLongCallIntoWindow>());
    v.segment = uint8_t(item.lcall->page);
  }
  if (flags & kFixNoPatch)
    return;
  if (flags & kFixRelative8) {
    // The displacement counts from the byte after it: with the target at 0x1010, addend 0 and the
    // patch at 0x1000, d = 0x1010 - 0x1000 - 1 = 15.
    int16_t d = int16_t(uint16_t(v.logical + item.addend - patch.logical - 1));
    if (d >= -128 && d <= 127)
      S().PatchByte(patch, uint8_t(d));
    else
      S().CompileError(FormatDiagnostic<kMsgDisplacementRange>());
    return;
  }
  if (flags & kFixAbsolute8) {
    uint16_t n = uint16_t(v.logical + item.addend);
    if (n <= 0xFF)
      S().PatchByte(patch, uint8_t(n));
    else
      S().CompileError(FormatDiagnostic<kMsgByteRange>());
    return;
  }
  if (flags & kFixPageByte) {
    // The segment of the target's root mapping, plus the addend.
    S().PatchByte(patch, uint8_t(S().LookupRoot(v).segment + uint8_t(item.addend)));
    return;
  }
  if (flags & kFixPageWord) {
    S().PatchWord(patch, uint16_t(S().LookupRoot(v).segment + item.addend));
    return;
  }
  if ((flags & kFixRootOnly) && Addr24InWindow(v)) {
    S().CompileError(FormatDiagnostic<kMsgRootOnlyTarget>(std::string(name)));
    return;
  }
  // A reference with an opcode is handed to the far-jump emitter instead of being patched as a
  // plain word.
  if (item.opcode) {
    S().EmitFarJumpFixup(item.opcode, patch, v, flags);
    return;
  }
  const bool corvid = S().Corvid();
  if (corvid) {
    // A directory word always takes the root mapping. A 24-bit address takes it only when the
    // mapping brings a target from outside the window into it.
    if (flags & kFixDirectoryWord) {
      v = S().LookupRoot(v);
    } else if (flags & kFixAddress24) {
      ADDR24 mapped = S().LookupRoot(v);
      if (!Addr24InWindow(v) && Addr24InWindow(mapped))
        v = mapped;
    }
    // With bouncers off, a target in the window is replaced by the symbol's alternate address when
    // that address is nonzero.
    if (S().NoBouncers() && Addr24InWindow(v)) {
      ADDR24 alternate = S().SymbolAlternateAddress(name);
      if (alternate.logical != 0)
        v = alternate;
    }
  }
  S().PatchWord(patch, uint16_t(v.logical + item.addend));
  // A 24-bit address puts the segment in the byte after the patched word.
  if (corvid && (flags & kFixAddress24))
    S().PatchByte(Addr24Add(patch, 2), v.segment);
}

void ResolveFixupRec(BRFixupRec &record, uint32_t value, std::string_view name) {
  // Items are applied newest first; the record then becomes placed with an empty pending list.
  for (auto it = record.pending.rbegin(); it != record.pending.rend(); ++it)
    ApplyFixup(**it, value, name);
  record.defined = true;
  record.value = value;
  record.pending.clear();
}

void ReportUnresolved(std::string_view name, bool local) {
  FixupModule &m = State();
  // The final reset reports nothing.
  if (m.finalReset)
    return;
  // In watch mode the message is kept, and ResetFixupTables throws it once both tables are done.
  if (WatchMode()) {
    m.watchText = FormatMessage<kMsgWatchUnresolved>(std::string(name));
    m.unresolvedSeen = true;
    return;
  }
  if (local)
    S().FatalAtStart(FormatDiagnostic<kMsgUnresolvedLocal>(std::string(name)));
  S().ReportUndefinedGlobal(name);
}

void RemovePending(const std::string &name) {
  auto &list = State().pendingList;
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it == name) {
      // std::next(it).base() is the forward iterator to the element it points at, so the last
      // occurrence of the name is removed.
      list.erase(std::next(it).base());
      return;
    }
}

// Undoes journal entries newest first until the journal is back to the mark's length.
void UndoTo(size_t mark) {
  FixupModule &m = State();
  while (m.journal.size() > mark) {
    JournalEntry &e = m.journal.back();
    LabelTable &table = Table(e.table);
    if (e.kind == JournalEntry::Kind::kItemAdded) {
      if (BRFixupRec *record = table.Find(e.name); record && !record->pending.empty())
        record->pending.pop_back();
    } else if (e.before) {
      if (BRFixupRec *record = table.Find(e.name))
        *record = std::move(*e.before);
      else
        table.Insert(e.name, std::move(*e.before));
    } else {
      // The record was made since the save point.
      table.Erase(e.name);
      // A record made since the save point loses its pending-list entry too; a global also has its
      // symbol marked as not placed.
      if (e.pushedPending)
        RemovePending(e.name);
      if (e.table == TableId::kGlobal)
        S().ClearSymbolDefined(e.name);
    }
    m.journal.pop_back();
  }
}

} // namespace

bool &LabelReferenceSwitch() { return State().referenceSwitch; }

void InitFixupTables() {
  FixupModule &m = State();
  m.capture.reset();
  S().DisarmOpcodeCapture();
  // An aborted compile may have left labels behind.
  m.local.Clear();
  m.global.Clear();
  m.pendingList.clear();
  m.journal.clear();
  m.marks.clear();
  m.unresolvedSeen = false;
}

void FreeFixupTables() { InitFixupTables(); }

// Returns a placed label's value, or 0 after queuing a fixup. A local reference looks in the local
// table first, then in the global table if the global flag is set. A lookup-only reference never
// creates a record or an item.
uint32_t ReferenceLabel(std::string_view name, uint32_t patchAddress, uint16_t flags, uint16_t addend, uint8_t opcode,
                        const LcallFixup *lcall) {
  FixupModule &m = State();
  if (!m.referenceSwitch)
    return 0;
  TableId tableId = TableId::kLocal;
  BRFixupRec *record = (flags & kFixLocal) ? m.local.Find(name) : nullptr;
  if (!record && (flags & kFixGlobal)) {
    record = m.global.Find(name);
    tableId = TableId::kGlobal;
  }
  if (record) {
    if (record->defined && !Excused(flags))
      return record->value;
    if (!record->defined && (flags & kFixLookupOnly))
      return 0;
  } else {
    if (flags & kFixLookupOnly)
      return 0;
    if (flags & kFixLocal) {
      tableId = TableId::kLocal;
      JournalBefore(tableId, name, nullptr);
      record = &m.local.Insert(name);
    } else {
      tableId = TableId::kGlobal;
      // In watch mode a new global is not pushed onto the pending list.
      const bool pushed = !WatchMode();
      JournalBefore(tableId, name, nullptr, pushed);
      record = &m.global.Insert(name);
      if (pushed)
        m.pendingList.emplace_back(name);
    }
  }
  auto item = std::make_shared<BRFixupItem>();
  item->patchAddress = patchAddress;
  item->addend = addend;
  item->flags = flags;
  item->opcode = opcode;
  if (lcall)
    item->lcall = *lcall;
  // The opcode is the byte just before the patch address, emitted after this call; it goes into
  // the item when stored. Any other reference disarms a capture still waiting.
  if (flags & kFixCaptureOpcode) {
    m.capture = item;
    S().ArmOpcodeCapture(Addr24Add(A(patchAddress), -1), CaptureSink);
  } else {
    m.capture.reset();
    S().DisarmOpcodeCapture();
  }
  if (Journaling())
    m.journal.push_back({JournalEntry::Kind::kItemAdded, tableId, std::string(name), std::nullopt});
  record->pending.push_back(std::move(item));
  return 0;
}

void DefineLabel(std::string_view name, uint32_t value, uint16_t flags) {
  FixupModule &m = State();
  TableId tableId = TableId::kLocal;
  BRFixupRec *record = nullptr;
  if (flags & kFixLocal) {
    record = m.local.Find(name);
    // Placing an already placed label is fatal unless the fixup is excused.
    if (record && record->defined && !Excused(flags))
      S().FatalAtStart(FormatDiagnostic<kMsgLocalTwice>(std::string(name)));
  }
  if (!record && (flags & kFixGlobal)) {
    tableId = TableId::kGlobal;
    record = m.global.Find(name);
    if (record && record->defined && !Excused(flags))
      S().FatalAtStart(FormatDiagnostic<kMsgGlobalTwice>(std::string(name)));
  }
  if (!record) {
    tableId = (flags & kFixLocal) ? TableId::kLocal : TableId::kGlobal;
    JournalBefore(tableId, name, nullptr);
    record = &Table(tableId).Insert(name);
  } else {
    // The whole record is journaled before resolving, so an undo brings back its pending items and
    // its unplaced state.
    JournalBefore(tableId, name, record);
  }
  if (S().ReadingProgramSource())
    S().WarnIfLibraryDefines(name);
  ResolveFixupRec(*record, value, name);
}

void DefineLabelHere(std::string_view name, uint16_t flags) {
  DefineLabel(name, Addr24ToLong(S().CurrentCodeAddress()), flags);
}

// Resolves the pending references and then removes the label, so later references to the name
// start new pending records. The record is journaled before erasing so that an undo restores it;
// for a global, the pending list is purged first.
void DefineTemporaryLabel(std::string_view name, uint32_t value, uint16_t flags) {
  DefineLabel(name, value, flags);
  FixupModule &m = State();
  if (flags & kFixLocal) {
    if (const BRFixupRec *record = m.local.Find(name))
      JournalBefore(TableId::kLocal, name, record);
    m.local.Erase(name);
  } else if (flags & kFixGlobal) {
    PurgeDefinedPendingLabels();
    if (const BRFixupRec *record = m.global.Find(name))
      JournalBefore(TableId::kGlobal, name, record);
    m.global.Erase(name);
  }
}

// Drops names that are no longer in the global table or are already placed.
void PurgeDefinedPendingLabels() {
  auto &list = State().pendingList;
  std::erase_if(list, [](const std::string &name) {
    const BRFixupRec *record = State().global.Find(name);
    return !record || record->defined;
  });
}

const std::vector<std::string> &PendingLabelList() { return State().pendingList; }

// Hands out the most recently referred unplaced global first, or nothing when none remains.
std::optional<std::string> PopPendingLabel() {
  PurgeDefinedPendingLabels();
  auto &list = State().pendingList;
  if (list.empty())
    return std::nullopt;
  std::string name = std::move(list.back());
  list.pop_back();
  return name;
}

void ResetFixupTables(uint16_t mask) {
  FixupModule &m = State();
  m.unresolvedSeen = false;
  // Only a mask exactly equal to kResetFinal suppresses the reports.
  m.finalReset = mask == kResetFinal;
  bool reported = false;
  if (mask & kResetLocal) {
    // Work on the entries taken out, so that a fatal report leaves no
    // half-emptied table behind.
    std::list<std::pair<std::string, BRFixupRec>> entries;
    entries.swap(m.local.Entries());
    m.local.Clear();
    for (auto &[name, record] : entries) {
      if (record.defined)
        continue;
      int unresolved = 0;
      for (const auto &item : record.pending) {
        // An item that cannot go global is counted as unresolved; the others are referred again as
        // globals.
        if (!(item->flags & kFixGlobal)) {
          ++unresolved;
          continue;
        }
        // Its address is already emitted: the opcode is captured.
        uint16_t flags = uint16_t(item->flags & ~(kFixLocal | kFixCaptureOpcode));
        uint32_t value = ReferenceLabel(name, item->patchAddress, flags, item->addend, item->opcode,
                                        item->lcall ? &*item->lcall : nullptr);
        // A nonzero logical address means the global is already placed, so the fix applies at
        // once; otherwise the new global item waits for it.
        if (A(value).logical != 0)
          ApplyFixup(*item, value, name);
      }
      // Each unplaced local is reported once, however many items it has.
      if (unresolved) {
        reported = true;
        ReportUnresolved(name, true);
      }
    }
  }
  if (mask & kResetGlobal) {
    m.pendingList.clear();
    std::list<std::pair<std::string, BRFixupRec>> entries;
    entries.swap(m.global.Entries());
    m.global.Clear();
    for (auto &[name, record] : entries)
      if (!record.defined) {
        reported = true;
        ReportUnresolved(name, false);
      }
  }
  // The watch throw comes only after both tables are processed, and only when a report in watch
  // mode actually happened.
  if (!m.finalReset && reported && WatchMode() && m.unresolvedSeen)
    throw xWatch(m.watchText, kModule, kWatchThrowLine);
}

// Stops at the first unplaced global: either the watch throw or the report ends the walk.
void ReportUndefinedGlobalLabels() {
  for (const auto &[name, record] : State().global.Entries()) {
    if (record.defined)
      continue;
    if (WatchMode())
      throw xWatch(FormatMessage<kMsgWatchUnresolved>(name), kModule, kWatchThrowLine);
    S().ReportUndefinedGlobal(name);
  }
}

const BRFixupRec *FindLocalLabel(std::string_view name) { return State().local.Find(name); }
const BRFixupRec *FindGlobalLabel(std::string_view name) { return State().global.Find(name); }

std::vector<std::string> GlobalLabelNames() {
  std::vector<std::string> names;
  for (const auto &entry : State().global.Entries())
    names.push_back(entry.first);
  return names;
}

std::vector<std::string> LocalLabelNames() {
  std::vector<std::string> names;
  for (const auto &entry : State().local.Entries())
    names.push_back(entry.first);
  return names;
}

void SetFixupServices(FixupServices *services) { Installed() = services; }

// Save points nest; each one records the current journal length.
void SaveFixupState() { State().marks.push_back(State().journal.size()); }

// Undoes back to the innermost mark but keeps it, so the same point can be restored again.
void RestoreFixupState() {
  if (!State().marks.empty())
    UndoTo(State().marks.back());
}

// Pops the innermost mark. The journal stays for outer marks and is cleared when none remain.
void DiscardFixupState() {
  FixupModule &m = State();
  if (!m.marks.empty())
    m.marks.pop_back();
  if (m.marks.empty())
    m.journal.clear();
}

} // namespace tsw
