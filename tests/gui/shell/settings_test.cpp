/*
 * Exercises the IDE settings store. A Settings object, built from a version text and a program
 * directory, loads an INI file named after that version inside the ConfigHome settings directory,
 * and Save writes it back. The tests seed the file with the profile helpers, load it, and check
 * the in-memory values, the text written back and the message boxes sent to a recording notifier.
 * They cover first-start defaults, path forms, per-version files, range checks and their single
 * combined report, window placement taken from a SettingsHost, damaged or foreign content that a
 * save must keep, and files or folders that cannot be used.
 */
#include "gui/shell/settings.h"

#include "fakes/fake_texts.h"
#include "foundation/msgnumbers.h"
#include "gui/settings_fixture.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace tsw {
namespace {

namespace fs = std::filesystem;
using plat::GetProfileString;
using plat::WritePrivateProfileString;
using tsw::testing::ConfigHome;

// Version text; the settings file is this text plus ".ini" inside the settings directory, as the
// first test shows.
constexpr const char *kVersion = "7.06P";
constexpr const char *kExe = "/opt/tsw/";

// Host whose MainWindow returns whatever state the test last assigned.
class FakeHost : public SettingsHost {
public:
  std::optional<MainWindowState> state;
  std::optional<MainWindowState> MainWindow() const override { return state; }
};

TEST(Settings, FirstStartGivesEveryDefaultAndWritesOnlyTheDocumentPages) {
  ConfigHome home;
  Settings s(kVersion, kExe);
  // Set before Load with no file present; the value survives because an absent key leaves it as it
  // is.
  s.main.resourceModule = "ENGLISH.DLL";
  s.Load();

  EXPECT_EQ(s.main.resourceModule, "ENGLISH.DLL");
  EXPECT_TRUE(s.main.toolBarOn);
  EXPECT_TRUE(s.main.zoomed);
  EXPECT_EQ(s.main.right, 640);
  EXPECT_EQ(s.main.bottom, 480);
  EXPECT_EQ(s.recentFiles.Limit(), 9);
  EXPECT_EQ(s.editor.tabs, 3);
  EXPECT_EQ(s.comm.port, 1) << "the machine's first serial device";
  EXPECT_EQ(s.comm.baudRate, 115200u);
  EXPECT_EQ(s.comm.currentBaud, 115200u);
  EXPECT_EQ(s.comm.tcpPort, 4244);
  EXPECT_EQ(s.comm.disableModemInt, 1);
  EXPECT_EQ(s.compiler.maxRows, 2);
  EXPECT_EQ(s.compiler.maxErrors, 10);
  EXPECT_EQ(s.stdio.outputPath, "TS.OUT");
  EXPECT_EQ(s.stdio.inputPath, "TS.IN");
  EXPECT_TRUE(s.stdio.ansiEscapes);
  EXPECT_TRUE(s.environment.searchFromCursor);
  EXPECT_EQ(s.environment.customColors[15], kWhite);
  EXPECT_EQ(s.personality.distribution, "Tessel C Dist. 7.06P");
  EXPECT_EQ(s.personality.defaultH, "default.h");
  EXPECT_EQ(s.locations.coldloader, "../bios/coldload.bin");
  EXPECT_EQ(s.locations.defaultLibDir, "../target/LIB.DIR");
  EXPECT_EQ(s.locations.defaultBios, "SIMBIOS.C");
  EXPECT_EQ(s.locations.userLibDir, "lib.dir");
  const PaneSettings &editor = s.Pane(PaneKind::kEditor);
  EXPECT_EQ(editor.font.height, -14);
  EXPECT_EQ(editor.font.faceName, "Courier New");
  EXPECT_EQ(editor.font.weight, 400);
  EXPECT_EQ(editor.font.charSet, 1);
  EXPECT_EQ(editor.font.pitchAndFamily, 1);
  EXPECT_EQ(editor.Color(ColorRole::kForeground).useDefault, 1u);
  // Absent colours mean "default" but keep the colour the ranges use.
  const ColorSetting &cursor = s.Pane(PaneKind::kDebugEditor).Color(ColorRole::kExecutionCursorFg);
  EXPECT_EQ(cursor.useDefault, 1u);
  EXPECT_EQ(cursor.color, Rgb(0, 0, 0));
  EXPECT_EQ(s.Pane(PaneKind::kStack).placement.state, WindowPlacement::kNone);

  // Load alone already writes the Personality URLs into the file, while main-section keys such as
  // ToolBarOn appear only after Save.
  std::string file = s.FilePath();
  EXPECT_EQ(file, home.Base() + "/7.06P.ini");
  EXPECT_EQ(GetProfileString("Tessel C Personality", "DefaultURL", "", file), "/opt/help/index.html");
  EXPECT_EQ(GetProfileString("Tessel C Personality", "DefaultOperatorURL", "", file),
            "/opt/help/dialect.html#operators");
  EXPECT_EQ(GetProfileString("Tessel C", "ToolBarOn", "absent", file), "absent");

  // Save writes a header for each section, followed by a newline; under the default limit of nine
  // the recent files fill File A to File I, and File J stays absent.
  ASSERT_TRUE(s.Save());
  std::string text = home.dir().Read("Brindle/TSW/Corvid/7.06P.ini");
  for (const char *section : {"Tessel C",
                              "Tessel C Editor",
                              "Tessel C Communications",
                              "Tessel C Compiler",
                              "Tessel C Stdio Window",
                              "Tessel C Message Window",
                              "Tessel C Watch Window",
                              "Tessel C Assembly Window",
                              "Tessel C Dump Window",
                              "Tessel C Register Window",
                              "Tessel C Stack Window",
                              "Tessel C Library Lookup Window",
                              "Tessel C Error Editor",
                              "Tessel C Debug Editor",
                              "Tessel C Environment",
                              "Tessel C Personality",
                              "Tessel C Download Configuration",
                              "Corvid Specific File Locations",
                              "File A",
                              "File I"})
    EXPECT_NE(text.find("[" + std::string(section) + "]\n"), std::string::npos) << section;
  EXPECT_EQ(GetProfileString("File J", "Path", "absent", file), "absent"); // beyond the limit
}

// Stored paths are written as the IDE's users write them; every one is
// read in this machine's form, and the defaults name what ships beside the
// program, where the build puts it too.
TEST(Settings, StoredAndDefaultPathsAreInThisMachinesFormAndNameWhatShips) {
  ConfigHome home;
  Settings stored(kVersion, kExe);
  // The directory must exist before WritePrivateProfileString can create the file in it.
  fs::create_directories(fs::path(stored.FilePath()).parent_path());
  WritePrivateProfileString("Corvid Specific File Locations", "Coldloader", "bios\\cold.bin", stored.FilePath());
  // Backslashes become slashes and the path is normalised: "\libs\.\my\..\LIB.DIR" loses the "."
  // and the "my\.." pair, leaving "/libs/LIB.DIR".
  WritePrivateProfileString("Corvid Specific File Locations", "UserLibDir", "\\libs\\.\\my\\..\\LIB.DIR",
                            stored.FilePath());
  WritePrivateProfileString("Tessel C Personality", "HelpFile", "help\\tsw.html", stored.FilePath());
  stored.Load();
  EXPECT_EQ(stored.locations.coldloader, "bios/cold.bin");
  EXPECT_EQ(stored.locations.userLibDir, "/libs/LIB.DIR");
  EXPECT_EQ(stored.personality.helpFile, "help/tsw.html");

  // Defaults built against the real program directory must name files that exist: the library
  // directory, the BIOS under ../target/, both help files, and the keyword page once its '#'
  // fragment is cut off.
  Settings fresh(kVersion, plat::ProgramDirectory() + "/");
  for (const std::string *path :
       {&fresh.locations.coldloader, &fresh.locations.pilotBios, &fresh.locations.corvidRtiFile,
        &fresh.locations.defaultLibDir, &fresh.personality.helpFile, &fresh.personality.defaultURL,
        &fresh.personality.defaultKeywordURL, &fresh.personality.defaultFunctionURL,
        &fresh.personality.defaultOperatorURL})
    EXPECT_EQ(path->find('\\'), std::string::npos) << *path;
  const std::string program = plat::ProgramDirectory() + "/";
  for (const std::string &shipped :
       {program + fresh.locations.defaultLibDir, program + "../target/" + fresh.locations.defaultBios,
        program + fresh.personality.helpFile, program + fresh.personality.helpIRFile,
        fresh.personality.defaultKeywordURL.substr(0, fresh.personality.defaultKeywordURL.find('#'))})
    EXPECT_TRUE(fs::exists(shipped)) << shipped;
}

TEST(Settings, EachVersionTextNamesItsOwnFileInsideTheSettingsDirectory) {
  ConfigHome home;
  // Extras that are empty, hold separators or "..", run to 300 characters or look percent-encoded
  // must each still give a file inside the settings directory.
  const std::string extras[] = {"", "../x", "a/b", "/etc/passwd", std::string(300, 'v'), "..", "%2F"};
  std::vector<std::string> paths;
  for (const std::string &extra : extras) {
    Settings s(std::string(kVersion) + extra, kExe);
    s.Load();
    // Each version stores its index plus one as Tabs, so a later reload shows which file it read.
    s.editor.tabs = static_cast<uint16_t>(paths.size() + 1);
    ASSERT_TRUE(s.Save()) << extra;
    // canonical resolves ".." and links, so the prefix test compares real locations; it needs the
    // file to exist, which the successful Save ensures.
    fs::path file = fs::canonical(s.FilePath());
    EXPECT_EQ(file.string().rfind(fs::canonical(home.Base()).string() + "/", 0), 0u) << file;
    for (const std::string &other : paths)
      EXPECT_NE(other, file.string());
    paths.push_back(file.string());
  }
  // Settings of one version are invisible to another.
  for (size_t i = 0; i < std::size(extras); ++i) {
    Settings s(std::string(kVersion) + extras[i], kExe);
    s.Load();
    EXPECT_EQ(s.editor.tabs, i + 1) << extras[i];
  }
}

// One key is seeded or left absent, then loaded and saved: inMemory shows the loaded value in the
// failure text, and savedBack is what the key must read after Save.
struct RoundTrip {
  const char *name;
  const char *section, *key;
  std::optional<std::string> stored; // nothing: absent
  std::function<std::string(const Settings &)> inMemory;
  std::optional<std::string> savedBack; // nothing: not written
};

TEST(Settings, ValuesRoundTripThroughTheFile) {
  // Max Rows is stored one below the in-memory count: a stored 24 loads as 25 and saves as 24; an
  // absent key gives the default 2, saved as 1, and a stored 0 also saves as 1.
  auto rows = [](const Settings &s) { return std::to_string(s.compiler.maxRows); };
  auto netText = [](const Settings &s) { return s.comm.netAddressText; };
  auto colour = [](const Settings &s) {
    const ColorSetting &c = s.Pane(PaneKind::kMessage).Color(ColorRole::kBackground);
    return std::to_string(c.useDefault) + ":" + std::to_string(c.color);
  };
  auto font = [](const Settings &s) { return std::to_string(s.Pane(PaneKind::kWatch).font.height); };
  auto faceName = [](const Settings &s) { return s.Pane(PaneKind::kWatch).font.faceName; };
  auto charSet = [](const Settings &s) { return std::to_string(s.Pane(PaneKind::kWatch).font.charSet); };
  auto errors = [](const Settings &s) { return std::to_string(s.compiler.maxErrors); };
  auto outPath = [](const Settings &s) { return s.stdio.outputPath; };
  auto rts = [](const Settings &s) { return std::to_string(s.comm.rtsFlow); };
  auto custom = [](const Settings &s) { return std::to_string(s.environment.customColors[3]); };

  const char *comp = "Tessel C Compiler";
  // Number text with trailing letters, in hex or with a minus sign falls back to 10. A net address
  // of 15 characters is kept, but one of 16 is dropped. Blanks and quotes around a path stay. A
  // colour needs three parts, each at most 255, or it saves as "Default". A face name of 31
  // characters is kept, and one of 32 falls back to Courier New.
  const RoundTrip cases[] = {
      {"rows absent", comp, "Max Rows", std::nullopt, rows, "1"},
      {"rows zero", comp, "Max Rows", "0", rows, "1"},
      {"rows 24", comp, "Max Rows", "24", rows, "24"},
      {"not a number", comp, "Max Errors", "12x", errors, "10"},
      {"hex is no number", comp, "Max Errors", "0x20", errors, "10"},
      {"a negative number is out of range", comp, "Max Errors", "-1", errors, "10"},
      {"text fits its buffer", "Tessel C Communications", "String Net Address", "123.123.123.123", netText,
       "123.123.123.123"},
      {"text one byte over", "Tessel C Communications", "String Net Address", "123.123.123.1234", netText, ""},
      {"outer blanks", "Tessel C Stdio Window", "Output Path", " out file ", outPath, " out file "},
      {"outer quotes", "Tessel C Stdio Window", "Output Path", "'\"q\"'", outPath, "'\"q\"'"},
      {"colour of two numbers", "Tessel C Message Window", "Background", "1,2", colour, "Default"},
      {"colour part past 255", "Tessel C Message Window", "Background", "256,1,2", colour, "Default"},
      {"font 10pt at 96 dpi", "Tessel C Watch Window", "Font Height", "10", font, "10"},
      {"face name of 31", "Tessel C Watch Window", "Font Name", std::string(31, 'f'), faceName, std::string(31, 'f')},
      {"face name of 32", "Tessel C Watch Window", "Font Name", std::string(32, 'f'), faceName, "Courier New"},
      {"character set never written", "Tessel C Watch Window", "Character Set", "128", charSet, "128"},
      {"read-only key stays absent", "Tessel C Communications", "RTS Flow", std::nullopt, rts, std::nullopt},
      {"custom colour", "Tessel C Environment", "CustomColor3", "x", custom, "255,255,255"},
  };
  for (const RoundTrip &c : cases) {
    ConfigHome home;
    // Gives the same path a Settings for this version uses, so the file can be seeded before any
    // Settings exists.
    std::string file = SettingsFilePath(kVersion);
    fs::create_directories(fs::path(file).parent_path());
    if (c.stored) {
      ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.stored->c_str(), file));
    }
    Settings s(kVersion, kExe);
    s.Load();
    std::string memory = c.inMemory(s);
    ASSERT_TRUE(s.Save());
    // "\x01" is the fallback for an absent key and is a text no case expects, so a savedBack of
    // nullopt means the key must be missing after Save.
    std::string saved = GetProfileString(c.section, c.key, "\x01", file);
    EXPECT_EQ(saved, c.savedBack.value_or("\x01")) << c.name << " (in memory " << memory << ")";
  }
}

