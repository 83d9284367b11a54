/*
 * Tests of how the debug engine handles status polls, stops, run-time errors, resets and interrupt
 * flags against a fake board and a fake UI that records its calls as strings. The serial fixture
 * connects and resets to kPc, and RunAndStopAt scripts the board so that a run first steps over
 * one instruction and then stops at a chosen address with a trap in place. Most tests compare the
 * recorded UI call list, its order included, or the board's write list. The TCP fixture feeds the
 * engine queued events instead, and checks the requests it logs in place of memory writes.
 */
#include "debugger/debug_fake_session.h"
#include "foundation/xerr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tsw {
namespace {

using testing::DebugFakeBoard;
using ::testing::ElementsAre;

constexpr uint16_t kPc = 0x4100;

// The program is connected and reset to start at kPc before each test.
class StopHandling : public testing::DebugSessionTest {
protected:
  void SetUp() override {
    DebugSessionTest::SetUp();
    ConnectAndReset(kPc);
  }
  // The program runs from kPc and the kernel stops at `at`, where a trap
  // stands for the time of the stop.
  void RunAndStopAt(uint16_t at, std::function<void(TargetRegisterFrame &)> registers = nullptr) {
    ProgramFrame().pc = kPc;
    // A one-byte instruction at kPc, so the first scripted stop, after stepping over it, is kPc +
    // 1.
    board.Poke(kPc, {0x00});
    // The byte under the stop is restored at the end, so a later call or case sees the board's
    // memory as before.
    uint8_t previous = board.Memory()[at];
    // Called on each resume; the mutable counter n separates the first resume, the step, from the
    // run that stops.
    board.script = [=, n = 0](const TargetRegisterFrame &, DebugFakeBoard &b) mutable {
      if (n++ == 0) // the step over the instruction at kPc
        return std::optional<DebugFakeBoard::Stop>(DebugFakeBoard::Stop{kPc + 1, 0, nullptr, {}});
      // The trap is written only at stop time, so the engine finds it at the stopped PC as it
      // would at a breakpoint.
      b.Memory()[at] = kTrapRst20;
      return std::optional<DebugFakeBoard::Stop>(DebugFakeBoard::Stop{at, 0, registers, {}});
    };
    StartTargetRun();
    // Cleared after the run command, so the calls left are the ones the poll that handles the stop
    // makes.
    ui.calls.clear();
    PollTargetStatus();
    board.Memory()[at] = previous;
  }
  bool Wrote(uint16_t address) const {
    return std::any_of(board.writes.begin(), board.writes.end(), [&](const auto &w) { return w.physical == address; });
  }
};

TEST_F(StopHandling, SerialPollStatusBits) {
  // A status of 0x82 alone produces neither UI calls nor board writes.
  board.statusQueue = {0x82};
  PollTargetStatus();
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_TRUE(board.writes.empty());

  board.QueueStdio("out", 3);
  board.statusQueue = {0x01};
  PollTargetStatus();
  EXPECT_EQ(ui.stdio, "out");

  // Input: the character goes to the stdin byte, then the request is cleared.
  board.writes.clear();
  board.statusQueue = {0x08};
  PollTargetStatus();
  // With no key typed, a pending input request writes nothing.
  EXPECT_TRUE(board.writes.empty()) << "no character waiting";
  ui.keys = "k";
  board.statusQueue = {0x08};
  PollTargetStatus();
  // The order matters: the character goes to the stdin byte first, and only then is the request
  // byte cleared to 0.
  ASSERT_EQ(board.writes.size(), 2u);
  EXPECT_EQ(board.writes[0].physical, DebugFakeBoard::StdinByte());
  EXPECT_EQ(board.writes[0].bytes, std::vector<uint8_t>{'k'});
  EXPECT_EQ(board.writes[1].physical, DebugFakeBoard::InputRequest());
  EXPECT_EQ(board.writes[1].bytes, std::vector<uint8_t>{0});
}

TEST_F(StopHandling, AStopRefreshesOnceAndShowsThePriority) {
  // The saved flags are what the "priority 1" call reflects after the stop.
  board.Memory()[DebugFakeBoard::SavedFlags()] = 0x04;
  RunAndStopAt(0x4200);
  EXPECT_THAT(ui.calls, ::testing::Contains("run state 1"));
  EXPECT_THAT(ui.calls, ::testing::Contains("priority 1"));
  EXPECT_TRUE(Wrote(DebugFakeBoard::kStepFlag)) << "the refresh clears the step flag";
  EXPECT_EQ(ProgramFrame().pc, 0x4200);
  EXPECT_EQ(EngineRunState(), 0);

  // A second poll after the stop reports run state and priority again but does not refresh a
  // second time.
  board.writes.clear();
  ui.calls.clear();
  PollTargetStatus();
  EXPECT_FALSE(Wrote(DebugFakeBoard::kStepFlag)) << "refreshed once only";
  EXPECT_THAT(ui.calls, ElementsAre("run state 1", "priority 1"));
}

TEST_F(StopHandling, OpenPanesAndTheSourceAreRefreshedInOrder) {
  ui.editors = {"main.c"};
  ui.registersOpen = ui.stackOpen = ui.dumpOpen = ui.watchOpen = true;
  products.AddStatement(MakeAddr24(0, 0x4200), "main.c", 3, 5);
  board.PokeWord(0xD000, 0x1234);
  RunAndStopAt(0x4200, [](TargetRegisterFrame &f) { f.sp = 0xD000; });
  EXPECT_THAT(ui.calls, ElementsAre("watches 4200", "dump", "open main.c", "caret main.c 2:4", "uncolour main.c 2:4",
                                    "execution main.c 2:4", "top main.c", "run state 1", "priority 0"));
  // The stack pane has two heading lines and then kStackPaneWords words; its first word is the one
  // poked at the stopped SP, 0xD000.
  EXPECT_EQ(ui.stack.lines.size(), 2u + kStackPaneWords);
  EXPECT_EQ(ui.stack.lines[2], "D000: 1234");
  EXPECT_EQ(ui.registers.lines[1], "main.c(3)");
  EXPECT_EQ(ui.registers.lines.back(), "PC  4200  SP  D000");
}

TEST_F(StopHandling, TheMarkerMovesAndABreakpointUnderItGetsItsColourBack) {
  ui.editors = {"main.c"};
  products.AddStatement(MakeAddr24(0, 0x4200), "main.c", 3, 5);
  products.AddStatement(MakeAddr24(0, 0x4300), "main.c", 4, 1);
  // The breakpoint is placed on the statement where the program will stop, so the marker lands on
  // top of it.
  ToggleBreakpoint(MakeAddr24(0, 0x4200), kTrapRst18);
  RunAndStopAt(0x4200);
  EXPECT_THAT(ui.calls, ::testing::Contains("execution main.c 2:4"));

  // A run command takes the marker away and gives the breakpoint under it
  // its colour back.
  ui.calls.clear();
  // The run's single resume stops at 0x4201, and any later one does not stop.
  board.script = [n = 0](const TargetRegisterFrame &, DebugFakeBoard &) mutable {
    return n++ ? std::nullopt : std::optional<DebugFakeBoard::Stop>(DebugFakeBoard::Stop{0x4201, 0, nullptr, {}});
  };
  StartTargetRun();
  EXPECT_THAT(ui.calls, ElementsAre("run state 2", "uncolour main.c 2:4", "open main.c", "breakpoint main.c 2:4"));
  EXPECT_FALSE(ExecutionMarkerInUse().marked);

  // A stop while the marker is set moves it.
  StopTargetProgram();
  RunAndStopAt(0x4300);
  TargetRegisterFrame frame = board.SavedFrame();
  frame.pc = 0x4200;
  board.SetSavedFrame(frame);
  ui.calls.clear();
  RefreshDebugWindows();
  EXPECT_THAT(ui.calls, ElementsAre("open main.c", "uncolour main.c 3:0", "caret main.c 2:4", "uncolour main.c 2:4",
                                    "execution main.c 2:4", "top main.c"));
  EXPECT_EQ(ExecutionMarkerInUse().position, MakeTextPosition(2, 4));
}

// A stop on no statement's start says where it is: a box outside the code
// the board runs, the status bar's note in it, the Assembly pane open or
// not.
TEST_F(StopHandling, AStopOnNoStatementsStartSaysWhere) {
  ui.editors = {"main.c"};
  // Two functions, one statement at 0x4200, and code ending at 0x8000 give three kinds of stop: a
  // statement's start, inside a function (0x4207 lies after the line-3 statement, 0x4180 has no
  // statement before it), and 0x9000, beyond the code, which gives a box.
  products.functions = {MakeAddr24(0, 0x4000), MakeAddr24(0, 0x4200)};
  products.AddStatement(MakeAddr24(0, 0x4200), "/src/main.c", 3, 5);
  products.codeEnd = 0x8000;
  struct Case {
    uint16_t at;
    bool assemblyOpen;
    std::vector<std::string> boxes, notes;
  };
  const Case cases[] = {
      {0x4200, false, {}, {}},
      {0x4207, false, {}, {"note 00:4207 in line 3 of main.c"}},
      {0x4180, false, {}, {"note no line 00:4180"}},
      {0x4180, true, {}, {"note no line 00:4180"}},
      {0x9000, false, {"outside 00:9000"}, {}},
      {0x9000, true, {"outside 00:9000"}, {}},
  };
  for (const Case &c : cases) {
    // Shows the stop address of the failing case.
    SCOPED_TRACE(c.at);
    ui.boxes.clear();
    ui.assemblyOpen = c.assemblyOpen;
    RunAndStopAt(c.at);
    std::vector<std::string> notes;
    for (const std::string &call : ui.calls)
      if (call.starts_with("note "))
        notes.push_back(call);
    EXPECT_EQ(ui.boxes, c.boxes);
    EXPECT_EQ(notes, c.notes);
  }
}

TEST_F(StopHandling, AStopAtAHookBreakpointMovesPastTheHook) {
  // With the hook byte under the breakpoint, the stop leaves the PC one byte past it, at 0x4201.
  board.Memory()[0x4200] = kDebugHook;
  products.AddStatement(MakeAddr24(0, 0x4200), "main.c", 3, 5);
  ToggleBreakpoint(MakeAddr24(0, 0x4200), kTrapRst20);
  RunAndStopAt(0x4200);
  EXPECT_EQ(ProgramFrame().pc, 0x4201);
}

TEST_F(StopHandling, RunTimeErrorReports) {
  // Each function has an extent, so a return address is only matched with a statement of the same
  // function.
  products.functions = {MakeAddr24(0, 0x4000), MakeAddr24(0, 0x4200), MakeAddr24(0, 0x4400)};
  products.extents = {{MakeAddr24(0, 0x4000), MakeAddr24(0, 0x41FF)},
                      {MakeAddr24(0, 0x4200), MakeAddr24(0, 0x43FF)},
                      {MakeAddr24(0, 0x4400), MakeAddr24(0, 0x44FF)}};
  products.AddStatement(MakeAddr24(0, 0x4210), "/src/dir/main.c", 12, 3);
  products.AddStatement(MakeAddr24(0, 0x4000), "/src/dir/main.c", 0, 0); // the code before the first statement
  struct Case {
    uint16_t hl, hlAlternate;
    const char *text;
  };
  // In the table the location comes from the second register, with only the file's name shown:
  // 0x4230 follows the line-12 statement at 0x4210 in the extent 0x4200 to 0x43FF. 0x4410 is in
  // the next function, so only the address is given, with the high byte of hl as its segment in
  // the 0x0EE5 case.
  const Case cases[] = {
      {0x00E5, 0x4230, "Program ended\nin main.c, line 12."},
      {0x00E5, 0x4410, "Program ended\nat address 00:4410."}, // the statement is another function's
      // Before the function's first statement (its entry): that statement.
      {0x00E5, 0x4205, "Program ended\nin main.c, line 12."},
      {0x00E5, 0x4007, "Program ended\nat address 00:4007."}, // no line back to the function's start
      {0x0EE5, 0xE010, "Program ended\nat address 0E:E010."},
      {0x00E4, 0x4210, "Run-time error 228\nin main.c, line 12."},
      {0x0000, 0x4210, "Run-time error 0."},
      {0x00FE, 0x4210, "Run-time error 254."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RunTimeErrorText(c.hl, c.hlAlternate), c.text) << c.hl << " " << c.hlAlternate;
}

TEST_F(StopHandling, AStopAtExitResetsAndReports) {
  products.functions = {MakeAddr24(0, 0x4000)};
  products.AddStatement(MakeAddr24(0, 0x4008), "main.c", 7, 1);
  RunAndStopAt(testing::DebugFakeProducts::kExit, [](TargetRegisterFrame &f) {
    f.hl = 0x00E5;
    f.hl_ = 0x4009;
  });
  EXPECT_THAT(ui.boxes, ElementsAre("Program ended\nin main.c, line 7."));
  EXPECT_THAT(ui.calls, ::testing::Contains("reset stdio"));
  EXPECT_EQ(ProgramFrame().pc, testing::DebugFakeProducts::kCodeStart);
}

TEST_F(StopHandling, AStopAtTheSecondExitGoesToTheStatementUnderTheCaret) {
  products.AddStatement(MakeAddr24(0, 0x4300), "main.c", 4, 1);
  RunAndStopAt(testing::DebugFakeProducts::kExit2);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ProgramFrame().pc, testing::DebugFakeProducts::kExit2) << "no caret: the PC stays";

  ui.activeCaret = {{"main.c", MakeTextPosition(5, 0)}};
  RunAndStopAt(testing::DebugFakeProducts::kExit2);
  EXPECT_EQ(ProgramFrame().pc, testing::DebugFakeProducts::kExit2) << "no statement there: the PC stays";

  ui.activeCaret = {{"main.c", MakeTextPosition(3, 0)}};
  RunAndStopAt(testing::DebugFakeProducts::kExit2);
  EXPECT_EQ(ProgramFrame().pc, 0x4300);
}

TEST_F(StopHandling, AResetInsideAResetDoesNothingAndLaterResetsWork) {
  size_t resumes = board.resumedFrames.size();
  // Each resume stops at kPc with a trap in place, so each reset runs to completion.
  board.script = [](const TargetRegisterFrame &, DebugFakeBoard &b) {
    b.Memory()[kPc] = kTrapRst20;
    return std::optional<DebugFakeBoard::Stop>(DebugFakeBoard::Stop{kPc, 0, nullptr, {}});
  };
  // A reset started from within the stdio reset of a reset adds no resumes: the count grows by 2,
  // not 4.
  ui.onResetStdio = [] { ResetTargetProgram(); };
  ResetTargetProgram();
  EXPECT_EQ(board.resumedFrames.size(), resumes + 2) << "the helper and the start-up run, once";

  // A reset that throws from its stdio reset still leaves later resets working, each again adding
  // 2 resumes.
  ui.onResetStdio = [] { throw xUserCancel("test", 1); };
  EXPECT_THROW(ResetTargetProgram(), xUserCancel);
  ui.onResetStdio = nullptr;
  ResetTargetProgram();
  EXPECT_EQ(board.resumedFrames.size(), resumes + 4);
}

TEST_F(StopHandling, InterruptToggle) {
  struct Case {
    TargetCpu cpu;
    uint8_t before, after;
  };
  // For each CPU the saved flags byte before the toggle and the value it must hold after it.
  const Case cases[] = {
      {TargetCpu::Corvid, 0x00, 0x03}, {TargetCpu::Corvid, 0x02, 0x00}, {TargetCpu::Corvid, 0x81, 0x80},
      {TargetCpu::Z180, 0x00, 0x04},   {TargetCpu::Z180, 0x45, 0x41},
  };
  for (const Case &c : cases) {
    UseCpu(c.cpu);
    board.Memory()[DebugFakeBoard::SavedFlags()] = c.before;
    ToggleTargetInterrupts();
    EXPECT_EQ(board.Memory()[DebugFakeBoard::SavedFlags()], c.after) << int(c.before);
  }
}

class TcpStopHandling : public testing::DebugSessionTest {
protected:
  void SetUp() override {
    DebugSessionTest::SetUp();
    board.tcp = true;
    TargetConnect();
  }
  // The event's first two stack bytes, 0x34 then 0x12, are the little-endian word 0x1234 shown at
  // SP 0xD000.
  TargetEvent Event(uint8_t flags, uint16_t pc = 0x4200) {
    TargetEvent event;
    event.flags = flags;
    event.frame.SetWord(FrameReg::PC, pc);
    event.frame.SetWord(FrameReg::SP, 0xD000);
    event.stack[0] = 0x34, event.stack[1] = 0x12;
    return event;
  }
};

TEST_F(TcpStopHandling, EventsOfOnePollTick) {
  StartTargetRun();
  ui.stackOpen = ui.watchOpen = true;
  ui.keys = "x";
  // The three events are handled in one poll; the stop's stack comes from the event, with no
  // memory read.
  board.events = {Event(0x82), Event(0x02), Event(0x08)};
  ui.calls.clear();
  PollTargetStatus();
  EXPECT_EQ(ProgramFrame().pc, 0x4200);
  ASSERT_EQ(ui.stack.lines.size(), 2u + kStackPaneWords);
  EXPECT_EQ(ui.stack.lines[2], "D000: 1234") << "the event's stack bytes, not a read";
  EXPECT_THAT(ui.calls, ::testing::Contains("run state 1"));
  EXPECT_THAT(ui.calls, ::testing::Not(::testing::Contains(::testing::StartsWith("priority"))));
  EXPECT_THAT(ui.calls, ::testing::IsSupersetOf({"store watches", "watches 4200"}));
  EXPECT_THAT(board.log, ::testing::Contains("read watches"));
  // The typed "x" is sent last, its character as 78 in hex.
  EXPECT_EQ(board.log.back(), "key 26 78");

  // One poll handles at most 32 of 40 queued events, leaving 8 for later polls.
  board.events.assign(40, Event(0x01));
  board.tcpPolls = 0;
  PollTargetStatus();
  EXPECT_EQ(board.tcpPolls, 32);
  EXPECT_EQ(board.events.size(), 8u);
}

// The register change reads the frame the stop brought: the kernel's save
// area lies below the program, where reads over TCP/IP come from the BIOS
// image, not from the board.
TEST_F(TcpStopHandling, TheRegisterFrameIsTheOneTheStopSent) {
  StartTargetRun();
  TargetEvent stop = Event(0x02);
  stop.frame.SetWord(FrameReg::BC, 0x1234);
  board.events = {stop};
  PollTargetStatus();
  // With the read count reset, the registers must come from the event's frame: no further board
  // read is made.
  board.reads = 0;
  TargetRegisterFrame frame;
  ReadTargetRegisters(frame);
  EXPECT_EQ(frame.pc, 0x4200);
  EXPECT_EQ(frame.bc, 0x1234);
  EXPECT_EQ(board.reads, 0);
}

TEST_F(TcpStopHandling, CommandsAreRequests) {
  ResetTargetProgram();
  StartTargetRun();
  StepOverCommand();
  TraceIntoCommand();
  // With the Assembly pane open the step commands go out as instruction steps instead of statement
  // steps.
  ui.assemblyOpen = true;
  StepOverCommand();
  TraceIntoCommand();
  StopTargetProgram();
  EXPECT_THAT(board.log, ElementsAre("kernel variables", "run 0 4000", "run 1 0000", "statement step 1",
                                     "statement step 0", "instruction step 1", "instruction step 0", "stop"));
}

} // namespace
} // namespace tsw
