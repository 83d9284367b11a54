#include "gui/compile/build_commands.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "compcore/cc_go/compile_driver.h"
#include "compcore/link/linksettings.h"
#include "debugger/debug_fake_board.h"
#include "debugger/debugengine.h"
#include "foundation/langmodule.h"
#include "foundation/msgnumbers.h"
#include "gui/dialogs/rti_dialogs.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/message_window.h"
#include "gui/shell/application.h"
#include "gui/shell/build_windows.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/debug_ui.h"
#include "gui/shell/main_window.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell/shell_panes.h"
#include "gui/shell/shell_state.h"
#include "gui/shell_board_fixture.h"
#include "platform/format.h"
#include "support/buildbin.h"

namespace tsw::testing {
namespace {

// The symbols a program's start-up code needs of its kernel, which a kernel
// must define; equates place no byte.
constexpr const char *kKernelMark =
    "#asm\n_startup:: equ 0100h\nexit:: equ 0100h\n_exit2:: equ 0100h\nAUX_STACK_PTR:: equ 0102h\n"
    "AUX_STACK_LIMIT:: equ 0104h\nSTACK_LIMIT:: equ 0106h\nRST28SWT:: equ 0108h\nRST28SWT_OFF:: equ 010Ah\n#endasm\n";
// A program's main, which calls nothing of a library.
constexpr const char *kMainAlone = "#nodebug\nroot void main(void) {}\n";
// The kernel the tests compile: root code and data where the programs expect
// them.
const std::string kKernelText = "#rcodorg rootcode 0 0x6000 0x1000 apply\n#rvarorg rootdata 0 0xbfff 0x1000 apply\n"
                                "int biosword;\n" +
                                std::string(kKernelMark);

// Where a kernel directory keeps the board's memory layout, and the layout
// of a board whose extended window starts at 0xE000.
constexpr uint16_t kDirectoryLayoutByte = 0x2C;
constexpr uint8_t kBoardLayout = 0xE2;

// The IDE's build commands through the product's own compiler, the message
// window made by the shell, and the serial link over the in-process kernel.
class ShellBuild : public ShellBoard {
protected:
  void SetUp() override {
    ShellBoard::SetUp();
    ResetShellState();
    plat::SetPleaseWait(&pleaseWait);
    // The kernel behind the port answers the stop a program compile asks for.
    kernel.onWrite = [this](uint32_t physical, unsigned count) {
      boardWrites.push_back(physical);
      cpu.KernelSeesWrite(physical, uint16_t(count));
    };
    // Its memory laid out as a board's: the window where a board has it,
    // so the kernel's root variables stay below it.
    cpu.Memory()[DebugFakeBoard::kDirectory + kDirectoryLayoutByte] = kBoardLayout;
    // Texts that show their number where the test gave none.
    numbered = FakeTexts({{kMsgErrorLine, "%s: ERROR: %s"},
                          {kMsgWarningLine, "%s: WARNING: %s"},
                          {kMsgMessageRow, "line %d: %s"},
                          {kMsgCompiling, "Compiling %s"},
                          {kMsgBrkFileNotCreated, "no files in %s"},
                          {kMsgOutputNotRegular, "Cannot write '%s': it is not a regular file."}},
                         NumberInBrackets);
    SetMessageTexts(&numbered);
    window.resize(900, 600);
    window.show();
    window.SetPaneMaker([this](PaneFrameKind kind) { return panes.Make(kind); });
    window.SetBuildTarget(target, windows, [this] {
      BuildPaths paths;
      paths.programDirectory = dir / "bin/";
      paths.defaultBios = "BIOS.C";
      return paths;
    });
    source.biosSourcePath = [this] { return window.Builds()->BiosPath(); };
    editors.SetMessagePositions(&positions);
    positions.window = [this] { return &window; };
    source.build = &window.Build();
    InstallDebugger(&ui);
  }
  void TearDown() override {
    InstallDebugger(nullptr);
    ResetShellState();
    ShellBoard::TearDown();
  }
  void Command(uint16_t id) {
    const CommandHandlers::Entry *entry = window.Commands().Find(id);
    ASSERT_NE(entry, nullptr) << "command " << id << " has no worker";
    entry->worker();
  }
  // Where start-up and an earlier load leave the compiler and the board:
  // tables ready, the board's BIOS built from these options, its kernel
  // connected.
  void AfterAnEarlierLoad() {
    Open();
    driver::Prepare();
    TargetConnect();
    pleaseWait.Close();
    target.RememberCompileOptions();
    driver::SetCompileChanged(false);
    pleaseWait.calls.clear();
    boardWrites.clear();
  }
  cTextMessage *Messages() {
    auto *frame = dynamic_cast<cFrame *>(window.MessageFrame());
    return frame ? dynamic_cast<cTextMessage *>(frame->Pane()) : nullptr;
  }
  // The program's text open in its editor, the board as an earlier load
  // left it; the program's path.
  std::string OpenInItsEditor(const std::string &text) {
    const std::string bios = dir.Write("target/BIOS.C", kKernelText);
    window.Build().biosFileTime = target.FileTime(bios);
    const std::string program = dir.Write("prog.c", text);
    window.OpenFile(program);
    AfterAnEarlierLoad();
    return program;
  }
  cTextEdit *ProgramEditor() {
    return dynamic_cast<cTextEdit *>(dynamic_cast<cEditFrame *>(Shell().editorFrames.Head())->View());
  }
  // The program's text compiled from its editor; the program's path.
  std::string CompileInItsEditor(const std::string &text) {
    const std::string program = OpenInItsEditor(text);
    Command(cmd::kCompile);
    return program;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (cTextMessage *pane = Messages())
      for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
        rows.emplace_back(pane->Ring().GetLine(i));
    return rows;
  }

