/*
 * Tests that the compiler's link host, reached through Host(), answers through the IDE shell
 * fixture's fakes: settings, numbered and plain message boxes, the please-wait window and stdio.
 * Its target macros come from the simulated kernel's flash id, RAM size and board type. A cold
 * load with missing loader files names each file with the setting that names it. The project's
 * macros reach the compile. Cases that loop open and close the serial port on each pass so that
 * each one starts fresh.
 */
#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_go/compile_request.h"
#include "compcore/link/tc/coldload.h"
#include "gui/shell_board_fixture.h"

#include <gtest/gtest.h>

namespace tsw::testing {
namespace {

TEST_F(ShellBoard, TheLinksDialogsAndSettingsAreTheShells) {
  settings.main.assumeCorvidCpu = false;
  settings.locations.coldloader = "COLDLOAD.BIN";
  settings.locations.pilotBios = "PILOT.BIN";
  // Every check below goes through this host, so each answer must pass from the compiler's own
  // part to the shell's.
  LinkHost &link = Host();
  EXPECT_NE(&link, &shellHost) << "the compiler answers its own part first";
  EXPECT_FALSE(link.AssumeCorvidCpu());
  // Writing through the host changes the shared settings object, not a copy held by the link.
  link.SetAssumeCorvidCpu(true);
  EXPECT_TRUE(settings.main.assumeCorvidCpu);
  EXPECT_EQ(link.ColdLoaderSetting(), "COLDLOAD.BIN");
  EXPECT_EQ(link.PilotBiosSetting(), "PILOT.BIN");
  EXPECT_EQ(link.ProgramDirectory(), "/progs/");

  struct Case {
    const char *name;
    uint32_t message;
    std::string argument;
    std::string shown;
  };
  const Case boxes[] = {
      {"numbered with its argument", 5023, "a.bin", "Cannot open 'a.bin'."},
      {"numbered without one", 5076, "", "No answer from the board."},
  };
  for (const Case &c : boxes) {
    SCOPED_TRACE(c.name);
    notifier.boxes.clear();
    // The text is the numbered message with its argument put in, so an empty argument leaves
    // message 5076 as it stands.
    link.ShowMessage(c.message, c.argument);
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_EQ(notifier.boxes[0].title, "Tessel C");
    EXPECT_EQ(notifier.boxes[0].text, c.shown);
  }
  notifier.boxes.clear();
  link.ShowText("plain");
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "plain");

  EXPECT_FALSE(link.WaitDialogOpen());
  link.OpenWaitDialog(true);
  EXPECT_TRUE(link.WaitDialogOpen());
  link.SetWaitMessage(5023, "b.bin");
  link.SetWaitText("loading");
  link.Pump();
  // The depth is set on the fake after Pump, so PumpDepth reports what the please-wait window
  // holds rather than counting calls.
  pleaseWait.depth = 1;
  EXPECT_EQ(link.PumpDepth(), 1u);
  link.CloseWaitDialog();
  EXPECT_FALSE(link.WaitDialogOpen());
  // A numbered wait message is formatted just as ShowMessage formats it, and every call is logged
  // in the order made.
  EXPECT_EQ(pleaseWait.calls,
            (std::vector<std::string>{"open cancel", "text Cannot open 'b.bin'.", "text loading", "pump", "close"}));

  std::string stdio;
  // The sink gets the raw bytes and a count, with no terminator, so the append uses the count.
  shellHost.stdioSink = [&](const uint8_t *bytes, unsigned count) {
    stdio.append(reinterpret_cast<const char *>(bytes), count);
  };
  const uint8_t out[] = {'h', 'i'};
  link.WriteStdioBlock(out, 2);
  EXPECT_EQ(stdio, "hi");

