/*
 * Drives the compiler options dialog through scripted user actions and checks what reaches the
 * settings, the option values and the injected services. The fixture resets a shared Settings, a
 * CompilerOptionValues and a CompilerOptionsServices whose callbacks read from and record into
 * fixture members. Run schedules a script with WhenTheDialogIsUp before it runs the dialog
 * modally, so the script acts while the dialog is up. A recording notifier installed in SetUp
 * captures any refusal box. A separate test covers how the compiler library directory is resolved.
 */
#include "gui/dialogs/compiler_options_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/dialog_fixture.h"
#include "gui/shell/settings.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"

namespace tsw::testing {
namespace {

// With the user's library enabled, its path comes back as given; otherwise the default is joined
// to the directory passed in, so lib.dir under /prog/ gives /prog/lib.dir.
TEST(CompilerLibraryDirectory, TheUsersFileWhenEnabledElseTheProgramDirectorysDefault) {
  Settings settings{"test", "/prog/"};
  settings.locations.userLibDir = "/home/me/mylib.dir";
  settings.locations.defaultLibDir = "lib.dir";
  settings.main.userLibEnabled = true;
  EXPECT_EQ(CompilerLibraryDirectory(settings, "/prog/"), "/home/me/mylib.dir");
  settings.main.userLibEnabled = false;
  EXPECT_EQ(CompilerLibraryDirectory(settings, "/prog/"), "/prog/lib.dir");
  // A Windows-style relative default: from /prog/bin/ the .. climbs back to /prog/ and the
  // backslashes become slashes, giving /prog/target/LIB.DIR.
  settings.locations.defaultLibDir = "..\\target\\LIB.DIR";
  EXPECT_EQ(CompilerLibraryDirectory(settings, "/prog/bin/"), "/prog/target/LIB.DIR") << "in this machine's form";
}

// Every case reads and writes the same members, so a case that loops over several runs calls Reset
// before each one.
class CompilerOptionsDialog : public EnglishDialogSuite {
protected:
  // The notifier is installed first, so any refusal box the dialog raises is recorded rather than
  // shown.
  void SetUp() override {
    plat::SetNotifier(&notifier);
    Reset();
  }
  // The settings and values every case starts from.
  void Reset() {
    // Boxes left from an earlier loop iteration are dropped, so each case counts only its own.
    notifier.boxes.clear();
    settings.main.biosFileType = 0;
    settings.main.userLibEnabled = false;
    settings.main.userBiosEnabled = true;
    settings.main.restrictWatchExp = false;
    settings.locations.userLibDir = "";
    settings.locations.defaultUserBios = "/b/MYBIOS.C";
    settings.compiler.maxErrors = 10;
    settings.compiler.maxSeriousWarnings = 5;
    settings.compiler.maxTrivialWarnings = 5;
    settings.compiler.maxRows = 22;
    // Distinct values make each field traceable: the first test changes warn, index, ptr, size and
    // the three tc flags, and expects the rest back as set here.
    values = {.warn = 1, .index = 1, .ptr = 0, .stack = 7, .size = 1, .lit = 8, .mac = 9, .sym = 10, .cchexf = 11,
              .tcprot = 0, .tcptr = 1, .tcdmtn = 0};
    // definesText hands over the current defines and setDefines only appends what it is given.
    // chooseFile logs each request and returns chosenFile, where an empty optional plays a
    // cancelled choice.
    services.definesText = [this] { return defines; };
    services.setDefines = [this](const std::string &text) { definesSet.push_back(text); };
    services.executableDirectory = "/prog/";
    services.chooseFile = [this](QWidget *, const FileChoice &choice) {
      choices.push_back(choice);
      return chosenFile;
    };
  }
  // The notifier lives in this fixture, so it is uninstalled before the fixture is destroyed.
  void TearDown() override { plat::SetNotifier(nullptr); }

  // In these tests the result is true when OK closed the dialog and stored the edits, and false
  // after Cancel.
  bool Run(const std::function<void(QDialog &)> &user) {
    WhenTheDialogIsUp(user);
    return RunCompilerOptionsDialog(*module_, nullptr, settings, values, services);
  }
  // Buttons 1 and 2 serve as this dialog's OK and Cancel.
  static void Ok(QDialog &d) { Get<QPushButton>(d, 1)->click(); }
  static void Cancel(QDialog &d) { Get<QPushButton>(d, 2)->click(); }