  DebugFakeBoard cpu{&kernel.memory};
  // Where each write frame landed, in order.
  std::vector<uint32_t> boardWrites;
  FakeTexts numbered;
  CompileDriverControl compiler;
  ShellMessagePositions positions;
  cTextEditFactory editors;
  BoardEngine engine{settings};
  cMainWindow window{engine, compiler, settings, editors};
  ShellPanes panes{window, settings};
  DriverBuildTarget target{[] { return false; }};
  ShellDebugUi ui{window};
  ShellBuildWindows windows{window};
};

TEST_F(ShellBuild, TheCompileCommandCompilesTheActiveEditorsFileAndListsItsErrors) {
  const std::string program = CompileInItsEditor("int a;\nint a;\nint b\n");

  EXPECT_TRUE(notifier.boxes.empty());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line 2: prog.c: ERROR: [491]", "line 4: prog.c: ERROR: [492]"}));
  EXPECT_EQ(window.activeSubWindow(), window.MessageFrame()) << "the messages in front";
  auto *editor = dynamic_cast<cEditFrame *>(Shell().currentProgramFrame);
  ASSERT_NE(editor, nullptr) << "the compiled file's editor is the program's";
  EXPECT_EQ(editor->View()->Caret() >> 16, 1u) << "its caret on the first message's line";
  auto *edit = dynamic_cast<cTextEdit *>(editor->View());
  ASSERT_NE(edit, nullptr);
  auto markedLine = [&]() -> std::optional<int32_t> {
    for (int32_t line = 0; line < 6; ++line) {
      const gui::cRangeData *data = nullptr;
      if (edit->EditWidget()->ColorRanges() &&
          edit->EditWidget()->ColorRanges()->Lookup(gui::MakePos(line, 0), nullptr, &data) &&
          data->IsEqual(gui::cColorPair(cTextMessage::kCurrentBg, cTextMessage::kCurrentFg)))
        return line;
    }
    return std::nullopt;
  };
  EXPECT_EQ(markedLine(), 1) << "the message's line marked in its editor";
  EXPECT_FALSE(window.Core().Debugging()) << "a failed compile loads nothing";
  EXPECT_FALSE(pleaseWait.busy);
  auto opened = std::find(pleaseWait.calls.begin(), pleaseWait.calls.end(), "open cancel");
  ASSERT_NE(opened, pleaseWait.calls.end()) << "a compile can be cancelled";
  ASSERT_NE(opened + 1, pleaseWait.calls.end());
  EXPECT_EQ(opened[1], "text Compiling " + program);

  // The messages follow the edits of the program, and the next message
  // command takes the caret to the next one.
  editor->View()->SetCaret(0, 0);
  QTest::keyClick(editor->View()->Widget(), Qt::Key_Return);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line 3: prog.c: ERROR: [491]", "line 5: prog.c: ERROR: [492]"}));
  Command(cmd::kNextMessage);
  EXPECT_EQ(editor->View()->Caret() >> 16, 4u);
  EXPECT_EQ(markedLine(), 4) << "the mark moves with the current message";
  Command(cmd::kNextMessage);
  EXPECT_EQ(editor->View()->Caret() >> 16, 2u) << "on from the last is the first";
  ASSERT_TRUE(editor->View()->Save());

  // Mended and compiled with debugging off: the list empties and the
  // program is loaded to run on its own.
  dir.Write("prog.c", std::string("int a;\n") + kMainAlone);
  window.Build().optionA = false;
  Command(cmd::kCompile);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(markedLine(), std::nullopt) << "the mark went with its message";
  EXPECT_FALSE(window.Core().Debugging());
  EXPECT_EQ(window.Build().downloadState, 2u);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "[4001]");
}

TEST_F(ShellBuild, TheCompileReadsTheUnsavedTextOfTheProgramsEditor) {
  // On disk the error is on line 2; the editor mends it and leaves a
  // declaration without its semicolon on line 3.
  OpenInItsEditor("int a;\nint a;\n");
  cTextEdit *editor = ProgramEditor();
  ASSERT_NE(editor, nullptr);
  editor->Core().DeleteRange(gui::MakePos(1, 4), gui::MakePos(1, 6));
  editor->Core().InsertText(gui::MakePos(1, 4), "b;\nint c");
  Command(cmd::kCompile);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line 5: prog.c: ERROR: [492]"})) << "the editor's text, not the file's";
  EXPECT_TRUE(editor->File().IsModified()) << "nothing saved";
}

// The editor keeps a zero byte where one was put: the compile of its unsaved
// text reports the byte where it stands and reads on past it.
TEST_F(ShellBuild, AZeroByteInTheUnsavedTextIsAnErrorAndTheRestOfItsLineIsRead) {
  OpenInItsEditor("int a;\nint b;\n");
  cTextEdit *editor = ProgramEditor();
  ASSERT_NE(editor, nullptr);
  editor->Core().InsertText(gui::MakePos(1, 6), std::string_view(" \0 int a;", 9));
  Command(cmd::kCompile);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line 2: prog.c: ERROR: [491]", "line 2: prog.c: ERROR: [5240]"}));
}

// The user changes the message window's highlight colours while a message
// is marked in its editor.
TEST_F(ShellBuild, NewHighlightColoursReachTheMessageRowAtOnceAndTheOldEditorMarkGoes) {
  CompileInItsEditor("int a;\nint a;\nint b\n");
  ASSERT_EQ(Rows().size(), 2u);
  auto *edit = dynamic_cast<cTextEdit *>(dynamic_cast<cEditFrame *>(Shell().currentProgramFrame)->View());
  ASSERT_NE(edit, nullptr);
  auto pairAt = [](gui::cTextWidget &pane, int32_t line) -> const gui::cRangeData * {
    const gui::cRangeData *data = nullptr;
    return pane.ColorRanges() && pane.ColorRanges()->Lookup(gui::MakePos(line, 0), nullptr, &data) ? data : nullptr;
  };
  const gui::cColorPair chosen(0x445566, 0x112233);
  PaneSettings &own = settings.Pane(PaneKind::kMessage);
  own.Color(ColorRole::kCurrentMessageFg) = {0, 0x112233};
  own.Color(ColorRole::kCurrentMessageBg) = {0, 0x445566};
  window.NotifyDisplayOptionsChanged();
  ASSERT_NE(pairAt(*Messages(), 0), nullptr);
  EXPECT_TRUE(pairAt(*Messages(), 0)->IsEqual(chosen)) << "the current row at once";

  Command(cmd::kNextMessage);
  EXPECT_EQ(pairAt(*edit->EditWidget(), 1), nullptr) << "the first message's mark, in the old colours, is gone";
  ASSERT_NE(pairAt(*edit->EditWidget(), 3), nullptr);
  EXPECT_TRUE(pairAt(*edit->EditWidget(), 3)->IsEqual(chosen));
}

// A message's mark would hide the breakpoint and execution marks on its
// line: it goes when the program is debugged.
TEST_F(ShellBuild, TheMessageMarkGoesWhenDebuggingBegins) {
  CompileInItsEditor("int a;\nint a;\n");
  auto *edit = dynamic_cast<cTextEdit *>(dynamic_cast<cEditFrame *>(Shell().currentProgramFrame)->View());
  ASSERT_NE(edit, nullptr);
  auto marked = [&] {
    const gui::cRangeData *data = nullptr;
    return edit->EditWidget()->ColorRanges() &&
           edit->EditWidget()->ColorRanges()->Lookup(gui::MakePos(1, 0), nullptr, &data) && data;
  };
  ASSERT_TRUE(marked());
  window.Core().ArrangeDebugWindows(RunState::Stopped);
  EXPECT_FALSE(marked());
  window.Core().ArrangeDebugWindows(RunState::NotDebugging);
}

TEST_F(ShellBuild, AProgramCompileStopsTheRunningProgramAndLoadsOnlyOnceItStopped) {
  const std::string bios = dir.Write("target/BIOS.C", kKernelText);
  window.Build().biosFileTime = target.FileTime(bios);
  const std::string program = dir.Write("prog.c", std::string("int a;\n") + kMainAlone);
  window.OpenFile(program);
  struct Case {
    const char *name;
    bool ignoresStop;
    bool compiled;
  };
  const Case cases[] = {
      {"the kernel stops", false, true},
      {"the kernel keeps running", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AfterAnEarlierLoad();
    notifier.boxes.clear();
    cpu.ignoresStop = c.ignoresStop;
    cpu.Memory()[DebugFakeBoard::DoneFlag()] = 0; // the last program running
    window.Build().optionA = false;
    Command(cmd::kCompile);

    EXPECT_NE(std::find(boardWrites.begin(), boardWrites.end(), DebugFakeBoard::StopRequest()), boardWrites.end())
        << "the kernel is asked to stop";
    if (!c.compiled) {
      EXPECT_EQ(boardWrites.back(), DebugFakeBoard::StdioFlag()) << "a board that did not stop is left alone";
    }
    EXPECT_EQ(window.Build().downloadState == 2, c.compiled);
    ASSERT_EQ(notifier.boxes.size(), 1u);
    if (c.compiled)
      EXPECT_EQ(notifier.boxes[0].text, "[4001]");
    else
      EXPECT_TRUE(notifier.boxes[0].text.ends_with("[5077]")) << notifier.boxes[0].text;
  }
}

TEST_F(ShellBuild, TheCompileStampsTheProgramOnlyWhileTheSettingAsksForIt) {
  const std::string bios = dir.Write("target/BIOS.C", kKernelText);
  window.Build().biosFileTime = target.FileTime(bios);
  window.OpenFile(dir.Write("prog.c", std::string("int a;\n") + kMainAlone));
  for (bool stamped : {false, true}) {
    SCOPED_TRACE(stamped);
    settings.compiler.includeTimeStamp = stamped;
    AfterAnEarlierLoad();
    window.Build().optionA = false;
    Command(cmd::kCompile);
    EXPECT_EQ(window.Build().downloadState, 2u) << "compiled and loaded";
    // What the start-up code holds when a compile writes no stamp.
    constexpr uint32_t kUnstamped = 0xFFFFFFFF;
    EXPECT_EQ(LastCompileInformation().timeStamp != kUnstamped, stamped);
  }
}

TEST_F(ShellBuild, TheRunTimeInformationCommandWritesTheBoardsFileWhereTheUserSaysOnly) {
  ShellRti rti(&window);
  SetRtiShell(&rti);
  Open();
  struct Case {
    const char *name;
    std::optional<std::string> chosen;
    bool written;
  };
  const Case cases[] = {
      {"saved", dir / "board.rti", true},
      {"the dialog cancelled", std::nullopt, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "board.rti");
    rti.chooser = [&] { return c.chosen; };
    Command(cmd::kSaveRti);
    EXPECT_EQ(std::filesystem::exists(dir / "board.rti"), c.written);
    if (c.written) {
      EXPECT_GE(std::filesystem::file_size(dir / "board.rti"), kRtiHeaderBytes);
    }
    EXPECT_TRUE(notifier.boxes.empty());
  }
  // A pipe where the user saves is named in a box, neither waited on nor
  // replaced.
  const std::string pipe = dir / "pipe.rti";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  rti.chooser = [&] { return std::optional<std::string>(pipe); };
  Command(cmd::kSaveRti);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "Cannot write '" + pipe + "': it is not a regular file.");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  SetRtiShell(nullptr);
}

// The information command shows the last compile's figures: the lines
// and the root data it recorded, whatever state the shell is in.
TEST_F(ShellBuild, TheInformationCommandShowsTheLastCompilesFigures) {
  std::string error;
  std::unique_ptr<LanguageModule> module = LanguageModule::Load("ENGLISH.DLL", BuildBin(), &error);
  ASSERT_NE(module, nullptr) << error;
  window.SetLanguageModule(module.get());
  numbered.Set(kMsgLinesCompiled, "lines %u");
  numbered.Set(kMsgRootDataSize, "root data %u");
  const std::string bios = dir.Write("target/BIOS.C", kKernelText);
  window.Build().biosFileTime = target.FileTime(bios);
  window.OpenFile(dir.Write("prog.c", std::string("int a;\nlong b;\n\n") + kMainAlone));
  AfterAnEarlierLoad();
  window.Build().optionA = false;
  Command(cmd::kCompile);
  ASSERT_EQ(window.Build().downloadState, 2u) << "compiled and loaded";
  const uint32_t lines = LastCompileInformation().linesCompiled;
  ASSERT_GT(lines, 3u);

  const CommandHandlers::Entry *entry = window.Commands().Find(cmd::kInformation);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(!entry->enabler || entry->enabler()) << "always enabled";
  std::map<uint32_t, std::string> shown;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    for (uint32_t id : {113u, 114u, 115u, 126u, 128u})
      if (auto *label = Control<QLabel>(*dialog, id))
        shown[id] = label->text().toStdString();
    Control<QPushButton>(*dialog, kOkButtonId)->click();
  });
  Command(cmd::kInformation);
  EXPECT_EQ(shown[128], "lines " + std::to_string(lines));
  // The program's int and long are all of its root data.
  const CompileStatistics figures = driver::LastCompileStatistics();
  EXPECT_EQ(shown[113], plat::FormatText("%04X", figures.rootDataStart));
  EXPECT_EQ(shown[114], plat::FormatText("%04X", figures.rootDataEnd));
  EXPECT_EQ(figures.rootDataEnd - figures.rootDataStart + 1, 6) << "the program's six bytes";
  EXPECT_EQ(shown[126], "root data " + std::to_string(figures.rootDataEnd - figures.rootDataStart + 1));
}

