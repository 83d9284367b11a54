/*
 * The editing and searching side of a pane showing one cBufLine document. Line access is forwarded
 * to the document. Each change of text ends in ReplaceRows, which ReplaceRange calls once and then
 * again while a change spills past a row that its line goes on from. ReplaceRows counts the rows
 * the result needs before touching anything. It then takes one of three paths (an edit of one row,
 * a single line break, or a rebuild of whole rows), moves the caret and calls TextChanged for the
 * repaint. Search walks lines through FindOnLine and MatchesAt and records its text and options in
 * the shared LastSearch state that FindNext reads back.
 */
#include "gui/document/text_viewer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tsw::gui {

namespace {

// Latin-1 letters fold between 0xC0-0xDE and 0xE0-0xFE; 0xD7 and 0xF7 are
// the multiplication and division signs.
constexpr uint8_t kLatinUpperFirst = 0xC0, kLatinUpperLast = 0xDE, kLatinCaseOffset = 0x20, kTimes = 0xD7;

// One row of a result being built: its bytes and how the row ends.
struct Line {
  std::string bytes;
  LineEnd end;
};

// The text split at its line breaks: CR LF, LF CR, CR and LF each count as
// one.
std::vector<std::string_view> SplitAtBreaks(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0, at = 0;
  while (at < text.size()) {
    char byte = text[at];
    if (byte != '\r' && byte != '\n') {
      ++at;
      continue;
    }
    pieces.push_back(text.substr(start, at - start));
    // Two different break bytes make one break, but two equal ones make two: "a\r\nb\n" gives "a",
    // "b" and "".
    bool pair = at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') && text[at + 1] != byte;
    at += pair ? 2 : 1;
    start = at;
  }
  // The piece after the last break is always pushed, even empty, so the result is never empty;
  // ReplaceRows relies on pieces.back().
  pieces.push_back(text.substr(start));
  return pieces;
}

// A stretch longer than a line holds goes on in continued lines.
void AppendChunks(std::vector<Line> &lines, std::string_view segment, LineEnd end) {
  // A do-while, so an empty segment still yields one empty row, as ChunkCount counts it.
  do {
    size_t take = std::min<size_t>(segment.size(), kMaxLineLength);
    bool more = segment.size() > take;
    // Only the last chunk keeps `end`; the earlier ones get LineEnd::None, so the text goes on in
    // the row after them.
    lines.push_back({std::string(segment.substr(0, take)), more ? LineEnd::None : end});
    segment.remove_prefix(take);
  } while (!segment.empty());
}

// The position `offset` bytes into a stretch that starts on `firstLine`; an
// offset at a cut stays at the end of the line before it.
TextPos PosInChunks(int32_t firstLine, size_t offset) {
  // Example: an offset of exactly 2 * kMaxLineLength gives row firstLine + 1 at column
  // kMaxLineLength, not firstLine + 2 at column 0; offset 0 gives firstLine, column 0.
  if (offset > 0 && offset % kMaxLineLength == 0)
    return MakePos(firstLine + int32_t(offset / kMaxLineLength) - 1, kMaxLineLength);
  return MakePos(firstLine + int32_t(offset / kMaxLineLength), uint32_t(offset % kMaxLineLength));
}

// Agrees with AppendChunks: length 0 still takes one row, and kMaxLineLength + 1 takes two.
int32_t ChunkCount(size_t length) { return length == 0 ? 1 : int32_t((length + kMaxLineLength - 1) / kMaxLineLength); }

} // namespace

// A function-local static, created on first use and shared by every viewer.
SearchState &LastSearch() {
  static SearchState state;
  return state;
}

uint8_t FoldUpper(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z')
    return uint8_t(byte - ('a' - 'A'));
  // Only bytes 0xE0-0xFE fold down by 0x20: 0xE9 gives 0xC9, while 0xF7, whose result would be the
  // multiplication sign, is returned as it is.
  uint8_t upper = uint8_t(byte - kLatinCaseOffset);
  if (byte >= kLatinUpperFirst + kLatinCaseOffset && byte <= kLatinUpperLast + kLatinCaseOffset && upper != kTimes)
    return upper;
  return byte;
}

