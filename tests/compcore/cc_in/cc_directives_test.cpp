#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_go/cc_go.h"
#include "compcore/front_end_fixture.h"

#include "foundation/xerr.h"

#include <gtest/gtest.h>

namespace tsw::testing {
namespace {

using Log = std::vector<std::string>;

class Front2Directives : public FrontEndFixture {
protected:
  // The base SetUp runs first so the front end exists before the fakes are attached. link.log is
  // set before the targets are registered, so every fake writes into the same sequence. The option
  // flag starts at 1, and the CompileProgram cases read it back afterwards.
  void SetUp() override {
    FrontEndFixture::SetUp();
    link.log = &log;
    SetCodeGenerator(&codegen);
    SetDirectiveTargets(&shell, &link);
    DirectiveServices services;
    services.enableBiosSymbols = [this](bool on) { log.push_back(on ? "bios table on" : "bios table off"); };
    SetDirectiveServices(services);
    SetCompileOptionFlag(1);
  }
  // Starts the front end on the program text, delivers every logical line and keeps only their
  // texts. Directives are consumed, so a test of one directive expects just the trailing "x".
  std::vector<std::string> Run(const std::string &program) {
    Start(program);
    return Texts(DeliverAll());
  }

  // Declared before codegen and shell so that it is constructed before they take its reference or
  // address.
  Log log;
  FakeCodeGen codegen{log};
  FakeDirectiveShell shell{&log};
  FakeLink link;
};

// ---- segment chains -------------------------------------------------------

struct ChainCase {
  const char *name;
  const char *program;
  // biosCompile and biosFirst are written into the fixture's global flags, and programLoaded into
  // the shell, before each run.
  bool biosCompile;
  bool biosFirst;
  bool programLoaded;
  std::vector<unsigned> messages;
  Log calls;
};

// A BIOS compile with no loaded program still emits the chain call but also reports 2029. A loaded
// program, or a BIOS compiled first, removes that report. Each directive without a chain name
// reports 2030, #funcchain without a function reports 2048, and neither emits a call.
TEST_F(Front2Directives, ChainDirectivesAndTheirErrors) {
  const ChainCase cases[] = {
      {"program compile", "#makechain ch\n#funcchain ch fn\nx", false, false, false, {}, {"chain ch", "chain ch fn"}},
      {"names missing", "#makechain\n#funcchain\n#funcchain ch\nx", false, false, false, {2030, 2030, 2048}, {}},
      {"BIOS without a loaded program", "#funcchain ch fn\nx", true, false, false, {2029}, {"chain ch fn"}},
      {"BIOS with a loaded program", "#funcchain ch fn\nx", true, false, true, {}, {"chain ch fn"}},
      {"BIOS compiled before the program", "#funcchain ch fn\nx", true, true, false, {}, {"chain ch fn"}},
  };
  for (const ChainCase &c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    reported.Clear();
    // These flags persist across loop iterations, so every case sets all three rather than
    // inheriting the previous case's values.
    BiosCompileFlag() = c.biosCompile;
    BiosFirstFlag() = c.biosFirst;
    shell.loaded = c.programLoaded;
    EXPECT_EQ(Run(c.program), (std::vector<std::string>{"x"}));
    EXPECT_EQ(reported.Messages(), c.messages);
    EXPECT_EQ(log, c.calls);
  }
}

// ---- #corg and #dorg --------------------------------------------------------

struct CorgCase {
  const char *program;
  Log calls;
};

// #corg expands its segment and address and logs them as two hex digits and four lower-case hex
// digits, e.g. 3 and 0xE100 give 03:e100. Each use also reports 2110.
TEST_F(Front2Directives, CorgMovesCode) {
  const CorgCase cases[] = {
      {"#define SEG 3\n#corg SEG 0x4000\nx", {"code 03:4000"}},
      {"#corg 3 0xE100\nx", {"code 03:e100"}},
  };
  for (const CorgCase &c : cases) {
    SCOPED_TRACE(c.program);
    log.clear();
    reported.Clear();
    EXPECT_EQ(Run(c.program), (std::vector<std::string>{"x"}));
    EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{2110}));
    EXPECT_EQ(log, c.calls);
  }
}

// TOP expands to 0x9000, so the data origin logs as 00:9000, and message 2109 is reported.
TEST_F(Front2Directives, DorgSetsTheDataAddress) {
  EXPECT_EQ(Run("#define TOP 0x9000\n#dorg 0 TOP\nx"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{2109}));
  EXPECT_EQ(log, (Log{"data 00:9000"}));
}

// ---- origin directives ----------------------------------------------------

