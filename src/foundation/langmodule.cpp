/*
 * Turns a language name into a shared-library path, loads it with dlopen and exposes its text,
 * resource and character-test entry points. Load hands the open handle to a LanguageModule, which
 * closes it on destruction. Resource, ResourceNames and Characters look their entry points up with
 * dlsym on each call.
 */
#include "foundation/langmodule.h"

#include <dlfcn.h>

#include "lang/langabi.h"
#include "platform/paths.h"
#include "platform/readfile.h"

namespace tsw {
namespace {

// Far above any module's size (the English one is some 300 KB).
constexpr uint64_t kLargestModule = uint64_t(16) << 20;

// Only ASCII capitals change; other bytes pass through as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return lower;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

std::string LanguageModuleFile(std::string_view name, std::string_view dir) {
  bool hasDir = name.find_first_of("/\\") != std::string_view::npos;
  if (hasDir || EndsWith(name, ".so"))
    return std::string(name);
  // A name with no dot keeps its whole text as the stem.
  std::string_view stem = name.substr(0, name.rfind('.'));
  return plat::JoinPath(dir, "libtsw_" + Lower(stem) + ".so");
}

LanguageModule::LanguageModule(void *handle, std::string path, void *stringFn)
    : handle_(handle), path_(std::move(path)), stringFn_(stringFn) {}

LanguageModule::~LanguageModule() { dlclose(handle_); }

std::unique_ptr<LanguageModule> LanguageModule::Load(std::string_view name, std::string_view dir, std::string *error) {
  std::string path = LanguageModuleFile(name, dir);
  if (std::optional<std::string> found = plat::ResolvePath(path))
    path = *found;
  // The system's loader would wait on a pipe and read a device without end.
  // A bare name is the loader's to look for.
  if (path.find('/') != std::string::npos) {
    // Other faults, such as a missing file, are left for dlopen to report.
    const plat::ReadFault fault = plat::CheckRegularFile(path, kLargestModule);
    if (fault == plat::ReadFault::kNotRegular || fault == plat::ReadFault::kTooLarge) {
      if (error)
        *error = path + (fault == plat::ReadFault::kNotRegular ? ": not a regular file" : ": too large");
      return nullptr;
    }
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char *reason = dlerror();
      *error = path + ": " + (reason ? reason : "cannot be loaded");
    }
    return nullptr;
  }
  void *stringFn = dlsym(handle, lang::kStringEntryPoint);
  if (!stringFn) {
    if (error)
      *error = path + ": not a language module (no " + lang::kStringEntryPoint + ")";
    // No object will own the handle, so it is closed here.
    dlclose(handle);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<LanguageModule>(new LanguageModule(handle, std::move(path), stringFn));
}

const char *LanguageModule::Find(unsigned id) const { return reinterpret_cast<TswLangStringFn>(stringFn_)(id); }

// The view points into the loaded module and stays valid only while this object lives; a null name
// gives nothing.
std::optional<std::string_view> LanguageModule::Resource(const char *name) const {
  auto fn = reinterpret_cast<TswLangResourceFn>(dlsym(handle_, lang::kResourceEntryPoint));
  unsigned long size = 0;
  const unsigned char *bytes = fn && name ? fn(name, &size) : nullptr;
  if (!bytes)
    return std::nullopt;
  return std::string_view(reinterpret_cast<const char *>(bytes), size);
}

// Given a null name, the entry point returns the names separated by NUL bytes. A last name without
// a terminating NUL is taken whole, and an empty name between two NULs is kept.
std::vector<std::string> LanguageModule::ResourceNames() const {
  auto fn = reinterpret_cast<TswLangResourceFn>(dlsym(handle_, lang::kResourceEntryPoint));
  unsigned long size = 0;
  const unsigned char *bytes = fn ? fn(nullptr, &size) : nullptr;
  std::vector<std::string> names;
  if (!bytes)
    return names;
  std::string_view list(reinterpret_cast<const char *>(bytes), size);
  while (!list.empty()) {
    size_t end = list.find('\0');
    names.emplace_back(list.substr(0, end));
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
  }
  return names;
}

void *LanguageModule::Symbol(const char *name) const { return dlsym(handle_, name); }

// The extra-letter hook is skipped only when the module's language mark equals the English mark.
LanguageCharacters LanguageModule::Characters() const {
  LanguageCharacters characters;
  characters.leadByte = reinterpret_cast<TswLangLeadByteFn>(Symbol(lang::kLeadByteEntryPoint));
  const char *mark = Find(lang::kLanguageMarkId);
  if (!mark || std::string_view(mark) != lang::kEnglishMark)
    characters.extraLetter = reinterpret_cast<TswLangExtraLetterFn>(Symbol(lang::kExtraLetterEntryPoint));
  return characters;
}

} // namespace tsw
