/*
 * Links the line sources to the module index. A #use'd library is found by base name, and by
 * extension when one is given. Its module headers are handed over as segments and its names
 * entered into the module index. Each later call yields the body of the module that defines the
 * next pending undefined name.
 */
#include "compcore/cc_mod/cc_mod_link.h"

#include "compcore/cc_mod/cc_mod.h"
#include "compcore/common/cc_session.h"
#include "platform/paths.h"

namespace tsw {
namespace {

std::string FileName(std::string_view path) { return plat::SplitPath(path).name; }

// A file name's base name and extension, upper-cased, without directory.
struct BaseAndExtension {
  std::string base, extension;
};
// Upper-cases via PathKey and splits at the last dot: "a.b.Lib" gives base "A.B", extension "LIB".
BaseAndExtension SplitFileName(std::string_view path) {
  std::string file = plat::PathKey(FileName(path));
  size_t dot = file.rfind('.');
  if (dot == std::string::npos)
    return {file, {}};
  return {file.substr(0, dot), file.substr(dot + 1)};
}

// The first library of the index with the same base name, and the same
// extension unless the name gives none.
ZLibEntry *FindUsedLibrary(const std::string &name) {
  BaseAndExtension wanted = SplitFileName(name);
  for (ZLibEntry *lib : ModuleIndex().Libraries()) {
    BaseAndExtension have = SplitFileName(lib->name.View());
    // "math" matches "MATH.LIB", since an empty extension accepts any; "math.c" does not.
    if (have.base == wanted.base && (wanted.extension.empty() || have.extension == wanted.extension))
      return lib;
  }
  return nullptr;
}

std::string OnDisk(const ZLibEntry &library) {
  std::string name(library.name.View());
  // Falls back to the stored upper-cased name when the path does not resolve.
  return plat::ResolvePath(name).value_or(name);
}

} // namespace

bool ModuleIndexLink::UseLibrary(const std::string &name, UsedLibrary &used) {
  // The directory file is filled even when no library matches.
  used = UsedLibrary();
  used.directoryFile = LibraryDirectoryFile();
  ZLibEntry *library = FindUsedLibrary(name);
  if (!library)
    return false;
  used.directoryLine = library->listedLine;
  used.unread = library->unread;
  used.path = used.unread == plat::ReadFault::kNone ? OnDisk(*library) : library->unreadPath;
  // Tested before being set, so it is true only from the second #use of this library in a compile.
  used.alreadyUsed = (library->flags & ZLibEntry::kHeadersRead) != 0;
  library->flags |= ZLibEntry::kHeadersRead;
  library->modules.ForEach([&](const ZModEntry *m) {
    used.headers.push_back({used.path, m->headerStart, m->headerEnd, m->headerLine});
  });
  InsertLibraryNames(*library, ModuleIndex(), false);
  if (!BiosCompileFlag())
    AddUsedLibrary(FileName(library->name.View()));
  return true;
}

bool ModuleIndexLink::NextModuleToLink(ModuleSegment &body) {
  ZModEntry *m = NextNeededModule();
  if (!m)
    return false;
  // NextNeededModule has already marked this module used.
  body = {OnDisk(*m->library), m->bodyStart, m->bodyEnd, m->bodyLine};
  return true;
}

size_t ModuleIndexLink::PendingNameCount() const { return PendingLabelCount(); }

} // namespace tsw
