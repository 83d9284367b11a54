#include "gui/shell/help_documents.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "gui/dialog_fixture.h"
#include "gui/help_viewer_fixture.h"
#include "gui/editor/source_editor.h"
#include "gui/settings_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"
#include "platform/profile.h"
#include "support/tempdir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tsw {
namespace {

using testing::RecordingViewer;

// With the English texts, so that the boxes say what they are about.
class HelpCommandsTest : public testing::EnglishDialogSuite {
protected:
  // The recorders are installed here and removed in TearDown in reverse order, so nothing keeps
  // pointing at this fixture's members once they are destroyed.
  void SetUp() override {
    plat::SetNotifier(&notifier);
    SetHelpViewer(&viewer);
    SetMessageTexts(module_);
    // Bare names: with the settings folder `dir` they resolve to `dir/tsw.hlp` and
    // `dir/ts_asm.hlp`, which the expected calls below spell out.
    settings.personality.helpFile = "tsw.hlp";
    settings.personality.helpIRFile = "ts_asm.hlp";
  }
  void TearDown() override {
    SetMessageTexts(nullptr);
    SetHelpViewer(nullptr);
    plat::SetNotifier(nullptr);
  }

  // The settings file with `value` of the personality section.
  void StoreValue(const std::string &name, const std::string &value) {
    // The folder is made first so that Save has a place to write. An ASSERT failure here returns
    // only from this helper, not from the test that called it.
    std::filesystem::create_directories(std::filesystem::path(settings.FilePath()).parent_path());
    plat::ProfileDocument document(settings.FilePath());
    document.Set("Tessel C Personality", name, value);
    ASSERT_TRUE(document.Save());
  }
  // Uses a new handler table on each call and runs the worker directly, so no menu or enabler
  // stands between the command and the viewer.
  void Run(uint16_t id) {
    CommandHandlers commands;
    AddHelpCommands(commands, settings);
    const CommandHandlers::Entry *entry = commands.Find(id);
    ASSERT_NE(entry, nullptr) << id;
    EXPECT_FALSE(entry->enabler) << "always enabled";
    entry->worker();
  }

  testing::ConfigHome home;
  testing::TempDir dir;
  Settings settings{"7.06P", dir.path() + "/"};
  RecordingViewer viewer;
  plat::RecordingNotifier notifier;
};

// The raw ids 195 to 198 each open the address stored under their own key; kOnlineDocs opens the
// address held in the settings object.
TEST_F(HelpCommandsTest, EachHelpCommandShowsItsFileOrPage) {
  StoreValue("DefaultURL", "/docs/default.htm");
  StoreValue("DefaultKeywordURL", "/docs/9keyword.htm");
  StoreValue("DefaultOperatorURL", "/docs/10operat.htm");
  StoreValue("DefaultFunctionURL", "/docs/11functn.htm");
  const std::string help = dir.path() + "/tsw.hlp", asmHelp = dir.path() + "/ts_asm.hlp";
  const std::pair<uint16_t, std::string> cases[] = {
      {cmd::kHelpIndex, "contents " + help},
      {cmd::kHelpContents, "contents " + help},
      {cmd::kUsingHelp, "context 2 " + help},
      {cmd::kAssemblerHelp, std::string("keyword ") + kAsmHelpKeyword + " " + asmHelp},
      {cmd::kOnlineDocs, "page " + settings.personality.defaultURL},
      {195, "page /docs/default.htm"},
      {196, "page /docs/9keyword.htm"},
      {197, "page /docs/10operat.htm"},
      {198, "page /docs/11functn.htm"},
  };
  // The calls are cleared on each pass so that each case sees only the one viewer call its command
  // made.
  for (const auto &[id, call] : cases) {
    SCOPED_TRACE(id);
    viewer.calls.clear();
    Run(id);
    EXPECT_EQ(viewer.calls, std::vector<std::string>{call});
  }
  EXPECT_TRUE(notifier.boxes.empty());
}

// A topic of 0x1234 reaches the viewer as its decimal value, 4660.
TEST_F(HelpCommandsTest, TopicZeroClosesHelpAndAFileThatCannotBeShownIsSaid) {
  const HelpFiles files = MakeHelpFiles(settings);
  ShowHelpTopic(viewer, files, kHelpQuit);
  EXPECT_EQ(viewer.calls, std::vector<std::string>{"close"});
  ShowHelpTopic(viewer, files, 0x1234);
  EXPECT_EQ(viewer.calls.back(), "context 4660 " + files.help);
  EXPECT_TRUE(notifier.boxes.empty());

  // A viewer that fails makes ShowAsmHelp raise a single box that names the assembler help file.
  viewer.fails = true;
  ShowAsmHelp(viewer, files);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_NE(notifier.boxes[0].text.find("ts_asm.hlp"), std::string::npos) << notifier.boxes[0].text;
}

TEST_F(HelpCommandsTest, AnEmptyAddressOrAPageTheBrowserRefusesIsBox4004) {
  struct Case {
    const char *stored; // none: the value is absent
    bool browserFails;
    bool started;
  };
  const Case cases[] = {
      {"", false, false},
      {"/docs/9keyword.htm", true, true},
  };
  // With an empty address nothing is started; with a refused page one start is tried. Both cases
  // raise one box titled as the online documents.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    viewer.calls.clear();
    notifier.boxes.clear();
    viewer.fails = c.browserFails;
    // Each pass writes the same key again, so a case never sees the value stored by the one before
    // it.
    StoreValue("DefaultKeywordURL", c.stored);
    Run(196);
    EXPECT_EQ(viewer.calls.size(), c.started ? 1u : 0u);
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_EQ(notifier.boxes[0].title, kOnlineDocumentsTitle);
  }
}

