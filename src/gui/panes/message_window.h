#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/editor/compiler_char_rules.h"
#include "gui/panes/message_list.h"
#include "gui/shell/text_pane.h"
#include "gui/widgets/ring_widget.h"

// The panes whose rows the shell fills: a ring of rows in a ring pane's
// window, which is also the pane its frame holds.
namespace tsw {

class Settings;
struct PaneSettings;

// The ring comes before the window that shows it.
struct RingStore {
  using MakeRing = std::function<std::unique_ptr<gui::cTextCircular>(const gui::CharRules &rules)>;
  RingStore(uint16_t rows, uint16_t width, uint16_t minRows)
      : ring(std::make_unique<gui::cTextCircular>(rules, rows, width, minRows)) {}
  explicit RingStore(const MakeRing &make) : ring(make(rules)) {}
  CompilerCharRules rules;
  std::unique_ptr<gui::cTextCircular> ring;
};

class cShellRingPane : private RingStore, public gui::cRingPane, public TextPane {
public:
  cShellRingPane(uint16_t rows, uint16_t width, uint16_t minRows, gui::PaneHost &host);
  // A pane whose ring is of a kind of its own.
  cShellRingPane(const MakeRing &make, gui::PaneHost &host);

  // TextPane.
  QWidget *Widget() override { return this; }
  Size CellSize() const override;
  void Clear() override { Ring().Clear(); }

  // The rows, replaced; the caret stays where it was.
  void ShowRows(const std::vector<std::string> &rows);

  // The pane shows the font and colours of its window kind, `own`, which
  // outlives it: now and at each ApplyDisplayOptions.
  void FollowDisplayOptions(const PaneSettings &own);
  // The kind's font and colours again, as the user changed them.
  virtual void ApplyDisplayOptions();

protected:
  // None until the pane follows a kind.
  const PaneSettings *DisplayOptions() const { return displayOptions_; }

private:
  const PaneSettings *displayOptions_ = nullptr;
};

// The compile's diagnostics, one a row. One message is current: its row is
// highlighted and its source line is shown in its editor.
class cTextMessage : public cShellRingPane {
public:
  static constexpr uint16_t kWidth = 180;
  // Dark text on light amber, until the settings give the colours.
  static constexpr uint32_t kCurrentFg = 0x00000000;
  static constexpr uint32_t kCurrentBg = 0x0096E1FF;

  // How the current message's editor comes forward: raised over the
  // others with the message window kept current (a click, a reload), or
  // made current with the focus (the next and previous message commands,
  // a double click).
  enum class SourceShow : uint8_t { Raise, Activate };
  // `showSource` puts the current message's file in front with its caret
  // on the message (line and column from 1); null when no message is
  // current, to take its mark away.
  using SourceShower = std::function<void(const Diagnostic *message, SourceShow how)>;
  cTextMessage(uint16_t rows, gui::PaneHost &host, SourceShower showSource);

  // The rows afresh from the diagnostics, the first one current.
  void Reload(std::vector<Diagnostic> records, const MessageLimits &limits);
  void NextMessage();
  void PreviousMessage();
  const MessageList &List() const { return list_; }
  // The current message's help in a box, or the note that it has none.
  void ShowCurrentHelp();
  // What the editor of the compiled program reports of its edits.
  void AdjustPositions(const std::string &fileName, const std::string &programPath, gui::TextPos from,
                       gui::TextPos oldEnd, gui::TextPos newEnd);

  uint32_t CurrentFg() const { return currentFg_; }
  uint32_t CurrentBg() const { return currentBg_; }
  void SetCurrentColors(uint32_t foreground, uint32_t background);
  // Besides the kind's font and colours, its current message colours.
  void ApplyDisplayOptions() override;

protected:
  bool KeyTyped(QKeyEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
  void Refill();
  void SelectCurrent(SourceShow how);
  // The current message's row alone in the current message colours.
  void HighlightCurrent();

  MessageList list_;
  SourceShower showSource_;
  uint32_t currentFg_ = kCurrentFg, currentBg_ = kCurrentBg;
};

// The message window's row count and limits from the settings.
uint16_t MessageRows(const Settings &settings);
MessageLimits MessageLimitsOf(const Settings &settings);

} // namespace tsw
