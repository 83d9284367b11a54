#include "gui/shell/dialog_layout.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tsw {
namespace {

// Controls whose tops are closer than this stand on one line of the template.
constexpr int kSameLine = 4;
// More rows than this go into two columns.
constexpr size_t kMaxRowsInOneColumn = 14;
constexpr int kMargin = 10;
constexpr int kValueMinWidth = 72;
constexpr int kHeadingRule = 6;

std::vector<QWidget *> ControlsInPlaceOrder(QDialog &dialog) {
  std::vector<QWidget *> controls;
  for (QObject *child : dialog.children())
    if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
      controls.push_back(w);
  std::stable_sort(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) {
    if (std::abs(a->y() - b->y()) >= kSameLine)
      return a->y() < b->y();
    return a->x() < b->x();
  });
  return controls;
}

// The controls, line by line as the template places them.
std::vector<std::vector<QWidget *>> LinesOf(const std::vector<QWidget *> &controls) {
  std::vector<std::vector<QWidget *>> lines;
  for (QWidget *w : controls) {
    if (lines.empty() || std::abs(lines.back().front()->y() - w->y()) >= kSameLine)
      lines.emplace_back();
    lines.back().push_back(w);
  }
  return lines;
}

// Where the text's mnemonic mark stands; -1 when it has none ("&&" is an
// ampersand).
int MnemonicAt(const QString &text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&')
      continue;
    if (text[i + 1] != '&')
      return i;
    ++i;
  }
  return -1;
}

// A label that names the control after it ("&Port:"), not a heading or a
// text of its own.
bool IsCaption(QWidget *w) {
  auto *label = qobject_cast<QLabel *>(w);
  return label && label->text().trimmed().endsWith(':');
}

bool TakesText(QWidget *w) {
  return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
         qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w);
}

bool OnlyButtons(const std::vector<QWidget *> &line) {
  return std::all_of(line.begin(), line.end(), [](QWidget *w) { return qobject_cast<QPushButton *>(w) != nullptr; });
}

// A group box the template gives no controls of its own: a heading.
bool IsHeading(QWidget *w) {
  auto *box = qobject_cast<QGroupBox *>(w);
  return box && box->findChildren<QWidget *>().isEmpty();
}

// One row of the laid-out dialog: a caption in the first column and its
// fields beside it, or fields across the whole row.
struct Row {
  QWidget *caption = nullptr;
  std::vector<QWidget *> fields;
  // A value shown by a label and stepped by the scroll bar after it.
  QScrollBar *stepper = nullptr;
  bool IsRadio() const { return !caption && fields.size() == 1 && qobject_cast<QRadioButton *>(fields[0]); }
  bool IsHeading() const { return !caption && fields.size() == 1 && tsw::IsHeading(fields[0]); }
};

