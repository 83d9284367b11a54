#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/debugseams.h"
#include "debugger/listing.h"
#include "debugger/panetext.h"
#include "gui/document/stdio_terminal.h"
#include "gui/panes/message_window.h"

// The debugger's panes in the shell: ring panes that take the engine's
// lines, the assembly listing with its execution mark, the memory dump
// with its own addressing, and the program's standard input and output.
namespace tsw {

// Rows and width of the debugger's ring panes. A row keeps one character
// less than its width.
inline constexpr uint16_t kRegisterPaneRows = 64, kRegisterPaneWidth = 40;
inline constexpr uint16_t kStackPaneRows = 128, kStackPaneWidth = 12;
// The dump's 8 lines; its widest line, in the segment:offset form, has 72
// characters.
inline constexpr uint16_t kDumpPaneRows = kDumpLines, kDumpPaneWidth = 73;
// The cycle sum ends at this column of its listing row, where the row's
// clock field ends too.
inline constexpr size_t kSumEndColumn = 44;
// A row for each instruction the listing holds. A Corvid's rows are 65
// columns wide. A Z180's would be 40, which cuts every listing line before
// its clock field and leaves the cycle sum no room: they are as wide as a
// listing line with its clock field instead.
inline constexpr uint16_t kAssemblyPaneRows = kListingLineLimit;
inline constexpr uint16_t kCorvidAssemblyPaneWidth = 65, kZ180AssemblyPaneWidth = kSumEndColumn + 1;

class cLinePane : public cShellRingPane, public DebugLinePane {
public:
  cLinePane(gui::PaneHost &host, uint16_t rows, uint16_t width);
  void Clear() override { Ring().Clear(); }
  void AppendLine(const std::string &line) override { Ring().AppendLine(line); }
  void CaretHome() override;
  // The rows in use, for those who read what the pane shows.
  std::vector<std::string> Lines() const;
};

// The register a place in the register pane's rows names, as the change
// dialog takes it: "A", a main register by the word there, an alternate
// one in lower case ("de") or "IY" right of the main column; none on a row
// that holds no register to change.
std::optional<std::string> RegisterNameAt(gui::cTextDisplay &pane, gui::TextPos at);

// The stopped program's registers; a right click on one asks for its new
// value.
class cRegisterPane : public cLinePane {
public:
  explicit cRegisterPane(gui::PaneHost &host);
  // Runs with the name a right click found.
  std::function<void(const std::string &name)> changeRegister;

protected:
  void mousePressEvent(QMouseEvent *event) override;
};

class cListingPane : public cShellRingPane, public DebugListingPane {
public:
  // The execution mark takes the debug editor's execution cursor colours
  // as they stand at each mark. The rows are as wide as the processor's.
  cListingPane(gui::PaneHost &host, const PaneSettings &debugEditor, bool corvid);
  uint16_t FirstVisibleColumn() override;
  void SetKeepCaretInView(bool keep) override { Ring().SetKeepCaretInView(keep); }
  void Clear() override;
  void AppendLine(const std::string &line, int16_t clockCount) override;
  TextPosition Cursor() override { return Ring().GetCursor(); }
  void SetCursor(TextPosition at) override { Ring().SetCursor(at); }
  void ClearColorRanges() override { cShellRingPane::ClearColorRanges(true); }
  void MarkExecutionLines(uint16_t fromLine, uint16_t toLine) override;
  const std::vector<int16_t> &ClockCounts() const { return clocks_; }

  // Dragging over the listing adds up the clock counts of the rows passed:
  // the sum stands at the end of the row above the mouse's until the next
  // press. Rows are the caret's rows.
  void SumPress(int32_t row);
  void SumDrag(int32_t row);
  void SumRelease() { pressed_ = false; }

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  int32_t CaretRow() const { return gui::PosLine(Ring().GetCursor()); }
  void RestoreAnnotated();

