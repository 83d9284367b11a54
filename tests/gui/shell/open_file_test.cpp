/*
 * Tests the Open command and the display-options signal against a main window with no board. The
 * first fixture swaps the window's file chooser hook for a lambda and runs the command's worker
 * directly. The second builds a real text editor factory over the test settings, so that editors
 * read their font from `settings` and can be checked after a change.
 */
#include "gui/shell/main_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/xerr.h"
#include "gui/editor/source_editor.h"
#include "gui/qt_fixture.h"
#include "gui/settings_fixture.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/shell_state.h"
#include "support/tempdir.h"

namespace tsw {
namespace {

class OpenFileCommand : public testing::QtSuite {
protected:
  void SetUp() override { ResetShellState(); }
  void TearDown() override { ResetShellState(); }

  testing::ConfigHome home;
  testing::TempDir sources;
  Settings settings{"7.06P", "/nowhere/"};
  BoardEngine engine{settings};
  CompileDriverControl compiler;
  PlaceholderEditorFactory editors;
  cMainWindow window{engine, compiler, settings, editors};
};

TEST_F(OpenFileCommand, TheChosenFileOpensAndACancelOpensNothing) {
  const std::string file = sources.Write("chosen.c", "int a;\n");
  struct Case {
    const char *name;
    std::optional<std::string> chosen;
    int frames;
  };
  const Case cases[] = {
      {"cancelled", std::nullopt, 0},
      {"a file chosen", file, 1},
  };
  // Both cases run against the same window in order, so the frame count accumulates: the cancel
  // leaves 0, then the chosen file makes 1.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window.chooseOpenFile = [&] { return c.chosen; };
    window.Commands().Find(cmd::kOpen)->worker();
    EXPECT_EQ(window.subWindowList().size(), c.frames);
  }
  // The only child is the one opened for the chosen file.
  auto *frame = dynamic_cast<cEditFrame *>(window.subWindowList().front());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->View()->ShowsFile(file));
  // A file that cannot be read is the caller's to report.
  window.chooseOpenFile = [&] { return std::optional<std::string>(sources / "gone.c"); };
  EXPECT_THROW(window.Commands().Find(cmd::kOpen)->worker(), xFileOpen);
  // The failed open throws and leaves the one existing frame as it was.
  EXPECT_EQ(window.subWindowList().size(), 1);
}

// The editors of the main window take the settings' fonts again when the
// display options change, and only then.
class DisplayOptionsSignal : public testing::QtSuite {
protected:
  void SetUp() override { ResetShellState(); }
  void TearDown() override { ResetShellState(); }

  testing::ConfigHome home;
  testing::TempDir sources;
  Settings settings{"7.06P", "/nowhere/"};
  BoardEngine engine{settings};
  CompileDriverControl compiler;
  // The environment is built by an immediately invoked lambda so the factory can be initialised in
  // place. `settings` is declared above, so its address is valid here.
  cTextEditFactory editors{[this] {
    EditorEnvironment environment;
    environment.settings = &settings;
    return environment;
  }()};
  cMainWindow window{engine, compiler, settings, editors};
};

TEST_F(DisplayOptionsSignal, EveryEditorTakesItsFontAgainWhenTheOptionsChange) {
  const std::string file = sources.Write("a.c", "int a;\n");
  window.OpenFile(file);
  window.OpenFile(sources.Write("b.c", "int b;\n"));
  // Copies the live editors into a vector so that their fonts can be read after the change.
  std::vector<cTextEdit *> edits(cTextEdit::Editors().begin(), cTextEdit::Editors().end());
  ASSERT_EQ(edits.size(), 2u);
  const int before = edits[0]->EditWidget()->PaneFont().pixelSize();
  // A negative height is the font's pixel size. With `before` 13, the height becomes -20 and the
  // pixel size expected afterwards is 20.
  settings.Pane(PaneKind::kEditor).font.height = -(before + 7);
  EXPECT_EQ(edits[0]->EditWidget()->PaneFont().pixelSize(), before) << "not before the signal";
  // Only this call makes the editors reread the font from the settings.
  window.NotifyDisplayOptionsChanged();
  for (cTextEdit *edit : edits)
    EXPECT_EQ(edit->EditWidget()->PaneFont().pixelSize(), before + 7);
}

} // namespace
} // namespace tsw
