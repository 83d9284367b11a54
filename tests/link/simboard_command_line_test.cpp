#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "simboard/simboard_process.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

// The simulated board's command line as a user types it: what it is given
// is checked before the board starts, and nothing it is given holds it.
namespace tsw::testing {
namespace {

// Far beyond what a refusal takes: only a board that waits on its input
// comes near it.
constexpr auto kHungAfter = std::chrono::seconds(20);

struct CommandRun {
  std::optional<int> status; // none: it was still running at the limit
  std::string out, err;
};

CommandRun RunBoardCommand(std::vector<std::string> args) {
  TempDir dir;
  const std::string out = dir / "out", err = dir / "err";
  const std::string tool = BuildBin() + "/tsw_simboard";
  args.insert(args.begin(), tool);
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  CommandRun run;
  run.status = WaitForExit(pid, kHungAfter);
  if (!run.status) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  run.out = dir.Read("out");
  run.err = dir.Read("err");
  return run;
}

constexpr char kUsageStart[] = "usage: tsw_simboard ";

TEST(SimulatedBoardCommandLine, HelpPrintsTheUsageAndEnds) {
  for (const char *help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const CommandRun run = RunBoardCommand({help});
    EXPECT_EQ(run.status, std::optional<int>(0));
    EXPECT_EQ(run.out.rfind(kUsageStart, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--kernel FILE"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// A kernel image that is not a regular file is refused with the reason, as
// the IDE refuses it, before the board listens; a pipe held it for good.
TEST(SimulatedBoardCommandLine, AKernelThatIsNoRegularFileIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "kernel.bin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path, reason;
  };
  for (const Case &c : {Case{fifo, "it is not a regular file"}, Case{dir.path(), "it is not a regular file"},
                        Case{dir / "none.bin", "there is no such file"}}) {
    SCOPED_TRACE(c.path);
    const CommandRun run = RunBoardCommand({"--kernel", c.path, "--discovery-ports", "0"});
    EXPECT_EQ(run.status, std::optional<int>(1));
    EXPECT_EQ(run.err, "tsw_simboard: cannot read the kernel '" + c.path + "': " + c.reason + "\n");
    EXPECT_EQ(run.out, "") << "no port announced";
  }
}

TEST(SimulatedBoardCommandLine, AMistypedLineNamesWhatIsWrongAndPrintsTheUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string fault;
  };
  const Case cases[] = {
      {{"--port", "42x"}, "--port needs a port number from 0 to 65535, not '42x'"},
      {{"--port", "70000"}, "--port needs a port number from 0 to 65535, not '70000'"},
      {{"--discovery-ports", "4242,"}, "--discovery-ports needs REQUEST,REPLY port numbers, not '4242,'"},
      {{"--cut-download", "-5"}, "--cut-download needs a byte count, not '-5'"},
      {{"--pass", "sim", "--kernel"}, "--kernel needs a file"},
      {{"--kernel", ""}, "--kernel needs a file, not ''"},
      {{"--verbose"}, "unknown option '--verbose'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    const CommandRun run = RunBoardCommand(c.args);
    EXPECT_EQ(run.status, std::optional<int>(2));
    EXPECT_EQ(run.err.rfind("tsw_simboard: " + c.fault + "\n" + kUsageStart, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// SIGTERM ends the board as Ctrl+C does, in good order.
TEST(SimulatedBoardCommandLine, SigtermAndCtrlCEndTheBoard) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    SimulatedBoardProcess board("sim");
    ASSERT_NE(board.Port(), 0);
    EXPECT_EQ(board.Stop(signal, kHungAfter), std::optional<int>(0));
  }
}

} // namespace
} // namespace tsw::testing
