#include "gui/shell/help_window.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "gui/help_page_text.h"
#include "gui/ide_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"

namespace tsw {
namespace {

using HelpWindowInIde = testing::Ide;
using testing::Nested;
using testing::Repeated;

// The longest line a document shows, lines broken within a paragraph
// counted apart.
int LongestLine(const QTextDocument &document) {
  int longest = 0;
  for (const QString &line : document.toPlainText().split(u'\n'))
    longest = std::max(longest, int(line.size()));
  return longest;
}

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

// The help window opens centred over the main window, as the dialogs do,
// not in the screen's corner over the menu bar; once open it stays where
// the user put it.
TEST_F(HelpWindowInIde, TheHelpWindowOpensCentredOverTheMainWindow) {
  DesktopViewer noLauncher([](const QUrl &) { return false; });
  SetHelpViewer(&noLauncher);
  Run({}, [&](tswApp &app) {
    const QRect screen = app.MainFrame()->screen()->availableGeometry();
    app.MainFrame()->showNormal();
    app.MainFrame()->setGeometry(screen.x() + 60, screen.y() + 40, 640, 480);
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpContents));
    cHelpWindow *window = noLauncher.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(screen.contains(window->frameGeometry().topLeft())) << "its title bar on the screen";
    // Closed, and opened again by the next command, at a size that fits
    // over the main window.
    window->close();
    window->resize(320, 240);
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpIndex));
    ASSERT_TRUE(window->isVisible());
    // Within the frame's borders, which a window has only once shown.
    constexpr int kBorders = 10;
    const QPoint offCentre = window->frameGeometry().center() - app.MainFrame()->frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), kBorders) << offCentre.x() << "," << offCentre.y();
    window->move(30, 40);
    EXPECT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kHelpIndex));
    EXPECT_EQ(window->pos(), QPoint(30, 40));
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
      EXPECT_EQ(LongestLine(shown), kLongestShownLine) << "the work of each line is bounded";
      EXPECT_GE(shown.characterCount(), int(kMegabyte)) << "all of it is there";
      EXPECT_TRUE(notifier.boxes.empty());
    });
  }
  SetHelpViewer(nullptr);
}

