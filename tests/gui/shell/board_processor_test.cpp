#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui/settings_fixture.h"
#include "gui/simulated_board_fixture.h"
#include "foundation/msgnumbers.h"
#include "platform/format.h"

// A program is built for the processor the board has, or it does not go
// to the board: the board's kernel says its processor when the IDE
// connects, and the IDE says what to change before anything is loaded.
namespace tsw {
namespace {

// It keeps running once it printed: a program that ends is reported.
constexpr char kHello[] = "main()\n{\n  printf(\"hello\\n\");\n  for (;;) {\n  }\n}\n";

class BoardProcessor : public testing::SimulatedBoardIde {
protected:
  // The kernel compiled for `cpu` ("z180" or "corvid") in a folder of its
  // own; its image.
  std::string KernelFor(const std::string &cpu) {
    std::filesystem::create_directories(kernels / cpu);
    std::filesystem::copy_file(target + "SIMBIOS.C", kernels / (cpu + "/SIMBIOS.C"));
    const std::string compile = "cd " + kernels / cpu + " && " + testing::BuildBin() + "/tswcc -cpu " + cpu + " -lib " +
                                target + "LIB.DIR -kernel SIMBIOS.C >/dev/null";
    EXPECT_EQ(std::system(compile.c_str()), 0);
    return kernels / (cpu + "/SIMBIOS.bin");
  }
  // F5, then F4 until the program printed its line.
  bool DebugsAndPrints(tswApp &app, const std::string &line) {
    Command(app, cmd::kCompile);
    if (!app.MainClient()->Core().Debugging())
      return false;
    Command(app, cmd::kRun);
    const bool printed = PollUntil(app, [&] { return StdioText(app).find(line) != std::string::npos; });
    Command(app, cmd::kStop);
    return printed && PollUntil(app, [&] { return app.MainClient()->Core().State() == RunState::Stopped; });
  }

  // F5 without a box, then F4 until the program's end is told as `ended`.
  bool DebugsAndEnds(tswApp &app, const std::string &ended) {
    const size_t before = notifier.boxes.size();
    Command(app, cmd::kCompile);
    if (!app.MainClient()->Core().Debugging() || notifier.boxes.size() != before)
      return false;
    Command(app, cmd::kRun);
    return PollUntil(app, [&] { return notifier.boxes.size() > before; }) && BoxTexts().back() == ended &&
           app.MainClient()->Core().State() == RunState::Stopped;
  }