// A stored number that is no whole number in its setting's range keeps the
// setting's default, which the exit writes back; the start names every such
// setting in one box.
TEST(Settings, StoredValuesOutOfRangeKeepTheDefaultAndTheStartNamesThem) {
  // taken marks a stored value that Load accepts; every other case must keep its default and
  // appear in the start's report.
  struct Case {
    const char *section, *key, *stored;
    std::function<int64_t(const Settings &)> value;
    int64_t expected;
    bool taken;
  };
  auto tabs = [](const Settings &s) { return s.editor.tabs; };
  auto port = [](const Settings &s) { return s.comm.tcpPort; };
  // In the order the settings load.
  const Case cases[] = {
      {"Tessel C Communications", "Net Address", "4294967296", [](const Settings &s) { return s.comm.netAddress; }, 0,
       false},
      {"Tessel C Communications", "TCP Port", "999999", port, 4244, false},
      {"Tessel C Compiler", "Max Errors", "65536", [](const Settings &s) { return s.compiler.maxErrors; }, 10, false},
      {"Tessel C Compiler", "Offline Crystal Speed", "4295582896",
       [](const Settings &s) { return s.compiler.offlineBoard.crystalSpeed; }, 18432000, false},
      {"Tessel C Compiler", "Offline RAM Size", "64.9",
       [](const Settings &s) { return s.compiler.offlineBoard.ramSize; }, 128, false},
      {"Tessel C Editor", "Tabs", "-4", tabs, 3, false},
      {"Tessel C Compiler", "Max Rows", "70000", [](const Settings &s) { return s.compiler.maxRows; }, 2, false},
      {"Tessel C Watch Window", "Font Height", "99999999999999999",
       [](const Settings &s) { return s.Pane(PaneKind::kWatch).font.height; }, -14, false},
      {"Tessel C Message Window", "Foreground", "300,0,0",
       [](const Settings &s) { return s.Pane(PaneKind::kMessage).Color(ColorRole::kForeground).useDefault; }, 1, false},
      {"Tessel C Dump Window", "Left", "2147483648",
       [](const Settings &s) { return s.Pane(PaneKind::kDump).placement.placement.normalPosition.left; }, 0, false},
      {"File A", "Top Row", "65536", [](const Settings &s) { return s.recentFiles.Count(); }, 0, false},
      {"Tessel C Compiler", "Max Trivial Warnings", "7",
       [](const Settings &s) { return s.compiler.maxTrivialWarnings; }, 7, true},
      {"Tessel C", "ToolBarOn", "0", [](const Settings &s) { return s.main.toolBarOn; }, 0, true},
  };
  // 4294967296 is one past the largest 32-bit unsigned value and 2147483648 one past the largest
  // signed one; "64.9" is no whole number, and "-4" is below its range. Thirteen keys go into one
  // file, and eleven of them are not taken.
  ConfigHome home;
  const std::string file = SettingsFilePath(kVersion);
  fs::create_directories(fs::path(file).parent_path());
  std::string expectedList;
  for (const Case &c : cases) {
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.stored, file));
    // Each rejected key adds "\n[section] key=value", in load order, which is the form the report
    // lists them in.
    if (!c.taken)
      expectedList += "\n[" + std::string(c.section) + "] " + c.key + "=" + c.stored;
  }
  testing::InstalledTexts texts;
  // With the fake texts, a box reads as the message number followed by its arguments, separated by
  // spaces, which the expected text below relies on.
  texts.ShowNumberAndArguments(kMsgSettingsNotTaken);
  plat::RecordingNotifier notifier;
  // The notifier is installed only around Load, so only the start can add boxes here.
  plat::SetNotifier(&notifier);
  Settings s(kVersion, kExe);
  s.Load();
  plat::SetNotifier(nullptr);
  for (const Case &c : cases)
    EXPECT_EQ(c.value(s), c.expected) << c.key << "=" << c.stored;
  ASSERT_EQ(notifier.boxes.size(), 1u);
  // The arguments are the file path, the count of rejected keys (11 of the 13), and their list.
  EXPECT_EQ(notifier.boxes[0].text, std::to_string(kMsgSettingsNotTaken) + " " + file + " 11 " + expectedList);

  // Save writes the kept defaults over the rejected text, and the accepted 7 unchanged.
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(GetProfileString("Tessel C Communications", "TCP Port", "", file), "4244");
  EXPECT_EQ(GetProfileString("Tessel C Editor", "Tabs", "", file), "3");
  EXPECT_EQ(GetProfileString("Tessel C Compiler", "Max Errors", "", file), "10");
  EXPECT_EQ(GetProfileString("Tessel C Compiler", "Max Trivial Warnings", "", file), "7");
}

