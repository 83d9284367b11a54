#include "compcore/cc_go/cc_go.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_go/cc_go_paths.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/diagnostic_raisers.h"
#include "compcore/cc_mod/cc_mod.h"
#include "compcore/cc_stab/cc_bios.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/atomicfile.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/writefile.h"

#include <algorithm>
#include <optional>

namespace tsw {
namespace {

constexpr char kModule[] = "compcore\\cc_go";
constexpr uint8_t kStageUnread = 0, kStageConfigRead = 1, kStageBiosPending = 2, kStageReady = 3;

struct CompileOptions {
  uint16_t mask = 0;
  int16_t biosFileType = 0;
  bool userBios = false;
  std::string userBiosPath;
};

struct DriverState {
  uint8_t stage = kStageUnread;
  std::string configPath;
  // The values tsw.cfg held when it was last read or written; none before
  // it was first read whole.
  std::optional<CompilerSettings> configOnDisk;
  // The lines of tsw.cfg that name no key, as it was last read: each
  // compile lists them.
  std::vector<uint32_t> configPassedOver;
  CompileOptions last;
  uint16_t currentMask = 0;
  CompilerShell *shell = nullptr;
  LibraryIndexService *index = nullptr;
};

DriverState &State() {
  static DriverState s;
  return s;
}

// Only the shell's folders are looked in: without a shell the defaults
// apply and no file is written. The first tsw.cfg there is the user's,
// whatever it allows: one the user may not write (or that cannot be read)
// is still the file the options come from and that a change is refused
// for, rather than passed over for a new file elsewhere that would take
// the options the user set from under them.
std::string ChooseConfigPath(CompilerShell *shell) {
  if (!shell)
    return {};
  const std::string programDir = shell->ProgramDirectory();
  for (const std::string &dir : {programDir, shell->CurrentDirectory(), shell->WindowsDirectory()}) {
    if (dir.empty())
      continue;
    if (auto path = plat::ResolvePath(kCompilerConfigName, dir))
      return *path;
  }
  return programDir.empty() ? std::string() : plat::JoinPath(programDir, kCompilerConfigName);
}

int BuildIndex() {
  DriverState &s = State();
  return s.index && s.shell ? s.index->Build(s.shell->ProgramDirectory()) : 1;
}

CompileOptions CurrentOptions() {
  CompilerShell *shell = State().shell;
  CompileOptions o;
  o.mask = RunTimeCheckMask();
  if (shell) {
    o.biosFileType = shell->BiosFileTypeSetting();
    o.userBios = shell->UserBiosEnabled();
    o.userBiosPath = shell->DefaultUserBios();
  }
  return o;
}

// tsw.cfg as it stands now; without a shell there is none.
CompilerConfigFile ReadConfigNow() {
  const std::string &path = State().configPath;
  if (!path.empty())
    return ReadCompilerConfigFile(path);
  CompilerConfigFile none = ReadCompilerConfigFile({});
  none.fault = plat::ReadFault::kMissing;
  return none;
}

void ChooseConfigOnce() {
  DriverState &s = State();
  if (s.stage != kStageUnread)
    return;
  s.configPath = ChooseConfigPath(s.shell);
  s.stage = kStageConfigRead;
}

// tsw.cfg read again: each value the file changed since it was last read
// replaces the session's, and the others stay as the session has them (an
// options dialog's or the BIOS's), so that an edit of the file reaches the
// next compile and nothing the session chose is lost to it. A file that
// cannot be read, or read as a text, changes nothing.
CompilerConfigFile TakeConfigChanges() {
  DriverState &s = State();
  ChooseConfigOnce();
  CompilerConfigFile file = ReadConfigNow();
  if (!file.Usable() || !file.IsText())
    return file;
  s.configPassedOver = file.passedOver;
  CompilerSettings &config = CompilerConfig();
  for (const CompilerConfigEntry &entry : CompilerConfigTable)
    if (!s.configOnDisk || (*s.configOnDisk).*entry.variable != file.values.*entry.variable)
      config.*entry.variable = file.values.*entry.variable;
  s.configOnDisk = file.values;
  return file;
}

// Why changed options could not be written to tsw.cfg, told in a box.
void SayConfigNotSaved(const std::string &reason) { ShowMessage<kMsgConfigNotSaved>(true, reason); }

} // namespace

void SetCompilerShell(CompilerShell *shell) { State().shell = shell; }
void SetLibraryIndexService(LibraryIndexService *index) { State().index = index; }
CompilerShell *CompilerShellInUse() { return State().shell; }

int PrepareCompilerSession(bool loadBiosSymbols) {
  ErrorSuppression() = 0;
  if (BiosCompileFlag())
    BuildIndex();
  try {
    return CompileStage(loadBiosSymbols);
  } catch (const xErr &) {
    return 1;
  }
}

int CompileStage(bool loadBiosSymbols) {
  DriverState &s = State();
  int result = 0;
  try {
    InitCharClasses();
    if (s.stage == kStageUnread) {
      ChooseConfigOnce();
      // What the session starts with: the defaults where the file cannot
      // be read, and a later edit that mends it is taken as a change.
      ReadCompilerConfig(s.configPath);
      s.configOnDisk = CompilerConfig();
    }
    if (s.stage == kStageConfigRead) {
      if (BuildIndex() == 0)
        s.stage = kStageReady;
      else
        result = 1;
    } else if (s.stage == kStageBiosPending) {
      s.stage = kStageReady;
    }
    if (loadBiosSymbols)
      RefreshBiosSymbols();
  } catch (...) {
    InitCompilerTables();
    throw;
  }
  InitCompilerTables();
  return result;
}

int PrepareCompilerAtStart() {
  const int result = CompileStage(false);
  const std::vector<MissingLibrary> &missing = MissingListedLibraries();
  if (missing.size() == 1)
    ShowMessage<kMsgNoLibraryFile>(true, LibraryDirectoryFile(), int(missing[0].line), missing[0].path);
  else if (!missing.empty())
    ShowMessage<kMsgNoLibraryFiles>(true, LibraryDirectoryFile(), int(missing.size()), int(missing[0].line),
                                    missing[0].path);
  return result;
}

int ReinitCompilerTables() {
  InitCharClasses();
  InitCompilerTables();
  return 1;
}

void RefreshBiosSymbols() {
  DriverState &s = State();
  uint8_t stage = s.stage;
  ClearBiosSymbols();
  s.stage = std::min(s.stage, kStageBiosPending);
  std::optional<std::span<const uint8_t>> file;
  if (s.shell)
    file = s.shell->BiosInfoFile();
  if (LoadBiosSymbols(file) != 0)
    throw xTCErr(kMsgBiosSymbolsFailed, kModule, __LINE__);
  s.stage = stage;
}

uint8_t GetCompileStage() { return State().stage; }
void SetCompileStage(uint8_t stage) { State().stage = stage; }
const std::string &CompilerConfigPath() { return State().configPath; }
bool ReloadCompilerConfig() {
  const CompilerConfigFile file = TakeConfigChanges();
  if (file.Usable() && file.refused.empty())
    return true;
  ClearErrorList();
  CompileErrorCount() = 0;
  CompileWarningCount() = 0;
  SetErrorFileName(State().configPath, 0);
  if (!file.Usable())
    RefusedFileErrorAt(1, 1, State().configPath, file.fault);
  for (const CompilerConfigFile::RefusedLine &line : file.refused)
    RaiseError(uint16_t(std::min<uint32_t>(line.line, UINT16_MAX)), 1, DiagnosticText(RefusedLineText(line)));
  for (uint32_t line : file.passedOver)
    RecordCompileWarning(1, int(std::min<uint32_t>(line, UINT16_MAX)), 1, FormatMessage<kMsgConfigLinePassedOver>());
  return false;
}

const std::vector<uint32_t> &ConfigLinesPassedOver() { return State().configPassedOver; }

void TakeCompilerConfigForOptions() {
  const CompilerConfigFile file = TakeConfigChanges();
  TellConfigFaults(State().configPath, file);
}

bool SaveCompilerConfig(const CompilerSettings &before) {
  DriverState &s = State();
  const CompilerSettings &now = CompilerConfig();
  std::vector<const CompilerConfigEntry *> changed;
  for (const CompilerConfigEntry &entry : CompilerConfigTable)
    if (before.*entry.variable != now.*entry.variable)
      changed.push_back(&entry);
  if (changed.empty())
    return true;
  if (s.configPath.empty())
    return false;
  const std::string &path = s.configPath;
  // Over what the file holds now: what the user wrote there since it was
  // read stays, and a file that cannot be read back is not written over.
  const CompilerConfigFile file = ReadConfigNow();
  if (!file.Usable()) {
    SayConfigNotSaved(plat::FormatText(GetResourceString(RefusedFileMessage(file.fault)), path));
    return false;
  }
  if (!file.IsText()) {
    SayConfigNotSaved(FormatMessage<kMsgConfigNotTextFile>(path, int(file.refused[0].line)));
    return false;
  }
  if (plat::IsReadOnlyFile(path)) {
    SayConfigNotSaved(FormatMessage<kMsgBrkFileReadOnly>(path));
    return false;
  }
  CompilerSettings written = file.values;
  for (const CompilerConfigEntry *entry : changed)
    written.*entry->variable = now.*entry->variable;
  if (!plat::WriteFileAtomically(path, WithConfigValues(file.text, written, changed))) {
    const std::string folder = plat::SplitPath(path).dir;
    SayConfigNotSaved(UnwritableLinkText(path).value_or(plat::CanWrite(folder)
                                                            ? FormatMessage<kMsgBrkFileNotWritten>(path)
                                                            : FormatMessage<kMsgBrkFileNotCreated>(folder)));
    return false;
  }
  // Only what was written is known to be on disk: the file's other changes
  // still reach the next compile.
  if (s.configOnDisk)
    for (const CompilerConfigEntry *entry : changed)
      (*s.configOnDisk).*entry->variable = now.*entry->variable;
  return true;
}

bool LibrariesChanged() {
  DriverState &s = State();
  if (!s.shell || !s.index)
    return true;
  std::string libDir = s.shell->LibDirPath();
  std::string programDir = plat::JoinPath(s.shell->ProgramDirectory(), "");
  std::string found;
  if (!OpenOnSearchPath(libDir, programDir, "", "r", 0, &found))
    return true;
  if (s.index->LibDirChanged(found))
    s.index->Build(s.shell->ProgramDirectory());
  for (const std::string &path : s.index->LibraryPaths()) {
    const std::string name = plat::FileName(path);
    if (std::find(UsedLibraries().begin(), UsedLibraries().end(), name) != UsedLibraries().end() &&
        s.index->LibraryChanged(path))
      return true;
  }
  return false;
}

uint16_t RunTimeCheckMask() {
  const CompilerSettings &c = CompilerConfig();
  return uint16_t(c.index * 2 + c.ptr * 4 + c.stack * 8 + c.size * 16);
}

uint16_t CurrentRunTimeCheckMask() { return State().currentMask; }

void RememberCompileOptions() { State().last = CurrentOptions(); }

int CompileOptionsChanged() {
  DriverState &s = State();
  // The options as tsw.cfg holds them now; what cannot be read there is
  // the compile's to list.
  TakeConfigChanges();
  CompileOptions now = CurrentOptions();
  if (now.mask == s.last.mask && now.biosFileType == s.last.biosFileType && now.userBios == s.last.userBios &&
      (!now.userBios || plat::PathKey(now.userBiosPath) == plat::PathKey(s.last.userBiosPath)))
    return 0;
  s.currentMask = now.mask;
  s.last = now;
  return 1;
}

int16_t GetBiosFileType() { return State().shell ? State().shell->BiosFileTypeSetting() : 0; }
bool IsUserBiosEnabled() { return State().shell && State().shell->UserBiosEnabled(); }
std::string GetDefaultHeader() { return State().shell ? State().shell->DefaultHeader() : kDefaultHeaderName; }

void ResetTargetCompileFlags() {
  DriverState &s = State();
  SetCompileOptionFlag(1);
  BiosCompileFlag() = false;
  BiosFirstFlag() = false;
  if (s.shell && s.shell->PleaseWaitOpen())
    s.shell->ClosePleaseWait();
}

void ResetCompileDriverModule() {
  State() = DriverState();
  BiosFirstFlag() = false;
  SetCompileOptionFlag(0);
  ClearUsedLibraries();
}

} // namespace tsw
