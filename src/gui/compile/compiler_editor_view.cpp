/*
 * Adapts the shell's open-editor queries to the compiler's EditorView interface, through one
 * function-local static instance that every caller of OpenEditorsForCompiler shares.
 */
#include "gui/compile/compiler_editor_view.h"

#include <string>

#include "gui/shell/open_editors.h"

namespace tsw {

namespace {

class OpenEditors : public EditorView {
public:
  std::optional<uint32_t> ActiveEditorCursor() override { return ActiveEditorCaret(); }
  bool OpenAndModified(std::string_view path) override { return FileOpenAndModified(path); }
  std::optional<std::string> ModifiedText(std::string_view path) override { return ModifiedFileText(path); }
};

} // namespace

EditorView &OpenEditorsForCompiler() {
  static OpenEditors editors;
  return editors;
}

} // namespace tsw
