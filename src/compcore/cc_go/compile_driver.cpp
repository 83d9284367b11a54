#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_go/map_reports.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_finish_output/cache_objects.h"
#include "compcore/cc_finish_output/rti_file.h"
#include "compcore/cc_gen/asm/asm_eval.h"
#include "compcore/cc_gen/code_output.h"
#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/opcodes.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/output_target.h"
#include "compcore/cc_gen/segchain.h"
#include "compcore/cc_gen/startup_stub.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_go/cc_byte_road.h"
#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_go/cc_go.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_directive_targets.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_lines.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_mod/cc_mod.h"
#include "compcore/cc_parse/cc_loop.h"
#include "compcore/cc_parse/decl/cc_decl.h"
#include "compcore/cc_parse/stmt/function_body.h"
#include "compcore/cc_parse/stmt/watch_function.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_rom/brk_table.h"
#include "compcore/cc_rom/rom_listing.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_editor_view.h"
#include "compcore/common/cc_session.h"
#include "compcore/link/biosimage.h"
#include "compcore/link/linkhost.h"
#include "compcore/link/tc/binimage.h"
#include "compcore/link/tc/flashvalues.h"
#include "compcore/link/tc/serial.h"
#include "compcore/link/tcs/download.h"
#include "foundation/brstring.h"
#include "foundation/crc16.h"
#include "foundation/memorymap.h"
#include "foundation/restext.h"
#include "foundation/version.h"
#include "foundation/xerr.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "platform/readfile.h"
#include "platform/rewrite.h"
#include "platform/ticks.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <utility>

