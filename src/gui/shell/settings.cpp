/*
 * Holds every program setting in one Settings object and moves it to and from a per-version
 * profile file under the user's configuration directory. Plain fields are described by the kKeys
 * table, each entry giving its section, key, field accessor, default and range, and the generic
 * SetDefault, ReadKey and WriteKey visit those accessors. Pane fonts, colours, placements, the
 * histories and the recent-file list have dedicated loops. Reset applies defaults; Load reads
 * through StoredValues, reports values not taken and writes the file back; Save writes everything,
 * taking the main window state and colour resolution from an optional SettingsHost.
 */
#include "gui/shell/settings.h"

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/shell/stored_values.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <variant>

namespace tsw {
namespace {

constexpr const char *kMain = "Tessel C";
constexpr const char *kEditor = "Tessel C Editor";
constexpr const char *kComm = "Tessel C Communications";
constexpr const char *kCompiler = "Tessel C Compiler";
constexpr const char *kStdio = "Tessel C Stdio Window";
constexpr const char *kEnvironment = "Tessel C Environment";
constexpr const char *kPersonality = "Tessel C Personality";
constexpr const char *kDownload = "Tessel C Download Configuration";
constexpr const char *kLocations = kFileLocationsSection;
// Also read on its own by ReadResourceModuleName, before the settings load.
constexpr const char *kResourceModuleKey = "Resource Module";

// Text buffer sizes count a terminating zero, as Key::buffer does, so 260 leaves 259 characters.
constexpr uint32_t kPathBuffer = 260;
constexpr uint32_t kLongTextBuffer = 514;
// Fewest message rows kept: a stored "Max Rows" of 0, or none at all, still gives 2.
constexpr uint16_t kMinMessageRows = 2;
// "Max Rows" keeps the rows less one; the Compiler Options give at most the
// most errors and warnings and the rows beyond them.
constexpr int64_t kMostStoredRows = kMostMaxErrors + kMostWarningTotal + kMessageRowsBeyondLimits - 1;
// The rates the Communications offer.
constexpr int64_t kLowestBaudRate = 110, kHighestBaudRate = 256000;
// Font heights are stored in points and held in device pixels at dpi_.
constexpr int32_t kPointsPerInch = 72;
// Font Height in points, from 1 to 1000.
constexpr ValueRange kFontPoints{1, 1000};
// The weights of a font, from thin to heavy.
constexpr ValueRange kFontWeight{0, 1000};
// Each of red, green and blue, from 0 to 255.
constexpr ValueRange kColorPart{0, 255};
// The settings not taken that the start lists by name.
constexpr size_t kMostListedNotTaken = 12;
// Dark text drawn over the light marks below: the debug editor's execution cursor, its
// breakpoints, and the current message.
constexpr uint32_t kMarkText = Rgb(0, 0, 0);
constexpr uint32_t kExecutionMark = Rgb(170, 230, 170);
constexpr uint32_t kBreakpointMark = Rgb(250, 180, 180);
constexpr uint32_t kMessageMark = Rgb(255, 225, 150);

// Folder below the configuration home that holds one settings file per version text.
constexpr const char *kSettingsBase = "Brindle/TSW/Corvid";
// The help that ships beside the program's folder.
constexpr const char *kShippedHelp = "../help/";
// Longest file-name component we make; longer version texts go on in
// further directory levels.
constexpr size_t kMaxComponent = 200;

// Where each field lives in the settings object.
using FieldRef = std::variant<bool *(*)(Settings &), uint16_t *(*)(Settings &), int32_t *(*)(Settings &),
                              uint32_t *(*)(Settings &), std::string *(*)(Settings &)>;
// The unary + turns the captureless lambda into a plain function pointer. Its return type, a
// pointer to the member's type, selects the FieldRef alternative, so a member of any other type
// does not compile.
#define FIELD(member) +[](Settings &s) { return &s.member; }

// kReadOnly keys are read but never written by WriteAll; kWriteOnly keys are written but never
// read by ReadAll.
enum class Access : uint8_t { kReadWrite, kReadOnly, kWriteOnly };

// One stored key of a plain field, handled by SetDefault, ReadKey and WriteKey through its field
// accessor.
struct Key {
  const char *section;
  const char *name;
  FieldRef field;
  int64_t number = 0;            // default of a number
  const char *text = nullptr;    // default of a text; null keeps the current content
  uint32_t buffer = kPathBuffer; // bytes of a text, its terminating zero included
  Access access = Access::kReadWrite;
  std::optional<ValueRange> range = std::nullopt; // of a number; its field's width when none
};

// Returns a copy of the key with a range of its own, which ReadKey uses in place of the field's
// width.
Key Ranged(Key key, int64_t low, int64_t high) {
  key.range = ValueRange{low, high};
  return key;
}

constexpr Access RO = Access::kReadOnly;
constexpr Access WO = Access::kWriteOnly;

// The keys held in plain fields, section by section in the order they load.
const Key kKeys[] = {
    {kMain, kResourceModuleKey, FIELD(main.resourceModule), 0, nullptr, kPathBuffer},
    {kMain, "Executable Directory", FIELD(main.executableDirectory), 0, nullptr, kPathBuffer, WO},
    {kMain, "ToolBarOn", FIELD(main.toolBarOn), 1},
    Ranged({kMain, "BIOSFileType", FIELD(main.biosFileType), 0}, 0, 1),
    {kMain, "UserLibEnabled", FIELD(main.userLibEnabled), 0},
    {kMain, "UserBIOSEnabled", FIELD(main.userBiosEnabled), 0},
    {kMain, "restrictWatchExp", FIELD(main.restrictWatchExp), 0},
    {kMain, "Show32BitRegs", FIELD(main.show32BitRegs), 1},
    {kMain, "VerboseDisassembly", FIELD(main.verboseDisassembly), 1},
    {kMain, "Assume Corvid CPU", FIELD(main.assumeCorvidCpu), 1},
    // "Zoomed" and the rectangle are written from the live window.
    {kMain, "Zoomed", FIELD(main.zoomed), 1, nullptr, 0, RO},
    {kMain, "Left", FIELD(main.left), 0, nullptr, 0, RO},
    {kMain, "Top", FIELD(main.top), 0, nullptr, 0, RO},
    {kMain, "Right", FIELD(main.right), 640, nullptr, 0, RO},
    {kMain, "Bottom", FIELD(main.bottom), 480, nullptr, 0, RO},

    {kPersonality, "DefaultH", FIELD(personality.defaultH), 0, "default.h", kLongTextBuffer},
    {kPersonality, "HelpFile", FIELD(personality.helpFile), 0, "../help/index.html", kLongTextBuffer},
    {kPersonality, "HelpIRFile", FIELD(personality.helpIRFile), 0, "../help/assembler.html", kLongTextBuffer},
    {kPersonality, "Distribution", FIELD(personality.distribution), 0, nullptr, 64},
    {kPersonality, "DefaultURL", FIELD(personality.defaultURL), 0, nullptr, kLongTextBuffer},
    {kPersonality, "DefaultKeywordURL", FIELD(personality.defaultKeywordURL), 0, nullptr, kLongTextBuffer},
    {kPersonality, "DefaultFunctionURL", FIELD(personality.defaultFunctionURL), 0, nullptr, kLongTextBuffer},
    {kPersonality, "DefaultOperatorURL", FIELD(personality.defaultOperatorURL), 0, nullptr, kLongTextBuffer},
    Ranged({kPersonality, "Mode", FIELD(personality.memoryMode), 0, nullptr, 0, RO}, 0, 2),

    // Port n is the n-th serial device of the machine: the first is there
    // whenever any is.
    Ranged({kComm, "Port", FIELD(comm.port), 1}, 1, UINT16_MAX),
    {kComm, "Port Device", FIELD(comm.portDevice), 0, ""},
    Ranged({kComm, "Baud Rate", FIELD(comm.baudRate), 115200}, kLowestBaudRate, kHighestBaudRate),
    Ranged({kComm, "Stop Bits", FIELD(comm.stopBits), 0}, 0, 2),
    {kComm, "Full Duplex", FIELD(comm.fullDuplex), 1},
    {kComm, "Safety", FIELD(comm.safety), 0},
    {kComm, "UseTCP", FIELD(comm.useTcp), 0},
    {kComm, "Net Address", FIELD(comm.netAddress), 0},
    {kComm, "String Net Address", FIELD(comm.netAddressText), 0, "", 16},
    {kComm, "TCP Controller Name", FIELD(comm.controllerName), 0, "", 256},
    Ranged({kComm, "TCP Port", FIELD(comm.tcpPort), 4244}, 1, UINT16_MAX),
    {kComm, "EnableTCP", FIELD(comm.enableTcp), 1},
    {kComm, "RTS Flow", FIELD(comm.rtsFlow), 0, nullptr, 0, RO},
    {kComm, "DisableModemInt", FIELD(comm.disableModemInt), 1},
    {kComm, "ToolHelpTimer", FIELD(comm.toolHelpTimer), 0, nullptr, 0, RO},

    // "Max Rows" is stored as rows - 1 and read apart.
    Ranged({kCompiler, "Max Errors", FIELD(compiler.maxErrors), 10}, kLeastMaxErrors, kMostMaxErrors),
    // Each is half of a warning total, rounded down and up.
    Ranged({kCompiler, "Max Serious Warnings", FIELD(compiler.maxSeriousWarnings), 10}, kLeastWarningTotal / 2,
           kMostWarningTotal / 2),
    Ranged({kCompiler, "Max Trivial Warnings", FIELD(compiler.maxTrivialWarnings), 10}, kLeastWarningTotal / 2,
           kMostWarningTotal - kMostWarningTotal / 2),
    {kCompiler, "No Bouncers", FIELD(compiler.noBouncers), 1},
    {kCompiler, "Storage Class Warning", FIELD(compiler.storageClassWarning), 0},
    {kCompiler, "Zero Pad Bin File", FIELD(compiler.zeroPadBinFile), 1},
    {kCompiler, "Include Time Stamp", FIELD(compiler.includeTimeStamp), 1},
    // A Z180 board: 18.432 MHz, 128 KB of RAM, 256 KB of flash.
    Ranged({kCompiler, "Offline Board Type", FIELD(compiler.offlineBoard.boardType), 1}, kLowestBoardType,
           kHighestBoardType),
    Ranged({kCompiler, "Offline Crystal Speed", FIELD(compiler.offlineBoard.crystalSpeed), 18432000}, kLowestCrystal,
           kHighestCrystal),
    Ranged({kCompiler, "Offline RAM Size", FIELD(compiler.offlineBoard.ramSize), 128}, kSizeUnitKb, kLargestSizeKb),
    Ranged({kCompiler, "Offline Flash Size", FIELD(compiler.offlineBoard.flashSize), 256}, kSizeUnitKb, kLargestSizeKb),

    {kStdio, "ANSI Escapes", FIELD(stdio.ansiEscapes), 1, nullptr, 0, RO},
    {kStdio, "DOS Colors", FIELD(stdio.dosColors), 0, nullptr, 0, RO},
    {kStdio, "ANSI Arrows", FIELD(stdio.ansiArrows), 0, nullptr, 0, RO},
    {kStdio, "DOS Arrows", FIELD(stdio.dosArrows), 0, nullptr, 0, RO},
    // The character the terminal shows as its caret; 0 shows none.
    Ranged({kStdio, "Cursor", FIELD(stdio.cursor), 0}, 0, UINT8_MAX),
    {kStdio, "Input From File", FIELD(stdio.inputFromFile), 0, nullptr, 0, RO},
    {kStdio, "Input Path", FIELD(stdio.inputPath), 0, "TS.IN", kPathBuffer, RO},
    {kStdio, "Half Duplex", FIELD(stdio.halfDuplex), 0, nullptr, 0, RO},
    {kStdio, "Auto Open", FIELD(stdio.autoOpen), 1},
    {kStdio, "Output To File", FIELD(stdio.outputToFile), 0},
    {kStdio, "Output Path", FIELD(stdio.outputPath), 0, "TS.OUT", kPathBuffer},
    {kStdio, "Append Output", FIELD(stdio.appendOutput), 0},

    // The board maker's loader files, beside the program's folder as the
    // library and the help are.
    {kLocations, kColdloaderKey, FIELD(locations.coldloader), 0, "../bios/coldload.bin"},
    {kLocations, kPilotBiosKey, FIELD(locations.pilotBios), 0, "../bios/pilot.bin"},
    // The library and kernel that ship beside the program's folder.
    {kLocations, "DefaultLibDir", FIELD(locations.defaultLibDir), 0, "../target/LIB.DIR"},
    {kLocations, "DefaultBIOS", FIELD(locations.defaultBios), 0, "SIMBIOS.C"},
    {kLocations, "CorvidRTIFile", FIELD(locations.corvidRtiFile), 0, "../bios/corvbios.rti"},
    {kLocations, "Precompile", FIELD(locations.precompile), 0, "precomp.c"},
    {kLocations, "DefaultUSERBIOS", FIELD(locations.defaultUserBios), 0, ""},
    {kLocations, "UserLibDir", FIELD(locations.userLibDir), 0, "lib.dir"},

    Ranged({kEditor, "Tabs", FIELD(editor.tabs), 3}, kLeastTabs, kMostTabs),
    {kEditor, "Auto Indent", FIELD(editor.autoIndent), 1},
    {kEditor, "Remove Trailing Whitespace", FIELD(editor.removeTrailingWhitespace), 1},

    {kDownload, "Root Code Top", FIELD(download.rootCodeTop), 0, nullptr, 9},
    {kDownload, "Xmem Code Top", FIELD(download.xmemCodeTop), 0, nullptr, 9},
    {kDownload, "Root Data Bottom", FIELD(download.rootDataBottom), 0, nullptr, 9},
    {kDownload, "Xmem Data Bottom", FIELD(download.xmemDataBottom), 0, nullptr, 9},

    {kEnvironment, "Case Sensitive Search", FIELD(environment.caseSensitiveSearch), 0},
    {kEnvironment, "Search From Cursor", FIELD(environment.searchFromCursor), 1},
    {kEnvironment, "No Prompt Replace", FIELD(environment.noPromptReplace), 0},
    {kEnvironment, "Start Location", FIELD(environment.startLocation), 0, nullptr, kPathBuffer, WO},
};
#undef FIELD

// Section name of a pane, and whether it has a window placement.
struct PaneInfo {
  const char *section;
  bool hasPlacement;
};
// Entries follow PaneKind order: the array is sized kPaneKindCount, so kPanes[i] describes
// panes[i].
constexpr PaneInfo kPanes[kPaneKindCount] = {
    {kEditor, false},
    {kStdio, true},
    {"Tessel C Message Window", true},
    {"Tessel C Watch Window", true},
    {"Tessel C Assembly Window", true},
    {"Tessel C Dump Window", true},
    {"Tessel C Register Window", true},
    {"Tessel C Stack Window", true},
    {"Tessel C Library Lookup Window", false},
    {"Tessel C Error Editor", true},
    {"Tessel C Debug Editor", true},
};
// Placements load and save in their own order.
constexpr PaneKind kPlacementOrder[] = {PaneKind::kMessage,  PaneKind::kWatch,       PaneKind::kStdio,
                                        PaneKind::kAssembly, PaneKind::kDump,        PaneKind::kRegister,
                                        PaneKind::kStack,    PaneKind::kErrorEditor, PaneKind::kDebugEditor};

// A colour role with the key it is stored under in its pane's section.
struct ColorKey {
  ColorRole role;
  const char *name;
};
// Colour keys every pane has; the message pane and the debug editor add their own below.
constexpr ColorKey kCommonColors[] = {{ColorRole::kForeground, "Foreground"},
                                      {ColorRole::kBackground, "Background"},
                                      {ColorRole::kSelectionFg, "Selection Fg"},
                                      {ColorRole::kSelectionBg, "Selection Bg"}};
constexpr ColorKey kMessageColors[] = {{ColorRole::kCurrentMessageFg, "Current Message Fg"},
                                       {ColorRole::kCurrentMessageBg, "Current Message Bg"}};
constexpr ColorKey kDebugEditorColors[] = {{ColorRole::kExecutionCursorFg, "Execution Cursor Fg"},
                                           {ColorRole::kExecutionCursorBg, "Execution Cursor Bg"},
                                           {ColorRole::kBreakpointFg, "Breakpoint Fg"},
                                           {ColorRole::kBreakpointBg, "Breakpoint Bg"}};

// Gives the four common roles, plus the two current-message roles for the message pane or the four
// marker roles for the debug editor.
std::vector<ColorKey> ColorKeysOf(PaneKind kind) {
  std::vector<ColorKey> keys(std::begin(kCommonColors), std::end(kCommonColors));
  if (kind == PaneKind::kMessage)
    keys.insert(keys.end(), std::begin(kMessageColors), std::end(kMessageColors));
  if (kind == PaneKind::kDebugEditor)
    keys.insert(keys.end(), std::begin(kDebugEditorColors), std::end(kDebugEditorColors));
  return keys;
}

// A history list given as a member pointer into EnvironmentSettings, with its count key and its
// comma-text key.
struct HistoryKey {
  cComboList EnvironmentSettings::*list;
  const char *count;
  const char *text;
};
// In load order; saving swaps the dump and file histories.
constexpr HistoryKey kHistories[] = {
    {&EnvironmentSettings::findHistory, "Number of Find Strings", "Find Strings"},
    {&EnvironmentSettings::replaceHistory, "Number of Replace Strings", "Replace Strings"},
    {&EnvironmentSettings::dumpHistory, "Number of Dump Strings", "Dump Strings"},
    {&EnvironmentSettings::fileHistory, "Number of File Strings", "File Strings"},
    {&EnvironmentSettings::dasmHistory, "Number of Dasm Strings", "Dasm Strings"},
};
// Save visits kHistories in this index order, writing the file strings before the dump strings.
constexpr size_t kHistorySaveOrder[] = {0, 1, 3, 2, 4};

// "Default", or a colour as "red,green,blue", each from 0 to 255.
std::optional<uint32_t> ReadRgb(StoredValues &stored, const char *section, const std::string &key) {
  // The raw text is checked for "Default" before any numbers are parsed; a missing key also yields
  // none.
  std::optional<std::string> text = stored.Stored(section, key);
  if (!text || *text == "Default")
    return std::nullopt;
  // If any of the three parts is missing or outside 0..255, the result is none and the caller
  // keeps its default; e.g. "255,128,0" gives Rgb(255, 128, 0).
  std::optional<std::vector<int64_t>> rgb = stored.Numbers(section, key, {kColorPart, kColorPart, kColorPart});
  if (!rgb)
    return std::nullopt;
  return Rgb(uint32_t((*rgb)[0]), uint32_t((*rgb)[1]), uint32_t((*rgb)[2]));
}

// Written in the same "red,green,blue" form that ReadRgb takes.
std::string RgbText(uint32_t rgb) { return fmt::format("{},{},{}", RedOf(rgb), GreenOf(rgb), BlueOf(rgb)); }

// Numbers and flags take key.number. A text key with no default text keeps the field's current
// content, which is how the executable directory survives Reset.
void SetDefault(Settings &s, const Key &key) {
  std::visit(
      [&](auto ref) {
        auto *field = ref(s);
        using T = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (key.text)
            *field = key.text;
        } else {
          *field = static_cast<T>(key.number);
        }
      },
      key.field);
}

// A text that is missing or unreadable falls back to the default text, or stays as it was when
// there is none. A number that is missing or outside its range becomes key.number, not the field's
// earlier value.
void ReadKey(Settings &s, StoredValues &stored, const Key &key) {
  std::visit(
      [&](auto ref) {
        auto *field = ref(s);
        using T = std::remove_pointer_t<decltype(field)>;
        // Flags accept any 64-bit number, and every non-zero one turns them on. Other numbers are
        // checked against key.range, or else against their type's width, e.g. a uint16_t field
        // rejects 70000.
        if constexpr (std::is_same_v<T, std::string>) {
          if (std::optional<std::string> text = stored.Text(key.section, key.name, key.buffer))
            *field = *text;
          else if (key.text)
            *field = key.text;
        } else {
          // A flag is on for any number but 0.
          const ValueRange width = std::is_same_v<T, bool> ? ValueRange::Of<int64_t>() : ValueRange::Of<T>();
          *field = static_cast<T>(stored.Number(key.section, key.name, key.range.value_or(width)).value_or(key.number));
        }
      },
      key.field);
}

// Flags are written as "1" or "0" and numbers in decimal, the forms ReadKey reads back.
void WriteKey(Settings &s, plat::ProfileDocument &doc, const Key &key) {
  std::visit(
      [&](auto ref) {
        auto *field = ref(s);
        using T = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>)
          doc.Set(key.section, key.name, *field);
        else if constexpr (std::is_same_v<T, bool>)
          doc.Set(key.section, key.name, *field ? "1" : "0");
        else
          doc.Set(key.section, key.name, std::to_string(*field));
      },
      key.field);
}

