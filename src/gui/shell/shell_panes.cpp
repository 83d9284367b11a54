#include "gui/shell/shell_panes.h"

#include <QObject>

#include "debugger/debugengine.h"
#include "debugger/registerframe.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/compile/driver_link.h"
#include "gui/dialogs/register_change_dialog.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debug_info.h"
#include "gui/panes/debugger_panes.h"
#include "gui/panes/message_window.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/main_window.h"
#include "gui/shell/settings.h"
#include "gui/shell/shell_state.h"
#include "platform/notify.h"
#include "platform/paths.h"

namespace tsw {
namespace {

// The watches of the program being debugged, kept with its document.
cDebugInfo *ProgramDebugInfo() {
  auto *frame = dynamic_cast<cEditFrame *>(Shell().currentProgramFrame);
  auto *edit = frame ? dynamic_cast<cTextEdit *>(frame->View()) : nullptr;
  auto *port = edit ? dynamic_cast<DebugInfoDocumentPort *>(edit->File().GetDebugInfo()) : nullptr;
  return port ? &port->Info() : nullptr;
}

// Colour ranges take the settings' colours as they stand, default or not.
uint32_t ColorOf(const PaneSettings &pane, ColorRole role) { return pane.Color(role).color; }

} // namespace

TextPane *ShellPanes::Make(PaneFrameKind kind) {
  cShellRingPane *pane = MakeRingPane(kind);
  if (!pane)
    return nullptr;
  pane->FollowDisplayOptions(settings_.Pane(FrameSpec(kind).settings));
  QObject::connect(&window_, &cMainWindow::DisplayOptionsChanged, pane, [pane] { pane->ApplyDisplayOptions(); });
  return pane;
}

cShellRingPane *ShellPanes::MakeRingPane(PaneFrameKind kind) {
  gui::PaneHost &host = window_;
  switch (kind) {
  case PaneFrameKind::Message: {
    auto *messages =
        new cTextMessage(MessageRows(settings_), host, [this](const Diagnostic *message, cTextMessage::SourceShow how) {
          if (message)
            ShowSource(*message, how);
          else
            Unmark();
        });
    // A message window that goes takes its mark with it.
    messageGone_ = QObject::connect(messages, &QObject::destroyed, &window_, [this] { Unmark(); });
    return messages;
  }
  case PaneFrameKind::Assembly:
    return new cListingPane(host, settings_.Pane(PaneKind::kDebugEditor), settings_.main.assumeCorvidCpu);
  case PaneFrameKind::Dump: {
    auto *dump = new cDumpPane(host);
    dump->exchange = [this](const std::function<void()> &read) { ExchangeWithBoard(read); };
    return dump;
  }
  case PaneFrameKind::Stdio: return new cStdioPane(host, settings_);
  case PaneFrameKind::Watch:
    return new cWatchPane(host, ProgramDebugInfo, ProductWatchServices(), ProgramCounterOf(ProgramFrame()));
  case PaneFrameKind::Register: {
    auto *registers = new cRegisterPane(host);
    // After the click: a board that fails ends debugging, which closes the
    // pane, and it must not go while its own mouse handler runs.
    registers->changeRegister = [this](const std::string &name) {
      QMetaObject::invokeMethod(
          &window_, [this, name] { ChangeRegister(name); }, Qt::QueuedConnection);
    };
    return registers;
  }
  case PaneFrameKind::Stack: return new cLinePane(host, kStackPaneRows, kStackPaneWidth);
  }
  return nullptr;
}

bool ShellPanes::ExchangeWithBoard(const std::function<void()> &exchange) {
  MainWindowCore &core = window_.Core();
  bool done = false;
  core.StopPollTimer();
  core.RunGuarded([&] {
    exchange();
    done = true;
  });
  if (core.Debugging())
    core.StartPollTimer();
  return done;
}

void ShellPanes::ChangeRegister(const std::string &name) {
  if (window_.Core().State() != RunState::Stopped) {
    plat::Notifier().MessageBox("", GetResourceString(kMsgRegistersOnlyStopped), plat::Buttons::Ok, plat::Icon::None);
    return;
  }
  const LanguageModule *module = window_.LanguageModuleInUse();
  if (!module)
    return;
  RegisterAccess access;
  access.read = [this]() -> std::optional<TargetRegisterFrame> {
    TargetRegisterFrame frame;
    if (!ExchangeWithBoard([&] { ReadTargetRegisters(frame); }))
      return std::nullopt;
    return frame;
  };
  access.write = [this](const TargetRegisterFrame &frame) {
    return ExchangeWithBoard([&] {
      WriteTargetRegisters(frame);
      // The debugger's own copy takes the registers the dialog changes, so
      // that every pane shows them; where the program stands stays its.
      TargetRegisterFrame &program = ProgramFrame();
      TargetRegisterFrame changed = frame;
      changed.pc = program.pc;
      changed.sp = program.sp;
      changed.xpc = program.xpc;
      program = changed;
      auto *shown = dynamic_cast<cFrame *>(window_.PaneFrame(DebugPane::Register));
      if (auto *registers = shown ? dynamic_cast<cRegisterPane *>(shown->Pane()) : nullptr)
        FormatRegisterWindow(*registers, program);
    });
  };
  cDlgRegChange(*module, &window_, name).Execute(access);
}

void ShellMessagePositions::AdjustPositions(const std::string &fileName, gui::TextPos from, gui::TextPos to,
                                            gui::TextPos newEnd) {
  cMainWindow *main = window ? window() : nullptr;
  if (!main || !main->Builds())
    return;
  if (cTextMessage *messages = main->MessagePane())
    messages->AdjustPositions(fileName, main->Builds()->ProgramPath(), from, to, newEnd);
}

ShellPanes::ShellPanes(cMainWindow &window, const Settings &settings) : window_(window), settings_(settings) {
  // The debugger's marks own the program's editor while it debugs.
  debuggingEntered_ = QObject::connect(&window_, &cMainWindow::DebuggingEntered, &window_, [this] { Unmark(); });
}

ShellPanes::~ShellPanes() {
  QObject::disconnect(messageGone_);
  QObject::disconnect(debuggingEntered_);
}

void ShellPanes::ShowSource(const Diagnostic &message, cTextMessage::SourceShow how) {
  QMdiSubWindow *before = window_.currentSubWindow();
  EditorFrameRef *recent = Shell().editorFrames.Head();
  cEditFrame *frame = nullptr;
  bool opened = false;
  if (!message.file.empty() && plat::CanRead(message.file)) {
    frame = dynamic_cast<cEditFrame *>(FindEditFrameByName(Shell().editorFrames, message.file));
    if (!frame) {
      // A file that cannot be opened leaves the row highlighted alone.
      try {
        frame = window_.OpenFile(message.file);
        opened = frame != nullptr;
      } catch (const xErr &) {
        frame = nullptr;
      }
    }
  } else {
    frame = dynamic_cast<cEditFrame *>(window_.activeSubWindow());
  }
  if (!frame || !frame->HasView())
    return;
  if (how == cTextMessage::SourceShow::Activate) {
    window_.BringToFront(frame);
  } else {
    // Over the editors that cover it; the message window stays current
    // even when the file had to be opened first.
    if (before && before != frame && before == window_.MessageFrame())
      window_.setActiveSubWindow(before);
    // Opened only to be seen: the editor the user was in stays the most
    // recent one, which a compile command takes for the program (a kernel
    // compile's warning in another file would otherwise make the program
    // compile after it compile that file).
    if (opened && recent)
      Shell().editorFrames.Focus(recent);
    if (frame->isMinimized())
      frame->showNormal();
    frame->raise();
  }
  const uint16_t line = uint16_t(message.line > 0 ? message.line - 1 : 0);
  window_.PlaceCaret(*frame->View(), line, uint16_t(message.column > 0 ? message.column - 1 : 0));
  // The message's whole line in the message colours, where no debugger
  // mark stands.
  Unmark();
  auto *edit = dynamic_cast<cTextEdit *>(frame->View());
  if (!edit || !edit->EditWidget())
    return;
  const PaneSettings &own = settings_.Pane(PaneKind::kMessage);
  const gui::TextPos from = gui::MakePos(line, 0);
  const uint32_t background = ColorOf(own, ColorRole::kCurrentMessageBg);
  const uint32_t foreground = ColorOf(own, ColorRole::kCurrentMessageFg);
  edit->EditWidget()->AddColorRange(from, gui::MakePos(line + 1, 0), background, foreground, true);
  marked_ = MarkedLine{edit->GetFileName(), from, background, foreground};
}

void ShellPanes::Unmark() {
  if (!marked_)
    return;
  const gui::cColorPair mark(marked_->background, marked_->foreground);
  for (cTextEdit *edit : cTextEdit::Editors()) {
    if (!edit->EditWidget() || !edit->ShowsFile(marked_->file))
      continue;
    // Only the message's own mark: a debugger mark there stays.
    const gui::cRangeTree *ranges = edit->EditWidget()->ColorRanges();
    const gui::cRangeData *data = nullptr;
    if (ranges && ranges->Lookup(marked_->at, nullptr, &data) && data && data->IsEqual(mark))
      edit->EditWidget()->RemoveColorRange(marked_->at, true);
  }
  marked_.reset();
}

} // namespace tsw