  // Text 16 is the title of refusal boxes, and text 4027 is their format, filled with the field
  // name and its two bounds.
  InstalledTexts texts{{{16, "Tessel C"}, {4027, "%s must be a number from %d to %d."}}};
  plat::RecordingNotifier notifier;
  Settings settings{"test", "/prog/"};
  CompilerOptionValues values;
  CompilerOptionsServices services;
  std::string defines = "A=1;B";
  std::vector<std::string> definesSet;
  std::vector<FileChoice> choices;
  std::optional<std::string> chosenFile;
};

TEST_F(CompilerOptionsDialog, TheControlsShowTheValuesAndOkStoresWhatTheUserChanged) {
  // The same edits run once under Cancel and once under OK, so the closing button is the only
  // difference between the two runs.
  auto change = [](QDialog &d) {
    EXPECT_TRUE(Get<QRadioButton>(d, 103)->isChecked()) << "warn 1: the serious warnings";
    EXPECT_TRUE(Get<QCheckBox>(d, 104)->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(d, 105)->isChecked());
    EXPECT_TRUE(Get<QRadioButton>(d, 107)->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(d, 119)->isChecked());
    EXPECT_TRUE(Get<QRadioButton>(d, 128)->isChecked());
    EXPECT_TRUE(Get<QRadioButton>(d, 109)->isChecked());
    EXPECT_EQ(Get<QLineEdit>(d, 132)->text(), "/b/MYBIOS.C");
    EXPECT_EQ(Get<QLineEdit>(d, 116)->text(), "10");
    EXPECT_EQ(Get<QLineEdit>(d, 111)->text(), "10") << "the warning total";
    // From here on, each control is moved away from its starting state.
    Get<QRadioButton>(d, 101)->setChecked(true);
    Get<QCheckBox>(d, 104)->setChecked(false);
    Get<QCheckBox>(d, 105)->setChecked(true);
    Get<QRadioButton>(d, 108)->setChecked(true);
    Get<QCheckBox>(d, 117)->setChecked(true);
    Get<QCheckBox>(d, 119)->setChecked(false);
    Get<QCheckBox>(d, 118)->setChecked(true);
    Get<QRadioButton>(d, 125)->setChecked(true);
    Get<QCheckBox>(d, 113)->setChecked(true);
    Get<QLineEdit>(d, 114)->setText("/u/LIB.DIR");
    Get<QCheckBox>(d, 130)->setChecked(false);
    Get<QRadioButton>(d, 110)->setChecked(true);
  };
  // Copy kept to prove that Cancel leaves the values untouched.
  const CompilerOptionValues before = values;
  EXPECT_FALSE(Run([&](QDialog &d) {
    change(d);
    Cancel(d);
  }));
  EXPECT_EQ(values, before) << "Cancel stores nothing";
  EXPECT_FALSE(settings.main.userLibEnabled);
  EXPECT_EQ(settings.main.biosFileType, 0);

  // Second run, OK this time: the settings and values must now hold the results of the same edits.
  EXPECT_TRUE(Run([&](QDialog &d) {
    change(d);
    Ok(d);
  }));
  const CompilerOptionValues expected = {.warn = 2, .index = 0, .ptr = 1, .stack = 7, .size = 0, .lit = 8, .mac = 9,
                                         .sym = 10, .cchexf = 11, .tcprot = 1, .tcptr = 0, .tcdmtn = 1};
  EXPECT_EQ(values, expected) << "the values it does not show ride along";
  EXPECT_EQ(settings.main.biosFileType, 1);
  EXPECT_TRUE(settings.main.userLibEnabled);
  EXPECT_EQ(settings.locations.userLibDir, "/u/LIB.DIR");
  EXPECT_FALSE(settings.main.userBiosEnabled);
  EXPECT_TRUE(settings.main.restrictWatchExp);
  EXPECT_TRUE(notifier.boxes.empty());
}

TEST_F(CompilerOptionsDialog, TheLimitsAreTakenInRangeAndARefusedOneKeepsTheDialogAndEveryValue) {
  struct Case {
    const char *name;
    const char *errors, *warnings;
    bool closes;
    std::string box; // the refusal shown, if any
    // The limits the settings must hold afterwards, including the rows, which are derived from the
    // other limits.
    uint16_t maxErrors, serious, trivial, rows;
  };
  // An accepted pair sets rows to two plus the error count plus the warning total: 2+10+5=17 and
  // 2+100+5=107. An empty error field counts as 0 there (2+0+5=7), though maxErrors keeps 10. An
  // empty total leaves the warnings and rows at 5, 5 and 22. A total of 5 lands as 2 serious and 3
  // trivial, and every refusal leaves each limit at its Reset value.
  const Case cases[] = {
      {"both in range", "10", "5", true, "", 10, 2, 3, 17},
      {"the highest error count", "100", "5", true, "", 100, 2, 3, 107},
      {"no error count keeps it", "", "5", true, "", 10, 2, 3, 7},
      {"no warning total keeps them and the rows", "20", "", true, "", 20, 5, 5, 22},
      {"too many errors", "101", "5", false, "Errors must be a number from 1 to 100.", 10, 5, 5, 22},
      {"no errors at all", "0", "5", false, "Errors must be a number from 1 to 100.", 10, 5, 5, 22},
      {"a total leaving no serious warning", "10", "1", false, "Warnings must be a number from 2 to 100.", 10, 5, 5,
       22},
      {"too many warnings", "10", "101", false, "Warnings must be a number from 2 to 100.", 10, 5, 5, 22},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the base state, including an empty box list.
    Reset();
    bool openAfterOk = false;
    // A refused OK leaves the dialog visible; the script then cancels, so the dialog still ends
    // and the run returns.
    const bool stored = Run([&](QDialog &d) {
      Get<QCheckBox>(d, 113)->setChecked(true); // a change Cancel must undo
      Get<QLineEdit>(d, 116)->setText(c.errors);
      Get<QLineEdit>(d, 111)->setText(c.warnings);
      Ok(d);
      openAfterOk = d.isVisible();
      if (openAfterOk)
        Cancel(d);
    });
    EXPECT_EQ(stored, c.closes);
    EXPECT_EQ(openAfterOk, !c.closes);
    EXPECT_EQ(settings.main.userLibEnabled, c.closes) << "a refused OK stores nothing";
    if (c.box.empty()) {
      EXPECT_TRUE(notifier.boxes.empty());
    } else {
      // A refusal shows exactly one box, titled from text 16.
      ASSERT_EQ(notifier.boxes.size(), 1u);
      EXPECT_EQ(notifier.boxes[0].text, c.box);
      EXPECT_EQ(notifier.boxes[0].title, "Tessel C");
    }
    EXPECT_EQ(settings.compiler.maxErrors, c.maxErrors);
    EXPECT_EQ(settings.compiler.maxSeriousWarnings, c.serious);
    EXPECT_EQ(settings.compiler.maxTrivialWarnings, c.trivial);
    EXPECT_EQ(settings.compiler.maxRows, c.rows);
  }
}

TEST_F(CompilerOptionsDialog, EachPathFieldAndItsChooserFollowTheirCheckBox) {
  // The chooser returns this path until it is reset below.
  chosenFile = "/chosen/NEW.DIR";
  Run([&](QDialog &d) {
    auto *libraryOn = Get<QCheckBox>(d, 113);
    // The library starts off, so its field and chooser are disabled, while the user BIOS starts
    // on.
    EXPECT_FALSE(FindControl(d, 114)->isEnabled());
    EXPECT_FALSE(FindControl(d, 115)->isEnabled());
    EXPECT_TRUE(FindControl(d, 132)->isEnabled()) << "the user BIOS is on";
    libraryOn->setChecked(true);
    EXPECT_TRUE(FindControl(d, 114)->isEnabled());
    EXPECT_TRUE(FindControl(d, 115)->isEnabled());
    // A chosen file replaces the field's text.
    Get<QPushButton>(d, 115)->click();
    EXPECT_EQ(Get<QLineEdit>(d, 114)->text(), "/chosen/NEW.DIR");
    Get<QCheckBox>(d, 130)->setChecked(false);
    EXPECT_FALSE(FindControl(d, 131)->isEnabled());
    EXPECT_FALSE(FindControl(d, 132)->isEnabled());
    // From here the chooser behaves as if the user cancelled it.
    chosenFile.reset();
    Get<QCheckBox>(d, 130)->setChecked(true);
    Get<QPushButton>(d, 131)->click();
    EXPECT_EQ(Get<QLineEdit>(d, 132)->text(), "/b/MYBIOS.C") << "a cancelled choice keeps the field";
    Cancel(d);
  });
  // One request is logged per chooser click, in order: the library first, then the BIOS.
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].initial, "/prog/") << "an empty field starts in the program directory";
  EXPECT_NE(choices[0].filter.find("*.dir"), std::string::npos);
  // A filled field starts the chooser at the field's current value.
  EXPECT_EQ(choices[1].initial, "/b/MYBIOS.C");
  EXPECT_NE(choices[1].filter.find("*.c"), std::string::npos);
}

TEST_F(CompilerOptionsDialog, TheDefinesDialogHandsOnTheWholeTextOnlyWhenConfirmed) {
  const std::string threeLines = "A=1;\nB=2;\nC";
  Run([&](QDialog &d) {
    // The nested defines dialog is first cancelled and then confirmed, each time after the same
    // three-line text is typed.
    for (bool confirm : {false, true}) {
      // Scheduled before the click below, so it runs once button 106 has opened the defines
      // dialog.
      WhenTheDialogIsUp([&, confirm](QDialog &definesDialog) {
        auto *edit = Get<QPlainTextEdit>(definesDialog, 101);
        ASSERT_NE(edit, nullptr);
        // Both rounds show the original text, because setDefines only records and never changes
        // defines.
        EXPECT_EQ(edit->toPlainText().toStdString(), defines);
        edit->setPlainText(QString::fromStdString(threeLines));
        Get<QPushButton>(definesDialog, confirm ? 1 : 2)->click();
      });
      Get<QPushButton>(d, 106)->click();
    }
    Cancel(d);
  });
  EXPECT_EQ(definesSet, std::vector<std::string>{threeLines}) << "both line breaks kept, and the cancelled text not";
}

} // namespace
} // namespace tsw::testing
