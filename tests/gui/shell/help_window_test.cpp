#include "gui/shell/help_window.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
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

// The help file the settings name, a word of it with no place to break it
// (a megabyte of NUL bytes, or of one letter): shown at once as its text, in
// lines the window lays out in bounded time, with a note that says why. A
// page whose long runs stand in markup, a style sheet or a script is laid
// out as a page.
TEST_F(HelpWindowInIde, APageWithAWordTooLongToLayOutIsShownAsItsText) {
  constexpr size_t kMegabyte = 1 << 20;
  constexpr int kLongestShownLine = 256;
  DesktopViewer noLauncher([](const QUrl &) { return false; });
  SetHelpViewer(&noLauncher);
  const std::string inMarkup = "<html><head><title>Long markup</title><style>" + std::string(4000, 'x') +
                               "</style></head><body><p>short words</p><img src=\"data:" + std::string(4000, 'A') +
                               "\"></body></html>";
  const struct {
    const char *name;
    std::string page;
    bool asText;
  } cases[] = {
      {"nul.html", std::string(kMegabyte, '\0'), true},
      {"word.html", "<html><body><p>" + std::string(kMegabyte, 'w') + "</p></body></html>", true},
      {"markup.html", inMarkup, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = sources.Write(c.name, c.page);
    std::filesystem::create_directories(home.Base());
    std::ofstream(home.Base() + "/7.06P.ini") << "[Tessel C Personality]\nHelpFile=" << file << "\n";
    Run({}, [&](tswApp &app) {
      notifier.boxes.clear();
      EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpContents));
      ASSERT_NE(noLauncher.Window(), nullptr);
      EXPECT_TRUE(noLauncher.Window()->isVisible());
      const QTextDocument &shown = *noLauncher.Window()->Browser().document();
      const std::string text = shown.toPlainText().toStdString();
      EXPECT_EQ(text.find("This page is shown as its text") != std::string::npos, c.asText);
      if (!c.asText) {
        EXPECT_EQ(noLauncher.Window()->windowTitle().toStdString(), "Long markup");
        return;
      }
      EXPECT_EQ(noLauncher.Window()->windowTitle().toStdString(), c.name);
      int longest = 0;
      for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
      EXPECT_EQ(longest, kLongestShownLine) << "the work of each line is bounded";
      EXPECT_GE(shown.characterCount(), int(kMegabyte)) << "all of it is there";
      EXPECT_TRUE(notifier.boxes.empty());
    });
  }
  SetHelpViewer(nullptr);
}

// A link of the help window to a page that cannot be read (not there, a
// folder) names the page in a box, and the window stays on its page.
TEST_F(HelpWindowInIde, ALinkToAPageThatCannotBeReadIsNamedAndTheWindowStays) {
  DesktopViewer noLauncher([](const QUrl &) { return false; });
  SetHelpViewer(&noLauncher);
  std::filesystem::create_directory(sources / "folder.html");
  const std::string page = sources.Write("links.html", "<html><head><title>Links</title></head><body>"
                                                       "<p><a href=\"gone.html\">gone</a></p></body></html>");
  const struct {
    const char *target, *box;
  } cases[] = {
      {"gone.html", "there is no such file."},
      {"folder.html", "it is not a regular file."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    sources.Write("links.html", "<html><head><title>Links</title></head><body><p><a href=\"" + std::string(c.target) +
                                    "\">the link</a></p></body></html>");
    Run({}, [&](tswApp &) {
      notifier.boxes.clear();
      ASSERT_TRUE(noLauncher.OpenPage(page));
      cHelpWindow *window = noLauncher.Window();
      ASSERT_NE(window, nullptr);
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window));
      // The link by the keyboard: Tab to it, Return follows it.
      QWidget *browser = const_cast<QTextBrowser &>(window->Browser()).viewport();
      QTest::keyClick(browser, Qt::Key_Tab);
      QTest::keyClick(browser, Qt::Key_Return);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot read '" + (sources / c.target) + "': " + c.box});
      EXPECT_EQ(Shown(*window), "links.html");
      EXPECT_NE(window->Browser().toPlainText().toStdString().find("the link"), std::string::npos);
    });
  }
  SetHelpViewer(nullptr);
}

} // namespace
} // namespace tsw
