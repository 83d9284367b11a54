/*
 * Keeps a list of watch expressions and, for a watch list, compiles each into a fragment of the
 * board's watch code area through WatchServices, then formats each watch's value as a pane line.
 * Fragments are placed one after another, and the list keeps them in list order: inserting or
 * removing a watch gives back the fragments from that point on (last first, moving the area's end
 * back) and compiles those watches again. Values come either one watch at a time from Evaluate or,
 * over TCP/IP, as one block that StoreTargetValues matches to the watches by fragment order.
 * CompileAll (or a formatted line) sets the cached program counter, which Insert and Remove need
 * before they compile at once.
 */
#include "gui/panes/watch_list.h"

#include "debugger/debugengine.h"
#include "foundation/msgnumbers.h"
#include "foundation/xerr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tsw {
namespace {

constexpr const char *kModule = "gui\\common\\tswwatch";
// One entry of a TCP/IP board's values: the record, then 16 bytes of text.
constexpr size_t kTcpTextSize = 16;
// Entry i of a TCP/IP block starts at i * kTcpEntrySize.
constexpr size_t kTcpEntrySize = gui::kWatchResultSize + kTcpTextSize;

bool SameAddress(ADDR24 a, ADDR24 b) { return Addr24ToLong(a) == Addr24ToLong(b); }

} // namespace

std::string cWatchList::GetExpression(size_t index) const {
  return index < watches_.size() ? watches_[index]->expression : std::string();
}

std::vector<std::string> cWatchList::Expressions() const {
  std::vector<std::string> texts;
  texts.reserve(watches_.size());
  for (const auto &watch : watches_)
    texts.push_back(watch->expression);
  return texts;
}

void cWatchList::Insert(int position, std::string_view text) {
  auto watch = std::make_unique<cWatch>();
  watch->expression = std::string(text);
  // The list's kind is the watch's compile flag, so a history list's entries never compile:
  // Compile returns at once on 0.
  watch->compileFlag = kind_;
  // A negative position or one past the end appends.
  const auto placed = watches_.insert(
      position < 0 || size_t(position) >= watches_.size() ? watches_.end() : watches_.begin() + position,
      std::move(watch));
  // Otherwise the watch waits, uncompiled, for the next CompileAll.
  if (!compiled_ || !cachedPc_ || !services_)
    return;
  const size_t index = size_t(placed - watches_.begin());
  // Example: A, B, C at fragments 10, 20, 30, and X inserted at 1: C then B are released, leaving
  // the area's end at 20, and X then B then C are compiled there.
  CompileAgain(ReleaseFrom(index), index);
}

std::vector<std::optional<ADDR24>> cWatchList::ReleaseFrom(size_t first) {
  std::vector<std::optional<ADDR24>> scopes;
  // Taken before the release clears `compiled`, so each recompiled watch keeps the function it was
  // compiled in.
  for (const auto &watch : watches_)
    scopes.push_back(watch->compiled ? std::optional(watch->functionStart) : std::nullopt);
  // The last fragment first, so that the area ends where the first of them
  // began.
  for (size_t i = watches_.size(); i-- > first;)
    Release(*watches_[i]);
  return scopes;
}

void cWatchList::CompileAgain(const std::vector<std::optional<ADDR24>> &scopes, std::optional<size_t> added) {
  for (size_t i = 0; i < watches_.size(); ++i) {
    cWatch &watch = *watches_[i];
    // One that failed before stays as it is: it was reported.
    if (watch.compiled || watch.refused)
      continue;
    // `i == added` holds only when `added` has a value equal to i, so only the new watch can get
    // the main-scope note.
    CompileOrRefuse(watch, scopes[i].value_or(*cachedPc_), i == added ? ScopeNote::kTold : ScopeNote::kSilent);
  }
  compiled_ = true;
}

void cWatchList::CompileOrRefuse(cWatch &watch, ADDR24 pc, ScopeNote note) {
  try {
    Compile(watch, pc, note);
  } catch (const xWatch &failure) {
    watch.refused = true;
    failure.Report();
  }
}

