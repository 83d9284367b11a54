/*
 * Runs the three memory layout dialogs, each on a copy of its option values. MemoryDialog loads a
 * template, and Bind ties each scroll bar and its label to one value through a RangeScroller,
 * which keeps the bar's position, the value and its text in step. ValueRange maps values to bar
 * positions upside down, with the top standing for the maximum. Only OK writes the copy back;
 * Cancel, or a control the template lacks, leaves the caller's values as they were. The memory map
 * dialog adds a check box that locks its RAM bars while the board sets the RAM layout.
 */
#include "gui/dialogs/memory_options_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "gui/shell/help_documents.h"
#include "gui/shell/resource_builder.h"
#include "platform/notify.h"

namespace tsw {

namespace ranges {
// Memory map values are 4096-byte pages, shown as their address.
const ValueRange kRome{0, 0x80, 1, "%X000h"};
const ValueRange kRams{0, 0xFF, 1, "%X000h"};
const ValueRange kRame{0, 0xFF, 1, "%X000h"};
const ValueRange kRomx{1, 0xB, 1, "%X000h"};
// A step as wide as the range gives one step and two stops: position 0 is 8000h and position 1 is
// 0, padded to four places.
const ValueRange kRamg{0, 0x8000, 0x8000, "%4Xh"};
const ValueRange kUstk{0, 0xFF00, 0x100, "%Xh"};
const ValueRange kAstk{0, 0x4000, 0x10, "%Xh"};
const ValueRange kHeap{0, 0x8000, 0x100, "%Xh"};
const ValueRange kFree{0, 0x8000, 0x100, "%Xh"};
const ValueRange kLogrs{0, 0xFF00, 0x100, "%Xh"};
const ValueRange kLogxs{0, 0xC000, 0x100, "%Xh"};
} // namespace ranges

namespace {

constexpr uint32_t kRamConfiguredId = 117;
// Caps Positions(); none of the ranges above reaches it, kAstk having the most steps at 1024.
constexpr int kMaxPositions = 32767;

// One value of a dialog on its scroll bar: the bar's position and the text
// beside it always stand for the value.
class RangeScroller {
public:
  RangeScroller(QScrollBar &bar, QLabel &display, uint16_t &value, const ValueRange &range)
      : bar_(bar), display_(display), value_(value), range_(range) {
    bar_.setRange(0, range_.Positions());
    bar_.setSingleStep(1);
    Sync();
    // Each move of the bar writes both the value and the text; the connection ends with the bar.
    QObject::connect(&bar_, &QScrollBar::valueChanged, &bar_, [this](int) { Show(); });
  }
  // The bar to the value, then the value as the bar has it.
  void Sync() {
    // Blocks valueChanged so that Show runs once, here. Show then rewrites the value from the bar,
    // which snaps it down to a step: kUstk 1234h gives index 12h, position 255 - 18 = 237, and
    // 1200h back.
    const QSignalBlocker quiet(&bar_);
    bar_.setValue(range_.PositionOf(value_));
    Show();
  }
  void SetEnabled(bool on) { bar_.setEnabled(on); }

private:
  void Show() {
    value_ = range_.ValueAt(bar_.value());
    display_.setText(QString::fromStdString(range_.Text(value_)));
  }

  QScrollBar &bar_;
  QLabel &display_;
  uint16_t &value_;
  const ValueRange &range_;
};

// The control ids of a bar and its label in the template, with the value and range they show.
struct ScrolledValue {
  uint32_t bar, display;
  uint16_t *value;
  const ValueRange *range;
};

// A memory dialog over its values: each value on its scroll bar, OK,
// Cancel and Help at `helpContext`.
class MemoryDialog {
public:
  // dialog_ is null when the template did not load or is no QDialog. Only Bind checks it, so
  // Dialog, Scroller and Exec are for after Bind returned true.
  MemoryDialog(const LanguageModule &module, const char *name, QWidget *parent, uint32_t helpContext)
      : made_(LoadDialogTemplate(module, name, parent, nullptr)), dialog_(dynamic_cast<QDialog *>(made_.get())),
        helpContext_(helpContext) {}

