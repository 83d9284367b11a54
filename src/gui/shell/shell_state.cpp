/*
 * Holds one ShellState for the whole process, built on first use inside State(), along with the
 * focus-ordered frame list and the please-wait holder. Shell() hands that object out, and
 * ResetShellState() puts every field back to its starting value.
 */
#include "gui/shell/shell_state.h"

namespace tsw {

void EditorFrameList::Focus(EditorFrameRef *frame) {
  // A frame already at the head returns early, so it is not removed and pushed back in.
  if (Head() == frame)
    return;
  frames_.remove(frame);
  frames_.push_front(frame);
}

EditorFrameRef *FindEditFrameByName(const EditorFrameList &list, std::string_view path) {
  for (EditorFrameRef *frame : list.Frames()) {
    if (!frame->HasView())
      return nullptr;
    if (frame->ShowsFile(path))
      return frame;
  }
  return nullptr;
}

static ShellState &State() {
  static ShellState state;
  return state;
}

ShellState &Shell() { return State(); }

void ShellState::InstallPleaseWait(std::unique_ptr<MessageDialogHost> host) {
  // The old holder goes first because it was built over the host that the next line replaces.
  pleaseWait.reset();
  pleaseWaitHost = std::move(host);
  pleaseWait = std::make_unique<cDialogControl>(*pleaseWaitHost);
  plat::SetPleaseWait(pleaseWait.get());
}

void ResetShellState() {
  ShellState &s = State();
  // The seam is emptied before the holder is deleted, so it never points at a freed holder.
  plat::SetPleaseWait(nullptr);
  s.pleaseWait.reset();
  s.pleaseWaitHost.reset();
  s.editorFrames.Clear();
  s.currentProgramFrame = nullptr;
  s.statusBar = nullptr;
  s.pollReentry = false;
  s.endingWithoutQuestions = false;
  s.lastPolledRunState = 0;
  s.functionHelpWord.clear();
}

} // namespace tsw
