/*
 * Turns keystrokes and clipboard commands into edits of a shared document, for editor views that
 * share one file and are linked in a circular ring. Each edit is reported to every view in the
 * ring: the other views move their carets to follow it, then the seam hears of it once. Undo
 * actions are grouped by UndoKind, so a run of typing or deleting on one line becomes a single
 * action; a change of line, a cut, a paste, an undo or a redo ends the run. The read-only state
 * and the editor kind are set across the whole ring, and a file cut at the line limit always stays
 * read-only.
 */
#include "gui/document/editor_rules.h"

#include <algorithm>

namespace tsw::gui {

namespace {

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// Counts leading spaces and tabs: "\t  x" gives 3.
size_t IndentLength(const std::string &text) {
  size_t run = 0;
  while (run < text.size() && IsBlank(text[run]))
    ++run;
  return run;
}

} // namespace

EditorSeam::~EditorSeam() = default;
void EditorSeam::TextEdited(TextPos, TextPos, TextPos) {}

cEditCore::cEditCore(std::shared_ptr<cBufFile> doc, const CharRules &rules, EditorSeam &seam,
                     const EditorOptions &options, cEditCore *ringOf)
    : cTextViewer(*doc, rules), file_(std::move(doc)), seam_(seam), options_(options) {
  // The new view joins the ring just before `ringOf`, and takes its read-only state and its kind.
  if (ringOf) {
    ringNext_ = ringOf;
    ringPrev_ = ringOf->ringPrev_;
    ringOf->ringPrev_->ringNext_ = this;
    ringOf->ringPrev_ = this;
    readOnly_ = ringOf->readOnly_;
    kind_ = ringOf->kind_;
  }
  // Saving a document cut at the line limit would cut the file.
  if (file_->IsIncomplete())
    readOnly_ = true;
}

cEditCore::~cEditCore() { Unlink(); }

// Splices the view out and points it at itself, so the ring walks in TextChanged and the setters
// never reach it.
void cEditCore::Unlink() {
  ringPrev_->ringNext_ = ringNext_;
  ringNext_->ringPrev_ = ringPrev_;
  ringNext_ = ringPrev_ = this;
}

// A new undo marker is written only when the kind of editing changes: typing "abc" makes one
// action, and a Backspace after it starts another.
void cEditCore::StartAction(UndoKind kind) {
  if (undoKind_ != kind) {
    BeginUndoAction(GetCursor());
    undoKind_ = kind;
  }
}

// Moving the caret to another line ends the run, so the next keystroke opens a new action.
void cEditCore::CaretMoved() {
  int32_t line = PosLine(GetCursor());
  if (line != lastCaretLine_) {
    undoKind_ = UndoKind::None;
    lastCaretLine_ = line;
  }
}

void cEditCore::TextChanged(TextPos from, TextPos to, TextPos newEnd, TextPos repaintEnd) {
  cEditCore *view = this;
  // Each view is visited once, starting with this one; the other views first move their carets to
  // follow the edit.
  do {
    if (view != this)
      view->FollowEdit(from, to, newEnd);
    view->ViewTextChanged(from, to, newEnd, repaintEnd);
    view = view->ringNext_;
  } while (view != this);
  seam_.TextEdited(from, to, newEnd);
}

void cEditCore::FollowEdit(TextPos from, TextPos to, TextPos newEnd) {
  // The edit was made in another view: this caret would otherwise name text
  // that moved, or lines that are gone, and typing there would be lost.
  TextPos caret = GetCursor();
  if (to != kNoPos && newEnd != kNoPos) {
    if (caret >= to) {
      if (PosLine(caret) == PosLine(to))
        caret = MakePos(PosLine(newEnd), PosColumn(caret) - PosColumn(to) + PosColumn(newEnd));
      else
        caret = MakePos(PosLine(caret) + PosLine(newEnd) - PosLine(to), PosColumn(caret));
    } else if (caret > from) {
      caret = from;
    }
  }
  PlaceCaret(caret);
  SetAnchorAndEnd(caret);
  // A caret still invalid after that is handed to SetCursor, and the anchor follows wherever it
  // lands.
  if (!IsValidPosition(caret)) {
    SetCursor(caret);
    SetAnchorAndEnd(GetCursor());
  }
}

void cEditCore::InsertOrOverwrite(std::string_view character) {
  StartAction(UndoKind::Typing);
  if (overwrite_)
    OverwriteChar(character);
  else
    InsertChar(character);
}

// Returns false only for Escape, leaving it to the caller. A lead byte is held until the next byte
// and both are inserted as one two-byte character.
bool cEditCore::Char(uint8_t character) {
  if (readOnly_) {
    if (character == kEscape)
      return false;
    seam_.Beep();
    return true;
  }
  if (pendingLead_) {
    char pair[2] = {char(pendingLead_), char(character)};
    pendingLead_ = 0;
    InsertOrOverwrite(std::string_view(pair, 2));
    return true;
  }
  if (Rules().IsLeadByte(character)) {
    pendingLead_ = character;
    return true;
  }
  switch (character) {
  case kBackspace: Backspace(); return true;
  case kEscape: return false;
  case kEnter: Enter(); return true;
  default: break;
  }
  // Other control bytes below 0x20, apart from Tab, are swallowed without inserting anything.
  if (character >= 0x20 || character == kTab) {
    char byte = char(character);
    InsertOrOverwrite(std::string_view(&byte, 1));
  }
  return true;
}

// Markers on both sides make the deletion an undo action of its own.
void cEditCore::DeleteSelection() {
  BeginUndoAction(GetCursor());
  DeleteRange(SelectionStart(), SelectionEnd());
  BeginUndoAction(GetCursor());
}

void cEditCore::Backspace() {
  // A selection goes as Delete takes it, wherever the caret stands in it:
  // at the start of the file there is no previous position to delete to.
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  TextPos caret = GetCursor();
  TextPos previous = PrevPosition(caret);
  StartAction(UndoKind::Deleting);
  // At the start of the file there is nothing to delete, but the run of deletes has still begun.
  if (previous == caret)
    return;
  // In overwrite mode, Backspace only moves the caret back.
  if (overwrite_) {
    SetCursor(previous);
    return;
  }
  int32_t line = PosLine(caret);
  // Joining the line to the one above would pass the maximum line length, so the caret just moves
  // to the end of the line above.
  if (PosColumn(caret) == 0 && LineLength(line - 1) + LineLength(line) > kMaxLineLength) {
    SetCursor(previous);
    return;
  }
  DeleteRange(previous, caret);
}

void cEditCore::PressDelete() {
  if (readOnly_) {
    seam_.Beep();
    return;
  }
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  TextPos caret = GetCursor();
  TextPos next = NextPosition(caret);
  StartAction(UndoKind::Deleting);
  if (next == caret)
    return;
  // The same limit applies to joining the next line onto this one.
  if (PosColumn(next) == 0 && LineLength(PosLine(caret)) + LineLength(PosLine(next)) > kMaxLineLength) {
    SetCursor(next);
    return;
  }
  DeleteRange(caret, next);
}

void cEditCore::PressInsert() {
  if (readOnly_) {
    seam_.Beep();
    return;
  }
  // The seam is told whether insert mode is now on.
  overwrite_ = !overwrite_;
  seam_.InsertModeChanged(!overwrite_);
}

std::string cEditCore::IndentFor(int32_t line) {
  // Walks up to the nearest line with non-blank text and takes its indentation; when there is
  // none, the result is empty.
  for (int32_t above = line; above >= 0; --above) {
    std::string text = Document().LineText(above);
    size_t run = IndentLength(text);
    if (run < text.size())
      return text.substr(0, run);
  }
  return {};
}

void cEditCore::Enter() {
  StartAction(UndoKind::Typing);
  TextPos caret = GetCursor();
  int32_t line = PosLine(caret);
  uint32_t column = PosColumn(caret);
  // In overwrite mode, Enter moves to the start of the next line. On the last line it breaks at
  // the line's end, so the text is never split; at the very end it falls through to a plain break.
  if (overwrite_) {
    if (line + 1 < LineCount()) {
      SetCursor(MakePos(line + 1, 0));
      return;
    }
    if (column < LineLength(line)) {
      SetCursor(MakePos(line, LineLength(line)));
      InsertTextAtCaret("\n");
      return;
    }
  }
  if (!options_.autoIndent) {
    InsertTextAtCaret("\n");
  } else {
    std::string text = Document().LineText(line);
    size_t run = IndentLength(text);
    // A blank caret line takes its indentation from the nearest non-blank line above it.
    if (run == text.size()) {
      std::string indent = IndentFor(line - 1);
      InsertTextAtCaret("\n" + indent);
    } else if (column > run) {
      InsertTextAtCaret("\n" + text.substr(0, run));
    } else {
      // Within the indentation of a line with text: the line moves down
      // unchanged and the caret with it. A selection is replaced instead,
      // and the caret stays where the break put it: the caret's line above
      // is gone with the selection when it was made downward.
      const bool replacesSelection = HasSelection();
      InsertText(MakePos(line, 0), "\n");
      if (!replacesSelection)
        SetCursor(MakePos(line + 1, column));
    }
  }
  // The line just broken, now above the caret, loses its trailing blanks.
  if (options_.removeTrailingWhitespace)
    RemoveTrailingBlanks(PosLine(GetCursor()) - 1);
}

void cEditCore::RemoveTrailingBlanks(int32_t line) {
  if (line < 0)
    return;
  std::string text = Document().LineText(line);
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1]))
    --end;
  if (end < text.size())
    DeleteRange(MakePos(line, uint32_t(end)), MakePos(line, uint32_t(text.size())));
}

