/*
 * Turns the target program's output bytes into a fixed screen of kRows by kWidth rows. Write feeds
 * each byte to Step, a state machine whose state_ remembers a pending trail byte, escape or
 * parameter text; its effects go through WriteCells, MoveCaret and the clear methods. Each written
 * cell range gets a colour pair from foreground_ and background_, which SelectRendition and
 * ResetColors repoint. A cursor character, when set, is written into the row over the caret with
 * under_ keeping the real byte, so every caret move must go through MoveCaret. Keys for the
 * program wait in keys_ until TakeKey reads them.
 */
#include "gui/document/stdio_terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/document/paint_segments.h"

namespace tsw::gui {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kTabStop = 8;
// Longest parameter text of a control sequence; the byte after it ends it.
constexpr size_t kMaxParameters = 29;
// Row and column bytes of ESC = count from a blank.
constexpr uint8_t kPlaceOrigin = 0x20;
// Larger counts move the caret no further than these.
constexpr int32_t kMaxNumber = 0xFFFF;

constexpr uint8_t kBoldBit = 1;
constexpr size_t kBrightOffset = 8;
constexpr size_t kDosBlack = 0, kDosGrey = 7, kDosWhite = 15;

// What the program reads for each arrow, in the order of `Arrow`.
constexpr char kDosArrowCodes[] = "HPMK";
constexpr uint8_t kPlainArrowCodes[] = {0xC8, 0xD0, 0xCD, 0xCB};

// The decimal number at the start of the text, 0 without one.
int32_t LeadingNumber(std::string_view text) {
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = std::min(value * 10 + (c - '0'), kMaxNumber);
  }
  return value;
}

} // namespace

cTextStdio::cTextStdio(const CharRules &rules, const TerminalSettings &settings)
    : cTextCircular(rules, kRows, kWidth, kRows), settings_(settings) {
  ResetColors();
  ClearAndHome();
}

void cTextStdio::SetOwnColors(uint32_t foreground, uint32_t background) {
  ownForeground_ = foreground;
  ownBackground_ = background;
}

void cTextStdio::Write(const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    Step(bytes[i]);
  // The pane's caret follows the terminal caret once per block, not once per byte.
  SetCursor(Caret());
}

void cTextStdio::Step(uint8_t byte) {
  const State state = state_;
  // Any state that does not set a new one returns to Normal after this byte.
  state_ = State::Normal;
  switch (state) {
  case State::Normal:
    // A lead byte waits for its trail byte so both cells are written together.
    if (Rules().IsLeadByte(byte)) {
      lead_ = byte;
      state_ = State::Trail;
    } else if (byte == kEscape) {
      state_ = State::Escape;
    } else {
      PutCharacter(byte);
    }
    break;
  case State::Trail:
    // A character that does not fit in the row is dropped whole.
    if (column_ < kWidth - 1) {
      const char pair[] = {char(lead_), char(byte)};
      WriteCells({pair, 2});
      MoveCaret(row_, column_ + 2);
    }
    break;
  case State::Escape:
    switch (byte) {
    case '[':
      // Without ANSI escapes, ESC [ is swallowed and the bytes after it print as text.
      if (settings_.ansiEscapes) {
        parameters_.clear();
        state_ = State::Parameters;
      }
      break;
    case '=': state_ = State::PlaceColumn; break;
    case 'G': state_ = State::Attributes; break;
    case 't': ClearAndHome(); break;
    case 'T': ClearToRowEnd(); break;
    default: break;
    }
    break;
  case State::Parameters:
    // Digits, ';' and '=' gather until 29 are held. The next byte, whatever it is, ends the
    // sequence as its command, so a 30th digit is taken as the command.
    if (((byte >= '0' && byte <= '9') || byte == ';' || byte == '=') && parameters_.size() < kMaxParameters) {
      parameters_ += char(byte);
      state_ = State::Parameters;
    } else {
      EndSequence(byte);
    }
    break;
  case State::PlaceColumn:
    placeColumn_ = byte;
    state_ = State::PlaceRow;
    break;
  // The column byte comes first, then the row byte: 0x20 + 5 followed by 0x20 + 2 puts the caret
  // at row 2, column 5.
  case State::PlaceRow: MoveCaret(int32_t(byte) - kPlaceOrigin, int32_t(placeColumn_) - kPlaceOrigin); break;
  case State::Attributes:
    // Any byte other than '0' ORs in its value above '0', so '1' sets the bold bit.
    if (byte == '0')
      attributes_ = 0;
    else
      attributes_ |= uint16_t(byte - '0');
    break;
  }
}

