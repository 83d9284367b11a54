/*
 * Builds and keeps a name index over the libraries listed in a library directory file: each
 * library is scanned for "beginheader"/"endheader" blocks, which become modules with header and
 * body offsets and the names they declare, and for function description comments, which fill a
 * second index. Scan results are cached per library in binary files beside the library or in the
 * user's cache, and a cache is used only while its stamp, name and offsets agree with the library.
 * BuildLibraryIndex decides on each call whether to rebuild everything or rescan only changed
 * libraries. Afterwards NextNeededModule hands out the module for each still-undefined label, once
 * per link, until ClearLibraryLinkMarks clears those marks; all state lives in one lazily created
 * object that ResetLibraryIndexModule destroys.
 */
#include "compcore/cc_mod/cc_mod.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/common/cc_editor_view.h"
#include "compcore/common/cc_session.h"
#include "foundation/restext.h"
#include "foundation/tastream.h"
#include "platform/atomicfile.h"
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>

namespace tsw {
namespace {

constexpr size_t kMaxHeaderName = 32;
constexpr size_t kMaxDirLine = 255;
constexpr std::string_view kDescriptionMark = "/* START FUNCTION DESCRIPTION";
constexpr std::string_view kBeginHeader = "/*** beginheader";
constexpr std::string_view kEndHeader = "/*** endheader";

// Description names are entered under per-library qualifiers drawn from lastQualifier; pending is
// set from outside and is never deleted here.
struct ModState {
  ZLibMaster modules;
  ZLibMaster descriptions;
  std::string programDir;
  std::string libDirFile;
  std::vector<MissingLibrary> missing;
  uint32_t libDirTime = 0;
  uint32_t lastQualifier = 0;
  PendingLabelNames *pending = nullptr;
};

// Held by pointer so that a reset destroys the old index before the new
// one exists: its names go back to the string table first.
std::unique_ptr<ModState> &StatePtr() {
  static std::unique_ptr<ModState> s;
  return s;
}

ModState &State() {
  std::unique_ptr<ModState> &s = StatePtr();
  if (!s)
    s = std::make_unique<ModState>();
  return *s;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Library names take '.' as well: the run-time routines the code generator
// calls are named so ("L.add").
bool IdentChar(char c) { return CharClasses[static_cast<unsigned char>(c)] & (kClassIdent | kClassPeriod); }

// Low half first, then high half, each written by TaWriteU16; ReadU32 puts them back in the same
// order.
void WriteU32(std::ostream &out, uint32_t value) {
  TaWriteU16(out, uint16_t(value));
  TaWriteU16(out, uint16_t(value >> 16));
}

bool ReadU32(std::istream &in, uint32_t &value) {
  uint16_t low = 0, high = 0;
  if (!TaReadU16(in, low) || !TaReadU16(in, high))
    return false;
  value = low | uint32_t(high) << 16;
  return true;
}

uint32_t QualifierOf(ZLibEntry &library) {
  // Qualifiers are handed out from 1 on first use, leaving 0 for unqualified keys; a library keeps
  // its number until the state is reset.
  if (library.qualifier == 0)
    library.qualifier = ++State().lastQualifier;
  return library.qualifier;
}

// Moves every module of `from` to the end of `to`, linked to `to`.
void TakeModules(ZLibEntry &from, ZLibEntry &to) {
  // Each module taken from `from` is re-pointed at `to` before it is appended, so no module keeps
  // a link to the emptied entry.
  while (ZModEntry *m = from.modules.Get()) {
    m->library = &to;
    to.modules.AddTail(m);
  }
}

// The library text split at LF, each line with its start offset.
struct Line {
  size_t start, end; // end: behind the LF
  std::string_view text;
};
std::vector<Line> SplitLines(const std::string &text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    // A last line with no LF ends at the text's end, e.g. "a\nb" gives {0,2} and {2,3}.
    size_t end = lf == std::string::npos ? text.size() : lf + 1;
    lines.push_back({pos, end, std::string_view(text).substr(pos, end - pos)});
    pos = end;
  }
  return lines;
}

// Index of the line on which the comment that is open at (line, column)
// ends; the lines count if it runs on.
size_t CommentEnd(const std::vector<Line> &lines, size_t line, size_t column) {
  // Only the first line is searched from `column`; every later one from its start.
  for (; line < lines.size(); ++line, column = 0)
    if (lines[line].text.find("*/", column) != std::string_view::npos)
      return line;
  // A comment still open at the file's end ends on the last line.
  return lines.size() - 1;
}

[[noreturn]] void HeaderError(const std::string &path, PlainDiagnostic message, size_t line) {
  // The error names the library file and a 1-based line, column 1.
  SetErrorFileName(path, 0);
  CompileErrorAt(uint16_t(line + 1), 1, message);
}

// Removes from the hash every name that leads to a module of `library`.
void RemoveNames(ZLibMaster &index, const ZLibEntry *library) {
  // Keys are collected first so that the hash is not changed while ForEach walks it.
  std::vector<ModName> keys;
  index.hash.ForEach([&](TaPAssoc<ModName, ZModEntry> *entry) {
    if (entry->value->library == library)
      keys.push_back(entry->key);
  });
  for (const ModName &key : keys)
    index.hash.Remove(key);
}

void RemoveAllLibraries(ZLibMaster &index) {
  // The hash is emptied before the libraries are cleared, because its values point at modules the
  // libraries hold.
  index.hash.Flush(false);
  index.libraries.Clear(true);
}

ZLibEntry &NewLibrary(ZLibMaster &index, const std::string &path) {
  ZLibEntry *library = index.libraries.AddTail(new ZLibEntry());
  // The name is the upper-cased full path; BuildLibraryIndex and FindLibraryFunction compare
  // against exactly this form.
  library->name = BRString(Upper(path));
  library->path = path;
  return *library;
}

// A folder marked read-only takes no files, whoever runs the compile.
bool FolderTakesFiles(const std::string &folder) {
  namespace fs = std::filesystem;
  constexpr auto kWritable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // Any status error counts as not writable, and both the permission bits and the platform check
  // must agree before the cache goes beside the library.
  return !error && (status.permissions() & kWritable) != fs::perms::none && plat::CanWrite(folder);
}

// A library's caches lie beside it; a library in a folder the user may not
// write (one installed with the program) keeps them in the user's cache,
// under a name made of its whole path.
std::string CachePath(const std::string &path, std::string_view ext) {
  const std::string beside = plat::ReplaceExtension(path, ext);
  const std::string folder = plat::SplitPath(path).dir;
  if (FolderTakesFiles(folder.empty() ? "." : folder))
    return beside;
  std::string name;
  // '%' is escaped first as "%25" so that a literal "%2F" in a path cannot be confused with an
  // escaped separator, e.g. "/opt/lib/a.MD1" becomes "%2Fopt%2Flib%2Fa.MD1".
  for (char c : beside)
    name += c == '%' ? std::string("%25") : plat::IsSeparator(c) ? std::string("%2F") : std::string(1, c);
  return plat::JoinPath(plat::JoinPath(plat::UserCacheDirectory(), "index"), name);
}

void LoadOrScanLibrary(const std::string &path, ZLibEntry &module, ZLibEntry &description) {
  ShowMessage<kMsgReadingLibrary>(false);
  // Both caches must load; when either fails, both entries are emptied and scanned together, so
  // the module and description halves always come from the same reading.
  if (!LoadLibraryIndexCache(module, path, "MD1") || !LoadLibraryIndexCache(description, path, "HX1")) {
    module.modules.Clear(true);
    description.modules.Clear(true);
    try {
      ScanLibraryFile(path, module, description);
    } catch (...) {
      // A library whose scan failed counts as changed, so that the next
      // build scans it again (and reports it) instead of keeping it half read.
      module.fileTime = description.fileTime = 0;
      module.stamp = description.stamp = FileStamp{};
      throw;
    }
    // A library that was not read has nothing to keep.
    if (module.unread == plat::ReadFault::kNone) {
      SaveLibraryIndexCache(module, path, "MD1");
      SaveLibraryIndexCache(description, path, "HX1");
    }
  }
  // Description names go in under the library's qualifier; a library whose names are already
  // entered is skipped.
  InsertLibraryNames(description, State().descriptions, true);
}

void InsertModuleNames(ZModEntry &module, ZLibMaster &index, uint32_t qualifier) {
  module.names.ForEach([&](BRString *name) {
    ModName key{*name, qualifier};
    // A name already present is reported, and the older entry is replaced: the module entered last
    // wins.
    if (index.hash.Find(key)) {
      std::string library =
          qualifier ? std::string(module.library->name.View()) : std::string(GetResourceString(kMsgAnyLibrary));
      ShowMessage<kMsgDuplicateName>(true, std::string(name->View()), library);
      index.hash.Remove(key);
    }
    index.hash.Insert(key, &module);
  });
}

// The BIOS command rebuilds the whole index; a BIOS compiled first for the
// Compile command goes by the directory file's time like any compile.
bool RebuildForBiosCompile() { return BiosCompileFlag() && !BiosFirstFlag(); }

} // namespace

bool ZModEntry::Write(std::ostream &out) const {
  // Fields are written as 4, 4, 2, 4, 4 and 2 bytes, then the names; Read takes them back in this
  // order.
  WriteU32(out, headerStart);
  WriteU32(out, headerEnd);
  TaWriteU16(out, headerLine);
  WriteU32(out, bodyStart);
  WriteU32(out, bodyEnd);
  TaWriteU16(out, bodyLine);
  return names.Write(out);
}

bool ZModEntry::Read(std::istream &in) {
  return ReadU32(in, headerStart) && ReadU32(in, headerEnd) && TaReadU16(in, headerLine) && ReadU32(in, bodyStart) &&
         ReadU32(in, bodyEnd) && TaReadU16(in, bodyLine) && names.Read(in);
}

bool ZLibEntry::Write(std::ostream &out) const {
  WriteU32(out, fileTime);
  // Only the whole-second time, the name and the modules are stored; the path and the finer stamp
  // are not.
  return TaWriteText(out, name.View()) && modules.Write(out);
}

bool ZLibEntry::Read(std::istream &in) {
  std::string text;
  if (!ReadU32(in, fileTime) || !TaReadText(in, text))
    return false;
  name = BRString(text);
  bool whole = modules.Read(in);
  // Modules read from a stream get their back-link even when the read stopped early.
  modules.ForEach([&](ZModEntry *m) { m->library = this; });
  return whole;
}

ZLibMaster::~ZLibMaster() { RemoveAllLibraries(*this); }

std::vector<ZLibEntry *> ZLibMaster::Libraries() const { return ListElements(libraries); }

ZLibEntry *ZLibMaster::FindLibrary(std::string_view name) const {
  for (ZLibEntry *library : Libraries())
    if (library->name.View() == name)
      return library;
  return nullptr;
}

ZModEntry *ZLibMaster::Find(std::string_view name, uint32_t qualifier) const {
  // A name absent from the string table cannot be a key, so nothing is looked up, and no string
  // entry is created for the search.
  BRStringEntry *text = FindStringEntry(name);
  if (!text)
    return nullptr;
  ModName key;
  key.name.Attach(text);
  key.qualifier = qualifier;
  auto *entry = hash.Find(key);
  return entry ? entry->value : nullptr;
}

std::vector<std::string> ModuleNames(const ZModEntry &module) {
  std::vector<std::string> out;
  module.names.ForEach([&](BRString *name) { out.emplace_back(name->View()); });
  return out;
}

ZLibMaster &ModuleIndex() { return State().modules; }
ZLibMaster &DescriptionIndex() { return State().descriptions; }
void SetLibraryProgramDirectory(const std::string &dir) { State().programDir = dir; }
void SetPendingLabelNames(PendingLabelNames *pending) { State().pending = pending; }
size_t PendingLabelCount() { return State().pending ? State().pending->Count() : 0; }

std::optional<FileStamp> FileStampOf(const std::string &path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  // The size is read only when the time was, and any failure leaves no stamp.
  const uint64_t size = error ? 0 : std::filesystem::file_size(path, error);
  const std::optional<uint32_t> seconds = plat::FileModTime(path);
  if (error || !seconds)
    return std::nullopt;
  return FileStamp{*seconds, int64_t(time.time_since_epoch().count()), size};
}

namespace {
void ReportUnsavedEdits(const std::string &path) {
  EditorView *editor = CurrentEditorView();
  if (editor && !path.empty() && editor->OpenAndModified(path))
    ShowMessage<kMsgLibraryModifiedInEditor>(true);
}
} // namespace

int FileStampChanged(const std::string &path, FileStamp &stored) {
  ReportUnsavedEdits(path);
  std::optional<FileStamp> now;
  if (!path.empty())
    now = FileStampOf(path);
  // A path that is empty or has no stamp counts as changed, and the stored stamp stays as it was.
  if (!now)
    return 1;
  bool changed = *now != stored;
  // The stored stamp is refreshed whether or not it changed.
  stored = *now;
  return changed ? 1 : 0;
}

int FileTimeChanged(const std::string &path, uint32_t &storedTime) {
  ReportUnsavedEdits(path);
  std::optional<uint32_t> now;
  if (!path.empty())
    now = plat::FileModTime(path);
  if (!now)
    return 1;
  bool changed = *now != storedTime;
  storedTime = *now;
  return changed ? 1 : 0;
}

void ScanLibraryFile(const std::string &path, ZLibEntry &modules, ZLibEntry &descriptions) {
  plat::FileText read = plat::ReadWholeFile(path, plat::kLargestSourceFile);
  // Both entries record the read fault; an unread library keeps its path for the report and gets
  // no modules.
  modules.unread = descriptions.unread = read.fault;
  modules.unreadPath = descriptions.unreadPath = read.Read() ? std::string() : path;
  if (!read.Read())
    return;
  const std::string &text = read.text;
  uint32_t time = plat::FileModTime(path).value_or(0);
  modules.fileTime = descriptions.fileTime = time;
  std::vector<Line> lines = SplitLines(text);
  // `open` lies between beginheader and endheader; `last` is a closed module whose body ends only
  // at the next beginheader or at the file's end.
  std::unique_ptr<ZModEntry> open, last;
  size_t openLine = 0; // the "beginheader" line of the open module
  auto finishLast = [&](uint32_t end) {
    if (last) {
      last->bodyEnd = end;
      modules.modules.AddTail(last.release());
    }
  };
  auto addName = [](ZModEntry &m, std::string_view name) { m.names.AddTail(new BRString(name)); };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view t = lines[i].text;
    if (t.starts_with(kDescriptionMark)) {
      auto d = std::make_unique<ZModEntry>();
      d->library = &descriptions;
      // A block that ends with the file is empty, not one that ends
      // before it starts.
      d->bodyStart = d->bodyEnd = uint32_t(lines[i].end);
      // The name is the run of identifier characters at the start of the line after the mark; a
      // line starting with anything else gives no name.
      if (++i < lines.size()) {
        std::string_view n = lines[i].text;
        size_t len = 0;
        while (len < n.size() && IdentChar(n[len]))
          ++len;
        // Cut as header names are, so the cache reader takes it back.
        if (len)
          addName(*d, n.substr(0, std::min(len, kMaxHeaderName)));
        // The body runs to the end of the line where the comment closes, and the scan resumes
        // after it, so marks inside a description are never taken.
        i = CommentEnd(lines, i, 0);
        d->bodyEnd = uint32_t(lines[i].end);
      }
      descriptions.modules.AddTail(d.release());
    } else if (t.starts_with(kBeginHeader)) {
      if (open)
        HeaderError(path, Plain<kMsgNestedHeader>(), i);
      // The previous module's body ends where this header line starts.
      finishLast(uint32_t(lines[i].start));
      open = std::make_unique<ZModEntry>();
      open->library = &modules;
      openLine = i;
      // Names separated by ',' up to the comment's end, across lines.
      size_t column = kBeginHeader.size();
      for (;;) {
        std::string_view l = lines[i].text;
        size_t close = l.find("*/", column);
        std::string_view part = l.substr(column, close == std::string_view::npos ? l.npos : close - column);
        size_t p = 0;
        while (p < part.size()) {
          if (IdentChar(part[p])) {
            size_t q = p;
            while (q < part.size() && IdentChar(part[q]))
              ++q;
            // Longer names are cut to 32 bytes, the same limit the cache check applies.
            addName(*open, part.substr(p, std::min(q - p, kMaxHeaderName)));
            p = q;
          } else {
            ++p;
          }
        }
        if (close != std::string_view::npos || i + 1 >= lines.size()) {
          open->headerStart = uint32_t(close == std::string_view::npos ? lines[i].end : lines[i].start + close + 2);
          // The header text begins on the line where its names end: its
          // lines are numbered from there.
          open->headerLine = uint16_t(i);
          break;
        }
        ++i;
        column = 0;
      }
    } else if (t.starts_with(kEndHeader)) {
      if (!open)
        HeaderError(path, Plain<kMsgStrayEndHeader>(), i);
      // The header ends and the body starts at the start of the endheader line, whose 0-based
      // index numbers the body.
      open->headerEnd = open->bodyStart = uint32_t(lines[i].start);
      open->bodyLine = uint16_t(i);
      // Lines up to the end of the endheader comment are skipped, so text inside it is never read
      // as a mark.
      i = CommentEnd(lines, i, kEndHeader.size());
      last = std::move(open);
    }
  }
  if (open)
    HeaderError(path, Plain<kMsgUnclosedHeader>(), openLine);
  // The last closed module's body runs to the end of the file.
  finishLast(uint32_t(text.size()));
}