uint8_t FoldLower(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z')
    return uint8_t(byte + ('a' - 'A'));
  // The reverse of FoldUpper: 0xC0-0xDE move up by 0x20, except the multiplication sign.
  if (byte >= kLatinUpperFirst && byte <= kLatinUpperLast && byte != kTimes)
    return uint8_t(byte + kLatinCaseOffset);
  return byte;
}

cTextViewer::cTextViewer(cBufLine &doc, const CharRules &rules, DisplayEvents *events)
    : cTextDisplay(rules, events), doc_(doc) {}

// The display's caret and word steps read the same rows that ReplaceRows writes.
const char *cTextViewer::GetLine(int32_t line) { return doc_.GetLine(line); }
void cTextViewer::ReleaseLine(int32_t line) { doc_.ReleaseLine(line); }
int32_t cTextViewer::LineCount() { return doc_.LinesUsed(); }
uint16_t cTextViewer::LineLength(int32_t line) { return doc_.LineLength(line); }

// `to` and `newEnd` are not used here; the repaint runs from `from` to `repaintEnd`, and kNoPos
// reaches the end of the text.
void cTextViewer::TextChanged(TextPos from, TextPos, TextPos, TextPos repaintEnd) {
  Repaint(from, repaintEnd);
  if (Events())
    Events()->ScrollRangeChanged(LineCount());
}

void cTextViewer::EditUndo() {
  // The undo action is opened at the caret before undoing; when Undo returns kNoPos, setting the
  // caret to itself still applies the caret rules.
  BeginUndoAction(GetCursor());
  TextPos caret = doc_.Undo();
  if (caret != kNoPos)
    SetCursor(caret);
  else
    SetCursor(GetCursor());
  SetAnchorAndEnd(GetCursor());
  // The whole text is repainted, since an undo may touch any line.
  TextChanged(0, kNoPos, kNoPos, kNoPos);
}

void cTextViewer::EditRedo() {
  // As EditUndo, but no undo action is opened.
  TextPos caret = doc_.Redo();
  SetCursor(caret != kNoPos ? caret : GetCursor());
  SetAnchorAndEnd(GetCursor());
  TextChanged(0, kNoPos, kNoPos, kNoPos);
}

TextPos cTextViewer::ReplaceRange(TextPos from, TextPos to, std::string_view text) {
  int32_t overflowRow = -1;
  const TextPos newPos = ReplaceRows(from, to, text, overflowRow);
  // What an edit pushed past the end of a row that its line goes on in
  // moves to the front of that next row, passing on what a full row cannot
  // take: each letter typed into a long line's first row would otherwise
  // stand in a row of its own, and the rows below would move down.
  while (overflowRow >= 0)
    ReplaceRows(MakePos(overflowRow, LineLength(overflowRow)), MakePos(overflowRow + 1, 0), {}, overflowRow);
  // The position comes from the first pass; each later pass only removes the boundary after
  // overflowRow so that ReplaceRows can cut the rows again.
  return newPos;
}

