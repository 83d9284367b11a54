/*
 * Tests the search history, the module's Find, Replace and Go To dialogs, and the editor commands
 * that use them. The dialogs share state through gui::LastSearch(), a global the fixtures reset
 * before and after each test. They also share SearchDialogState, which points at the environment
 * settings holding the histories and remembered options. Each dialog test arms a callback that
 * works controls by id and presses a button, then runs the dialog and checks its result, the last
 * search and the settings. The editor commands run over ScriptedDialogs, which hands back preset
 * answers.
 */
#include "gui/dialogs/search_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/langmodule.h"
#include "gui/dialog_fixture.h"
#include "gui/editor/source_editor.h"
#include "gui/qt_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "support/buildbin.h"

namespace tsw {
namespace {

using Texts = std::vector<std::string>;

// ForEach visits newest first, as the checks below show, so the vector runs from newest to oldest.
Texts Newest(const cComboList &history) {
  Texts texts;
  history.ForEach([&](const std::string &text) { texts.push_back(text); });
  return texts;
}

TEST(SearchHistory, ATextEntersOnceLetterForLetterAndTheOldestGoes) {
  cComboList history;
  // The repeated alpha stays where it first went in instead of moving to the front. Alpha differs
  // in case and enters anew, and the empty text is dropped.
  for (const char *text : {"alpha", "beta", "alpha", "Alpha", ""})
    AddToSearchHistory(history, text);
  EXPECT_EQ(Newest(history), (Texts{"Alpha", "beta", "alpha"}));
  // Three plus sixteen texts exceed the fifteen kept, so the four oldest go: alpha, beta, Alpha
  // and t0.
  for (int i = 0; i < 16; ++i)
    AddToSearchHistory(history, "t" + std::to_string(i));
  EXPECT_EQ(history.Count(), 15);
  EXPECT_EQ(Newest(history).front(), "t15");
  EXPECT_EQ(Newest(history).back(), "t1");
}

// The dialogs of the English module, worked as a user would.
class SearchDialogTest : public testing::EnglishDialogSuite {
protected:
  void SetUp() override {
    // LastSearch is global, so each test starts from an empty search and leaves one behind.
    gui::LastSearch() = {};
    // state has to point at the settings before any dialog reads or writes them.
    state.kept = &settings.environment;
    settings.environment.caseSensitiveSearch = false;
    settings.environment.searchFromCursor = true;
    settings.environment.noPromptReplace = false;
  }
  void TearDown() override { gui::LastSearch() = {}; }
  // `user` works the dialog once it is up; it is cancelled if still open.
  void WhenShown(const std::function<void(QDialog &)> &user) {
    WhenTheDialogIsUp(user);
  }
  static void Click(QDialog &d, uint32_t id) { Get<QPushButton>(d, id)->click(); }

