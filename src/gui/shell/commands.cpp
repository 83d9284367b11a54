/*
 * Holds the static table of command ids, each with its owner and run mode, and the handler tables
 * that owners fill. An owner registers a worker, an optional enabler and an optional checker per
 * id through CommandHandlers::Add, as cFrame and cEditFrame do. CommandRouter::Route searches the
 * handler tables from chain_() in order and takes the first that holds the id, so earlier owners
 * shadow later ones. State reports enabled and checked for menus and buttons. Dispatch runs a
 * Guarded command's worker through guarded_ and every other worker through reported_.
 */
#include "gui/shell/commands.h"

#include <algorithm>

namespace tsw {
namespace {

using O = CommandOwner;
using R = CommandRun;

// FindCommand looks ids up by value, so the bare numbers route like the named ones, and with a
// repeated id the first row wins. Only the run mode changes dispatch: Guarded rows go through
// guarded_, while Direct and SelfGuarded rows both go through reported_.
constexpr CommandSpec kCommands[] = {
    // The application's own.
    {cmd::kAbout, O::Application, R::Direct},
    {cmd::kTips, O::Application, R::Direct},
    {cmd::kToolBar, O::Application, R::Direct},
    {cmd::kShow32BitRegs, O::Application, R::Guarded},
    {cmd::kVerboseDisassembly, O::Application, R::Guarded},
    {cmd::kAssumeCorvid, O::Application, R::Direct},
    {cmd::kOptionA, O::Application, R::Direct},
    {cmd::kOptionB, O::Application, R::Direct},
    {cmd::kOfflineCompile, O::Application, R::SelfGuarded},
    // The main window's.
    {cmd::kNew, O::MainWindow, R::Direct},
    {cmd::kOpen, O::MainWindow, R::Direct},
    {10, O::MainWindow, R::Direct},
    {11, O::MainWindow, R::Direct},
    {12, O::MainWindow, R::Direct},
    {13, O::MainWindow, R::Direct},
    {14, O::MainWindow, R::Direct},
    {15, O::MainWindow, R::Direct},
    {16, O::MainWindow, R::Direct},
    {17, O::MainWindow, R::Direct},
    {18, O::MainWindow, R::Direct},
    {cmd::kExit, O::MainWindow, R::SelfGuarded},
    {cmd::kLeaveDebugging, O::MainWindow, R::Guarded},
    {cmd::kNextMessage, O::MainWindow, R::Guarded},
    {cmd::kPreviousMessage, O::MainWindow, R::Guarded},
    {cmd::kCompile, O::MainWindow, R::SelfGuarded},
    {cmd::kCompileLoad, O::MainWindow, R::Guarded},
    {cmd::kSaveRti, O::MainWindow, R::Guarded},
    {cmd::kNoAction, O::MainWindow, R::Guarded},
    {cmd::kLoadStep, O::MainWindow, R::SelfGuarded},
    {cmd::kLoadStep2, O::MainWindow, R::SelfGuarded},
    {cmd::kRun, O::MainWindow, R::Guarded},
    {cmd::kRunChecked, O::MainWindow, R::Direct},
    {cmd::kRunNoPoll, O::MainWindow, R::Guarded},
    {cmd::kStepOver, O::MainWindow, R::Guarded},
    {cmd::kStepInto, O::MainWindow, R::Guarded},
    {cmd::kReset, O::MainWindow, R::Guarded},
    {cmd::kStop, O::MainWindow, R::Guarded},
    {cmd::kClosePort, O::MainWindow, R::Guarded},
    {cmd::kToggleInterrupts, O::MainWindow, R::Guarded},
    {cmd::kTogglePolling, O::MainWindow, R::Guarded},
    {cmd::kCompilerOptions, O::MainWindow, R::Direct},
    {cmd::kEditorOptions, O::MainWindow, R::Direct},
    {cmd::kDebuggerOptions, O::MainWindow, R::Direct},
    {cmd::kRootMap, O::MainWindow, R::Direct},
    {cmd::kMemoryMap, O::MainWindow, R::Guarded},
    {cmd::kReservedMemory, O::MainWindow, R::Direct},
    {cmd::kTargetOptions, O::MainWindow, R::Direct},
    {cmd::kDisplayOptions, O::MainWindow, R::Direct},
    {cmd::kSaveWindowStates, O::MainWindow, R::Guarded},
    {cmd::kInformation, O::MainWindow, R::Direct},
    {cmd::kShowMessages, O::MainWindow, R::Guarded},
    {cmd::kShowWatch, O::MainWindow, R::Guarded},
    {cmd::kShowStdio, O::MainWindow, R::Guarded},
    {cmd::kToggleAssembly, O::MainWindow, R::Guarded},
    {cmd::kToggleRegisters, O::MainWindow, R::Guarded},
    {cmd::kToggleStack, O::MainWindow, R::Guarded},
    {cmd::kClearWatches, O::MainWindow, R::Guarded},
    {cmd::kUpdateWatches, O::MainWindow, R::Guarded},
    {cmd::kDasmAtCaret, O::MainWindow, R::Guarded},
    {cmd::kDasmDialog, O::MainWindow, R::Guarded},
    {cmd::kDumpDialog, O::MainWindow, R::Guarded},
    {cmd::kCascade, O::MainWindow, R::Direct},
    {cmd::kTileRows, O::MainWindow, R::Direct},
    {cmd::kTileColumns, O::MainWindow, R::Direct},
    {cmd::kArrangeIcons, O::MainWindow, R::Direct},
    {cmd::kHelpIndex, O::MainWindow, R::Direct},
    {cmd::kHelpContents, O::MainWindow, R::Direct},
    {cmd::kUsingHelp, O::MainWindow, R::Direct},
    {cmd::kAssemblerHelp, O::MainWindow, R::Direct},
    {cmd::kOnlineDocs, O::MainWindow, R::Direct},
    {195, O::MainWindow, R::Direct},
    {196, O::MainWindow, R::Direct},
    {197, O::MainWindow, R::Direct},
    {198, O::MainWindow, R::Direct},
    {cmd::kFunctionHelp, O::MainWindow, R::Guarded},
    // The frames'.
    {cmd::kAddWatch, O::Frame, R::Guarded},
    {cmd::kSave, O::Frame, R::Direct},
    {cmd::kSaveAs, O::Frame, R::Direct},
    {cmd::kClose, O::Frame, R::Direct},
    {cmd::kFind, O::Frame, R::Direct},
    {cmd::kUndo, O::Frame, R::Direct},
    {cmd::kRedo, O::Frame, R::Direct},
    // The text panes'.
    {cmd::kCut, O::Pane, R::Direct},
    {cmd::kCopy, O::Pane, R::Direct},
    {cmd::kPaste, O::Pane, R::Direct},
    {cmd::kReplace, O::Pane, R::Direct},
    {cmd::kFindNext, O::Pane, R::Direct},
    {cmd::kGotoLine, O::Pane, R::Direct},
    {cmd::kBreakpoint18, O::Pane, R::Direct},
    {cmd::kBreakpoint20, O::Pane, R::Direct},
    {cmd::kPrint, O::Pane, R::Direct},
    {cmd::kPrintSetup, O::Pane, R::Direct},
    {cmd::kPrintPreview, O::Pane, R::Direct},
};

} // namespace

// Spans the whole table, in its written order.
std::span<const CommandSpec> CommandTable() { return kCommands; }

const CommandSpec *FindCommand(uint16_t id) {
  // A linear scan; an id absent from the table gives nullptr, which Dispatch treats as not
  // guarded.
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const CommandSpec &c) { return c.id == id; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

void CommandHandlers::Add(uint16_t id, std::function<void()> worker, std::function<bool()> enabler,
                          std::function<bool()> checked) {
  // Adding an id again replaces its earlier worker, enabler and checker. An empty enabler means
  // enabled and an empty checker means unchecked.
  entries_[id] = Entry{std::move(worker), std::move(enabler), std::move(checked)};
}

const CommandHandlers::Entry *CommandHandlers::Find(uint16_t id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

const CommandHandlers::Entry *CommandRouter::Route(uint16_t id) const {
  // chain_ is called on every route, so the chain is built anew each time; null tables are
  // skipped, and a table without the id passes it on to the next.
  for (const CommandHandlers *owner : chain_())
    if (owner)
      if (const CommandHandlers::Entry *entry = owner->Find(id))
        return entry;
  return nullptr;
}

CommandState CommandRouter::State(uint16_t id) const {
  const CommandHandlers::Entry *entry = Route(id);
  // An id that no owner handles gives a default-constructed state.
  if (!entry)
    return {};
  // Enabled when there is no enabler or it returns true; checked only when a checker exists and
  // returns true.
  return {!entry->enabler || entry->enabler(), entry->checked && entry->checked()};
}

bool CommandRouter::Dispatch(uint16_t id) const {
  const CommandHandlers::Entry *entry = Route(id);
  // Returns false when no owner handles the id or its enabler refuses. Otherwise it returns true
  // once the worker has been handed on, whatever the worker then does.
  if (!entry || (entry->enabler && !entry->enabler()))
    return false;
  // Copied: the worker may close the window whose table holds it.
  std::function<void()> worker = entry->worker;
  const CommandSpec *spec = FindCommand(id);
  if (spec && spec->run == CommandRun::Guarded)
    guarded_(worker);
  else
    reported_(worker);
  return true;
}

} // namespace tsw
