/*
 * Lays out the status bar's fields and keeps their texts, apart from any widget. The constructor
 * measures each field's widest possible text, places the fields edge to edge from the left, and
 * stretches the filler over what is left of the bar. Every setter writes through SetText, which
 * drops texts until EnableTexts and cuts them to the field's capacity. A message too wide for its
 * field becomes an overlay reaching from the left edge to the right edge of the field it ends in.
 * Caret moves and mode changes can take the overlay or the stop note away.
 */
#include "gui/shell/status_bar_model.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/restext.h"
#include "platform/format.h"

namespace tsw {
namespace {

// The Mode field's capacity equals the size of the buffer that the loaded texts are read into.
constexpr int kTextBufferSize = 40;
// Room around a text inside its sunken border.
constexpr int kFieldPadding = 16;
constexpr int kBarPadding = 10;
// The widest line or column number the fields make room for.
constexpr int kWidestNumber = 30000;
constexpr const char *kWidestMessage = "123456789012345678";
constexpr const char *kWidestPriority = "IP=0xff";
constexpr const char *kCorvidPriority = "IP=%02x";

// A capacity counts a terminating zero, so a field keeps one character fewer: a Message field of
// 36 holds 35 characters.
struct FieldSpec {
  StatusField field;
  size_t capacity;
};
// The mode field holds any of its texts whole: the stopped mode's text
// while steps go by instruction is longer than the others.
constexpr FieldSpec kFieldSpecs[kStatusFieldCount] = {
    {StatusField::Message, 36},  {StatusField::Line, 20},    {StatusField::Column, 20},
    {StatusField::Modified, 20}, {StatusField::Insert, 20},  {StatusField::Mode, kTextBufferSize},
    {StatusField::Priority, 30}, {StatusField::Filler, 240},
};

std::string LoadText(unsigned id) {
  char buf[kTextBufferSize];
  LoadResourceString(id, buf, kTextBufferSize);
  return buf;
}

} // namespace

StatusTexts StatusTexts::Load() {
  StatusTexts texts;
  texts.lineFormat = LoadText(kMsgStatLine);
  texts.columnFormat = LoadText(kMsgStatColumn);
  texts.modified = LoadText(kMsgStatModified);
  texts.readOnly = LoadText(kMsgStatReadOnly);
  texts.insert = LoadText(kMsgStatInsert);
  texts.overwrite = LoadText(kMsgStatOverwrite);
  texts.mode = {LoadText(kMsgStatMode0), LoadText(kMsgStatMode1), LoadText(kMsgStatMode2), LoadText(kMsgStatMode3)};
  texts.stoppedByInstruction = LoadText(kMsgStatStoppedByInstruction);
  texts.priorityOn = LoadText(kMsgStatPriorityOn);
  texts.priorityOff = LoadText(kMsgStatPriorityOff);
  return texts;
}

StatusBarModel::StatusBarModel(const TextMeasurer &measurer, StatusTexts texts, int barWidth)
    : measurer_(&measurer), texts_(std::move(texts)) {
  // Each field is as wide as the widest of its candidate texts plus padding; candidates measuring
  // 50 and 70 give 86.
  auto widest = [&](std::initializer_list<std::string> candidates) {
    int width = 0;
    for (const std::string &text : candidates)
      width = std::max(width, measurer_->Extent(text).width + kFieldPadding);
    return width;
  };
  const std::string line = plat::FormatText(texts_.lineFormat, kWidestNumber);
  const std::string column = plat::FormatText(texts_.columnFormat, kWidestNumber);
  // The widths follow StatusField's order; the filler starts at 0 and is stretched below.
  const int widths[kStatusFieldCount] = {
      widest({kWidestMessage}),
      widest({line}),
      widest({column}),
      widest({texts_.modified, texts_.readOnly}),
      widest({texts_.insert, texts_.overwrite}),
      widest({texts_.mode[0], texts_.mode[1], texts_.mode[2], texts_.mode[3], texts_.stoppedByInstruction}),
      widest({texts_.priorityOn, texts_.priorityOff, kWidestPriority}),
      0,
  };
  height_ = measurer_->Extent("A").height + kBarPadding;
  int x = 0;
  // Fields abut. With widths 100 and 60, Message spans 0 to 100, Line starts at 100, and Column
  // starts at 160.
  for (size_t i = 0; i < kStatusFieldCount; ++i) {
    fields_[i].capacity = kFieldSpecs[i].capacity;
    fields_[i].box = {x, 0, widths[i], height_};
    x += widths[i];
  }
  Field &filler = fields_[Index(StatusField::Filler)];
  // The filler is clamped at 0 when the bar is narrower than the fields before it.
  filler.box.width = std::max(0, barWidth - filler.box.x);
}

// The overlay always starts at x 0, so it covers any field whose left edge lies before the
// overlay's right edge.
bool StatusBarModel::Covered(StatusField field) const { return overlay_ && overlay_->Right() > Box(field).x; }

// A field always keeps its latest text; an overlay only hides it for the
// time it is shown, so nothing under it turns stale.
void StatusBarModel::SetText(StatusField field, const std::string &text) {
  // Texts sent before EnableTexts are dropped, not kept for later.
  if (!enabled_)
    return;
  Field &f = fields_[Index(field)];
  f.text = text.substr(0, f.capacity - 1);
}

void StatusBarModel::SetLineColumn(uint32_t position, CaretOwner owner) {
  auto line = static_cast<int16_t>(position >> 16);
  if (line < 0) {
    SetText(StatusField::Line, "");
    SetText(StatusField::Column, "");
    lastCaret_.reset();
    return;
  }
  // Once the user moves in an editor, where its caret stands matters more
  // than a message laid over it (the report of a compile): the overlay
  // goes. An editor that only got the focus says where its caret stands.
  const bool moved = owner == CaretOwner::Editor && lastCaret_ && *lastCaret_ != position;
  if (owner == CaretOwner::Pane)
    lastCaret_.reset();
  else
    lastCaret_ = position;
  if (moved && (Covered(StatusField::Line) || Covered(StatusField::Column)))
    overlay_.reset();
  SetText(StatusField::Line, plat::FormatText(texts_.lineFormat, int(line)));
  SetText(StatusField::Column, plat::FormatText(texts_.columnFormat, int(position & 0xFFFF)));
}

void StatusBarModel::SetModified(bool modified) {
  modified_ = modified;
  // Read-only wins over modified; a document that is neither empties the field.
  SetText(StatusField::Modified, readOnly_ ? texts_.readOnly : modified_ ? texts_.modified : "");
}

void StatusBarModel::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  // The modified field is rebuilt so that the read-only text replaces or gives back the modified
  // mark.
  SetModified(modified_);
}

