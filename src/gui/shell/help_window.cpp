#include "gui/shell/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/paths.h"
#include "platform/readfile.h"

namespace tsw {
namespace {

// Room for a page of the help at its usual line length.
constexpr QSize kHelpWindowSize(820, 640);
constexpr const char *kContentsPage = "index.html";

QString UiText(unsigned message) { return QString::fromUtf8(GetResourceString(message)); }

// A page is laid out as a page only while every word of it is shorter than
// this: the layout of a word without a place to break it takes time that
// grows with the square of its length (minutes for a few megabytes).
constexpr size_t kLongestWordLaidOut = 1024;
// Such a page is shown as its text, in lines of at most this many
// characters.
constexpr qsizetype kPlainLineLength = 256;
constexpr const char *kHelpWindowModule = "gui\\tswhelpw";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The longest run of the page's text without white space, markup left
// out (inline markup does not break a word, so it does not end a run), and
// the contents of style sheets and scripts too.
size_t LongestWord(std::string_view page) {
  size_t longest = 0, run = 0;
  for (size_t at = 0; at < page.size(); ++at) {
    const char c = page[at];
    if (c == '<') {
      const size_t end = page.find('>', at);
      if (end == std::string_view::npos)
        break;
      for (std::string_view element : {"style", "script"}) {
        if (plat::EqualNoCase(page.substr(at + 1, element.size()), element)) {
          const size_t close = page.find("</", end);
          at = close == std::string_view::npos ? page.size() : close;
          break;
        }
      }
      at = std::max(at, end);
      continue;
    }
    run = IsSpace(c) ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// The page as its text, in a document the browser lays out in bounded
// time: each line cut to a bounded length, a control character shown by
// its picture.
QString PlainPage(const std::string &page, const QString &title) {
  constexpr char16_t kControlPictures = 0x2400;
  QString text = QString::fromUtf8(page.data(), qsizetype(page.size()));
  QString shown;
  shown.reserve(text.size() + text.size() / kPlainLineLength);
  qsizetype column = 0;
  for (QChar c : text) {
    if (c == u'\n' || column == kPlainLineLength) {
      shown += u'\n';
      column = 0;
      if (c == u'\n')
        continue;
    }
    shown += c.unicode() < 0x20 && c != u'\t' ? QChar(char16_t(kControlPictures + c.unicode())) : c;
    ++column;
  }
  return "<html><head><title>" + title.toHtmlEscaped() + "</title></head><body><p>" +
         QString::fromUtf8(FormatMessage<kMsgHelpShownAsText>(unsigned(kLongestWordLaidOut))).toHtmlEscaped() +
         "</p><pre>" + shown.toHtmlEscaped() + "</pre></body></html>";
}

bool IsDocument(int type) {
  return type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource ||
         type == QTextDocument::UnknownResource;
}

// Pages, pictures and style sheets read as every file is: a link that leads
// to a pipe or a device shows nothing instead of holding the IDE up. A page
// that cannot be read is named in a box, and the window stays where it was.
class PageBrowser : public QTextBrowser {
public:
  using QTextBrowser::QTextBrowser;
  // Whether the last page asked for was shown.
  bool Shown() const { return shown_; }

  QVariant loadResource(int type, const QUrl &name) override {
    if (!name.isLocalFile())
      return QTextBrowser::loadResource(type, name);
    if (IsDocument(type) && page_ && name.adjusted(QUrl::RemoveFragment) == page_->first)
      return page_->second;
    plat::FileText read = plat::ReadWholeFile(name.toLocalFile().toStdString(), plat::kLargestDocument);
    // Nothing, but a value: with none the document would open the file
    // itself.
    if (!read.Read())
      return QVariant(QByteArray());
    return QByteArray::fromStdString(read.text);
  }

protected:
  void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override {
    shown_ = false;
    if (!name.isLocalFile()) {
      QTextBrowser::doSetSource(name, type);
      shown_ = true;
      return;
    }
    const QUrl file = name.adjusted(QUrl::RemoveFragment);
    const std::string path = file.toLocalFile().toStdString();
    plat::FileText read = plat::ReadWholeFile(path, plat::kLargestDocument);
    if (!read.Read()) {
      xFileOpen(RefusedFileMessage(read.fault), path.c_str(), kHelpWindowModule, __LINE__).Report();
      return;
    }
    if (LongestWord(read.text) > kLongestWordLaidOut) {
      page_.emplace(file, PlainPage(read.text, file.fileName()));
      type = QTextDocument::HtmlResource;
    } else {
      page_.emplace(file, QByteArray::fromStdString(read.text));
    }
    QTextBrowser::doSetSource(name, type);
    page_.reset();
    shown_ = true;
  }

private:
  // The page being set, as it was read and is to be shown.
  std::optional<std::pair<QUrl, QVariant>> page_;
  bool shown_ = false;
};

} // namespace

cHelpWindow::cHelpWindow(QWidget *owner) : QWidget(owner, Qt::Window), owner_(owner), browser_(new PageBrowser(this)) {
  setObjectName("HelpWindow");
  if (!owner)
    setAttribute(Qt::WA_DeleteOnClose);
  // The help never keeps the program running once its main window went.
  setAttribute(Qt::WA_QuitOnClose, false);
  browser_->setOpenExternalLinks(true);
  auto *tools = new QToolBar(this);
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction *back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), UiText(kMsgHelpBack), browser_,
                                   &QTextBrowser::backward);
  QAction *forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), UiText(kMsgHelpForward), browser_,
                                      &QTextBrowser::forward);
  tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), UiText(kMsgHelpContents), this,
                   [this] { browser_->setSource(browser_->source().resolved(QUrl(kContentsPage))); });
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(browser_->documentTitle()); });
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tools);
  layout->addWidget(browser_);
  resize(kHelpWindowSize);
}

void cHelpWindow::Show(const QUrl &page) {
  auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
  if (modal && parentWidget() != modal) {
    setParent(modal, Qt::Window);
    connect(
        modal, &QDialog::finished, this,
        [this] {
          const bool shown = isVisible();
          setParent(owner_, Qt::Window);
          if (shown)
            show();
        },
        Qt::SingleShotConnection);
  }
  browser_->setSource(page);
  // A page that could not be read was named in a box; the window does not
  // come forward for it, nor open empty.
  if (!static_cast<PageBrowser *>(browser_)->Shown())
    return;
  show();
  raise();
  activateWindow();
}

} // namespace tsw