TEST(Settings, ExpectedInMemoryValues) {
  struct Case {
    const char *section, *key, *stored;
    std::function<std::string(const Settings &)> value;
    const char *expected;
  };
  // The stored colour 10,20,30 loads as 1971210, which is 10 + 20·256 + 30·65536, with the first
  // part in the lowest byte; the two-part colour keeps useDefault at 1.
  const Case cases[] = {
      {"Tessel C Compiler", "Max Rows", "24", [](const Settings &s) { return std::to_string(s.compiler.maxRows); },
       "25"},
      {"Tessel C Message Window", "Background", "1,2",
       [](const Settings &s) {
         return std::to_string(s.Pane(PaneKind::kMessage).Color(ColorRole::kBackground).useDefault);
       },
       "1"},
      {"Tessel C Message Window", "Background", "10,20,30",
       [](const Settings &s) { return std::to_string(s.Pane(PaneKind::kMessage).Color(ColorRole::kBackground).color); },
       "1971210"},
      {"Tessel C Communications", "String Net Address", "123.123.123.1234",
       [](const Settings &s) { return s.comm.netAddressText; }, ""},
      {"Tessel C Stdio Window", "Cursor", "7", [](const Settings &s) { return std::to_string(s.stdio.cursor); }, "7"},
      {"Tessel C", "Resource Module", "FRENCH.DLL", [](const Settings &s) { return s.main.resourceModule; },
       "FRENCH.DLL"},
  };
  for (const Case &c : cases) {
    ConfigHome home;
    std::string file = SettingsFilePath(kVersion);
    fs::create_directories(fs::path(file).parent_path());
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.stored, file));
    Settings s(kVersion, kExe);
    s.Load();
    EXPECT_EQ(c.value(s), c.expected) << c.section << "/" << c.key;
  }
}