// Every byte except ASCII letters, digits, '.', '_' and '-' becomes '%' followed by two upper-case
// hex digits, '%' itself included, so distinct texts give distinct names. E.g. "2.1 beta/x" gives
// "2.1%20beta%2Fx".
std::string SafeFileName(std::string_view text) {
  std::string safe;
  for (unsigned char c : text) {
    bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (plain)
      safe += static_cast<char>(c);
    else
      safe += fmt::format("%{:02X}", c);
  }
  return safe;
}

// The settings that name files: stored (and defaulted) as the IDE's users
// write them, with backslashes, kept in this machine's form.
std::string *(*const kPathFields[])(Settings &) = {
    +[](Settings &s) { return &s.personality.defaultH; },
    +[](Settings &s) { return &s.personality.helpFile; },
    +[](Settings &s) { return &s.personality.helpIRFile; },
    +[](Settings &s) { return &s.personality.defaultURL; },
    +[](Settings &s) { return &s.personality.defaultKeywordURL; },
    +[](Settings &s) { return &s.personality.defaultFunctionURL; },
    +[](Settings &s) { return &s.personality.defaultOperatorURL; },
    +[](Settings &s) { return &s.stdio.inputPath; },
    +[](Settings &s) { return &s.stdio.outputPath; },
    +[](Settings &s) { return &s.locations.coldloader; },
    +[](Settings &s) { return &s.locations.pilotBios; },
    +[](Settings &s) { return &s.locations.defaultLibDir; },
    +[](Settings &s) { return &s.locations.defaultBios; },
    +[](Settings &s) { return &s.locations.corvidRtiFile; },
    +[](Settings &s) { return &s.locations.precompile; },
    +[](Settings &s) { return &s.locations.defaultUserBios; },
    +[](Settings &s) { return &s.locations.userLibDir; },
};

