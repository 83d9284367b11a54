/*
 * Tests the editor's function help: finding the described function at the caret or asking a browse
 * list, reading a description block from its library, splitting a call's arguments, writing a
 * drafted call back, and stepping through arguments. A scripted dialog object stands in for both
 * the browse list and the assistant. Each test presets its answer and then checks the recorded
 * requests. The fixture builds the described libraries before each test. On teardown it destroys
 * the editors first and then resets the shared shell state, which holds the last word asked for.
 */
#include "gui/editor/function_help.h"
#include "gui/editor/function_insert.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compcore/cc_mod/cc_mod.h"
#include "foundation/msgnumbers.h"
#include "foundation/xerr.h"
#include "gui/described_library.h"
#include "gui/document/function_description.h"
#include "gui/editor/source_editor.h"
#include "gui/qt_fixture.h"
#include "gui/shell/commands.h"
#include "gui/shell/shell_state.h"

namespace tsw {
namespace {

using gui::MakePos;

// Browse counts its calls and returns the preset answer. In the cases below, a nullopt answer
// leads to no assistant being opened. OpenAssistant keeps every request, so tests can check both
// how many were made and what each held.
class ScriptedHelpDialogs : public FunctionHelpDialogs {
public:
  std::optional<std::string> Browse(QWidget *) override {
    ++browsed;
    return browseAnswer;
  }
  void OpenAssistant(QWidget *, const AssistantRequest &request) override { opened.push_back(request); }

  std::optional<std::string> browseAnswer;
  int browsed = 0;
  std::vector<AssistantRequest> opened;
};

class FunctionHelpTest : public testing::QtSuite {
protected:
  // Every lookup through LibraryName and Described depends on these libraries, so a failed build
  // stops the test at once.
  void SetUp() override { ASSERT_TRUE(library.Build()); }
  void TearDown() override {
    editors.clear();
    ResetShellState();
  }

  static std::string LibraryName(int index) { return testing::DescribedLibraries::Name(index); }
  // Accepts a bare function name such as "strcpy" and also a browse answer such as "sqrt in "
  // followed by a library name, as the check on the assistant's entry passes either form.
  static ZModEntry *Described(const std::string &text) { return testing::DescribedLibraries::Find(text); }

  // An editor on `text` with its caret at `column` of line 0, its
  // function help through `dialogs`.
  cTextEdit &Editor(const std::string &text, uint32_t column) {
    // Only functionHelp is set, so every other part of the environment keeps its defaults.
    EditorEnvironment environment;
    environment.functionHelp = &dialogs;
    // The unique_ptr keeps each editor at a fixed address while the vector grows, so the returned
    // reference stays valid until TearDown clears the vector.
    editors.push_back(std::make_unique<cTextEdit>(std::nullopt, environment));
    cTextEdit &edit = *editors.back();
    edit.Core().InsertText(0, text);
    edit.Core().SetCursor(MakePos(0, column));
    return edit;
  }
  void RunCommand(cTextEdit &edit) {
    // Calls the command's worker straight from the pane's own command table. The ASSERT_NE returns
    // from this helper before a null entry could be dereferenced.
    const CommandHandlers::Entry *entry = edit.EditWidget()->OwnCommands().Find(cmd::kFunctionHelp);
    ASSERT_NE(entry, nullptr);
    entry->worker();
  }