TEST(Settings, PlacementWithAreaIsARectangleRecord) {
  ConfigHome home;
  std::string file = SettingsFilePath(kVersion);
  fs::create_directories(fs::path(file).parent_path());
  // Four sides giving a positive width and height make a rectangle record; Open is absent, so the
  // pane reads as closed.
  for (auto [key, value] : {std::pair{"Left", "10"}, {"Top", "20"}, {"Right", "110"}, {"Bottom", "220"}})
    WritePrivateProfileString("Tessel C Dump Window", key, value, file);
  Settings s(kVersion, kExe);
  s.Load();
  const WindowPlacement &p = s.Pane(PaneKind::kDump).placement;
  EXPECT_EQ(p.state, WindowPlacement::kRectangle);
  EXPECT_EQ(p.placement.normalPosition.right, 110);
  EXPECT_EQ(p.placement.normalPosition.bottom, 220);
  EXPECT_FALSE(p.open);

  // Without an area the rectangle is ignored; the open flag still counts.
  for (auto [key, value] : {std::pair{"Right", "0"}, {"Bottom", "300"}, {"Open", "1"}})
    WritePrivateProfileString("Tessel C Stack Window", key, value, file);
  // Load is called again on the same object and must reread the file, now with the Stack Window
  // keys as well.
  s.Load();
  const WindowPlacement &stack = s.Pane(PaneKind::kStack).placement;
  EXPECT_EQ(stack.state, WindowPlacement::kNone);
  EXPECT_TRUE(stack.open);
}