// Texts containing "://" are taken as addresses and left alone; every other listed path goes
// through plat::NativePath. This runs at the end of both Reset and ReadAll.
void MakePathsNative(Settings &s) {
  for (auto field : kPathFields)
    if (std::string *path = field(s); path->find("://") == std::string::npos)
      *path = plat::NativePath(*path);
}

// Uses XDG_CONFIG_HOME when it is set and non-empty, else $HOME/.config, else .config under the
// current directory.
std::string ConfigHome() {
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return xdg;
  const char *home = std::getenv("HOME");
  return plat::JoinPath(home && *home ? home : ".", ".config");
}

} // namespace

// E.g. a 450-character safe text gives two 200-character directory levels and a final file of the
// remaining 50 characters plus ".ini".
std::string SettingsFilePath(std::string_view versionText) {
  std::string safe = SafeFileName(versionText);
  std::string path = plat::JoinPath(ConfigHome(), kSettingsBase);
  // Every level but the last is exactly kMaxComponent long, so no level can
  // be "." or "..", and the last ends in ".ini".
  while (safe.size() > kMaxComponent) {
    path = plat::JoinPath(path, safe.substr(0, kMaxComponent));
    safe.erase(0, kMaxComponent);
  }
  return plat::JoinPath(path, safe + ".ini");
}

