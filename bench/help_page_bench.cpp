// Help pages as the IDE's own help window shows them, offscreen: each page
// timed from the command that opens it until it is laid out to its end
// (scrolled to its last line and painted). The pages are the worst the
// window lays out as a page, each at one of its bounds and filling the
// largest page it lays out, and pages past a bound, which it shows as
// their text. Prints the time of each and how it was shown. A page that
// does not show prints an ERROR line, and the exit code is 1.
#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/help_page_text.h"
#include "gui/settings_fixture.h"
#include "gui/shell/application.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/help_window.h"
#include "gui/shell/main_frame.h"
#include "platform/notify.h"
#include "support/tempdir.h"

namespace {

using namespace tsw;
using Clock = std::chrono::steady_clock;
using testing::Nested;
using testing::Repeated;

constexpr size_t kLargestPage = 256 << 10;
// The deepest nesting laid out, the page's html and body counted.
constexpr size_t kDeepestBelowBody = 256 - 2;

// `piece` as often as a page of the largest size laid out holds it.
std::string Filled(const std::string &piece) {
  const std::string head = "<html><body>", tail = "</body></html>";
  return head + Repeated(piece, (kLargestPage - head.size() - tail.size()) / piece.size()) + tail;
}

std::string StyledPage(size_t rules, size_t elements) {
  std::string sheet;
  for (size_t i = 0; i < rules; ++i)
    sheet += ".c" + std::to_string(i) + " { color: red }\n";
  std::string page = "<html><head><style>" + sheet + "</style></head><body>";
  for (size_t i = 0; i < elements; ++i)
    page += "<p class=c" + std::to_string(i % rules) + ">a</p>\n";
  return page + "</body></html>";
}

struct Page {
  const char *name;
  std::string text;
};

std::vector<Page> Pages() {
  std::string shortLines;
  for (size_t i = 0; shortLines.size() < (size_t(16) << 20) - 16; ++i)
    shortLines += "line " + std::to_string(i) + "\n";
  return {
      {"plain paragraphs, 256 KB", Filled("<p>a word or two</p>\n")},
      {"line breaks, 256 KB", Filled("a<br>")},
      {"divs 256 deep, 256 KB", Filled(Nested("<div>", "</div>", kDeepestBelowBody))},
      {"bold 256 deep, 256 KB", Filled(Nested("<b>", "</b>", kDeepestBelowBody))},
      {"tables 4 deep, 256 KB", Filled(Nested("<table><tr><td>", "</td></tr></table>", 4))},
      {"lists of 256 items, 256 KB", Filled("<ul>" + Repeated("<li>a", 256) + "</ul>")},
      {"cells spanning 1024 columns, 256 KB",
       Filled("<table><tr><td colspan=1025>a</td></tr></table>" + Repeated("<p>a b c</p>", 20000))},
      {"2000 style rules, 4000 elements", StyledPage(2000, 3996)},
      {"a word of 1024, 256 KB", Filled(std::string(1024, 'w') + " ")},
      // Past a bound.
      {"a megabyte word in <scriptx>",
       "<html><body><scriptx>" + std::string(1 << 20, 'w') + "</scriptx></body></html>"},
      {"divs 20000 deep", Nested("<div>", "</div>", 20000)},
      {"divs 40000 deep", Nested("<div>", "</div>", 40000)},
      {"tables 25 deep", Nested("<table><tr><td>", "</td></tr></table>", 25)},
      {"a list of 16000 items", "<ul>" + Repeated("<li>a</li>", 16000) + "</ul>"},
      {"16 tables spanning 100000 columns", Repeated("<table><tr><td colspan=100000>x</td></tr></table>", 16)},
      {"4000 style rules, 4000 elements", StyledPage(4000, 4000)},
      {"16 MB of short lines", shortLines},
  };
}

} // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::TempDir pages;
  testing::ConfigHome home;
  DesktopViewer noLauncher([](const QUrl &) { return false; });
  SetHelpViewer(&noLauncher);
  plat::RecordingNotifier notifier;
  int status = 0;
  RunOptions options;
  options.notifier = &notifier;
  options.started = [&](tswApp &app) {
    int number = 0;
    for (const Page &page : Pages()) {
      // A page of its own name: the window takes the page it shows again
      // as a move to its anchor.
      const std::string file = pages.Write("page" + std::to_string(++number) + ".html", page.text);
      const Clock::time_point start = Clock::now();
      const bool opened = noLauncher.OpenPage(file);
      cHelpWindow *window = noLauncher.Window();
      if (!opened || !window || !window->isVisible()) {
        std::printf("help page, %s: ERROR: not shown\n", page.name);
        status = 1;
        continue;
      }
      auto &browser = const_cast<QTextBrowser &>(window->Browser());
      QApplication::processEvents();
      browser.verticalScrollBar()->setValue(browser.verticalScrollBar()->maximum());
      browser.viewport()->grab();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      const bool asText = browser.toPlainText().startsWith("This page is shown as its text");
      std::printf("help page, %-40s %8.0f ms  %s\n", (std::string(page.name) + ":").c_str(), ms,
                  asText ? "as its text" : "as a page");
      window->close();
    }
    app.MainFrame()->close();
  };
  static char name[] = "tsw";
  char *argv[] = {name, nullptr};
  RunTsw(1, argv, options);
  SetHelpViewer(nullptr);
  return status;
}
