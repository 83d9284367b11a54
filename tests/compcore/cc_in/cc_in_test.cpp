/*
 * Checks the front end's input layer through FrontEndFixture. It covers the prologue lines added
 * to program and BIOS compiles, the folding of physical lines into logical ones, and the
 * per-character line and column maps. It also covers character classes with and without a
 * double-byte language, the diagnostic raisers, word and keyword matching, SkipToken, conditional
 * compilation and several table directives. Front2Rewind reads the input character by character to
 * check that a saved input state can be restored and that a compile can start at a given editor
 * position or from a table of lines. Most tests start the fixture on a program text and compare
 * the delivered texts, positions or reported messages.
 */
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/diagnostic_raisers.h"
#include "compcore/front_end_fixture.h"

#include "support/tempdir.h"

#include "foundation/xerr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsw::testing {
namespace {

class Front2Test : public FrontEndFixture {
protected:
  // Returns the full Delivered records so tests can inspect line and column maps as well as texts.
  std::vector<Delivered> Run(const std::string &program) {
    Start(program);
    return DeliverAll();
  }
};

// A program compile yields two empty lines and #use default.h before its source, even with
// DEFAULT.H gone from the index. A BIOS compile instead defines ROM and sets CC_VER from
// packedVersion, then gives one empty line. Each source ends with nullopt.
TEST_F(Front2Test, PrologueOfProgramAndBiosCompiles) {
  index.libraries.erase("DEFAULT.H");
  SetProgramSource("PROG.C", std::make_unique<MemoryLineStream>("x"));
  ResetLineSources({});
  EXPECT_EQ(GetNextSourceLine(), "");
  EXPECT_EQ(GetNextSourceLine(), "");
  EXPECT_EQ(GetNextSourceLine(), "#use default.h");
  EXPECT_EQ(GetNextSourceLine(), "x");
  EXPECT_EQ(GetNextSourceLine(), std::nullopt);

  PrologueSettings bios;
  bios.biosCompile = true;
  bios.packedVersion = 0x1234;
  SetProgramSource("BIOS.C", std::make_unique<MemoryLineStream>("y\n"));
  ResetLineSources(bios);
  EXPECT_EQ(GetNextSourceLine(), "#define ROM 1");
  EXPECT_EQ(GetNextSourceLine(), "#define CC_VER 0x1234");
  EXPECT_EQ(GetNextSourceLine(), "");
  EXPECT_EQ(GetNextSourceLine(), "y");
  EXPECT_EQ(GetNextSourceLine(), ""); // a final line feed leaves one empty line
  EXPECT_EQ(GetNextSourceLine(), std::nullopt);
}

struct LogicalCase {
  const char *input;
  const char *text;
};

// Each comment becomes one blank, and runs of blanks and tabs fold to one blank. Leading and
// trailing source blanks are dropped, yet a comment keeps its blank, so "name // rest" ends in
// two. Escaped quotes do not end literals. Backslash-newline joins lines even inside a literal,
// and an unterminated string stops at its line end.
TEST_F(Front2Test, PhysicalToLogicalLines) {
  const LogicalCase cases[] = {
      {"a  /* c */  b", "a  b"},
      {"name // rest", "name  "},
      {"x / y", "x / y"},
      {"   lead\tand   runs ", "lead and runs"},
      {"s = \"a\\\"b\";", "s = \"a\\\"b\";"},
      {"c = '\\'';", "c = '\\'';"},
      {"a /* spans\nlines */ b", "a  b"},
      {"join\\\ned", "joined"},
      {"\"lit\\\ncont\"", "\"litcont\""},
      {"\"open\n", "\"open"},
  };
  for (const LogicalCase &c : cases) {
    // Resets the front end so each input is read from a fresh start.
    Restart();
    auto all = Run(c.input);
    auto texts = Texts(all);
    ASSERT_EQ(texts.size(), 1u) << c.input;
    EXPECT_EQ(texts[0], c.text) << c.input;
  }
}

TEST_F(Front2Test, ColumnMapsFollowTheSource) {
  auto all = Run("  ab /* x */ c\\\n  de");
  const Delivered *line = nullptr;
  // Takes the last non-empty delivery, since empty deliveries can come before the text.
  for (const Delivered &d : all)
    if (!d.text.empty())
      line = &d;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text, "ab  c de");
  // 'a' at 1:3, the comment's space at the '*' (1:8), 'c' at 1:14, then
  // line 2's blank run folded to its first blank and 'd' at 2:3.
  EXPECT_EQ(line->lines, (std::vector<uint16_t>{1, 1, 1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(line->columns, (std::vector<uint16_t>{3, 4, 5, 7, 14, 1, 3, 4}));
}

// The language mode is set after Start and still governs delivery. The asm line loses only its
// semicolon comment, including the semicolon, while the line starting with "c" keeps its
// semicolons.
TEST_F(Front2Test, AssemblySemicolonComments) {
  Start("ld a,1 ; load\nc x = 1; y = 2;");
  SourceLanguageMode = kLangAsm;
  auto texts = Texts(DeliverAll());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "ld a,1 ");
  EXPECT_EQ(texts[1], "c x = 1; y = 2;");
}

// A language of double-byte characters that begin with 81h to 9Fh or E0h
// to FCh, which adds "$" and the bytes A1h to DFh to the letters.
constexpr LanguageCharacters kDoubleByteLanguage = {
    .leadByte = [](int byte) { return int((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)); },
    .extraLetter = [](int byte) { return int(byte == '$' || (byte >= 0xA1 && byte <= 0xDF)); },
};

// Without a language's own letters every byte above 127 is one; a
// language's lead bytes come first, and its hook alone decides the letters
// beyond ASCII. A reset brings the plain classes back.
TEST_F(Front2Test, CharacterClassesFollowTheLanguage) {
  // plain is the expected class under the default tables; withLanguage is the expected class after
  // kDoubleByteLanguage is installed.
  const struct {
    unsigned byte;
    uint32_t plain, withLanguage;
  } cases[] = {
      {'a', kClassLetter, kClassLetter},
      {0xE9, kClassLetter, kClassLeadByte},
      {0xB1, kClassLetter, kClassLetter},
      {0xA0, kClassLetter, 0},
      {'$', 0, kClassLetter},
      {1, kClassLetter, 0},
      {27, 0, 0},
      {0, 0, 0},
      {'7', kClassDigit, kClassDigit},
      {'_', kClassUnderscore, kClassUnderscore},
      {'\f', kClassBlank, kClassBlank},
      {'.', kClassPeriod, kClassPeriod},
      {'+', 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CharClasses[c.byte], c.plain) << c.byte;
  // Lead bytes win, so 0xE9 becomes kClassLeadByte. 0xA0 and byte 1 lose their letter class
  // because the hook rejects them, and '$' gains it.
  AssembleCompiler({.characters = kDoubleByteLanguage});
  for (const auto &c : cases)
    EXPECT_EQ(CharClasses[c.byte], c.withLanguage) << c.byte;
  // Restores the plain table, which the third loop checks against the same cases.
  ResetCompiler();
  for (const auto &c : cases)
    EXPECT_EQ(CharClasses[c.byte], c.plain) << c.byte;
}

// The second byte of a double-byte character is no backslash, quote, "*"
// or blank of the text around it: literals and comments end where they
// would without the character.
TEST_F(Front2Test, DoubleByteCharactersStayWhole) {
  const LogicalCase cases[] = {
      {"s = \"\x95\\\"; /* c */ t = 1;", "s = \"\x95\\\";  t = 1;"}, {"c = '\x83\\'; // x", "c = '\x83\\';  "},
      {"s = \"\\\x95\\\"; /* c */", "s = \"\\\x95\\\";  "},          {"a /* \x81*/ b */ c", "a  c"},
      {"x = \x95\\\"/* s */\";", "x = \x95\\\"/* s */\";"},          {"x\x81 ", "x\x81 "},
  };
  // Installs the language and rebuilds the class table directly rather than through
  // AssembleCompiler.
  SetLanguageCharacters(kDoubleByteLanguage);
  InitCharClasses();
  for (const LogicalCase &c : cases) {
    auto texts = Texts(Run(c.input));
    ASSERT_EQ(texts.size(), 1u) << c.input;
    EXPECT_EQ(texts[0], c.text) << c.input;
  }
  // A second byte at the line's end continues no line.
  EXPECT_EQ(Texts(Run("a = \x95\\\nb;")), (std::vector<std::string>{"a = \x95\\", "b;"}));
}

TEST_F(Front2Test, LongLineIsDeliveredWholeAndLaterLinesKeepTheirNumbers) {
  std::string longLine = "int " + std::string(240, 'a') + "_token_across_249 = 1;";
  // Pads with blanks to 300 bytes and ends with ';' so the line runs well past the identifier.
  longLine.resize(300, ' ');
  longLine.back() = ';';
  auto all = Run(longLine + "\nnext;\n");
  std::vector<Delivered> nonEmpty;
  for (const Delivered &d : all)
    if (!d.text.empty())
      nonEmpty.push_back(d);
  ASSERT_EQ(nonEmpty.size(), 2u);
  EXPECT_NE(nonEmpty[0].text.find(std::string(240, 'a') + "_token_across_249"), std::string::npos);
  EXPECT_EQ(nonEmpty[1].text, "next;");
  EXPECT_EQ(nonEmpty[1].lines[0], 2);
}

// #linenum 100 renumbers the line after it, and counting continues from 100; earlier lines keep
// their numbers.
TEST_F(Front2Test, LinenumNamesTheNextLine) {
  auto all = Run("a\n#linenum 100\nb\nc");
  std::vector<uint16_t> lines;
  for (const Delivered &d : all)
    if (!d.text.empty())
      lines.push_back(d.lines[0]);
  EXPECT_EQ(lines, (std::vector<uint16_t>{1, 100, 101}));
}

TEST_F(Front2Test, DiagnosticsCarryTheCursorPositionAndAreBounded) {
  InstallLogicalLine({"abc", {1, 1, 1}, {3, 4, 5}}, 1);
  reported.SetText(492, "%s");
  CompileError<492>(std::string(5000, 'x'));
  ASSERT_EQ(reported.Records().size(), 1u);
  EXPECT_EQ(reported.Records()[0].message, 492u);
  EXPECT_LT(reported.Records()[0].text.size(), kDiagnosticTextSize);
  EXPECT_EQ(reported.Records()[0].line, 1);
  EXPECT_EQ(reported.Records()[0].column, 4);
  EXPECT_TRUE(ErrorOccurred());
}

// A message chosen at run time reaches the error list only as a compile
// diagnostic, whose help F1 shows: a box's text does not compile there.
template <class Message>
concept RaisedAsError = requires(Message m) { CompileError(m); };
static_assert(RaisedAsError<PlainDiagnostic>);
static_assert(!RaisedAsError<PlainMessage>);

// FillUpTo(1) leaves room for one record: the first 408 is stored, the next throws xCCErrOvflo and
// records kMsgErrorLimit once. CompileErrorAt<463> throws on every call, but only the first report
// is kept. With serious off, one of the two warnings is recorded, with kind 0. throwAll turns both
// an error and a trivial warning into xWatch.
TEST_F(Front2Test, RaisersEndTheCompileWhereTheyMust) {
  // Room for one more record: the error after it ends the compile.
  ReportedDiagnostics::FillUpTo(1);
  CompileError<408>();
  EXPECT_THROW(CompileError<408>(), xCCErrOvflo);
  EXPECT_EQ(reported.Count(kMsgErrorLimit), 1);

  reported.Clear();
  EXPECT_THROW(CompileErrorAt<463>(7, 3), xCCErrOvflo);
  EXPECT_THROW(CompileErrorAt<463>(8, 1), xCCErrOvflo);
  ASSERT_EQ(reported.Records().size(), 1u); // only the first fatal report of a compile is kept
  EXPECT_EQ(reported.Records()[0].line, 7);

  reported.Clear();
  Diagnostics().serious = false;
  CompileWarningSerious<455>();
  CompileWarningTrivial<3008>();
  ASSERT_EQ(reported.Records().size(), 1u);
  EXPECT_EQ(reported.Records()[0].kind, 0);

  Diagnostics().throwAll = true;
  EXPECT_THROW(CompileError<408>(), xWatch);
  EXPECT_THROW(CompileWarningTrivial<3008>(), xWatch);
}

// A failed match leaves the cursor alone, and a match moves it past the word. Matching "integer"
// leaves the cursor on the blank, and Advance steps to the second word. "int" then matches because
// the quote after it ends the word, and the quote matches next.
TEST_F(Front2Test, MatchWordAtInputHonoursWordBoundaries) {
  InstallLogicalLine({"integer int'", std::vector<uint16_t>(12, 1), std::vector<uint16_t>(12, 1)}, 0);
  EXPECT_FALSE(MatchWordAtInput("int"));
  EXPECT_TRUE(MatchWordAtInput("integer"));
  Cursor().Advance();
  EXPECT_TRUE(MatchWordAtInput("int"));
  EXPECT_TRUE(MatchWordAtInput("'"));
}

TEST_F(Front2Test, MatchKeywordTracksBracketsOnlyOnAMatch) {
  // Static so the capture-free lambda passed as tracker can reach it.
  static std::string tracked;
  tracked.clear();
  SetBracketTracker([](char c, uint16_t, uint16_t) { tracked.push_back(c); });
  InstallLogicalLine({"(integer", std::vector<uint16_t>(8, 1), {1, 2, 3, 4, 5, 6, 7, 8}}, 0);
  // A failed match sends nothing to the tracker; a successful one passes every character of the
  // keyword.
  EXPECT_EQ(MatchKeyword("(int"), 0);
  EXPECT_EQ(tracked, "");
  EXPECT_EQ(MatchKeyword("(integer"), 1);
  EXPECT_EQ(tracked, "(integer");
  SetBracketTracker(nullptr);
}

// The compile loop steps over what it could not compile with SkipToken: a
// token that does not move the cursor would hold the loop on one place.
TEST_F(Front2Test, SkipTokenStepsOverOneToken) {
  struct Case {
    const char *line;
    size_t after;
  };
  // "name_1" is one six-character token and "+=" one of two. A leading blank counts as one step,
  // and an empty line leaves the cursor at 0.
  for (const Case &c : {Case{"name_1+x", 6}, Case{"+= x", 2}, Case{" x", 1}, Case{"", 0}}) {
    const size_t length = std::strlen(c.line);
    InstallLogicalLine({c.line, std::vector<uint16_t>(length, 1), std::vector<uint16_t>(length, 1)}, 0);
    SkipToken();
    EXPECT_EQ(Cursor().Index(), c.after) << '"' << c.line << '"';
  }
}

// ---- conditional compilation ----------------------------------------------

TEST_F(Front2Test, ConditionalGroupsNestAndChooseOneBranch) {
  // The nested group under #if 0 is skipped. The first true #elif gives D, and the later #elif and
  // #else are ignored. #ifdef of an undefined name takes its #else, and #if 0x10000 is treated as
  // false here.
  auto texts = Texts(Run("#if 0\nA\n#if 1\nB\n#else\nC\n#endif\n#elif 1\nD\n#elif 1\nE\n#else\nF\n#endif\n"
                         "#ifdef NOPE\nG\n#else\nH\n#endif\n#ifndef NOPE\nI\n#endif\n#if 0x10000\nJ\n#endif"));
  EXPECT_EQ(texts, (std::vector<std::string>{"D", "H", "I"}));
}

// #ifdef also asks the biosSymbol service. A nonzero value counts as defined and zero does not.
// PORTA is found through IOP_PORTA after its plain lookup returns 0.
TEST_F(Front2Test, IfdefFindsBiosSymbolsWithAndWithoutPrefix) {
  DirectiveServices services;
  services.biosSymbol = [](const std::string &name) -> uint32_t {
    if (name == "PLAIN")
      return 5;
    if (name == "ZERO")
      return 0;
    if (name == "IOP_PORTA")
      return 0x40;
    return 0;
  };
  SetDirectiveServices(services);
  auto texts = Texts(Run("#ifdef PLAIN\np\n#endif\n#ifdef ZERO\nz\n#endif\n#ifdef PORTA\na\n#endif\n"
                         "#define M 1\n#ifdef M\nm\n#endif"));
  EXPECT_EQ(texts, (std::vector<std::string>{"p", "a", "m"}));
}

TEST_F(Front2Test, UnclosedIfIsReportedAtItsLineAndDoesNotSwallowLaterFiles) {
  TempDir dir;
  std::string lib = dir.Write("LIB.LIB", "/* header */\nint libvar;\n");
  index.libraries["LIB.LIB"] = {{lib, 0, 100, 0}};
  auto texts = Texts(Run("#use lib.lib\nbefore;\n  #if 1\ninside;\n"));
  ASSERT_EQ(reported.Records().size(), 1u);
  EXPECT_EQ(reported.Records()[0].line, 3);
  EXPECT_EQ(reported.Records()[0].column, 3);
  EXPECT_EQ(ConditionDepth(), 0);

  // An unclosed group in a library's header ends there; the program goes on.
  reported.Clear();
  std::string lib2 = dir.Write("OPEN.LIB", "#ifdef NOTHING\nhidden;\n");
  index.libraries["OPEN.LIB"] = {{lib2, 0, 100, 0}};
  texts = Texts(Run("#use open.lib\nafter;\n"));
  EXPECT_EQ(texts, (std::vector<std::string>{"after;"}));
  ASSERT_EQ(reported.Records().size(), 1u);
  EXPECT_EQ(reported.Records()[0].line, 1);
}

// kMaxConditionDepth + 2 nested #if lines exceed the limit by two, yet only one 430 is reported.
// The #endif lines of the refused levels do not close outer groups, so the later #if 0 still hides
// its line.
TEST_F(Front2Test, RefusedNestingLevelsDoNotCloseOuterGroups) {
  std::string program;
  for (int i = 0; i < kMaxConditionDepth + 2; ++i)
    program += "#if 1\n";
  program += "deep\n";
  for (int i = 0; i < kMaxConditionDepth + 2; ++i)
    program += "#endif\n";
  program += "#if 0\nhidden\n#endif\nvisible\n";
  auto texts = Texts(Run(program));
  EXPECT_EQ(texts, (std::vector<std::string>{"deep", "visible"}));
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{430}));
}

// #KILL reads a comma list with blanks around the commas; the 40-character name produces no call
// while a, b and c do. #KILLALL switches the table off and #NOKILLALL on. #functnum 10 passes 9 to
// the counter.
TEST_F(Front2Test, BiosTableDirectivesAndFunctionCounter) {
  static std::vector<std::string> calls;
  calls.clear();
  DirectiveServices services;
  services.killBiosSymbol = [](const std::string &name) { calls.push_back("kill " + name); };
  services.enableBiosSymbols = [](bool on) { calls.push_back(on ? "on" : "off"); };
  services.setFunctionCounter = [](int32_t n) { calls.push_back("fn " + std::to_string(n)); };
  SetDirectiveServices(services);
  std::string longName(40, 'q');
  auto texts = Texts(Run("#KILL a , b," + longName + ",c\n#KILLALL\n#NOKILLALL\n#functnum 10\nx"));
  EXPECT_EQ(texts, (std::vector<std::string>{"x"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"kill a", "kill b", "kill c", "off", "on", "fn 9"}));
}

// #include reports 2128 and an unknown #use library reports 2002; the line after them is still
// delivered.
TEST_F(Front2Test, IncludeAndUnknownLibraryAreErrors) {
  auto texts = Texts(Run("#include \"x.h\"\n#use nothere.lib\nok"));
  EXPECT_EQ(texts, (std::vector<std::string>{"ok"}));
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{2128, 2002}));
}

