#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;
class QUrl;

// The IDE's own help window: the shipped help pages in a text browser,
// with their links, Back, Forward and Contents. It stands in where the
// desktop has no program that opens them.
namespace tsw {

class cHelpWindow : public QWidget {
  Q_OBJECT
public:
  // A window of its own over `owner`, which it goes with; none: a window
  // that deletes itself when closed.
  explicit cHelpWindow(QWidget *owner);

  // The page (a local file, with its "#anchor") shown, the window raised;
  // a page that cannot be read is named in a box, and a window that shows
  // no page yet stays closed. A page with a word too long to lay out soon
  // is shown as its text.
  // Asked from a modal dialog, the window is the dialog's while it runs, as
  // the dialog would keep it from the user otherwise.
  void Show(const QUrl &page);
  const QTextBrowser &Browser() const { return *browser_; }

private:
  QPointer<QWidget> owner_;
  QTextBrowser *browser_;
};

} // namespace tsw
