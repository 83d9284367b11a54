#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

class QUrl;
class QWidget;

// The help commands: the program's help file, the assembler's instruction
// reference, and the online documents whose addresses the settings keep.
namespace tsw {

class Settings;
class CommandHandlers;
class cHelpWindow;

inline constexpr uint32_t kHelpQuit = 0, kHelpContents = 1, kHelpUsingHelp = 2;
// The help context of the library-function dialogs.
inline constexpr uint32_t kFunctionHelpContext = 0x2000100;
// The help contexts of the dialogs and of the debugger's panes.
inline constexpr uint32_t kFindHelpContext = 0x1000000, kReplaceHelpContext = 0x1000100,
                          kWatchDialogHelpContext = 0x1000500, kDasmDialogHelpContext = 0x1000600,
                          kEditorOptionsHelpContext = 0x1000700, kCompilerOptionsHelpContext = 0x1000800,
                          kDebuggerOptionsHelpContext = 0x1000900, kMemoryMapHelpContext = 0x1000A00,
                          kRootMapHelpContext = 0x1000B00, kReservedMemoryHelpContext = 0x1000C00,
                          kTargetOptionsHelpContext = 0x1000D00, kInformationHelpContext = 0x1000E00,
                          kDisplayOptionsHelpContext = 0x1000F00, kDumpHelpContext = 0x1001000,
                          kDefinesHelpContext = 0x207;
inline constexpr uint32_t kWatchPaneHelpContext = 0x2000300, kStdioPaneHelpContext = 0x2000400,
                          kAssemblyPaneHelpContext = 0x2000500, kRegisterPaneHelpContext = 0x2000600,
                          kStackPaneHelpContext = 0x2000700;
inline constexpr const char *kAsmHelpKeyword = "Alphabetical List of Instructions";
inline constexpr const char *kOnlineDocumentsTitle = "Online Documents";
inline constexpr const char *kTechSupportValue = "TechSupportURL";

// The page of the help, relative to its folder, that a context number
// opens; the contents for a number the help does not know.
std::string HelpTopicPage(uint32_t context);
// The page a keyword leads to: the assembler's instructions for its
// keyword, a word of the dialect or a directive to where the dialect's help
// explains it, any other word to the library's function of that name.
std::string HelpKeywordPage(const std::string &keyword);
// Whether the help explains `word` as a word of the dialect.
bool IsDialectHelpWord(const std::string &word);

// Where the help files lie: the settings' names in the program directory.
struct HelpFiles {
  std::string help;
  std::string assemblerHelp;
};
HelpFiles MakeHelpFiles(const Settings &settings);

// What shows help and documents on this system.
class HelpViewer {
public:
  virtual ~HelpViewer() = default;
  virtual void Close() = 0;
  // The file's contents, a numbered topic of it, or the topic a keyword
  // leads to; false when the file could not be shown and nothing said so.
  virtual bool ShowContents(const std::string &file) = 0;
  virtual bool ShowContext(const std::string &file, uint32_t context) = 0;
  virtual bool ShowKeyword(const std::string &file, const std::string &keyword) = 0;
  // A page, a local file or a web address, in the web browser. False when
  // it was not shown and nothing said so.
  virtual bool OpenPage(const std::string &page) = 0;
};
// The viewer of this system: each page goes to the program the desktop has
// for it, and a page of the shipped help that no program takes is shown in
// the IDE's own help window, so that help works on every machine.
class DesktopViewer : public HelpViewer {
public:
  // Opens a page in the desktop's program for it; false when none took it.
  using PageLauncher = std::function<bool(const QUrl &page)>;
  // The desktop's launcher unless one is given.
  explicit DesktopViewer(PageLauncher launch = {});
  ~DesktopViewer() override;

  void Close() override;
  bool ShowContents(const std::string &file) override;
  bool ShowContext(const std::string &file, uint32_t context) override;
  bool ShowKeyword(const std::string &file, const std::string &keyword) override;
  bool OpenPage(const std::string &page) override;
  // The IDE's help window once a page needed it.
  cHelpWindow *Window() const;

private:
  PageLauncher launch_;
  QPointer<QWidget> window_;
};

// The viewer in use: by default the desktop's; nullptr puts that back.
void SetHelpViewer(HelpViewer *viewer);
HelpViewer &ShellHelpViewer();

// Topic 0 closes help, 1 shows the contents, any other number that topic.
// A file that cannot be shown is said in a box (5023).
void ShowHelpTopic(HelpViewer &viewer, const HelpFiles &files, uint32_t topic);
void ShowAsmHelp(HelpViewer &viewer, const HelpFiles &files);
// The help at what it says of `keyword`.
void ShowHelpKeyword(HelpViewer &viewer, const HelpFiles &files, const std::string &keyword);
// The page the settings name under `valueName` (`defaultPage` when they
// name none); an empty one, or one the browser does not take, is box 4004.
void ShowOnlineDocument(HelpViewer &viewer, const Settings &settings, const std::string &valueName,
                        const std::string &defaultPage);

// The settings whose help file the dialogs' Help buttons open; nullptr
// (no main window) leaves those buttons off.
void SetDialogHelpSettings(const Settings *settings);
bool DialogHelpAvailable();
// The help file at `context`, as a dialog's or pane's Help opens it.
void ShowDialogHelp(uint32_t context);

// The main window's help commands, through the viewer in use.
void AddHelpCommands(CommandHandlers &commands, const Settings &settings);

} // namespace tsw
