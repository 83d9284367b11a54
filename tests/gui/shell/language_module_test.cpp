/*
 * Tries each startup case in a fresh config home and program directory: it copies built shared
 * libraries in under the names the loader looks for, optionally writes the "Resource Module"
 * setting, and records every box while LoadStartupModule runs. It then checks, in order, the first
 * paragraph of each box, the reason paragraph that only "Cannot find" boxes carry, the title and
 * buttons, whether a module came back, its message 1102, which input-method hooks were bound, and
 * which character tables reach the compiler. Message texts are cleared after each case so the next
 * starts with none.
 */
#include "gui/shell/language_module.h"

#include "gui/shell/settings.h"

#include "foundation/restext.h"
#include "gui/settings_fixture.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include "support/buildbin.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tsw {
namespace {

namespace fs = std::filesystem;
using tsw::testing::ConfigHome;

// Passed both to SettingsFilePath and to LoadStartupModule, so the loader reads the very file the
// test writes.
constexpr const char *kVersion = "7.06P";
constexpr const char *kCannotFindSetting =
    "Cannot find resource module \nspecified in TSW.INI.\nAttempting to load ENGLISH.DLL";
constexpr const char *kCannotFindEnglish = "Cannot find ENGLISH.DLL\nAttempting to load JAPANESE.DLL";
constexpr const char *kNoModule = "Cannot find valid resource module!";

using tsw::testing::BuildBin;

// One startup scenario; a null built file in files means the name is filled with text that is not
// a library, so loading finds the file but fails on it.
struct Case {
  const char *name;
  const char *setting; // "Resource Module", or null for none
  // Files of the program directory: its name there and the built file.
  std::vector<std::pair<const char *, const char *>> files;
  // The first paragraph of each expected box, in the order shown.
  std::vector<std::string> boxes;
  const char *title; // message 1102 of what was loaded; null: nothing loaded
  // Whether the extraAlpha hook, and with it the extraLetter table, must be bound.
  bool extraAlpha;
};

// The cases follow the fallback chain: the named module, then English, then Japanese, then a final
// error; a foreign module also gets one box per hook it lacks, and setImeFont stays unbound in
// every case.
TEST(StartupModule, FallsBackInOrderAndBindsInputMethodHooks) {
  const char *english = "libtsw_english.so";
  const Case cases[] = {
      {"no setting", nullptr, {{english, english}}, {}, "Tessel C", false},
      {"setting names the English module", "ENGLISH.DLL", {{english, english}}, {}, "Tessel C", false},
      {"setting with a directory", "C:\\TSW\\english.dll", {{english, english}}, {}, "Tessel C", false},
      {"missing module", "FRENCH.DLL", {{english, english}}, {kCannotFindSetting}, "Tessel C", false},
      {"not a module",
       "BROKEN.DLL",
       {{english, english}, {"libtsw_broken.so", nullptr}},
       {kCannotFindSetting},
       "Tessel C",
       false},
      {"neither: Japanese",
       "FRENCH.DLL",
       {{"libtsw_japanese.so", "libtsw_foreign.so"}},
       {kCannotFindSetting, kCannotFindEnglish, "Error assigning pzExtraAlpha", "Error assigning pMoveImeConvertWin",
        "Error assigning pSetImeFont"},
       "Foreign title",
       false},
      {"foreign module with one hook",
       "IME.DLL",
       {{"libtsw_ime.so", "libtsw_imeonly.so"}},
       {"Error assigning pMoveImeConvertWin", "Error assigning pSetImeFont"},
       "Foreign title",
       true},
      {"nothing at all", nullptr, {}, {kCannotFindSetting, kCannotFindEnglish, kNoModule}, nullptr, false},
  };
  for (const Case &c : cases) {
    ConfigHome home;
    tsw::testing::TempDir program;
    for (auto [name, built] : c.files) {
      // Copies the built library under the module's name; otherwise writes plain text, as for the
      // "not a module" case.
      if (built)
        fs::copy_file(BuildBin() + "/" + built, program / name);
      else
        program.Write(name, "this is not a shared library");
    }
    if (c.setting) {
      std::string file = SettingsFilePath(kVersion);
      // A fresh ConfigHome may lack the settings directory, and the profile write must succeed for
      // the case to mean anything.
      fs::create_directories(fs::path(file).parent_path());
      ASSERT_TRUE(plat::WritePrivateProfileString("Tessel C", "Resource Module", c.setting, file));
    }
    // The notifier is installed only around the load so each case sees just its own boxes, and it
    // is removed before it goes out of scope.
    plat::RecordingNotifier notifier;
    plat::SetNotifier(&notifier);
    StartupModule loaded = LoadStartupModule(kVersion, program.path());
    plat::SetNotifier(nullptr);

    // A box about a module that did not load goes on to name the file it
    // tried and why it did not load.
    std::vector<std::string> boxes;
    for (const auto &box : notifier.boxes) {
      // Everything from the first blank line on is the reason; a box without one keeps its whole
      // text.
      const size_t reason = box.text.find("\n\n");
      boxes.push_back(box.text.substr(0, reason));
      if (reason != std::string::npos) {
        EXPECT_NE(box.text.find(".so: ", reason), std::string::npos) << c.name << ": " << box.text;
      }
      EXPECT_EQ(box.title, "") << c.name;
      EXPECT_EQ(box.buttons, plat::Buttons::Ok) << c.name;
    }
    EXPECT_EQ(boxes, c.boxes) << c.name;
    for (const auto &box : notifier.boxes) {
      // Only boxes about a module that failed to load carry a reason; the hook errors do not.
      const bool aboutLoading = box.text.starts_with("Cannot find");
      EXPECT_EQ(box.text.find("\n\n") != std::string::npos, aboutLoading) << c.name << ": " << box.text;
    }
    // The broken file's box must name its full path in the program directory, followed by ": " and
    // the loader's reason.
    if (std::string(c.name) == "not a module") {
      ASSERT_FALSE(notifier.boxes.empty());
      EXPECT_NE(notifier.boxes[0].text.find("\n\n" + (program / "libtsw_broken.so") + ": "), std::string::npos)
          << notifier.boxes[0].text;
    }
    // A module must come back exactly when the case names a title.
    ASSERT_EQ(loaded.module != nullptr, c.title != nullptr) << c.name;
    if (c.title) {
      EXPECT_STREQ(GetResourceString(1102), c.title) << c.name;
      EXPECT_EQ(loaded.hooks.extraAlpha != nullptr, c.extraAlpha) << c.name;
      EXPECT_EQ(loaded.hooks.setImeFont, nullptr) << c.name;
      // What the compiler is handed: the hook bound, and the module's
      // double-byte characters (English has none).
      EXPECT_EQ(loaded.characters.extraLetter != nullptr, c.extraAlpha) << c.name;
      // Every loaded module but English, whose title is "Tessel C", hands over a lead-byte table.
      EXPECT_EQ(loaded.characters.leadByte != nullptr, std::string(c.title) != "Tessel C") << c.name;
    }
    SetMessageTexts(nullptr);
  }
}

} // namespace
} // namespace tsw
