/*
 * Ties the compiler core, the debugger and the target link to the IDE shell. InstallCompilerShell
 * wraps a CompilerShellSource in a SourceShell and a BuildDirectives object and passes them, with
 * kernel and decoder hooks, to AssembleCompiler; file-scope pointers keep both alive for
 * DriverBuildTarget to use later. DriverBuildTarget forwards each BuildTarget operation to the
 * compiler and link functions. EngineWatchServices serves the watch pane from the last compile's
 * products, and compileCount, bumped by ClearCompileProducts, tells it when its cached watch code
 * address is stale. SetCompilePath and OpenBiosInfo do nothing until a shell has been installed
 * with a non-null source.
 */
#include "gui/compile/driver_link.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_finish_output/rti_file.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_go/cc_go.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_go/compile_request.h"
#include "compcore/cc_in/cc_directive_targets.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_rom/rom_listing.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_command_values.h"
#include "compcore/link/linkhost.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linkwait.h"
#include "compcore/link/tc/coldload.h"
#include "compcore/link/tc/serial.h"
#include "compcore/link/tcs/tcplink.h"
#include "debugger/debugengine.h"
#include "debugger/debuglink_adapter.h"
#include "debugger/disasm.h"
#include "debugger/enginestate.h"
#include "debugger/products/compiler_products.h"
#include "debugger/stepper.h"
#include "debugger/watcheval.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "gui/compile/compiler_editor_view.h"
#include "gui/panes/watch_list.h"
#include "gui/shell/shell_state.h"
#include "platform/format.h"
#include "platform/notify.h"
#include "platform/pleasewait.h"
#include "platform/readfile.h"

namespace tsw {
namespace {

// Module name attached to the file-open errors thrown from this file.
constexpr const char *kModule = "gui\\tswcompile";

// The compiler's message boxes as the IDE's, its please-wait lines in the
// please-wait window.
class ShellMessages : public MessageOutput {
public:
  // Every compiler box gets a single Ok button and the information icon, whatever its text says.
  void ShowBox(const std::string &title, const std::string &text) override {
    plat::Notifier().MessageBox(title, text, plat::Buttons::Ok, plat::Icon::Information);
  }
  void ShowWaitLine(const std::string &text) override { plat::PleaseWait().SetText(text); }
};

// Answers the compiler's questions from the source's callbacks. Optional ones (current and Windows
// directory, warning limits, default header) fall back to an empty string or the CompilerShell
// default when empty. The rest are called unchecked, so they must be set.
class SourceShell : public CompilerShell {
public:
  explicit SourceShell(CompilerShellSource &source) : s_(source) {}
  std::string ProgramDirectory() override { return s_.programDirectory(); }
  std::string CurrentDirectory() override { return s_.currentDirectory ? s_.currentDirectory() : std::string(); }
  std::string WindowsDirectory() override { return s_.windowsDirectory ? s_.windowsDirectory() : std::string(); }
  std::string LibDirPath() override { return s_.libDirPath(); }
  int16_t BiosFileTypeSetting() override { return s_.biosFileType(); }
  bool UserBiosEnabled() override { return s_.userBiosEnabled(); }
  std::string DefaultUserBios() override { return s_.defaultUserBios(); }
  // The compile path lives in the source itself, so the path set through
  // DriverBuildTarget::SetCompilePath is the one the compiler reads back here.
  std::string CompilePath() override { return s_.compilePath; }
  void SetCompilePath(const std::string &path) override { s_.compilePath = path; }
  std::string BiosSourcePath() override { return s_.biosSourcePath(); }
  void *CompileFrame() override { return Shell().currentProgramFrame; }
  // The frame is kept in the shell state and cast back without a check, so only EditorFrameRef
  // pointers may be passed in.
  void SetCompileFrame(void *frame) override { Shell().currentProgramFrame = static_cast<EditorFrameRef *>(frame); }
  void *BiosSourceFrame() override { return nullptr; }
  bool PleaseWaitOpen() override { return plat::PleaseWait().Busy(); }
  void OpenPleaseWait() override { plat::PleaseWait().Open(true); }
  void ClosePleaseWait() override { plat::PleaseWait().Close(); }
  void ShowStopBox(const std::string &title, const std::string &text) override {
    plat::Notifier().MessageBox(title, text, plat::Buttons::Ok, plat::Icon::Error);
  }
  // The span points into biosInfo and stays valid only until OpenBiosInfo or CloseBiosInfo resets
  // it; nullopt when no information file was read.
  std::optional<std::span<const uint8_t>> BiosInfoFile() override {
    if (!biosInfo)
      return std::nullopt;
    return std::span<const uint8_t>(*biosInfo);
  }
  MessageOutput &Messages() override { return messages_; }
  // An unset limit callback leaves the compiler's own default in force.
  uint16_t MaxSeriousWarnings() override {
    return s_.maxSeriousWarnings ? s_.maxSeriousWarnings() : CompilerShell::MaxSeriousWarnings();
  }
  uint16_t MaxTrivialWarnings() override {
    return s_.maxTrivialWarnings ? s_.maxTrivialWarnings() : CompilerShell::MaxTrivialWarnings();
  }
  std::string DefaultHeader() override {
    return s_.defaultHeader ? s_.defaultHeader() : CompilerShell::DefaultHeader();
  }

