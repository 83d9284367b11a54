/*
 * Builds the print preview dialog from three parts: PreviewPaging keeps which page numbers are
 * shown, the layout functions place the page windows in the client area, and PreviewWindow joins
 * them to a tool bar. Each tool bar command changes the paging first; ShowPages then places the
 * windows, has each ask the page painter for its page, and refreshes the arrows and the label.
 * Each page window draws on its own printer copied from the program's and reads the paging when it
 * paints, so the paging must change before the windows are updated.
 */
#include "gui/shell/print_preview.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "gui/shell/commands.h"
#include "gui/shell/tool_icons.h"

namespace tsw {
namespace {

constexpr int kPageMargin = 15;
constexpr int kPageGap = 30;
constexpr int kGadgetPoints = 10;
constexpr int kPageGadgetCharacters = 10;
constexpr int kSmallSeparator = 6, kMediumSeparator = 12, kLargeSeparator = 20;
constexpr const char *kTitle = "Print Preview";

} // namespace

int32_t PreviewPaging::Second() const {
  if (!twoPages_)
    return -1;
  // A text of one page pairs its page with a blank one.
  return from_ == to_ ? 0 : to_;
}

void PreviewPaging::Previous() {
  // Both ends move together, so a shown pair stays a pair; at either end the step is ignored.
  if (from_ <= kFirstPage)
    return;
  --from_;
  --to_;
}

void PreviewPaging::Next() {
  if (to_ >= maximum_)
    return;
  ++from_;
  ++to_;
}

void PreviewPaging::OnePage() {
  twoPages_ = false;
  to_ = from_;
}

void PreviewPaging::ShowTwoPages() {
  if (twoPages_)
    return;
  twoPages_ = true;
  // Example: from 3 of 5 shows 3-4; from 5 of 5 steps back to 4-5.
  if (from_ != maximum_) {
    to_ = from_ + 1;
    return;
  }
  // On the last page the pair ends there; a text of one page has none.
  if (from_ <= kFirstPage)
    return;
  --from_;
  to_ = from_ + 1;
}

std::string PreviewPaging::Label() const {
  if (!twoPages_ || from_ == to_)
    return fmt::format("Page {}", from_);
  return fmt::format("Page {} - {}", from_, to_);
}

// The page takes the whole height when its width then fits, else the whole
// width: it stays inside the client whatever the shape of either, in its
// own shape (the page window keeps that shape itself, and a narrower
// window would only make the page smaller).
QRect PreviewPageRect(QSize client, QSize extent) {
  const int roomWidth = client.width() - 2 * kPageMargin;
  const int roomHeight = client.height() - 2 * kPageMargin;
  if (extent.isEmpty() || roomWidth <= 0 || roomHeight <= 0)
    return {};
  // Taken as 64-bit so that room times page extent does not overflow int.
  const int64_t cx = extent.width(), cy = extent.height();
  // Example: room 770x570 and an extent of 2480x3508 give 570*2480/3508 = 402, which fits, so the
  // page is 402 by 570.
  const int widthByHeight = int(roomHeight * cx / cy);
  if (widthByHeight <= roomWidth)
    return {kPageMargin, kPageMargin, widthByHeight, roomHeight};
  return {kPageMargin, kPageMargin, roomWidth, int(roomWidth * cy / cx)};
}

QRect SecondPreviewPageRect(const QRect &first) { return first.translated(first.width() + kPageGap, 0); }

bool TwoPagesOffered(QSize extent) { return extent.width() <= extent.height(); }

PreviewWindow::PreviewWindow(QWidget &over, QPrinter &printer, int32_t maximumPage, PagePainter paint,
                             std::function<void()> print)
    : QDialog(&over), printer_(printer), paint_(std::move(paint)),
      extent_(printer.pageLayout().fullRectPixels(printer.resolution()).size()), paging_(maximumPage) {
  setWindowTitle(kTitle);
  // Laid over the client area of the window it previews for.
  QWidget *area = &over;
  if (auto *main = qobject_cast<QMainWindow *>(&over); main && main->centralWidget())
    area = main->centralWidget();
  // The dialog is top level, so the area's origin is mapped to global coordinates.
  setGeometry(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));