  testing::TempDir kernels;
  // The kernel the IDE compiles from the shipped one goes here, apart from
  // other tests'.
  testing::CacheHome cache;
};

TEST_F(BoardProcessor, AProgramForTheOtherProcessorIsNamedBeforeAnythingIsLoaded) {
  struct Case {
    const char *name;
    // The board's kernel's processor; the setting "Assume Corvid CPU",
    // none for the IDE's default; the line the kernel source gets.
    std::string boardCpu;
    std::optional<bool> assumeCorvidSetting;
    std::string kernelSourceLine;
    unsigned message;
  };
  const Case cases[] = {
      {"the IDE's default on the simulated board", "z180", std::nullopt, "", 5160},
      {"a Z180 program for a Corvid board", "corvid", false, "", 5161},
      {"a kernel source of the Corvid's", "z180", false, "#asm\nIOP_USE_CRV:: equ 1\n#endasm\n", 5162},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notifier.boxes.clear();
    board.reset();
    board.emplace(testing::kPassPhrase, std::vector<std::string>{"--kernel", KernelFor(c.boardCpu)});
    ASSERT_NE(board->Port(), 0);
    assumeCorvid = c.assumeCorvidSetting;
    std::string bios;
    if (!c.kernelSourceLine.empty()) {
      std::ifstream shipped(target + "SIMBIOS.C", std::ios::binary);
      bios = sources.Write("corvid/SIMBIOS.C",
                           c.kernelSourceLine + std::string(std::istreambuf_iterator<char>(shipped), {}));
    }
    PointIdeAt(board->Port(), bios);
    const std::string program = sources.Write("hello.c", kHello);
    std::filesystem::remove(sources / "hello.bin");
    std::string told;
    Run([&](tswApp &app) {
      ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
      Command(app, cmd::kCompile);
      EXPECT_FALSE(app.MainClient()->Core().Debugging());
      told = BoardText(c.message, board->Port());
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{told});
    EXPECT_FALSE(std::filesystem::exists(sources / "hello.bin")) << "the program was not even compiled";
    std::filesystem::remove_all(kernels / c.boardCpu);
  }
}

// The box's advice holds: with the setting turned as it says, the next F5
// debugs the program on the board.
TEST_F(BoardProcessor, TurningTheSettingTheBoxNamesDebugsOnTheBoard) {
  assumeCorvid.reset();
  StartBoard();
  const std::string program = sources.Write("hello.c", kHello);
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    Command(app, cmd::kCompile);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{BoardText(5160, board->Port())});
    Command(app, cmd::kAssumeCorvid);
    EXPECT_TRUE(DebugsAndPrints(app, "hello")) << StdioText(app) << ::testing::PrintToString(BoxTexts());
  });
  EXPECT_EQ(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
}

// A refused F5 leaves the session and the board as they were: the kernel it
// compiled for the other processor neither starts the next program's image
// nor lands on the board. The program loaded after the setting was turned
// runs to its end and says so, the next F5 debugs without a box, and so
// does another IDE that connects to the same board.
TEST_F(BoardProcessor, ARefusedLoadLeavesTheSessionAndTheBoardAsTheyWere) {
  assumeCorvid.reset();
  StartBoard();
  const std::string program = sources.Write("ends.c", "main()\n{\n  printf(\"hello\\n\");\n}\n");
  std::string ended;
  Run([&](tswApp &app) {
    // In the IDE's language, which is there once it runs.
    ended = plat::FormatText(Text(kMsgRunTimeErrorCode), 0);
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    MainWindowCore &core = app.MainClient()->Core();
    Command(app, cmd::kCompile);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{BoardText(kMsgBoardIsZ180, board->Port())});
    Command(app, cmd::kAssumeCorvid);
    ASSERT_TRUE(DebugsAndEnds(app, ended)) << StdioText(app) << ::testing::PrintToString(BoxTexts());
    Command(app, cmd::kLeaveDebugging);
    Command(app, cmd::kCompile);
    EXPECT_TRUE(core.Debugging());
    EXPECT_EQ(BoxTexts().size(), 2u) << ::testing::PrintToString(BoxTexts());
  });
  // Another IDE, with the settings the board's script writes.
  assumeCorvid = false;
  PointIdeAt(board->Port());
  notifier.boxes.clear();
  Run([&](tswApp &app) {
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    EXPECT_TRUE(DebugsAndEnds(app, ended)) << StdioText(app);
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ended});
}

// The README's road: scripts/simboard.sh starts the board and sets up the
// IDE's settings named "simboard"; the IDE started with them on a program
// debugs it with nothing set by hand.
TEST_F(BoardProcessor, TheReadmesRoadDebugsOnTheSimulatedBoardWithNothingSet) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t script = ::fork();
  if (script == 0) {
    ::setpgid(0, 0);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::setenv("TSW_BUILD_BIN", testing::BuildBin().c_str(), 1);
    const std::string path = std::string(TSW_SOURCE_DIR) + "/scripts/simboard.sh";
    ::execl("/bin/sh", "sh", path.c_str(), testing::kPassPhrase, "0", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  struct ScriptEnds {
    pid_t pid;
    // Ctrl+C, as the README says.
    ~ScriptEnds() {
      ::kill(-pid, SIGINT);
      ::waitpid(pid, nullptr, 0);
    }
  } ends{script};
  std::FILE *lines = ::fdopen(out[0], "r");
  std::string said;
  char line[512];
  while (said.find("scripts/tsw.sh -c simboard") == std::string::npos && std::fgets(line, sizeof line, lines))
    said += line;
  ASSERT_NE(said.find("scripts/tsw.sh -c simboard"), std::string::npos) << said;
  const std::string program = sources.Write("hello.c", kHello);
  Run([&](tswApp &app) { EXPECT_TRUE(DebugsAndPrints(app, "hello")) << StdioText(app); }, {"-c", "simboard", program});
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
  std::fclose(lines);
}

} // namespace
} // namespace tsw
