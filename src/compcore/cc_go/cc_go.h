#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_in/cc_lines.h"
#include "compcore/common/cc_session.h"
#include "foundation/msgnumbers.h"

// The compiler's session with the shell: the staged start-up of the
// compiler (configuration, library index, BIOS symbols, tables), the shell's
// settings it reads and the record of the options of the last compile. The
// compile request (compile_request.h) runs on it.
namespace tsw {

inline constexpr uint16_t kCompileFailedBit = 2;
inline constexpr uint16_t kCompileModeLoadBios = 2;

class MessageOutput;

// What the driver needs of the IDE shell.
class CompilerShell {
public:
  virtual ~CompilerShell() = default;
  // The folders tsw.cfg is looked for in, in this order: the program's, the
  // shell's current one and its stand-in for the Windows directory. An
  // empty one is not looked in.
  virtual std::string ProgramDirectory() = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual std::string WindowsDirectory() = 0;
  virtual std::string LibDirPath() = 0;
  virtual int16_t BiosFileTypeSetting() = 0;
  virtual bool UserBiosEnabled() = 0;
  virtual std::string DefaultUserBios() = 0;
  // The path of the file to compile, and the editor frame tied to the compile.
  virtual std::string CompilePath() = 0;
  virtual void SetCompilePath(const std::string &path) = 0;
  virtual std::string BiosSourcePath() = 0;
  virtual void *CompileFrame() = 0;
  virtual void SetCompileFrame(void *frame) = 0;
  virtual void *BiosSourceFrame() = 0;
  virtual bool PleaseWaitOpen() = 0;
  virtual void OpenPleaseWait() = 0;
  virtual void ClosePleaseWait() = 0;
  virtual void ShowStopBox(const std::string &title, const std::string &text) = 0;
  // The BIOS information file's contents; nullopt when it is not open.
  virtual std::optional<std::span<const uint8_t>> BiosInfoFile() = 0;
  // Where the compile's message boxes and please-wait lines go (a full
  // table, a failed send, its progress): every shell has them shown, so no
  // assembly of the compiler can leave them nowhere.
  virtual MessageOutput &Messages() = 0;
  // "Max Serious Warnings" and "Max Trivial Warnings": a compile lists
  // warnings until their sum is passed.
  virtual uint16_t MaxSeriousWarnings() { return kDefaultMaxWarnings; }
  virtual uint16_t MaxTrivialWarnings() { return kDefaultMaxWarnings; }
  // "DefaultH": the library a program compile #uses first.
  virtual std::string DefaultHeader() { return kDefaultHeaderName; }
};

// The library index as the driver uses it.
class LibraryIndexService {
public:
  virtual ~LibraryIndexService() = default;
  // Creates the index afresh and builds it; 0 on success.
  virtual int Build(const std::string &programDir) = 0;
  // The library directory file's time against the last build (the new time
  // is stored); true when changed or unreadable.
  virtual bool LibDirChanged(const std::string &libDirPath) = 0;
  virtual std::vector<std::string> LibraryPaths() = 0;
  virtual bool LibraryChanged(const std::string &libraryPath) = 0;
};

void SetCompilerShell(CompilerShell *shell);
void SetLibraryIndexService(LibraryIndexService *index);
// The shell SetCompilerShell installed; null without one.
CompilerShell *CompilerShellInUse();

int PrepareCompilerSession(bool loadBiosSymbols);
int CompileStage(bool loadBiosSymbols);
// The IDE's start: CompileStage, then the lines of the library directory
// file that name a library that is not there told in one box. A compile
// lists them instead, at their lines.
int PrepareCompilerAtStart();
int ReinitCompilerTables();
void RefreshBiosSymbols();
uint8_t GetCompileStage();
void SetCompileStage(uint8_t stage);
const std::string &CompilerConfigPath();
// Reads tsw.cfg again before a compile: each value the file changed since
// it was last read or written replaces the session's own; the others stay.
// A file that cannot be read, or a key's line that gives no value the
// compile can take, is listed as the compile's error (with the lines that
// name no key), and the compile must not run: false.
bool ReloadCompilerConfig();
// The lines of tsw.cfg that name no key, as it was last read: each compile
// lists them.
const std::vector<uint32_t> &ConfigLinesPassedOver();
// tsw.cfg read as the next compile reads it, for an options dialog that
// shows what the compile will use: its changes taken, and what the compile
// cannot take of it told in boxes.
void TakeCompilerConfigForOptions();
// Writes to tsw.cfg the values an options dialog's OK changed from
// `before`, over what the file holds now: every other line stays as it is
// on disk. A file that cannot be read back, a file marked read-only and a
// failed write are told in a box, and the file stays as it was; the
// changed values hold for the session all the same. False when they were
// not written.
bool SaveCompilerConfig(const CompilerSettings &before);

bool LibrariesChanged();
// The shell's current "BIOSFileType" and "UserBIOSEnabled" settings; 0 and
// false without a shell.
int16_t GetBiosFileType();
bool IsUserBiosEnabled();
// The shell's "DefaultH" setting; "default.h" without a shell.
std::string GetDefaultHeader();

uint16_t RunTimeCheckMask();
uint16_t CurrentRunTimeCheckMask();
void RememberCompileOptions();
int CompileOptionsChanged();

void ResetTargetCompileFlags();

// Option accessors of the shell's option dialogs: plain reads and writes
// of the configuration values, in the dialogs' argument order.
struct ProtocolSwitches {
  uint16_t tcprot, tcptr, tcdmtn;
};
uint16_t GetCompilerOptions(uint16_t &warn, uint16_t &index, uint16_t &ptr, uint16_t &stack, uint16_t &size,
                            uint16_t &lit, uint16_t &mac, uint16_t &sym, uint16_t &cchexf, ProtocolSwitches &tc);
void SetCompilerOptions(uint16_t warn, uint16_t index, uint16_t ptr, uint16_t stack, uint16_t size, uint16_t lit,
                        uint16_t mac, uint16_t sym, uint16_t cchexf, const ProtocolSwitches &tc);
void GetMemoryMapOptions(uint16_t &romx, uint16_t &rome, uint16_t &rams, uint16_t &rame, uint16_t &ramg, uint16_t &romc,
                         uint16_t &ramcfg);
void SetMemoryMapOptions(uint16_t romx, uint16_t rome, uint16_t rams, uint16_t rame, uint16_t ramg, uint16_t ramcfg);
void GetRootMapOptions(uint16_t &ustk, uint16_t &astk, uint16_t &heap, uint16_t &free);
void SetRootMapOptions(uint16_t ustk, uint16_t astk, uint16_t heap, uint16_t free);
void GetReservedMemoryOptions(uint16_t &logrs, uint16_t &logxs);
void SetReservedMemoryOptions(uint16_t logrs, uint16_t logxs);

void ResetCompileDriverModule();

} // namespace tsw