// A board that fails during a compile: the box opens with the sentence of
// what the compile was doing, in the user's language: compiling while it
// stops the last program, writing once its code goes to the board.
TEST_F(ShellBuild, ALinkFailureDuringACompileSaysWhatTheCompileWasDoing) {
  std::string error;
  std::unique_ptr<LanguageModule> english = LanguageModule::Load("ENGLISH.DLL", BuildBin(), &error);
  ASSERT_NE(english, nullptr) << error;
  constexpr uint32_t kCodeOrigin = 0x6000;
  const std::string bios = dir.Write("target/BIOS.C", "#rcodorg rootcode 0 0x6000 0x1000 apply\n"
                                                      "#rvarorg rootdata 0 0xbfff 0x1000 apply\nint biosword;\n" +
                                                          std::string(kKernelMark));
  window.Build().biosFileTime = target.FileTime(bios);
  // The board's library has no bound check.
  dir.Write("tsw.cfg", "index = 0\n");
  window.OpenFile(dir.Write("prog.c", std::string("const char table[600] = \"x\";\n") + kMainAlone));
  struct Case {
    const char *name;
    bool refusedFromTheStart; // else from the first frame of the program's code on
    const char *sentence;
  } cases[] = {
      {"the board refuses the compile's first frame", true, "While compiling: "},
      {"the board refuses the program's code", false, "While writing the compiled code to the board: "},
  };
  constexpr unsigned kEveryFrame = 1000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AfterAnEarlierLoad();
    SetMessageTexts(english.get());
    notifier.boxes.clear();
    kernel.nakHeaders = c.refusedFromTheStart ? kEveryFrame : 0;
    kernel.onWrite = [&](uint32_t physical, unsigned count) {
      cpu.KernelSeesWrite(physical, uint16_t(count));
      if (physical >= kCodeOrigin)
        kernel.nakHeaders = kEveryFrame;
    };
    window.Build().optionA = false;
    Command(cmd::kCompile);
    kernel.nakHeaders = 0;
    SetMessageTexts(&numbered);
    EXPECT_NE(window.Build().downloadState, 2u) << "nothing loaded";
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_TRUE(notifier.boxes[0].text.starts_with(std::string(c.sentence) + "The board refused a frame."))
        << notifier.boxes[0].text;
  }
}