TEST(Settings, MainWindowPlacementComesFromTheHost) {
  ConfigHome home;
  Settings s(kVersion, kExe);
  s.Load();
  FakeHost host;
  // The first flag marks a maximised window; here it is false, so the rectangle is saved with
  // Zoomed 0.
  host.state = SettingsHost::MainWindowState{false, false, {5, 6, 705, 506}};
  ASSERT_TRUE(s.Save(&host));
  std::string file = s.FilePath();
  EXPECT_EQ(GetProfileString("Tessel C", "Zoomed", "", file), "0");
  EXPECT_EQ(GetProfileString("Tessel C", "Right", "", file), "705");

  // Closed while maximised: zoomed, the last normal rectangle stays.
  host.state = SettingsHost::MainWindowState{true, false, {0, 0, 1920, 1080}};
  ASSERT_TRUE(s.Save(&host));
  EXPECT_EQ(GetProfileString("Tessel C", "Zoomed", "", file), "1");
  // The maximised rectangle is not written: Right keeps the 705 from the earlier save.
  EXPECT_EQ(GetProfileString("Tessel C", "Right", "", file), "705");
}

TEST(Settings, DamagedFileIsReadWhereItParsesAndKeptByASave) {
  ConfigHome home;
  std::string file = SettingsFilePath(kVersion);
  // Four raw bytes, one of them a NUL, built with an explicit length so that the NUL is kept.
  std::string binary("\x00\x01\xfe\xff", 4);
  // The unclosed "[Tessel C Editor" line starts no section, so its Tabs=9 is ignored. Inside the
  // real section the binary line and the 1 MiB line do not stop the parse, and the first Tabs=5
  // wins over Tabs=6. The final key needs no trailing newline.
  std::string damaged = "[Tessel C Editor\nTabs=9\n[Tessel C Editor]\n" + binary + "\nTabs=5\nTabs=6\n" +
                        std::string(1 << 20, 'z') + "\n[Tessel C Compiler]\nMax Errors=33";
  home.dir().Write("Brindle/TSW/Corvid/7.06P.ini", damaged);
  Settings s(kVersion, kExe);
  s.Load();
  EXPECT_EQ(s.editor.tabs, 5);
  EXPECT_EQ(s.compiler.maxErrors, 33);
  s.editor.tabs = 4;
  // Save rewrites only the first Tabs line in place and keeps every line it does not own, damaged
  // ones included.
  ASSERT_TRUE(s.Save());
  std::string text = home.dir().Read("Brindle/TSW/Corvid/7.06P.ini");
  EXPECT_NE(text.find("[Tessel C Editor\nTabs=9\n"), std::string::npos);
  EXPECT_NE(text.find(binary), std::string::npos);
  EXPECT_NE(text.find(std::string(1 << 20, 'z')), std::string::npos);
  EXPECT_NE(text.find("Tabs=4\nTabs=6\n"), std::string::npos);
}