void cTextStdio::PutCharacter(uint8_t byte) {
  switch (byte) {
  case '\r': MoveCaret(row_, 0); break;
  case '\n': MoveCaret(row_ + 1, 0); break;
  case kBackspace: MoveCaret(row_, column_ - 1); break;
  case kBell:
    if (bell_)
      bell_();
    break;
  case kTab: {
    // Stops lie every 8 columns from 0 and are capped at the width. From column 5, three blanks
    // reach 8; from column 78, two blanks reach 80, which MoveCaret then wraps or clamps.
    const int32_t stop = std::min<int32_t>((column_ / kTabStop + 1) * kTabStop, kWidth);
    WriteCells(std::string(size_t(stop - column_), ' '));
    MoveCaret(row_, stop);
    break;
  }
  default: {
    const char cell = char(byte);
    WriteCells({&cell, 1});
    MoveCaret(row_, column_ + 1);
    break;
  }
  }
}

void cTextStdio::EndSequence(uint8_t final) {
  const std::string_view text = parameters_;
  // With no parameters a move is 1; an explicit "0" moves nothing.
  const int32_t moves = text.empty() ? 1 : LeadingNumber(text);
  switch (final) {
  case 'A': MoveCaret(row_ - moves, column_); break;
  case 'B': MoveCaret(row_ + moves, column_); break;
  case 'C': MoveCaret(row_, column_ + moves); break;
  case 'D': MoveCaret(row_, column_ - moves); break;
  case 'H': {
    const size_t separator = text.find(';');
    // Numbers are 1-based: "5;10" gives row 4, column 9.
    int32_t row = LeadingNumber(text) - 1;
    int32_t column = separator == std::string_view::npos ? -1 : LeadingNumber(text.substr(separator + 1)) - 1;
    // A missing or zero number keeps that coordinate.
    MoveCaret(row < 0 ? row_ : row, column < 0 ? column_ : column);
    break;
  }
  case 'J':
    if (text == "2")
      ClearAndHome();
    break;
  case 'K':
    if (text.empty())
      ClearToRowEnd();
    break;
  case 'h':
    if (text.size() >= 2 && text[0] == '=' && LeadingNumber(text.substr(1)) == 7)
      wrap_ = true;
    break;
  case 'l':
    if (text == "07")
      wrap_ = false;
    break;
  case 'm': SelectRendition(); break;
  case 'n':
    if (text == "6") {
      char report[32];
      // The 1-based position report goes into the key queue, so the program reads it as typed
      // input.
      const int length = std::snprintf(report, sizeof report, "\x1b[%d;%dR\r", row_ + 1, column_ + 1);
      for (int i = 0; i < length; ++i)
        QueueKey(uint8_t(report[i]));
    }
    break;
  case 's': saved_ = Caret(); break;
  case 'u': MoveCaret(PosLine(saved_), int32_t(PosColumn(saved_))); break;
  default: break;
  }
}

void cTextStdio::SelectRendition() {
  const bool dos = settings_.dosColors;
  std::string_view rest = parameters_;
  while (true) {
    const size_t separator = rest.find(';');
    // Numbers apply in order, and an empty list counts as 0. "1;31" gives palette entry 1 + 8 = 9,
    // while "31;1" gives entry 1 because bold comes after.
    const int32_t number = LeadingNumber(rest.substr(0, separator));
    if (number == 0) {
      attributes_ = 0;
      ResetColors();
    } else if (number == 1) {
      attributes_ |= kBoldBit;
    } else if (number == 7) {
      if (dos) {
        // Reverse video is black on grey, or black on white when bold, with DOS colours; otherwise
        // the pane's own two colours trade places.
        background_ = &kDosPalette[Bold() ? kDosWhite : kDosGrey];
        foreground_ = &kDosPalette[kDosBlack];
      } else {
        foreground_ = &ownBackground_;
        background_ = &ownForeground_;
      }
    } else if (number == 8) {
      // Hidden text takes the background colour a reset would give.
      foreground_ = dos ? &kDosPalette[kDosBlack] : &ownBackground_;
    } else if (number >= 30 && number <= 37) {
      foreground_ = &kDosPalette[size_t(number - 30) + (Bold() ? kBrightOffset : 0)];
    } else if (number >= 40 && number <= 47) {
      // Backgrounds never take the bright half of the palette.
      background_ = &kDosPalette[size_t(number - 40)];
    }
    if (separator == std::string_view::npos)
      break;
    rest.remove_prefix(separator + 1);
  }
}

void cTextStdio::ResetColors() {
  if (settings_.dosColors) {
    background_ = &kDosPalette[kDosBlack];
    foreground_ = &kDosPalette[kDosGrey];
  } else {
    background_ = &ownBackground_;
    foreground_ = &ownForeground_;
  }
}

