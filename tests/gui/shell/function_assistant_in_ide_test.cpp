#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gui/dialogs/function_help_dialogs.h"
#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/settings.h"
#include "gui/widgets/ring_widget.h"
#include "platform/profile.h"

namespace tsw {
namespace {

using FunctionAssistantInIde = testing::Ide;

// The parameter's number, type, name and argument, and its description.
constexpr uint32_t kParameterFields[] = {106, 109, 108, 110, 105};
constexpr uint32_t kInsertCallButton = 104, kWholeDescription = 113;
// The Library Functions dialog's list of functions.
constexpr uint32_t kLibraryFunctionsList = 102;

// What is wrong with the dialog as it shows now: controls over each other
// or reaching out of it, a parameter field without its caption, a row of
// the description wider than its pane.
std::vector<std::string> LayoutFaults(QDialog &dialog, bool insert) {
  std::vector<std::string> faults;
  std::vector<QWidget *> shown;
  for (QWidget *w : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->isVisible())
      shown.push_back(w);
  auto name = [](const QWidget *w) {
    auto *label = qobject_cast<const QLabel *>(w);
    return (label ? label->text() : w->objectName()).toStdString();
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!dialog.rect().contains(shown[i]->geometry()))
      faults.push_back(name(shown[i]) + " reaches out of the dialog");
    for (size_t j = i + 1; j < shown.size(); ++j)
      if (shown[i]->geometry().intersects(shown[j]->geometry()))
        faults.push_back(name(shown[i]) + " over " + name(shown[j]));
  }
  std::set<const QWidget *> named;
  for (QLabel *label : dialog.findChildren<QLabel *>())
    if (label->isVisible() && label->buddy())
      named.insert(label->buddy());
  for (uint32_t id : kParameterFields) {
    QWidget *field = FindControl(dialog, id);
    if (!field || field->isVisible() != insert)
      faults.push_back("field " + std::to_string(id) + (insert ? " hidden" : " shown"));
    else if (insert && !named.count(field))
      faults.push_back("field " + std::to_string(id) + " has no caption");
  }
  auto *whole = dynamic_cast<gui::cRingPane *>(FindControl(dialog, kWholeDescription));
  if (!whole)
    return faults;
  const int columns = (whole->viewport()->width() - whole->LeftMargin()) / whole->CellSize().width();
  for (uint16_t row = 0; row < whole->Ring().UsedRows(); ++row)
    if (int(std::string(whole->Ring().GetLine(row)).size()) > columns)
      faults.push_back("description row " + std::to_string(row) + " wider than its pane");
  return faults;
}

std::string DescriptionText(QDialog &dialog) {
  std::string text;
  if (auto *whole = dynamic_cast<gui::cRingPane *>(FindControl(dialog, kWholeDescription)))
    for (uint16_t row = 0; row < whole->Ring().UsedRows(); ++row)
      text += std::string(whole->Ring().GetLine(row)) + "\n";
  return text;
}

// Function Help on a library call: the assistant shows every control apart
// and captioned, in both modes and at a larger size, and its description
// wraps at its pane's width instead of running out of it.
TEST_F(FunctionAssistantInIde, InsertACallShowsItsControlsApartCaptionedAndTheDescriptionWrapped) {
  const std::string file = sources.Write("bits.c", "char flags;\nmain()\n{\n  RES(&flags, 3);\n}\n");
  Run({file}, [&](tswApp &app) {
    auto *editor = dynamic_cast<cEditFrame *>(app.MainClient()->subWindowList().front());
    ASSERT_NE(editor, nullptr);
    editor->View()->SetCaret(3, 3);
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kFunctionHelp));
    QDialog *assistant = CurrentFunctionAssistant();
    ASSERT_NE(assistant, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(LayoutFaults(*assistant, false), std::vector<std::string>{}) << "description only";
    EXPECT_NE(DescriptionText(*assistant).find("stay as they are."), std::string::npos) << "the long line is all there";
    dynamic_cast<QRadioButton *>(FindControl(*assistant, kInsertCallButton))->click();
    QApplication::processEvents();
    EXPECT_EQ(LayoutFaults(*assistant, true), std::vector<std::string>{}) << "insert a call";
    assistant->resize(assistant->width() + 200, assistant->height() + 150);
    QApplication::processEvents();
    EXPECT_EQ(LayoutFaults(*assistant, true), std::vector<std::string>{}) << "larger";
    EXPECT_NE(DescriptionText(*assistant).find("known only at run time;"), std::string::npos)
        << "wrapped again at the new width: " << DescriptionText(*assistant);
    assistant->close();
  });
}

