/*
 * Tests of the compile's error list: how records are ordered by file and line, how texts are
 * formatted and clamped, where help text splits off, and how the error and warning limits,
 * suppression and watch mode affect recording and counts. They also cover how the file name
 * records live on and how message output follows its quiet flag. Table tests clear the list before
 * each case.
 */
#include "compcore/cc_in/cc_in.h"
#include "compcore/compiler_fixture.h"
#include "compcore/product_shell.h"
#include "foundation/xerr.h"

namespace tsw::testing {
namespace {

using ErrorListTest = CompilerFixture;

struct Arrival {
  const char *file;
  int line;
};

struct OrderCase {
  std::vector<Arrival> arrivals;
  std::vector<std::string> expected; // "file:line"
};

// Going by the expected lists, a record goes in front of the first record of its file with a
// higher line, names compared without regard to case; otherwise it goes at the end. Records named
// ERROR keep the order they arrived in.
TEST_F(ErrorListTest, RecordsStandInFileAndLineOrder) {
  const OrderCase cases[] = {
      {{{"A.C", 30}, {"A.C", 10}, {"A.C", 20}}, {"A.C:10", "A.C:20", "A.C:30"}},
      {{{"A.C", 50}, {"B.C", 1}, {"A.C", 10}}, {"A.C:10", "A.C:50", "B.C:1"}},
      {{{"A.C", 10}, {"B.C", 5}, {"A.C", 20}}, {"A.C:10", "B.C:5", "A.C:20"}},
      {{{"A.C", 50}, {"B.C", 7}, {"B.C", 1}}, {"A.C:50", "B.C:1", "B.C:7"}},
      {{{"ERROR", 9}, {"ERROR", 2}, {"error", 5}}, {"ERROR:9", "ERROR:2", "error:5"}},
      {{{"a.c", 20}, {"A.C", 10}}, {"A.C:10", "a.c:20"}},
  };
  for (const OrderCase &c : cases) {
    ClearErrorList();
    for (const Arrival &a : c.arrivals) {
      SetErrorFileName(a.file, 1);
      EXPECT_EQ(RecordCompileError(a.line, 1, "x"), 0);
    }
    std::vector<std::string> got;
    for (const sError *e = ErrorListHead(); e; e = e->next)
      got.push_back(e->file + ":" + std::to_string(e->line));
    EXPECT_EQ(got, c.expected);
  }
}

// On an equal line the later record goes first; Records() reads "file:line:kind|file|text".
TEST_F(ErrorListTest, SameLineLaterRecordStandsFirst) {
  SetErrorFileName("A.C", 1);
  RecordCompileError(4, 1, "first");
  RecordCompileError(4, 1, "second");
  EXPECT_EQ(Records(), (std::vector<std::string>{"A.C:4:E|A.C|second", "A.C:4:E|A.C|first"}));
}

// Only the base name reaches the text, and flags and column are kept as they were passed.
TEST_F(ErrorListTest, FileNameInTextHasNoDirectory) {
  SetErrorFileName("C:\\LIB\\STDIO.LIB", 0);
  RecordCompileError(3, 7, "bad");
  ASSERT_NE(ErrorListHead(), nullptr);
  EXPECT_EQ(ErrorListHead()->text, "E|STDIO.LIB|bad");
  EXPECT_EQ(ErrorListHead()->flags, 0);
  EXPECT_EQ(ErrorListHead()->column, 7);
}

// Without arguments the text is not a format, so '%' sequences come out as written.
TEST_F(ErrorListTest, PercentInNameIsShownAsWritten) {
  SetErrorFileName("P.C", 1);
  RecordCompileError(1, 1, "undefined symbol 'a%sb%d%n'");
  RecordCompileWarning(1, 2, 1, "unused '%s'");
  EXPECT_EQ(Records(),
            (std::vector<std::string>{"P.C:1:E|P.C|undefined symbol 'a%sb%d%n'", "P.C:2:W|P.C|unused '%s'"}));
}

// Given a format, the recorders format once: an argument's '%' stays.
TEST_F(ErrorListTest, FormatsWithArgumentsOnce) {
  // MakeErrorRecord's text gets no "E|file|" prefix.
  SetErrorFileName("P.C", 1);
  RecordCompileError(1, 1, "undefined '%s' (%d)", "a%sb", 7);
  RecordCompileWarning(0, 2, 1, "unused '%s'", "x%d");
  MakeErrorRecord(kErrorKind, 3, 1, "raw %s", "100%");
  EXPECT_EQ(Records(), (std::vector<std::string>{"P.C:1:E|P.C|undefined 'a%sb' (7)", "P.C:2:W|P.C|unused 'x%d'",
                                                 "P.C:3:raw 100%"}));
}

TEST_F(ErrorListTest, PositionsAndTextAreClamped) {
  SetErrorFileName("A.C", 1);
  // Line -3 and column 0 are raised to 1, and the text is cut to kMaxErrorText. Column 300 is
  // kept, while 70000 becomes UINT16_MAX.
  MakeErrorRecord(kErrorKind, -3, 0, std::string(300, 'x'));
  MakeErrorRecord(kErrorKind, 5, 300, "y");
  MakeErrorRecord(kErrorKind, 6, 70000, "z");
  const sError *e = ErrorListHead();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->line, 1);
  EXPECT_EQ(e->column, 1);
  EXPECT_EQ(e->text, std::string(kMaxErrorText, 'x'));
  ASSERT_NE(e->next, nullptr);
  EXPECT_EQ(e->next->column, 300);
  ASSERT_NE(e->next->next, nullptr);
  EXPECT_EQ(e->next->next->column, UINT16_MAX);
}

TEST_F(ErrorListTest, HelpTextSplit) {
  // Only a doubled '\a' splits off help; a single one stays in the message, and without help the
  // help is kNoHelpText.
  struct Case {
    std::string text, message, help;
  } cases[] = {
      {"text\a\amore", "text", "more"},
      {"text\a\a", "text", kNoHelpText},
      {"plain", "plain", kNoHelpText},
      {"one\atwo", "one\atwo", kNoHelpText},
  };
  for (const Case &c : cases) {
    std::string message, help;
    SplitHelpText(c.text, message, &help);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(help, c.help);
  }
}

TEST_F(ErrorListTest, KindHoldsNegativeValues) {
  MakeErrorRecord(-2, 1, 1, "x");
  ASSERT_NE(ErrorListHead(), nullptr);
  EXPECT_EQ(ErrorListHead()->kind, -2);
}

TEST_F(ErrorListTest, ErrorLimitDropsAndRaisersThrowOverflow) {
  SetErrorFileName("A.C", 1);
  for (int i = 0; i < kMaxErrorRecords; ++i)
    ASSERT_EQ(RecordCompileError(i + 1, 1, "e"), 0);
  // Once the list is full, both recorders return 1 and drop the record, but the counts still rise:
  // errors reach kMaxErrorRecords + 1. A raiser then throws xCCErrOvflo.
  EXPECT_EQ(RecordCompileError(2000, 1, "dropped"), 1);
  EXPECT_EQ(RecordCompileWarning(1, 2000, 1, "dropped"), 1);
  EXPECT_EQ(ErrorRecordCount(), kMaxErrorRecords);
  EXPECT_EQ(CompileErrorCount(), kMaxErrorRecords + 1);
  EXPECT_EQ(CompileWarningCount(), 1u) << "found, though not listed";
  EXPECT_THROW(CompileErrorAtLine<408>(5, 1), xCCErrOvflo);
}

TEST_F(ErrorListTest, SuppressionDropsEverything) {
  // With suppression set, both recorders return 1 and the list stays empty.
  ErrorSuppression() = 1;
  EXPECT_EQ(RecordCompileError(1, 1, "e"), 1);
  EXPECT_EQ(RecordCompileWarning(0, 1, 1, "w"), 1);
  EXPECT_EQ(ErrorListHead(), nullptr);
}

// The list keeps warnings up to one past the limit; the compile's count is
// of every warning it found.
TEST_F(ErrorListTest, WarningLimitAndCounts) {
  // With both limits at 1, the five warnings alternate their first argument as 0,1,0,1,0. The list
  // keeps 3 of them, and CompileWarningCount counts all 5.
  SetWarningLimits(1, 1);
  for (int i = 0; i < 5; ++i)
    RecordCompileWarning(i % 2, i + 1, 1, "w");
  EXPECT_EQ(WarningCount(), 3);
  EXPECT_EQ(CompileWarningCount(), 5u);
  EXPECT_EQ(SeriousWarningCount(), 1);
  EXPECT_EQ(TrivialWarningCount(), 2);
  EXPECT_EQ(ErrorListStatus(), unsigned(kListHoldsRecords));
  RecordCompileError(1, 1, "e");
  EXPECT_EQ(ErrorListStatus(), unsigned(kListHoldsRecords | kListHoldsErrors));
  ClearErrorList();
  EXPECT_EQ(ErrorListStatus(), 0u);
}

TEST_F(ErrorListTest, WatchModeThrowsWithoutHelp) {
  // In watch mode an error is thrown as xWatch carrying the text without its help, and nothing is
  // listed.
  WatchCompileFlag() = true;
  SetErrorFileName("W.C", 1);
  try {
    RecordCompileError(1, 1, "bad\a\ahelp");
    FAIL();
  } catch (const xWatch &e) {
    EXPECT_EQ(e.FreeText(), "E|W.C|bad");
  }
  EXPECT_EQ(ErrorListHead(), nullptr);
}

TEST_F(ErrorListTest, FileNameRecordsOutliveClearUntilReleased) {
  // File records are chained and outlive ClearErrorList. InitCompilerTables with BiosCompileFlag
  // set leaves no current record.
  SetErrorFileName("A.C", 1);
  const ErrorFileRecord *a = CurrentErrorFileRecord();
  SetErrorFileName("B.LIB", 0);
  ClearErrorList();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "A.C");
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->next->name, "B.LIB");
  BiosCompileFlag() = true;
  InitCompilerTables();
  EXPECT_EQ(CurrentErrorFileRecord(), nullptr);
}

TEST_F(ErrorListTest, ShowMessageFHonoursQuietFlag) {
  // A quiet message is shown through boxAs, any other through lineAs. While output is disabled
  // nothing is shown, and the output is unset at the end so later tests do not reach `out`.
  RecordedMessages out;
  out.boxAs = [](const std::string &title, const std::string &text) { return title + "/" + text; };
  out.lineAs = [](const std::string &, const std::string &text) { return "wait/" + text; };
  SetMessageOutput(&out);
  ShowMessageF(true, "%d files", 3);
  DisableMessageOutput();
  ShowMessageF(false, "hidden");
  EnableMessageOutput();
  ShowMessageF(false, "line %s", "x");
  EXPECT_EQ(out.shown, (std::vector<std::string>{"[16]/3 files", "wait/line x"}));
  SetMessageOutput(nullptr);
}

} // namespace
} // namespace tsw::testing