TEST(Settings, AKeyAnotherWriterAddedSurvivesTheSave) {
  ConfigHome home;
  Settings s(kVersion, kExe);
  s.Load();
  // Keys written after Load, in the program's own section and in a foreign one, must survive the
  // save, so Save merges into the file's current content.
  ASSERT_TRUE(WritePrivateProfileString("Tessel C", "Theirs", "kept", s.FilePath()));
  ASSERT_TRUE(WritePrivateProfileString("Other Program", "x", "1", s.FilePath()));
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(GetProfileString("Tessel C", "Theirs", "", s.FilePath()), "kept");
  EXPECT_EQ(GetProfileString("Other Program", "x", "", s.FilePath()), "1");
}

TEST(Settings, UnwritableFileOrDirectoryLeavesEverythingAsItWas) {
  {
    ConfigHome home;
    Settings s(kVersion, kExe);
    s.Load();
    ASSERT_TRUE(s.Save());
    std::string before = home.dir().Read("Brindle/TSW/Corvid/7.06P.ini");
    // Once the file is read-only for its owner, Save must fail and the file must keep its earlier
    // text, with nothing half written.
    fs::permissions(s.FilePath(), fs::perms::owner_read);
    s.editor.tabs = 8;
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(home.dir().Read("Brindle/TSW/Corvid/7.06P.ini"), before);
  }
  {
    ConfigHome home;
    // A plain file where the first directory of the settings path belongs stops the directory from
    // being made; Load goes on with the defaults, and Save fails without touching that file.
    home.dir().Write("Brindle", "a plain file where the directory belongs");
    Settings s(kVersion, kExe);
    s.Load(); // goes on with the defaults
    EXPECT_EQ(s.editor.tabs, 3);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(home.dir().Read("Brindle"), "a plain file where the directory belongs");
  }
}