  Settings settings{"test", "/tmp/"};
  SearchDialogState state;
  ModuleSearchDialogs dialogs{*module_, state};
};

TEST_F(SearchDialogTest, FindTakesTheTextAndOptionsOnOkAndNothingOnCancel) {
  settings.environment.findHistory.Push("older");
  settings.environment.findHistory.Push("newer");
  WhenShown([](QDialog &d) {
    auto *text = Get<QComboBox>(d, 101);
    // Pushed as older then newer, the combo lists newer first.
    EXPECT_EQ(text->count(), 2);
    EXPECT_EQ(text->itemText(0), "newer") << "newest first";
    EXPECT_TRUE(Get<QCheckBox>(d, 105)->isChecked()) << "from cursor, as the settings keep it";
    text->setEditText("needle");
    Get<QCheckBox>(d, 102)->setChecked(true);
    // Together with the ticked box 105, these give the case-sensitive, backward and from-caret
    // options expected below.
    Get<QCheckBox>(d, 104)->setChecked(true);
    Click(d, 1);
  });
  ASSERT_TRUE(dialogs.Find(nullptr));
  EXPECT_EQ(gui::LastSearch().text, "needle");
  EXPECT_EQ(gui::LastSearch().options, gui::kCaseSensitive | gui::kBackward | gui::kFromCaret);
  EXPECT_TRUE(settings.environment.caseSensitiveSearch);
  EXPECT_FALSE(state.lastWasReplace);
  EXPECT_EQ(Newest(settings.environment.findHistory), (Texts{"needle", "newer", "older"}));

  // The box offers the last text. The edits made before Cancel must leave the search, the case
  // setting and the three-entry history as they were.
  WhenShown([](QDialog &d) {
    EXPECT_EQ(Get<QComboBox>(d, 101)->currentText(), "needle") << "the last text is offered";
    Get<QComboBox>(d, 101)->setEditText("other");
    Get<QCheckBox>(d, 102)->setChecked(false);
    Click(d, 2);
  });
  EXPECT_FALSE(dialogs.Find(nullptr));
  EXPECT_EQ(gui::LastSearch().text, "needle");
  EXPECT_TRUE(settings.environment.caseSensitiveSearch);
  EXPECT_EQ(settings.environment.findHistory.Count(), 3);
}

// Return finds the text as the box shows it: neither the newest of the
// history put in place of the selected one, nor an entry spelt in another
// case put in place of what was typed.
TEST_F(SearchDialogTest, ReturnFindsTheTextAsShown) {
  struct Case {
    const char *what;
    const char *last;
    const char *typed;
    const char *found;
  };
  const Case cases[] = {
      {"the last text, not the newest entry", "older", nullptr, "older"},
      {"a text the history lacks", "fresh", nullptr, "fresh"},
      {"typed in another case", "older", "NEWER", "NEWER"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with newer above older in the history and its own last text, so the box can
    // open on a text that is not the newest entry.
    settings.environment.findHistory.Clear();
    settings.environment.findHistory.Push("older");
    settings.environment.findHistory.Push("newer");
    gui::LastSearch().text = c.last;
    WhenShown([&](QDialog &d) {
      QLineEdit *edit = Get<QComboBox>(d, 101)->lineEdit();
      // As the box shows it when the dialog opens on a display: selected.
      edit->selectAll();
      if (c.typed)
        edit->setText(c.typed);
      // Return goes to the edit rather than to a button, so the dialog's own handling of the key
      // decides which text is taken.
      QTest::keyClick(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(dialogs.Find(nullptr));
    EXPECT_EQ(gui::LastSearch().text, c.found);
  }
}

TEST_F(SearchDialogTest, ReplaceKeepsItsTextsEvenOnCancelAndReplaceAllAsksForAll) {
  struct Case {
    const char *what;
    bool hasSelection;
    uint32_t button;
    bool confirmed, all, selectionOnly;
  };
  // Button 1 is OK, 107 is Replace All and 2 is Cancel. Box 109 (selection only) is enabled and
  // ticked only when the editor has a selection. Box 106, ticked in every case, turns on
  // noPromptReplace in the settings.
  const Case cases[] = {
      {"ok without a selection", false, 1, true, false, false},
      {"replace all in a selection", true, 107, true, true, true},
      {"cancel", true, 2, false, false, true},
  };
  for (const Case &c : cases) {
    // Histories are cleared per case so each ends with only the texts typed this time.
    settings.environment.findHistory.Clear();
    settings.environment.replaceHistory.Clear();
    WhenShown([&](QDialog &d) {
      auto *selection = Get<QCheckBox>(d, 109);
      EXPECT_EQ(selection->isEnabled(), c.hasSelection) << c.what;
      EXPECT_EQ(selection->isChecked(), c.hasSelection) << c.what;
      Get<QComboBox>(d, 101)->setEditText("old");
      Get<QComboBox>(d, 102)->setEditText("new");
      Get<QCheckBox>(d, 106)->setChecked(true);
      Click(d, c.button);
    });
    std::optional<gui::ReplaceRequest> request = dialogs.Replace(nullptr, c.hasSelection);
    ASSERT_EQ(request.has_value(), c.confirmed) << c.what;
    EXPECT_EQ(gui::LastSearch().text, "old") << c.what;
    EXPECT_EQ(state.replaceText, "new") << c.what;
    EXPECT_TRUE(state.lastWasReplace) << c.what;
    EXPECT_TRUE(settings.environment.noPromptReplace) << c.what;
    EXPECT_EQ(state.selectionOnly, c.selectionOnly) << c.what;
    EXPECT_EQ(Newest(settings.environment.findHistory), Texts{"old"}) << c.what;
    EXPECT_EQ(Newest(settings.environment.replaceHistory), Texts{"new"}) << c.what;
    if (!request)
      continue;
    EXPECT_EQ(request->text, "old");
    EXPECT_EQ(request->replacement, "new");
    EXPECT_EQ(request->all, c.all) << c.what;
    EXPECT_TRUE(request->noPrompt);
    // fromCaret follows searchFromCursor, which SetUp turned on.
    EXPECT_TRUE(request->fromCaret);
    EXPECT_EQ(request->inSelection, c.selectionOnly) << c.what;
  }
}

TEST_F(SearchDialogTest, GotoGivesTheTypedNumberOrNothingOnCancel) {
  WhenShown([](QDialog &d) {
    auto *line = Get<QLineEdit>(d, 101);
    // The edit itself cuts 25 ones to 19 before OK; for " 12 ", the surrounding spaces are ignored
    // when 12 is read.
    line->setText(QString(25, '1'));
    EXPECT_EQ(line->text().size(), 19) << "cut to 19 characters";
    line->setText(" 12 ");
    Click(d, 1);
  });
  EXPECT_EQ(dialogs.GotoLine(nullptr, 40), 12);
  WhenShown([](QDialog &d) { Click(d, 2); });
  EXPECT_EQ(dialogs.GotoLine(nullptr, 40), std::nullopt);
}

// The editor's commands over scripted dialogs.
class ScriptedDialogs : public SearchDialogs {
public:
  bool Find(QWidget *) override {
    // Sets the shared last search, with no options, whether or not it then reports a confirm.
    gui::LastSearch() = {findText, 0};
    return findConfirmed;
  }
  std::optional<gui::ReplaceRequest> Replace(QWidget *, bool hasSelection) override {
    selectionSeen.push_back(hasSelection);
    return replace;
  }
  std::optional<int> GotoLine(QWidget *, int) override { return line; }
  std::optional<std::string> FindNextReplacement() const override { return findNextReplacement; }
  std::string findText;
  bool findConfirmed = true;
  std::optional<gui::ReplaceRequest> replace;
  std::optional<int> line;
  std::optional<std::string> findNextReplacement;
  std::vector<bool> selectionSeen;
};

class EditorSearchCommands : public testing::QtSuite {
protected:
  void SetUp() override {
    plat::SetNotifier(&notifier);
    gui::LastSearch() = {};
  }
  void TearDown() override {
    gui::LastSearch() = {};
    plat::SetNotifier(nullptr);
  }
  // The editor's environment points at the fixture's settings and the given dialogs; the text is
  // loaded and the cursor put at its start.
  std::unique_ptr<cTextEdit> Edit(const std::string &text, SearchDialogs *withDialogs) {
    EditorEnvironment environment;
    environment.settings = &settings;
    environment.searchDialogs = withDialogs;
    auto edit = std::make_unique<cTextEdit>(std::nullopt, environment);
    edit->Core().InsertText(0, text);
    edit->Core().SetCursor(0);
    return edit;
  }
  static void Run(cTextEdit &edit, uint16_t id) {
    // Commands are looked up in the editor widget's own handlers; a missing one fails the case at
    // once.
    const CommandHandlers::Entry *entry = edit.EditWidget()->OwnCommands().Find(id);
    ASSERT_NE(entry, nullptr) << id;
    entry->worker();
  }

  testing::InstalledTexts texts{{{131, "Cannot find \"%s\"."}, {16, "Tessel C"}}};
  plat::RecordingNotifier notifier;
  Settings settings{"test", "/tmp/"};
  ScriptedDialogs dialogs;
};

TEST_F(EditorSearchCommands, FindReplaceAndGotoRunWhatTheirDialogsGave) {
  std::unique_ptr<cTextEdit> edit = Edit("one two\nthree two", &dialogs);
  dialogs.findText = "three";
  Run(*edit, cmd::kFind);
  // three starts the second line, at position (1, 0).
  EXPECT_EQ(edit->Core().SelectionStart(), gui::MakePos(1, 0));

  dialogs.findConfirmed = false;
  // The scripted Find still sets the last search to one, yet reports a cancel.
  dialogs.findText = "one";
  Run(*edit, cmd::kFind);
  EXPECT_EQ(edit->Core().SelectionStart(), gui::MakePos(1, 0)) << "a cancelled find moves nothing";

  gui::ReplaceRequest request;
  request.text = "two";
  request.replacement = "2";
  request.all = true;
  request.noPrompt = true;
  dialogs.replace = request;
  edit->Core().SetCursor(0);
  // Whatever selection state remains after the cursor move is what Replace must be told.
  const bool selected = edit->Core().HasSelection();
  Run(*edit, cmd::kReplace);
  // All with no prompt replaces both occurrences in a single run.
  EXPECT_EQ(edit->File().LineText(0), "one 2");
  EXPECT_EQ(edit->File().LineText(1), "three 2");
  EXPECT_EQ(dialogs.selectionSeen, std::vector<bool>{selected}) << "the dialog learns whether there is a selection";

  dialogs.line = 2;
  Run(*edit, cmd::kGotoLine);
  EXPECT_EQ(gui::PosLine(edit->Core().GetCursor()), 1);
}

TEST_F(EditorSearchCommands, WithoutDialogsTheCommandsAreNotOffered) {
  std::unique_ptr<cTextEdit> edit = Edit("text", nullptr);
  // None of the three ids is registered when the environment has no dialogs.
  for (uint16_t id : {cmd::kFind, cmd::kReplace, cmd::kGotoLine})
    EXPECT_EQ(edit->EditWidget()->OwnCommands().Find(id), nullptr) << id;
}

} // namespace
} // namespace tsw