void cTextStdio::WriteCells(std::string_view bytes) {
  char *row = RowBytes(row_);
  for (size_t i = 0; i < bytes.size(); ++i)
    // A NUL would end the row's text: it stands as a blank.
    row[size_t(column_) + i] = bytes[i] ? bytes[i] : ' ';
  // The caret stays at column_, so the byte written there is what the cursor character will cover.
  under_ = uint8_t(row[column_]);
  ColorCells(Caret(), MakePos(row_, uint32_t(column_ + int32_t(bytes.size()))));
  ShowCaret();
}

void cTextStdio::ClearToRowEnd() {
  // Blanks run from the caret through column kWidth - 1; the NUL at kWidth stays.
  std::memset(RowBytes(row_) + column_, ' ', size_t(kWidth - column_));
  under_ = ' ';
  ColorCells(Caret(), MakePos(row_, kWidth));
  ShowCaret();
}

void cTextStdio::Clear() {
  cTextCircular::Clear();
  // MoveCaret writes under_ back into the row before leaving the cell, so it must match the blank
  // screen or an old byte would reappear.
  under_ = ' ';
  ColorCells(MakePos(0, 0), MakePos(kRows, 0));
  ShowCaret();
}

void cTextStdio::ClearAndHome() {
  // The clear puts the pane's caret at the start too.
  Clear();
  MoveCaret(0, 0);
}

void cTextStdio::MoveCaret(int32_t row, int32_t column) {
  // The real byte goes back under the cursor character before the caret leaves its cell.
  RowBytes(row_)[column_] = char(under_);
  Repaint(Caret(), MakePos(row_, uint32_t(column_ + 1)));
  row = std::max(row, 0);
  column = std::max(column, 0);
  if (column >= kWidth) {
    if (wrap_) {
      column = 0;
      ++row;
    } else {
      column = kWidth - 1;
    }
  }
  if (row >= kRows) {
    // One new row at the bottom, however far below the caret went.
    AppendLine("");
    // The ring's minimum is kRows, so AppendLine dropped the oldest row. SetLine left this row's
    // first byte NUL; the memset restores kWidth blanks.
    std::memset(RowBytes(kRows - 1), ' ', kWidth);
    // The colour ranges move up one line with the text, and the new row takes the current colours.
    colors_.Shift(-int32_t(MakePos(1, 0)));
    ColorCells(MakePos(kRows - 1, 0), MakePos(kRows, 0));
    row = kRows - 1;
  }
  row_ = row;
  column_ = column;
  under_ = uint8_t(RowBytes(row_)[column_]);
  ShowCaret();
}

void cTextStdio::ColorCells(TextPos from, TextPos to) {
  colors_.Assign(from, to, std::make_unique<cColorPair>(*background_, *foreground_));
  Repaint(from, to);
}

void cTextStdio::ShowCaret() {
  if (!settings_.cursor)
    return;
  // The cursor character is written into the row text itself.
  RowBytes(row_)[column_] = char(settings_.cursor);
  Repaint(Caret(), MakePos(row_, uint32_t(column_ + 1)));
}

CellColors cTextStdio::ColorsAt(TextPos cell) const {
  const cRangeData *data = nullptr;
  if (colors_.Lookup(cell, nullptr, &data))
    if (auto *pair = dynamic_cast<const cColorPair *>(data))
      return {pair->foreground, pair->background};
  return {ownForeground_, ownBackground_};
}

bool cTextStdio::QueueKey(uint8_t key) {
  if (keys_.size() >= kKeyQueueSize)
    return false;
  keys_.push_back(key);
  return true;
}

void cTextStdio::QueueArrow(Arrow arrow) {
  const auto code = size_t(arrow);
  if (settings_.ansiArrows) {
    // ANSI arrows end in A to D in the order of Arrow, the same letters EndSequence reads as caret
    // moves.
    for (uint8_t key : {kEscape, uint8_t('['), uint8_t('A' + code)})
      QueueKey(key);
  } else if (settings_.dosArrows) {
    QueueKey(0);
    QueueKey(uint8_t(kDosArrowCodes[code]));
  } else {
    QueueKey(kPlainArrowCodes[code]);
  }
}

std::optional<uint8_t> cTextStdio::TakeKey() {
  if (keys_.empty())
    return std::nullopt;
  const uint8_t key = keys_.front();
  keys_.pop_front();
  // The echo goes through the escape state machine and moves the pane's caret.
  if (settings_.halfDuplex)
    Write(&key, 1);
  return key;
}

} // namespace tsw::gui
