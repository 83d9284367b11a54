/*
 * Maps help context numbers and keywords to pages of the shipped help, turns a page into a URL,
 * and shows it through a HelpViewer. The viewer in use is either the one handed to SetHelpViewer
 * or a DesktopViewer created on first use. DesktopViewer first offers each page to the desktop's
 * launcher; a local page that no program takes opens in a cHelpWindow, created once and then
 * reused. Dialog Help buttons do nothing until SetDialogHelpSettings has been given settings.
 * AddHelpCommands binds the menu commands to these functions.
 */
#include "gui/shell/help_documents.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QUrl>

#include <optional>

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/shell/commands.h"
#include "gui/shell/help_window.h"
#include "gui/shell/settings.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/readfile.h"

namespace tsw {
namespace {

// Module name passed with the line number to every file-open error reported here.
constexpr const char *kHelpModule = "gui\\tswhelp";
// Settings-file section from which the online documents' addresses are read at each request.
constexpr const char *kPersonalitySection = "Tessel C Personality";

// Several contexts share one page; lookup takes the first entry whose number matches.
struct HelpTopic {
  uint32_t context;
  const char *page;
};
constexpr HelpTopic kHelpTopics[] = {
    {kHelpContents, "index.html"},
    {kHelpUsingHelp, "index.html#using-help"},
    {kFunctionHelpContext, "library.html#functions"},
    {kFindHelpContext, "ide.html#editor"},
    {kReplaceHelpContext, "ide.html#editor"},
    {kWatchPaneHelpContext, "ide.html#watches"},
    {kWatchDialogHelpContext, "ide.html#watches"},
    {kStdioPaneHelpContext, "ide.html#stdio"},
    {kDumpHelpContext, "ide.html#dump"},
    {kAssemblyPaneHelpContext, "ide.html#assembly"},
    {kDasmDialogHelpContext, "ide.html#assembly"},
    {kRegisterPaneHelpContext, "ide.html#registers"},
    {kStackPaneHelpContext, "ide.html#stack"},
    {kEditorOptionsHelpContext, "ide.html#options-editor"},
    {kCompilerOptionsHelpContext, "ide.html#options-compiler"},
    {kDebuggerOptionsHelpContext, "ide.html#options"},
    {kMemoryMapHelpContext, "ide.html#options-memory"},
    {kRootMapHelpContext, "ide.html#options-memory"},
    {kReservedMemoryHelpContext, "ide.html#options-memory"},
    {kTargetOptionsHelpContext, "ide.html#options-communications"},
    {kInformationHelpContext, "ide.html#compile-information"},
    {kDisplayOptionsHelpContext, "ide.html#options"},
    {kDefinesHelpContext, "ide.html#options-compiler"},
};

// Lookup compares with std::string ==, so it is case-sensitive: "Abort" matches no entry.
struct HelpWord {
  const char *word;
  const char *page;
};
// The dialect's words and directives (without their '#') and where the
// help explains them.
constexpr HelpWord kHelpWords[] = {
    {"abort", "dialect.html#kw-abort"},
    {"always_on", "dialect.html#kw-always_on"},
    {"anymem", "dialect.html#kw-anymem"},
    {"costate", "dialect.html#costate"},
    {"debug", "dialect.html#kw-debug"},
    {"nodebug", "dialect.html#kw-debug"},
    {"firsttime", "dialect.html#kw-firsttime"},
    {"init_on", "dialect.html#kw-init_on"},
    {"interrupt", "dialect.html#kw-interrupt"},
    {"norst", "dialect.html#kw-norst"},
    {"protected", "dialect.html#kw-protected"},
    {"ret", "dialect.html#kw-ret"},
    {"root", "dialect.html#kw-root"},
    {"xmem", "dialect.html#kw-root"},
    {"xmemok", "dialect.html#kw-xmemok"},
    {"segchain", "dialect.html#chains"},
    {"shared", "dialect.html#kw-shared"},
    {"size", "dialect.html#kw-size"},
    {"speed", "dialect.html#kw-size"},
    {"useix", "dialect.html#kw-useix"},
    {"nouseix", "dialect.html#kw-useix"},
    {"waitfor", "dialect.html#kw-waitfor"},
    {"waitfordone", "dialect.html#cofunc"},
    {"wfd", "dialect.html#cofunc"},
    {"cofunc", "dialect.html#cofunc"},
    {"scofunc", "dialect.html#cofunc"},
    {"slice", "dialect.html#slice"},
    {"xdata", "dialect.html#kw-xdata"},
    {"xstring", "dialect.html#kw-xdata"},
    {"yield", "dialect.html#kw-yield"},
    {"asm", "assembler.html"},
    {"endasm", "assembler.html"},
    {"char", "dialect.html#char-arithmetic"},
    {"static", "dialect.html#initialisers"},
    {"const", "dialect.html#initialisers"},
    {"auto", "dialect.html#locals"},
    {"use", "dialect.html#use"},
    {"GLOBAL_INIT", "dialect.html#global-init"},
    {"makechain", "dialect.html#chains"},
    {"funcchain", "dialect.html#chains"},
    {"memmap", "dialect.html#directives"},
    {"class", "dialect.html#directives"},
    {"precompile", "dialect.html#directives"},
    {"ximport", "dialect.html#directives"},
};

// Linear scan that returns a pointer into the static table, valid for the whole run, or nullptr
// when the word is absent.
const HelpWord *FindHelpWord(const std::string &word) {
  for (const HelpWord &entry : kHelpWords)
    if (word == entry.word)
      return &entry;
  return nullptr;
}

// A local page with its "#anchor", or a web address.
QUrl PageUrl(const std::string &page) {
  // Splits at the first '#': "ide.html#watches" gives file "ide.html" and fragment "watches".
  // Without a '#', substr(0, npos) keeps the whole string.
  const size_t hash = page.find('#');
  const std::string file = page.substr(0, hash);
  // A page whose file part does not resolve locally becomes a URL only if it contains "://".
  // Anything else gives an empty QUrl, which is invalid and so rejected by OpenPage.
  if (std::optional<std::string> local = plat::ResolvePath(file)) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(*local));
    if (hash != std::string::npos)
      url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    return url;
  }
  if (page.find("://") == std::string::npos)
    return {};
  // Strict parsing makes a malformed address an invalid URL instead of a guessed one.
  return QUrl(QString::fromStdString(page), QUrl::StrictMode);
}

