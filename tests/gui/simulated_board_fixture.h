#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "debugger/debugengine.h"
#include "foundation/restext.h"
#include "gui/editor/source_editor.h"
#include "gui/panes/debugger_panes.h"
#include "gui/settings_fixture.h"
#include "gui/shell/application.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/resource_builder.h"
#include "gui/shell_fakes.h"
#include "platform/format.h"
#include "platform/notify.h"
#include "simboard/simboard_process.h"
#include "support/buildbin.h"
#include "support/tempdir.h"

namespace tsw::testing {

inline constexpr char kPassPhrase[] = "sim";
inline constexpr uint32_t kAddWatchButton = 103;
// 127.0.0.1 as the settings keep it, in network byte order.
inline constexpr unsigned kLoopbackSetting = 0x0100007F;

// The IDE as a user without a board starts it: the simulated board on
// 127.0.0.1, Options > Communications set to it, the target library and
// kernel of the source tree.
class SimulatedBoardIde : public ::testing::Test {
protected:
  void SetUp() override {
    // The board's kernel, compiled as the board's maker would.
    std::filesystem::copy_file(target + "SIMBIOS.C", kernel / "SIMBIOS.C");
    // In the kernel's folder: no tsw.cfg of the folder the test runs in is read.
    const std::string compile = "cd " + kernel.path() + " && " + testing::BuildBin() + "/tswcc -lib " + target +
                                "LIB.DIR -kernel " + (kernel / "SIMBIOS.C") + " >/dev/null";
    ASSERT_EQ(std::system(compile.c_str()), 0);
  }