// Opens the settings file on its own, before any Settings object exists, to learn the resource
// module. name is left unchanged when the key is missing or unreadable.
void ReadResourceModuleName(std::string_view versionText, std::string &name) {
  plat::ProfileDocument doc(SettingsFilePath(versionText));
  // What is not taken here is told when the settings load.
  StoredValues stored(doc);
  if (std::optional<std::string> text = stored.Text(kMain, kResourceModuleKey, kPathBuffer))
    name = *text;
}

// path_ is built from the member versionText_ because the parameter has already been moved from. A
// dpi of 0 or less counts as 96.
Settings::Settings(std::string versionText, std::string executableDirectory, int32_t dpi)
    : versionText_(std::move(versionText)), path_(SettingsFilePath(versionText_)), dpi_(dpi > 0 ? dpi : 96) {
  // Set before Reset, which keeps it (its table entry has no default text) and builds the help
  // addresses from it.
  main.executableDirectory = std::move(executableDirectory);
  Reset();
}

void Settings::Reset() {
  for (const Key &key : kKeys)
    SetDefault(*this, key);
  // Rows start at the minimum, 2.
  compiler.maxRows = kMinMessageRows;
  // The baud rate in use starts at the configured rate, here and after every load.
  comm.currentBaud = comm.baudRate;
  // Joined by plain concatenation, e.g. "/opt/x/bin/" gives "/opt/x/bin/../help/index.html".
  const std::string &exe = main.executableDirectory;
  personality.distribution = "Tessel C Dist. " + versionText_;
  personality.defaultURL = plat::NativePath(exe + kShippedHelp + "index.html");
  personality.defaultKeywordURL = plat::NativePath(exe + kShippedHelp + "dialect.html#keywords");
  personality.defaultFunctionURL = plat::NativePath(exe + kShippedHelp + "library.html");
  personality.defaultOperatorURL = plat::NativePath(exe + kShippedHelp + "dialect.html#operators");
  // The download texts have no default text in the table and would keep their content, so the
  // whole group is cleared here.
  download = {};
  environment.startLocation.clear();
  environment.customColors.fill(kWhite);
  // Every history list is emptied, along with the start location and the custom colours, which all
  // become white.
  for (const HistoryKey &history : kHistories)
    (environment.*history.list).Clear();

  // Every pane gets the default font, default-initialized colours and a fresh placement before the
  // per-pane marks below.
  for (PaneSettings &pane : panes) {
    pane.font = FontSetting{};
    pane.colors.fill(ColorSetting{});
    pane.placement.Init(false);
  }
  // Marked lines stay readable: dark text on light colours.
  PaneSettings &debug = Pane(PaneKind::kDebugEditor);
  debug.Color(ColorRole::kExecutionCursorFg) = {0, kMarkText};
  debug.Color(ColorRole::kExecutionCursorBg) = {0, kExecutionMark};
  debug.Color(ColorRole::kBreakpointFg) = {0, kMarkText};
  debug.Color(ColorRole::kBreakpointBg) = {0, kBreakpointMark};
  PaneSettings &messages = Pane(PaneKind::kMessage);
  messages.Color(ColorRole::kCurrentMessageFg) = {0, kMarkText};
  messages.Color(ColorRole::kCurrentMessageBg) = {0, kMessageMark};
  recentFiles.Reset();
  // Converts the path defaults, given in backslash form in the table, to this machine's form.
  MakePathsNative(*this);
}