// The window the help goes with: the program's main window.
QWidget *HelpOwner() {
  // With no visible main window this is nullptr, and a help window with no owner deletes itself
  // when closed.
  for (QWidget *top : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(top) && top->isVisible())
      return top;
  return nullptr;
}

// The caller passes its own __LINE__, so the report shows which request failed.
void CannotShow(const std::string &file, uint32_t line) {
  xFileOpen(kMsgCannotOpen, file.c_str(), kHelpModule, line).Report();
}

} // namespace

namespace {
// Non-owning; a viewer passed to SetHelpViewer must outlive its use or be replaced with nullptr
// first.
HelpViewer *&ViewerInUse() {
  static HelpViewer *viewer = nullptr;
  return viewer;
}
} // namespace

void SetHelpViewer(HelpViewer *viewer) { ViewerInUse() = viewer; }

// The desktop viewer is built with the default launcher on the first call that needs it; a set
// viewer takes precedence.
HelpViewer &ShellHelpViewer() {
  static DesktopViewer desktop;
  return ViewerInUse() ? *ViewerInUse() : desktop;
}

// An empty launcher is replaced by QDesktopServices::openUrl; a supplied one replaces the desktop,
// for example in tests.
DesktopViewer::DesktopViewer(PageLauncher launch) : launch_(std::move(launch)) {
  if (!launch_)
    launch_ = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

DesktopViewer::~DesktopViewer() = default;

// window_ is only ever assigned a cHelpWindow, so the cast holds. The QPointer reads null before
// the first fallback and after the window is destroyed.
cHelpWindow *DesktopViewer::Window() const { return static_cast<cHelpWindow *>(window_.data()); }

// Closes only the IDE's own window; pages handed to other programs stay open.
void DesktopViewer::Close() {
  if (window_)
    window_->close();
}

bool DesktopViewer::ShowContents(const std::string &file) { return OpenPage(file); }

// The topic page is joined to the help file's directory. For example, kFindHelpContext opens
// "ide.html#editor" next to that file.
bool DesktopViewer::ShowContext(const std::string &file, uint32_t context) {
  return OpenPage(plat::JoinPath(plat::SplitPath(file).dir, HelpTopicPage(context)));
}

bool DesktopViewer::ShowKeyword(const std::string &file, const std::string &keyword) {
  return OpenPage(plat::JoinPath(plat::SplitPath(file).dir, HelpKeywordPage(keyword)));
}

// A page the desktop cannot open is shown in the IDE's own window when it
// is one of ours; only a page that is not there fails. A local page that is
// no regular file of a page's size (a folder, a pipe) is shown nowhere, and
// a box says why.
bool DesktopViewer::OpenPage(const std::string &page) {
  // An invalid URL returns false so that the caller reports the file as unopenable.
  const QUrl url = PageUrl(page);
  if (!url.isValid())
    return false;
  // A refused local file gets its own box and returns true, so callers do not add a second box.
  if (url.isLocalFile()) {
    const std::string file = url.toLocalFile().toStdString();
    if (const plat::ReadFault fault = plat::CheckRegularFile(file, plat::kLargestDocument);
        fault != plat::ReadFault::kNone) {
      xFileOpen(RefusedFileMessage(fault), file.c_str(), kHelpModule, __LINE__).Report();
      return true;
    }
  }
  // The desktop's program is tried first; a web address it refuses fails, while a local page falls
  // back to the IDE's window.
  if (launch_(url))
    return true;
  if (!url.isLocalFile())
    return false;
  // Created lazily and kept, so later pages reuse the same window and its history.
  if (!window_)
    window_ = new cHelpWindow(HelpOwner());
  Window()->Show(url);
  return true;
}

namespace {
// Non-owning and null until SetDialogHelpSettings; the settings must outlive dialog Help use.
const Settings *&DialogHelpSettings() {
  static const Settings *settings = nullptr;
  return settings;
}
} // namespace

void SetDialogHelpSettings(const Settings *settings) { DialogHelpSettings() = settings; }
bool DialogHelpAvailable() { return DialogHelpSettings() != nullptr; }

// Does nothing when no settings were set, matching DialogHelpAvailable() being false.
void ShowDialogHelp(uint32_t context) {
  if (const Settings *settings = DialogHelpSettings())
    ShowHelpTopic(ShellHelpViewer(), MakeHelpFiles(*settings), context);
}

// Unknown numbers fall back to the contents: 0x1000000 gives "ide.html#editor", while 3 gives
// "index.html".
std::string HelpTopicPage(uint32_t context) {
  for (const HelpTopic &topic : kHelpTopics)
    if (topic.context == context)
      return topic.page;
  return "index.html";
}

// Checked in order: the assembler keyword, then dialect words, then the library fallback, so
// "printf" leads to "library.html#fn-printf".
std::string HelpKeywordPage(const std::string &keyword) {
  if (keyword == kAsmHelpKeyword)
    return "assembler.html#instructions";
  if (const HelpWord *word = FindHelpWord(keyword))
    return word->page;
  return "library.html#fn-" + keyword;
}

bool IsDialectHelpWord(const std::string &word) { return FindHelpWord(word) != nullptr; }

// Both file names are taken relative to the executable's directory and converted to native path
// form.
HelpFiles MakeHelpFiles(const Settings &settings) {
  const std::string &directory = settings.main.executableDirectory;
  return {plat::NativePath(plat::JoinPath(directory, settings.personality.helpFile)),
          plat::NativePath(plat::JoinPath(directory, settings.personality.helpIRFile))};
}

void ShowHelpTopic(HelpViewer &viewer, const HelpFiles &files, uint32_t topic) {
  if (topic == kHelpQuit) {
    viewer.Close();
    return;
  }
  // Topic 1 opens the contents; any other number that is not 0 goes to ShowContext, which maps
  // unknown numbers to the contents as well.
  const bool shown = topic == kHelpContents ? viewer.ShowContents(files.help) : viewer.ShowContext(files.help, topic);
  if (!shown)
    CannotShow(files.help, __LINE__);
}

void ShowAsmHelp(HelpViewer &viewer, const HelpFiles &files) {
  if (!viewer.ShowKeyword(files.assemblerHelp, kAsmHelpKeyword))
    CannotShow(files.assemblerHelp, __LINE__);
}

void ShowHelpKeyword(HelpViewer &viewer, const HelpFiles &files, const std::string &keyword) {
  if (!viewer.ShowKeyword(files.help, keyword))
    CannotShow(files.help, __LINE__);
}

void ShowOnlineDocument(HelpViewer &viewer, const Settings &settings, const std::string &valueName,
                        const std::string &defaultPage) {
  // Read where the user may have changed it since the program started.
  const plat::ProfileDocument document(settings.FilePath());
  // When the settings file has no such value, the caller's default page is used.
  std::string page = document.Get(kPersonalitySection, valueName).value_or(defaultPage);
  // Web addresses are kept as written; only file paths are converted to native form.
  if (page.find("://") == std::string::npos)
    page = plat::NativePath(page);
  // An empty page never reaches OpenPage; both an empty page and a refused one end in the same
  // error box.
  if (page.empty() || !viewer.OpenPage(page))
    plat::Notifier().MessageBox(kOnlineDocumentsTitle, GetResourceString(kMsgCannotStartViewer), plat::Buttons::Ok,
                                plat::Icon::Error);
}

void AddHelpCommands(CommandHandlers &commands, const Settings &settings) {
  // The help file names are fixed when the commands are registered, whereas online document
  // addresses are read again on every request.
  const HelpFiles files = MakeHelpFiles(settings);
  auto topic = [files](uint32_t number) {
    return [files, number] { ShowHelpTopic(ShellHelpViewer(), files, number); };
  };
  // Index has no page of its own and opens the contents like Contents.
  commands.Add(cmd::kHelpContents, topic(kHelpContents));
  commands.Add(cmd::kHelpIndex, topic(kHelpContents));
  commands.Add(cmd::kUsingHelp, topic(kHelpUsingHelp));
  commands.Add(cmd::kAssemblerHelp, [files] { ShowAsmHelp(ShellHelpViewer(), files); });
  // A value the settings file does not hold yet (before the first save)
  // is the one the settings have: the shipped pages. The documents are
  // the support there is, so the support page starts at their contents.
  using Page = std::string PersonalitySettings::*;
  // Captures the settings by reference, so they must outlive the registered commands; the default
  // is read through the member pointer at each call.
  auto document = [&settings](const char *value, Page page) {
    return [&settings, value, page] {
      ShowOnlineDocument(ShellHelpViewer(), settings, value, settings.personality.*page);
    };
  };
  // Technical support falls back to the same default page as the first online document.
  commands.Add(cmd::kOnlineDocs, document(kTechSupportValue, &PersonalitySettings::defaultURL));
  commands.Add(cmd::kOnlineFirst, document("DefaultURL", &PersonalitySettings::defaultURL));
  commands.Add(cmd::kOnlineFirst + 1, document("DefaultKeywordURL", &PersonalitySettings::defaultKeywordURL));
  commands.Add(cmd::kOnlineFirst + 2, document("DefaultOperatorURL", &PersonalitySettings::defaultOperatorURL));
  commands.Add(cmd::kOnlineLast, document("DefaultFunctionURL", &PersonalitySettings::defaultFunctionURL));
}

} // namespace tsw