void SaveLibraryIndexCache(const ZLibEntry &entry, const std::string &path, std::string_view ext) {
  // Serialising in memory first means a failed write leaves the old cache file untouched.
  std::ostringstream out(std::ios::binary);
  // A cache that cannot be written only costs a scan next time.
  if (!entry.Write(out))
    return;
  const std::string cache = CachePath(path, ext);
  std::error_code error;
  // A folder that cannot be made is ignored here; the write that follows is then the step that
  // does not happen.
  std::filesystem::create_directories(plat::SplitPath(cache).dir, error);
  plat::WriteFileAtomically(cache, out.str());
}

bool LoadLibraryIndexCache(ZLibEntry &entry, const std::string &path, std::string_view ext) {
  const std::string cachePath = CachePath(path, ext);
  auto libraryStamp = FileStampOf(path);
  auto cacheStamp = FileStampOf(cachePath);
  // A library too large to read is scanned, to be refused as that.
  if (!libraryStamp || !cacheStamp || libraryStamp->size > plat::kLargestSourceFile)
    return false;
  // The cache keeps whole seconds only: a library changed after its cache
  // was written, within the same second, is not what the cache describes.
  if (libraryStamp->fineTime > cacheStamp->fineTime)
    return false;
  // Checks run from cheapest to dearest: stamps first, then the read, the parse and the offsets.
  plat::FileText cache = plat::ReadWholeFile(cachePath, plat::kLargestSourceFile);
  if (!cache.Read())
    return false;
  std::istringstream in(std::move(cache.text), std::ios::binary);
  ZLibEntry cached;
  // Trailing bytes after a whole entry reject the cache as well.
  if (!cached.Read(in) || in.peek() != std::char_traits<char>::eof())
    return false;
  std::string dirKey = plat::PathKey(State().programDir);
  std::string nameKey = plat::PathKey(cached.name.View());
  // The cached name must be a path strictly under the program directory, equal to the entry's
  // name, and its time must equal the library's current whole second.
  if (nameKey.size() <= dirKey.size() || !nameKey.starts_with(dirKey) || cached.name != entry.name ||
      cached.fileTime != libraryStamp->seconds)
    return false;
  // Every offset must lie in the library and every name be one a scan
  // could have found.
  const uint64_t size = libraryStamp->size;
  bool consistent = true;
  cached.modules.ForEach([&](const ZModEntry *m) {
    consistent = consistent && m->headerStart <= m->headerEnd && m->headerEnd <= size && m->bodyStart <= m->bodyEnd &&
                 m->bodyEnd <= size;
    m->names.ForEach([&](const BRString *n) {
      consistent = consistent && !n->View().empty() && n->View().size() <= kMaxHeaderName;
    });
  });
  if (!consistent)
    return false;
  // The entry is replaced only after every check has passed, so a refused cache leaves it as it
  // was.
  entry.modules.Clear(true);
  entry.fileTime = cached.fileTime;
  entry.unread = plat::ReadFault::kNone;
  entry.unreadPath.clear();
  TakeModules(cached, entry);
  return true;
}

