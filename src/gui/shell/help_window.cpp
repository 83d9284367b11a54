#include "gui/shell/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "platform/readfile.h"

namespace tsw {
namespace {

// Room for a page of the help at its usual line length.
constexpr QSize kHelpWindowSize(820, 640);
constexpr const char *kContentsPage = "index.html";

QString UiText(unsigned message) { return QString::fromUtf8(GetResourceString(message)); }

// Pages, pictures and style sheets read as every file is: a link that leads
// to a pipe or a device shows nothing instead of holding the IDE up.
class PageBrowser : public QTextBrowser {
public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int type, const QUrl &name) override {
    if (!name.isLocalFile())
      return QTextBrowser::loadResource(type, name);
    plat::FileText page = plat::ReadWholeFile(name.toLocalFile().toStdString(), plat::kLargestDocument);
    // Nothing, but a value: with none the document would open the file
    // itself.
    if (!page.Read())
      return QVariant(QByteArray());
    return QByteArray::fromStdString(page.text);
  }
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
  show();
  raise();
  activateWindow();
}

} // namespace tsw
