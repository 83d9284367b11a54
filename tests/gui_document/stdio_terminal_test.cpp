/*
 * Tests drive a cTextStdio terminal by writing bytes to it, then read back its trimmed screen
 * rows, caret, chosen cell colours, self-answered keys and bell count. A table of output cases
 * feeds one loop, and each case builds a fresh terminal from its own settings, so no state carries
 * over between cases. Separate tests cover sequences split across several Write calls, the display
 * caret and repaint events, own colours changed mid-stream, the bounded key queue, arrow encodings
 * chosen by the settings, and half duplex echo as the program takes keys.
 */
#include "gui/document/stdio_terminal.h"

#include <string>
#include <utility>
#include <vector>

#include "model_fixture.h"

namespace tsw::gui::testing {
namespace {

// Zero-based last row and last column, used for carets and colour checks at the screen's far
// edges; the wrap cases (85 characters give 80 plus 5) show that kWidth is 80, so kLastColumn is
// 79.
constexpr int32_t kLastRow = cTextStdio::kRows - 1;
constexpr int32_t kLastColumn = cTextStdio::kWidth - 1;
// Expected colour pairs read as {foreground, background}, so {kBlack, kWhite} is a cell in the
// pane's own colours.
constexpr uint32_t kWhite = cTextStdio::kOwnBackground, kBlack = cTextStdio::kOwnForeground;
// Bright colours sit 8 entries above their base colour in this palette: bold with 31 expects
// Dos(9), plain 31 expects Dos(1).
constexpr uint32_t Dos(size_t index) { return kDosPalette[index]; }

// The screen's rows without trailing blanks, up to the last that is not
// blank.
std::vector<std::string> Screen(cTextStdio &terminal) {
  std::vector<std::string> rows;
  for (int32_t row = 0; row < cTextStdio::kRows; ++row) {
    std::string text = terminal.GetLine(row);
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased instead of the call throwing.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  // Only empty rows at the bottom are dropped; empty rows between text rows stay, which is why
  // expected screens list them as "".
  while (!rows.empty() && rows.back().empty())
    rows.pop_back();
  return rows;
}

// For example, BlankRowsThen(kLastRow, "end") expects kLastRow empty rows with "end" on the very
// last row.
std::vector<std::string> BlankRowsThen(size_t blanks, std::string last) {
  std::vector<std::string> rows(blanks);
  rows.push_back(std::move(last));
  return rows;
}

// Each settings helper changes one field and leaves every other field as a default-constructed
// TerminalSettings has it.
TerminalSettings WithDosColors() {
  TerminalSettings settings;
  settings.dosColors = true;
  return settings;
}
TerminalSettings WithCursor(uint8_t cursor) {
  TerminalSettings settings;
  settings.cursor = cursor;
  return settings;
}
TerminalSettings WithoutAnsiEscapes() {
  TerminalSettings settings;
  settings.ansiEscapes = false;
  return settings;
}

// One output case: the bytes written, the expected trimmed screen, and the caret. It also holds
// spot checks of cell colours, the settings, what the terminal queued as keys on its own, and the
// bell count. The defaults let most cases give only the first four fields.
struct OutputCase {
  const char *name;
  std::string output;
  std::vector<std::string> screen;
  TextPos caret;
  std::vector<std::pair<TextPos, CellColors>> colors = {};
  TerminalSettings settings = {};
  std::string keys = {}; // what the terminal itself answered into the key queue
  int bells = 0;
};

// kCsi is the prefix of every control sequence below, while kEsc on its own starts the terminal's
// own escapes such as ESC =, ESC t, ESC T and ESC G.
const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";

// The expected results assume 80 columns and kRows rows. The double-byte cases rely on 0x81 being
// a lead byte, which the loop test sets in its rules.
const OutputCase kOutputCases[] = {
    // Control characters.
    {"carriage return goes back over the row", "AB\rC", {"CB"}, MakePos(0, 1)},
    {"line feed alone also returns the carriage", "A\nB", {"A", "B"}, MakePos(1, 1)},
    {"CR LF is one new line", "A\r\nB", {"A", "B"}, MakePos(1, 1)},
    {"backspace steps back to be overwritten", "ab\bc", {"ac"}, MakePos(0, 2)},
    {"backspace stops at the row start", "\b\bx", {"x"}, MakePos(0, 1)},
    {"tab fills blanks to the next multiple of 8", "a\tb\tc", {"a       b       c"}, MakePos(0, 17)},
    {"tab at a stop goes a whole stop on", "12345678\tx", {"12345678        x"}, MakePos(0, 17)},
    {"tab near the row end wraps to the next row",
     std::string(78, '.') + "\tx",
     {std::string(78, '.'), "x"},
     MakePos(1, 1)},
    {"bell sounds and writes nothing", "a\ab", {"ab"}, MakePos(0, 2), {}, {}, {}, 1},
    {"NUL stands as a blank, not as the row's end", std::string("a\0b", 3), {"a b"}, MakePos(0, 3)},
    // Rows and the ring.
    {"a full row wraps to the next", std::string(85, 'w'), {std::string(80, 'w'), std::string(5, 'w')}, MakePos(1, 5)},
    {"with wrap off each character past column 79 overwrites it",
     kCsi + "07l" + std::string(79, 'a') + "bcdefgh",
     {std::string(79, 'a') + "h"},
     MakePos(0, kLastColumn)},
    {"=7h turns wrap back on",
     kCsi + "07l" + kCsi + "=7h" + std::string(81, 'v'),
     {std::string(80, 'v'), "v"},
     MakePos(1, 1)},
    {"=7l does not turn wrap off", kCsi + "=7l" + std::string(81, 'v'), {std::string(80, 'v'), "v"}, MakePos(1, 1)},
    {"a line feed on the last row drops the oldest row", "top\n" + std::string(size_t(kLastRow), '\n') + "end",
     BlankRowsThen(size_t(kLastRow), "end"), MakePos(kLastRow, 3)},
    {"a row keeps its colours as it scrolls up",
     "\n" + kCsi + "31mr" + kCsi + "0m" + std::string(size_t(kLastRow), '\n'),
     {"r"},
     MakePos(kLastRow, 0),
     {{MakePos(0, 0), {Dos(1), kWhite}}, {MakePos(0, 1), {kBlack, kWhite}}}},
    {"the new bottom row takes the current colours",
     kCsi + "44m" + std::string(size_t(kLastRow) + 1, '\n'),
     {},
     MakePos(kLastRow, 0),
     {{MakePos(kLastRow, 40), {kBlack, Dos(4)}}, {MakePos(kLastRow - 1, 40), {kBlack, kWhite}}}},
    {"moving far below the screen scrolls one row", "top" + kCsi + "500B", {}, MakePos(kLastRow, 3)},
    // Double-byte characters.
    {"a double-byte character takes two columns", "\x81\x40z", {"\x81\x40z"}, MakePos(0, 3)},
    {"a double-byte character without room in the row is dropped",
     std::string(79, '.') + "\x81\x40",
     {std::string(79, '.')},
     MakePos(0, kLastColumn)},
    // Escapes of their own.
    {"ESC = places column then row, counted from a blank", kEsc + "=\x25\x22x", {"", "", "     x"}, MakePos(2, 6)},
    {"ESC t clears and homes", "abc\ndef" + kEsc + "tz", {"z"}, MakePos(0, 1)},
    {"ESC T clears to the row end", "abcdef\nxyz" + kCsi + "A" + kEsc + "T", {"abc", "xyz"}, MakePos(0, 3)},
    {"ESC G sets the bright bit for the colours that follow",
     kEsc + "G1" + kCsi + "31mr" + kEsc + "G0" + kCsi + "31md",
     {"rd"},
     MakePos(0, 2),
     {{MakePos(0, 0), {Dos(9), kWhite}}, {MakePos(0, 1), {Dos(1), kWhite}}}},
    {"an unknown escape is dropped", kEsc + "qx", {"x"}, MakePos(0, 1)},
    // Control sequences.
    {"moves by their count",
     kCsi + "5B" + kCsi + "3Cx" + kCsi + "2Ay" + kCsi + "10Dz",
     {"", "", "", "z   y", "", "   x"},
     MakePos(3, 1)},
    {"moves without a count go one", kCsi + "B" + kCsi + "Cx", {"", " x"}, MakePos(1, 2)},
    {"moves stop at the top and the left", "ab" + kCsi + "9A" + kCsi + "9Dc", {"cb"}, MakePos(0, 1)},
    {"H without numbers keeps the caret", "ab" + kCsi + "Hc", {"abc"}, MakePos(0, 3)},
    {"H goes to row and column counted from 1", kCsi + "3;5Hx", {"", "", "    x"}, MakePos(2, 5)},
    {"H with only a column keeps the row", "\nab" + kCsi + ";1Hc", {"", "cb"}, MakePos(1, 1)},
    {"2J clears and homes", "abc\ndef" + kCsi + "2Jz", {"z"}, MakePos(0, 1)},
    {"J without the 2 does nothing", "abc" + kCsi + "Jd", {"abcd"}, MakePos(0, 4)},
    {"K clears to the row end", "abcdef" + kCsi + "3D" + kCsi + "K", {"abc"}, MakePos(0, 3)},
    {"K with a number does nothing", "abcdef" + kCsi + "3D" + kCsi + "1K", {"abcdef"}, MakePos(0, 3)},
    {"s and u save and restore the caret", "ab" + kCsi + "s\ncd" + kCsi + "ue", {"abe", "cd"}, MakePos(0, 3)},
    {"6n answers the caret counted from 1", "ab\nc" + kCsi + "6n", {"ab", "c"}, MakePos(1, 1), {}, {}, "\x1b[2;2R\r"},
    {"an unknown final byte is dropped", kCsi + "5zx", {"x"}, MakePos(0, 1)},
    {"a digit past 29 parameters is the final byte", kCsi + std::string(30, '1') + "q", {"q"}, MakePos(0, 1)},
    {"without ANSI escapes ESC [ is no sequence", kCsi + "2Jhi", {"2Jhi"}, MakePos(0, 4), {}, WithoutAnsiEscapes()},
    // Colours.
    {"the pane's own colours until told otherwise",
     "a",
     {"a"},
     MakePos(0, 1),
     {{MakePos(0, 0), {kBlack, kWhite}}, {MakePos(5, 5), {kBlack, kWhite}}}},
    {"DOS colours start grey on black everywhere",
     "a",
     {"a"},
     MakePos(0, 1),
     {{MakePos(0, 0), {Dos(7), Dos(0)}}, {MakePos(kLastRow, kLastColumn), {Dos(7), Dos(0)}}},
     WithDosColors()},
    {"1;31 is bright red with DOS colours",
     kCsi + "1;31mr",
     {"r"},
     MakePos(0, 1),
     {{MakePos(0, 0), {Dos(9), Dos(0)}}},
     WithDosColors()},
    {"foreground and background from the palette",
     kCsi + "32;45mg" + kCsi + "mn",
     {"gn"},
     MakePos(0, 2),
     {{MakePos(0, 0), {Dos(2), Dos(5)}}, {MakePos(0, 1), {kBlack, kWhite}}}},
    {"reverse swaps the pane's own colours", kCsi + "7mr", {"r"}, MakePos(0, 1), {{MakePos(0, 0), {kWhite, kBlack}}}},
    {"reverse with DOS colours is black on grey, on white when bright",
     kCsi + "7ma" + kCsi + "1;7mb",
     {"ab"},
     MakePos(0, 2),
     {{MakePos(0, 0), {Dos(0), Dos(7)}}, {MakePos(0, 1), {Dos(0), Dos(15)}}},
     WithDosColors()},
    {"concealed text takes the background colour",
     kCsi + "8mh",
     {"h"},
     MakePos(0, 1),
     {{MakePos(0, 0), {kWhite, kWhite}}}},
    {"unknown renditions change nothing",
     kCsi + "4;38;50mu",
     {"u"},
     MakePos(0, 1),
     {{MakePos(0, 0), {kBlack, kWhite}}}},
    {"a clear takes the current colours",
     kCsi + "41m" + kCsi + "2J",
     {},
     MakePos(0, 0),
     {{MakePos(0, 0), {kBlack, Dos(1)}}, {MakePos(kLastRow, kLastColumn), {kBlack, Dos(1)}}}},
    {"a cleared row end takes the current colours",
     "abcd" + kCsi + "2D" + kCsi + "42m" + kCsi + "K",
     {"ab"},
     MakePos(0, 2),
     {{MakePos(0, 1), {kBlack, kWhite}}, {MakePos(0, 2), {kBlack, Dos(2)}}}},
    {"tab blanks are coloured", kCsi + "46m\t", {}, MakePos(0, 8), {{MakePos(0, 7), {kBlack, Dos(6)}}}},
    // The cursor character.
    {"the cursor character stands at the caret", "ab", {"ab_"}, MakePos(0, 2), {}, WithCursor('_')},
    {"the text under the cursor comes back when it moves", "ab\r", {"_b"}, MakePos(0, 0), {}, WithCursor('_')},
    {"text written over the cursor stays when it moves on", "ab\bc", {"ac_"}, MakePos(0, 2), {}, WithCursor('_')},
    {"a clear keeps the cursor at the caret", "abc" + kEsc + "T", {"abc_"}, MakePos(0, 3), {}, WithCursor('_')},
};

// Each case gets a new terminal, so carets, colours and queued keys never leak from one case into
// the next; SCOPED_TRACE names the failing case.
TEST(StdioTerminal, OutputGivesScreenCaretAndColours) {
  FakeCharRules rules;
  // With 0x81 as a lead byte, "\x81\x40" is one character two columns wide, and it is dropped when
  // only column 79 is left.
  rules.leadBytes = {0x81};
  for (const OutputCase &c : kOutputCases) {
    SCOPED_TRACE(c.name);
    cTextStdio terminal(rules, c.settings);
    int bells = 0;
    // Counts bell callbacks; the single \a in the bell case must give exactly one, and every other
    // case none.
    terminal.SetBell([&] { ++bells; });
    terminal.Write(c.output);
    EXPECT_EQ(Screen(terminal), c.screen);
    EXPECT_EQ(terminal.Caret(), c.caret);
    for (const auto &[cell, colors] : c.colors) {
      SCOPED_TRACE("cell " + std::to_string(PosLine(cell)) + "," + std::to_string(PosColumn(cell)));
      EXPECT_EQ(terminal.ColorsAt(cell), colors);
    }
    std::string keys;
    while (std::optional<uint8_t> key = terminal.TakeKey())
      keys += char(*key);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(bells, c.bells);
  }
}

// The blocks cut sequences at every point: between ESC and '[', inside the parameters, before a
// trail byte, and between ESC = and its two position bytes. The parser must carry its state across
// calls. ESC[3;2H moves to row 2, column 1, so "b" and the double-byte character land there. ESC =
// with \x21 \x20 then moves to column 1, row 0, so "c" follows "a" and the caret ends at (0,2).
TEST(StdioTerminal, SequencesSplitAcrossBlocksCarryOn) {
  FakeCharRules rules;
  rules.leadBytes = {0x81};
  cTextStdio terminal(rules, {});
  for (const std::string block : {"a\x1b", "[", "3", ";2H", "b\x81", "\x40", "\x1b=", "\x21", "\x20", "c"})
    terminal.Write(block);
  EXPECT_EQ(Screen(terminal), (std::vector<std::string>{"ac", "", " b\x81\x40"}));
  EXPECT_EQ(terminal.Caret(), MakePos(0, 2));
}

TEST(StdioTerminal, TheDisplayCaretFollowsTheOutput) {
  FakeCharRules rules;
  RecordingDisplayEvents events;
  cTextStdio terminal(rules, {});
  terminal.SetEvents(&events);
  terminal.Write("ab\ncd");
  EXPECT_EQ(terminal.GetCursor(), MakePos(1, 2));
  EXPECT_FALSE(events.repaints.empty());
}

// SetOwnColors affects only cells written after it: "a" keeps kBlack on kWhite, while "b" gets the
// new pair.
TEST(StdioTerminal, OwnColoursReachTheTextWrittenAfterThem) {
  FakeCharRules rules;
  cTextStdio terminal(rules, {});
  terminal.Write("a");
  terminal.SetOwnColors(0x123456, 0x654321);
  terminal.Write("b");
  EXPECT_EQ(terminal.ColorsAt(MakePos(0, 0)), (CellColors{kBlack, kWhite}));
  EXPECT_EQ(terminal.ColorsAt(MakePos(0, 1)), (CellColors{0x123456, 0x654321}));
}

// 100 keys overfill a queue of kKeyQueueSize, and QueueKey returns false once the queue is full.
// Taking two keys frees two slots, so only the first two bytes of the 6n answer, ESC and '[', get
// in, and '[' is the last key taken.
TEST(StdioTerminal, KeysWaitInABoundedQueue) {
  FakeCharRules rules;
  cTextStdio terminal(rules, {});
  for (int i = 0; i < 100; ++i)
    terminal.QueueKey(uint8_t('0' + i % 10));
  EXPECT_EQ(terminal.QueuedKeys(), cTextStdio::kKeyQueueSize);
  EXPECT_FALSE(terminal.QueueKey('x'));
  EXPECT_EQ(terminal.TakeKey(), '0');
  EXPECT_EQ(terminal.TakeKey(), '1');
  // Only as much of an answer as fits goes in.
  terminal.Write("\x1b[6n");
  EXPECT_EQ(terminal.QueuedKeys(), cTextStdio::kKeyQueueSize);
  std::string last;
  while (std::optional<uint8_t> key = terminal.TakeKey())
    last = std::string(1, char(*key));
  EXPECT_EQ(last, "[");
  EXPECT_EQ(Screen(terminal), std::vector<std::string>{}) << "nothing was echoed without half duplex";
}

// Each arrow's whole answer is drained right after queueing it. The ANSI form wins when both flags
// are set, the DOS form is a NUL followed by one more byte, and with neither flag a single byte is
// sent.
TEST(StdioTerminal, ArrowsInTheFormTheSettingsChoose) {
  struct Case {
    const char *name;
    bool ansi, dos;
    std::string up, down, right, left;
  };
  const Case cases[] = {
      {"ANSI", true, false, "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"},
      {"ANSI before DOS", true, true, "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"},
      {"DOS", false, true, std::string("\0H", 2), std::string("\0P", 2), std::string("\0M", 2), std::string("\0K", 2)},
      {"plain", false, false, "\xC8", "\xD0", "\xCD", "\xCB"},
  };
  FakeCharRules rules;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSettings settings;
    settings.ansiArrows = c.ansi;
    settings.dosArrows = c.dos;
    cTextStdio terminal(rules, settings);
    const std::pair<Arrow, std::string> arrows[] = {
        {Arrow::Up, c.up}, {Arrow::Down, c.down}, {Arrow::Right, c.right}, {Arrow::Left, c.left}};
    for (const auto &[arrow, sent] : arrows) {
      terminal.QueueArrow(arrow);
      std::string keys;
      while (std::optional<uint8_t> key = terminal.TakeKey())
        keys += char(*key);
      EXPECT_EQ(keys, sent);
    }
  }
}

// With half duplex a key is echoed only when TakeKey hands it to the program, not when it is
// queued. The three takes echo "hi" after the prompt, and the carriage return brings the caret
// back to column 0.
TEST(StdioTerminal, HalfDuplexShowsEachKeyAsTheProgramTakesIt) {
  FakeCharRules rules;
  TerminalSettings settings;
  settings.halfDuplex = true;
  cTextStdio terminal(rules, settings);
  terminal.Write("> ");
  for (uint8_t key : {'h', 'i', '\r'})
    terminal.QueueKey(key);
  // Screen trims the prompt's trailing blank, so "> " reads as ">".
  EXPECT_EQ(Screen(terminal), std::vector<std::string>{">"}) << "a queued key is not shown yet";
  while (terminal.TakeKey()) {
  }
  EXPECT_EQ(Screen(terminal), std::vector<std::string>{"> hi"});
  EXPECT_EQ(terminal.Caret(), MakePos(0, 0));
}

} // namespace
} // namespace tsw::gui::testing