  // False when the template lacks one of the controls.
  bool Bind(std::initializer_list<ScrolledValue> values) {
    if (!dialog_)
      return false;
    for (const ScrolledValue &v : values) {
      auto *bar = Control<QScrollBar>(*dialog_, v.bar);
      auto *display = Control<QLabel>(*dialog_, v.display);
      if (!bar || !display)
        return false;
      scrollers_.push_back(std::make_unique<RangeScroller>(*bar, *display, *v.value, *v.range));
    }
    return true;
  }
  QDialog &Dialog() { return *dialog_; }
  RangeScroller &Scroller(size_t i) { return *scrollers_[i]; }
  bool Exec() { return ExecTemplateDialog(*dialog_, {}, {helpContext_}); }

private:
  std::unique_ptr<QWidget> made_;
  QDialog *dialog_;
  uint32_t helpContext_;
  std::vector<std::unique_ptr<RangeScroller>> scrollers_;
};

} // namespace

// Only whole steps count: kRomx gives (0xB - 1) / 1 = 10 positions.
int ValueRange::Positions() const { return std::min((maximum - minimum) / step, kMaxPositions); }

int ValueRange::PositionOf(uint16_t value) const {
  const int index = (int(value) - int(minimum)) / int(step);
  // Counted from the top. kRomx value 3 is index 2 and position 8; a value under the minimum, such
  // as 0, gives index -1 and 11, which is clamped to 10, the minimum's position.
  return std::clamp(Positions() - index, 0, Positions());
}

// Undoes PositionOf on step values: kRomx position 8 gives (10 - 8) * 1 + 1 = 3.
uint16_t ValueRange::ValueAt(int position) const { return uint16_t((Positions() - position) * step + minimum); }

std::string ValueRange::Text(uint16_t value) const {
  char text[16];
  std::snprintf(text, sizeof text, format, unsigned(value));
  return text;
}

bool RunMemoryMapDialog(const LanguageModule &module, QWidget *parent, MemoryMapOptionValues &values,
                        const MemoryMapServices &services) {
  // Edited on a copy: Cancel leaves the values as they were.
  MemoryMapOptionValues edited = values;
  MemoryDialog dialog(module, "DIALOG_MEMMAP", parent, kMemoryMapHelpContext);
  // Each row is bar id, label id, value and range. Their order gives Scroller's indices, so
  // kRamScrollers 1, 2 and 4 are rams, rame and ramg.
  if (!dialog.Bind({{109, 104, &edited.rome, &ranges::kRome},
                    {110, 103, &edited.rams, &ranges::kRams},
                    {111, 101, &edited.rame, &ranges::kRame},
                    {112, 107, &edited.romx, &ranges::kRomx},
                    {113, 108, &edited.ramg, &ranges::kRamg}}))
    return false;
  auto *configured = Control<QCheckBox>(dialog.Dialog(), kRamConfiguredId);
  if (!configured)
    return false;
  // The RAM scroll bars are free only while the board does not set the
  // RAM layout itself.
  constexpr size_t kRamScrollers[] = {1, 2, 4};
  auto updateRamControls = [&] {
    const bool fromBoard = edited.ramcfg != 0;
    // The port is tried only with the RAM layout set to come from the board and no Corvid assumed.
    // A failure only warns; the bars lock all the same.
    if (fromBoard && !services.assumeCorvidCpu && services.tryPort && !services.tryPort()) {
      // One text after the other: the resource texts share one buffer.
      std::string text = GetResourceString(kMsgTargetUnreachable);
      text += GetResourceString(kMsgPortNotOpened);
      const std::string title = GetResourceString(kMsgMessageTitle);
      plat::Notifier().MessageBox(title, text, plat::Buttons::Ok, plat::Icon::Warning);
    }
    for (size_t i : kRamScrollers) {
      if (fromBoard)
        dialog.Scroller(i).Sync();
      dialog.Scroller(i).SetEnabled(!fromBoard);
    }
  };
  // Set before updateRamControls, so an option already set locks the bars, and may try the port,
  // before the dialog shows.
  configured->setChecked(edited.ramcfg != 0);
  updateRamControls();
  // clicked comes only from the user, not from setChecked above, which is why the first state is
  // applied by the direct call.
  QObject::connect(configured, &QCheckBox::clicked, &dialog.Dialog(), [&](bool on) {
    edited.ramcfg = on ? 1 : 0;
    updateRamControls();
  });
  if (!dialog.Exec())
    return false;
  // Stored as 0 or 1 whatever it held: a ramcfg of 2 that opened checked comes back as 1.
  edited.ramcfg = configured->isChecked() ? 1 : 0;
  values = edited;
  return true;
}

bool RunRootMapDialog(const LanguageModule &module, QWidget *parent, RootMapOptionValues &values) {
  RootMapOptionValues edited = values;
  MemoryDialog dialog(module, "DIALOG_ROOTMAP", parent, kRootMapHelpContext);
  // A failing Bind shows no dialog. Values come back snapped to their steps, because binding syncs
  // each bar: a heap of 1234h is stored as 1200h after OK.
  if (!dialog.Bind({{105, 101, &edited.ustk, &ranges::kUstk},
                    {106, 102, &edited.astk, &ranges::kAstk},
                    {107, 103, &edited.heap, &ranges::kHeap},
                    {108, 104, &edited.free, &ranges::kFree}}) ||
      !dialog.Exec())
    return false;
  values = edited;
  return true;
}

bool RunReservedMemoryDialog(const LanguageModule &module, QWidget *parent, ReservedMemoryOptionValues &values) {
  ReservedMemoryOptionValues edited = values;
  MemoryDialog dialog(module, "DIALOG_RSVOPT", parent, kReservedMemoryHelpContext);
  if (!dialog.Bind({{103, 101, &edited.logrs, &ranges::kLogrs}, {104, 102, &edited.logxs, &ranges::kLogxs}}) ||
      !dialog.Exec())
    return false;
  values = edited;
  return true;
}

} // namespace tsw
