#include "gui/shell/language_module.h"

#include "gui/shell/settings.h"
#include "lang/langabi.h"
#include "platform/notify.h"
#include "platform/paths.h"

#include <cstring>

namespace tsw {
namespace {

void Box(const std::string &text) { plat::Notifier().MessageBox("", text, plat::Buttons::Ok, plat::Icon::None); }

// A box about a module that did not load also names its file and why.
void BoxWithReason(const char *text, const std::string &reason) { Box(std::string(text) + "\n\n" + reason); }

// A fallback is looked for beside the program first, then where the
// system's loader looks; `error` says why the one beside the program did
// not load.
std::unique_ptr<LanguageModule> LoadFallback(const char *name, const std::string &programDirectory,
                                             std::string &error) {
  if (auto module = LanguageModule::Load(name, programDirectory, &error))
    return module;
  return LanguageModule::Load(LanguageModuleFile(name, ""), "", nullptr);
}

struct HookName {
  void *InputMethodHooks::*hook;
  const char *symbol;
  const char *failure;
};
constexpr HookName kHooks[] = {
    {&InputMethodHooks::extraAlpha, lang::kExtraLetterEntryPoint, "Error assigning pzExtraAlpha"},
    {&InputMethodHooks::moveImeConvertWindow, "MOVEIMECONVERTWIN", "Error assigning pMoveImeConvertWin"},
    {&InputMethodHooks::setImeFont, "SetImeFont", "Error assigning pSetImeFont"},
};

} // namespace

StartupModule LoadStartupModule(std::string_view versionText, const std::string &programDirectory) {
  std::string name = kEnglishModuleName;
  ReadResourceModuleName(versionText, name);
  // Only the setting's name and extension count; the module sits beside
  // the program.
  std::string file = LanguageModuleFile(plat::SplitPath(name).name, programDirectory);

  StartupModule result;
  std::string error;
  result.module = LanguageModule::Load(file, programDirectory, &error);
  if (!result.module) {
    BoxWithReason("Cannot find resource module \nspecified in TSW.INI.\nAttempting to load ENGLISH.DLL", error);
    result.module = LoadFallback(kEnglishModuleName, programDirectory, error);
  }
  if (!result.module) {
    BoxWithReason("Cannot find ENGLISH.DLL\nAttempting to load JAPANESE.DLL", error);
    result.module = LoadFallback(kJapaneseModuleName, programDirectory, error);
  }
  if (!result.module) {
    BoxWithReason("Cannot find valid resource module!", error);
    return result;
  }

  SetMessageTexts(result.module.get());
  const char *mark = result.module->Find(lang::kLanguageMarkId);
  if (!mark || std::strcmp(mark, lang::kEnglishMark) != 0) {
    for (const HookName &hook : kHooks) {
      result.hooks.*hook.hook = result.module->Symbol(hook.symbol);
      if (!(result.hooks.*hook.hook))
        Box(hook.failure);
    }
  }
  result.characters = result.module->Characters();
  return result;
}

} // namespace tsw