namespace tsw {
namespace {

constexpr char kModule[] = "compcore\\cc_go";
constexpr uint16_t kDefaultStackOrigin = 0xD000;
constexpr uint16_t kStackTop = 0xDFFF;
constexpr uint16_t kPageMask = 0xFF00;
constexpr uint16_t kPageRound = 0xFF;
constexpr uint32_t kKilobyte = 1024;
// The sector sizes of a board whose BIOS names none.
constexpr uint32_t kSmallSector = 128;
constexpr uint32_t kLargeSector = 256;

CompileInformation &Information() {
  static CompileInformation information;
  return information;
}

// A compile to the board works on the memory sizes of the board's BIOS;
// the user's own settings come back however the compile ends.
class SavedMemorySizes {
public:
  explicit SavedMemorySizes(uint16_t mode)
      : restore_(mode == kCompileModeBoard), rams_(CompilerConfig().rams), rame_(CompilerConfig().rame),
        ramg_(CompilerConfig().ramg), rome_(CompilerConfig().rome) {}
  ~SavedMemorySizes() {
    if (!restore_)
      return;
    CompilerSettings &c = CompilerConfig();
    c.rams = rams_;
    c.rame = rame_;
    c.ramg = ramg_;
    c.rome = rome_;
  }
  SavedMemorySizes(const SavedMemorySizes &) = delete;
  SavedMemorySizes &operator=(const SavedMemorySizes &) = delete;

private:
  bool restore_;
  uint16_t rams_, rame_, ramg_, rome_;
};

// The BIOS's information file, kept open by the BIOS load for its memory
// sizes, is closed with the compile however it ends.
class RtiFileScope {
public:
  RtiFileScope() = default;
  ~RtiFileScope() { CloseRtiFile(); }
  RtiFileScope(const RtiFileScope &) = delete;
  RtiFileScope &operator=(const RtiFileScope &) = delete;
};

// Where the BIOS finds the vectors, the free memory and the store table of
// the program it starts.
void DefineDriverBiosSymbols() {
  const MemoryMapValues &m = MemoryMap();
  AddBiosSymbol("INT_VEC", MakeDataAddr24(m.ivec_base));
  AddBiosSymbol("FREE_BASE", MakeDataAddr24(m.FreeAreaStart));
  AddBiosSymbol("FREE_TOP", MakeDataAddr24(uint16_t(m.DataTop + 1)));
}

uint32_t TimeStampNow() {
  if (!Output().includeTimeStamp)
    return kNoTimeStamp;
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The kernel's stack origin, under its own name or its "IOP_" one; 0 when
// it names none.
uint16_t BiosStackOrigin() {
  uint16_t origin = 0;
  return assembler::LookupAsmSymbolWithIopPrefix("STACKORG", origin) ? origin : 0;
}

uint16_t StackOriginWord() {
  const uint16_t origin = BiosStackOrigin();
  return origin ? origin : kDefaultStackOrigin;
}

// The link's byte counters at the last BIOS compile: a program compile
// records what the link carried since.
struct LinkCounters {
  uint32_t written = 0, sent = 0, outside = 0;
};
LinkCounters &CountersAtBios() {
  static LinkCounters counters;
  return counters;
}

LinkCounters LinkCountersNow() { return {GetBytesWrittenTotal(), GetBytesSentTotal(), GetBytesSentOutsideCommands()}; }

void CountLinkTrafficSinceBios() {
  const LinkCounters now = LinkCountersNow();
  CompileInformation &info = Information();
  info.bytesWritten = now.written - CountersAtBios().written;
  info.bytesSent = now.sent - CountersAtBios().sent;
  info.bytesSentOutsideCommands = now.outside - CountersAtBios().outside;
}

// The ".brk" file is opened before the text is compiled, so that a file
// the user cannot replace stops the compile before its work is done.
plat::FilePtr OpenBrkFile(const std::string &programPath) {
  const std::string brk = plat::ReplaceExtension(programPath, "brk");
  plat::RemoveBeforeRewrite(brk);
  return OpenOutputFile(brk, "w", kModule, __LINE__);
}

// Where the BIOS compiled in this session ended its root code: a program's
// start-up code goes to the page after it, where the BIOS jumps.
uint16_t &BiosRootCodeEnd() {
  static uint16_t end = 0;
  return end;
}

// The lowest address of the Z180 program's stack, which runs from there to
// the stack top: where the kernel's stack origin says, else the room "ustk"
// keeps below the top (all of it, from 0, when "ustk" asks for more).
uint16_t StackBottom() {
  const uint16_t origin = BiosStackOrigin();
  if (origin)
    return origin;
  const uint16_t room = CompilerConfig().ustk;
  return room > kStackTop ? 0 : uint16_t(kStackTop + 1 - room);
}

// The memory map of this compile. A program starts behind the BIOS; on the
// Z180 its start-up code stands first, where the BIOS's last jump lands.
void LayOutMemory(bool biosCompile) {
  // The BIOS starts the layout the program then builds on: nothing of an
  // earlier compile, for another processor perhaps, may stand in it.
  if (biosCompile)
    MemoryMap() = MemoryMapValues{};
  InitMemoryMapDefaults(biosCompile ? 0 : BiosRootCodeEnd());
  MemoryMapValues &m = MemoryMap();
  if (CurrentCpu() == TargetCpu::Z180 && m.RootCodeOrigin != 0)
    m.ScodAnchor = MakeAddr24(0, uint16_t(m.RootCodeOrigin - 1));
  // Root data ends below the stack, or lower where the kernel reports a
  // lower top of its data: a frame never reaches a global.
  if (CurrentCpu() == TargetCpu::Z180) {
    const uint16_t belowStack = uint16_t(StackBottom() - 1);
    if (m.DataTopDefault == 0 || m.DataTopDefault > belowStack)
      m.DataTopDefault = belowStack;
  }
  ComputeMemoryMap(0);
}

// The Z180 knows no origin directives: its root code and root variables
// get origins over the memory map's root area, code upward to the
// extended-memory window, variables downward towards the code, and its
// extended-memory code one in RAM.
void AttachZ180Origins(ADDR24 codeStart, ADDR24 variableTop) {
  if (CurrentCpu() != TargetCpu::Z180)
    return;
  CachePointers &caches = Caches();
  if (!caches.rootCode->AttachedOrigin())
    AddImplicitOrigin("$rootcode", caches.rootCode, codeStart, uint32_t(ExtWindowStart - codeStart.logical));
  if (!caches.rootVariable->AttachedOrigin() && variableTop.logical > codeStart.logical)
    AddImplicitOrigin("$rootdata", caches.rootVariable, variableTop,
                      uint32_t(variableTop.logical - codeStart.logical + 1));
  // Extended-memory code (and the xdata between it) from the window's
  // first page in RAM up to the end of RAM.
  const CompilerSettings &config = CompilerConfig();
  const ADDR24 xmemStart = MakeAddr24(uint8_t(config.rams - config.logr), uint16_t(config.logx * kExtPageSize));
  const uint32_t ramEnd = uint32_t(config.rame) * kExtPageSize;
  if (!caches.xmemCode->AttachedOrigin() && ramEnd > Addr24ToPhysical(xmemStart))
    AddImplicitOrigin("$xmemcode", caches.xmemCode, xmemStart, ramEnd - Addr24ToPhysical(xmemStart));
}

// Root code at the start of the free code area (a BIOS at the root code
// origin, where the processor starts), root variables growing down from
// the top of root data.
void PositionRootCaches(bool biosCompile) {
  const MemoryMapValues &m = MemoryMap();
  CachePointers &caches = Caches();
  const bool biosFromOrigin = biosCompile && CurrentCpu() == TargetCpu::Z180;
  Information().rootCodeStart = MakeDataAddr24(biosFromOrigin ? m.RootCodeOrigin : m.CodeFreeStart);
  Information().rootVariableStart = MakeDataAddr24(m.RootDataLimit);
  AttachZ180Origins(Information().rootCodeStart, Information().rootVariableStart);
  caches.rootCode->SetEmitAddress(Information().rootCodeStart);
  caches.rootVariable->SetEmitAddress(Information().rootVariableStart);
  // Constants go with the code unless the processor keeps them apart.
  if (CurrentCpu() == TargetCpu::Z180)
    SelectCodeCache(Information().rootCodeStart);
}

// The board a compile without a board assumes, as its start-up code keeps
// it: the board type, the crystal's speed, the RAM and flash sizes, little
// endian. Its last two bytes hold the image's checksum.
std::array<uint8_t, kBoardRecordSize> BoardRecordOf(const OfflineBoardDescription &board) {
  constexpr size_t kBoardTypeAt = 0, kCrystalAt = 8, kRamAt = 12, kFlashAt = 16;
  std::array<uint8_t, kBoardRecordSize> record{};
  auto put = [&record](size_t at, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
      record[at + i] = uint8_t(value >> (8 * i));
  };
  put(kBoardTypeAt, board.boardType, sizeof board.boardType);
  put(kCrystalAt, uint32_t(board.crystalSpeed), sizeof board.crystalSpeed);
  put(kRamAt, uint32_t(board.ramSize), sizeof board.ramSize);
  put(kFlashAt, uint32_t(board.flashSize), sizeof board.flashSize);
  return record;
}

// The program's start-up code in the room the memory map kept for it: it
// calls main. False, with the reason listed, when it cannot be built.
bool PlaceStartupCode() {
  const MemoryMapValues &m = MemoryMap();
  StartupLayout layout;
  layout.address = MakeAddr24(0, m.scod_base);
  layout.vectorBase = m.ivec_base;
  // What the start-up routine is told of the data page is what the memory
  // configurations placed data by.
  layout.targetMode = TargetLayoutValues().compileTargetMode;
  layout.stackTop = kStackTop;
  layout.stackLimit = StackBottom();
  layout.auxStackTop = m.AstkTop;
  layout.auxStackLimit = m.AstkStart;
  layout.heapStart = m.HeapStart;
  layout.heapEnd = m.HeapTop;
  layout.heapSize = CompilerConfig().heap;
  layout.timeStamp = Output().includeTimeStamp;
  layout.globalInit = GlobalInitGenerated();
  if (DirectiveShellInUse().CompileWithoutBoard())
    layout.boardRecord = BoardRecordOf(DirectiveShellInUse().OfflineBoard());
  return WriteStartupStub(layout, m.StartupCodeSize) != 0;
}

// The user's unsaved edits are what is compiled. A file that cannot be read
// (missing, a folder, a pipe, one too large) ends the compile: a kernel or
// program compiled as an empty text would lay out an image without it.
std::unique_ptr<LineStream> ProgramTextStream(const std::string &programPath) {
  if (EditorView *editors = CurrentEditorView(); editors && editors->OpenAndModified(programPath)) {
    if (std::optional<std::string> text = editors->ModifiedText(programPath))
      return std::make_unique<MemoryLineStream>(std::move(*text));
  }
  plat::ReadFault fault = plat::ReadFault::kNone;
  std::unique_ptr<LineStream> stream = OpenFileLineStream(programPath, fault);
  if (!stream) {
    SetErrorFileName(programPath, 1);
    if (fault == plat::ReadFault::kMissing)
      CompileErrorAtLine<kMsgSourceUnreadable>(1, 1, programPath);
    else
      RefusedFileErrorAt(1, 1, programPath, fault);
  }
  return stream;
}

// The compile options: the run-time checks and the size or speed of the
// code are the directive defaults of every function whose directives do
// not say otherwise, and the warning level lets the serious warnings, or
// every warning, be listed.
void ApplyCompileOptions(uint16_t mask) {
  struct OptionAttribute {
    uint16_t option;
    uint32_t attribute;
  };
  constexpr OptionAttribute kOptionAttributes[] = {{kCheckIndex, kAttrIndexCheck},
                                                   {kCheckPointer, kAttrPointerCheck},
                                                   {kCheckStack, kAttrStackCheck},
                                                   {kCheckSize, kAttrSize}};
  uint32_t &defaults = Attributes().directiveDefaults;
  for (const OptionAttribute &o : kOptionAttributes)
    defaults = (mask & o.option) ? defaults | o.attribute : defaults & ~o.attribute;
  Diagnostics().serious = (mask & kCheckWarnings) != 0;
  Diagnostics().trivial = (mask & kCheckAllWarnings) != 0;
}

struct LineWarning {
  uint32_t line;
  std::string text;
};

// Warnings at lines of a file the compile reads besides the sources, the
// library directory file or tsw.cfg, are listed by every compile under
// that file's name, whichever pass read it: a kernel's pass runs with its
// messages off, so a box would never show. The program's warning switches
// do not hide them, as they are none of the program's.
void ListWarningsOf(const std::string &file, const std::vector<LineWarning> &warnings) {
  if (warnings.empty())
    return;
  const std::string listedUnder = CurrentErrorFileName();
  SetErrorFileName(file, 0);
  for (const LineWarning &warning : warnings)
    RecordCompileWarning(1, int(std::min<uint32_t>(warning.line, UINT16_MAX)), 1, warning.text);
  SetErrorFileName(listedUnder, CurrentSourceIsProgram() ? 1 : 0);
}

// A line of the library directory file that names a library that is not
// there is a warning, as the library is only skipped: a program that does
// not use it compiles, and a #use of it fails where it stands. A line of
// tsw.cfg that names no key sets nothing.
void ListWarningsOfReadFiles() {
  std::vector<LineWarning> libraries;
  for (const MissingLibrary &library : MissingListedLibraries())
    libraries.push_back({library.line, FormatMessage<kMsgListedLibraryMissing>(library.path)});
  ListWarningsOf(LibraryDirectoryFile(), libraries);
  std::vector<LineWarning> config;
  for (uint32_t line : ConfigLinesPassedOver())
    config.push_back({line, FormatMessage<kMsgConfigLinePassedOver>()});
  ListWarningsOf(CompilerConfigPath(), config);
}

// Each compile tells once of each cache that no origin directive serves,
// however many compiles of the session told it before.
void ArmUnattachedCacheWarnings() {
  for (EmitCache *cache : AllCaches())
    cache->ArmUnattachedWarning();
}

// The program text through the compile loop; false when it ended early (no
// text to read, a fatal error, a full diagnostic list).
bool CompileProgramText(const std::string &programPath, bool biosCompile, uint16_t compileOptions) {
  ArmUnattachedCacheWarnings();
  // A compile an exception ended may have left its brackets open.
  RestoreOpenBrackets({});
  ClearBiosSymbolMarks();
  ResetMemmapAndClassDefaults();
  // The input and the conditional groups start afresh with every file.
  ResetSourceInputModule();
  ResetDirectivesModule();
  // Before the first warning of the compile: a macro of the BIOS compile
  // the program defines again.
  ApplyCompileOptions(compileOptions);
  std::unique_ptr<LineStream> stream = ProgramTextStream(programPath);
  // Nothing to compile: its error is listed, and no error limit was reached.
  if (!stream)
    return false;
  SetProgramSource(programPath, std::move(stream));
  PrologueSettings prologue;
  prologue.biosCompile = biosCompile;
  prologue.romOutput = (Output().outputBits & kOutputBoard) != 0;
  prologue.packedVersion = PackVersionNumber();
  prologue.defaultHeader = GetDefaultHeader();
  ResetLineSources(prologue);
  BeginCompileMacros(biosCompile);
  PredefinedMacroSettings macros;
  macros.biosCompile = biosCompile;
  macros.cpu = CurrentCpu();
  macros.ideBiosFlag = DirectiveShellInUse().IdeBiosFlag();
  macros.ideRunMode = DirectiveShellInUse().RunMode();
  macros.withoutBoard = DirectiveShellInUse().CompileWithoutBoard();
  DefineTargetMacros(macros);
  LocalClasses().warnLocalsWithoutClass = DirectiveShellInUse().StorageClassWarning();
  ResetCompilerState();
  ListWarningsOfReadFiles();
  ResetLabelsForCompile();
  StartFunctionCompiler(biosCompile);
  bool ranToEnd = true;
  try {
    ReadNextLineAndRewind();
    ProcessDirective();
    CompileTopLevel(biosCompile, TargetMacroSettingsOf(DirectiveShellInUse()), DirectiveLink());
  } catch (const xCCErrOvflo &) {
    // The compile ends here; its raiser has listed why.
    ranToEnd = false;
  } catch (const xErr &) {
    throw;
  } catch (const std::exception &) {
    // A fault of the compiler itself: the IDE reports it as one, and the
    // list keeps what the compile had found.
    throw xInternal(kModule, __LINE__);
  }
  // The program compiles against the macros the BIOS defined.
  if (biosCompile)
    EndBiosCompileMacros();
  return ranToEnd;
}

// A check after the program text; false when its messages filled the list.
bool RanWithinListLimits(void (*check)()) {
  try {
    check();
  } catch (const xCCErrOvflo &) {
    return false;
  }
  return true;
}

// A name used but defined nowhere, neither by the program nor by a library
// module it pulled in, would be a call to address 0 on the board: the
// compile fails naming it at its declaration. After other errors a missing
// definition is most likely one of theirs, so nothing more is said then.
// Names left undefined after a default header that held no module are
// most likely the library's it should have made known: it is named.
bool GlobalLabelsAllDefined() {
  if (CompileErrorCount() != 0)
    return true;
  const bool listed = RanWithinListLimits(ReportUndefinedGlobalLabels);
  if (CompileErrorCount() != 0 && !EmptyDefaultHeader().empty())
    RaiseWarningAt(1, 1, 1, DiagnosticText(FormatMessage<kMsgLibraryHoldsNoModule>(EmptyDefaultHeader())));
  return listed;
}

// A name the BIOS declared or referenced for a place in the program gets
// that place: its label, and the symbol's address when it declared one.
void DefineBiosPlace(const char *name, uint16_t logical) {
  SymbolRecord *symbol = LookupSymbol(name, false, SymbolTableId::kGlobal);
  if (!symbol && !FindGlobalLabel(name))
    return;
  const uint32_t address = Addr24ToLong(MakeDataAddr24(logical));
  DefineLabel(name, address, kFixGlobal);
  if (symbol) {
    symbol->address = symbol->addressCopy = address;
    symbol->definition = 1;
  }
}

// The program's start-up code ends in its board description and its time
// stamp, in the room the memory map keeps for it at `startup`: the BIOS
// finds them through "prog_param" and "ts_timestamp".
void DefineProgramParameterPlaces(uint16_t startup) {
  const uint16_t stamp = uint16_t(startup + MemoryMap().StartupCodeSize - kStampSize);
  DefineBiosPlace("ts_timestamp", stamp);
  DefineBiosPlace("prog_param", uint16_t(stamp - kBoardRecordSize));
}

// A program's extended-memory code starts in a flash sector of its own:
// writing it never rewrites a sector of the BIOS's.
void MoveXmemCodeToNextSector() {
  EmitCache &xmem = *Caches().xmemCode;
  if (!xmem.AttachedOrigin())
    return;
  const uint32_t sector = GetFlashSectorSize() ? GetFlashSectorSize() : kPageRound + 1;
  const uint32_t physical = Addr24ToPhysical(xmem.Current());
  const uint32_t rounded = (physical + sector - 1) / sector * sector;
  if (rounded != physical)
    xmem.SetEmitAddress(Addr24Add(xmem.Current(), int32_t(rounded - physical)));
}

// The BIOS ends in the way to the program: a jump to the page after its
// root code while no program is loaded, else the program's start-up code
// is placed there. A BIOS that placed no root code has no such end.
void EndBiosText() {
  constexpr uint16_t kStartupAfterBios = 0x1FF;
  EmitCache &rootCode = *Caches().rootCode;
  if (!rootCode.AttachedOrigin())
    return;
  BiosRootCodeEnd() = rootCode.Current().logical;
  const uint16_t startup = uint16_t((rootCode.Current().logical + kStartupAfterBios) & kPageMask);
  if (!DirectiveShellInUse().IsProgramLoaded()) {
    rootCode.EmitByte(kOpJump);
    rootCode.EmitByte(uint8_t(startup));
    rootCode.EmitByte(uint8_t(startup >> 8));
  } else {
    DefineLabel(kStartupCodeLabel, Addr24ToLong(MakeAddr24(0, startup)), kFixGlobal);
  }
  // The last byte a program's image copies of the BIOS, and where the
  // program's code starts.
  Output().biosCodeEnd = Addr24ToPhysical(rootCode.Current()) - 1;
  Output().scodBase = startup;
  DefineProgramParameterPlaces(startup);
  MoveXmemCodeToNextSector();
}

// The BIOS symbols the last BIOS compile made of its labels.
std::vector<std::string> &ExportedBiosLabels() {
  static std::vector<std::string> names;
  return names;
}

// A program compiled after its BIOS reads the BIOS's settings (where root
// data begins, for one) as BIOS symbols: the BIOS's global labels become
// BIOS symbols, as a BIOS load would make them. A symbol the board already
// gave keeps its value.
void ExportBiosLabels() {
  constexpr ADDR24 kAbsent = {0xFFFF, 0xFF, 0xFF};
  for (const std::string &name : GlobalLabelNames()) {
    const BRFixupRec *label = FindGlobalLabel(name);
    if (label && label->defined && LookupBiosSymbol(name, kAbsent).unused == kAbsent.unused) {
      AddBiosSymbol(name, Addr24FromLong(label->value));
      ExportedBiosLabels().push_back(name);
    }
  }
}

// A BIOS compile starts without the labels an earlier one exported: its
// own labels, defined further on, would otherwise read as the earlier
// BIOS's addresses (another processor's kernel, perhaps).
void ForgetExportedBiosLabels() {
  for (const std::string &name : ExportedBiosLabels())
    RemoveBiosSymbol(name);
  ExportedBiosLabels().clear();
}

// Extended-memory code ends on an even address, where the next code placed
// after it (a later compile's, a bouncer's) may start.
void AlignXmemCode() {
  EmitCache &xmem = *Caches().xmemCode;
  if (xmem.AttachedOrigin() && (Addr24ToPhysical(xmem.Current()) & 1) != 0)
    xmem.EmitByte(0x00);
}

void FlushCachesAndPositions() {
  for (EmitCache *cache : AllCaches())
    cache->Flush();
  // The last item's positions wait for a next statement that never comes.
  CommitStatementPositions();
}

// Where the program's extended-memory data goes: with its extended-memory
// code, at that code's current address. Data kept apart from the code, from
// a data base of its own, would need a setting that asks for it; nothing a
// user sets (tsw.cfg, the option dialogs, a directive) does, so that branch
// is not kept.
uint32_t XmemDataPointer() {
  const EmitCache &xmem = *Caches().xmemCode;
  return xmem.AttachedOrigin() ? Addr24ToPhysical(xmem.Current()) : 0;
}

// What the compile's end records of where things went.
void RecordLayoutAfterText() {
  CompileInformation &info = Information();
  const CachePointers &caches = Caches();
  const uint16_t codeAddress = caches.rootCode->Current().logical;
  SetRootCodeAndDataLimits(codeAddress, caches.rootVariable->Current().logical);
  info.codeEnd = uint16_t((RootLimits().codeTop + kPageRound) & kPageMask);
  info.codeEndLast = uint16_t(info.codeEnd - 1);
  info.rootCodeLast = RootLimits().codeTop;
  info.rootDataLow = RootLimits().dataStart;
  info.watchCodeStart = info.watchCodeEnd = 0;
  if (const OriginDirective *watch = caches.watchCode->AttachedOrigin()) {
    info.watchCodeStart = watch->start.logical;
    info.watchCodeEnd = uint16_t(Addr24Logical(OriginHighEnd(*watch)));
  }
  info.stackTop = kStackTop;
  info.stackOrigin = StackOriginWord();
  info.xmemDataEnd = XmemDataPointer();
  if (const OriginDirective *xmem = caches.xmemCode->AttachedOrigin()) {
    info.xmemCodeOrigin = xmem->start;
    info.xmemCodeCurrent = caches.xmemCode->Current();
  }
}

// The words the BIOS's start-up reads of the program, stored into the
// image where the BIOS asks for them.
void StoreBiosWords() {
  const ADDR24 dataBase = LookupBiosSymbol("DATA_BASE", ADDR24{});
  if (Addr24ToLong(dataBase) != 0) {
    const uint16_t word = uint16_t(Information().stackOrigin & 0xF000);
    const uint8_t bytes[2] = {uint8_t(word), uint8_t(word >> 8)};
    WriteRomListingRecord(2, dataBase, bytes);
  }
  const ADDR24 codeTop = LookupBiosSymbol("CODE_TOP", ADDR24{});
  if (Addr24ToLong(codeTop) != 0) {
    const uint16_t word = uint16_t((RootLimits().codeTop + 0x1000) & 0xF000);
    const uint8_t bytes[2] = {uint8_t(word), uint8_t(word >> 8)};
    WriteRomListingRecord(2, codeTop, bytes);
  }
}

// The board's flash sector: the BIOS's own with "Assume Corvid CPU" (an
// unknown size would send nothing and look done: it is taken as the larger
// sector), else the small sector of the operating mode a compile assumes.
uint32_t FlashSectorSizeOfBoard() {
  if (Host().AssumeCorvidCpu())
    return GetFlashSectorSize() ? GetFlashSectorSize() : kLargeSector;
  return kSmallSector;
}

// The HEX twin of the ".bin" image a TCP/IP download or an offline compile
// leaves beside the program.
bool WriteHexOfImage(const std::string &programPath) {
  const std::string hexPath = plat::ReplaceExtension(programPath, "hex");
  plat::FilePtr hex = OpenOutputFile(hexPath, "wt", kModule, __LINE__);
  plat::FilePtr binary = plat::OpenRegularFile(plat::ReplaceExtension(programPath, "bin"), plat::kLargestDocument).file;
  if (!binary)
    return false;
  // Written before the file is handed on: the order in which a call's
  // arguments are made is the compiler's to choose.
  const bool written = WriteIntelHexFile(binary.get(), hex.get());
  FinishOutputFile(std::move(hex), hexPath, written, kModule, __LINE__);
  return true;
}

// Over TCP/IP or without a board, a program's sectors go into the ".bin"
// image, which then becomes the HEX file and the download.
bool SectorsIntoImage(bool biosCompile) {
  OutputTarget *board = CurrentOutputTarget();
  return !biosCompile && ((board && board->UseTcp()) || DirectiveShellInUse().CompileWithoutBoard());
}

// The names of the image files the listing becomes.
ImageFileNames ImageNamesOf(uint8_t outputBits) {
  ImageFileNames names;
  if (outputBits & kOutputBoard) {
    names.hexExt = "hdl";
    names.binExt = "bdl";
  } else if (CompilerConfig().romc == 1) {
    names.binExt = "bpf";
  }
  return names;
}

// The files only the compile's end writes (its images and download
// package): one that cannot be written stops the compile before its work
// is done, named with the reason, and no earlier one is left looking
// current beside the others.
void RefuseUnwritableImages(const std::string &programPath, bool biosCompile) {
  const uint8_t bits = Output().outputBits;
  if (!(bits & (kOutputListing | kOutputBoard)))
    return;
  const ImageFileNames names = ImageNamesOf(bits);
  std::vector<std::string> extensions = {names.binExt, names.hexExt};
  if (bits & kOutputBit02)
    extensions.push_back("dlp");
  if ((bits & kOutputBoard) && SectorsIntoImage(biosCompile))
    extensions.insert(extensions.end(), {"bin", "hex"});
  for (const std::string &extension : extensions)
    RefuseUnwritableOutput(plat::ReplaceExtension(programPath, extension), kModule, __LINE__);
}

// Sends the flash image sector by sector, only the sectors the compile
// wrote; over TCP/IP or without a board the sectors go into the ".bin"
// image, which then becomes the HEX file and the download. False when a
// piece of it failed: nothing more is sent then.
bool SendFlashImage(const std::string &programPath, uint32_t imageBaseKb, bool biosCompile) {
  // However the send ends, the next compile marks its own sectors.
  struct ClearMapOnExit {
    ~ClearMapOnExit() { ClearWrittenBlockMap(); }
  } clearMap;
  plat::FilePtr image = plat::OpenRegularFile(plat::ReplaceExtension(programPath, "bdl"), plat::kLargestDocument).file;
  if (!image)
    return false;
  OutputTarget *board = CurrentOutputTarget();
  const bool offline = DirectiveShellInUse().CompileWithoutBoard();
  const bool tcp = board && board->UseTcp();
  const bool toBoardDirectly = !tcp && !offline;
  const uint32_t sector = Output().flashSectorSize;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[sector]);
  if (!buffer) {
    ShowMessage<kMsgNoSectorBuffer>(false);
    return false;
  }
  const unsigned long total = CountWrittenBlocks() * sector;
  unsigned long sent = 0;
  const bool intoImage = SectorsIntoImage(biosCompile);
  if (intoImage && !CreateBinImageFile(programPath.c_str()))
    return false;
  const uint32_t base = imageBaseKb * kKilobyte;
  bool ok = true;
  try {
    for (uint32_t address = base;;) {
      std::fill(buffer.get(), buffer.get() + sector, uint8_t(0));
      const size_t read = std::fread(buffer.get(), 1, sector, image.get());
      if (read == 0) {
        if (std::ferror(image.get())) {
          ShowMessage<kMsgFlashImageUnreadable>(false);
          ok = false;
        }
        break;
      }
      PumpProgress();
      if (IsBlockWritten(address, sector)) {
        if (toBoardDirectly) {
          sent += sector;
          ShowMessageF(false, "%lu/%lu", sent, total);
        }
        if (toBoardDirectly || biosCompile) {
          if (!board) {
            ok = false;
            break;
          }
          board->WriteTargetBlock(sector, PhysicalToAddr24(address), buffer.get());
        } else if (offline && !Output().zeroPadBin) {
          WriteBinImageAt(sector, address - base, buffer.get());
        } else {
          WriteBinImageAt(sector, address, buffer.get());
        }
      }
      address += uint32_t(read);
    }
    image.reset();
    if (intoImage) {
      if (!CloseBinImageFile())
        throw xFileOpen(kMsgBrkFileNotWritten, BinImagePath().c_str(), kModule, __LINE__);
      ok = ok && WriteHexOfImage(programPath);
      if (ok && !offline) {
        AsActivity(kActivityWritingToBoard, [] { DownloadProgramTcp(); });
        ok = DownloadCompleted();
      }
    }
  } catch (const xTCErr &e) {
    // The link's failure is the send's: nothing more is sent, and the user
    // is told in a box, as the please-wait line closes with the compile,
    // with the sentence of what the link was doing.
    ShowMessageF(true, "%s", e.ReportText());
    ok = false;
  }
  if (intoImage && BinImageFileOpen())
    CloseBinImageFile();
  return ok;
}

// The byte listing outlives the compile only when the settings keep it.
bool ListingKept() { return CompilerConfig().ccsvrm != 0; }

// The image files of a compile that did not fail, and what the outputs
// send or write from them; false when one of them failed. A compile that
// failed after its text (`deliver` false) still writes its image files for
// the user to look at, but sends and announces nothing.
bool WriteOutputs(const std::string &programPath, uint16_t mode, bool biosCompile, bool deliver) {
  const uint8_t bits = Output().outputBits;
  if (RomListingOpen() && !FinishRomListing(ListingKept()))
    throw xFileOpen(kMsgBrkFileNotWritten, RomListingPath().c_str(), kModule, __LINE__);
  if (!(bits & (kOutputListing | kOutputBoard)))
    return true;
  const ImageFileNames names = ImageNamesOf(bits);
  std::vector<ImageRange> ranges;
  uint32_t imageBaseKb = 0;
  if (BuildImageFromListing(programPath, CompilerConfig().ccsvrm, names, (bits & kOutputBit02) ? &ranges : nullptr,
                            imageBaseKb) != kImageBuilt) {
    ShowMessage<kMsgListingFailed>(true);
    return false;
  }
  if (deliver && (bits & kOutputBit02)) {
    if (!WriteDownloadPackage(programPath, ranges, imageBaseKb))
      return false;
    if (!biosCompile)
      ShowMessage<kMsgImageWritten>(false);
  } else if (deliver && !(bits & kOutputBoard) && !biosCompile) {
    ShowMessage<kMsgImageWritten>(false);
  }
  if (deliver && (bits & kOutputBoard) && !SendFlashImage(programPath, imageBaseKb, biosCompile))
    return false;
  // Only "splitbin" origins have part files to write.
  if ((mode != kCompileModeBoard || (bits & kOutputListing) || DirectiveShellInUse().CompileWithoutBoard()) &&
      SplitbinCount() > 0) {
    WriteImageFiles(programPath);
  }
  return true;
}

void PutU16(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}
void PutU32(std::vector<uint8_t> &out, uint32_t value) {
  for (unsigned shift = 0; shift < 32; shift += 8)
    out.push_back(uint8_t(value >> shift));
}

constexpr size_t kPackageHeaderFields = 32;
constexpr size_t kPackageHeaderCrcAt = 126;
constexpr uint32_t kPackagePiece = 256;
constexpr uint32_t kPhysicalMask = 0xFFFFF;

std::vector<uint8_t> PackageHeader(uint16_t recordCount) {
  const CompileInformation &info = Information();
  std::vector<uint8_t> header;
  const uint32_t dataBase =
      (uint32_t(Addr24Segment(info.dataPointerBase)) * 4096 + BiosLayoutValues().layoutWord1Rounded) & kPhysicalMask;
  PutU32(header, dataBase);
  PutU32(header, Addr24ToPhysical(info.rootCodeStart));
  PutU32(header, Addr24ToPhysical(info.xmemCodeOrigin));
  PutU32(header, Addr24ToPhysical(info.xmemCodeCurrent));
  PutU32(header, Addr24ToPhysical(PhysicalToAddr24(info.stackOrigin)));
  PutU32(header, Addr24ToPhysical(PhysicalToAddr24(BiosLayoutValues().layoutWord6)));
  PutU32(header, info.xmemDataStart);
  PutU32(header, info.xmemDataEnd);
  PutU16(header, recordCount);
  header.resize(kPackageHeaderCrcAt, 0);
  PutU16(header, ComputeCrc16(header.data(), header.size()));
  return header;
}

// ---- watch statements --------------------------------------------------------

struct WatchScopePosition {
  uint16_t line = 1;
  uint8_t column = 1;
};
WatchScopePosition &StopPosition() {
  static WatchScopePosition position;
  return position;
}

// The program the watches are compiled against: the last program compile's.
std::string &CompiledProgramPath() {
  static std::string path;
  return path;
}

// The Z180's kernel keeps its watch code area without an origin directive.
constexpr char kWatchOriginName[] = "$watchcode";

// What the function-body compiler does differently for the watch's
// function: the function's declarations emit into the discard cache, the
// statement into the watch code area.
class WatchFunction : public WatchFunctionSetup {
public:
  explicit WatchFunction(const WatchCompileRequest &request) : request_(request) {}
  void DiscardDeclarationCode() override {
    CachePointers &caches = Caches();
    EmitCache &discard = DiscardCache();
    const bool placed = Addr24ToLong(request_.initializedStatics) != 0;
    discard.SetEmitAddress(placed ? request_.initializedStatics : caches.currentCode->Current());
    caches.currentCode = caches.currentConstant = &discard;
    if (Addr24ToLong(request_.staticLocals) != 0)
      caches.rootVariable->SetEmitAddress(request_.staticLocals);
  }
  void EnterWatchCode() override {
    CachePointers &caches = Caches();
    caches.rootVariable->SetEmitAddress(request_.variableAddress);
    caches.watchCode->SetEmitAddress(request_.codeAddress);
    caches.currentCode = caches.currentConstant = caches.watchCode;
    Output().codeMode = CodeOutputMode::kWatchCode;
  }
  std::vector<std::string> StatementLines() override { return {request_.statement, "}"}; }
  void SetReadsLocals(bool reads) override { readsLocals_ = reads; }
  bool ReadsLocals() const { return readsLocals_; }

private:
  const WatchCompileRequest &request_;
  bool readsLocals_ = false;
};

// A watch compile changes nothing the program compile left for the
// debugger and for the next watch: the caches, the root variables' place
// and the output mode come back however it ends.
class WatchCompileScope {
public:
  WatchCompileScope()
      : caches_(Caches()), rootVariables_(Caches().rootVariable->Current()), codeMode_(Output().codeMode) {}
  ~WatchCompileScope() {
    SetPendingWatchFunction(nullptr);
    LocalClasses().fragmentCompile = false;
    WatchFunctionFlag() = false;
    WatchCompileFlag() = false;
    Diagnostics().throwAll = false;
    Caches() = caches_;
    Caches().rootVariable->SetEmitAddress(rootVariables_);
    Output().codeMode = codeMode_;
    ResetLocalSymbolTable();
    CloseAllLineSources();
  }
  WatchCompileScope(const WatchCompileScope &) = delete;
  WatchCompileScope &operator=(const WatchCompileScope &) = delete;

private:
  CachePointers caches_;
  ADDR24 rootVariables_;
  CodeOutputMode codeMode_;
};

// Where no directive gave the watch code an origin, the area the request
// names becomes one, taken away again by the next program compile; each
// watch moves it to its own fragment's room.
void AttachWatchOrigin(const WatchCompileRequest &request) {
  EmitCache *watchCode = Caches().watchCode;
  OriginDirective *origin = watchCode->AttachedOrigin();
  if (!origin) {
    origin = AddImplicitOrigin(kWatchOriginName, watchCode, request.codeAddress, request.codeRoom);
    if (origin)
      origin->ofProgram = true;
  } else if (origin->implicit && origin->name == kWatchOriginName) {
    origin->start = origin->resume = request.codeAddress;
    origin->size = request.codeRoom;
  }
}

// The references to names nobody defined, each as its name and the packed
// address it would patch.
using UnresolvedReferences = std::set<std::pair<std::string, uint32_t>>;
UnresolvedReferences UnresolvedGlobalReferences() {
  UnresolvedReferences references;
  for (const std::string &name : GlobalLabelNames())
    if (const BRFixupRec *label = FindGlobalLabel(name); label && !label->defined)
      for (const auto &item : label->pending)
        references.emplace(name, item->patchAddress);
  return references;
}

// A name the statement calls or reads that the program never defined
// would send the fragment to address 0 on the board: the watch fails. The
// references a failed watch left stand for nothing any more.
void CheckWatchReferencesResolved(const UnresolvedReferences &before) {
  for (const auto &reference : UnresolvedGlobalReferences())
    if (!before.count(reference))
      throw xWatch(FormatMessage<kMsgWatchUnresolved>(reference.first), kModule, __LINE__);
}

// A failed statement leaves no labels of its own and none of its symbols;
// the labels it referenced of the program stay the program's.
void UndoFailedWatch() {
  try {
    ResetFixupTables(kResetLocal);
  } catch (const xWatch &) {
    // Its own labels, unresolved: they are gone with the table.
  }
  RollBackSymbolInserts();
  Caches().watchCode->ResetBuffer();
}

// The compile's duration and lines for the information dialog, the end
// taken however the compile leaves.
class CompileClock {
public:
  explicit CompileClock(uint32_t startMs) : startMs_(startMs) {}
  ~CompileClock() {
    CompileInformation &info = Information();
    info.linesCompiled = LinesDelivered();
    info.startMs = startMs_;
    info.endMs = plat::GetTickCount();
  }
  CompileClock(const CompileClock &) = delete;
  CompileClock &operator=(const CompileClock &) = delete;

private:
  uint32_t startMs_;
};

} // namespace

const CompileInformation &LastCompileInformation() { return Information(); }

uint16_t CompiledCodeStart() { return MemoryMap().RootCodeOrigin; }
// The start-up code loads the stack pointer one above the top byte of data.
uint16_t CompiledStackTop() { return uint16_t(MemoryMap().DataTop + 1); }

void MarkCompileStopPosition(uint16_t line, uint8_t column) { StopPosition() = {line, column}; }

ProgramProcessor ProcessorOfBios() {
  if (LookupBiosSymbol(kCorvidKernelSymbol, ADDR24{}).logical != 0)
    return {TargetCpu::Corvid, true};
  return {Host().AssumeCorvidCpu() ? TargetCpu::Corvid : TargetCpu::Z180, false};
}

WatchCompileResult CompileWatchStatement(const WatchCompileRequest &request) {
  WatchCompileResult result;
  const WatchScopePosition scope = StopPosition();
  const std::string programPath = CompiledProgramPath();
  if (programPath.empty() || scope.column == 0)
    return result;
  WatchFunction function(request);
  WatchCompileScope restore;
  Output().codeMode = CodeOutputMode::kWatchSetup;
  // The program's global symbols and labels are what the statement names;
  // only the local ones start afresh.
  ResetLocalSymbolTable();
  SnapshotSymbolInserts();
  ResetSourceInputModule();
  ResetDirectivesModule();
  Diagnostics().throwAll = true;
  WatchCompileFlag() = true;
  // The function's declarations read again are no program's: an
  // initializer of a static local is no warning here, and a local without
  // a class word gets the class it got in the program compile.
  LocalClasses().fragmentCompile = true;
  LocalClasses().fragmentClass = request.localClass;
  SetProgramSource(programPath, ProgramTextStream(programPath));
  ResetLineSourcesAt(scope.line, scope.column);
  AttachWatchOrigin(request);
  SetPendingWatchFunction(&function);
  const UnresolvedReferences unresolvedBefore = UnresolvedGlobalReferences();
  try {
    ReadNextLineAndRewind();
    ProcessDirective();
    // The function's definition is the first item read; an item before it
    // on its line is read again on the way.
    while (PendingWatchFunction() && !Cursor().EndOfInput()) {
      if (!tsw::ParseDeclaration(kLevelTop))
        CompileErrorHere<kMsgNothingCompiled>();
    }
    if (PendingWatchFunction())
      return result;
    CheckWatchReferencesResolved(unresolvedBefore);
    EmitCache &watchCode = *Caches().watchCode;
    if (!watchCode.AttachedOrigin())
      watchCode.WarnOnce();
    CheckSegmentSpace(watchCode);
    watchCode.Flush();
  } catch (const xErr &) {
    UndoFailedWatch();
    throw;
  } catch (const std::exception &) {
    UndoFailedWatch();
    throw xInternal(kModule, __LINE__);
  }
  result.count = function.ReadsLocals() ? 2 : 1;
  result.codeEnd = Caches().watchCode->Current();
  return result;
}

bool WriteDownloadPackage(const std::string &programPath, const std::vector<ImageRange> &ranges, uint32_t imageBaseKb) {
  plat::FilePtr image = plat::OpenRegularFile(plat::ReplaceExtension(programPath, "bin"), plat::kLargestDocument).file;
  if (!image)
    return false;
  // Written beside its final name and renamed once whole: a failed
  // package never stands where the board's loader looks.
  const std::string finalPath = plat::ReplaceExtension(programPath, "dlp");
  const std::string partPath = finalPath + ".part";
  RefuseUnwritableOutput(finalPath, kModule, __LINE__);
  bool ok = true;
  std::vector<uint8_t> out = PackageHeader(uint16_t(ranges.size()));
  for (const ImageRange &range : ranges) {
    PutU32(out, range.start);
    PutU32(out, range.length);
    PutU32(out, 0);
    PutU32(out, 0);
    const long offset = long(range.start) - long(imageBaseKb * kKilobyte);
    if (offset < 0 || std::fseek(image.get(), offset, SEEK_SET) != 0) {
      ShowMessage<kMsgImageSeekFailed>(true, offset);
      ok = false;
      break;
    }
    uint16_t crc = 0;
    std::array<uint8_t, kPackagePiece> piece;
    for (uint32_t done = 0; ok && done < range.length;) {
      const uint32_t want = std::min<uint32_t>(kPackagePiece, range.length - done);
      if (std::fread(piece.data(), 1, want, image.get()) != want) {
        ShowMessage<kMsgImageReadFailed>(true);
        ok = false;
        break;
      }
      out.insert(out.end(), piece.begin(), piece.begin() + want);
      crc = ComputeCrc16(piece.data(), want, kCrc16Ccitt, crc);
      done += want;
    }
    if (!ok)
      break;
    PutU16(out, crc);
  }
  if (!ok)
    return false;
  plat::FilePtr package = OpenOutputFile(partPath, "wb", kModule, __LINE__);
  bool written = std::fwrite(out.data(), 1, out.size(), package.get()) == out.size();
  written = std::fclose(package.release()) == 0 && written;
  std::error_code error;
  if (written)
    std::filesystem::rename(partPath, finalPath, error);
  if (!written || error) {
    std::filesystem::remove(partPath, error);
    throw xFileOpen(kMsgBrkFileNotWritten, finalPath.c_str(), kModule, __LINE__);
  }
  return true;
}

uint16_t BuildRuntimeCheckMask() {
  constexpr uint16_t kAllWarnings = 2;
  const CompilerSettings &c = CompilerConfig();
  uint16_t mask = RunTimeCheckMask();
  if (c.warn != 0)
    mask |= kCheckWarnings;
  if (c.warn == kAllWarnings)
    mask |= kCheckAllWarnings;
  return mask;
}

namespace {

// Every file a compile of `programPath` writes beside it: the listing, the
// image files of each output (files, board, ROM image), the download
// package, the map and the source positions.
constexpr const char *kCompileOutputExtensions[] = {"rom", "hex", "bin", "hdl", "bdl", "bpf", "dlp", "map", "brk"};

// A compile that fails leaves nothing a loader, the debugger or a download
// could take for the program: its outputs go, whether an earlier compile
// wrote them or this one began to, the part files of either image with
// them. What the compile would not have rewritten (a file marked
// read-only, a folder) stays.
void RemoveOutputsOfFailedCompile(const std::string &programPath, std::vector<std::string> parts) {
  for (std::string &part : ImagePartFiles(programPath))
    parts.push_back(std::move(part));
  for (const char *extension : kCompileOutputExtensions)
    plat::RemoveBeforeRewrite(plat::ReplaceExtension(programPath, extension));
  for (const std::string &part : parts)
    plat::RemoveBeforeRewrite(part);
}

uint16_t CompileProgramToOutputs(const std::string &programPath, uint16_t mode) {
  const uint32_t startMs = plat::GetTickCount();
  BRString::PurgeUnused();
  MarkCompileStopPosition(1, 1);
  RtiFileScope rtiFile;
  SavedMemorySizes savedSizes(mode);
  const bool bios = BiosCompileFlag();
  CompilerSettings &config = CompilerConfig();
  if (bios && (config.ramcfg != 0 || mode == kCompileModeBoard))
    DecodeMemorySizeCodes(config.rams, config.rame, config.ramg, config.rome);
  ApplyShellCodeSettings();
  OutputSettings &output = Output();
  // A program's image starts with the BIOS it was compiled on, when the IDE
  // asks for it and a BIOS compile said where the BIOS ends; the program's
  // start-up code records where the image's checksum and time stamp go.
  output.includeBios = !bios && DirectiveShellInUse().IdeBiosFlag() && BiosRootCodeEnd() != 0;
  output.checksumPosition = output.timeStampPosition = 0;
  SelectTargetCpu(ProcessorOfBios().cpu);
  ClearErrorList();
  if (PrepareCompilerSession(false) != 0)
    return uint16_t(ErrorListStatus() | kCompileFailedBit);
  LayOutMemory(bios);
  output.ivecBase = MemoryMap().ivec_base;
  output.scodBase = MemoryMap().scod_base;
  if (mode == kCompileModeFiles)
    ShowMessage<kMsgCompilingToFiles>(false);
  else
    ShowMessage<kMsgCompilingToBoard>(false);
  ClearFunctionList();
  DefineDriverBiosSymbols();
  CompileInformation &info = Information();
  info = CompileInformation();
  info.runtimeCheckMask = BuildRuntimeCheckMask();
  info.timeStamp = TimeStampNow();
  const CompileClock clock(startMs);
  if (bios) {
    CountersAtBios() = LinkCountersNow();
    ForgetExportedBiosLabels();
  } else if (OutputTarget *board = CurrentOutputTarget())
    board->SynchronizeDebugKernel();
  info.freeBase = MemoryMap().FreeAreaStart;
  info.freeTop = MemoryMap().DataTop;
  // The sectors the listing marks as written are the sectors sent.
  Output().flashSectorSize = FlashSectorSizeOfBoard();
  BeginByteRoadPass(programPath, bios, mode);
  // A BIOS that goes to the board makes the board's low memory its own:
  // nothing of an earlier, longer one stays to start a program's image.
  if (bios && (Output().outputBits & kOutputBoard))
    BiosImageBuffer = BiosImage();
  if (!bios)
    CompiledProgramPath() = programPath;
  plat::FilePtr brk = OpenBrkFile(programPath);
  RefuseUnwritableImages(programPath, bios);
  // The listing the image is built from: a compile without it would leave
  // an old one to become the image.
  const bool listingWanted = Output().outputBits & (kOutputListing | kOutputBoard);
  bool ranToEnd = false;
  bool startupPlaced = true;
  try {
    if (!listingWanted || RomListingOpen()) {
      PositionRootCaches(bios);
      info.xmemDataStart = XmemDataPointer();
      ranToEnd = CompileProgramText(programPath, bios, info.runtimeCheckMask);
      // What is found missing after the text is the program's, at its end,
      // not at the last library line read.
      SetErrorFileName(programPath, 1);
      PlaceInputAfterText(std::max<uint16_t>(ProgramLastLine(), 1));
      // Overlapping origins are told once every directive has been read.
      if (ranToEnd)
        ranToEnd = RanWithinListLimits(CheckOriginOverlaps);
      if (ranToEnd && bios) {
        EndBiosText();
        ExportBiosLabels();
        // An empty file (or the wrong one) would otherwise make programs
        // laid out without a kernel, and one without all of what the
        // start-up code calls and sets programs that never start.
        if (!CompileDefinedAStartupSymbol())
          CompileError<kMsgKernelDefinesNothing>(programPath);
        else
          for (const std::string &missing : StartupSymbolsNotDefined())
            CompileError<kMsgKernelLacksStartupSymbol>(programPath, missing);
      }
      if (ranToEnd)
        AlignXmemCode();
      if (ranToEnd && !bios && CompileErrorCount() == 0 && StartupRoutineKnown())
        startupPlaced = PlaceStartupCode();
      if (ranToEnd)
        ranToEnd = GlobalLabelsAllDefined();
    }
  } catch (...) {
    // The compile stops here, but what it found stays usable: the source
    // positions so far, the listing closed, no half-made labels or marks.
    SetErrorFileName(GetResourceString(kMsgNoFileName), 1);
    ResetFixupTables(kResetFinal);
    ClearBiosSymbolMarks();
    if (RomListingOpen())
      FinishRomListing(ListingKept());
    EnableMessageOutput();
    WriteBrkFile(brk.get());
    CloseAllLineSources();
    throw;
  }
  FlushCachesAndPositions();
  EnableMessageOutput();
  // A table cut short is no table of this program: the compile fails as
  // when the file cannot be opened.
  if (!WriteBrkFile(brk.get()))
    throw xFileOpen(kMsgBrkFileNotWritten, plat::ReplaceExtension(programPath, "brk").c_str(), kModule, __LINE__);
  brk.reset();
  CloseAllLineSources();
  RecordLayoutAfterText();

  uint16_t status = uint16_t(ErrorListStatus());
  if (!ranToEnd || !startupPlaced || (status & kCompileFailedBit) || CompileErrorCount() != 0) {
    if (RomListingOpen())
      FinishRomListing(ListingKept());
    return uint16_t(status | kCompileFailedBit);
  }
  const RootCodeAndDataLimits &limits = RootLimits();
  bool deliver = true;
  if (CurrentCpu() == TargetCpu::Z180 && !bios && StackBottom() <= limits.codeTop) {
    CompileError<kMsgStackOverlapsCode>(unsigned(kStackTop + 1 - StackBottom()), unsigned(StackBottom()),
                                        unsigned(limits.codeTop));
    status = uint16_t(ErrorListStatus() | kCompileFailedBit);
    deliver = false;
  } else if (limits.dataStart <= limits.codeTop) {
    CompileError<kMsgRootCodeOverlapsData>(int(limits.codeTop - limits.dataStart));
    status = uint16_t(ErrorListStatus() | kCompileFailedBit);
    // The board gets none of it, and the files go with the failed compile.
    deliver = false;
  }
  StoreBiosWords();
  if (!WriteOutputs(programPath, mode, bios, deliver))
    status |= kCompileFailedBit;
  if (!(status & kCompileFailedBit))
    FinishMapFile(Information().rootVariableStart);
  CountLinkTrafficSinceBios();
  return status;
}

} // namespace

void RemoveEarlierOutputs(const std::string &programPath) {
  RemoveOutputsOfFailedCompile(programPath, ImagePartFiles(programPath));
}

uint16_t CompileProgram(const std::string &programPath, uint16_t mode) {
  // Known only while the image they were cut from is the earlier one.
  std::vector<std::string> earlierParts = ImagePartFiles(programPath);
  uint16_t status = kCompileFailedBit;
  try {
    status = CompileProgramToOutputs(programPath, mode);
  } catch (...) {
    RemoveOutputsOfFailedCompile(programPath, std::move(earlierParts));
    throw;
  }
  if (status & kCompileFailedBit)
    RemoveOutputsOfFailedCompile(programPath, std::move(earlierParts));
  return status;
}

void ResetCompileDriver() {
  Information() = CompileInformation();
  CountersAtBios() = LinkCounters();
  BiosRootCodeEnd() = 0;
  ExportedBiosLabels().clear();
  CompiledProgramPath().clear();
  StopPosition() = WatchScopePosition();
}

} // namespace tsw
