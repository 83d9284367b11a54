#include "gui/shell/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <utility>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/shell/help_page_shape.h"
#include "gui/shell/window_centering.h"
#include "platform/paths.h"
#include "platform/readfile.h"

namespace tsw {
namespace {

// Room for a page of the help at its usual line length.
constexpr QSize kHelpWindowSize(820, 640);
constexpr const char *kContentsPage = "index.html";

QString UiText(unsigned message) { return QString::fromUtf8(GetResourceString(message)); }

// A page shown as its text is shown in lines of at most this many
// characters, this many lines to a paragraph: the window lays its text out
// a paragraph at a time, and a paragraph of a line each made a text of a
// million short lines take seconds.
constexpr qsizetype kPlainLineLength = 256;
constexpr int kLinesPerParagraph = 64;
constexpr const char *kHelpWindowModule = "gui\\tswhelpw";

// The page as its text, in a document the browser lays out in bounded
// time, under the note that says why: each line cut to a bounded length, a
// control character shown by its picture.
QString PlainPage(const std::string &page, const QString &title, const std::string &why) {
  constexpr char16_t kControlPictures = 0x2400;
  QString text = QString::fromUtf8(page.data(), qsizetype(page.size()));
  QString shown;
  shown.reserve(text.size() + text.size() / kPlainLineLength);
  qsizetype column = 0;
  int lines = 0;
  for (QChar c : text) {
    if (c == u'\n' || column == kPlainLineLength) {
      shown += ++lines % kLinesPerParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
      column = 0;
      if (c == u'\n')
        continue;
    }
    shown += c.unicode() < 0x20 && c != u'\t' ? QChar(char16_t(kControlPictures + c.unicode())) : c;
    ++column;
  }
  return "<html><head><title>" + title.toHtmlEscaped() + "</title></head><body><p>" +
         QString::fromStdString(why).toHtmlEscaped() + "</p><pre>" + shown.toHtmlEscaped() + "</pre></body></html>";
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
    if (IsDocument(type) && page_ && name.adjusted(QUrl::RemoveFragment) == page_->url)
      return page_->shown;
    plat::FileText read = plat::ReadWholeFile(name.toLocalFile().toStdString(), plat::kLargestDocument);
    // Nothing, but a value: with none the document would open the file
    // itself.
    if (!read.Read())
      return QVariant(QByteArray());
    // A style sheet the page links or imports is matched against its
    // elements too; one past the bound is not, and the page is shown again
    // as its text.
    if (type == QTextDocument::StyleSheetResource && page_) {
      PageShape styled = page_->shape;
      styled.styleRules += StyleRules(read.text);
      if (std::optional<std::string> why = WhyShownAsText(styled)) {
        page_->refusal = std::move(why);
        return QVariant(QByteArray());
      }
      page_->shape = styled;
    }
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
    const PageShape shape = MeasurePage(read.text);
    if (std::optional<std::string> why = WhyShownAsText(shape)) {
      page_.emplace(SettingPage{file, PlainPage(read.text, file.fileName(), *why), {}, {}});
      QTextBrowser::doSetSource(name, QTextDocument::HtmlResource);
    } else {
      page_.emplace(SettingPage{file, QByteArray::fromStdString(read.text), shape, {}});
      QTextBrowser::doSetSource(name, type);
      // The browser would take the same page again only as a move to its
      // anchor: the text takes the place of the document it made.
      if (page_->refusal) {
        setHtml(PlainPage(read.text, file.fileName(), *page_->refusal));
        emit sourceChanged(name);
      }
    }
    page_.reset();
    shown_ = true;
  }

private:
  // The page being set: as it was read and is to be shown, its shape with
  // the style sheets loaded so far, and why a style sheet past the bound
  // makes it shown as its text.
  struct SettingPage {
    QUrl url;
    QVariant shown;
    PageShape shape;
    std::optional<std::string> refusal;
  };
  std::optional<SettingPage> page_;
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
  // A window that opens stands as the dialogs do; one already open stays
  // where the user put it.
  if (!isVisible())
    CenterOver(*this, parentWidget());
  show();
  raise();
  activateWindow();
}

} // namespace tsw
