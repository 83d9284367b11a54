#include "gui/shell/printing.h"

#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/document/text_display.h"
#include "gui/shell/commands.h"
#include "gui/shell/print_preview.h"
#include "gui/widgets/text_widget.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"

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
  ~SelectionKept() { Restore(); }
  void Restore() {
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

// A cancelled print: the printing system drops the job where it can; the
// PDF writer cannot, and its unfinished file goes, so that no part of the
// print looks like the whole.
// The file a print goes into (a PDF), empty for a printer.
std::string PrintFile(const QPrinter &printer) {
  return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName().toStdString() : std::string();
}

void AbandonPrint(QPrinter &printer, QPainter &painter) {
  const bool dropped = printer.abort();
  painter.end();
  if (const std::string file = PrintFile(printer); !dropped && !file.empty()) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
}

// Whether a print into a file reached the file whole: the PDF writer says
// nothing of a write that failed, but a whole PDF ends with its end mark.
bool PrintFileWhole(const QPrinter &printer) {
  const std::string file = PrintFile(printer);
  if (file.empty())
    return true;
  constexpr std::string_view kEndMark = "%%EOF";
  constexpr size_t kTail = 32;
  std::ifstream written(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = written.tellg();
  if (!written || size < std::streamoff(kEndMark.size()))
    return false;
  std::string tail(size_t(std::min<std::streamoff>(size, kTail)), '\0');
  written.seekg(size - std::streamoff(tail.size()));
  return written.read(tail.data(), std::streamsize(tail.size())) && tail.find(kEndMark) != std::string::npos;
}

// A print into a file that the file did not take (a full disk) goes too,
// and a box names the file and the reason.
void SayPrintUnwritten(const QPrinter &printer, int error) {
  const std::string file = PrintFile(printer);
  if (file.empty())
    return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), FailedWriteText(file, error), plat::Buttons::Ok,
                              plat::Icon::Error);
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

PanePrintout::PanePrintout(gui::cTextWidget &pane, QPrinter &printer, std::optional<PrintRange> selectionOnly)
    : pane_(pane), printer_(printer), selectionOnly_(std::move(selectionOnly)), page_(ScreenPage(printer, pane)),
      layout_(PrinterPageLayout(printer, pane)) {}

int32_t PanePrintout::MaximumPage() const { return PageCount(pane_.Model().LineCount(), layout_.linesPerPage); }

std::pair<int32_t, int32_t> PanePrintout::Pages() const {
  if (selectionOnly_)
    return SelectionPages(*selectionOnly_, layout_.linesPerPage);
  // The pages of an earlier ranged print stay in the printer: only a
  // print that asks for a range now is held to them.
  const int32_t pages = MaximumPage();
  const bool ranged = printer_.printRange() == QPrinter::PageRange;
  return {ranged && printer_.fromPage() > 0 ? printer_.fromPage() : 1,
          ranged && printer_.toPage() > 0 ? std::min(printer_.toPage(), pages) : pages};
}

std::vector<std::string> PanePrintout::Rows(int32_t page) const {
  return PageRows(pane_.Model(), page, layout_.linesPerPage, selectionOnly_, gui::TabSize());
}

bool PanePrintout::Begin(QPainter &painter) const {
  if (!painter.begin(&printer_))
    return false;
  const double printerDpi = printer_.resolution();
  painter.scale(printerDpi / page_.dpiX, printerDpi / page_.dpiY);
  painter.setFont(pane_.PaneFont());
  return true;
}

void PanePrintout::Paint(QPainter &painter, const std::vector<std::string> &rows) const {
  const int ascent = QFontMetrics(pane_.PaneFont()).ascent();
  for (size_t row = 0; row < rows.size(); ++row)
    painter.drawText(layout_.leftX, layout_.topY + int(row) * layout_.lineHeight + ascent,
                     QString::fromLatin1(rows[row].data(), qsizetype(rows[row].size())));
  // Text running into the right margin is covered.
  painter.fillRect(QRect(layout_.clipX, 0, page_.width - layout_.clipX, page_.height), Qt::white);
}

int PrintPane(gui::cTextWidget &pane, QPrinter &printer, const std::optional<PrintRange> &selectionOnly) {
  const PanePrintout printout(pane, printer, selectionOnly);
  if (printout.Layout().linesPerPage == 0)
    return 0;
  const auto [first, last] = printout.Pages();
  // A printer that makes copies itself is given the document once.
  const int runs = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
  QPainter painter;
  errno = 0;
  if (!printout.Begin(painter)) {
    SayPrintUnwritten(printer, errno);
    return 0;
  }
  plat::PleaseWaitShown wait(true);
  int printed = 0;
  try {
    for (int run = 0; run < runs; ++run)
      for (int32_t page = first; page <= last; ++page) {
        std::vector<std::string> rows = printout.Rows(page);
        // The pages past the text's end would come out blank.
        if (rows.empty() && page > first)
          break;
        plat::PleaseWait().SetText(fmt::format("Printing page {} of {}", page, last));
        plat::PleaseWait().Pump();
        if (printed > 0)
          printer.newPage();
        printout.Paint(painter, rows);
        ++printed;
      }
  } catch (const xUserCancel &) {
    AbandonPrint(printer, painter);
    return 0;
  }
  errno = 0;
  const bool ended = painter.end();
  const int error = errno;
  if (!ended || !PrintFileWhole(printer)) {
    SayPrintUnwritten(printer, error);
    return 0;
  }
  return printed;
}

void AddPrintCommands(CommandHandlers &commands, gui::cTextWidget &pane) {
  auto canPrint = [] { return ProgramPrinter().isValid(); };
  auto print = [&pane] {
    SelectionKept kept(pane);
    QPrintDialog dialog(&ProgramPrinter(), &pane);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, !kept.Range().Empty());
    if (dialog.exec() != QDialog::Accepted)
      return;
    const bool selection = ProgramPrinter().printRange() == QPrinter::Selection && !kept.Range().Empty();
    PrintPane(pane, ProgramPrinter(), selection ? std::optional<PrintRange>(kept.Range()) : std::nullopt);
    ProgramPrinter().setPrintRange(QPrinter::AllPages);
  };
  commands.Add(cmd::kPrint, print, canPrint);
  commands.Add(
      cmd::kPrintSetup,
      [&pane] {
        SelectionKept kept(pane);
        QPageSetupDialog(&ProgramPrinter(), &pane).exec();
      },
      canPrint);
  commands.Add(
      cmd::kPrintPreview,
      [&pane, print] {
        SelectionKept kept(pane);
        const PanePrintout pages(pane, ProgramPrinter(), std::nullopt);
        auto paint = [&pane](QPrinter &printer, int32_t page) {
          const PanePrintout printout(pane, printer, std::nullopt);
          QPainter painter;
          if (printout.Begin(painter) && page > 0)
            printout.Paint(painter, printout.Rows(page));
        };
        // The preview's Print is the pane's, over the selection the pane had.
        PreviewWindow preview(*pane.window(), ProgramPrinter(), pages.MaximumPage(), paint, [&kept, print] {
          kept.Restore();
          print();
        });
        preview.exec();
      },
      canPrint);
}

} // namespace tsw
