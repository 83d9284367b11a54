/*
 * Reads and rewrites a function call in a pane for the function-insert assistant.
 * ExtractCallArguments walks the pane byte by byte through PaneReader, tracking strings, character
 * constants, comments and parenthesis depth, so that it splits the list only at top-level commas.
 * DraftCall uses it to decide which range a call replaces, and fills missing arguments with
 * parameter names. CallText and WriteCall then put the call back as one undo step.
 * ParameterStepper holds the arguments the assistant edits and moves its current index, growing or
 * shrinking the list for variadic functions.
 */
#include "gui/editor/function_insert.h"

#include <optional>

#include "gui/document/function_description.h"
#include "gui/document/text_display.h"
#include "gui/document/text_viewer.h"

namespace tsw {
namespace {

using gui::MakePos;
using gui::PosColumn;
using gui::PosLine;
using gui::TextPos;

// The pane's text one byte at a time, its line ends read as '\n'.
class PaneReader {
public:
  // Starts reading at `from`'s line and column.
  PaneReader(gui::cTextDisplay &pane, TextPos from) : pane_(pane), line_(PosLine(from)), column_(PosColumn(from)) {
    Load();
  }
  // None at the end of the text.
  std::optional<char> Next() {
    // An empty text_ means the reader is past the last line, or the pane gave no text for the
    // line.
    if (!text_)
      return std::nullopt;
    if (column_ < text_->size())
      return (*text_)[column_++];
    // At a line's end the reader moves to the next line, and '\n' is returned only when that line
    // exists, so the last line gets no line break.
    ++line_;
    column_ = 0;
    Load();
    if (!text_)
      return std::nullopt;
    return '\n';
  }
  // This is where the next byte will be read: after a '(' at column 5 it is column 6.
  TextPos Position() const { return MakePos(line_, uint32_t(column_)); }

private:
  void Load() {
    // The line is copied into text_ before it is released, so reading never depends on the pane's
    // buffer.
    const char *text = line_ >= 0 && line_ < pane_.LineCount() ? pane_.GetLine(line_) : nullptr;
    text_ = text ? std::optional<std::string>(text) : std::nullopt;
    if (text)
      pane_.ReleaseLine(line_);
  }