  // The BIOS's run-time information while the BIOS compiles.
  std::optional<std::vector<uint8_t>> biosInfo;

private:
  // Held by reference: the source must outlive this shell and the compiler that was assembled with
  // it.
  CompilerShellSource &s_;
  ShellMessages messages_;
};

// The build workers' flags as the compiler's directives read them; the
// shell may hand them in after the compiler is assembled.
class BuildDirectives : public DirectiveShell {
public:
  explicit BuildDirectives(CompilerShellSource &source) : s_(source) {}
  // Every flag reads s_.build at call time, so state handed in after assembly is seen; with no
  // build state the program counts as not loaded.
  bool IsProgramLoaded() override { return s_.build && s_.build->programLoaded; }
  // Without build state the new value is dropped rather than kept anywhere.
  void SetProgramLoaded(bool loaded) override {
    if (s_.build)
      s_.build->programLoaded = loaded;
  }
  bool CompileWithoutBoard() override { return s_.build && s_.build->offlineCompile; }
  std::vector<std::string> ProjectMacros() override {
    return s_.projectMacros ? s_.projectMacros() : std::vector<std::string>();
  }
  bool RestrictWatchCode() override { return s_.restrictWatchCode && s_.restrictWatchCode(); }
  bool StorageClassWarning() override { return s_.storageClassWarning && s_.storageClassWarning(); }
  // A program loaded to run without the debugger (compile option A off)
  // carries no debug code, and DEBUG_RST is "0" for it.
  int DebugCodeMode() override { return RunsWithoutDebugger() ? 1 : 0; }
  // Both modes are 1 only for downloadState 1 (run without the debugger requested); 0 and 2
  // (already compiled and loaded that way) both give 0.
  int RunMode() override { return RunsWithoutDebugger() ? 1 : 0; }
  int MemoryMode() override { return s_.memoryMode ? s_.memoryMode() : DirectiveShell::MemoryMode(); }
  // Without a callback the board description stays default-constructed. Otherwise board type,
  // crystal speed, RAM size and flash size are copied in that order.
  OfflineBoardDescription OfflineBoard() override {
    if (!s_.offlineBoard)
      return {};
    const BoardDescriptionValues board = s_.offlineBoard();
    return {board.boardType, board.crystalSpeed, board.ramSize, board.flashSize};
  }

private:
  bool RunsWithoutDebugger() const { return s_.build && s_.build->downloadState == 1; }
  CompilerShellSource &s_;
};

// Own the objects whose raw pointers AssembleCompiler received; each InstallCompilerShell replaces
// them.
std::unique_ptr<SourceShell> installed;
std::unique_ptr<BuildDirectives> directives;

// Keeps the header's status bits equal to the compiler's own failure bit, so BuildCommands' bit
// tests read what the compiler sets.
static_assert(kCompileMessagesStatus == 1 && kCompileFailedStatus == kCompileFailedBit);

// How long the kernel is given to take in the sync flag before a compile.
constexpr uint32_t kSyncSettleMs = 400;

} // namespace

// The IDE's compiler is the product's own assembly with the shell in place.
void InstallCompilerShell(CompilerShellSource *source) {
  // A null source builds neither object. The compiler is then assembled with null shell and
  // directive pointers and no kernel, link or decoder hooks, and the earlier objects are released.
  std::unique_ptr<SourceShell> shell = source ? std::make_unique<SourceShell>(*source) : nullptr;
  CompilerBoundaries boundaries;
  boundaries.shell = shell.get();
  boundaries.editors = &OpenEditorsForCompiler();
  std::unique_ptr<BuildDirectives> flags = source ? std::make_unique<BuildDirectives>(*source) : nullptr;
  boundaries.directiveShell = flags.get();
  if (source) {
    boundaries.characters = source->characters;
    boundaries.boardOverLink = true;
    // A program compile stops the kernel first: the old program must not run
    // while its code is overwritten. Without an open port there is nothing
    // running to stop.
    boundaries.kernel = {[] { TargetConnect(); }, [](uint8_t value) { PulseKernelFlag(value); },
                         [] {
                           if (IsSerialPortOpen())
                             SynchronizeDebugKernel();
                         }};
    // The link's host callbacks come straight from the source; no default is put in their place.
    boundaries.linkShell = source->linkHost;
    // The panes decode with the tables of the processor just compiled for.
    boundaries.selectDisassemblerTables = [] { SelectDisassemblerTables(); };
    boundaries.selectStepperTables = [] { SelectStepperTables(); };
    boundaries.decodeInstruction = DecodeEmittedInstruction;
  }
  // The new objects are stored only after AssembleCompiler has taken their pointers, so the old
  // ones outlive the switch; if AssembleCompiler throws, the new ones are freed and the old ones
  // stay.
  AssembleCompiler(boundaries);
  installed = std::move(shell);
  directives = std::move(flags);
}

namespace {

// Bumped before every compile: the compile lays out the watch code area anew.
uint32_t compileCount = 0;

// Serves the watch pane from the last compile. It finds function scopes in the products and places
// watch code in an area taken from the compile information. Each statement is compiled at its
// function's recorded source position.
class EngineWatchServices : public WatchServices {
public:
  // A function's scope runs from its start up to the next start in the list, compared as physical
  // addresses; the last one is open-ended and gets a default end. With starts at physical 0x1000
  // and 0x1200, a pc at 0x1100 gives {0x1000, 0x1200} and 0x1300 gives {0x1200, {}}. A pc below
  // every start, or an empty list, gives nullopt. When several match, the last one wins.
  std::optional<Scope> FunctionAt(ADDR24 pc) override {
    // A function reaches up to the next one compiled after it.
    const std::vector<ADDR24> starts = Products().FunctionAddresses();
    const uint32_t at = Addr24ToPhysical(pc);
    std::optional<Scope> holder;
    for (size_t i = 0; i < starts.size(); ++i) {
      const ADDR24 end = i + 1 < starts.size() ? starts[i + 1] : ADDR24{};
      if (Addr24ToPhysical(starts[i]) <= at && (i + 1 == starts.size() || at < Addr24ToPhysical(end)))
        holder = Scope{starts[i], end};
    }
    return holder;
  }
  // Takes the first symbol named exactly "main"; its scope end is left default, and nullopt is
  // returned when no such symbol exists.
  std::optional<Scope> MainFunction() override {
    std::optional<Scope> main;
    // The walk goes on while the visit answers false.
    Products().ForEachSymbol([&](const SymbolView &symbol) {
      if (std::string_view(symbol.name) != "main")
        return false;
      main = Scope{symbol.address, {}};
      return true;
    });
    return main;
  }
  // Cached per compile. addressOf_ starts at ~0u, so the first call always reads the area start;
  // after a compile bumps compileCount, the next call goes back to the area start, dropping watch
  // code placed for the older compile.
  uint16_t WatchCodeAddress() override {
    if (addressOf_ != compileCount) {
      address_ = WatchAreaStart();
      addressOf_ = compileCount;
    }
    return address_;
  }
  // The read first applies any reset a new compile left pending; without it the next
  // WatchCodeAddress call would overwrite the address stored here.
  void SetWatchCodeAddress(uint16_t address) override {
    WatchCodeAddress();
    address_ = address;
  }
  ADDR24 WatchResultVariable() override { return tsw::WatchResultVariable(); }
  // The statement compiled where the scope's function was read by the last
  // compile; a function of a library has no place in the program text, and
  // its watches are compiled in main's scope.
  uint16_t CompileWatchStatement(const std::string &statement, const Scope &scope) override {
    const CompiledFunctionRecord *function = ProgramFunctionAt(scope.functionStart);
    if (!function)
      if (std::optional<Scope> main = MainFunction())
        function = ProgramFunctionAt(main->functionStart);
    if (!function)
      return 0;
    MarkCompileStopPosition(function->recordedWord, function->recordedByte);
    WatchCompileRequest request;
    request.statement = statement;
    const uint16_t fragment = WatchCodeAddress();
    request.codeAddress = MakeAddr24(0, fragment);
    // Example: code at 0xE000 with the area ending at 0xE800 gives 0x800 bytes of room, shared by
    // code growing up and variables growing down from 0xE800.
    const uint16_t areaEnd = WatchAreaEnd();
    // Without a watch code area there is nowhere on the board to put it.
    if (areaEnd <= fragment)
      return 0;
    request.codeRoom = uint16_t(areaEnd - fragment);
    // The statement's variables grow down from the area's end towards its
    // code.
    request.variableAddress = MakeAddr24(0, areaEnd);
    request.staticLocals = function->third;
    request.initializedStatics = function->initializedStatics;
    request.localClass = function->classByte;
    const WatchCompileResult result = tsw::CompileWatchStatement(request);
    // After a successful compile the next statement goes where this one's code ended. A count of 0
    // leaves the address unchanged.
    if (result.count != 0)
      address_ = result.codeEnd.logical;
    return result.count;
  }
  bool UsesTcp() override { return Link().UsesTcp(); }
  void WindowOpened() override { NotifyWatchWindowOpen(); }
  uint8_t Evaluate(uint16_t fragment, gui::WatchResultBytes &record) override {
    return EvaluateWatchOnTarget(fragment, record);
  }
  std::string ReadText(uint16_t address) override { return ReadWatchText(address); }
  std::string StructTag(uint8_t typeCode) override {
    // An unknown type code gives an empty tag rather than a failure.
    const TypeRecord *type = TypeRecordAt(TypeCode::FromRaw(typeCode));
    return type ? std::string(type->tag) : std::string();
  }
  void ShowMessage(unsigned message) override {
    plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle), GetResourceString(message), plat::Buttons::Ok,
                                plat::Icon::Information);
  }
  // Lets the watch pane see that a new compile has replaced the code its watches were compiled
  // into.
  uint32_t CompileCount() override { return compileCount; }

private:
  // The program's watch code origin, or the kernel's own area, where the
  // kernel's watch entry stands, up to the end of the logical space.
  static uint16_t WatchAreaStart() {
    // A zero watchCodeStart means the program reserved no watch area, so the kernel's area is used
    // instead.
    if (const uint16_t start = LastCompileInformation().watchCodeStart)
      return start;
    return KernelWatchEntry();
  }
  // With neither a program area nor a defined kernel entry this gives 0, which makes
  // CompileWatchStatement refuse every statement.
  static uint16_t WatchAreaEnd() {
    if (LastCompileInformation().watchCodeStart)
      return LastCompileInformation().watchCodeEnd;
    return KernelWatchEntry() ? kLogicalEnd : 0;
  }
  // 0 when the label is missing or not defined; otherwise the logical part of its value.
  static uint16_t KernelWatchEntry() {
    const BRFixupRec *label = FindGlobalLabel(kWatchEntryLabel);
    return label && label->defined ? Addr24Logical(Addr24FromLong(label->value)) : 0;
  }
  // A function whose recordedByte is 0 has no place in the program text and counts as not found,
  // so its watches go to main's scope.
  static const CompiledFunctionRecord *ProgramFunctionAt(ADDR24 start) {
    const CompiledFunctionRecord *function = tsw::FunctionAt(start);
    return function && function->recordedByte != 0 ? function : nullptr;
  }
  static constexpr char kWatchEntryLabel[] = "Watch";
  static constexpr uint16_t kLogicalEnd = 0xFFFF;