  std::vector<int16_t> clocks_;
  const PaneSettings &debugEditor_;
  bool pressed_ = false;
  bool sumShown_ = false;
  int32_t anchor_ = 0, annotated_ = 0, lastRow_ = 0;
  std::string savedText_;
};

// How the dump moves through memory: the physical form through 1 MB, the
// logical forms through the 64 KB of their segment.
enum class DumpScroll : uint8_t { LineUp, LineDown, PageUp, PageDown, Position, Top, Bottom };
inline constexpr int32_t kPhysicalDumpTopLimit = 0xFFF8;
inline constexpr int32_t kLogicalDumpTopLimit = 0xFF8;
DumpAddressing ScrollDump(DumpAddressing at, DumpScroll code, int32_t position = 0);

class cDumpPane : public cLinePane, public DebugDumpPane {
public:
  explicit cDumpPane(gui::PaneHost &host);
  DumpAddressing &Addressing() override { return at_; }
  void Clear() override { cLinePane::Clear(); }
  void ScrollLineDown() override { Scroll(DumpScroll::LineDown); }
  void Scroll(DumpScroll code, int32_t position = 0);
  // Reads the board again from the addressing in use.
  void Refill();
  // Runs a read of the board the user asked for from the keyboard or the
  // wheel; the main window's, which pauses its poll and reports failures.
  std::function<void(const std::function<void()> &read)> exchange;

protected:
  // The caret keys move past the first and the last row into memory.
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

private:
  void Exchange(const std::function<void()> &read);
  // The scroll bar stands for the whole space of the dump's form: a line a
  // step, a page of 8 lines, its thumb on the top line.
  void BarAction(int action);
  void ShowPlaceOnBar();

  DumpAddressing at_;
};

class cDebugInfo;
class cWatchList;
class WatchServices;

inline constexpr uint16_t kWatchPaneRows = 100;
inline constexpr uint16_t kWatchPaneWidth = 80;
inline constexpr size_t kMaxWatchLines = 100;

// The program's watches at each stop: the program counter's place, then a
// line per watch, the blocks of earlier stops scrolling up the ring.
class cWatchPane : public cLinePane {
public:
  // The program's lists, looked up at each use: the program's document
  // may close while the pane stays; null leaves the pane its own lists.
  using InfoSource = std::function<cDebugInfo *()>;
  // The watches are compiled at `pc` at once.
  cWatchPane(gui::PaneHost &host, InfoSource program, WatchServices &services, ADDR24 pc);
  ~cWatchPane() override;
  void ShowValues(ADDR24 pc);
  // The values a TCP/IP board sent for the whole list.
  void StoreValues(size_t count, const uint8_t *entries, size_t size);
  // Every watch and every history entry goes, then the rows.
  void Clear() override;
  cWatchList &Watches();
  cWatchList &History();
  // A watch made, shown and deleted again: the one line is appended.
  void EvaluateOnce(const std::string &text, ADDR24 pc);

private:
  cDebugInfo &Info();
  void CompileIfStale(ADDR24 pc);

  InfoSource program_;
  std::unique_ptr<cDebugInfo> own_;
  WatchServices &services_;
  uint32_t compiledIn_ = 0;
};

// The program's terminal: its output through the terminal's escapes onto
// the screen, and what the user types, kept until the program reads it.
// The stdio settings are read at each use.
class cStdioPane : public cShellRingPane {
public:
  cStdioPane(gui::PaneHost &host, const Settings &settings);
  void Write(const uint8_t *bytes, size_t count);
  std::optional<uint8_t> ReadTyped();
  // The first output of a run starts on an empty screen.
  void ClearAndHome();
  // The terminal writes on in the kind's text colours; text already
  // written keeps its colours.
  void ApplyDisplayOptions() override;
  gui::cTextStdio &Terminal() const;

protected:
  bool KeyTyped(QKeyEvent *event) override;
  // The arrow keys go to the program.
  void keyPressEvent(QKeyEvent *event) override;

private:
  void FollowSettings();

  const Settings &settings_;
};

} // namespace tsw