TextPos cTextViewer::ReplaceRows(TextPos from, TextPos to, std::string_view text, int32_t &overflowRow) {
  overflowRow = -1;
  // A selection overrides the given range: it is what gets replaced, and the caret goes to the end
  // of the new text.
  bool replacedSelection = HasSelection();
  if (replacedSelection) {
    from = SelectionStart();
    to = SelectionEnd();
    ClearSelection();
  }
  if (to < from)
    std::swap(from, to);
  int32_t fromLine = PosLine(from), toLine = PosLine(to);
  std::string fromText = doc_.LineText(fromLine);
  std::string toText = fromLine == toLine ? fromText : doc_.LineText(toLine);
  // Columns past a line's end are clamped, so they act as that end.
  uint32_t fromColumn = std::min<uint32_t>(PosColumn(from), uint32_t(fromText.size()));
  uint32_t toColumn = std::min<uint32_t>(PosColumn(to), uint32_t(toText.size()));
  std::string_view head = std::string_view(fromText).substr(0, fromColumn);
  std::string_view tail = std::string_view(toText).substr(toColumn);
  // The result's last row keeps the old last line's end, while each break inside `text` becomes
  // the document's own line end, whatever bytes the text used.
  LineEnd toEnd = doc_.LineEndOf(toLine);
  LineEnd breakEnd = doc_.DocumentLineEnd();

  std::vector<std::string_view> pieces = SplitAtBreaks(text);
  // The new position's offset within the last stretch. Example: head "ab" and text "x\ny" give 1;
  // text "xy" gives 2 + 2 = 4.
  size_t finalOffset = pieces.back().size() + (pieces.size() == 1 ? head.size() : 0);
  int32_t oldCount = toLine - fromLine + 1;
  // The lines the result takes are counted before anything changes, so that
  // a refused edit leaves the document as it was.
  int32_t newCount = 0;
  // The first piece carries the head and the last carries the tail, as the rows will be built
  // below.
  for (size_t i = 0; i < pieces.size(); ++i)
    newCount += ChunkCount(pieces[i].size() + (i == 0 ? head.size() : 0) + (i + 1 == pieces.size() ? tail.size() : 0));
  if (doc_.LinesUsed() - oldCount + newCount > kMaxLines) {
    if (Events())
      Events()->ShowMessage(kMsgTooManyLines, 0);
    // A refused edit returns `from`, and the message names the reason.
    return from;
  }

  TextPos newPos;
  TextPos repaintEnd = kNoPos;
  // Where the last stretch of the result (the end of the text and the tail)
  // begins: a caret in the tail moves with it.
  int32_t finalFirst = fromLine;
  size_t newLength = head.size() + text.size() + tail.size();
  // A lone break with nothing replaced, taken by the second path below.
  bool enter = (text == "\r" || text == "\n") && from == to;
  // Text with no break that stays on one row and fits.
  if (pieces.size() == 1 && fromLine == toLine && newLength <= kMaxLineLength) {
    doc_.BeginChange(fromLine, fromLine);
    // The row is edited in its own bytes only when the new length is below StoredSize and the row
    // was the document's last changed line; otherwise it is rebuilt through SetLine.
    if (newLength < doc_.StoredSize(fromLine) && doc_.IsLastChangedLine(fromLine)) {
      char *bytes = doc_.GetLine(fromLine);
      // memmove, because the tail and its new place overlap in one buffer; it runs before the text
      // is copied over the gap.
      std::memmove(bytes + fromColumn + text.size(), bytes + toColumn, tail.size());
      if (!text.empty())
        std::memcpy(bytes + fromColumn, text.data(), text.size());
      doc_.ReleaseLineWritten(fromLine, uint16_t(newLength));
    } else {
      std::string line;
      line.reserve(newLength);
      line.append(head).append(text).append(tail);
      doc_.SetLine(fromLine, line, true);
    }
    doc_.EndChange(fromLine);
    newPos = MakePos(fromLine, fromColumn + uint32_t(text.size()));
    // The old text may have shown wider than the new (a shorter line, or a
    // tab replaced by a character of the same byte count).
    repaintEnd = MakePos(fromLine, kPastLineEnd);
  } else if (enter) {
    doc_.BeginChange(fromLine, fromLine);
    std::string rest(tail);
    if (doc_.IsLastChangedLine(fromLine)) {
      // The row is cut to `head` in place by releasing it written with fromColumn bytes.
      doc_.GetLine(fromLine);
      doc_.ReleaseLineWritten(fromLine, uint16_t(fromColumn));
    } else {
      doc_.SetLine(fromLine, head, true);
    }
    // The first half ends with the document's break; the new row takes the old line's end.
    doc_.SetLineEnd(fromLine, breakEnd);
    doc_.InsertLines(fromLine + 1, 1);
    doc_.SetLine(fromLine + 1, rest, true);
    doc_.SetLineEnd(fromLine + 1, toEnd);
    doc_.EndChange(fromLine + 1);
    // For "\r" or "\n" the pieces are two empty strings, so finalOffset is 0. A caret at column 10
    // with toColumn 4 moves to column 6 of the new row.
    finalFirst = fromLine + 1;
    newPos = MakePos(fromLine + 1, 0);
  } else {
    std::vector<Line> lines;
    for (size_t i = 0; i < pieces.size(); ++i) {
      bool first = i == 0, last = i + 1 == pieces.size();
      std::string segment;
      if (first)
        segment.append(head);
      segment.append(pieces[i]);
      if (last) {
        // lines.size() is still the index of the first row of the last stretch, because it is read
        // before that stretch is appended.
        finalFirst = fromLine + int32_t(lines.size());
        segment.append(tail);
      }
      AppendChunks(lines, segment, last ? toEnd : breakEnd);
    }
    doc_.BeginChange(fromLine, toLine);
    // Rows are added after toLine or removed from fromLine + newCount, so exactly newCount rows
    // remain, and every one of them is written below.
    if (newCount > oldCount)
      doc_.InsertLines(toLine + 1, newCount - oldCount);
    else if (newCount < oldCount)
      doc_.DeleteLines(fromLine + newCount, oldCount - newCount);
    for (int32_t i = 0; i < newCount; ++i) {
      doc_.SetLine(fromLine + i, lines[size_t(i)].bytes, false);
      doc_.SetLineEnd(fromLine + i, lines[size_t(i)].end);
    }
    const int32_t lastRow = fromLine + newCount - 1;
    doc_.EndChange(lastRow);
    newPos = PosInChunks(finalFirst, finalOffset);
    // The last stretch ended in a row that still goes on into the next one, so ReplaceRange joins
    // the two and cuts them again.
    if (lastRow > finalFirst && doc_.IsContinued(lastRow))
      overflowRow = lastRow;
    // Only a one-row-for-one-row change keeps the later rows in place; otherwise repaintEnd stays
    // kNoPos and everything below is redrawn.
    if (newCount == 1 && oldCount == 1)
      repaintEnd = MakePos(fromLine, kPastLineEnd);
  }

  TextPos caret = GetCursor();
  int32_t caretLine = PosLine(caret);
  // A caret in the tail follows it, with its distance from toColumn kept. A caret on later lines
  // moves by the change in line count. A caret inside the replaced range goes to `from`, and one
  // before it stays where it is.
  if (replacedSelection) {
    caret = newPos;
  } else if (caretLine == toLine && PosColumn(caret) >= toColumn) {
    caret = PosInChunks(finalFirst, finalOffset + (PosColumn(caret) - toColumn));
  } else if (caretLine > toLine) {
    caret = MakePos(caretLine + newCount - oldCount, PosColumn(caret));
  } else if (caret > from) {
    caret = from;
  }
  // SetCursor applies the caret rules and keeps the caret in view; the selection then collapses
  // onto it.
  SetCursor(caret);
  SetAnchorAndEnd(GetCursor());
  TextChanged(from, to, newPos, repaintEnd);
  return newPos;
}