  testing::DescribedLibraries library;
  ScriptedHelpDialogs dialogs;
  std::vector<std::unique_ptr<cTextEdit>> editors;
};

TEST_F(FunctionHelpTest, TheEditorsCommandOpensTheAssistantOnTheDescribedWordOrAsksTheList) {
  struct Case {
    const char *line;
    uint32_t caret;
    std::optional<std::string> browseAnswer; // "@1": library 1's name follows
    int browsed;
    const char *opened; // the assistant's function, or none
  };
  // Columns 4 and 10 of "x = strcpy(a, b);" are the first letter of strcpy and the column just
  // past its end, and both count as on the word. Column 0 is on "x", so the list is asked exactly
  // once. A nullopt answer or an unknown name there opens nothing.
  const Case cases[] = {
      // On the word, at its end and inside it.
      {"x = strcpy(a, b);", 4, std::nullopt, 0, "strcpy"},
      {"x = strcpy(a, b);", 10, std::nullopt, 0, "strcpy"},
      {"x = sqrt(y);", 6, std::nullopt, 0, "sqrt"},
      // Not a described function: the list decides.
      {"x = strcpy(a, b);", 0, std::nullopt, 1, nullptr},
      {"x = strcpy(a, b);", 0, "sqrt in @1", 1, "sqrt"},
      {"x = strcpy(a, b);", 0, "nosuch in @1", 1, nullptr},
      // Described by two libraries: only the list can say which.
      {"n = strlen(s);", 5, std::nullopt, 1, nullptr},
      {"n = strlen(s);", 5, "strlen in @1", 1, "strlen"},
      // No word at the caret at all.
      {"   ", 1, "strcpy in @0", 1, "strcpy"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.caret));
    // One dialogs object serves every row, so its count, answer and recorded requests are cleared
    // before each row.
    dialogs = {};
    if (c.browseAnswer) {
      // The '@' and the single digit after it become that library's name, and anything after the
      // digit is dropped. For example, "sqrt in @1" becomes "sqrt in " plus LibraryName(1).
      std::string answer = *c.browseAnswer;
      if (size_t at = answer.find('@'); at != std::string::npos)
        answer = answer.substr(0, at) + LibraryName(answer[at + 1] - '0');
      dialogs.browseAnswer = answer;
    }
    // Each row gets a fresh editor. Earlier ones stay in the fixture's vector until TearDown.
    cTextEdit &edit = Editor(c.line, c.caret);
    RunCommand(edit);
    EXPECT_EQ(dialogs.browsed, c.browsed);
    if (!c.opened) {
      EXPECT_TRUE(dialogs.opened.empty());
      continue;
    }
    ASSERT_EQ(dialogs.opened.size(), 1u);
    const AssistantRequest &request = dialogs.opened[0];
    EXPECT_EQ(request.name, c.opened);
    // The entry must be the one the list's answer names. When the list was not answered, it must
    // be the one found for the word itself. So "strlen in @1" must resolve to library 1's strlen
    // even though two libraries describe it.
    EXPECT_EQ(request.entry, Described(dialogs.browseAnswer.value_or(c.opened)));
    // The assistant gets the editor's core to write into. viewOnly stays false because this editor
    // is not read-only.
    EXPECT_EQ(request.pane, &edit.Core());
    EXPECT_FALSE(request.viewOnly);
  }
}

TEST_F(FunctionHelpTest, TheShellKeepsTheNameAskedForWhole) {
  // Caret column 6 falls inside this 200-character word, which begins at column 4. The shell must
  // store the word with no length cut.
  const std::string longWord(200, 'q');
  RunCommand(Editor("y = " + longWord + ";", 6));
  EXPECT_EQ(Shell().functionHelpWord, longWord);
  dialogs.browseAnswer = "sqrt in " + LibraryName(1);
  RunCommand(Editor("y = 1;", 0));
  // An answer from the list is stored exactly as given, library name included, not only the
  // function name.
  EXPECT_EQ(Shell().functionHelpWord, *dialogs.browseAnswer);
}

TEST_F(FunctionHelpTest, HelpFromAReadOnlyViewOrTheMainWindowNeverWrites) {
  cTextEdit &edit = Editor("x = sqrt(y);", 5);
  // Debug mode makes the view read-only, so the assistant must be told it may only view.
  edit.SetDebugMode(true); // a debugged file is not edited
  RunCommand(edit);
  ASSERT_EQ(dialogs.opened.size(), 1u);
  EXPECT_TRUE(dialogs.opened[0].viewOnly);

  dialogs = {};
  dialogs.browseAnswer = "sqrt";
  // With no editor, as from the main window, there is no pane to write into, so the request
  // carries a null pane and is view-only.
  BrowseFunctionHelp(dialogs, nullptr);
  ASSERT_EQ(dialogs.opened.size(), 1u);
  EXPECT_TRUE(dialogs.opened[0].viewOnly);
  EXPECT_EQ(dialogs.opened[0].pane, nullptr);
}

// The block comes back as one string per line with its line ends stripped and its closing line
// left out. That gives three lines for strcpy and two for sqrt.
TEST_F(FunctionHelpTest, TheBlockIsReadFromItsLibraryWithoutLineEndsOrItsClosingLine) {
  EXPECT_EQ(ReadDescriptionBlock(Described("strcpy")),
            (std::vector<std::string>{"strcpy     <STRING.LIB>", "SYNTAX: char *strcpy(char *dst, char *src);",
                                      "PARAMETER1: Where the copy goes."}));
  EXPECT_EQ(ReadDescriptionBlock(Described("sqrt")),
            (std::vector<std::string>{"sqrt", "SYNTAX: float sqrt(float x);"}));
}

TEST_F(FunctionHelpTest, AnUnreadableLibraryOrNoEntryIsACannotOpenError) {
  // The entry is looked up before its library file is removed, so the lookup still succeeds and
  // only the read can fail.
  ZModEntry *strcpy = Described("strcpy");
  std::filesystem::remove(library.stringLib);
  // Both a vanished library and a null entry must throw xFileOpen with kMsgCannotOpen. The file
  // name is library 0's name in the first case and empty in the second. ADD_FAILURE marks a row
  // that threw nothing.
  for (const ZModEntry *entry : {strcpy, static_cast<ZModEntry *>(nullptr)}) {
    try {
      ReadDescriptionBlock(entry);
      ADD_FAILURE() << "no error for " << (entry ? "strcpy" : "no entry");
    } catch (const xFileOpen &error) {
      EXPECT_EQ(error.Message(), kMsgCannotOpen);
      EXPECT_EQ(error.FileName(), entry ? LibraryName(0) : "");
    }
  }
}

TEST_F(FunctionHelpTest, TheCallBehindANameIsTakenApartAtItsOwnCommasOnly) {
  struct Case {
    const char *text; // the name "f" ends at column 1 of line 0
    bool found;
    std::vector<std::string> arguments;
    gui::TextPos end;
  };
  // Arguments split only at commas outside nested parentheses, strings, character literals and
  // comments, and leading blanks stay with their argument. The end is the column just past the
  // closing ')'. In the first row that ')' is at column 17, so the end is (0,18). "f( )" yields no
  // arguments but "f(,)" yields two empty ones. An unclosed list ends at its last comma, column 3
  // of "f(a, b".
  const Case cases[] = {
      {"f(a, (b+1), \"x,y\");", true, {"a", " (b+1)", " \"x,y\""}, MakePos(0, 18)},
      {"f  ()", true, {}, MakePos(0, 5)},
      {"f( )", true, {}, MakePos(0, 4)},
      {"f(,)", true, {"", ""}, MakePos(0, 4)},
      {"f(a /* ) , */, ',')", true, {"a /* ) , */", " ','"}, MakePos(0, 19)},
      {"f(\"\\\"),\", c)", true, {"\"\\\"),\"", " c"}, MakePos(0, 12)},
      {"f(a // ,)\n, b)", true, {"a // ,)\n", " b"}, MakePos(1, 4)},
      {"f(a,\n  g(b, c))", true, {"a", "\n  g(b, c)"}, MakePos(1, 10)},
      // The text ends before the list: the replacing stops at the last comma.
      {"f(a, b", true, {"a", " b"}, MakePos(0, 3)},
      {"f = 1;", false, {}, MakePos(0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The editor's own caret is irrelevant. (0,1) is the column just past the name "f".
    ExtractedArguments got = ExtractCallArguments(Editor(c.text, 0).Core(), MakePos(0, 1));
    EXPECT_EQ(got.found, c.found);
    EXPECT_EQ(got.arguments, c.arguments);
    // The end position is only compared when a call was found, since "f = 1;" has none.
    if (c.found) {
      EXPECT_EQ(got.end, c.end);
    }
  }
}

TEST_F(FunctionHelpTest, OkWritesTheCallOverTheOneAtTheCaretAsOneUndoStep) {
  const FuncDescription strcpy("strcpy\nSYNTAX: char *strcpy(char *dst, char *src);\n");
  const FuncDescription varargs("printf\nSYNTAX: int printf(char *fmt, ...);\n");
  // Stands in for the library lookup: only these two words count as known functions when DraftCall
  // looks at the text around the caret.
  auto known = [](const std::string &word) { return word == "strcpy" || word == "printf"; };
  struct Case {
    const char *line;
    uint32_t caret;
    const FuncDescription &function;
    const char *name;
    std::vector<std::string> arguments; // as the user left them; none: as drafted
    const char *written;
    bool tooMany;
  };
  // The user's arguments are joined with bare commas, and missing ones start as parameter names.
  // For example, "strcpy(a)" becomes "strcpy(a,src)". Three arguments for strcpy are flagged as
  // too many, but not for the variadic printf. At column 4 of "x = y;" the caret is on an unknown
  // word, so the call is inserted before "y".
  const Case cases[] = {
      {"x = strcpy(a, b);", 5, strcpy, "strcpy", {}, "x = strcpy(a, b);", false},
      {"x = strcpy(a, b);", 5, strcpy, "strcpy", {"d", "s"}, "x = strcpy(d,s);", false},
      // Missing arguments start as the parameters' names.
      {"x = strcpy(a);", 5, strcpy, "strcpy", {}, "x = strcpy(a,src);", false},
      {"x = strcpy;", 5, strcpy, "strcpy", {}, "x = strcpy(dst,src);", false},
      // Too many is said, and kept.
      {"strcpy(a, b, c);", 0, strcpy, "strcpy", {}, "strcpy(a, b, c);", true},
      {"printf(f, a, b);", 0, varargs, "printf", {}, "printf(f, a, b);", false},
      // Not on a library function: the call goes in at the caret.
      {"x = y;", 4, strcpy, "strcpy", {}, "x = strcpy(dst,src)y;", false},
      // An empty argument ends the list.
      {"x = ;", 4, strcpy, "strcpy", {"", "s"}, "x = strcpy();", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.caret));
    cTextEdit &edit = Editor(c.line, c.caret);
    // With the undo history cleared, the single Undo below must restore the original line, which
    // shows WriteCall is one undo step.
    edit.File().ResetUndo();
    CallDraft draft = DraftCall(&edit.Core(), MakePos(0, c.caret), c.function, known);
    EXPECT_EQ(draft.tooManyArguments, c.tooMany);
    // An empty arguments list in the row means the draft's own arguments are written unchanged.
    WriteCall(edit.Core(), draft, CallText(c.name, c.arguments.empty() ? draft.arguments : c.arguments));
    EXPECT_EQ(edit.File().LineText(0), c.written);
    edit.Undo();
    EXPECT_EQ(edit.File().LineText(0), c.line);
  }
}

TEST_F(FunctionHelpTest, TheScrollerStepsThroughTheArgumentsAVariadicOneGrowsAndShrinks) {
  // Each step: the delta and the text in the argument pane, then where the
  // stepper stands and its arguments.
  struct Step {
    int delta;
    const char *text;
    bool moved;
    size_t current;
    std::vector<std::string> arguments;
  };
  struct Case {
    const char *name;
    std::vector<std::string> start;
    bool variadic;
    std::vector<Step> steps;
  };
  // A negative delta moves to the next argument and a positive one to the previous. The text is
  // stored into the current argument only when the step moves. In "fixed", -1 with "y" at the last
  // argument returns false and leaves {x,b}. A variadic list grows an empty argument when stepping
  // past its end. It will not step on from an empty last argument, and it drops that empty
  // argument when stepping back.
  const Case cases[] = {
      {"fixed",
       {"a", "b"},
       false,
       {{1, "a", false, 0, {"a", "b"}},
        {-1, "x", true, 1, {"x", "b"}},
        {-1, "y", false, 1, {"x", "b"}},
        {1, "y", true, 0, {"x", "y"}}}},
      {"one parameter", {"a"}, false, {{-1, "z", false, 0, {"a"}}}},
      {"variadic",
       {"fmt"},
       true,
       {{-1, "f", true, 1, {"f", ""}},
        {-1, "", false, 1, {"f", ""}},
        {1, "", true, 0, {"f"}},
        {-1, "f", true, 1, {"f", ""}},
        {-1, "v", true, 2, {"f", "v", ""}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a fresh stepper, standing on argument 0.
    ParameterStepper stepper(c.start, c.variadic);
    for (const Step &step : c.steps) {
      SCOPED_TRACE(std::to_string(step.delta) + " " + step.text);
      EXPECT_EQ(stepper.Step(step.delta, step.text), step.moved);
      EXPECT_EQ(stepper.Current(), step.current);
      EXPECT_EQ(stepper.Arguments(), step.arguments);
    }
  }
}

} // namespace
} // namespace tsw