// A session whose settings cannot be kept says so once, at the start,
// however often it saves: the file in their place is no regular file (the
// IDE starts with the defaults and leaves it as it is), or the settings
// folder cannot be made.
TEST(Settings, ASessionWhoseSettingsAreNotKeptIsToldOnce) {
  struct Case {
    const char *what;
    // make builds the obstacle at the settings path, and message is the number the single box must
    // carry.
    std::function<void(const ConfigHome &home, const std::string &file)> make;
    unsigned message;
  };
  const Case cases[] = {
      {"a pipe",
       [](const ConfigHome &home, const std::string &file) {
         fs::create_directories(home.Base());
         // Opening a pipe for reading blocks until a writer appears, so Load must tell it apart
         // from a regular file rather than read it.
         ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
       },
       kMsgSettingsUnreadable},
      {"a link to an endless device",
       [](const ConfigHome &home, const std::string &file) {
         fs::create_directories(home.Base());
         // /dev/zero never ends, so reading it whole could never finish.
         fs::create_symlink("/dev/zero", file);
       },
       kMsgSettingsUnreadable},
      {"a plain file where the folder belongs",
       [](const ConfigHome &home, const std::string &) { home.dir().Write("Brindle", "not a folder"); },
       kMsgSettingsUnwritable},
  };
  testing::InstalledTexts texts;
  texts.ShowNumberAndArguments(kMsgSettingsUnreadable);
  texts.ShowNumberAndArguments(kMsgSettingsUnwritable);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ConfigHome home;
    const std::string file = SettingsFilePath(kVersion);
    c.make(home, file);
    // symlink_status does not follow a link, so the later check sees that the obstacle itself was
    // left as it was.
    const fs::file_type before = fs::symlink_status(file).type();
    plat::RecordingNotifier notifier;
    plat::SetNotifier(&notifier);
    Settings s(kVersion, kExe);
    s.Load();
    EXPECT_EQ(s.editor.tabs, 3);
    s.editor.tabs = 8;
    // Two failing saves after the start still make exactly one box, the one the start raised.
    EXPECT_FALSE(s.Save());
    EXPECT_FALSE(s.Save());
    plat::SetNotifier(nullptr);
    ASSERT_EQ(notifier.boxes.size(), 1u);
    EXPECT_EQ(notifier.boxes[0].text, std::to_string(c.message) + " " + file);
    EXPECT_EQ(fs::symlink_status(file).type(), before);
  }
}