void cTextViewer::DeleteRange(TextPos from, TextPos to) {
  // Nothing happens unless both ends are valid positions.
  if (IsValidPosition(from) && IsValidPosition(to))
    ReplaceRange(from, to, {});
}

TextPos cTextViewer::InsertText(TextPos pos, std::string_view text) {
  // An invalid position is returned unchanged, with no edit.
  return IsValidPosition(pos) ? ReplaceRange(pos, pos, text) : pos;
}

TextPos cTextViewer::InsertTextAtCaret(std::string_view text) { return InsertText(GetCursor(), text); }
TextPos cTextViewer::InsertCharAt(TextPos pos, std::string_view character) { return InsertText(pos, character); }
TextPos cTextViewer::InsertChar(std::string_view character) { return InsertCharAt(GetCursor(), character); }

TextPos cTextViewer::OverwriteCharAt(TextPos pos, std::string_view character) {
  if (!IsValidPosition(pos))
    return pos;
  // Adding the byte count to a position adds it to the column; the line check below catches a
  // column that ran into the line bits.
  TextPos end = pos + uint32_t(character.size());
  if (PosLine(end) == PosLine(pos) && IsValidPosition(end))
    return ReplaceRange(pos, end, character);
  // Example: a one-byte character over the lead byte of a double-byte pair. `end` lies inside the
  // pair, so the pair's two bytes are replaced by the character and a blank.
  TextPos wider = end + 1;
  if (PosLine(wider) == PosLine(pos) && IsValidPosition(wider)) {
    // The end fell inside a double-byte character: a blank keeps the
    // columns after it where they were.
    std::string padded(character);
    padded += ' ';
    return ReplaceRange(pos, wider, padded);
  }
  // Past the end of the line nothing is overwritten; the character is inserted.
  return ReplaceRange(pos, pos, character);
}