  // Starts the board (`options`: more of the tool's options) and points
  // Options > Communications at it; the IDE's kernel source is `bios`, a
  // copy of the source tree's unless given: the IDE compiles the kernel
  // beside its source, and tests side by side must not write one another's
  // kernel images.
  void StartBoard(std::vector<std::string> options = {}, std::string bios = {}) {
    options.push_back("--kernel");
    options.push_back(kernel / "SIMBIOS.bin");
    board.reset();
    board.emplace(kPassPhrase, options);
    ASSERT_NE(board->Port(), 0) << "the simulated board did not start";
    PointIdeAt(board->Port(), bios);
  }
  // Options > Communications set to the board at `port`, the IDE's kernel
  // source as StartBoard takes it.
  void PointIdeAt(uint16_t port, std::string bios = {}) {
    if (bios.empty()) {
      bios = sources / "SIMBIOS.C";
      std::filesystem::copy_file(target + "SIMBIOS.C", bios, std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::create_directories(home.Base());
    std::ofstream ini(home.Base() + "/7.06P.ini");
    ini << "[Tessel C]\n"
        << (assumeCorvid ? "Assume Corvid CPU=" + std::to_string(int(*assumeCorvid)) + "\n" : std::string())
        << "UserBIOSEnabled=1\nUserLibEnabled=1\n"
        << "[Tessel C Communications]\nUseTCP=1\nNet Address=" << kLoopbackSetting
        << "\nString Net Address=127.0.0.1\nTCP Port=" << port << "\n"
        << "[Corvid Specific File Locations]\nDefaultUSERBIOS=" << bios << "\nUserLibDir=" << target << "LIB.DIR\n";
  }

  // Runs the IDE until `session` returns, with `arguments` on its command
  // line; every pass-phrase question is answered as the board's user would.
  void Run(const std::function<void(tswApp &)> &session, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), "tsw");
    std::vector<char *> argv;
    for (std::string &argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    RunOptions options;
    options.notifier = &notifier;
    options.started = [&](tswApp &app) {
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [this] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || (dialogUser && dialogUser(*dialog)))
          return;
        const QString answer = QString::fromStdString(dialogText.empty() ? passPhrase : dialogText);
        // The address and watch dialogs take their text in a combo box.
        if (auto *combo = dialog->findChild<QComboBox *>(); combo && combo->isEditable())
          combo->setEditText(answer);
        else if (auto *text = dialog->findChild<QLineEdit *>())
          text->setText(answer);
        // The watch dialog: the expression goes on the list.
        if (auto *add = dynamic_cast<QPushButton *>(FindControl(*dialog, kAddWatchButton));
            add && addWatch && !dialogText.empty())
          add->click();
        if (auto *ok = dynamic_cast<QPushButton *>(FindControl(*dialog, 1)))
          ok->click();
        else
          dialog->accept();
      });
      answer.start(5);
      session(app);
      answer.stop();
      app.MainFrame()->close();
    };
    RunTsw(int(arguments.size()), argv.data(), options);
  }

  static void Command(tswApp &app, uint16_t id) { app.MainFrame()->Router().Dispatch(id); }
  // The editor's breakpoint command, at its caret.
  static void ToggleBreakpoint(cTextEdit &editor, int32_t line) {
    editor.SetCaret(line, 4);
    const CommandHandlers::Entry *toggle = editor.EditWidget()->OwnCommands().Find(cmd::kBreakpoint20);
    ASSERT_NE(toggle, nullptr);
    toggle->worker();
  }

  // The board's events arrive in their own time: the poll timer's ticks,
  // until `done`. The bound only keeps a board that never answers from
  // holding the run: the simulator shares the machine with the rest of the
  // suite, and a 30 KB download with its run takes over 10 s on a busy one.
  static constexpr int kPollTicks = 6000;
  static constexpr std::chrono::milliseconds kPollTick{10};
  static bool PollUntil(tswApp &app, const std::function<bool()> &done) {
    for (int i = 0; i < kPollTicks && !done(); ++i) {
      std::this_thread::sleep_for(kPollTick);
      app.MainClient()->Core().PollTick();
      QApplication::processEvents();
    }
    return done();
  }

  static cStdioPane *Stdio(tswApp &app) {
    auto *frame = dynamic_cast<cFrame *>(app.MainClient()->PaneFrame(DebugPane::Stdio));
    return frame ? dynamic_cast<cStdioPane *>(frame->Pane()) : nullptr;
  }
  static std::string PaneText(tswApp &app, DebugPane which) {
    std::string text;
    if (auto *frame = dynamic_cast<cFrame *>(app.MainClient()->PaneFrame(which)))
      if (auto *pane = dynamic_cast<cShellRingPane *>(frame->Pane()))
        for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
          text += std::string(pane->Ring().GetLine(i)) + "\n";
    return text;
  }
  static std::string StdioText(tswApp &app) { return PaneText(app, DebugPane::Stdio); }
  static int32_t MarkedLine() {
    const ExecutionMarker &m = ExecutionMarkerInUse();
    return m.marked ? int32_t(m.position >> 16) : -1;
  }
  // A numbered message as the IDE's language module has it.
  static std::string Text(unsigned message) { return GetResourceString(message); }
  // A failure of the connection to the board at 127.0.0.1 and `port`.
  static std::string BoardText(unsigned message, uint16_t port) {
    return plat::FormatText(Text(message), "127.0.0.1", unsigned(port));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto &box : notifier.boxes)
      texts.push_back(box.text);
    return texts;
  }

  // Works the dialogs it takes (true) in place of the answers below.
  std::function<bool(QDialog &)> dialogUser;
  // What the next watch or address dialog is given; the pass phrase when
  // empty.
  std::string dialogText;
  // The watch dialog's text goes on the list (Add) before OK; without, it
  // is evaluated once.
  bool addWatch = true;
  std::string passPhrase = kPassPhrase;
  // "Assume Corvid CPU" as PointIdeAt writes it; none leaves the IDE's
  // default.
  std::optional<bool> assumeCorvid = false;
  const std::string target = std::string(TSW_SOURCE_DIR) + "/target/";
  testing::TempDir kernel;
  std::optional<testing::SimulatedBoardProcess> board;
  testing::ConfigHome home;
  testing::TempDir sources;
  plat::RecordingNotifier notifier;
};

} // namespace tsw::testing