  auto *bar = new QToolBar(this);
  QFont gadgets = bar->font();
  gadgets.setPointSize(kGadgetPoints);
  bar->setFont(gadgets);
  auto add = [&](uint16_t id, const char *text, auto act) {
    QAction *action = bar->addAction(ToolBarIcon(id, *style()), text);
    action->setObjectName(QString("cmd%1").arg(id));
    action->setData(id);
    connect(action, &QAction::triggered, this, act);
    return action;
  };
  auto separator = [&](int width) {
    auto *gap = new QWidget(bar);
    gap->setFixedWidth(width);
    bar->addWidget(gap);
  };
  previous_ = add(cmd::kPreviewPrevious, "Previous Page", [this] {
    paging_.Previous();
    ShowPages();
  });
  next_ = add(cmd::kPreviewNext, "Next Page", [this] {
    paging_.Next();
    ShowPages();
  });
  separator(kSmallSeparator);
  onePage_ = add(cmd::kPreviewOnePage, "One Page", [this] {
    paging_.OnePage();
    // Deleting the window and resetting page2_ also drops its printer; OnePage has already set To
    // to From.
    delete page2_.window;
    page2_ = {};
    ShowPages();
  });
  twoPages_ = add(cmd::kPreviewTwoPages, "Two Pages", [this] {
    // At most one second page window exists; a repeated Two Pages does nothing.
    if (page2_.window)
      return;
    paging_.ShowTwoPages();
    // The paging changes before the window is made, so its paint requests already see the pair.
    page2_ = MakePage();
    ShowPages();
  });
  auto *pages = new QActionGroup(this);
  for (QAction *choice : {onePage_, twoPages_}) {
    choice->setCheckable(true);
    pages->addAction(choice);
  }
  onePage_->setChecked(true);
  twoPages_->setEnabled(TwoPagesOffered(extent_));
  separator(kMediumSeparator);
  pageLabel_ = new QLabel(bar);
  pageLabel_->setObjectName(QString("c%1").arg(cmd::kPreviewPage));
  pageLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pageLabel_->setMinimumWidth(pageLabel_->fontMetrics().averageCharWidth() * kPageGadgetCharacters);
  bar->addWidget(pageLabel_);
  separator(kLargeSeparator);
  // The callback is moved in; an empty one leaves Print doing nothing.
  add(cmd::kPrint, "Print", [print = std::move(print)] {
    if (print)
      print();
  });
  separator(kLargeSeparator);
  add(cmd::kPreviewClose, "Close", [this] { reject(); });

  client_ = new QWidget(this);
  client_->setBackgroundRole(QPalette::Dark);
  client_->setAutoFillBackground(true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(client_, 1);
  page1_ = MakePage();
  ShowPages();
}

PreviewWindow::~PreviewWindow() {
  // The page windows go before the printers that hold their pages.
  delete page2_.window;
  delete page1_.window;
}

PreviewWindow::PageWindow PreviewWindow::MakePage() {
  PageWindow page;
  // Each page gets its own printer with the program printer's full-page flag, resolution and
  // layout, so the preview page has the shape of a printed one.
  page.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  page.printer->setFullPage(printer_.fullPage());
  page.printer->setResolution(printer_.resolution());
  page.printer->setPageLayout(printer_.pageLayout());
  page.window = new QPrintPreviewWidget(page.printer.get(), client_);
  page.window->setViewMode(QPrintPreviewWidget::SinglePageView);
  page.window->setZoomMode(QPrintPreviewWidget::FitInView);
  // Each window shows the one page the paging gives it.
  const bool first = !page1_.window;
  connect(page.window, &QPrintPreviewWidget::paintRequested, this,
          [this, first](QPrinter *printer) { paint_(*printer, first ? paging_.From() : paging_.Second()); });
  page.window->show();
  return page;
}

void PreviewWindow::LayOutPages() {
  const QRect first = PreviewPageRect(client_->size(), extent_);
  page1_.window->setGeometry(first);
  if (page2_.window)
    page2_.window->setGeometry(SecondPreviewPageRect(first));
}

void PreviewWindow::ShowPages() {
  LayOutPages();
  // updatePreview makes each window ask for its page again through paintRequested.
  page1_.window->updatePreview();
  if (page2_.window)
    page2_.window->updatePreview();
  previous_->setEnabled(paging_.CanGoBack());
  next_->setEnabled(paging_.CanGoOn());
  pageLabel_->setText(QString::fromStdString(paging_.Label()));
}

void PreviewWindow::resizeEvent(QResizeEvent *event) {
  // A resize places the page windows again without asking for new pages.
  QDialog::resizeEvent(event);
  LayOutPages();
}

} // namespace tsw
