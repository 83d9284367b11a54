#include "compcore/cc_go/cc_go.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_go/cc_go_paths.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_mod/cc_mod.h"
#include "compcore/cc_stab/cc_bios.h"
#include "foundation/xerr.h"
#include "platform/paths.h"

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
// apply and no file is written.
std::string ChooseConfigPath(CompilerShell *shell) {
  if (!shell)
    return {};
  const std::string programDir = shell->ProgramDirectory();
  for (const std::string &dir : {programDir, shell->CurrentDirectory(), shell->WindowsDirectory()}) {
    if (dir.empty())
      continue;
    auto path = plat::ResolvePath(kCompilerConfigName, dir);
    if (path && plat::CanRead(*path) && plat::CanWrite(*path))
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
      s.configPath = ChooseConfigPath(s.shell);
      ReadCompilerConfig(s.configPath);
      s.stage = kStageConfigRead;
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
bool SaveCompilerConfig() { return !State().configPath.empty() && WriteCompilerConfig(State().configPath); }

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
