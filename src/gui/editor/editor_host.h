#pragma once

#include "gui/widgets/text_widget.h"

// The window an editor lives in, as the editor sees it: every pane's
// host, told besides when the editor's insert mode or its document's
// modified state changes. The main window hands itself to each editor it
// opens; an editor on its own tells no one.
namespace tsw {

class EditorHost : public gui::PaneHost {
public:
  virtual void InsertModeChanged(QWidget *pane, bool insert);
  virtual void ModifiedChanged(QWidget *pane, bool modified);
};
EditorHost &LoneEditorHost();

} // namespace tsw
