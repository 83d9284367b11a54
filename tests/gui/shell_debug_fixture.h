#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "debugger/debug_fake_board.h"
#include "debugger/debug_fake_products.h"
#include "debugger/debugengine.h"
#include "debugger/debuglink_adapter.h"
#include "gui/shell/commands.h"
#include "gui/shell/debug_ui.h"
#include "gui/shell/main_window.h"
#include "gui/shell/shell_state.h"
#include "gui/shell_board_fixture.h"

namespace tsw::testing {

// The IDE debugging on the board: the main window with its commands and
// the engine on the serial link, showing through the shell; the scripted
// CPU works on the in-process kernel's memory, and the compile's products
// (code start, labels, statement table) are the debugger tests' stand-in.
// The editors are made by `EditorFactory`.
template <class EditorFactory> class ShellDebugSession : public ShellBoard {
protected:
  void SetUp() override {
    ShellBoard::SetUp();
    ResetShellState();
    plat::SetPleaseWait(&pleaseWait);
    kernel.onWrite = [this](uint32_t physical, unsigned count) { cpu.KernelSeesWrite(physical, uint16_t(count)); };
    kernel.statusSource = [this] { return cpu.QueryTargetStatus(0xFF); };
    InstallDebugger(&ui);
    SetDebugSeams(&link, &products, &ui);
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

  DebugFakeBoard cpu{&kernel.memory};
  TargetDebugLink link;
  DebugFakeProducts products;
  CompileDriverControl compiler;
  EditorFactory editors;
  BoardEngine engine{settings};
  cMainWindow window{engine, compiler, settings, editors};
  ShellDebugUi ui{window};
};

} // namespace tsw::testing