void InsertLibraryNames(ZLibEntry &library, ZLibMaster &index, bool withLibrary) {
  // The flag makes repeated calls enter nothing twice until BuildLibraryIndex or a rescan clears
  // it.
  if (library.flags & ZLibEntry::kNamesEntered)
    return;
  uint32_t qualifier = withLibrary ? QualifierOf(library) : 0;
  library.modules.ForEach([&](ZModEntry *m) { InsertModuleNames(*m, index, qualifier); });
  library.flags |= ZLibEntry::kNamesEntered;
}

std::vector<ListedLibrary> ListedLibraries(std::string_view libDirText) {
  std::vector<ListedLibrary> names;
  size_t pos = 0;
  for (uint32_t number = 1; pos < libDirText.size(); ++number) {
    size_t lf = libDirText.find('\n', pos);
    // A missing final LF reads to the end of the text; numbers count every line, skipped ones
    // included, so each matches its line in the file.
    std::string line = Upper(libDirText.substr(pos, std::min(lf, libDirText.size()) - pos));
    pos = lf == std::string_view::npos ? libDirText.size() : lf + 1;
    // Lines are cut to 255 bytes before the comment test.
    line.resize(std::min(line.size(), kMaxDirLine));
    if (line.empty() || line[0] == '*' || line[0] == '\r')
      continue;
    // Text from the first tab, ';' or CR on is dropped, e.g. "math;x" becomes "MATH" and then
    // "MATH.LIB".
    line = line.substr(0, line.find_first_of("\t;\r\n"));
    // Only the file-name part is tested, so a dot in a folder name does not count as an extension.
    if (plat::SplitPath(line).name.find('.') == std::string::npos)
      line += ".LIB";
    names.push_back({std::move(line), number});
  }
  return names;
}

