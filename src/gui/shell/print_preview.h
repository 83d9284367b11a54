#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

// The print preview of a text pane: one or two printed pages at reduced
// size, a tool bar to page through them, to switch between one and two
// pages, to print and to close.
namespace tsw {

// Which pages the preview shows. Page 1 shows `From`; page 2, while two
// are shown, `To`, or nothing when the text has a single page.
class PreviewPaging {
public:
  explicit PreviewPaging(int32_t maximum) : maximum_(maximum < 1 ? 1 : maximum) {}

  int32_t From() const { return from_; }
  int32_t To() const { return to_; }
  bool TwoPages() const { return twoPages_; }
  // What page 2 shows: 0 for a blank page; -1 while it is not there.
  int32_t Second() const;

  bool CanGoBack() const { return from_ != kFirstPage; }
  bool CanGoOn() const { return to_ != maximum_; }
  void Previous();
  void Next();
  void OnePage();
  void ShowTwoPages();
  // "Page 3", or "Page 3 - 4" while two different pages are shown.
  std::string Label() const;

private:
  static constexpr int32_t kFirstPage = 1;
  int32_t maximum_;
  int32_t from_ = kFirstPage;
  int32_t to_ = kFirstPage;
  bool twoPages_ = false;
};

// Where page 1 stands in the preview's client area of size `client` for a
// printer page of `extent` pixels; page 2 stands beside it.
QRect PreviewPageRect(QSize client, QSize extent);
QRect SecondPreviewPageRect(const QRect &first);
// Two pages side by side are offered for upright pages only.
bool TwoPagesOffered(QSize extent);

class PreviewWindow : public QDialog {
  Q_OBJECT
public:
  // Paints page `page` (from 1; 0 is a blank page) of the printout on the
  // printer, which stands for the preview's page.
  using PagePainter = std::function<void(QPrinter &printer, int32_t page)>;

  // Over the window `over` (its client area); `print` is the printed
  // pane's own print command.
  PreviewWindow(QWidget &over, QPrinter &printer, int32_t maximumPage, PagePainter paint, std::function<void()> print);
  ~PreviewWindow() override;

  const PreviewPaging &Paging() const { return paging_; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  // A page window on a printer of its own made like the program's: the
  // toolkit keeps a window's pages in its printer until the next drawing.
  struct PageWindow {
    std::unique_ptr<QPrinter> printer;
    QPrintPreviewWidget *window = nullptr;
  };
  PageWindow MakePage();
  void LayOutPages();
  // The pages and the tool bar after a paging command.
  void ShowPages();

  QPrinter &printer_;
  PagePainter paint_;
  QSize extent_;
  PreviewPaging paging_;
  QWidget *client_ = nullptr;
  PageWindow page1_;
  // Without a window while one page is shown.
  PageWindow page2_;
  QLabel *pageLabel_ = nullptr;
  QAction *previous_ = nullptr;
  QAction *next_ = nullptr;
  QAction *onePage_ = nullptr;
  QAction *twoPages_ = nullptr;
};

} // namespace tsw