  gui::cTextDisplay &pane_;
  int32_t line_;
  size_t column_;
  std::optional<std::string> text_;
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One argument as it is read, and whether it holds more than blanks.
struct ArgumentText {
  std::string text;
  bool nonBlank = false;
  // Bytes past kMaxArgumentText are dropped, but they still count towards nonBlank.
  void Add(char c) {
    if (text.size() < kMaxArgumentText)
      text += c;
    nonBlank = nonBlank || !Blank(c);
  }
};

} // namespace

// Blanks, line breaks included, are skipped after the name, and the first other byte must be '('.
// The end is set just after '(' so that a list ending without a comma still has an end.
ExtractedArguments ExtractCallArguments(gui::cTextDisplay &pane, TextPos afterName) {
  ExtractedArguments out;
  PaneReader reader(pane, afterName);
  std::optional<char> c = reader.Next();
  while (c && Blank(*c))
    c = reader.Next();
  if (!c || *c != '(')
    return out;
  out.found = true;
  out.end = reader.Position();

  enum class Inside { Code, String, Character, LineComment, BlockComment } inside = Inside::Code;
  // Counts the open parentheses, the call's own included, so a ',' or ')' at depth 1 belongs to
  // the call.
  int depth = 1;
  char previous = 0;
  ArgumentText argument;
  // "()" is no argument, "(,)" two empty ones.
  auto finish = [&](bool moreFollow) {
    // The first argument is kept only when it is not blank or a comma follows, and later ones are
    // always kept. So "()" and "( )" give none, "(,)" gives two empty ones and "(a)" gives "a".
    if (!out.arguments.empty() || moreFollow || argument.nonBlank)
      out.arguments.push_back(argument.text);
    argument = {};
  };
  while ((c = reader.Next())) {
    const char ch = *c;
    // A lead byte and its trail byte go in together, and previous is cleared, so a trail byte
    // equal to '/', '(' or ',' is never read as punctuation.
    if (inside == Inside::Code && pane.Rules().IsLeadByte(uint8_t(ch))) {
      argument.Add(ch);
      if (std::optional<char> trail = reader.Next())
        argument.Add(*trail);
      previous = 0;
      continue;
    }
    switch (inside) {
    case Inside::LineComment:
      if (ch == '\n')
        inside = Inside::Code;
      break;
    case Inside::BlockComment:
      if (previous == '*' && ch == '/') {
        inside = Inside::Code;
        argument.Add(ch);
        previous = 0; // "*/*" closes and opens nothing
        continue;
      }
      break;
    case Inside::String:
    case Inside::Character:
      // The quote closes the string only when no backslash comes right before it.
      if (ch == (inside == Inside::String ? '"' : '\'') && previous != '\\')
        inside = Inside::Code;
      break;
    case Inside::Code:
      if (ch == '"') {
        inside = Inside::String;
      } else if (ch == '\'') {
        inside = Inside::Character;
      } else if (previous == '/' && ch == '/') {
        inside = Inside::LineComment;
      } else if (previous == '/' && ch == '*') {
        inside = Inside::BlockComment;
        argument.Add(ch);
        previous = 0; // "/*/" opens and closes nothing
        continue;
      } else if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        // Only the call's own ')' ends the list; the end goes behind it and the ')' is not added
        // to the argument.
        if (depth == 1) {
          finish(false);
          out.end = reader.Position();
          return out;
        }
        --depth;
      } else if (ch == ',' && depth == 1) {
        // The end is set on the comma itself, one column before the read position, and the comma
        // does not go into either argument.
        out.end = MakePos(PosLine(reader.Position()), PosColumn(reader.Position()) - 1);
        finish(true);
        previous = ch;
        continue;
      }
      break;
    }
    argument.Add(ch);
    previous = ch;
  }
  // The text ran out before a closing ')': the last argument is still kept, and the end stays at
  // the last comma, or after '(' when there was none.
  finish(false);
  return out;
}

CallDraft DraftCall(gui::cTextDisplay *pane, TextPos caret, const FuncDescription &function,
                    const std::function<bool(const std::string &)> &isLibraryFunction) {
  CallDraft draft;
  // By default the call goes in at the caret and replaces nothing.
  draft.replaceStart = draft.replaceEnd = caret;
  TextPos start = 0, end = 0;
  // The word is replaced only when the caret is on a word that isLibraryFunction accepts, and it
  // is replaced through its existing argument list when a "(" follows.
  if (pane && pane->WordRangeAt(caret, start, end)) {
    std::optional<std::string> word = pane->WordAt(caret);
    if (word && isLibraryFunction(*word)) {
      draft.replaceStart = start;
      draft.replaceEnd = end;
      ExtractedArguments existing = ExtractCallArguments(*pane, end);
      if (existing.found) {
        draft.arguments = std::move(existing.arguments);
        draft.replaceEnd = existing.end;
      }
    }
  }
  const size_t parameters = function.ParameterCount();
  // Extra arguments are kept, not trimmed: three arguments for two parameters set the flag and
  // keep all three.
  draft.tooManyArguments = !function.Variadic() && draft.arguments.size() > parameters;
  // Each missing argument gets its parameter's name: one argument for three parameters fills in
  // the names of parameters 2 and 3.
  for (size_t i = draft.arguments.size(); i < parameters; ++i)
    draft.arguments.push_back(function.Parameters()[i].name);
  return draft;
}

// Stops at the first empty argument: {"a", "", "c"} gives "name(a)".
std::string CallText(const std::string &name, const std::vector<std::string> &arguments) {
  std::string call = name + "(";
  for (size_t i = 0; i < arguments.size() && !arguments[i].empty(); ++i)
    call += (i ? "," : "") + arguments[i];
  return call + ")";
}

void WriteCall(gui::cTextViewer &view, const CallDraft &draft, const std::string &call) {
  // The undo actions begun before and after the replacement make it a step of its own, and the
  // caret goes to the end ReplaceRange returns.
  view.BeginUndoAction(view.GetCursor());
  const TextPos end = view.ReplaceRange(draft.replaceStart, draft.replaceEnd, call);
  view.SetCursor(end);
  view.BeginUndoAction(end);
}

void ParameterStepper::Store(const std::string &currentText) {
  // Text is stored only while the index is inside the list, and is cut to kMaxArgumentText.
  if (current_ < arguments_.size())
    arguments_[current_] = currentText.substr(0, kMaxArgumentText);
}

bool ParameterStepper::Step(int delta, const std::string &currentText) {
  // A positive delta lowers the index; for example, index 2 with delta 1 goes to 1.
  const long target = long(current_) - delta;
  if (target < 0)
    return false;
  // A fixed parameter list moves only when it has at least two entries and the target is inside
  // it.
  if (!variadic_ && (arguments_.size() < 2 || size_t(target) >= arguments_.size()))
    return false;
  const bool onLast = current_ + 1 >= arguments_.size();
  // A variadic list grows past its end only when the current text is not empty: at index 2 of 3
  // with delta -1 the list becomes 4 long and index 3 is an empty slot.
  if (variadic_ && size_t(target) >= arguments_.size()) {
    if (currentText.empty())
      return false;
    Store(currentText);
    arguments_.resize(size_t(target) + 1);
    current_ = size_t(target);
    return true;
  }
  // Stepping back from a variadic list's last, empty argument drops that argument instead of
  // storing it: a list of 4 at index 3 becomes 3 long at index 2.
  if (variadic_ && onLast && delta > 0 && currentText.empty() && !arguments_.empty()) {
    arguments_.pop_back();
    current_ = size_t(target);
    return true;
  }
  Store(currentText);
  current_ = size_t(target);
  return true;
}

} // namespace tsw
