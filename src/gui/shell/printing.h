#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/shell/print_layout.h"

class QPainter;
class QPrinter;
class QWidget;

// Printing, print set-up and print preview of a text pane through the
// program's one printer.
namespace tsw {

class CommandHandlers;
namespace gui {
class cTextWidget;
}

// Made on first use, with the margins a new printer starts with.
QPrinter &ProgramPrinter();

// The margins the printer's page set-up holds, in thousandths of an inch.
PrintMargins PrinterMargins(const QPrinter &printer);
void SetPrinterMargins(QPrinter &printer, const PrintMargins &margins);
// Where the pane's text goes on the printer's pages, inside those margins.
PageLayout PrinterPageLayout(const QPrinter &printer, const gui::cTextWidget &pane);

// The pane's lines on the pages of a printer, as the screen shows them.
class PanePrintout {
public:
  PanePrintout(gui::cTextWidget &pane, QPrinter &printer, std::optional<PrintRange> selectionOnly);

  const PageLayout &Layout() const { return layout_; }
  // The last page the pane's text can fill.
  int32_t MaximumPage() const;
  // The printer's page range, or the pages of the selection's lines.
  std::pair<int32_t, int32_t> Pages() const;
  // The rows of `page` (from 1); none past the text.
  std::vector<std::string> Rows(int32_t page) const;
  // Starts drawing on the printer at the pane's scale; false when the
  // printer cannot start.
  bool Begin(QPainter &painter) const;
  // `rows` on the page the painter stands on.
  void Paint(QPainter &painter, const std::vector<std::string> &rows) const;

private:
  gui::cTextWidget &pane_;
  QPrinter &printer_;
  std::optional<PrintRange> selectionOnly_;
  PageMetrics page_;
  PageLayout layout_;
};

// The pane's pages on `printer`: the printer's page range, or the pages of
// `selectionOnly`'s lines, as many times as the printer's copies where the
// printer cannot make the copies itself. The user may cancel the run
// between pages. The number of pages printed; 0 after a cancel.
int PrintPane(gui::cTextWidget &pane, QPrinter &printer, const std::optional<PrintRange> &selectionOnly);

// Print (24337), print set-up (24338) and print preview (24340) of the
// pane, enabled while the printer can print.
void AddPrintCommands(CommandHandlers &commands, gui::cTextWidget &pane);

} // namespace tsw
