#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/msgnumbers.h"
#include "gui/shell/window_placement.h"

// The status bar's fields, their layout and their texts, apart from the
// widget that paints them: the layout is measured in the bar's own font
// through a measurer that tests replace.
namespace tsw {

class TextMeasurer {
public:
  virtual ~TextMeasurer() = default;
  virtual Size Extent(const std::string &text) const = 0;
};

// Whose caret the line and column fields show and how it got there: an
// editor's that the user moves, an editor's that the program placed (at a
// message, at a stop), or another pane's (the message window's, a debugger
// pane's).
enum class CaretOwner : uint8_t { Editor, EditorPlaced, Pane };

enum class StatusField : uint8_t { Message, Line, Column, Modified, Insert, Mode, Priority, Filler };
inline constexpr size_t kStatusFieldCount = 8;

// The numbered texts the bar shows, each read into 40 characters.
struct StatusTexts {
  std::string lineFormat, columnFormat, modified, readOnly, insert, overwrite, priorityOff, priorityOn;
  std::array<std::string, 4> mode;
  // The stopped mode while steps go by instruction.
  std::string stoppedByInstruction;
  // From the language module.
  static StatusTexts Load();
};

class StatusBarModel {
public:
  // Lays the fields out for a bar `barWidth` wide.
  StatusBarModel(const TextMeasurer &measurer, StatusTexts texts, int barWidth);

  // Until the end of start-up every text is ignored.
  void EnableTexts() { enabled_ = true; }
  bool TextsEnabled() const { return enabled_; }

  // Line in the high 16 bits, column in the low; a negative line (the caret's
  // pane lost the focus) empties both. An editor's caret that moved takes
  // away an overlay over its fields: the report of a compile stands while
  // the message window's caret walks the messages.
  void SetLineColumn(uint32_t position, CaretOwner owner);
  void SetModified(bool modified);
  // A read-only document says so where the modified mark would stand.
  void SetReadOnly(bool readOnly);
  void SetInsertMode(bool insert);
  // The mode texts by index: no program, stopped, running and polled,
  // running unpolled.
  static constexpr int kModeIdle = 0, kModeStopped = 1, kModePolled = 2, kModeUnpolled = 3;
  void SetModeText(int index);
  // While set, the stopped mode says that F8 and F7 step by instruction
  // (the Assembly pane is open).
  void SetStepsByInstruction(bool byInstruction);
  // An interrupt priority; negative empties the field. On the Corvid
  // processor the priority itself is shown, on the Z180 only off or on.
  void SetPriority(int16_t value, bool corvid);
  // A message too wide for its field is shown in an overlay over the
  // fields to its right, until the next message; empty clears it.
  void ShowMessage(const std::string &text);
  // Where the program stopped, as a message that stands while it stays
  // there: the next run or step takes it away, unless another message took
  // its place before.
  void ShowStopNote(const std::string &text);
  void Resize(int width, int height);

  // The latest text of a field, shown whenever no overlay covers it.
  const std::string &Text(StatusField field) const { return fields_[Index(field)].text; }
  bool Covered(StatusField field) const;
  const Rect &Box(StatusField field) const { return fields_[Index(field)].box; }
  const std::optional<Rect> &Overlay() const { return overlay_; }
  const std::string &OverlayText() const { return overlayText_; }
  int Height() const { return height_; }

private:
  struct Field {
    Rect box;
    size_t capacity = 0; // terminating zero included
    std::string text;
  };
  static size_t Index(StatusField field) { return static_cast<size_t>(field); }
  void SetText(StatusField field, const std::string &text);

  const TextMeasurer *measurer_;
  StatusTexts texts_;
  std::array<Field, kStatusFieldCount> fields_;
  std::optional<Rect> overlay_;
  std::string overlayText_;
  int height_ = 0;
  bool enabled_ = false;
  bool modified_ = false, readOnly_ = false;
  int mode_ = -1;
  bool byInstruction_ = false;
  bool stopNoteShown_ = false;
  // Where the focused editor's caret last stood.
  std::optional<uint32_t> lastCaret_;
};

} // namespace tsw
