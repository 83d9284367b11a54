#include "gui/shell/printing.h"

#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cmath>
#include <memory>

#include "gui/document/text_display.h"
#include "gui/shell/commands.h"
#include "gui/widgets/text_widget.h"

namespace tsw {
namespace {

// The dialogs take the focus, and a pane that loses it drops its selection:
// the selection is kept across them and put back.
class SelectionKept {
public:
  explicit SelectionKept(gui::cTextWidget &pane)
      : pane_(pane), range_{pane.Model().Anchor(), pane.Model().GetCursor()} {
    if (!pane.Model().HasSelection())
      range_ = {};
  }
  ~SelectionKept() {
    if (!range_.Empty())
      pane_.Model().SetSelection(range_.anchor, range_.end);
  }
  const PrintRange &Range() const { return range_; }

private:
  gui::cTextWidget &pane_;
  PrintRange range_;
};

constexpr double kThousandthsPerInch = 1000.0;

// The whole page at the screen's resolution, which the pane draws in.
PageMetrics ScreenPage(const QPrinter &printer, const gui::cTextWidget &pane) {
  const double printerDpi = printer.resolution();
  const QRect full = printer.pageLayout().fullRectPixels(printer.resolution());
  PageMetrics page;
  page.dpiX = pane.logicalDpiX();
  page.dpiY = pane.logicalDpiY();
  page.width = int32_t(full.width() * page.dpiX / printerDpi);
  page.height = int32_t(full.height() * page.dpiY / printerDpi);
  return page;
}

} // namespace

QPrinter &ProgramPrinter() {
  static std::unique_ptr<QPrinter> printer;
  if (!printer) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The page is drawn whole; the pane keeps the margins off it itself.
    printer->setFullPage(true);
    SetPrinterMargins(*printer, PrintMargins{});
  }
  return *printer;
}

void SetPrinterMargins(QPrinter &printer, const PrintMargins &margins) {
  printer.setPageMargins(QMarginsF(margins.left / kThousandthsPerInch, margins.top / kThousandthsPerInch,
                                   margins.right / kThousandthsPerInch, margins.bottom / kThousandthsPerInch),
                         QPageLayout::Inch);
}

PrintMargins PrinterMargins(const QPrinter &printer) {
  const QMarginsF inches = printer.pageLayout().margins(QPageLayout::Inch);
  auto thousandths = [](double value) { return int32_t(std::lround(value * kThousandthsPerInch)); };
  return {thousandths(inches.left()), thousandths(inches.top()), thousandths(inches.right()),
          thousandths(inches.bottom())};
}

PageLayout PrinterPageLayout(const QPrinter &printer, const gui::cTextWidget &pane) {
  return LayOutPage(ScreenPage(printer, pane), PrinterMargins(printer), QFontMetrics(pane.PaneFont()).lineSpacing());
}

int PrintPane(gui::cTextWidget &pane, QPrinter &printer, const std::optional<PrintRange> &selectionOnly) {
  QPainter painter;
  if (!painter.begin(&printer))
    return 0;
  const PageMetrics page = ScreenPage(printer, pane);
  const double printerDpi = printer.resolution();
  painter.scale(printerDpi / page.dpiX, printerDpi / page.dpiY);
  const QFont font = pane.PaneFont();
  const QFontMetrics metrics(font);
  const PageLayout layout = PrinterPageLayout(printer, pane);
  if (layout.linesPerPage == 0)
    return 0;
  gui::cTextDisplay &model = pane.Model();
  const int32_t pages = PageCount(model.LineCount(), layout.linesPerPage);
  // The pages of an earlier ranged print stay in the printer: only a
  // print that asks for a range now is held to them.
  const bool ranged = printer.printRange() == QPrinter::PageRange;
  int32_t first = ranged && printer.fromPage() > 0 ? printer.fromPage() : 1;
  int32_t last = ranged && printer.toPage() > 0 ? std::min(printer.toPage(), pages) : pages;
  if (selectionOnly)
    std::tie(first, last) = SelectionPages(*selectionOnly, layout.linesPerPage);
  painter.setFont(font);
  int printed = 0;
  for (int32_t number = first; number <= last; ++number) {
    std::vector<std::string> rows = PageRows(model, number, layout.linesPerPage, selectionOnly, gui::TabSize());
    // The pages past the text's end would come out blank.
    if (rows.empty() && printed > 0)
      break;
    if (printed > 0)
      printer.newPage();
    for (size_t row = 0; row < rows.size(); ++row)
      painter.drawText(layout.leftX, layout.topY + int(row) * layout.lineHeight + metrics.ascent(),
                       QString::fromLatin1(rows[row].data(), qsizetype(rows[row].size())));
    // Text running into the right margin is covered.
    painter.fillRect(QRect(layout.clipX, 0, page.width - layout.clipX, page.height), Qt::white);
    ++printed;
  }
  return printed;
}

void AddPrintCommands(CommandHandlers &commands, gui::cTextWidget &pane) {
  auto canPrint = [] { return ProgramPrinter().isValid(); };
  commands.Add(
      cmd::kPrint,
      [&pane] {
        SelectionKept kept(pane);
        QPrintDialog dialog(&ProgramPrinter(), &pane);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, !kept.Range().Empty());
        if (dialog.exec() != QDialog::Accepted)
          return;
        const bool selection = ProgramPrinter().printRange() == QPrinter::Selection && !kept.Range().Empty();
        PrintPane(pane, ProgramPrinter(), selection ? std::optional<PrintRange>(kept.Range()) : std::nullopt);
        ProgramPrinter().setPrintRange(QPrinter::AllPages);
      },
      canPrint);
  commands.Add(
      cmd::kPrintSetup,
      [&pane] {
        SelectionKept kept(pane);
        QPageSetupDialog(&ProgramPrinter(), &pane).exec();
      },
      canPrint);
  commands.Add(
      cmd::kPrintPreview,
      [&pane] {
        SelectionKept kept(pane);
        QPrintPreviewDialog preview(&ProgramPrinter(), &pane);
        preview.setWindowTitle("Print Preview");
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &pane,
                         [&pane](QPrinter *printer) { PrintPane(pane, *printer, std::nullopt); });
        preview.exec();
      },
      canPrint);
}

} // namespace tsw
