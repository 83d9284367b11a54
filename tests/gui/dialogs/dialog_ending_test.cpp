/*
 * Checks how template dialogs end under ExecTemplateDialog: which button accepts or rejects, when
 * Help is enabled, and how an OK handler can refuse. Each test loads a named template with
 * LoadTemplate and schedules its clicks with WhenTheDialogIsUp before running the dialog. Help
 * depends on global help settings and a help viewer, which the help test installs for its run and
 * removes afterwards.
 */
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

#include "gui/dialog_fixture.h"
#include "gui/help_viewer_fixture.h"
#include "gui/settings_fixture.h"
#include "gui/shell/settings.h"
#include "gui/shell/resource_builder.h"

namespace tsw {
namespace {

using DialogEnding = testing::EnglishDialogSuite;

// Builds the named template with no parent; a template that does not yield a QDialog fails the
// test with the builder's error text.
std::unique_ptr<QDialog> LoadTemplate(const LanguageModule &module, const char *name) {
  std::string error;
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, name, nullptr, &error);
  EXPECT_TRUE(dynamic_cast<QDialog *>(made.get())) << name << ": " << error;
  return std::unique_ptr<QDialog>(static_cast<QDialog *>(made.release()));
}

// pressed is the button the script clicks, and accepted is the result ExecTemplateDialog must
// return for it.
struct EndingCase {
  const char *templateName;
  uint32_t helpId;
  uint32_t pressed;
  bool accepted;
};

// Without a main window there is no help file for Help to open.
TEST_F(DialogEnding, HelpIsOffAndOkOrCancelEndsTheDialog) {
  const EndingCase cases[] = {
      {"DIALOG_EDOPT", kHelpButtonId, kOkButtonId, true},
      {"DIALOG_EDOPT", kHelpButtonId, kCancelButtonId, false},
      // The defines dialog numbers its Help button apart.
      {"DIALOG_DEFINES", 998, kOkButtonId, true},
      {"DIALOG_DEFINES", 998, kCancelButtonId, false},
  };
  for (const EndingCase &c : cases) {
    SCOPED_TRACE(std::string(c.templateName) + (c.pressed == kOkButtonId ? " OK" : " Cancel"));
    std::unique_ptr<QDialog> dialog = LoadTemplate(*module_, c.templateName);
    ASSERT_TRUE(dialog);
    bool helpWasEnabled = true;
    WhenTheDialogIsUp([&](QDialog &d) {
      auto *help = Get<QPushButton>(d, c.helpId);
      ASSERT_NE(help, nullptr);
      helpWasEnabled = help->isEnabled();
      Get<QPushButton>(d, c.pressed)->click();
    });
    // No OK handler is passed, and the help argument carries the case's Help button number.
    EXPECT_EQ(ExecTemplateDialog(*dialog, {}, {kHelpContents, c.helpId}), c.accepted);
    EXPECT_FALSE(helpWasEnabled);
  }
}

// With the main window's help file, Help opens the dialog's own topic.
TEST_F(DialogEnding, HelpOpensTheDialogsTopic) {
  testing::ConfigHome home;
  Settings settings{"7.06P", "/nowhere/"};
  testing::RecordingViewer viewer;
  // The viewer and the help settings are global. Both are cleared right after the run, before the
  // checks on what the viewer recorded.
  SetHelpViewer(&viewer);
  SetDialogHelpSettings(&settings);
  std::unique_ptr<QDialog> dialog = LoadTemplate(*module_, "DIALOG_EDOPT");
  ASSERT_TRUE(dialog);
  WhenTheDialogIsUp([](QDialog &d) {
    auto *help = Get<QPushButton>(d, kHelpButtonId);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    help->click();
  });
  EXPECT_FALSE(ExecTemplateDialog(*dialog, {}, {kEditorOptionsHelpContext}));
  SetDialogHelpSettings(nullptr);
  SetHelpViewer(nullptr);
  ASSERT_EQ(viewer.calls.size(), 1u);
  // The viewer's single call must begin with the context number that was passed to
  // ExecTemplateDialog.
  EXPECT_TRUE(viewer.calls[0].starts_with("context " + std::to_string(kEditorOptionsHelpContext) + " "))
      << viewer.calls[0];
}

TEST_F(DialogEnding, OkThatRefusesKeepsTheDialogOpenUntilItAccepts) {
  std::unique_ptr<QDialog> dialog = LoadTemplate(*module_, "DIALOG_EDOPT");
  ASSERT_TRUE(dialog);
  int presses = 0;
  bool openAfterRefusal = false;
  WhenTheDialogIsUp([&](QDialog &d) {
    auto *ok = Get<QPushButton>(d, kOkButtonId);
    ok->click();
    openAfterRefusal = d.isVisible();
    ok->click();
  });
  // The first press finds the entry wanting; the second lets it through.
  const bool accepted = ExecTemplateDialog(*dialog, [&] {
    // The first press returns without accepting, so the dialog stays; the second press accepts,
    // and ExecTemplateDialog returns true.
    if (++presses > 1)
      dialog->accept();
  });
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(presses, 2);
}

TEST_F(DialogEnding, CancelRejectsEvenWhenOkValidates) {
  std::unique_ptr<QDialog> dialog = LoadTemplate(*module_, "DIALOG_EDOPT");
  ASSERT_TRUE(dialog);
  bool okRan = false;
  WhenTheDialogIsUp([](QDialog &d) { Get<QPushButton>(d, kCancelButtonId)->click(); });
  // Cancel rejects without calling the OK handler at all.
  EXPECT_FALSE(ExecTemplateDialog(*dialog, [&] { okRan = true; }));
  EXPECT_FALSE(okRan);
}

} // namespace
} // namespace tsw
