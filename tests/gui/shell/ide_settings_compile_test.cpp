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

// The IDE's settings, as its settings file holds them, reach the compile
// that the IDE's own command runs: what the compile made of them shows in
// the message window and the image files.
namespace tsw {
namespace {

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

} // namespace
} // namespace tsw