std::vector<Row> RowsOf(const std::vector<QWidget *> &controls) {
  std::vector<Row> rows;
  for (size_t i = 0; i < controls.size();) {
    QWidget *w = controls[i];
    QWidget *next = i + 1 < controls.size() ? controls[i + 1] : nullptr;
    QWidget *after = i + 2 < controls.size() ? controls[i + 2] : nullptr;
    Row row;
    if (IsCaption(w) && qobject_cast<QLabel *>(next) && qobject_cast<QScrollBar *>(after)) {
      row.caption = w;
      row.fields = {next};
      row.stepper = qobject_cast<QScrollBar *>(after);
      i += 3;
    } else if (IsCaption(w) && TakesText(next)) {
      row.caption = w;
      row.fields = {next};
      i += 2;
    } else if (TakesText(w) && qobject_cast<QPushButton *>(next)) {
      // An edit and the button that fills it in (Browse...).
      row.fields = {w, next};
      i += 2;
    } else {
      row.fields = {w};
      ++i;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rows that stood on one line of the template stay on one row.
std::vector<Row> RowsOfLine(const std::vector<QWidget *> &line) {
  if (line.size() < 2)
    return RowsOf(line);
  Row row;
  size_t first = 0;
  if (qobject_cast<QLabel *>(line[0])) {
    row.caption = line[0];
    first = 1;
  }
  row.fields.assign(line.begin() + long(first), line.end());
  return {row};
}

// Where two columns divide: at the start of a section (a heading, or the
// row just above one) nearest the middle third; else near the middle, never
// inside a run of radio buttons nor right after a heading.
size_t SplitPoint(const std::vector<Row> &rows) {
  const size_t middle = rows.size() / 2;
  for (size_t distance = 0; distance < rows.size() / 6 + 1; ++distance)
    for (size_t at : {middle + distance, middle - distance})
      if (at > 0 && at + 1 < rows.size() && (rows[at].IsHeading() || rows[at + 1].IsHeading()) &&
          !rows[at - 1].IsHeading())
        return at;
  for (size_t distance = 0; distance < middle; ++distance)
    for (size_t at : {middle + distance, middle - distance})
      if (at > 0 && at < rows.size() && !(rows[at - 1].IsRadio() && rows[at].IsRadio()) && !rows[at - 1].IsHeading())
        return at;
  return middle;
}

QLayout *ValueWithStepper(QWidget &value, QScrollBar &stepper) {
  auto *box = new QHBoxLayout;
  box->setSpacing(0);
  if (auto *label = qobject_cast<QLabel *>(&value)) {
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(kValueMinWidth);
  }
  stepper.setFixedHeight(value.sizeHint().height());
  box->addWidget(&value);
  box->addWidget(&stepper);
  box->addStretch();
  return box;
}

void AddColumn(QHBoxLayout &columns, const std::vector<Row> &rows) {
  size_t fieldColumns = 1;
  for (const Row &row : rows)
    fieldColumns = std::max(fieldColumns, row.fields.size());
  const int span = int(fieldColumns) + 1;
  auto *grid = new QGridLayout;
  int r = 0;
  for (const Row &row : rows) {
    if (row.stepper) {
      grid->addWidget(row.caption, r, 0);
      grid->addLayout(ValueWithStepper(*row.fields[0], *row.stepper), r, 1, 1, span - 1);
    } else if (row.caption) {
      // A caption stands level with the first line of a field of many.
      const bool tall = qobject_cast<QAbstractItemView *>(row.fields[0]) ||
                        qobject_cast<QPlainTextEdit *>(row.fields[0]) || qobject_cast<QTextEdit *>(row.fields[0]);
      grid->addWidget(row.caption, r, 0, tall ? Qt::AlignTop : Qt::Alignment());
      const bool alone = row.fields.size() == 1;
      for (size_t f = 0; f < row.fields.size(); ++f)
        grid->addWidget(row.fields[f], r, int(f) + 1, 1, alone ? span - 1 : 1);
    } else if (row.fields.size() == 1) {
      if (auto *heading = qobject_cast<QGroupBox *>(row.fields[0]); heading && IsHeading(heading)) {
        // Its title over a rule, without the empty frame.
        heading->setFlat(true);
        heading->setFixedHeight(heading->fontMetrics().height() + kHeadingRule);
      }
      grid->addWidget(row.fields[0], r, 0, 1, span);
    } else {
      auto *box = new QHBoxLayout;
      for (QWidget *field : row.fields)
        box->addWidget(field, field == row.fields.front() ? 1 : 0);
      grid->addLayout(box, r, 0, 1, span);
    }
    ++r;
  }
  grid->setRowStretch(r, 1);
  columns.addLayout(grid, 1);
}

} // namespace

void ConnectMnemonics(QDialog &dialog) {
  const std::vector<QWidget *> controls = ControlsInPlaceOrder(dialog);
  for (size_t i = 0; i < controls.size(); ++i) {
    auto *label = qobject_cast<QLabel *>(controls[i]);
    if (!label || label->buddy() || MnemonicAt(label->text()) < 0)
      continue;
    QWidget *named = nullptr;
    for (size_t j = i + 1; j < controls.size() && !named; ++j)
      if (controls[j]->focusPolicy() != Qt::NoFocus)
        named = controls[j];
    if (named) {
      label->setBuddy(named);
    } else {
      QString text = label->text();
      text.remove(MnemonicAt(text), 1);
      label->setText(text);
    }
  }
}

void LayOutTemplateControls(QDialog &dialog) {
  if (dialog.layout())
    return;
  std::vector<std::vector<QWidget *>> lines = LinesOf(ControlsInPlaceOrder(dialog));
  std::vector<QWidget *> buttons;
  if (!lines.empty() && OnlyButtons(lines.back())) {
    buttons = lines.back();
    lines.pop_back();
  }
  std::vector<Row> rows;
  std::vector<QWidget *> stream;
  auto flush = [&] {
    for (Row &row : RowsOf(stream))
      rows.push_back(std::move(row));
    stream.clear();
  };
  for (const std::vector<QWidget *> &line : lines) {
    if (line.size() == 1) {
      stream.push_back(line[0]);
      continue;
    }
    flush();
    for (Row &row : RowsOfLine(line))
      rows.push_back(std::move(row));
  }
  flush();

  auto *outer = new QVBoxLayout(&dialog);
  outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  auto *columns = new QHBoxLayout;
  columns->setSpacing(2 * kMargin);
  outer->addLayout(columns);
  if (rows.size() > kMaxRowsInOneColumn) {
    const size_t split = SplitPoint(rows);
    AddColumn(*columns, std::vector<Row>(rows.begin(), rows.begin() + long(split)));
    AddColumn(*columns, std::vector<Row>(rows.begin() + long(split), rows.end()));
  } else {
    AddColumn(*columns, rows);
  }
  if (!buttons.empty()) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *button : buttons)
      row->addWidget(button);
    outer->addLayout(row);
  }
  dialog.setMinimumSize(0, 0);
  dialog.adjustSize();
}

void FitTemplateToControls(QDialog &dialog) {
  QRect content;
  for (QWidget *w : ControlsInPlaceOrder(dialog))
    content |= w->geometry();
  if (!content.isEmpty())
    dialog.resize(content.right() + 1 + kMargin, content.bottom() + 1 + kMargin);
}

} // namespace tsw