// The Library Functions list names each function's library by its path as
// the file system spells it, and the function chosen there is the one the
// assistant describes.
TEST_F(FunctionAssistantInIde, TheListNamesEachLibraryByItsPathAndItsChoiceIsDescribed) {
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  std::vector<std::string> entries;
  std::string description;
  Run({file}, [&](tswApp &app) {
    testing::NextDialog choose([&](QDialog &dialog) {
      auto *functions = dynamic_cast<QComboBox *>(FindControl(dialog, kLibraryFunctionsList));
      ASSERT_NE(functions, nullptr);
      for (int i = 0; i < functions->count(); ++i)
        entries.push_back(functions->itemText(i).toStdString());
      functions->setCurrentIndex(functions->findText("ESET in ", Qt::MatchStartsWith));
      dynamic_cast<QPushButton *>(FindControl(dialog, kOkButtonId))->click();
    });
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kFunctionHelp));
    EXPECT_TRUE(choose.shown);
    QDialog *assistant = CurrentFunctionAssistant();
    ASSERT_NE(assistant, nullptr);
    description = DescriptionText(*assistant);
    assistant->close();
  });
  ASSERT_FALSE(entries.empty());
  for (const std::string &entry : entries) {
    const size_t in = entry.find(" in ");
    ASSERT_NE(in, std::string::npos) << entry;
    EXPECT_TRUE(std::filesystem::is_regular_file(entry.substr(in + 4))) << entry;
  }
  EXPECT_NE(description.find("ESET"), std::string::npos) << description;
}

// A library in a deep folder, its entry in the Library Functions list far
// longer than a line of the list: the entry is whole, and choosing it opens
// the assistant on its function.
TEST_F(FunctionAssistantInIde, ALibraryInADeepFolderIsListedWholeAndCanBeChosen) {
  std::string folder = "libraries";
  for (int level = 0; level < 6; ++level)
    folder += "/level-" + std::to_string(level) + "-of-the-folders";
  const std::string library = sources.Write(folder + "/DEEP.LIB", "/*** beginheader deep_fn */\n"
                                                                  "/*** endheader */\n"
                                                                  "/* START FUNCTION DESCRIPTION ****\n"
                                                                  "deep_fn\n"
                                                                  "SYNTAX: int deep_fn(int depth);\n"
                                                                  "END DESCRIPTION */\n"
                                                                  "int deep_fn(int depth) { return depth; }\n");
  // Longer than an entry was cut to, within the line the directory file
  // holds.
  ASSERT_GT(library.size(), 160u);
  const std::string libDir = sources.Write("LIB.DIR", library + "\n");
  const std::string settings = SettingsFilePath("7.06P");
  std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
  plat::WritePrivateProfileString("Tessel C", "UserLibEnabled", "1", settings);
  plat::WritePrivateProfileString(kFileLocationsSection, "UserLibDir", libDir.c_str(), settings);
  const std::string file = sources.Write("a.c", "main()\n{\n}\n");
  std::string chosen, description;
  Run({file}, [&](tswApp &app) {
    testing::NextDialog choose([&](QDialog &dialog) {
      auto *functions = dynamic_cast<QComboBox *>(FindControl(dialog, kLibraryFunctionsList));
      ASSERT_NE(functions, nullptr);
      functions->setCurrentIndex(functions->findText("deep_fn in ", Qt::MatchStartsWith));
      chosen = functions->currentText().toStdString();
      dynamic_cast<QPushButton *>(FindControl(dialog, kOkButtonId))->click();
    });
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kFunctionHelp));
    EXPECT_TRUE(choose.shown);
    QDialog *assistant = CurrentFunctionAssistant();
    ASSERT_NE(assistant, nullptr);
    description = DescriptionText(*assistant);
    assistant->close();
  });
  EXPECT_EQ(chosen, "deep_fn in " + library);
  EXPECT_NE(description.find("int deep_fn(int depth);"), std::string::npos) << description;
}

} // namespace
} // namespace tsw
