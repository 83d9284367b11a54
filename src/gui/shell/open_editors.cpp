/*
 * Answers questions about the open editors by looking them up on each call: the caret through the
 * first frame of the shell's editor list, and a file's document through the document registry by
 * name.
 */
#include "gui/shell/open_editors.h"

#include <sstream>
#include <string>

#include "gui/document/file_document.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/shell_state.h"

namespace tsw {

std::optional<uint32_t> ActiveEditorCaret() {
  auto *frame = dynamic_cast<cEditFrame *>(Shell().editorFrames.Head());
  if (!frame || !frame->View())
    return std::nullopt;
  return frame->View()->Caret();
}

bool FileOpenAndModified(std::string_view path) {
  gui::cBufFile *doc = path.empty() ? nullptr : gui::cBufFile::FindByName(std::string(path));
  return doc && doc->IsModified();
}

std::optional<std::string> ModifiedFileText(std::string_view path) {
  if (!FileOpenAndModified(path))
    return std::nullopt;
  std::ostringstream text;
  // Looked up again; the check above has already found it.
  gui::cBufFile::FindByName(std::string(path))->WriteToStream(text);
  return text.str();
}

} // namespace tsw