TextPos cTextViewer::OverwriteChar(std::string_view character) {
  TextPos next = OverwriteCharAt(GetCursor(), character);
  // ReplaceRows leaves a caret at `from` in place, so it is moved past the written character here.
  SetCursor(next);
  return next;
}

void cTextViewer::ReplaceSelection(std::string_view text) {
  if (HasSelection())
    ReplaceRange(SelectionStart(), SelectionEnd(), text);
}

bool cTextViewer::InsertLines(int32_t at, const std::vector<std::string_view> &texts) {
  int32_t count = int32_t(texts.size());
  // A negative `at` appends after the last line.
  if (at < 0)
    at = doc_.LinesUsed();
  // When the document refuses the rows, nothing else changes.
  if (!doc_.InsertLines(at, count))
    return false;
  ClearSelection();
  LineEnd breakEnd = doc_.DocumentLineEnd();
  bool atEnd = at + count == doc_.LinesUsed();
  for (int32_t i = 0; i < count; ++i) {
    doc_.SetLine(at + i, texts[size_t(i)], false);
    doc_.SetLineEnd(at + i, breakEnd);
  }
  // After an append, the new last line has no end, and the line before the block gets the break it
  // now needs.
  if (atEnd && count > 0) {
    doc_.SetLineEnd(doc_.LinesUsed() - 1, LineEnd::None);
    if (at > 0)
      doc_.SetLineEnd(at - 1, breakEnd);
  }
  // The history is dropped, since its positions would name lines that moved.
  doc_.ResetUndo();
  TextPos caret = GetCursor();
  if (PosLine(caret) >= at) {
    // The caret shifts down with its text without the caret rules or any scrolling.
    PlaceCaret(MakePos(PosLine(caret) + count, PosColumn(caret)));
    SetAnchorAndEnd(GetCursor());
  }
  TextChanged(MakePos(at, 0), kNoPos, kNoPos, kNoPos);
  return true;
}

TextPos cTextViewer::GetEndPosition() {
  int32_t count = LineCount();
  // An empty document gives position 0.
  return count < 1 ? 0 : MakePos(count - 1, LineLength(count - 1));
}

std::string cTextViewer::CopyText(TextPos from, TextPos to) {
  if (to < from)
    std::swap(from, to);
  std::string bytes;
  // Lines past the document's end are skipped, so an end beyond it copies up to the last line.
  for (int32_t line = PosLine(from); line <= PosLine(to) && line < LineCount(); ++line) {
    std::string text = doc_.LineText(line);
    size_t start = line == PosLine(from) ? std::min<size_t>(PosColumn(from), text.size()) : 0;
    size_t end = line == PosLine(to) ? std::min<size_t>(PosColumn(to), text.size()) : text.size();
    bytes.append(text, start, end > start ? end - start : 0);
    if (line != PosLine(to))
      bytes += LineEndBytes(doc_.LineEndOf(line));
  }
  return bytes;
}

std::optional<std::string> cTextViewer::CopySelection() {
  if (!HasSelection())
    return std::nullopt;
  return CopyText(SelectionStart(), SelectionEnd());
}

TextPos cTextViewer::PasteText(TextPos pos, std::string_view text) { return ReplaceRange(pos, pos, text); }

bool cTextViewer::MatchesAt(const char *line, uint16_t length, uint32_t column, std::string_view text,
                            bool exact) const {
  // A match must fit entirely inside the line.
  if (column + text.size() > length)
    return false;
  for (size_t i = 0; i < text.size();) {
    uint8_t byte = uint8_t(line[column + i]);
    uint8_t want = uint8_t(text[i]);
    // A lead byte counts as one only when its trail byte is inside the line; a lead byte in the
    // last column is compared as a single byte.
    if (column + i + 1 < length && Rules().IsLeadByte(byte)) {
      // A double-byte character is compared as it stands: its trail byte
      // may look like a letter but is none.
      if (byte != want || i + 1 >= text.size() || line[column + i + 1] != text[i + 1])
        return false;
      i += 2;
      continue;
    }
    bool same = exact ? byte == want : FoldUpper(byte) == FoldUpper(want);
    if (!same)
      return false;
    ++i;
  }
  return true;
}