void StatusBarModel::SetInsertMode(bool insert) {
  SetText(StatusField::Insert, insert ? texts_.insert : texts_.overwrite);
}

void StatusBarModel::SetModeText(int index) {
  // Leaving the stopped mode clears a stop note that is still standing; a message shown since then
  // has already cleared the flag.
  if (index != kModeStopped && stopNoteShown_)
    ShowMessage("");
  mode_ = index;
  const bool known = index >= 0 && index < int(texts_.mode.size());
  const bool stopped = index == kModeStopped && byInstruction_;
  // An index outside the four mode texts empties the field.
  SetText(StatusField::Mode, stopped ? texts_.stoppedByInstruction : known ? texts_.mode[size_t(index)] : "");
}

void StatusBarModel::SetStepsByInstruction(bool byInstruction) {
  byInstruction_ = byInstruction;
  // The current mode is shown again so that the stopped text switches at once.
  SetModeText(mode_);
}

void StatusBarModel::SetPriority(int16_t value, bool corvid) {
  // On Corvid the low byte is shown as two lowercase hex digits: 0x1A3 gives "IP=a3".
  if (value < 0)
    SetText(StatusField::Priority, "");
  else if (corvid)
    SetText(StatusField::Priority, plat::FormatText(kCorvidPriority, value & 0xFF));
  else
    SetText(StatusField::Priority, value == 0 ? texts_.priorityOff : texts_.priorityOn);
}

void StatusBarModel::ShowStopNote(const std::string &text) {
  // The flag is set after ShowMessage, which clears it.
  ShowMessage(text);
  stopNoteShown_ = true;
}

void StatusBarModel::ShowMessage(const std::string &text) {
  stopNoteShown_ = false;
  // With an overlay up, an empty message only removes the overlay, and the Message field's earlier
  // text shows again.
  if (text.empty()) {
    if (overlay_)
      overlay_.reset();
    else
      SetText(StatusField::Message, "");
    return;
  }
  // Any old overlay goes, even when the new text fits its field.
  overlay_.reset();
  int width = measurer_->Extent(text).width + kFieldPadding;
  if (width <= Box(StatusField::Message).width) {
    SetText(StatusField::Message, text);
    return;
  }
  // Widen the overlay to the right edge of the field it ends in.
  for (size_t i = kStatusFieldCount; i-- > Index(StatusField::Line);) {
    if (fields_[i].box.x <= width) {
      width = fields_[i].box.Right();
      break;
    }
  }
  // Before EnableTexts a long message shows nothing, though the old overlay is already gone.
  if (!enabled_)
    return;
  overlay_ = Rect{0, 0, width, Box(StatusField::Line).height};
  overlayText_ = text;
}

void StatusBarModel::Resize(int width, int height) {
  height_ = height;
  for (Field &f : fields_)
    f.box.height = height;
  Field &filler = fields_[Index(StatusField::Filler)];
  // A bar narrower than the filler's start leaves the filler at its old width.
  if (width - filler.box.x > 0)
    filler.box.width = width - filler.box.x;
  if (overlay_)
    overlay_->height = height;
}

} // namespace tsw