  // Next free byte of watch code for the compile numbered in addressOf_.
  uint16_t address_ = 0;
  uint32_t addressOf_ = ~0u;
};

// File-scope objects InstallDebugger gives to the debug engine; they live for the whole run.
TargetDebugLink debugLink;
CompilerProducts debugProducts;

} // namespace

WatchServices &ProductWatchServices() {
  static EngineWatchServices services;
  return services;
}

// The engine is reset before new seams are set. A null UI detaches all three seams instead of
// leaving the link and products attached.
void InstallDebugger(DebugUi *ui) {
  ResetDebugEngine();
  if (ui)
    SetDebugSeams(&debugLink, &debugProducts, ui);
  else
    SetDebugSeams(nullptr, nullptr, nullptr);
}

uint16_t DriverBuildTarget::CompileFile(uint16_t mode) { return tsw::CompileFile(mode); }
// Without an installed shell the path is dropped, and the compiler keeps whatever path it had.
void DriverBuildTarget::SetCompilePath(const std::string &path) {
  if (installed)
    installed->SetCompilePath(path);
}
bool DriverBuildTarget::CompileChanged() const { return driver::CompileChanged(); }
void DriverBuildTarget::SetCompileChanged(bool changed) { driver::SetCompileChanged(changed); }
void DriverBuildTarget::ResetTargetCompileFlags() { tsw::ResetTargetCompileFlags(); }
bool DriverBuildTarget::BiosWanted() const { return BiosFirstFlag(); }
void DriverBuildTarget::SetBiosWanted(bool wanted) { BiosFirstFlag() = wanted; }
void DriverBuildTarget::SetBiosCompile(bool on) { BiosCompileFlag() = on; }
void DriverBuildTarget::RemoveEarlierOutputs(const std::string &programPath) { tsw::RemoveEarlierOutputs(programPath); }
// Rebuilt field by field from a default-constructed value, so only the second bound can carry over
// from the previous compile.
void DriverBuildTarget::ResetLoadBounds(bool biosCompile) {
  MemoryMapOverrides &bounds = CommandMemoryMapOverrides();
  const MemoryMapOverrides reset;
  bounds.first = reset.first;
  if (!biosCompile)
    bounds.second = reset.second;
  bounds.third = reset.third;
  bounds.fourth = reset.fourth;
}
void DriverBuildTarget::SetOptionBFlag(bool on) { CompileOptionBFlag() = on ? 1 : 0; }
// The count is bumped before anything is cleared, so the watch services drop their cached code
// address on their next use.
void DriverBuildTarget::ClearCompileProducts() {
  ++compileCount;
  ClearWrittenBlockMap();
  ClearListingState();
}
bool DriverBuildTarget::RecordedErrorsOrWarnings() const { return driver::RecordedErrorsOrWarnings(); }
bool DriverBuildTarget::DiagnosticsRecorded() const { return driver::DiagnosticsRecorded(); }
CompileOutcome DriverBuildTarget::LastOutcome() const {
  return {CompileErrorCount(), CompileWarningCount(), driver::LastCompileStatistics()};
}
bool DriverBuildTarget::LibrariesChanged() { return tsw::LibrariesChanged(); }
// The compiler reports a number; any nonzero value counts as changed.
bool DriverBuildTarget::CompileOptionsChanged() { return tsw::CompileOptionsChanged() != 0; }
void DriverBuildTarget::RememberCompileOptions() { tsw::RememberCompileOptions(); }
// Any filesystem error, including a missing file, gives nullopt. The value is a count of
// file-clock ticks and is only comparable with other values from this function.
std::optional<int64_t> DriverBuildTarget::FileTime(const std::string &path) {
  std::error_code error;
  auto time = std::filesystem::last_write_time(path, error);
  if (error)
    return std::nullopt;
  return int64_t(time.time_since_epoch().count());
}
// Drops the previous information first. A missing file leaves biosInfo empty and the compile goes
// on; any other read fault throws before the RTI file is opened. Then the RTI file is opened, BIOS
// code begins, and symbols are loaded from the bytes, or from nullopt.
void DriverBuildTarget::OpenBiosInfo(const std::string &path) {
  if (!installed)
    return;
  installed->biosInfo.reset();
  // Without the file the BIOS compiles on what the board says; anything else
  // in its place is named, not waited on or read without end.
  plat::FileText read = plat::ReadWholeFile(path, plat::kLargestListFile);
  if (read.Read())
    installed->biosInfo.emplace(read.text.begin(), read.text.end());
  else if (read.fault != plat::ReadFault::kMissing)
    throw xFileOpen(RefusedFileMessage(read.fault), path.c_str(), kModule, __LINE__);
  // The BIOS compile reads its memory sizes from the same file.
  OpenRtiFile(path);
  BeginBiosCode();
  LoadBiosSymbols(installed->BiosInfoFile());
}
// After this, any span taken from BiosInfoFile no longer points at valid bytes.
void DriverBuildTarget::CloseBiosInfo() {
  CloseRtiFile();
  if (installed)
    installed->biosInfo.reset();
}
void DriverBuildTarget::SetAssumeCorvidCpu() { Host().SetAssumeCorvidCpu(true); }
// The working rate returns to the rate the user configured.
void DriverBuildTarget::UseUserBaudRate() { CurrentLinkSettings.currentBaud = CurrentLinkSettings.baud; }
void DriverBuildTarget::OpenSerialPort() { tsw::OpenSerialPort(); }
void DriverBuildTarget::DrainAndCloseSerialPort() { tsw::DrainAndCloseSerialPort(); }
// A zero address means no connect has yet told where the flag is, so nothing is written. Otherwise
// the flag is set to 1 and the kernel gets 400 ms to react.
void DriverBuildTarget::SyncKernelForCompile() {
  // Before the first connect the kernel's flags are not known.
  const uint16_t flag = KernelVariablesInUse().syncFlag;
  if (flag == 0)
    return;
  WriteKernelByte(flag, 1);
  Delay(kSyncSettleMs);
}
// The processor from an earlier connect is cleared first, so a failed connect leaves
// ProcessorMismatch with nothing to compare. If the processor read throws, the link is
// disconnected before the error is rethrown, and no half-made connection is left open.
void DriverBuildTarget::ConnectTcp() {
  boardCpu_.reset();
  tsw::ConnectTcp();
  // Read from the board itself: over TCP/IP the link answers for its low
  // memory from the kernel the IDE compiles.
  try {
    boardCpu_ = KernelProcessorOnBoard([](uint16_t address, uint16_t count) {
      std::vector<uint8_t> bytes(count);
      ReadTargetMemoryTcp(count, MakeAddr24(0, address), bytes.data());
      return bytes;
    });
  } catch (const xErr &) {
    tsw::DisconnectTcp();
    throw;
  }
}
// Board Corvid gives kMsgBoardIsCorvid. Otherwise kMsgKernelSourceIsCorvid is chosen when the
// program's processor came from the BIOS, and kMsgBoardIsZ180 when it did not. The text is filled
// with the board's network address and TCP port.
std::optional<std::string> DriverBuildTarget::ProcessorMismatch() {
  if (!boardCpu_)
    return std::nullopt;
  const ProgramProcessor program = ProcessorOfBios();
  if (program.cpu == *boardCpu_)
    return std::nullopt;
  const unsigned message = *boardCpu_ == TargetCpu::Corvid ? kMsgBoardIsCorvid
                           : program.fromBios              ? kMsgKernelSourceIsCorvid
                                                           : kMsgBoardIsZ180;
  return plat::FormatText(GetResourceString(message), CurrentLinkSettings.netAddressText,
                          unsigned(CurrentLinkSettings.tcpPort));
}
void DriverBuildTarget::DisconnectTcp() { tsw::DisconnectTcp(); }
void DriverBuildTarget::ReadBoardInfoTcp() { ReadTargetInfoTcp(); }
// Cold-load mode 1 is set before every bare-board load.
bool DriverBuildTarget::ColdLoadBareBoard() {
  SetColdLoadMode(1);
  return tsw::ColdLoadBareBoard();
}
void DriverBuildTarget::HandOverBaudRate() { tsw::HandOverBaudRate(); }
void DriverBuildTarget::TargetConnect() { tsw::TargetConnect(); }
void DriverBuildTarget::ResetTargetProgram() { tsw::ResetTargetProgram(); }
// A refresh hook set by the shell replaces the default debug-window refresh.
void DriverBuildTarget::RefreshPanesAfterReset() {
  if (refreshAfterReset)
    refreshAfterReset();
  else
    RefreshDebugWindows();
}

