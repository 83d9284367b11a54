/*
 * Keeps one table of origin records, the named memory areas code and data are emitted into, in a
 * function-local static shared by every function here. Origin directives are parsed into records.
 * ActivateOrigin binds a record to its emit cache and saves the outgoing origin's position for a
 * later resume. ReserveXmemCode moves extended-memory code into a following origin when the
 * current one fills. The drop and clear functions detach caches before records are erased, so no
 * cache keeps a freed record. The file also checks placed origins for overlaps and redirects root
 * data for common blocks.
 */
#include "compcore/cc_gen/origins.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/common/cc_session.h"
#include "foundation/memorymap.h"

#include <algorithm>

namespace tsw {

// The placement directives' reader of a segment and an offset.
ADDR24 ParseOriginAddress();

namespace {

// Sizes at or above this draw only a serious warning; the origin is still made.
constexpr uint32_t kMaxOriginSize = 0xFFFFF;
constexpr int16_t kOptionCacheBytes = 4096;

// Records sit behind unique_ptr so their addresses survive growth of the vector; `current` is the
// record the last directive named, or null when the name was unknown.
struct OriginModule {
  std::vector<std::unique_ptr<OriginDirective>> table;
  OriginDirective *current = nullptr;
  uint32_t splitbinCount = 0;
  // Caches made by "debug" and "nodebug"; kept until the module resets, so
  // a pointer to one never dangles.
  std::vector<std::unique_ptr<XmemCache>> optionCaches;
  // Where root data goes on after #endcommon.
  ADDR24 commonResume{};
};

OriginModule &State() {
  static OriginModule m;
  return m;
}

// Only peeks at the next non-space character without consuming it; a letter or underscore counts
// as the start of an option word.
bool WordFollows() {
  SkipSpaces();
  char c = Cursor().Peek();
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool MatchOption(const char *word) {
  SkipSpaces();
  return MatchWordAtInput(word);
}

// "resume" continues where emission into the origin stopped; "apply"
// starts it again at its first address.
bool ParseResumeApply(OriginDirective *record) {
  // "apply" is tried only when "resume" did not match, so at most one word is consumed.
  const bool resume = MatchOption("resume");
  const bool apply = !resume && MatchOption("apply");
  if (!resume && !apply)
    return false;
  // A word matched but the name was unknown: returning true keeps the caller from also reporting
  // that neither word was given.
  if (!record) {
    CompileError<kMsgNoSuchOrigin>();
    return true;
  }
  // ActivateOrigin restarts the window at `resume`, so setting it to `start` here is what makes
  // "apply" begin again.
  if (apply)
    record->resume = record->start;
  ActivateOrigin(record);
  return true;
}

// Links the already defined origin to this new one through `follows`; ReserveXmemCode continues
// into that link when the earlier origin fills. A second follower is reported, and the link then
// points at the new record.
void ParseFollows(OriginDirective &record) {
  std::string name;
  SkipSpaces();
  if (!ReadIdentifier(name)) {
    CompileError<kMsgFollowsName>();
    return;
  }
  int index = FindOrigin(name);
  if (index < 0) {
    CompileError<kMsgNoSuchOrigin>();
    return;
  }
  if (MatchOption("splitbin")) {
    record.splitbin = true;
    ++State().splitbinCount;
  }
  OriginDirective &named = *State().table[size_t(index)];
  if (named.follows)
    CompileError<kMsgAlreadyFollowed>();
  named.follows = &record;
}

XmemCache *MakeOptionCache() {
  State().optionCaches.push_back(std::make_unique<XmemCache>(kOptionCacheBytes));
  return State().optionCaches.back().get();
}

// "debug" and "nodebug" each make a fresh cache and publish it in Caches(), where
// SwitchXmemCodeCache finds it; "all" only sets the mode.
void ParseDebugOption(OriginDirective &record) {
  bool given = true;
  if (MatchOption("debug")) {
    record.debugMode = OriginDebugMode::kDebugOnly;
    record.cache = Caches().debugXmem = MakeOptionCache();
  } else if (MatchOption("nodebug")) {
    record.debugMode = OriginDebugMode::kNodebugOnly;
    record.cache = Caches().nodebugXmem = MakeOptionCache();
  } else if (MatchOption("all")) {
    record.debugMode = OriginDebugMode::kAll;
  } else {
    given = false;
  }
  if (given && record.kind != 1 && record.kind != 2)
    CompileError<kMsgOriginOptionKind>();
}

void ParseNewOrigin(OriginDirective &record) {
  // Start and resume begin equal, so the first activation emits from the first address.
  record.start = record.resume = ParseOriginAddress();
  int32_t size = ReadDirectiveExpression();
  // The signed value is cast, so a negative size such as -1 becomes 0xFFFFFFFF and draws the
  // too-large warning.
  record.size = uint32_t(size);
  if (record.size >= kMaxOriginSize)
    CompileWarningSerious<kMsgOriginTooLarge>();
  else if (record.size == 0)
    CompileWarningSerious<kMsgOriginSizeZero>();
  // Options are read in a fixed order: follows, then resume or apply, then a debug option.
  if (MatchOption("follows"))
    ParseFollows(record);
  // A new origin becomes active only when resume or apply is given; their absence is not an error
  // here.
  ParseResumeApply(&record);
  ParseDebugOption(record);
}

uint32_t LogicalKey(ADDR24 a) { return a.logical; }
// The logical key ignores the segment, so origins in different segments at one logical address
// compare equal; the physical key separates them.
uint32_t PhysicalKey(ADDR24 a) { return (uint32_t(a.segment) * kExtPageSize + a.logical) & kPhysicalMask; }

// Tracks the origin reaching furthest. Example: A 0x100–0x1FF, B 0x180–0x2FF, C 0x200–0x20F gives
// (A,B), since 0x180 <= 0x1FF; B then reaches 0x2FF, so C, at 0x200, gives (B,C).
void SweepForOverlaps(std::vector<const OriginDirective *> &sorted, uint32_t (*key)(ADDR24), bool logical) {
  // A stable sort keeps table order among origins with equal low ends.
  std::stable_sort(sorted.begin(), sorted.end(), [key](const OriginDirective *a, const OriginDirective *b) {
    return key(OriginLowEnd(*a)) < key(OriginLowEnd(*b));
  });
  if (sorted.empty())
    return;
  size_t largest = 0;
  uint32_t largestEnd = key(OriginHighEnd(*sorted[0]));
  for (size_t i = 1; i < sorted.size(); ++i) {
    const OriginDirective &r = *sorted[i];
    // The logical sweep stops at the first origin, in sorted order, starting at or above
    // ExtWindowStart; the physical sweep still covers every origin.
    if (logical && r.start.logical >= ExtWindowStart)
      break;
    uint32_t low = key(OriginLowEnd(r));
    // Against the furthest end of every origin before this one, so neither
    // a shared byte nor an overlap after an earlier report goes unseen.
    if (low <= largestEnd)
      CompileWarningSerious<kMsgOriginsOverlap>(sorted[largest]->name, r.name, logical ? "logical" : "physical", low);
    uint32_t high = key(OriginHighEnd(r));
    if (high > largestEnd) {
      largestEnd = high;
      largest = i;
    }
  }
}

} // namespace

// A cache with negative direction fills downward from `start`, so `start` is the high end and the
// low end lies size − 1 below it. An origin without a cache counts as upward.
ADDR24 OriginLowEnd(const OriginDirective &o) {
  const bool upward = !o.cache || o.cache->Direction() > 0;
  return upward ? o.start : Addr24Add(o.start, 1 - int32_t(o.size));
}

ADDR24 OriginHighEnd(const OriginDirective &o) {
  const bool upward = !o.cache || o.cache->Direction() > 0;
  return upward ? Addr24Add(o.start, int32_t(o.size) - 1) : o.start;
}

const std::vector<std::unique_ptr<OriginDirective>> &OriginTable() { return State().table; }

// Linear search returning the first match. ParseOriginDirective refuses repeated names, but
// AddImplicitOrigin does not check.
int FindOrigin(const std::string &name) {
  const auto &table = State().table;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i]->name == name)
      return int(i);
  return -1;
}