int BuildLibraryIndex(const std::string &libDirFile) {
  ModState &s = State();
  ShowMessage<kMsgIndexing>(false);
  auto found = plat::ResolvePath(libDirFile, s.programDir);
  // A list file that cannot be found or read returns 1 and leaves the index as it was.
  if (!found)
    return 1;
  plat::FileText libDir = plat::ReadWholeFile(*found, plat::kLargestListFile);
  if (!libDir.Read())
    return 1;
  s.libDirFile = *found;
  // FileTimeChanged is always called, so the stored time stays current even when the BIOS check
  // alone forces the rebuild.
  bool rebuild = FileTimeChanged(*found, s.libDirTime) != 0 || RebuildForBiosCompile();
  // Module names are entered again on every build; description names stay except for libraries
  // rebuilt or rescanned below.
  s.modules.hash.Flush(false);
  s.modules.libraries.ForEach([](ZLibEntry *lib) { lib->flags &= uint8_t(~ZLibEntry::kNamesEntered); });
  std::string baseDir = plat::SplitPath(*found).dir;

  // A library that is not there stays listed, to be named where it is
  // used.
  struct ListedPath {
    std::string path;
    uint32_t line;
  };
  std::vector<ListedPath> paths;
  s.missing.clear();
  for (const ListedLibrary &listed : ListedLibraries(libDir.text)) {
    const std::optional<std::string> onDisk = plat::ResolvePath(listed.name, baseDir);
    // A library not found keeps a joined native path, so its scan records the read fault under
    // that path.
    paths.push_back({onDisk.value_or(plat::NativePath(plat::JoinPath(baseDir, listed.name))), listed.line});
    if (!onDisk)
      s.missing.push_back({listed.line, paths.back().path});
  }

  // Pairing the n-th line with the n-th library only holds while the lists
  // agree; anything else rebuilds.
  std::vector<ZLibEntry *> modules = s.modules.Libraries();
  std::vector<ZLibEntry *> descriptions = s.descriptions.Libraries();
  // Stored libraries are matched to list lines by position, comparing each stored name with the
  // upper-cased path.
  rebuild = rebuild || paths.size() != modules.size() || descriptions.size() != modules.size();
  for (size_t i = 0; !rebuild && i < paths.size(); ++i)
    rebuild = modules[i]->name.View() != Upper(paths[i].path);

  if (rebuild) {
    RemoveAllLibraries(s.descriptions);
    RemoveAllLibraries(s.modules);
    for (const ListedPath &listed : paths) {
      ZLibEntry &m = NewLibrary(s.modules, listed.path);
      ZLibEntry &d = NewLibrary(s.descriptions, listed.path);
      m.listedLine = listed.line;
      // Called for its stamp only; on a first build every library counts as changed anyway.
      FileStampChanged(listed.path, m.stamp);
      m.fileTime = d.fileTime = m.stamp.seconds;
      LoadOrScanLibrary(listed.path, m, d);
    }
    return 0;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    ZLibEntry &m = *modules[i];
    ZLibEntry &d = *descriptions[i];
    m.listedLine = paths[i].line;
    // An unchanged library keeps its modules and its description names.
    if (!FileStampChanged(paths[i].path, m.stamp))
      continue;
    m.fileTime = m.stamp.seconds;
    // Its description names are removed and its flags cleared, so that InsertLibraryNames enters
    // the new ones; module names come back through the emptied hash.
    RemoveNames(s.descriptions, &d);
    d.flags = 0;
    m.modules.Clear(true);
    d.modules.Clear(true);
    ShowMessage<kMsgLibraryChanged>(false);
    LoadOrScanLibrary(paths[i].path, m, d);
  }
  return 0;
}