void cWatchList::Release(cWatch &watch) {
  if (!watch.compiled || !services_)
    return;
  // The next fragment is placed where this one began.
  services_->SetWatchCodeAddress(watch.fragment);
  // The fragments after it stand in the area given back: the next compile
  // writes over them, so their watches are compiled again.
  for (const auto &other : watches_)
    if (other.get() != &watch && other->compiled && other->fragment >= watch.fragment) {
      other->compiled = false;
      compiled_ = false;
    }
  watch.compiled = false;
}

void cWatchList::Remove(size_t index) {
  if (index >= watches_.size())
    return;
  // Without a compile to redo, only this watch's fragment is given back; the others keep theirs.
  if (!compiled_ || !cachedPc_ || !services_) {
    Release(*watches_[index]);
    watches_.erase(watches_.begin() + index);
    return;
  }
  // The watches behind it move down into the area given back before the
  // board sends values again.
  std::vector<std::optional<ADDR24>> scopes = ReleaseFrom(index);
  watches_.erase(watches_.begin() + index);
  // Erased at the same index, so the scopes stay aligned with the watches.
  scopes.erase(scopes.begin() + index);
  CompileAgain(scopes, std::nullopt);
}

void cWatchList::Clear() {
  // The last fragment first, so the area ends where the first began.
  for (auto it = watches_.rbegin(); it != watches_.rend(); ++it)
    Release(**it);
  watches_.clear();
}

std::string cWatchList::WatchStatement(ADDR24 resultVariable, std::string_view expression) {
  char pointer[16];
  // Segment and logical part as four hex digits each: segment 0x12 and logical 0x3456 give
  // "0x00123456", and the expression x gives "ReturnWatchValue((void *)0x00123456, x);".
  std::snprintf(pointer, sizeof pointer, "0x%04X%04X", unsigned(Addr24Segment(resultVariable)),
                unsigned(Addr24Logical(resultVariable)));
  return "ReturnWatchValue((void *)" + std::string(pointer) + ", " + std::string(expression) + ");";
}

void cWatchList::Compile(cWatch &watch, ADDR24 pc, ScopeNote note) {
  if (!watch.compileFlag || !services_)
    return;
  watch.typeText.clear();
  watch.typeCode = 0;
  watch.compiled = false;
  // Read before the compile: the statement is placed at the area's current end.
  watch.fragment = services_->WatchCodeAddress();
  std::optional<WatchServices::Scope> scope = services_->FunctionAt(pc);
  const bool inMain = !scope;
  if (inMain)
    scope = services_->MainFunction();
  if (!scope)
    throw xWatch(kMsgNoWatchScope, kModule, __LINE__);
  const uint16_t count =
      services_->CompileWatchStatement(WatchStatement(services_->WatchResultVariable(), watch.expression), *scope);
  if (count == 0)
    throw xWatch(kMsgWatchDoesNotCompile, kModule, __LINE__);
  watch.compiled = true;
  // A count of 1 gives scope 0 (no locals), 2 gives scope 1.
  watch.scope = uint16_t(count - 1);
  watch.functionStart = scope->functionStart;
  // Told only when main stood in, the watch reads locals, and the user just gave it.
  if (inMain && count > 1 && note == ScopeNote::kTold)
    services_->ShowMessage(kMsgWatchScopeIsMain);
}

void cWatchList::CompileAll(ADDR24 pc) {
  cachedPc_ = pc;
  for (const auto &watch : watches_) {
    // A compiled watch keeps its fragment: compiling it again would leave
    // the old one standing in the area.
    if (watch->compiled || watch->refused)
      continue;
    CompileOrRefuse(*watch, pc, ScopeNote::kSilent);
  }
  compiled_ = true;
}

void cWatchList::MarkUncompiled() {
  for (const auto &watch : watches_) {
    // `refused` is cleared too, so the next CompileAll tries every watch again.
    watch->compiled = false;
    watch->refused = false;
  }
  compiled_ = false;
}