// Without a selection nothing is copied and nothing changes; otherwise the copied bytes are
// returned and the selection is deleted.
std::optional<std::string> cEditCore::Cut() {
  if (readOnly_) {
    seam_.Beep();
    return std::nullopt;
  }
  std::optional<std::string> bytes = CopySelection();
  if (!bytes)
    return std::nullopt;
  DeleteSelection();
  undoKind_ = UndoKind::None;
  return bytes;
}

void cEditCore::Paste(std::string_view bytes) {
  if (readOnly_) {
    seam_.Beep();
    return;
  }
  // The paste is bracketed by markers, so it undoes as one action.
  BeginUndoAction(GetCursor());
  TextPos end = HasSelection() ? ReplaceRange(SelectionStart(), SelectionEnd(), bytes) : PasteText(GetCursor(), bytes);
  SetCursor(end);
  BeginUndoAction(GetCursor());
  undoKind_ = UndoKind::None;
}

void cEditCore::Undo() {
  if (readOnly_) {
    seam_.Beep();
    return;
  }
  EditUndo();
  // The next keystroke opens a new action instead of joining one that has been undone.
  undoKind_ = UndoKind::None;
}

void cEditCore::Redo() {
  if (readOnly_) {
    seam_.Beep();
    return;
  }
  EditRedo();
  undoKind_ = UndoKind::None;
}

void cEditCore::SetReadOnlyOnRing(bool readOnly) {
  cEditCore *view = this;
  do {
    // A file cut at the line limit stays read-only even when `readOnly` is false.
    view->readOnly_ = readOnly || view->file_->IsIncomplete();
    view = view->ringNext_;
  } while (view != this);
}

void cEditCore::SetDebugMode(EditorKind kind) {
  cEditCore *view = this;
  do {
    view->kind_ = kind;
    view = view->ringNext_;
  } while (view != this);
  // A debug editor makes every view in the ring read-only; any other kind lifts that, except for
  // incomplete files.
  SetReadOnlyOnRing(kind == EditorKind::DebugEditor);
}

} // namespace tsw::gui