uint32_t SplitbinCount() { return State().splitbinCount; }

EmitCache *CacheOf(OriginCache cache) {
  CachePointers &c = Caches();
  switch (cache) {
  case OriginCache::kRootCode: return c.rootCode;
  case OriginCache::kXmemCode: return c.xmemCode;
  case OriginCache::kWatchCode: return c.watchCode;
  // Root constants map to whichever constant cache is current.
  case OriginCache::kRootConstant: return c.currentConstant;
  case OriginCache::kRootVariable: return c.rootVariable;
  case OriginCache::kWatchVariable: return c.watchVariable;
  }
  return nullptr;
}

ADDR24 CacheAddress(OriginCache cache) {
  const EmitCache *c = CacheOf(cache);
  return c ? c->Current() : ADDR24{};
}

bool CacheHasOrigin(OriginCache cache) {
  const EmitCache *c = CacheOf(cache);
  return c && c->AttachedOrigin();
}

// Only the one follower of the current origin is tried; once activated it stays the cache's
// origin.
bool ReserveXmemCode(uint32_t bytes) {
  EmitCache *xmem = Caches().xmemCode;
  if (!xmem->WouldOverflow(int32_t(bytes)))
    return true;
  if (OriginDirective *follower = xmem->GetOrigin()->follows) {
    ActivateOrigin(follower);
    if (!xmem->WouldOverflow(int32_t(bytes)))
      return true;
  }
  CompileError<kMsgXmemCodeFull>();
  return false;
}

