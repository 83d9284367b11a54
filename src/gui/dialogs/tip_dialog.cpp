/*
 * Shows tips of the day kept in a profile file and remembers the position and the startup choice
 * there. TipFile reads a tip by number from the Tips section, writes the shown number back as Pos,
 * and steps forward and back with wrap-around; SplitTip cuts a tip's text into heading and body at
 * a caret. RunTipDialog loads the template, styles the heading and the text, wires Next, Previous
 * and the startup box to the TipFile, shows the tip after the last one shown, and then runs
 * modally.
 */
#include "gui/dialogs/tip_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/shell/resource_builder.h"
#include "platform/notify.h"
#include "platform/number_text.h"
#include "platform/profile.h"

namespace tsw {
namespace {

constexpr const char *kSection = "TipOfTheDay", *kTipsSection = "Tips";
// A caret counts as the heading mark only within the first 49 characters.
constexpr size_t kHeadingMarkWithin = 50;
// A tip is cut to 2050 characters before it is split.
constexpr size_t kTipTextLimit = 2050;
// Tips are numbered from 0 by their keys; the one after the last still has
// a number.
constexpr int kLastTipNumber = std::numeric_limits<int>::max() - 1;
constexpr uint32_t kPreviousId = 101, kHeadingId = 11003, kTextId = 11004, kNextId = 11012, kStartupId = 11013,
                   kDefaultHeadingId = 11030, kTipPageId = 11001;
constexpr const char *kTipFontFamily = "Arial";
constexpr int kHeadingPixels = 20, kTextPixels = 17;

QFont TipFont(int pixels, bool bold) {
  QFont font(kTipFontFamily);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The heading, the tip and the page they stand on are white, the
// heading in blue.
void PaintOnWhite(QWidget &control, QPalette::ColorRole background, std::optional<QColor> foreground = std::nullopt) {
  QPalette palette = control.palette();
  palette.setColor(background, Qt::white);
  if (foreground)
    palette.setColor(QPalette::WindowText, *foreground);
  control.setPalette(palette);
  // Without auto-fill the widget does not paint its background role, so the white would not show.
  control.setAutoFillBackground(true);
}

} // namespace

namespace {

// The two characters backslash and n stand for a line break.
std::string WithLineBreaks(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the end, or one followed by anything but n, is copied as it is; "a\nb" as
    // typed becomes "a", a line break, "b".
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

} // namespace

Tip SplitTip(const std::string &whole) {
  // The cut comes first, so a caret past 2050 characters is never seen.
  const std::string text = whole.substr(0, kTipTextLimit);
  const size_t mark = text.find('^');
  Tip tip;
  // Examples: "Title^Body" has its mark at 5, giving heading "Title" and body "Body". "^Body" has
  // its mark at 0, so everything, caret included, is body. A caret at 60 also gives no heading.
  if (mark != std::string::npos && mark > 0 && mark < kHeadingMarkWithin) {
    tip.heading = WithLineBreaks(text.substr(0, mark));
    tip.text = WithLineBreaks(text.substr(mark + 1));
  } else {
    tip.text = WithLineBreaks(text);
  }
  return tip;
}

int TipFile::Number(const char *key, int low, int high) const {
  // When the value cannot be parsed within the range, 0 stands in.
  return int(plat::ParseWholeNumber(plat::GetProfileString(kSection, key, "", path_), low, high).value_or(0));
}

bool TipFile::ShowAtStartup() const {
  // The full int range is allowed, so any nonzero number, a negative one too, means show.
  return Number("Startup", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) != 0;
}

void TipFile::Keep(const char *key, const std::string &value) {
  // errno is cleared so the message reports the error of this write alone.
  errno = 0;
  // Only the first failed write per TipFile is reported; later ones pass silently.
  if (plat::WritePrivateProfileString(kSection, key, value.c_str(), path_) || lossSaid_)
    return;
  lossSaid_ = true;
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), FailedWriteText(path_, errno), plat::Buttons::Ok,
                              plat::Icon::Error);
}

void TipFile::SetShowAtStartup(bool show) { Keep("Startup", show ? "1" : "0"); }

std::optional<Tip> TipFile::Show(int number) {
  // A negative number becomes tip 0.
  number = std::max(number, 0);
  std::string text = plat::GetProfileString(kTipsSection, std::to_string(number).c_str(), "", path_);
  // An empty text means the key is missing or holds nothing; both count as past the end.
  if (text.empty()) {
    // Past the last tip the first one follows.
    number = 0;
    text = plat::GetProfileString(kTipsSection, "0", "", path_);
    // With no tip 0 either, the result is none, and shown_ and Pos keep their values.
    if (text.empty())
      return std::nullopt;
  }
  // Pos is written on every show, so the next run resumes here.
  shown_ = number;
  Keep("Pos", std::to_string(number));
  return SplitTip(text);
}

// Before the first Show the stored Pos stands for the tip shown; after it, the number held in
// memory.
int TipFile::Shown() const { return shown_.value_or(Number("Pos", 0, kLastTipNumber)); }

// Example: Pos 4 shows tip 5; when tip 5 is missing, tip 0 follows.
std::optional<Tip> TipFile::Next() { return Show(Shown() + 1); }

std::optional<Tip> TipFile::Previous() {
  // Before tip 0 comes the number under "Max"; when that cannot be read, it is 0 and tip 0 shows
  // again.
  int number = Shown() - 1;
  if (number < 0)
    number = Number("Max", 0, kLastTipNumber);
  return Show(number);
}

void RunTipDialog(const LanguageModule &module, QWidget *owner, TipFile &tips) {
  std::unique_ptr<QWidget> made = LoadDialogTemplate(module, kTipTemplate, owner, nullptr);
  auto *dialog = dynamic_cast<QDialog *>(made.get());
  if (!dialog)
    return;
  auto *heading = dynamic_cast<QLabel *>(FindControl(*dialog, kHeadingId));
  auto *text = dynamic_cast<QPlainTextEdit *>(FindControl(*dialog, kTextId));
  auto *fallback = dynamic_cast<QLabel *>(FindControl(*dialog, kDefaultHeadingId));
  // Without a heading or a text control the dialog is not shown at all.
  if (!heading || !text)
    return;
  text->setReadOnly(true);
  heading->setFont(TipFont(kHeadingPixels, true));
  text->setFont(TipFont(kTextPixels, false));
  PaintOnWhite(*heading, QPalette::Window, QColor(Qt::blue));
  PaintOnWhite(*text, QPalette::Base);
  if (QWidget *page = FindControl(*dialog, kTipPageId))
    PaintOnWhite(*page, QPalette::Window);
  // The template's default heading replaces an empty tip heading; without that label an empty
  // heading stays empty.
  const QString ownHeading = fallback ? fallback->text() : QString();
  auto show = [=](const std::optional<Tip> &tip) {
    // When no tip can be read, the one on screen stays.
    if (!tip)
      return;
    heading->setText(tip->heading.empty() ? ownHeading : QString::fromStdString(tip->heading));
    text->setPlainText(QString::fromStdString(tip->text));
  };
  if (auto *startup = dynamic_cast<QCheckBox *>(FindControl(*dialog, kStartupId))) {
    startup->setChecked(tips.ShowAtStartup());
    // Each toggle is written at once, not when the dialog closes.
    QObject::connect(startup, &QCheckBox::toggled, dialog, [&tips](bool on) { tips.SetShowAtStartup(on); });
  }
  if (auto *next = dynamic_cast<QPushButton *>(FindControl(*dialog, kNextId)))
    QObject::connect(next, &QPushButton::clicked, dialog, [&tips, show] { show(tips.Next()); });
  if (auto *previous = dynamic_cast<QPushButton *>(FindControl(*dialog, kPreviousId)))
    QObject::connect(previous, &QPushButton::clicked, dialog, [&tips, show] { show(tips.Previous()); });
  // The first tip shown is the one after the stored position, so each opening moves one tip on.
  show(tips.Next());
  // The result is not used; everything the dialog changes has already been written by its
  // controls.
  ExecTemplateDialog(*dialog);
}

} // namespace tsw