void Settings::Load() {
  plat::ProfileDocument doc(path_);
  // A refused document is reported once, and loading still goes on.
  if (doc.Refused())
    TellLossOnce(FormatMessage<kMsgSettingsUnreadable>(path_));
  StoredValues stored(doc);
  // Order matters: the values are read, values not taken are reported, the four help addresses are
  // set in the document, and the document is saved back.
  ReadAll(stored);
  TellNotTaken(stored.NotTaken());
  WriteDocumentPages(doc);
  std::error_code ec;
  // The file may sit several directory levels below the configuration home. Errors here are
  // ignored and show up as a failed save.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  if (!doc.Save())
    TellLossOnce(UnwritableText());
}

// One box for them all, each setting with what the file holds, the list cut
// where it would not fit the screen.
void Settings::TellNotTaken(const std::vector<std::string> &notTaken) const {
  // E.g. 15 values not taken list the first 12 followed by "...", while the message still gives
  // the count 15.
  if (notTaken.empty())
    return;
  std::string list;
  for (size_t i = 0; i < notTaken.size() && i < kMostListedNotTaken; ++i)
    list += "\n" + notTaken[i];
  if (notTaken.size() > kMostListedNotTaken)
    list += "\n...";
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle),
                              FormatMessage<kMsgSettingsNotTaken>(path_, int(notTaken.size()), list), plat::Buttons::Ok,
                              plat::Icon::Warning);
}