TEST(Settings, HistoriesRoundTripAndStoredCountsAreClamped) {
  ConfigHome home;
  std::string file = SettingsFilePath(kVersion);
  fs::create_directories(fs::path(file).parent_path());
  std::string longPath = "/home/user/" + std::string(200, 'p') + ".c";
  // The count 100000 is clamped even though "a,b,c" has fewer pieces; the count -1 reads as an
  // empty history and is written back as 0; the path of over 200 characters must survive whole.
  WritePrivateProfileString("Tessel C Environment", "Number of Find Strings", "100000", file);
  WritePrivateProfileString("Tessel C Environment", "Find Strings", "a,b,c", file);
  WritePrivateProfileString("Tessel C Environment", "Number of Replace Strings", "-1", file);
  WritePrivateProfileString("Tessel C Environment", "Replace Strings", "x,y", file);
  WritePrivateProfileString("Tessel C Environment", "Number of File Strings", "2", file);
  WritePrivateProfileString("Tessel C Environment", "File Strings", (longPath + ",/b.c").c_str(), file);

  Settings s(kVersion, kExe);
  s.Load();
  EXPECT_EQ(s.environment.findHistory.Count(), 15); // the last piece stands in for the missing ones
  EXPECT_EQ(s.environment.replaceHistory.Count(), 0);
  ASSERT_EQ(s.environment.fileHistory.Count(), 2);
  EXPECT_EQ(s.environment.fileHistory.Entries().front(), longPath);

  s.environment.findHistory.Clear();
  // Entries holding the comma separator or a backslash must come back unchanged, so what Save
  // writes keeps them apart from the separator.
  s.environment.findHistory.Push("a,b");
  s.environment.findHistory.Push("c\\d");
  s.environment.dumpHistory.Push("0x4000");
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(GetProfileString("Tessel C Environment", "Number of Replace Strings", "", file), "0");
  EXPECT_EQ(GetProfileString("Tessel C Environment", "Number of Find Strings", "", file), "2");

  Settings again(kVersion, kExe);
  again.Load();
  EXPECT_EQ(again.environment.findHistory.Entries(), (std::deque<std::string>{"a,b", "c\\d"}));
  EXPECT_EQ(again.environment.dumpHistory.Entries(), (std::deque<std::string>{"0x4000"}));
  EXPECT_EQ(again.environment.fileHistory.Entries().front(), longPath);
}

// Reads only the Resource Module key for the given version; an absent file or key leaves the
// passed name as it was, which is why the other version's text keeps GERMAN.DLL.
TEST(Settings, ResourceModuleNameIsReadAloneAndKeptWhenAbsent) {
  ConfigHome home;
  std::string name = "ENGLISH.DLL";
  ReadResourceModuleName(kVersion, name);
  EXPECT_EQ(name, "ENGLISH.DLL");
  std::string file = SettingsFilePath(kVersion);
  fs::create_directories(fs::path(file).parent_path());
  WritePrivateProfileString("Tessel C", "Resource Module", "GERMAN.DLL", file);
  ReadResourceModuleName(kVersion, name);
  EXPECT_EQ(name, "GERMAN.DLL");
  ReadResourceModuleName("7.06P-other", name);
  EXPECT_EQ(name, "GERMAN.DLL");
}

} // namespace
} // namespace tsw