// Before the settings were first saved the file holds no addresses: the
// documents are the shipped pages, and the support page is their contents.
TEST_F(HelpCommandsTest, AnAddressTheFileDoesNotHoldIsTheShippedPage) {
  // Nothing is stored here, so each command falls back to the settings object's default, and every
  // default must lie under "/help/".
  const std::pair<uint16_t, std::string> cases[] = {
      {cmd::kOnlineDocs, settings.personality.defaultURL}, {195, settings.personality.defaultURL},
      {196, settings.personality.defaultKeywordURL},       {197, settings.personality.defaultOperatorURL},
      {198, settings.personality.defaultFunctionURL},
  };
  for (const auto &[id, page] : cases) {
    SCOPED_TRACE(id);
    viewer.calls.clear();
    Run(id);
    EXPECT_EQ(viewer.calls, std::vector<std::string>{"page " + page});
    EXPECT_NE(page.find("/help/"), std::string::npos) << "a shipped page";
  }
  EXPECT_TRUE(notifier.boxes.empty());
}

TEST_F(HelpCommandsTest, F1InTheEditorOnAWordOfTheDialectOpensWhereTheHelpExplainsIt) {
  EditorEnvironment environment;
  environment.settings = &settings;
  cTextEdit edit(std::nullopt, environment);
  edit.Core().InsertText(0, "costate { yield; } total = 1;");
  const std::string help = MakeHelpFiles(settings).help;
  // Column 2 falls in "costate" and column 11 in "yield". Column 20 falls in "total", which is no
  // dialect word, so F1 opens the contents instead.
  const std::pair<uint32_t, std::string> cases[] = {
      {2, "keyword costate " + help},
      {11, "keyword yield " + help},
      {20, "contents " + help},
  };
  for (const auto &[column, call] : cases) {
    viewer.calls.clear();
    edit.SetCaret(0, uint16_t(column));
    QTest::keyClick(edit.EditWidget(), Qt::Key_F1);
    EXPECT_EQ(viewer.calls, std::vector<std::string>{call}) << column;
  }
}

// Every topic and keyword the help commands open is a page of the shipped
// help with the place they name on it.
TEST(ShippedHelp, EveryTopicAndKeywordLeadsToAPlaceOnAShippedPage) {
  std::vector<std::string> pages;
  for (uint32_t context : {kHelpContents, kHelpUsingHelp, kFunctionHelpContext, 0x2000400u, 0x2000500u, 0x2000600u,
                           0x2000700u, 0x1000600u, 0x1000800u, 0x1000D00u, 0x1000E00u, 0x1000A00u, 0x207u, 0x1234u})
    pages.push_back(HelpTopicPage(context));
  for (const char *word :
       {kAsmHelpKeyword, "costate", "cofunc", "slice", "waitfor", "yield", "abort", "shared", "protected", "xmem",
        "nodebug", "char", "use", "GLOBAL_INIT", "segchain", "asm", "BIT", "ESET"})
    pages.push_back(HelpKeywordPage(word));
  // A page without '#' is checked only for existence, since `substr(0, npos)` keeps the whole
  // name. With '#', the file must also hold `id="anchor"`.
  for (const std::string &page : pages) {
    SCOPED_TRACE(page);
    const size_t hash = page.find('#');
    std::ifstream in(std::string(TSW_SOURCE_DIR) + "/help/" + page.substr(0, hash));
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (hash != std::string::npos) {
      EXPECT_NE(text.find("id=\"" + page.substr(hash + 1) + "\""), std::string::npos);
    }
  }
  // Words that are not known keywords map to the function anchor in the library page.
  EXPECT_EQ(HelpKeywordPage("strlen"), "library.html#fn-strlen") << "any other word: the library's function";
}

// Function help on a library function (Ctrl+H, F1 on its name) lands on
// its row: every function the shipped library describes has one.
TEST(ShippedHelp, EveryDescribedLibraryFunctionHasItsPlaceInTheLibraryPage) {
  const std::string target = std::string(TSW_SOURCE_DIR) + "/target/";
  std::ifstream pageFile(std::string(TSW_SOURCE_DIR) + "/help/library.html");
  const std::string page((std::istreambuf_iterator<char>(pageFile)), std::istreambuf_iterator<char>());
  std::vector<std::string> described, missing;
  // Only .LIB files are scanned. The line after each description marker begins with the function's
  // name, which is cut at the first space or tab.
  for (const auto &entry : std::filesystem::directory_iterator(target)) {
    if (entry.path().extension() != ".LIB")
      continue;
    std::ifstream lib(entry.path());
    for (std::string line; std::getline(lib, line);) {
      if (line.find("START FUNCTION DESCRIPTION") == std::string::npos || !std::getline(lib, line))
        continue;
      const std::string name = line.substr(0, line.find_first_of(" \t"));
      described.push_back(name);
      // The anchor is whatever HelpKeywordPage gives for the name, minus its "library.html#"
      // prefix, so a name mapping elsewhere would cut wrongly.
      const std::string anchor = HelpKeywordPage(name).substr(std::string("library.html#").size());
      if (page.find("id=\"" + anchor + "\"") == std::string::npos)
        missing.push_back(name);
    }
  }
  // This guards against a scan that silently found nothing, for example after a change to the
  // marker or the file extension.
  EXPECT_GE(described.size(), 4u) << "the stdio functions at least";
  EXPECT_EQ(missing, std::vector<std::string>{});
}

} // namespace
} // namespace tsw