// #nostep and #step are consumed without stopping macro substitution, and afterwards the defaults
// carry kAttrStep.
TEST_F(Front2Test, StepDirectivesReadOnLikeEveryOtherDirective) {
  auto texts = Texts(Run("#define V 7\n#nostep\nx = V;\n#step\ny = V;"));
  EXPECT_EQ(texts, (std::vector<std::string>{"x = 7;", "y = 7;"}));
  EXPECT_TRUE(Attributes().directiveDefaults & kAttrStep);
}

} // namespace
} // namespace tsw::testing

namespace tsw::testing {
namespace {

class Front2Rewind : public FrontEndFixture {
protected:
  // Collects characters up to and including the stop character, or until NextInputChar returns 0
  // at the end of input.
  std::string ReadUpTo(char stop) {
    std::string text;
    for (char c; (c = NextInputChar()) != 0;) {
      text.push_back(c);
      if (c == stop)
        break;
    }
    return text;
  }
};

// Serves a vector of editor lines, indexed from 0, to MakeProviderLineStream.
class Lines : public LineProvider {
public:
  uint32_t LineCount() const override { return uint32_t(lines.size()); }
  std::string GetLine(uint32_t i) const override { return lines[i]; }
  std::vector<std::string> lines;
};

TEST_F(Front2Rewind, RestoredStateReadsTheSameTextAtTheSamePositions) {
  SetProgramSource("PROG.C", std::make_unique<MemoryLineStream>("for (i = 0;\n  i < N;\n  ++i) x;\ny;\n"));
  ResetLineSources({});
  ReadNextLineAndRewind();
  ProcessDirective();
  SkipBlanksAcrossLines();
  EXPECT_EQ(ReadUpTo(';'), "for (i = 0;");
  InputState saved = MarkInput();
  EXPECT_EQ(ReadUpTo(';'), "i < N;");
  EXPECT_EQ(CurrentSourceLine(), 2);
  EXPECT_EQ(ReadUpTo(')'), "++i)");
  ASSERT_TRUE(RestoreInput(saved));
  EXPECT_EQ(ReadUpTo(';'), "i < N;");
  EXPECT_EQ(CurrentSourceLine(), 2);
  EXPECT_EQ(ReadUpTo(')'), "++i)");
  EXPECT_EQ(CurrentSourceLine(), 3);
  EXPECT_EQ(ReadUpTo(';'), " x;");
  EXPECT_EQ(ReadUpTo(';'), "y;");
  EXPECT_EQ(CurrentSourceLine(), 4);
}

TEST_F(Front2Rewind, WatchCompileStartsAtTheGivenPositionOfTheEditorText) {
  Lines editor;
  editor.lines = {"int a;", "x = foo(1) + 2;", "int b;"};
  SetProgramSource("EDIT.C", MakeProviderLineStream(editor));
  // Column 5 of "x = foo(1) + 2;" is the 'f', so the cursor line starts at "foo" and the source
  // column reads 5.
  ResetLineSourcesAt(2, 5);
  ReadNextLineAndRewind();
  ProcessDirective();
  EXPECT_STREQ(Cursor().Line(), "foo(1) + 2;");
  EXPECT_EQ(CurrentSourceLine(), 2);
  EXPECT_EQ(CurrentSourceColumn(), 5);
  ReadNextLineAndRewind();
  EXPECT_STREQ(Cursor().Line(), "int b;");
  EXPECT_EQ(CurrentSourceLine(), 3);
}

TEST_F(Front2Rewind, LineTableSource) {
  SetProgramSource("EDIT.C", std::make_unique<MemoryLineStream>(""));
  ResetLineSourcesAt(1, 1);
  // The table replaces the program's input; its lines come in order and then nullopt, and an empty
  // table ends at once.
  BeginLineTableSource({"a;", "b;"});
  EXPECT_EQ(GetNextSourceLine(), "a;");
  EXPECT_EQ(GetNextSourceLine(), "b;");
  EXPECT_EQ(GetNextSourceLine(), std::nullopt);
  BeginLineTableSource({});
  EXPECT_EQ(GetNextSourceLine(), std::nullopt);
}

} // namespace
} // namespace tsw::testing
