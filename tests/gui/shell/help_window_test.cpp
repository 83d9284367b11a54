#include "gui/shell/help_window.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"

namespace tsw {
namespace {

using HelpWindowInIde = testing::Ide;

// The page a help window shows: "file#anchor".
std::string Shown(const cHelpWindow &window) {
  const QUrl source = window.Browser().source();
  std::string shown = QFileInfo(source.toLocalFile()).fileName().toStdString();
  if (source.hasFragment())
    shown += "#" + source.fragment().toStdString();
  return shown;
}

// On a desktop without a program that opens web pages every help command
// shows the shipped page in the IDE's own window, and nothing is said to be
// missing.
TEST_F(HelpWindowInIde, WithoutADesktopLauncherEveryHelpCommandShowsItsPageInTheIdesWindow) {
  std::vector<std::string> launched;
  DesktopViewer noLauncher([&](const QUrl &url) {
    launched.push_back(url.toString().toStdString());
    return false;
  });
  SetHelpViewer(&noLauncher);
  const std::string file = sources.Write("a.c", "main()\n{\n  costate {\n  }\n}\n");
  Run({file}, [&](tswApp &app) {
    const size_t boxes = notifier.boxes.size();
    const std::pair<uint16_t, std::string> cases[] = {
        {cmd::kHelpIndex, "index.html"},
        {cmd::kUsingHelp, "index.html#using-help"},
        {cmd::kAssemblerHelp, "assembler.html#instructions"},
        {cmd::kOnlineDocs, "index.html"},
        {195, "index.html"},
        {196, "dialect.html#keywords"},
        {197, "dialect.html#operators"},
        {198, "library.html"},
    };
    for (const auto &[id, page] : cases) {
      SCOPED_TRACE(id);
      launched.clear();
      EXPECT_TRUE(app.MainFrame()->Router().Dispatch(id));
      EXPECT_EQ(launched.size(), 1u) << "the desktop was asked first";
      ASSERT_NE(noLauncher.Window(), nullptr);
      EXPECT_TRUE(noLauncher.Window()->isVisible());
      EXPECT_EQ(Shown(*noLauncher.Window()), page);
    }
    // F1 in the editor on a word of the dialect: where the help explains it.
    app.MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainFrame()));
    cEditFrame *editor = dynamic_cast<cEditFrame *>(app.MainClient()->subWindowList().front());
    ASSERT_NE(editor, nullptr);
    app.MainClient()->BringToFront(editor);
    editor->View()->SetCaret(2, 4);
    QTest::keyClick(editor->View()->Widget(), Qt::Key_F1);
    EXPECT_EQ(Shown(*noLauncher.Window()), "dialect.html#costate");
    EXPECT_EQ(noLauncher.Window()->windowTitle().toStdString(), "The Tessel C dialect");
    // A library function's row is in view, far down its page.
    ShowHelpKeyword(noLauncher, MakeHelpFiles(app.AppSettings()), "printf");
    EXPECT_EQ(Shown(*noLauncher.Window()), "library.html#fn-printf");
    EXPECT_GT(noLauncher.Window()->Browser().verticalScrollBar()->value(), 0);
    EXPECT_EQ(notifier.boxes.size(), boxes) << "nothing reported missing";
    // Help topic 0 closes the help.
    ShowHelpTopic(noLauncher, MakeHelpFiles(app.AppSettings()), kHelpQuit);
    EXPECT_FALSE(noLauncher.Window()->isVisible());
  });
  SetHelpViewer(nullptr);
}

// A dialog's Help shows its page in a window the dialog does not block
// (the dialog's own while it runs), which stays once the dialog is gone.
TEST_F(HelpWindowInIde, ADialogsHelpIsUsableWhileTheDialogRuns) {
  DesktopViewer noLauncher([](const QUrl &) { return false; });
  SetHelpViewer(&noLauncher);
  Run({}, [&](tswApp &app) {
    QWidget *parentWhileOpen = nullptr;
    testing::NextDialog help([&](QDialog &dialog) {
      auto *button = dynamic_cast<QPushButton *>(FindControl(dialog, kHelpButtonId));
      ASSERT_NE(button, nullptr);
      button->click();
      ASSERT_NE(noLauncher.Window(), nullptr);
      parentWhileOpen = noLauncher.Window()->parentWidget();
      EXPECT_EQ(parentWhileOpen, &dialog);
    });
    app.MainFrame()->Action(cmd::kEditorOptions)->trigger();
    ASSERT_TRUE(help.shown);
    ASSERT_NE(noLauncher.Window(), nullptr) << "the help outlives the dialog";
    EXPECT_EQ(Shown(*noLauncher.Window()), "ide.html#options-editor");
    EXPECT_EQ(noLauncher.Window()->parentWidget(), app.MainFrame());
    EXPECT_TRUE(noLauncher.Window()->isVisible());
  });
  SetHelpViewer(nullptr);
}

// A help file that is no page (a folder, a pipe) is said in a box that
// names it, and nothing opens: nothing is handed to the desktop, no empty
// help window. A page's picture that is a pipe shows nothing, without
// holding the IDE up.
TEST_F(HelpWindowInIde, AHelpFileThatIsNoPageIsSaidAndNothingOpens) {
  std::vector<std::string> launched;
  DesktopViewer noLauncher([&](const QUrl &url) {
    launched.push_back(url.toString().toStdString());
    return false;
  });
  SetHelpViewer(&noLauncher);
  const std::string folder = sources / "help";
  std::filesystem::create_directory(folder);
  const std::string pipe = sources / "help.html";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  for (const std::string &file : {folder, pipe}) {
    SCOPED_TRACE(file);
    std::filesystem::create_directories(home.Base());
    std::ofstream(home.Base() + "/7.06P.ini") << "[Tessel C Personality]\nHelpFile=" << file << "\n";
    Run({}, [&](tswApp &app) {
      notifier.boxes.clear();
      EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpContents));
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot read '" + file + "': it is not a regular file."});
    EXPECT_EQ(launched, std::vector<std::string>{});
    EXPECT_EQ(noLauncher.Window(), nullptr);
  }
  const std::string page = sources.Write("page.html", "<html><head><title>Page</title></head><body>"
                                                      "<p>words</p><img src=\"help.html\"></body></html>");
  Run({}, [&](tswApp &) {
    ASSERT_TRUE(noLauncher.OpenPage(page));
    ASSERT_NE(noLauncher.Window(), nullptr);
    EXPECT_NE(noLauncher.Window()->Browser().toPlainText().toStdString().find("words"), std::string::npos);
  });
  SetHelpViewer(nullptr);
}

} // namespace
} // namespace tsw
