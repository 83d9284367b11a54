#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/ide_fixture.h"
#include "gui/panes/message_window.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"

// The IDE's settings, as its settings file holds them, reach the compile
// that the IDE's own command runs: what the compile made of them shows in
// the message window and the image files.
namespace tsw {
namespace {

using testing::ConfirmNextDialog;
using testing::Ide;

// A program that prints through the shipped library.
constexpr const char *kPrintingProgram = "main()\n"
                                         "{\n"
                                         "  int i;\n"
                                         "  for (i = 0; i < 3; i++)\n"
                                         "    printf(\"i=%d\\n\", i);\n"
                                         "}\n";

class IdeSettings : public Ide {
protected:
  // The settings file the next start of the IDE reads.
  void WriteSettings(const std::string &text) {
    std::filesystem::create_directories(home.Base());
    std::ofstream(home.Base() + "/7.06P.ini") << text;
  }
  static void CompileWithoutABoard(tswApp &app) { app.MainFrame()->Action(cmd::kOfflineCompile)->trigger(); }
  static std::vector<std::string> MessageRows(tswApp &app) {
    std::vector<std::string> rows;
    auto *frame = dynamic_cast<cFrame *>(app.MainClient()->MessageFrame());
    if (auto *pane = frame ? dynamic_cast<cTextMessage *>(frame->Pane()) : nullptr)
      for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
        rows.emplace_back(pane->Ring().GetLine(i));
    return rows;
  }
  // What the status bar says of the last compile.
  static std::string CompileReport() {
    const StatusBarModel &bar = Shell().statusBar->Model();
    return bar.OverlayText().empty() ? bar.Text(StatusField::Message) : bar.OverlayText();
  }
  static size_t RowsWith(const std::vector<std::string> &rows, const std::string &a, const std::string &b) {
    return size_t(std::ranges::count_if(
        rows, [&](const std::string &row) { return row.find(a) != row.npos && row.find(b) != row.npos; }));
  }
};

// "Storage Class Warning" warns about the locals without a class word of
// the library modules the program links, never about the program's own.
TEST_F(IdeSettings, StorageClassWarningNamesTheLibrarysLocalsWithoutAClassWord) {
  const std::string program = sources.Write("print.c", kPrintingProgram);
  constexpr const char *kWarning = "local declaration without storage class";
  for (const char *setting : {"0", "1"}) {
    SCOPED_TRACE(setting);
    WriteSettings(std::string("[Tessel C Compiler]\nStorage Class Warning=") + setting + "\n");
    std::vector<std::string> rows;
    Run({program}, [&](tswApp &app) {
      CompileWithoutABoard(app);
      rows = MessageRows(app);
    });
    EXPECT_EQ(RowsWith(rows, kWarning, "print.c"), 0u) << ::testing::PrintToString(rows);
    if (*setting == '1')
      EXPECT_GT(RowsWith(rows, kWarning, "STDIO.LIB"), 0u) << ::testing::PrintToString(rows);
    else
      EXPECT_EQ(RowsWith(rows, kWarning, ""), 0u) << ::testing::PrintToString(rows);
  }
}

// The warnings a compile lists stop one past the sum of "Max Serious
// Warnings" and "Max Trivial Warnings": the settings file's, or the
// Compiler Options' warning total, which the dialog splits between them.
TEST_F(IdeSettings, TheWarningLimitsOfTheSettingsAndTheCompilerOptionsReachTheCompile) {
  std::string text;
  for (int n = 0; n < 30; ++n)
    text += "int g" + std::to_string(n) + " = " + std::to_string(n) + ";\n";
  const std::string program = sources.Write("globals.c", text + "main(){}\n");
  auto warnings = [](unsigned n) { return "Compiled: 0 errors, " + std::to_string(n) + " warnings."; };
  std::vector<std::string> reports;
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app);
    reports.push_back(CompileReport());
    for (const char *total : {"40", "4"}) {
      ConfirmNextDialog([total](QDialog &d) { dynamic_cast<QLineEdit *>(FindControl(d, 111))->setText(total); });
      ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
      CompileWithoutABoard(app);
      reports.push_back(CompileReport());
    }
  });
  WriteSettings("[Tessel C Compiler]\nMax Serious Warnings=3\nMax Trivial Warnings=4\n");
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app);
    reports.push_back(CompileReport());
  });
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_TRUE(reports[0].starts_with(warnings(21))) << "the defaults, 10 and 10: " << reports[0];
  EXPECT_TRUE(reports[1].starts_with(warnings(30))) << "a total of 40 lets all through: " << reports[1];
  EXPECT_TRUE(reports[2].starts_with(warnings(5))) << "a total of 4: " << reports[2];
  EXPECT_TRUE(reports[3].starts_with(warnings(8))) << "3 and 4 from the settings file: " << reports[3];
}

} // namespace
} // namespace tsw
