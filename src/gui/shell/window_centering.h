#pragma once

class QWidget;

// A window of its own placed as the dialogs stand: centred over the main
// window, or over the screen when the main window is maximised, and kept on
// the screen where it is larger than the main window.
namespace tsw {

// Nothing moves without `over`; its top-level window is the one taken.
void CenterOver(QWidget &window, const QWidget *over);

} // namespace tsw