const std::string &LibraryDirectoryFile() { return State().libDirFile; }

const std::vector<MissingLibrary> &MissingListedLibraries() { return State().missing; }

void ClearLibraryLinkMarks() {
  State().modules.libraries.ForEach([](ZLibEntry *lib) {
    lib->flags &= uint8_t(~ZLibEntry::kHeadersRead);
    lib->modules.ForEach([](ZModEntry *m) { m->flags &= uint8_t(~ZModEntry::kModuleUsed); });
  });
}

ZModEntry *NextNeededModule() {
  ModState &s = State();
  // There is nothing to take without a pending list, or while any record has been dropped.
  if (!s.pending || DroppedRecordCount() != 0)
    return nullptr;
  s.pending->PurgeDefined();
  // Undefined names that no library module declares are passed over.
  while (std::optional<std::string> name = s.pending->PopUndefined()) {
    ZModEntry *m = s.modules.Find(*name);
    if (!m)
      continue;
    std::string library(m->library->name.View());
    // A module already taken in this link is an error, and no module is returned.
    if (m->flags & ZModEntry::kModuleUsed) {
      CompileError<kMsgModuleAlreadyTaken>(*name, library);
      return nullptr;
    }
    m->flags |= ZModEntry::kModuleUsed;
    ShowMessage<kMsgTakingModule>(false, *name, library);
    return m;
  }
  return nullptr;
}