// A bare board that the compile brings up: while the kernel's own code goes
// to it, its frames are followed by the pause in which the board programs
// its flash; the program's code that follows goes without. Both are large
// enough for a pause of whole milliseconds.
TEST_F(ShellBuild, OnlyTheKernelsCodeFramesArePausedForTheBoardsFlash) {
  // The loader files beside the program, and a board whose DSR line answers
  // the cold loader's end.
  ShellLinkHost loaders{settings, dir.path() + "/"};
  source.linkHost = &loaders;
  InstallCompilerShell(&source);
  settings.locations.coldloader = "cold.bin";
  settings.locations.pilotBios = "pilot.bin";
  dir.Write("cold.bin", std::string("\x01\x02\x11\x80$\x80"));
  dir.Write("pilot.bin", std::string(17664, 'B'));
  const std::vector<uint8_t> loaderEnd = {0x80, 0x0E, 0x30};
  std::vector<uint8_t> recent;
  // Each write frame the board took, and when the host's next byte came.
  struct Frame {
    uint32_t physical;
    uint32_t at;
    std::optional<uint32_t> nextByteAt;
  };
  std::vector<Frame> frames;
  port.onHostByte = [&](uint8_t byte, uint32_t at) {
    if (!frames.empty() && !frames.back().nextByteAt)
      frames.back().nextByteAt = at;
    recent.push_back(byte);
    if (recent.size() > loaderEnd.size())
      recent.erase(recent.begin());
    if (recent == loaderEnd)
      port.dsr = plat::ModemLine::On;
  };
  kernel.onWrite = [&](uint32_t physical, unsigned count) {
    frames.push_back({physical, clock.Now(), std::nullopt});
    cpu.KernelSeesWrite(physical, uint16_t(count));
  };
  constexpr uint32_t kCodeOrigin = 0x6000, kStartFlag = 0x4001;
  dir.Write("target/BIOS.C", "#rcodorg rootcode 0 0x6000 0x1000 apply\n#rvarorg rootdata 0 0xbfff 0x1000 apply\n"
                             "const char biostable[600] = \"x\";\nint biosword;\nint twice(int a) { return a + a; }\n"
                             "int sum(int a) { return twice(a) + twice(a + 1) + twice(a + 2); }\n" +
                                 std::string(kKernelMark));
  // The board's library has no bound check.
  dir.Write("tsw.cfg", "index = 0\n");
  window.OpenFile(dir.Write("prog.c", "const char table[600] = \"x\";\nint total;\nmain()\n{\n  int i;\n"
                                      "  for (i = 0; i < 10; i++)\n    total = total + table[i];\n}\n"));
  Open();
  window.Build().optionA = false;
  Command(cmd::kCompile);
  ASSERT_EQ(window.Build().downloadState, 2u) << "the kernel loaded, the program compiled and loaded";

  // The gaps between one code frame and the next of the same compile.
  std::vector<uint32_t> kernelGaps, programGaps;
  bool programPart = false;
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    programPart = programPart || frames[i].physical == kStartFlag;
    if (frames[i].physical < kCodeOrigin || frames[i + 1].physical < kCodeOrigin)
      continue;
    ASSERT_TRUE(frames[i].nextByteAt);
    (programPart ? programGaps : kernelGaps).push_back(*frames[i].nextByteAt - frames[i].at);
  }
  ASSERT_FALSE(kernelGaps.empty());
  ASSERT_FALSE(programGaps.empty());
  EXPECT_GT(std::accumulate(kernelGaps.begin(), kernelGaps.end(), 0u), 0u);
  EXPECT_EQ(programGaps, std::vector<uint32_t>(programGaps.size(), 0u));
}

TEST(ShellLinkSettings, TheLinkWorksWithTheUsersPortRateAndAddress) {
  Settings settings{"7.06P", "/nowhere/"};
  settings.comm.port = 4;
  settings.comm.baudRate = 57600;
  settings.comm.useTcp = true;
  settings.comm.netAddressText = "10.0.0.20";
  settings.comm.controllerName = std::string(300, 'n');
  settings.comm.tcpPort = 4300;
  CurrentLinkSettings.currentBaud = 2400;
  ApplyLinkSettings(settings.comm);
  const LinkSettings &link = CurrentLinkSettings;
  EXPECT_EQ(link.port, 4);
  EXPECT_EQ(link.baud, 57600u);
  EXPECT_EQ(link.currentBaud, 57600u) << "the next open uses the user's rate";
  EXPECT_EQ(link.useTcp, 1);
  EXPECT_STREQ(link.netAddressText, "10.0.0.20");
  EXPECT_EQ(std::string(link.controllerName).size(), LinkSettings::kControllerNameSize - 1);
  EXPECT_EQ(link.tcpPort, 4300);
  CurrentLinkSettings = LinkSettings{};
}

} // namespace
} // namespace tsw::testing