// A page the window would take seconds or minutes to lay out is shown as
// its text at once, its note saying which of its measures is past the
// bound: the whole of a page at each bound is laid out as a page, one step
// past it is not. The toolkit's work grows faster than the page with each
// measure, so each page past its bound would freeze the window once it is
// large enough (bench_help_page times them).
TEST_F(HelpWindowInIde, APageTooMuchWorkToLayOutIsShownAsItsTextSayingWhy) {
  constexpr size_t kMegabyte = 1 << 20, kPageBound = 256 << 10;
  const std::string word = "This page is shown as its text: a word of it is longer than 1024 characters";
  const std::string large = "This page is shown as its text: it is larger than 256 KB";
  const std::string nested = "This page is shown as its text: its elements nest more than 256 deep";
  const std::string tables = "This page is shown as its text: its tables nest more than 4 deep";
  const std::string list = "This page is shown as its text: a list of it has more than 256 items";
  const std::string spans = "This page is shown as its text: its table cells span more than 1024 columns";
  const std::string styled = "This page is shown as its text: its style sheets hold ";
  // 2,000 rules matched against 4,000 elements (with the page's html, head,
  // style or link and body), and one element more.
  std::string rules;
  for (int i = 0; i < 2000; ++i)
    rules += ".c" + std::to_string(i) + " { color: red }\n";
  const std::string styledPage =
      "<html><head><style>" + rules + "</style></head><body>" + Repeated("<span>a</span> ", 3996) + "</body></html>";
  const std::string tooStyledPage =
      "<html><head><style>" + rules + "</style></head><body>" + Repeated("<span>a</span> ", 3997) + "</body></html>";
  sources.Write("rules.css", rules);
  const std::string importedStylePage = "<html><head><style>@import url(rules.css);</style></head><body>" +
                                        Repeated("<span>a</span> ", 3997) + "</body></html>";
  const std::string words = "<html><body><p>" + Repeated("word ", kPageBound / 5 - 6) + "</p></body></html>";
  const struct {
    const char *name;
    std::string page;
    std::string note; // empty: laid out as a page
  } cases[] = {
      // Elements whose names only begin as a style sheet's or a script's do
      // not hide their text.
      {"scriptx.html", "<html><body><scriptx>" + std::string(kMegabyte, 'w') + "</scriptx></body></html>", word},
      {"styles.html", "<html><body><STYLES>" + std::string(kMegabyte, 'w') + "</STYLES></body></html>", word},
      {"script.html", "<html><body><script>" + std::string(4000, 'w') + "</script><p>a</p></body></html>", ""},
      {"comment.html", "<html><body><!-- a > " + std::string(4000, 'w') + " --><p>a</p></body></html>", ""},
      {"divs-256.html", Nested("<div>", "</div>", 256), ""},
      {"divs-257.html", Nested("<div>", "</div>", 257), nested},
      {"divs-20000.html", Nested("<div>", "</div>", 20000), nested},
      {"unclosed-b.html", Nested("<b>", "", 300), nested},
      {"lists-in-lists.html", Nested("<ul><li>", "", 300), nested},
      {"paragraphs.html", "<html><body>" + Repeated("<p>a", 5000) + "</body></html>", ""},
      {"br.html", "<html><body>" + Repeated("a<br>", 5000) + "</body></html>", ""},
      {"tables-4.html", Nested("<table><tr><td>", "</td></tr></table>", 4), ""},
      {"tables-5.html", Nested("<table><tr><td>", "</td></tr></table>", 5), tables},
      {"list-256.html", "<html><body><ol>" + Repeated("<li>a</li>", 256) + "</ol></body></html>", ""},
      {"list-257.html", "<html><body><ol>" + Repeated("<li>a</li>", 257) + "</ol></body></html>", list},
      {"lists-256.html", "<html><body>" + Repeated("<ul>" + Repeated("<li>a", 256) + "</ul>", 4) + "</body></html>",
       ""},
      {"spans-1024.html", "<html><body><table><tr><td colspan=\"1025\">a</td></tr></table></body></html>", ""},
      {"spans-1025.html",
       "<html><body>" + Repeated("<table><tr><td colspan=513>a</td><th COLSPAN = '2'>b</th></tr></table>", 2) +
           "</body></html>",
       spans},
      {"styled.html", styledPage, ""},
      {"too-styled.html", tooStyledPage, styled + "2000 rules for its 4001 elements"},
      {"imported-style.html", importedStylePage, styled + "2000 rules for its 4001 elements"},
      {"words-256k.html", words, ""},
      {"words-256k-and-more.html", words + "<p>a</p>", large},
  };
  DesktopViewer noLauncher([](const QUrl &) { return false; });
  SetHelpViewer(&noLauncher);
  Run({}, [&](tswApp &) {
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      notifier.boxes.clear();
      ASSERT_TRUE(noLauncher.OpenPage(sources.Write(c.name, c.page)));
      ASSERT_NE(noLauncher.Window(), nullptr);
      EXPECT_TRUE(noLauncher.Window()->isVisible());
      const QTextDocument &shown = *noLauncher.Window()->Browser().document();
      const std::string text = shown.toPlainText().toStdString();
      EXPECT_TRUE(notifier.boxes.empty());
      if (c.note.empty()) {
        EXPECT_EQ(text.find("This page is shown as its text"), std::string::npos) << text.substr(0, 200);
        continue;
      }
      EXPECT_EQ(text.substr(0, c.note.size()), c.note);
      EXPECT_EQ(noLauncher.Window()->windowTitle().toStdString(), c.name);
      EXPECT_LE(LongestLine(shown), 256);
      // Every character of the page is there, the markup as it stands.
      EXPECT_GE(shown.characterCount(), int(std::min(c.page.size(), kMegabyte)));
    }
  });
  SetHelpViewer(nullptr);
}

// Every page of the shipped help is laid out as a page.
TEST_F(HelpWindowInIde, EveryShippedPageIsLaidOutAsAPage) {
  DesktopViewer noLauncher([](const QUrl &) { return false; });
  SetHelpViewer(&noLauncher);
  Run({}, [&](tswApp &) {
    for (const auto &entry : std::filesystem::directory_iterator(std::string(TSW_SOURCE_DIR) + "/help")) {
      if (entry.path().extension() != ".html")
        continue;
      SCOPED_TRACE(entry.path().filename().string());
      ASSERT_TRUE(noLauncher.OpenPage(entry.path().string()));
      ASSERT_NE(noLauncher.Window(), nullptr);
      EXPECT_EQ(noLauncher.Window()->Browser().toPlainText().toStdString().find("This page is shown as its text"),
                std::string::npos);
    }
  });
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
