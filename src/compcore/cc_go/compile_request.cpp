#include "compcore/cc_go/compile_request.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_go/float_environment.h"
#include "compcore/cc_mod/cc_mod.h"
#include "compcore/common/cc_session.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/readfile.h"

#include <exception>
#include <optional>
#include <string>

namespace tsw {
namespace {

constexpr char kModule[] = "compcore\\cc_go";
constexpr size_t kNoLibDirFormatChars = 64;
constexpr size_t kTitleChars = 32;

// The library directory file's text, or why it was not read.
plat::FileText ReadLibDirFile(const std::string &path) {
  const std::optional<std::string> found = plat::ResolvePath(path);
  if (!found)
    return {{}, plat::ReadFault::kMissing};
  return plat::ReadWholeFile(*found, plat::kLargestListFile);
}

// A compile without a usable library directory file is refused before it
// starts: the box names the file (and why it was refused).
uint16_t RefuseLibDir(CompilerShell &shell, unsigned message, const std::string &libDir) {
  std::string format = std::string(GetResourceString(message)).substr(0, kNoLibDirFormatChars);
  std::string title = std::string(GetResourceString(kMsgReportTitle)).substr(0, kTitleChars);
  ClearErrorList();
  shell.ClosePleaseWait();
  shell.ShowStopBox(title, plat::FormatText(format, libDir));
  return kCompileFailedBit;
}

// What CompileFile changes for the BIOS compile, put back however it ends.
class BiosCompileScope {
public:
  explicit BiosCompileScope(CompilerShell &shell)
      : shell_(shell), path_(shell.CompilePath()), frame_(shell.CompileFrame()), quiet_(MessageOutputQuiet()) {
    shell.SetCompilePath(shell.BiosSourcePath());
    shell.SetCompileFrame(shell.BiosSourceFrame());
    BiosCompileFlag() = true;
    ClearBiosLibraries();
    DisableMessageOutput();
  }
  ~BiosCompileScope() {
    if (quiet_)
      DisableMessageOutput();
    else
      EnableMessageOutput();
    shell_.SetCompileFrame(frame_);
    shell_.SetCompilePath(path_);
    // The program compile that follows is no BIOS compile, whoever set
    // the flag before.
    BiosCompileFlag() = false;
  }
  BiosCompileScope(const BiosCompileScope &) = delete;
  BiosCompileScope &operator=(const BiosCompileScope &) = delete;

private:
  CompilerShell &shell_;
  std::string path_;
  void *frame_;
  bool quiet_;
};

uint16_t RunPass(const std::string &path, uint16_t mode) {
  try {
    return CompileProgram(path, mode);
  } catch (const xErr &) {
    throw;
  } catch (const std::exception &) {
    // A fault of the compiler itself, in any stage of the BIOS's compile or
    // the program's: the IDE reports it as one.
    throw xInternal(kModule, __LINE__);
  }
}

// Every step of the request before the program's own pass: the library
// directory file, tsw.cfg and the BIOS compiled first. The status the
// request ends with when one of them stops it; none when the program's
// pass is next.
std::optional<uint16_t> StepsBeforeTheProgram(CompilerShell &shell, uint16_t mode) {
  std::string libDir = shell.LibDirPath();
  const plat::FileText libDirText = ReadLibDirFile(libDir);
  if (libDirText.fault == plat::ReadFault::kMissing)
    return RefuseLibDir(shell, kMsgNoLibDir, libDir);
  if (!libDirText.Read())
    return RefuseLibDir(shell, RefusedFileMessage(libDirText.fault), libDir);
  if (ListedLibraries(libDirText.text).empty())
    return RefuseLibDir(shell, kMsgLibDirEmpty, libDir);
  // An edit of tsw.cfg reaches this compile; settings the compile cannot
  // take stop it before it starts, listed as its errors.
  if (!ReloadCompilerConfig()) {
    shell.ClosePleaseWait();
    return uint16_t(ErrorListStatus() | kCompileFailedBit);
  }
  SetWarningLimits(shell.MaxSeriousWarnings(), shell.MaxTrivialWarnings());
  if (BiosFirstFlag()) {
    uint16_t status;
    {
      BiosCompileScope scope(shell);
      status = RunPass(shell.BiosSourcePath(), mode);
    }
    EnableMessageOutput();
    if (status & kCompileFailedBit)
      return status;
  }
  return std::nullopt;
}

} // namespace

uint16_t CompileFile(uint16_t mode) {
  CompileFloatEnvironment floatEnvironment;
  CompilerShell &shell = *CompilerShellInUse();
  // The program's pass removes what an earlier compile left beside it when
  // it fails; a step before it that stops the request does the same, so
  // that no image of another program stays beside this one's source.
  const std::string programPath = shell.CompilePath();
  auto removeEarlierOutputs = [&programPath] {
    if (!programPath.empty())
      RemoveEarlierOutputs(programPath);
  };
  std::optional<uint16_t> stopped;
  try {
    stopped = StepsBeforeTheProgram(shell, mode);
  } catch (...) {
    removeEarlierOutputs();
    throw;
  }
  if (stopped) {
    removeEarlierOutputs();
    return *stopped;
  }
  if (!shell.PleaseWaitOpen())
    shell.OpenPleaseWait();
  if (BiosCompileFlag())
    ClearUsedLibraries();
  BiosFirstFlag() = false;
  EnableMessageOutput();
  return RunPass(shell.CompilePath(), mode);
}

} // namespace tsw