uint32_t XmemCodePhysical() { return Addr24ToPhysical(Caches().xmemCode->Current()); }

void EmitXmemCodeByte(uint8_t byte) { Caches().xmemCode->EmitByte(byte); }

// Macros are expanded first, so the origin name may come from a macro. `current` is set before any
// check, so it is null whenever the name is unknown.
void ParseOriginDirective(int32_t kind, EmitCache *cache) {
  ExpandMacros();
  SkipSpaces();
  std::string name;
  if (!ReadIdentifier(name)) {
    CompileError<kMsgOriginName>();
    return;
  }
  int index = FindOrigin(name);
  OriginDirective *record = index < 0 ? nullptr : State().table[size_t(index)].get();
  State().current = record;
  // An option word after the name means resume or apply; an unknown name without one defines a new
  // origin; a known name without one is a redefinition.
  if (WordFollows()) {
    if (!ParseResumeApply(record)) {
      CompileError<kMsgResumeOrApply>();
      SkipToLineEnd(); // the refused directive's rest is not reported again
    }
  } else if (!record) {
    // Copying DefaultOrigin gives unset fields the default's values. `ofProgram` marks records
    // that DropProgramOrigins removes.
    auto made = std::make_unique<OriginDirective>(DefaultOrigin());
    made->name = name;
    made->kind = kind;
    made->cache = cache;
    made->ofProgram = !BiosCompileFlag();
    record = State().current = made.get();
    State().table.push_back(std::move(made));
    ParseNewOrigin(*record);
  } else {
    CompileError<kMsgOriginDefined>();
    SkipToLineEnd();
  }
  if (SkipSpaces() != '\0')
    CompileError<kMsgOriginTrailing>();
}

// The default origin is never activated and its position never saved.
void ActivateOrigin(OriginDirective *record) {
  if (record == &DefaultOrigin())
    return;
  if (!record) {
    CompileError<kMsgNoSuchOrigin>();
    return;
  }
  EmitCache *cache = record->cache;
  if (!cache)
    return;
  OriginDirective *o = cache->GetOrigin();
  if (o == record)
    return;
  // Saving the outgoing origin's position lets a later "resume" continue where emission stopped.
  if (o != &DefaultOrigin())
    o->resume = cache->Current();
  // Flushing before Attach writes pending bytes under the origin they were emitted for.
  cache->Flush();
  cache->Attach(record);
  cache->ResetWindow(record->resume);
}

// Marked implicit, so CheckOriginOverlaps skips it and DropImplicitOrigins removes it; the kind
// comes from the cache, and the origin is active on return.
OriginDirective *AddImplicitOrigin(const std::string &name, EmitCache *cache, ADDR24 start, uint32_t size) {
  auto made = std::make_unique<OriginDirective>();
  made->name = name;
  made->kind = int32_t(cache->Kind());
  made->cache = cache;
  made->start = made->resume = start;
  made->size = size;
  made->implicit = true;
  made->ofProgram = !BiosCompileFlag();
  OriginDirective *record = made.get();
  State().table.push_back(std::move(made));
  ActivateOrigin(record);
  return record;
}

