/*
 * Tests how a replace-all run drives the please-wait dialog and how a run stopped by cancellation
 * shows the caret again. The fixture installs a recording notifier and a recording please-wait for
 * each test and removes both on teardown. Each editor's undo history is cleared after its text
 * goes in, so one Undo must bring back everything a run replaced.
 */
#include "gui/editor/source_editor.h"

#include <optional>
#include <string>
#include <vector>

#include "foundation/xerr.h"
#include "gui/document/replace_loop.h"
#include "gui/qt_fixture.h"
#include "gui/shell_fakes.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"

namespace tsw {
namespace {

class ReplaceWaitTest : public testing::QtSuite {
protected:
  void SetUp() override {
    plat::SetNotifier(&notifier);
    plat::SetPleaseWait(&pleaseWait);
  }
  void TearDown() override {
    plat::SetPleaseWait(nullptr);
    plat::SetNotifier(nullptr);
  }
  cTextEdit &Editor(const std::string &text) {
    // emplace destroys the previous case's editor before building the new one.
    edit.emplace(std::nullopt, EditorEnvironment{});
    edit->Core().InsertText(0, text);
    edit->File().ResetUndo();
    edit->Core().SetCursor(0);
    return *edit;
  }
  static gui::ReplaceRequest AllOf(const char *text, const char *by, bool noPrompt) {
    gui::ReplaceRequest request;
    request.text = text;
    request.replacement = by;
    request.all = true;
    request.noPrompt = noPrompt;
    return request;
  }

  plat::RecordingNotifier notifier;
  testing::RecordingPleaseWait pleaseWait;
  std::optional<cTextEdit> edit;
};

TEST_F(ReplaceWaitTest, AnUnattendedReplaceShowsThePleaseWaitAndTheUserMayStopIt) {
  struct Case {
    const char *name;
    bool noPrompt;
    bool outerOperation;
    std::optional<int> cancelAtPump;
    const char *text;
    int replaced;
    std::vector<std::string> calls;
  };
  // Without prompts and outside any other operation, the run opens the dialog with a cancel
  // button, pumps once per match and closes it. When the second pump reports a cancel, only two
  // matches are replaced. A busy dialog, or a run that asks questions, is pumped but never opened
  // or closed.
  const Case cases[] = {
      {"runs to its end", true, false, std::nullopt, "b b b", 3, {"open cancel", "pump", "pump", "pump", "close"}},
      {"cancelled", true, false, 2, "b b a", 2, {"open cancel", "pump", "pump", "close"}},
      // Inside another long operation its dialog serves and stays.
      {"inside another", true, true, std::nullopt, "b b b", 3, {"pump", "pump", "pump"}},
      // With questions the user is asked at each match anyway.
      {"with questions", false, false, std::nullopt, "b b b", 3, {"pump", "pump", "pump"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pleaseWait = {};
    pleaseWait.cancelAtPump = c.cancelAtPump;
    pleaseWait.busy = c.outerOperation;
    // One yes for each of the three matches. These answers are only consumed when the run asks
    // questions.
    notifier.answers.assign(3, plat::IDYES);
    cTextEdit &editor = Editor("a a a");
    EXPECT_EQ(editor.Replace(AllOf("a", "b", c.noPrompt)), c.replaced);
    EXPECT_EQ(editor.File().LineText(0), c.text);
    EXPECT_EQ(pleaseWait.calls, c.calls);
    // The run leaves the busy flag as it found it: it neither clears an outer operation's flag nor
    // leaves its own set.
    EXPECT_EQ(pleaseWait.busy, c.outerOperation);
    // What was replaced goes back as one step.
    editor.Undo();
    EXPECT_EQ(editor.File().LineText(0), "a a a");
  }
}

// Records the caret's showing; stops the run at the second replacement.
class StoppingPrompt : public gui::ReplacePrompt {
public:
  gui::ReplaceAnswer Ask(bool) override { return gui::ReplaceAnswer::Yes; }
  void NotFound(const std::string &) override {}
  void ShowCaret(bool shown) override { shown_.push_back(shown); }
  // Throwing at the second replacement ends the run in the middle, as a cancel would.
  void Replaced() override {
    if (++replaced_ == 2)
      throw xUserCancel("test", 1);
  }
  std::vector<bool> shown_;
  int replaced_ = 0;
};

TEST_F(ReplaceWaitTest, ARunStoppedHalfWayShowsTheCaretAgain) {
  cTextEdit &editor = Editor("a a a");
  StoppingPrompt prompt;
  EXPECT_THROW(gui::RunReplace(editor.Core(), AllOf("a", "b", true), prompt), xUserCancel);
  // The caret is hidden at the start and must be shown again even though the run left by an
  // exception.
  EXPECT_EQ(prompt.shown_, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace tsw
