#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QMetaObject>

#include "gui/editor/source_editor.h"
#include "gui/panes/message_window.h"
#include "gui/shell/text_pane.h"

// The shell's own panes for the main window's frames: the message window
// and the debugger's ring panes.
namespace tsw {

class cMainWindow;
class Settings;
struct Diagnostic;
enum class PaneFrameKind : uint8_t;

class ShellPanes {
public:
  ShellPanes(cMainWindow &window, const Settings &settings);
  ~ShellPanes();
  ShellPanes(const ShellPanes &) = delete;
  ShellPanes &operator=(const ShellPanes &) = delete;
  // A new pane of the kind, in its kind's font and colours from now on;
  // its frame takes it over.
  TextPane *Make(PaneFrameKind kind);
  // The message's file in front, its caret on the message and its line
  // marked.
  void ShowSource(const Diagnostic &message, cTextMessage::SourceShow how);
  // The register change dialog for the register the pane named, while the
  // program is stopped.
  void ChangeRegister(const std::string &name);

private:
  cShellRingPane *MakeRingPane(PaneFrameKind kind);
  // The editor line the current message is marked on, to take the mark
  // away again; the editor is looked up anew, it may have closed. The
  // mark keeps the colours it was made in when the settings change.
  struct MarkedLine {
    std::string file;
    uint32_t at = 0;
    uint32_t background = 0, foreground = 0;
  };
  void Unmark();
  // Runs a conversation with the board without the poll cutting in; false
  // when it failed (the failure is reported).
  bool ExchangeWithBoard(const std::function<void()> &exchange);

  cMainWindow &window_;
  const Settings &settings_;
  std::optional<MarkedLine> marked_;
  QMetaObject::Connection messageGone_, debuggingEntered_;
};

// The message window's positions follow the edits of the compiled program.
class ShellMessagePositions : public MessagePositions {
public:
  void AdjustPositions(const std::string &fileName, gui::TextPos from, gui::TextPos to, gui::TextPos newEnd) override;
  // The main window, once there is one.
  std::function<cMainWindow *()> window;
};

} // namespace tsw