namespace driver {

void UseBoardPort(BoardPortOpener opener) { SetSerialPortOpener(std::move(opener)); }
void SaveRti() { SaveRtiFile(); }
// The working baud rate is reset to the configured one, so new settings take effect at the user's
// rate straight away.
void ApplyLinkSettings(const ShellLinkValues &v) {
  LinkSettings &link = CurrentLinkSettings;
  link.port = v.port;
  link.portDevice = v.portDevice;
  link.baud = v.baud;
  link.currentBaud = v.baud;
  link.stopBits = v.stopBits;
  link.rtsFlow = v.rtsFlow;
  link.fullDuplex = v.fullDuplex;
  link.safety = v.safety;
  // Stored as 0 or 1 in the link's integer field.
  link.useTcp = v.useTcp ? 1 : 0;
  link.netAddress = v.netAddress;
  // Cut to the link's own buffers, their ends kept for the zero.
  std::snprintf(link.netAddressText, sizeof link.netAddressText, "%s", v.netAddressText.c_str());
  std::snprintf(link.controllerName, sizeof link.controllerName, "%s", v.controllerName.c_str());
  link.tcpPort = v.tcpPort;
}
uint16_t CompileFile(uint16_t mode) { return tsw::CompileFile(mode); }
// Copies the compiler's linked error list in list order; bit 0 of each record's flags becomes the
// last field.
std::vector<Diagnostic> Diagnostics() {
  std::vector<Diagnostic> list;
  for (const sError *record = ErrorListHead(); record; record = record->next)
    list.push_back({record->line, record->column, record->kind, record->text, record->help, record->file,
                    (record->flags & 1) != 0});
  return list;
}
bool RecordedErrorsOrWarnings() { return CompileErrorCount() != 0 || CompileWarningCount() != 0; }
// Tests the list's status bit rather than the counts, so it can hold when RecordedErrorsOrWarnings
// does not.
bool DiagnosticsRecorded() { return (ErrorListStatus() & kListHoldsRecords) != 0; }
void MarkCompileChanged() { SetCompileOptionFlag(1); }
bool CompileChanged() { return GetCompileOptionFlag() != 0; }
void SetCompileChanged(bool changed) { SetCompileOptionFlag(changed ? 1 : 0); }
void ResetTargetCompileFlags() { tsw::ResetTargetCompileFlags(); }
void Prepare() { PrepareCompilerAtStart(); }
void ReinitTables() { ReinitCompilerTables(); }
void TakeConfigForOptions() { TakeCompilerConfigForOptions(); }
// Copies the compiler settings before store runs and passes that earlier copy to
// SaveCompilerConfig.
void StoreConfigOptions(const std::function<void()> &store) {
  const CompilerSettings before = CompilerConfig();
  store();
  SaveCompilerConfig(before);
}
void ClearBiosSymbols() { tsw::ClearBiosSymbols(); }
// The protocol switches are read into a zeroed struct, then copied into the flat option values.
CompilerOptionValues CompilerOptions() {
  CompilerOptionValues v;
  ProtocolSwitches tc{};
  tsw::GetCompilerOptions(v.warn, v.index, v.ptr, v.stack, v.size, v.lit, v.mac, v.sym, v.cchexf, tc);
  v.tcprot = tc.tcprot, v.tcptr = tc.tcptr, v.tcdmtn = tc.tcdmtn;
  return v;
}
void SetCompilerOptions(const CompilerOptionValues &v) {
  tsw::SetCompilerOptions(v.warn, v.index, v.ptr, v.stack, v.size, v.lit, v.mac, v.sym, v.cchexf,
                          ProtocolSwitches{v.tcprot, v.tcptr, v.tcdmtn});
}
MemoryMapOptionValues MemoryMapOptions() {
  MemoryMapOptionValues v;
  uint16_t romc = 0;
  tsw::GetMemoryMapOptions(v.romx, v.rome, v.rams, v.rame, v.ramg, romc, v.ramcfg);
  return v;
}
void SetMemoryMapOptions(const MemoryMapOptionValues &v) {
  tsw::SetMemoryMapOptions(v.romx, v.rome, v.rams, v.rame, v.ramg, v.ramcfg);
}
RootMapOptionValues RootMapOptions() {
  RootMapOptionValues v;
  tsw::GetRootMapOptions(v.ustk, v.astk, v.heap, v.free);
  return v;
}
void SetRootMapOptions(const RootMapOptionValues &v) { tsw::SetRootMapOptions(v.ustk, v.astk, v.heap, v.free); }
ReservedMemoryOptionValues ReservedMemoryOptions() {
  ReservedMemoryOptionValues v;
  tsw::GetReservedMemoryOptions(v.logrs, v.logxs);
  return v;
}
void SetReservedMemoryOptions(const ReservedMemoryOptionValues &v) { tsw::SetReservedMemoryOptions(v.logrs, v.logxs); }
// Root code start and data end are logical addresses, while extended code is given as physical.
// Example: origin 0x40000 and next free byte 0x40100 give an end of 0x400FF. A compile with no
// extended code gives an end one below its start.
CompileStatistics LastCompileStatistics() {
  const CompileInformation &info = LastCompileInformation();
  CompileStatistics s;
  s.rootCodeStart = info.rootCodeStart.logical;
  s.rootCodeEnd = info.rootCodeLast;
  // The extended code's last byte is the one below where the next would go.
  s.xmemCodeStart = Addr24ToPhysical(info.xmemCodeOrigin);
  s.xmemCodeEnd = Addr24ToPhysical(info.xmemCodeCurrent) - 1;
  s.stackStart = info.stackOrigin;
  s.stackEnd = info.stackTop;
  s.freeStart = info.freeBase;
  s.freeEnd = info.freeTop;
  s.rootDataStart = info.rootDataLow;
  s.rootDataEnd = info.rootVariableStart.logical;
  s.lines = info.linesCompiled;
  s.startMs = info.startMs;
  s.endMs = info.endMs;
  s.bytesWritten = info.bytesWritten;
  s.bytesSent = info.bytesSent;
  s.warningsFound = CompileWarningCount();
  s.warningsListed = WarningCount();
  return s;
}
} // namespace driver

} // namespace tsw
