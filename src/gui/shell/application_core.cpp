/*
 * Implements the window-free parts of start-up and shut-down: reading argv into a CommandLine,
 * choosing the project file, turning pool failures into exceptions, running exit clean-up steps
 * once each, and ending start-up. FinishStartup works only through StartupServices. It calls the
 * services in a fixed order inside the please-wait dialog, and it shows a status note only after
 * the bar is enabled.
 */
#include "gui/shell/application_core.h"

#include <cstring>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/version.h"
#include "foundation/xerr.h"
#include "platform/paths.h"
#include "platform/pool.h"

namespace tsw {
namespace {

constexpr const char *kDebugSwitch = "/debug";
// Must equal the length of "/debug"; only that prefix of argv[1] is compared, so "/debugger" also
// sets verbose.
constexpr size_t kDebugSwitchLength = 6;
constexpr const char *kExtraVersionSwitch = "-c";
constexpr const char *kProjectExtension = ".tsp";
constexpr const char *kDefaultProjectFile = "tswd.tsp";

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && plat::EqualNoCase(text.substr(text.size() - tail.size()), tail);
}

// The pool manager's error codes.
int PoolErrorCode(plat::MemError error) {
  switch (error) {
  case plat::MemError::BadParameter: return 1;
  case plat::MemError::OutOfMemory: return 2;
  case plat::MemError::BadPointer: return 3;
  case plat::MemError::WrongPool: return 4;
  case plat::MemError::BadPool: return 5;
  }
  // Reached only for a value outside the five listed; 99 lands in MemErrHandler's default, an
  // internal error.
  return 99;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char *const *argv) {
  CommandLine line;
  int at = 1;
  if (argc >= 2 && std::strlen(argv[1]) >= kDebugSwitchLength &&
      plat::EqualNoCase(std::string_view(argv[1], kDebugSwitchLength), kDebugSwitch)) {
    line.verbose = true;
    ++at;
  }
  // "-c" counts only with an argument after it: for "prog -c", at+1 is 2 and not below argc 2, so
  // "-c" itself becomes the file.
  if (at + 1 < argc && std::strcmp(argv[at], kExtraVersionSwitch) == 0) {
    line.extraVersion = argv[at + 1];
    at += 2;
  }
  if (at < argc)
    line.file = argv[at];
  line.versionText = FullVersionText(line.extraVersion);
  return line;
}

std::string ProjectFilePath(const std::optional<std::string> &commandLineFile, const std::string &programDirectory) {
  // The extension check ignores case, so a readable "X.TSP" is taken too.
  if (commandLineFile && EndsWithNoCase(*commandLineFile, kProjectExtension) && plat::CanRead(*commandLineFile))
    return *commandLineFile;
  return plat::JoinPath(programDirectory, kDefaultProjectFile);
}

void MemErrHandler(int code) {
  // One line per code, so a report's line tells which failure it was.
  switch (code) {
  case 2: throw xNoMem(kAppModule, __LINE__);
  case 1: throw xInternal(kAppModule, __LINE__);
  case 3: throw xInternal(kAppModule, __LINE__);
  case 4: throw xInternal(kAppModule, __LINE__);
  case 5: throw xInternal(kAppModule, __LINE__);
  case 6: throw xInternal(kAppModule, __LINE__);
  case 7: throw xInternal(kAppModule, __LINE__);
  case 8: throw xInternal(kAppModule, __LINE__);
  case 9: throw xInternal(kAppModule, __LINE__);
  case 10: throw xInternal(kAppModule, __LINE__);
  case 11: throw xInternal(kAppModule, __LINE__);
  case 12: throw xInternal(kAppModule, __LINE__);
  case 13: throw xInternal(kAppModule, __LINE__);
  case 14: throw xInternal(kAppModule, __LINE__);
  case 15: throw xInternal(kAppModule, __LINE__);
  default: throw xInternal(kAppModule, __LINE__);
  }
}

void InstallMemErrHandler() {
  plat::MemSetErrorHandler([](plat::MemError error, plat::MEM_POOL) { MemErrHandler(PoolErrorCode(error)); });
}

void ExitCleanup::Run() {
  for (Step &step : steps_) {
    if (step.done)
      continue;
    // Marked before running, so a step that throws, or that calls Run again, is not started a
    // second time.
    step.done = true;
    step.run();
  }
}

void FinishStartup(StartupServices &services) {
  plat::PleaseWaitService &wait = services.PleaseWait();
  std::string note;
  try {
    wait.Open(false);
    wait.SetText("");
    services.PrepareCompiler();
    if (services.LinkSerial()) {
      // No board answers on a device that is not there: said once in the
      // status bar instead of a box at every start; a compile reports it.
      // A newcomer without a board learns where the simulated one is.
      if (std::optional<std::string> absent = services.AbsentSerialDevice()) {
        note = FormatMessage<kMsgPortAbsent>(*absent);
        if (const std::string hint = GetResourceString(kMsgSimulatedBoardHint); !hint.empty())
          note += " " + hint;
      }
      else if (std::optional<std::string> missing = services.MissingLoaderNote())
        note = *missing;
      else
        services.StartupLoadStep();
    }
    wait.Close();
  } catch (const xTCErr &error) {
    // Both compiler-error paths reset the tables before closing the dialog, so the next compile
    // starts from fresh tables.
    services.ReinitCompilerTables();
    wait.Close();
    error.Report();
  } catch (const xErr &) {
    services.ReinitCompilerTables();
    wait.Close();
    services.ShowMessageWindow();
  } catch (...) {
    // An unknown failure skips the status bar and the cancel check and leaves through the rethrow
    // after the clean-up.
    wait.Close();
    services.RunExitCleanup();
    throw;
  }
  services.EnableStatusBar();
  if (!note.empty())
    services.ShowStatusNote(note);
  // Checked last, so a session ended during the please-wait step still gets the status bar enabled
  // before the cancel is thrown.
  if (services.SessionEnding())
    throw xUserCancel(kAppModule, __LINE__);
}

} // namespace tsw
