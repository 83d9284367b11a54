// Stepping on the simulated board as a user sees it: the IDE, offscreen,
// compiles a printf loop onto the board and steps over its statements with
// its own Step Over command (F8), each step timed from the command to the
// stop the IDE shows. Prints the median and the worst of 20 steps over a
// plain line and of 20 over a printf. A step that does not stop, a compile
// that does not reach the board or output that goes missing prints an
// ERROR line instead, and the exit code is 1.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/debugengine.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debugger_panes.h"
#include "gui/settings_fixture.h"
#include "gui/shell/application.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "platform/notify.h"
#include "simboard/simboard_process.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

namespace {

using namespace tsw;
using Clock = std::chrono::steady_clock;

constexpr char kPassPhrase[] = "bench";
constexpr size_t kStepsOfEachKind = 20;
// A step that has not stopped after this long has failed.
constexpr auto kStepLimit = std::chrono::seconds(30);
// 127.0.0.1 as the settings keep it, in network byte order.
constexpr unsigned kLoopbackSetting = 0x0100007F;

// The help's first program, with a plain line beside its printf.
constexpr char kProgram[] = "int total;\n"
                            "main()\n"
                            "{\n"
                            "  int i;\n"
                            "  total = 0;\n"
                            "  for (i = 0; i < 30000; i++) {\n"
                            "    total = total + i;\n"
                            "    printf(\"total %d\\n\", total);\n"
                            "  }\n"
                            "}\n";
constexpr char kPrintfText[] = "printf";

struct Figures {
  std::vector<double> plain, printf;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int32_t MarkedLine() {
  const ExecutionMarker &m = ExecutionMarkerInUse();
  return m.marked ? int32_t(m.position >> 16) : -1;
}

std::string StdioText(tswApp &app) {
  std::string text;
  if (auto *frame = dynamic_cast<cFrame *>(app.MainClient()->PaneFrame(DebugPane::Stdio)))
    if (auto *pane = dynamic_cast<cShellRingPane *>(frame->Pane()))
      for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
        text += std::string(pane->Ring().GetLine(i)) + "\n";
  return text;
}

// Steps over statements until there are enough of each kind; the error,
// empty when none.
std::string Steps(tswApp &app, const std::vector<std::string> &lines, Figures &figures) {
  app.MainFrame()->Router().Dispatch(cmd::kCompile);
  if (app.MainClient()->Core().State() != RunState::Stopped)
    return "the compile did not stop the program at its start";
  unsigned printed = 0;
  while (figures.plain.size() < kStepsOfEachKind || figures.printf.size() < kStepsOfEachKind) {
    const int32_t line = MarkedLine();
    if (line < 0 || size_t(line) >= lines.size())
      return "the stop shows no line of the program";
    const bool overPrintf = lines[size_t(line)].find(kPrintfText) != std::string::npos;
    const Clock::time_point start = Clock::now();
    app.MainFrame()->Router().Dispatch(cmd::kStepOver);
    // The IDE learns of the stop by its own poll timer.
    while (app.MainClient()->Core().State() != RunState::Stopped) {
      if (Clock::now() - start > kStepLimit)
        return "a step over line " + std::to_string(line + 1) + " did not stop";
      if (app.MainClient()->Core().State() == RunState::NotDebugging)
        return "debugging ended during a step over line " + std::to_string(line + 1);
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double ms = Milliseconds(Clock::now() - start);
    std::vector<double> &kind = overPrintf ? figures.printf : figures.plain;
    if (kind.size() < kStepsOfEachKind)
      kind.push_back(ms);
    printed += overPrintf ? 1 : 0;
  }
  const std::string shown = StdioText(app);
  const std::string last = "total " + std::to_string(printed * (printed - 1) / 2);
  if (shown.find(last) == std::string::npos)
    return "the program's output lacks \"" + last + "\": " + shown.substr(0, 200);
  return {};
}

void Print(const char *what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const double median = (times[(times.size() - 1) / 2] + times[times.size() / 2]) / 2;
  std::printf("step over %s on the simulated board: median %.0f ms, worst %.0f ms of %zu steps\n", what, median,
              times.back(), times.size());
}

} // namespace

int main() {
  if (std::system("command -v sz80 >/dev/null") != 0) {
    std::printf("step over on the simulated board: ERROR: sz80 is not installed (scripts/setup.sh)\n");
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string target = std::string(TSW_SOURCE_DIR) + "/target/";
  const std::string bin = testing::BuildBin();
  testing::TempDir kernel, sources;
  testing::ConfigHome home;
  // The board keeps its kernel, compiled as its maker would.
  std::filesystem::copy_file(target + "SIMBIOS.C", kernel / "SIMBIOS.C");
  if (std::system(
          (bin + "/tswcc -lib " + target + "LIB.DIR -kernel " + (kernel / "SIMBIOS.C") + " >/dev/null").c_str()) != 0) {
    std::printf("step over on the simulated board: ERROR: the board's kernel does not compile\n");
    return 1;
  }
  testing::SimulatedBoardProcess board(kPassPhrase, {"--kernel", kernel / "SIMBIOS.bin"});
  if (board.Port() == 0) {
    std::printf("step over on the simulated board: ERROR: the simulated board did not start\n");
    return 1;
  }
  // The IDE compiles the kernel beside its source: a copy of its own.
  const std::string bios = sources / "SIMBIOS.C";
  std::filesystem::copy_file(target + "SIMBIOS.C", bios);
  std::filesystem::create_directories(home.Base());
  std::ofstream(home.Base() + "/7.06P.ini")
      << "[Tessel C]\nAssume Corvid CPU=0\nUserBIOSEnabled=1\nUserLibEnabled=1\n"
      << "[Tessel C Communications]\nUseTCP=1\nNet Address=" << kLoopbackSetting
      << "\nString Net Address=127.0.0.1\nTCP Port=" << board.Port() << "\n"
      << "[Corvid Specific File Locations]\nDefaultUSERBIOS=" << bios << "\nUserLibDir=" << target << "LIB.DIR\n";
  const std::string program = sources.Write("steps.c", kProgram);
  std::vector<std::string> lines;
  for (std::istringstream in(kProgram); !in.eof();) {
    std::string line;
    std::getline(in, line);
    lines.push_back(line);
  }

  Figures figures;
  std::string error;
  plat::RecordingNotifier notifier;
  RunOptions options;
  options.notifier = &notifier;
  options.started = [&](tswApp &app) {
    // The pass phrase, as the board's user types it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
      auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (!dialog)
        return;
      if (auto *text = dialog->findChild<QLineEdit *>())
        text->setText(kPassPhrase);
      dialog->accept();
    });
    answer.start(5);
    if (!app.MainClient()->OpenFile(program))
      error = "the program does not open";
    else
      error = Steps(app, lines, figures);
    answer.stop();
    app.MainFrame()->close();
  };
  static char name[] = "tsw";
  char *argv[] = {name, nullptr};
  RunTsw(1, argv, options);
  if (error.empty() && !notifier.boxes.empty())
    error = "the IDE said \"" + notifier.boxes.front().text + "\"";
  if (!error.empty()) {
    std::printf("step over on the simulated board: ERROR: %s\n", error.c_str());
    return 1;
  }
  Print("a plain line", figures.plain);
  Print("a printf", figures.printf);
  return 0;
}
