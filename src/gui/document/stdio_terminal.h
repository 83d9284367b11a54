#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/document/range_tree.h"
#include "gui/document/ring_text.h"

// The target program's terminal: its output bytes go through a small escape
// state machine onto a screen of rows with a colour per cell, and the keys
// typed for it wait in a bounded queue until the program reads them.
namespace tsw::gui {

// What the user chose for the terminal.
struct TerminalSettings {
  bool ansiEscapes = true; // ESC [ starts a control sequence
  bool dosColors = false;  // the reset colours come from the DOS palette
  bool ansiArrows = false; // arrow keys as ESC [ A ... D
  bool dosArrows = false;  // arrow keys as 0 and a scan code
  uint8_t cursor = 0;      // non-zero: this character stands at the caret
  bool halfDuplex = false; // a key the program reads is also shown
};

enum class Arrow : uint8_t { Up, Down, Right, Left };

// The sixteen colours of the DOS text screen, red in the low byte.
inline constexpr std::array<uint32_t, 16> kDosPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x0056AA, 0xAA0000, 0xAA00AA, 0xAAAA00, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct CellColors {
  uint32_t foreground;
  uint32_t background;
  bool operator==(const CellColors &) const = default;
};

class cTextStdio : public cTextCircular {
public:
  static constexpr uint16_t kRows = 150;
  static constexpr uint16_t kWidth = 80;
  static constexpr size_t kKeyQueueSize = 80;
  // The pane's own colours until the display options give others.
  static constexpr uint32_t kOwnForeground = 0x000000;
  static constexpr uint32_t kOwnBackground = 0xFFFFFF;

  // The colours start as a reset in `settings` gives them.
  cTextStdio(const CharRules &rules, const TerminalSettings &settings);

  // The options may change between blocks: the pane gives them anew.
  void SetSettings(const TerminalSettings &settings) { settings_ = settings; }
  const TerminalSettings &Settings() const { return settings_; }
  // The colours of the pane itself; colours chosen from the palette stay.
  void SetOwnColors(uint32_t foreground, uint32_t background);
  // Sounded by BEL.
  void SetBell(std::function<void()> bell) { bell_ = std::move(bell); }

  void Write(const uint8_t *bytes, size_t count);
  void Write(std::string_view bytes) { Write(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()); }
  // Every row blank in the current colours; the caret stays.
  void Clear() override;
  void ClearAndHome();

  // False when the queue is full and the key is dropped.
  bool QueueKey(uint8_t key);
  // In the form the settings choose.
  void QueueArrow(Arrow arrow);
  // The oldest key, shown as output too with half duplex.
  std::optional<uint8_t> TakeKey();
  size_t QueuedKeys() const { return keys_.size(); }

  // Where the next byte goes.
  TextPos Caret() const { return MakePos(row_, column_); }
  CellColors ColorsAt(TextPos cell) const;
  const cRangeTree *TextColors() const override { return &colors_; }

private:
  enum class State : uint8_t { Normal, Trail, Escape, Parameters, PlaceColumn, PlaceRow, Attributes };

  void Step(uint8_t byte);
  void PutCharacter(uint8_t byte);
  void EndSequence(uint8_t final);
  void SelectRendition();
  void ResetColors();
  // Bytes written from the caret on, coloured, the caret left in place.
  void WriteCells(std::string_view bytes);
  void ClearToRowEnd();
  void MoveCaret(int32_t row, int32_t column);
  void ColorCells(TextPos from, TextPos to);
  void ShowCaret();
  bool Bold() const { return attributes_ & 1; }

  TerminalSettings settings_;
  std::function<void()> bell_;
  cRangeTree colors_;
  State state_ = State::Normal;
  bool wrap_ = true;
  uint32_t ownForeground_ = kOwnForeground, ownBackground_ = kOwnBackground;
  // Each points at one of the pane's own colours or into the palette, so
  // that new own colours reach the text written after them.
  const uint32_t *foreground_ = &ownForeground_;
  const uint32_t *background_ = &ownBackground_;
  uint16_t attributes_ = 0;
  std::string parameters_;
  int32_t row_ = 0, column_ = 0;
  TextPos saved_ = 0;
  // The text byte the cursor character covers.
  uint8_t under_ = ' ';
  uint8_t lead_ = 0;
  uint8_t placeColumn_ = 0;
  std::deque<uint8_t> keys_;
};

} // namespace tsw::gui