// Every save of the session would fail the same way: the user is told once.
void Settings::TellLossOnce(const std::string &text) {
  // Once lossTold_ is set, every later read or write failure of this object stays silent, whether
  // it comes from Load or Save.
  if (lossTold_)
    return;
  lossTold_ = true;
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), text, plat::Buttons::Ok, plat::Icon::Warning);
}

void Settings::ReadAll(StoredValues &stored) {
  // Write-only keys are skipped, since their fields come from the running program.
  for (const Key &key : kKeys)
    if (key.access != Access::kWriteOnly)
      ReadKey(*this, stored, key);

  // The stored value is one less than the rows kept: e.g. 9 gives 10, and 0 or a missing or
  // out-of-range value gives the minimum 2.
  const int64_t storedRows = stored.Number(kCompiler, "Max Rows", {0, kMostStoredRows}).value_or(0);
  compiler.maxRows = static_cast<uint16_t>(std::max<int64_t>(storedRows + 1, kMinMessageRows));
  comm.currentBaud = comm.baudRate;

  for (size_t i = 0; i < kPaneKindCount; ++i) {
    PaneSettings &pane = panes[i];
    const char *section = kPanes[i].section;
    // Points become negative pixel heights, rounded up: 10 points at 96 dpi give -((960 + 71) /
    // 72) = -14. A missing or out-of-range height counts as 10 points.
    int64_t points = stored.Number(section, "Font Height", kFontPoints).value_or(10);
    pane.font = FontSetting{};
    pane.font.height = static_cast<int32_t>(-((points * dpi_ + 71) / kPointsPerInch));
    // Missing font keys default to Courier New, weight 400 and character set 1. The pitch is
    // always fixed, whatever the file holds.
    pane.font.faceName = stored.Text(section, "Font Name", FontSetting::kFaceNameSize).value_or("Courier New");
    pane.font.weight = static_cast<int32_t>(stored.Number(section, "Font Weight", kFontWeight).value_or(400));
    pane.font.charSet =
        static_cast<uint8_t>(stored.Number(section, "Character Set", ValueRange::Of<uint8_t>()).value_or(1));
    pane.font.pitchAndFamily = FontSetting::kFixedPitch;
  }
  for (size_t i = 0; i < kPaneKindCount; ++i) {
    for (const ColorKey &key : ColorKeysOf(static_cast<PaneKind>(i))) {
      ColorSetting &color = panes[i].Color(key.role);
      // Each colour is marked default first, so a missing key or "Default" leaves the colour value
      // in place but uses the default; a readable colour clears the mark.
      color.useDefault = 1;
      if (std::optional<uint32_t> rgb = ReadRgb(stored, kPanes[i].section, key.name))
        color = {0, *rgb};
    }
  }

  // The stored start location is write-only, so every load takes the current working directory.
  environment.startLocation = plat::CurrentDirectory();
  // Keys run CustomColor0, CustomColor1 and so on; a missing or unreadable one becomes white.
  for (size_t n = 0; n < EnvironmentSettings::kCustomColorCount; ++n)
    environment.customColors[n] = ReadRgb(stored, kEnvironment, fmt::format("CustomColor{}", n)).value_or(kWhite);

  for (PaneKind kind : kPlacementOrder) {
    const char *section = kPanes[static_cast<size_t>(kind)].section;
    WindowPlacement &record = Pane(kind).placement;
    auto edge = [&](const char *key) {
      return static_cast<int32_t>(stored.Number(section, key, ValueRange::Of<int32_t>()).value_or(0));
    };
    // A rectangle with zero width or height, e.g. all four edges missing, leaves the pane's
    // placement as it was; any other becomes its normal position and sets the rectangle state.
    PlacementRect rect{edge("Left"), edge("Top"), edge("Right"), edge("Bottom")};
    if (rect.left != rect.right && rect.top != rect.bottom) {
      record.placement.normalPosition = rect;
      record.state = WindowPlacement::kRectangle;
    }
    // A missing Open keeps the current flag; any non-zero number opens the pane.
    record.open = stored.Number(section, "Open", ValueRange::Of<int64_t>()).value_or(record.open) != 0;
  }

  recentFiles.Load(stored, kMain);

  for (const HistoryKey &history : kHistories) {
    cComboList &list = environment.*history.list;
    list.Clear(); // a second load must not add the stored entries again
    // A count beyond the list's room takes as many as it holds.
    int64_t count = std::clamp<int64_t>(
        stored.Number(kEnvironment, history.count, ValueRange::Of<int64_t>()).value_or(0), 0, list.Capacity());
    // The count is clamped to the list's capacity, e.g. 40 against a capacity of 20 takes 20, and
    // a negative count takes none.
    list.SetFromCommaText(stored.Stored(kEnvironment, history.text).value_or(""), static_cast<int32_t>(count));
  }
  // Paths read from the file are in backslash form and are converted here, as Reset does for the
  // defaults.
  MakePathsNative(*this);
}

