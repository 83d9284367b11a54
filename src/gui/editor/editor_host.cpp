/*
 * Gives EditorHost empty notices and one shared host for editors opened alone.
 */
#include "gui/editor/editor_host.h"

namespace tsw {

void EditorHost::InsertModeChanged(QWidget *, bool) {}

void EditorHost::ModifiedChanged(QWidget *, bool) {}

EditorHost &LoneEditorHost() {
  static EditorHost host;
  return host;
}

} // namespace tsw
