/*
 * Keeps a source file's watch list and watch-dialog history as two numbered key lists in one
 * section of an ini-style profile beside the source. It also remembers what the file last held, so
 * that unchanged lists are not written back. LoadWatches fills both lists and records that
 * snapshot. SaveWatches compares against the snapshot, then removes the file when both lists are
 * empty or rewrites the section otherwise, and refreshes the snapshot only when the write
 * succeeds. DebugInfoDocumentPort makes these calls for a document and reports a failed save on
 * stderr.
 */
#include "gui/panes/debug_info.h"

#include "foundation/xerr.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/writefile.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

namespace tsw {
namespace {

constexpr const char *kSection = "Debug Environment";
constexpr size_t kExpressionBuffer = 256;
constexpr const char *kMissingExpression = ";";
// A damaged count must not make us invent entries without end.
constexpr int64_t kMaxStoredExpressions = 1024;

struct ListKeys {
  const char *count;
  const char *entry;
};
constexpr ListKeys kWatchKeys{"Number of Watches", "Watch{}"};
constexpr ListKeys kHistoryKeys{"Number of cbWatches", "cbWatch{}"};

// Leading decimal digits, as the profile's number reader takes them.
int64_t LeadingNumber(const std::optional<std::string> &text) {
  if (!text)
    return 0;
  int64_t value = 0;
  // from_chars stops at the first non-digit, so "12abc" gives 12, and text with no digits leaves
  // value at 0.
  std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

void LoadList(const plat::ProfileDocument &doc, const ListKeys &keys, cWatchList &list) {
  list.Clear();
  // The clamp makes a negative count read nothing and caps a huge one at 1024 entries.
  int64_t count = std::clamp<int64_t>(LeadingNumber(doc.Get(kSection, keys.count)), 0, kMaxStoredExpressions);
  for (int64_t i = 0; i < count; ++i) {
    // Keys count from zero ("Watch0", "Watch1", …), and an entry absent from the file stands as
    // ";".
    std::string text = doc.Get(kSection, fmt::format(fmt::runtime(keys.entry), i)).value_or(kMissingExpression);
    // The entry is cut to 255 characters, one less than the buffer size, so a 300-character entry
    // keeps its first 255.
    list.Insert(-1, std::string_view(text).substr(0, kExpressionBuffer - 1));
  }
}

void SaveList(plat::ProfileDocument &doc, const ListKeys &keys, const cWatchList &list) {
  // An empty list writes no count, and since the section was removed first, a later load reads a
  // count of 0.
  if (list.Count() == 0)
    return;
  doc.Set(kSection, keys.count, std::to_string(list.Count()));
  for (size_t i = 0; i < list.Count(); ++i)
    doc.Set(kSection, fmt::format(fmt::runtime(keys.entry), i), list.GetExpression(i));
}

} // namespace

void cDebugInfo::CopyFrom(const cDebugInfo &other) {
  // The same clearing and copying steps run for the watch list and then for the history.
  for (auto [to, from] : {std::pair{&watches_, &other.watches_}, {&history_, &other.history_}}) {
    to->Clear();
    to->MarkUncompiled();
    for (const std::string &text : from->Expressions())
      to->Insert(-1, text);
  }
  // The copy stands for the same file, so it knows what the file holds.
  fileWatches_ = other.fileWatches_;
  fileHistory_ = other.fileHistory_;
}

bool cDebugInfo::ChangedSinceFile() const {
  return watches_.Expressions() != fileWatches_ || history_.Expressions() != fileHistory_;
}

std::string DebugFilePath(std::string_view sourcePath) { return plat::ReplaceExtension(sourcePath, "DBG"); }

void LoadWatches(std::string_view sourcePath, cDebugInfo &info) {
  plat::ProfileDocument doc(DebugFilePath(sourcePath));
  LoadList(doc, kWatchKeys, info.watches_);
  LoadList(doc, kHistoryKeys, info.history_);
  info.fileWatches_ = info.watches_.Expressions();
  info.fileHistory_ = info.history_.Expressions();
}

bool SaveWatches(std::string_view sourcePath, cDebugInfo &info) {
  if (!info.ChangedSinceFile())
    return true;
  // The resolved path is used when it resolves, otherwise the unresolved one.
  std::string path = plat::ResolvePath(DebugFilePath(sourcePath)).value_or(DebugFilePath(sourcePath));
  bool ok;
  if (info.watches_.Count() == 0 && info.history_.Count() == 0) {
    // A file that is already absent counts as a successful removal.
    ok = ::unlink(path.c_str()) == 0 || errno == ENOENT;
  } else {
    plat::ProfileDocument doc(path);
    // Dropping the whole section first means no stale entries beyond the new counts survive.
    doc.RemoveSection(kSection);
    SaveList(doc, kWatchKeys, info.watches_);
    SaveList(doc, kHistoryKeys, info.history_);
    ok = doc.Save();
  }
  // The snapshot is taken only on success, so after a failed save the lists still count as changed
  // and the next save tries again.
  if (ok) {
    info.fileWatches_ = info.watches_.Expressions();
    info.fileHistory_ = info.history_.Expressions();
  }
  return ok;
}

void DebugInfoDocumentPort::LoadWatches(const std::string &sourcePath) { tsw::LoadWatches(sourcePath, info_); }

// Saved as the document goes, when no box can be shown any more: the reason
// goes to the error stream.
void DebugInfoDocumentPort::SaveWatches(const std::string &sourcePath) {
  if (tsw::SaveWatches(sourcePath, info_))
    return;
  const std::string file = DebugFilePath(sourcePath);
  // Any fault other than the file not being regular is reported as unwritable.
  const plat::WriteFault fault = plat::CheckWritableFile(file) == plat::WriteFault::kNotRegular
                                     ? plat::WriteFault::kNotRegular
                                     : plat::WriteFault::kUnwritable;
  std::fprintf(stderr, "tsw: the watches of %s could not be saved: %s\n", sourcePath.c_str(),
               UnwrittenFileText(file, fault).c_str());
}

void DebugInfoDocumentPort::CopyFrom(const gui::DebugInfoPort &other) {
  // A port of another kind leaves this one unchanged.
  if (auto *port = dynamic_cast<const DebugInfoDocumentPort *>(&other))
    info_.CopyFrom(port->info_);
}

gui::DebugInfoFactory DebugInfoForDocuments() {
  return [] { return std::make_unique<DebugInfoDocumentPort>(); };
}

} // namespace tsw
