#pragma once

#include "debugger/debugengine.h"
#include "debugger/debugseams.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tsw::testing {

// Prints the high 16 bits, then the low 16, so a position of (2 << 16) | 4 reads "2:4".
inline std::string PositionText(TextPosition at) { return fmt::format("{}:{}", at >> 16, at & 0xFFFF); }

// The assembly pane: its lines, clock counts, caret and marked lines.
class DebugFakeListingPane : public DebugListingPane {
public:
  uint16_t FirstVisibleColumn() override { return firstColumn; }
  void SetKeepCaretInView(bool keep) override { keepCaret = keep; }
  void Clear() override {
    // Lines and counts are emptied together so they stay parallel index for index.
    lines.clear();
    counts.clear();
    ++clears;
  }
  void AppendLine(const std::string &line, int16_t count) override {
    lines.push_back(line);
    counts.push_back(count);
  }
  TextPosition Cursor() override { return cursor; }
  void SetCursor(TextPosition at) override { cursor = at; }
  void ClearColorRanges() override { marked.reset(); }
  // Replaces any earlier range rather than adding to it; ClearColorRanges drops it to empty.
  void MarkExecutionLines(uint16_t from, uint16_t to) override { marked = {from, to}; }

  uint16_t firstColumn = 0;
  bool keepCaret = true;
  std::vector<std::string> lines;
  std::vector<int16_t> counts;
  int clears = 0;
  TextPosition cursor = 0;
  std::optional<std::pair<uint16_t, uint16_t>> marked;
};

class DebugFakeLinePane : public DebugLinePane {
public:
  void Clear() override { lines.clear(); }
  void AppendLine(const std::string &line) override { lines.push_back(line); }
  // Counts the calls only and leaves the lines untouched.
  void CaretHome() override { ++homes; }
  std::vector<std::string> lines;
  int homes = 0;
};

// The dump pane: its addressing, and on a line down the 128 bytes it then
// shows, read as the pane reads them.
class DebugFakeDumpPane : public DebugDumpPane {
public:
  DumpAddressing &Addressing() override { return addressing; }
  void Clear() override {
    shown.Clear();
    ++clears;
  }
  // The old addressing is kept in beforeScroll, then both addresses move 16 bytes on before the
  // refill reads from the new place.
  void ScrollLineDown() override {
    beforeScroll = addressing;
    // Wraps within 20 bits: 0xFFFF8 + 16 gives 0x00008. The logical address wraps within 16 bits
    // on the next line.
    addressing.physicalAddress = (addressing.physicalAddress + 16) & 0xFFFFF;
    addressing.address.logical = uint16_t(addressing.address.logical + 16);
    FillDumpWindow(addressing, &shown, 0, nullptr);
  }
  DumpAddressing addressing;
  DumpAddressing beforeScroll;
  DebugFakeLinePane shown;
  int clears = 0;
};

// The interface: every call the engine makes, in order, as a text.
class DebugFakeUi : public DebugUi {
public:
  void ShowPleaseWait(unsigned message) override { Record(fmt::format("please wait {}", message)); }
  void Pump() override { ++pumps; }
  bool OpenEditor(const std::string &file) override {
    // The call is recorded even for a file with no editor, and opening never adds the file to
    // editors.
    bool has = editors.count(file) != 0;
    Record("open " + file);
    return has;
  }
  // Unlike OpenEditor, this check records nothing.
  bool HasEditor(const std::string &file) override { return editors.count(file) != 0; }
  void AddColorRange(const std::string &file, TextPosition at, DebugColor color) override {
    Record(
        fmt::format("{} {} {}", color == DebugColor::Breakpoint ? "breakpoint" : "execution", file, PositionText(at)));
  }
  void RemoveColorRange(const std::string &file, TextPosition at) override {
    Record(fmt::format("uncolour {} {}", file, PositionText(at)));
  }
  void ClearColorRanges(const std::string &file) override { Record("clear colours " + file); }
  void SetEditorCursor(const std::string &file, TextPosition at) override {
    Record(fmt::format("caret {} {}", file, PositionText(at)));
  }
  void ShowEditorPosition(const std::string &file, TextPosition at) override {
    Record(fmt::format("show {} {}", file, PositionText(at)));
  }
  void BringEditorToTop(const std::string &file) override { Record("top " + file); }
  std::optional<std::pair<std::string, TextPosition>> ActiveEditorCaret() override { return activeCaret; }
  // Maps each line to itself.
  uint16_t EditorLineOf(const std::string &, uint16_t line) override { return line; }
  bool RefreshFollowsReset() override { return afterReset; }
  void SetRunState(MainRunState state) override { Record(fmt::format("run state {}", int(state))); }
  void ShowPriority(int value) override { Record(fmt::format("priority {}", value)); }
  void ShowMessageBox(const std::string &text) override {
    Record("box " + text);
    boxes.push_back(text);
  }
  void ShowStopNote(const std::string &text) override { Record("note " + text); }
  // Null until assemblyOpen is set, either by the test or by ShowAssemblyPane.
  DebugListingPane *AssemblyPane() override { return assemblyOpen ? &assembly : nullptr; }
  DebugListingPane *ShowAssemblyPane() override {
    Record("show assembly");
    assemblyOpen = true;
    return &assembly;
  }
  DebugLinePane *RegisterPane() override { return registersOpen ? &registers : nullptr; }
  DebugLinePane *StackPane() override { return stackOpen ? &stack : nullptr; }
  bool IsDumpPaneOpen() override { return dumpOpen; }
  DebugDumpPane *ShowDumpPane() override {
    Record("show dump");
    // The request is recorded even when refused; with dumpShowable false, dumpOpen stays false and
    // the engine gets null.
    if (!dumpShowable)
      return nullptr;
    dumpOpen = true;
    return &dump;
  }
  void RefillDumpPane() override { Record("dump"); }
  bool IsWatchPaneOpen() override { return watchOpen; }
  void StoreWatchValues() override { Record("store watches"); }
  void ShowWatchValues(ADDR24 pc) override { Record(fmt::format("watches {:04x}", pc.logical)); }
  void WriteStdioBlock(const uint8_t *bytes, size_t count) override {
    Record(fmt::format("stdio {}", count));
    // Appends exactly count bytes, so zero bytes inside the block are kept.
    stdio.append(reinterpret_cast<const char *>(bytes), count);
  }
  std::optional<uint8_t> ReadStdioChar() override {
    if (keys.empty())
      return std::nullopt;
    // Keys are consumed from the front, and an empty string yields nullopt.
    uint8_t key = uint8_t(keys.front());
    keys.erase(keys.begin());
    return key;
  }
  void ResetStdioFiles() override {
    Record("reset stdio");
    // The hook runs after the record, so anything it records comes later in calls.
    if (onResetStdio)
      onResetStdio();
  }

  void Record(std::string call) { calls.push_back(std::move(call)); }

  // Grows across the whole test until a test clears it.
  std::vector<std::string> calls;
  std::set<std::string> editors;
  std::optional<std::pair<std::string, TextPosition>> activeCaret;
  bool afterReset = false;
  bool assemblyOpen = false, registersOpen = false, stackOpen = false, dumpOpen = false, watchOpen = false;
  bool dumpShowable = true;
  DebugFakeListingPane assembly;
  DebugFakeLinePane registers, stack;
  DebugFakeDumpPane dump;
  std::vector<std::string> boxes;
  std::string stdio;
  // Pending keyboard input, one character handed out per ReadStdioChar.
  std::string keys;
  int pumps = 0;
  std::function<void()> onResetStdio;
};

} // namespace tsw::testing