int FindLibraryFunction(const std::string &text, ZModEntry **entry, bool exact) {
  std::string function = text, library;
  if (!exact) {
    // "name in LIB" looks in one library only; LIB must match the stored name, i.e. the full path
    // in capitals, as ListLibraryFunctions writes it.
    size_t in = text.find(" in ");
    if (in != std::string::npos) {
      function = text.substr(0, in);
      library = Upper(text.substr(in + 4));
    }
  }
  ZModEntry *match = nullptr;
  int count = 0;
  for (ZLibEntry *lib : State().descriptions.Libraries()) {
    if (!library.empty() && lib->name.View() != library)
      continue;
    // QualifierOf may give a number to a library that has none yet; the look-up then simply finds
    // nothing.
    if (ZModEntry *m = State().descriptions.Find(function, QualifierOf(*lib))) {
      match = m;
      ++count;
    }
  }
  // No match, or a name found in several libraries, returns 0 and leaves *entry untouched.
  if (count != 1)
    return 0;
  *entry = match;
  return 1;
}

void ListLibraryFunctions(const std::function<void(const std::string &)> &add) {
  State().descriptions.libraries.ForEach([&](ZLibEntry *lib) {
    lib->modules.ForEach([&](ZModEntry *m) {
      // Each entry takes the "name in path" form that FindLibraryFunction splits again.
      m->names.ForEach([&](BRString *n) { add(std::string(n->View()) + " in " + lib->path); });
    });
  });
}

// The old state's indexes are destroyed here; the next call to State() builds an empty one.
void ResetLibraryIndexModule() { StatePtr().reset(); }

} // namespace tsw