  // A compiler without the shell asks nobody.
  InstallCompilerShell(nullptr);
  EXPECT_EQ(Host().ProgramDirectory(), "");
}

// What the compiler shows (a full table, a failed send, its progress) is
// shown by the IDE: boxes as its message boxes, lines in its please-wait
// window.
TEST_F(ShellBoard, TheCompilersMessagesAreShownByTheIde) {
  // The first argument picks the way out: true makes a message box, false a line in the
  // please-wait window.
  ShowMessageF(true, "%s", "table full");
  ShowMessageF(false, "%u/%u", 3u, 10u);
  ASSERT_EQ(notifier.boxes.size(), 1u);
  EXPECT_EQ(notifier.boxes[0].text, "table full");
  EXPECT_EQ(pleaseWait.calls, (std::vector<std::string>{"text 3/10"}));
}

TEST_F(ShellBoard, TheCompilerReadsItsTargetMacrosFromTheBoard) {
  struct Case {
    const char *name;
    uint16_t flashId;
    uint8_t ramSize;
    uint16_t boardType;
    std::vector<std::pair<const char *, const char *>> macros;
  };
  // Board type shows in decimal (0x1234 is 4660, 0x0200 is 512), and RAM counts eight KiB a unit
  // (0x20 is 32, giving 256; 0x04 gives 32).
  const Case cases[] = {
      {"64-page flash, 256 KiB RAM",
       0xBFB6,
       0x20,
       0x1234,
       {{"_FLASH_SIZE_", "64"}, {"_RAM_SIZE_", "256"}, {"_BOARD_TYPE_", "4660"}}},
      {"16-page flash, 32 KiB RAM", 0x1F25, 0x04, 0x0200,
       {{"_FLASH_SIZE_", "16"}, {"_RAM_SIZE_", "32"}, {"_BOARD_TYPE_", "512"}}},
  };
  dir.Write("BIOS.C", "int b;\n#error \"stop\"\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    kernel.flashId = c.flashId;
    kernel.ramSize = c.ramSize;
    kernel.boardType = c.boardType;
    Open();
    source.compilePath = dir.Write("PROG.C", "int a;\n");
    // Set on each pass so the BIOS compiles first; its #error ends the compile after the macros
    // are defined.
    BiosFirstFlag() = true;
    EXPECT_NE(CompileFile(1) & kCompileFailedBit, 0) << "the BIOS stops at its #error";
    for (const auto &[name, value] : c.macros)
      EXPECT_STREQ(Host().IsMacroDefined(name), value) << name;
    // Closing the port opened by Open() lets the next case open it again against the kernel's new
    // values.
    CloseSerialPort();
  }
}

// A cold load without its file says which file, and which setting of which
// section of which settings file names it.
TEST_F(ShellBoard, AMissingLoaderFileIsNamedWithTheSettingThatNamesIt) {
  settings.locations.coldloader = "../bios/cold.bin";
  settings.locations.pilotBios = "../bios/pilot.bin";
  ColdLoadTarget();
  EXPECT_FALSE(SendLoaderBlock());
  const std::string where = "|Corvid Specific File Locations|" + settings.FilePath();
  ASSERT_EQ(notifier.boxes.size(), 2u);
  // The box text is file, setting, section and settings file joined by bars; the file shows as
  // "/bios/cold.bin", not as the "../" path that was set.
  EXPECT_EQ(notifier.boxes[0].text, "/bios/cold.bin|Coldloader" + where);
  EXPECT_EQ(notifier.boxes[1].text, "/bios/pilot.bin|PilotBIOS" + where);
}

TEST_F(ShellBoard, TheUsersDefinesReachEveryCompile) {
  std::vector<std::string> defines = {"SPEED", "9600"};
  // The macros come back as one flat list of name then value, so "SPEED" gets "9600".
  source.projectMacros = [&defines] { return defines; };
  dir.Write("BIOS.C", "int b;\n#error \"stop\"\n");
  Open();
  source.compilePath = dir.Write("PROG.C", "int a;\n");
  BiosFirstFlag() = true;
  EXPECT_NE(CompileFile(1) & kCompileFailedBit, 0) << "the BIOS stops at its #error";
  EXPECT_STREQ(Host().IsMacroDefined("SPEED"), "9600");
  CloseSerialPort();
}

} // namespace
} // namespace tsw::testing