void cWatchList::StoreTargetValues(size_t count, const uint8_t *entries, size_t size) {
  // A watch that did not compile has no fragment, and no entry.
  std::vector<cWatch *> sent;
  for (const auto &watch : watches_)
    if (watch->compiled)
      sent.push_back(watch.get());
  // The board sends the entries in fragment order, not list order.
  std::stable_sort(sent.begin(), sent.end(),
                   [](const cWatch *a, const cWatch *b) { return a->fragment < b->fragment; });
  // Entries or watches beyond the shortest count are left alone: 3 compiled watches, count 5 and a
  // block holding 2 entries store 2.
  const size_t pairs = std::min({count, sent.size(), size / kTcpEntrySize});
  for (size_t i = 0; i < pairs; ++i) {
    const uint8_t *entry = entries + i * kTcpEntrySize;
    cWatch &watch = *sent[i];
    std::memcpy(watch.result.data(), entry, gui::kWatchResultSize);
    watch.tcpText.emplace();
    std::memcpy(watch.tcpText->data(), entry + gui::kWatchResultSize, kTcpTextSize);
  }
}

std::string cWatchList::FormatWatch(cWatch &watch, ADDR24 pc) {
  if (!services_)
    return gui::FormatWatchLine(watch.expression, "????", gui::WatchStatusText(uint8_t(gui::WatchStatus::kNoValue)));
  // The scope is looked up again only when the program counter moved or no function held it.
  if (!cachedPc_ || !SameAddress(*cachedPc_, pc) || !cachedScope_) {
    cachedPc_ = pc;
    cachedScope_ = services_->FunctionAt(pc);
  }
  uint8_t status = uint8_t(gui::WatchStatus::kNoValue);
  // A watch reading locals has no value while the program stopped outside the function it was
  // compiled in.
  const bool inOtherFunction =
      watch.scope == 1 && (!cachedScope_ || !SameAddress(cachedScope_->functionStart, watch.functionStart));
  if (watch.compiled && !inOtherFunction) {
    // Over TCP/IP the list's values came in one block already; a watch of
    // its own is a request of its own.
    if (services_->UsesTcp() && !watch.tcp)
      status = uint8_t(gui::WatchStatus::kValue);
    else
      status = services_->Evaluate(watch.fragment, watch.result);
  }
  const gui::WatchResult result = gui::DecodeWatchResult(watch.result);
  const bool evaluated = status == uint8_t(gui::WatchStatus::kValue);
  const bool hasValue = evaluated && gui::CarriesValue(result);
  // The type is set once, from the first value, and kept after.
  if (hasValue && watch.typeText.empty()) {
    watch.typeCode = gui::CappedTypeCode(result.typeCode);
    watch.typeText = gui::WatchTypeText(result, TypeCode::FromRaw(watch.typeCode).IsStructure()
                                                    ? services_->StructTag(result.typeCode)
                                                    : std::string());
  }
  std::string value;
  if (hasValue) {
    std::string text;
    if (gui::ShowsPointedText(result))
      text = watch.tcpText ? std::string(watch.tcpText->begin(), watch.tcpText->end())
                           : services_->ReadText(uint16_t(result.value));
    value = gui::WatchValueText(result, text);
  } else if (const std::optional<uint8_t> fault = evaluated ? gui::WatchFaultCode(result) : std::nullopt) {
    value = RunTimeErrorName(*fault);
  } else {
    value = gui::WatchStatusText(evaluated ? uint8_t(gui::WatchStatus::kNoValue) : status);
  }
  return gui::FormatWatchLine(watch.expression, watch.typeText.empty() ? "????" : watch.typeText, value);
}

void cWatchList::ShownAt(ADDR24 pc) {
  if (cachedPc_ && SameAddress(*cachedPc_, pc))
    return;
  cachedPc_ = pc;
  // The next FormatWatch looks the scope up at the new counter.
  cachedScope_.reset();
}

std::string cWatchList::FormatLine(size_t index, ADDR24 pc) {
  return index < watches_.size() ? FormatWatch(*watches_[index], pc) : std::string();
}

} // namespace tsw