int64_t cTextViewer::FindOnLine(int32_t line, uint32_t from, uint32_t limit, std::string_view text, bool exact,
                                bool last) {
  uint16_t length = doc_.LineLength(line);
  const char *bytes = doc_.GetLine(line);
  int64_t found = -1;
  // A line the document returns as null has no match.
  for (uint32_t at = from; bytes && at < length && at < limit;) {
    if (MatchesAt(bytes, length, at, text, exact)) {
      found = at;
      if (!last)
        break;
      // In a backward search a match is skipped whole, so matches never overlap and the last one
      // found is kept.
      at += uint32_t(text.size());
      continue;
    }
    // Stepping by whole characters means a match never starts on a trail byte.
    at += CharSize(bytes, length, at);
  }
  // Pairs with the GetLine above, whether or not a match was found.
  doc_.ReleaseLine(line);
  return found;
}

TextPos cTextViewer::Search(std::string_view text, uint8_t options, TextPos from, TextPos to) {
  matchStart_ = matchEnd_ = kNoPos;
  bool backward = options & kBackward;
  // The caret bounds the start of a forward search or the end of a backward one.
  if (options & kFromCaret)
    (backward ? to : from) = GetCursor();
  // The search itself uses the whole text; only what is kept for find next
  // is cut.
  std::string wanted(text);
  // The search state is stored before the early return, so even an empty search replaces it.
  LastSearch().text = wanted.substr(0, kMaxSearchText);
  LastSearch().options = options;
  int32_t count = LineCount();
  if (count < 1 || wanted.empty())
    return kNoPos;
  // A start line outside the text falls back to the start of the text.
  if (PosLine(from) < 0 || PosLine(from) >= count)
    from = 0;
  from = MakePos(PosLine(from), std::min<uint32_t>(PosColumn(from), LineLength(PosLine(from))));
  if (to == kNoPos || PosLine(to) < 0 || PosLine(to) >= count)
    to = GetEndPosition();
  bool exact = options & kCaseSensitive;
  int32_t fromLine = PosLine(from), toLine = PosLine(to);
  // On lines other than toLine the limit is 65536, past any column.
  auto limitOf = [&](int32_t line) { return line == toLine ? PosColumn(to) : uint32_t(UINT16_MAX) + 1; };
  auto startOf = [&](int32_t line) { return line == fromLine ? PosColumn(from) : 0u; };
  for (int32_t step = 0; step <= toLine - fromLine; ++step) {
    // A backward search walks from toLine up, so the match nearest the end wins.
    int32_t line = backward ? toLine - step : fromLine + step;
    int64_t found = FindOnLine(line, startOf(line), limitOf(line), wanted, exact, backward);
    if (found < 0)
      continue;
    matchStart_ = MakePos(line, uint32_t(found));
    matchEnd_ = MakePos(line, uint32_t(found + int64_t(wanted.size())));
    // A backward match is selected from its end to its start.
    if (backward)
      SetSelection(matchEnd_, matchStart_);
    else
      SetSelection(matchStart_, matchEnd_);
    return matchStart_;
  }
  return kNoPos;
}

TextPos cTextViewer::SearchRange(std::string_view text, uint8_t options, int32_t firstLine, int32_t lastLine) {
  int32_t count = LineCount();
  TextPos from = firstLine > 0 && firstLine < count ? MakePos(firstLine, 0) : 0;
  TextPos to = lastLine >= 0 && lastLine < count ? MakePos(lastLine, LineLength(lastLine)) : kNoPos;
  return Search(text, options, from, to);
}

TextPos cTextViewer::FindNext() {
  // A copy, because Search overwrites the shared state as it runs.
  SearchState last = LastSearch();
  return Search(last.text, uint8_t(last.options | kFromCaret), 0, kNoPos);
}

bool cTextViewer::GoToLine(int32_t displayLine) {
  DisplayPos display = MakeDisplayPos(displayLine, 1);
  // The display line is converted without snapping; a line that names no position gives a message
  // of 0, which is a beep.
  TextPos pos = DisplayColumnToOffset(display, false);
  if (!IsValidPosition(pos)) {
    if (Events())
      Events()->ShowMessage(0, 0);
    return false;
  }
  SetCursor(pos);
  return true;
}

} // namespace tsw::gui