namespace {

// Every cache an origin can hold. A cache is not always its record's: an
// origin applied with "debug" or "nodebug" holds the fixed cache that
// activated it while the record names the cache the option made.
template <class Visit> void ForEachCache(Visit visit) {
  for (EmitCache *cache : AllCaches())
    visit(cache);
  for (const auto &option : State().optionCaches)
    visit(option.get());
}

// Caches are flushed and detached first, then option pointers and `current` are cleared, and only
// then are records erased. Checking any of them after the erase would read freed records. The
// option caches themselves stay owned by optionCaches.
void DropOrigins(bool (*dropped)(const OriginDirective &)) {
  auto &table = State().table;
  ForEachCache([&](EmitCache *cache) {
    if (OriginDirective *origin = cache->AttachedOrigin(); origin && dropped(*origin)) {
      cache->Flush();
      cache->Attach(nullptr);
    }
  });
  // An option's cache goes with the origin that made it.
  CachePointers &c = Caches();
  for (const auto &record : table)
    if (dropped(*record)) {
      if (record->cache == c.debugXmem)
        c.debugXmem = nullptr;
      if (record->cache == c.nodebugXmem)
        c.nodebugXmem = nullptr;
    }
  // The current record is looked at before it may go.
  if (State().current && dropped(*State().current))
    State().current = nullptr;
  std::erase_if(table, [&](const std::unique_ptr<OriginDirective> &record) { return dropped(*record); });
}

} // namespace

void DropImplicitOrigins() {
  DropOrigins([](const OriginDirective &record) { return record.implicit; });
}

void DropProgramOrigins() {
  DropOrigins([](const OriginDirective &record) { return record.ofProgram; });
}

// Unlike DropOrigins, caches are detached without a flush. splitbinCount is zeroed only here.
void ClearOriginTable() {
  State().splitbinCount = 0;
  ForEachCache([](EmitCache *cache) { cache->Attach(nullptr); });
  State().table.clear();
  State().current = nullptr;
  Caches().debugXmem = Caches().nodebugXmem = nullptr;
}

void CheckOriginOverlaps() {
  // The origins the compile sets up itself share their room by design (the
  // Z180's root code and root variables fill one area from both ends); only
  // what directives placed can collide by mistake.
  std::vector<const OriginDirective *> sorted;
  for (const auto &record : State().table)
    if (!record->implicit)
      sorted.push_back(record.get());
  SweepForOverlaps(sorted, LogicalKey, true);
  // Both sweeps share the vector; the physical sweep sorts it again by its own key.
  SweepForOverlaps(sorted, PhysicalKey, false);
}

// Includes implicit origins, unlike CheckOriginOverlaps.
std::vector<const OriginDirective *> OriginsByPhysicalAddress() {
  std::vector<const OriginDirective *> sorted;
  for (const auto &record : State().table)
    sorted.push_back(record.get());
  std::stable_sort(sorted.begin(), sorted.end(), [](const OriginDirective *a, const OriginDirective *b) {
    return PhysicalKey(OriginLowEnd(*a)) < PhysicalKey(OriginLowEnd(*b));
  });
  return sorted;
}

void BeginCommonData() {
  EmitCache &data = *Caches().rootVariable;
  // The saved position is where EndCommonData sends root data back.
  State().commonResume = data.Current();
  data.SetEmitAddress(MakeDataAddr24(MemoryMap().DataTop));
}

void EndCommonData() {
  EmitCache &data = *Caches().rootVariable;
  MemoryMapValues &map = MemoryMap();
  // DataTopCopy keeps the address common data reached; falling below FreeAreaStart means it left
  // the free area.
  map.DataTopCopy = data.Current().logical;
  data.SetEmitAddress(State().commonResume);
  if (map.DataTopCopy < map.FreeAreaStart)
    CompileError<kMsgCommonDataTooLarge>();
}

void SwitchXmemCodeCache(bool debug) {
  CachePointers &c = Caches();
  XmemCache *chosen = debug ? c.debugXmem : c.nodebugXmem;
  // No switch without the chosen option cache or an extended-memory code cache, nor while the
  // current origin takes all code.
  if (!chosen || !c.xmemCode || c.xmemCode->GetOrigin()->debugMode == OriginDebugMode::kAll)
    return;
  // Flushing before the swap writes the outgoing cache's pending bytes.
  c.xmemCode->Flush();
  c.xmemCode = chosen;
}

void ResetOriginModule() {
  // ClearOriginTable detaches the option caches through ForEachCache, so it must run while
  // optionCaches still holds them.
  ClearOriginTable();
  State().optionCaches.clear();
  DefaultOrigin() = {};
  State().commonResume = {};
}

} // namespace tsw