void Settings::WriteDocumentPages(plat::ProfileDocument &doc) const {
  doc.Set(kPersonality, "DefaultURL", personality.defaultURL);
  doc.Set(kPersonality, "DefaultKeywordURL", personality.defaultKeywordURL);
  doc.Set(kPersonality, "DefaultFunctionURL", personality.defaultFunctionURL);
  doc.Set(kPersonality, "DefaultOperatorURL", personality.defaultOperatorURL);
}

// Unlike Load, nothing is read first: every key is set from the object and the document is saved.
// It returns false after a failure, which is also reported once.
bool Settings::Save(const SettingsHost *host) {
  plat::ProfileDocument doc(path_);
  WriteAll(doc, host);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  if (doc.Save())
    return true;
  TellLossOnce(UnwritableText());
  return false;
}

// A link that leads nowhere is named as what keeps the file from being
// written; the file it leads to is written otherwise.
std::string Settings::UnwritableText() const {
  // A link that leads nowhere gets its own message; any other failure names the settings file.
  if (std::optional<std::string> link = UnwritableLinkText(path_))
    return FormatMessage<kMsgSettingsLinkRefused>(*link);
  return FormatMessage<kMsgSettingsUnwritable>(path_);
}

void Settings::WriteAll(plat::ProfileDocument &doc, const SettingsHost *host) {
  // Read-only keys are skipped; the main window's keys are written below from the host instead.
  for (const Key &key : kKeys)
    if (key.access != Access::kReadOnly)
      WriteKey(*this, doc, key);

  // Without a host, or when the host reports no window, none of the main window's keys are set.
  if (std::optional<SettingsHost::MainWindowState> window = host ? host->MainWindow() : std::nullopt) {
    main.zoomed = window->maximized;
    doc.Set(kMain, "Zoomed", main.zoomed ? "1" : "0");
    // A maximized or minimized window gives no normal rectangle, so the fields keep the last one.
    if (!window->maximized && !window->minimized) {
      main.left = window->rect.left, main.top = window->rect.top;
      main.right = window->rect.right, main.bottom = window->rect.bottom;
      doc.Set(kMain, "Left", std::to_string(main.left));
      doc.Set(kMain, "Top", std::to_string(main.top));
      doc.Set(kMain, "Right", std::to_string(main.right));
      doc.Set(kMain, "Bottom", std::to_string(main.bottom));
    }
  }
  // Stored one below the rows kept, e.g. 10 rows are written as "9".
  doc.Set(kCompiler, "Max Rows", std::to_string(compiler.maxRows - 1));

  for (size_t i = 0; i < kPaneKindCount; ++i) {
    const FontSetting &font = panes[i].font;
    // Pixels go back to points, truncated: -14 at 96 dpi gives 14 * 72 / 96 = 10 (10.5 cut), so 10
    // points survive the round trip.
    doc.Set(kPanes[i].section, "Font Height", std::to_string(font.height * -kPointsPerInch / dpi_));
    doc.Set(kPanes[i].section, "Font Name", font.faceName);
    doc.Set(kPanes[i].section, "Font Weight", std::to_string(font.weight));
  }
  for (size_t i = 0; i < kPaneKindCount; ++i) {
    for (const ColorKey &key : ColorKeysOf(static_cast<PaneKind>(i))) {
      const ColorSetting &color = panes[i].Color(key.role);
      // With a host, the colour value is resolved to a plain RGB before it is written; without one
      // it is written as held.
      uint32_t rgb = host ? host->ResolveColor(color.color) : color.color;
      doc.Set(kPanes[i].section, key.name, color.useDefault ? std::string("Default") : RgbText(rgb));
    }
  }
  for (size_t n = 0; n < EnvironmentSettings::kCustomColorCount; ++n)
    doc.Set(kEnvironment, fmt::format("CustomColor{}", n), RgbText(environment.customColors[n]));

  for (PaneKind kind : kPlacementOrder) {
    const char *section = kPanes[static_cast<size_t>(kind)].section;
    const WindowPlacement &record = Pane(kind).placement;
    const PlacementRect &rect = record.placement.normalPosition;
    // Edges are written for every pane in kPlacementOrder, including a zero rectangle, which the
    // next load ignores.
    doc.Set(section, "Left", std::to_string(rect.left));
    doc.Set(section, "Top", std::to_string(rect.top));
    doc.Set(section, "Right", std::to_string(rect.right));
    doc.Set(section, "Bottom", std::to_string(rect.bottom));
    doc.Set(section, "Open", record.open ? "1" : "0");
  }

  recentFiles.Save(doc, kMain);

  // Visits the histories in kHistorySaveOrder, not their table order.
  for (size_t index : kHistorySaveOrder) {
    const HistoryKey &history = kHistories[index];
    const cComboList &list = environment.*history.list;
    std::string text = list.GetCommaText();
    doc.Set(kEnvironment, history.text, text);
    // An empty comma text is stored with a count of 0, whatever Count reports.
    doc.Set(kEnvironment, history.count, std::to_string(text.empty() ? 0 : list.Count()));
  }
}

} // namespace tsw