TEST_F(Front2Directives, OriginDirectivesAreOrdinaryLinesOnTheZ180) {
  // Before the target is Corvid, origin words are not directives: the lines pass through with
  // macros expanded (NAME becomes rootcode), and nothing is logged.
  EXPECT_EQ(Run("#define NAME rootcode\n#rcodorg NAME 0 0x100 0x1000\n#wvarorg w 0 0xC000 0x100"),
            (std::vector<std::string>{"#rcodorg rootcode 0 0x100 0x1000", "#wvarorg w 0 0xC000 0x100"}));
  EXPECT_TRUE(log.empty());
}

struct OriginCase {
  const char *word;
  Log calls;
};

// On Corvid each origin word first flushes its own cache and then passes a kind number, the name
// and the cache tag; rvar and wvar share kind 4.
TEST_F(Front2Directives, EachCorvidOriginFlushesItsCacheAndPassesItsKind) {
  const OriginCase cases[] = {
      {"#rcodorg", {"flush rcod", "origin 1 org rcod"}}, {"#xcodorg", {"flush xcod", "origin 2 org xcod"}},
      {"#wcodorg", {"flush wcod", "origin 3 org wcod"}}, {"#rconorg", {"flush rcon", "origin 7 org rcon"}},
      {"#rvarorg", {"flush rvar", "origin 4 org rvar"}}, {"#wvarorg", {"flush wvar", "origin 4 org wvar"}},
  };
  for (const OriginCase &c : cases) {
    SCOPED_TRACE(c.word);
    log.clear();
    // Caches are reset per case so an origin left by the previous word cannot affect this one.
    codegen.caches = {};
    codegen.cpu = tsw::TargetCpu::Corvid;
    EXPECT_EQ(Run(std::string(c.word) + " org 2 0xC100 0x100\nx"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(log, c.calls);
  }
  EXPECT_TRUE(reported.Empty());
}

TEST_F(Front2Directives, PragmaCorvidMakesOriginDirectivesKnown) {
  EXPECT_EQ(Run("#pragma Corvid\n#wcodorg w 0 0x100 0x10\nx"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(log, (Log{"flush wcod", "origin 3 w wcod"}));
}

struct XmemRoundingCase {
  const char *name;
  ADDR24 origin;
  bool hadOrigin;
  bool biosCode;
  // Either kAttrPointerCheck or 0, installed into directiveDefaults before the directive is
  // delivered.
  uint32_t defaults;
  bool ideBiosFlag;
  ADDR24 expected; // where the cache emits afterwards
};

// Rounding applies only when all four conditions hold: first xmem origin, BIOS code, pointer
// checking in the defaults and the IDE BIOS flag. The origin is raised to a 256-byte multiple and
// then one page further. Both 0xE123 and 0xE200 give 0xE300, and 0xEF80 ends up at 0x73:0xE100 in
// the next segment. If any condition is missing, the given address is kept.
TEST_F(Front2Directives, FirstXmemOriginOfTheBiosStartsOnTheSecondFreshPage) {
  const uint32_t check = kAttrPointerCheck;
  const XmemRoundingCase cases[] = {
      {"not a multiple of 256", MakeAddr24(0x72, 0xE123), false, true, check, true, MakeAddr24(0x72, 0xE300)},
      {"already a multiple", MakeAddr24(0x72, 0xE200), false, true, check, true, MakeAddr24(0x72, 0xE300)},
      {"across a page", MakeAddr24(0x72, 0xEF80), false, true, check, true, MakeAddr24(0x73, 0xE100)},
      {"second origin", MakeAddr24(0x72, 0xE123), true, true, check, true, MakeAddr24(0x72, 0xE123)},
      {"program code", MakeAddr24(0x72, 0xE123), false, false, check, true, MakeAddr24(0x72, 0xE123)},
      {"no pointer checking", MakeAddr24(0x72, 0xE123), false, true, 0, true, MakeAddr24(0x72, 0xE123)},
      {"no IDE BIOS flag", MakeAddr24(0x72, 0xE123), false, true, check, false, MakeAddr24(0x72, 0xE123)},
  };
  for (const XmemRoundingCase &c : cases) {
    SCOPED_TRACE(c.name);
    codegen.caches = {};
    codegen.caches[size_t(OriginCache::kXmemCode)].hasOrigin = c.hadOrigin;
    codegen.cpu = tsw::TargetCpu::Corvid;
    codegen.biosCode = c.biosCode;
    shell.ideBiosFlag = c.ideBiosFlag;
    Start(plat::FormatText("#xcodorg x %d %d 0x1000\nx", int(c.origin.segment), int(c.origin.logical)));
    // Set between Start and delivery so the directive reads this value.
    Attributes().directiveDefaults = c.defaults;
    EXPECT_EQ(Texts(DeliverAll()), (std::vector<std::string>{"x"}));
    EXPECT_EQ(AddressText(codegen.CacheAddress(OriginCache::kXmemCode)), AddressText(c.expected));
  }
}

// ---- #pragma CompileBIOS and CompileProgram -------------------------------

TEST_F(Front2Directives, CompileBiosSwitchesToBiosCode) {
  EXPECT_EQ(Run("#pragma CompileBIOS Corvid\nx"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(log, (Log{"end program code", "begin bios code"}));
  EXPECT_EQ(codegen.cpu, tsw::TargetCpu::Corvid);
}

// Call sequences that CompileProgram can log, combined per case by Join; the program start is a
// jump followed by flushes of all five origin caches.
const Log kProgramStart = {"jump c3", "flush rcod", "flush xcod", "flush wcod", "flush rvar", "flush rcon"};
// A vetoing link drops only the leading write; the delay, connect, load and board query still
// follow.
const Log kBoardStart = {"write 1 @16385 = 1", "delay 400", "connect", "loaded", "board type"};
const Log kBoardStartVetoed = {"delay 400", "connect", "loaded", "board type"};
const Log kWithoutBoard = {"bios symbols", "loaded"};
const Log kFinish = {"bios table on"};

// Concatenates the parts in order, so a case's expected log reads as its phases.
Log Join(std::initializer_list<Log> parts) {
  Log all;
  for (const Log &p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct CompileProgramCase {
  const char *name;
  bool withoutBoard;
  bool vetoed;
  bool biosFirst;
  uint16_t errorsBefore;
  Log calls;
  uint8_t optionFlagAfter;
};

// Within a BIOS compile every case begins with the program start and then takes the board or
// offline path before switching the BIOS table on. With the BIOS compiled first, only the start
// and the finish are logged and the flag stays 1. After an error, with a board the sequence stops
// after the start and the flag stays 1; without a board the symbols still load and the flag drops
// to 0.
TEST_F(Front2Directives, CompileProgramEndsTheBiosInOrder) {
  const CompileProgramCase cases[] = {
      {"with a board", false, false, false, 0, Join({kProgramStart, kBoardStart, kFinish}), 0},
      {"vetoing link", false, true, false, 0, Join({kProgramStart, kBoardStartVetoed, kFinish}), 0},
      {"without a board", true, false, false, 0, Join({kProgramStart, kWithoutBoard, kFinish}), 0},
      {"BIOS compiled first", false, false, true, 0, Join({kProgramStart, kFinish}), 1},
      {"an error counted", false, false, false, 1, kProgramStart, 1},
      {"an error counted without a board", true, false, false, 1, Join({kProgramStart, kWithoutBoard}), 0},
  };
  for (const CompileProgramCase &c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    SetCompileOptionFlag(1);
    BiosCompileFlag() = true;
    BiosFirstFlag() = c.biosFirst;
    CompileErrorCount() = c.errorsBefore;
    shell.withoutBoard = c.withoutBoard;
    shell.loaded = false;
    link.vetoed = c.vetoed;
    EXPECT_EQ(Run("#pragma CompileProgram\nx"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(log, c.calls);
    EXPECT_EQ(GetCompileOptionFlag(), c.optionFlagAfter);
  }
}

TEST_F(Front2Directives, CompileProgramOutsideTheBiosCompileDoesNothing) {
  EXPECT_EQ(Run("#pragma CompileProgram\nx"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(reported.Empty());
}

// A failed symbol load throws xErr from the compcore\\cc_in module right after the load attempt is
// logged. The shell is not marked loaded, the table is not switched on, and the option flag stays
// 1.
TEST_F(Front2Directives, FailedBiosSymbolLoadStopsWithNothingMarkedLoaded) {
  BiosCompileFlag() = true;
  shell.withoutBoard = true;
  shell.loadResult = 1;
  Start("#pragma CompileProgram\nx");
  try {
    DeliverAll();
    // Reaching this line means delivery returned normally, which counts as a failure.
    FAIL() << "no exception";
  } catch (const xErr &e) {
    EXPECT_EQ(e.Message(), kMsgBiosSymbolsFailed);
    EXPECT_STREQ(e.Module(), "compcore\\cc_in");
  }
  EXPECT_EQ(log, Join({kProgramStart, {"bios symbols"}}));
  EXPECT_FALSE(shell.loaded);
  EXPECT_EQ(GetCompileOptionFlag(), 1);
}

} // namespace
} // namespace tsw::testing
