/*
 * Keeps the BIOS symbols (name to 24-bit address) in 256 hashed buckets inside one function-local
 * static state. The same state holds the layout values and special symbols imported with them, the
 * functions recorded during this compile, and the root code and data limits. Symbols come either
 * from the information file's bytes or from the board's memory through BiosTargetMemory. Both
 * paths decode the table with DecodeSymbolTable. The file path and the board's header path then
 * call Commit, which rebuilds the symbols and layout and pushes the RAM layout into the compiler
 * settings. Lookups search only the name's bucket, and ResetBiosSymbolModule rebuilds the whole
 * state.
 */
#include "compcore/cc_stab/cc_bios.h"

#include "compcore/cc_stab/name_hash.h"
#include "compcore/cc_er/cc_er.h"
#include "compcore/common/cc_session.h"
#include "foundation/memorymap.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"

#include <array>

namespace tsw {
namespace {

constexpr char kModule[] = "compcore\\cc_stab";
constexpr uint32_t kBuckets = 256;
// A decoded name holds at most this many characters: needing a 34th byte fails the whole table.
constexpr size_t kMaxBiosName = 33;
// The high bit marks a name's last character and is stripped from every stored character.
constexpr uint8_t kLastCharBit = 0x80;
constexpr std::string_view kDataOriginSymbol = "IOP_DATAORG";
// A board table whose leading length word exceeds this is refused with ThrowBadTable before any
// table byte is read.
constexpr uint16_t kMaxBoardTableLength = 20000;
// RAM size codes below this count in pairs of pages with an extended area; from this code up they
// count single pages with none, see ApplyRamLayout.
constexpr uint8_t kLargeRamSizeCode = 9;
// Used to round layoutWord1 up to a page boundary: 0x1234 becomes 0x1300, and 0x1300 stays.
constexpr uint16_t kPage = 256;

// The header fields of the BIOS information file.
enum HeaderOffset : size_t {
  // Bytes sit at offsets 0 to 2 and little-endian words at odd offsets; the table length word at
  // 31 and 32 ends the 33-byte header.
  kRamSizeCode = 0,
  kLayoutByte = 1,
  kRamStartPage = 2,
  kFuncBreakAddr = 3,
  kFuncBreakVal = 5,
  kTrapVec = 7,
  kRst38Vec = 9,
  kNmiVec = 11,
  kLayoutWord1 = 13,
  kLayoutWord4 = 19,
  kLayoutWord5 = 21,
  kLayoutWord6 = 23,
  kComAttn = 25,
  kSymbolTableLength = 31,
};

// Where the board's kernel directory keeps the same values.
enum DirectoryOffset : uint16_t {
  // The root word at address 3 points to the directory; every other offset is added to it with
  // 16-bit wraparound.
  kDirPointerAddress = 3,
  kDirSymbolTable = 0x11,
  kDirLayoutWord1 = 0x15,
  kDirLayoutWord4 = 0x1B,
  kDirLayoutWord5 = 0x1D,
  kDirFuncBreakAddr = 0x1F,
  kDirFuncBreakVal = 0x21,
  kDirTrapVec = 0x23,
  kDirRst38Vec = 0x25,
  kDirNmiVec = 0x27,
  kDirRamSizeCode = 0x2B,
  kDirLayoutByte = 0x2C,
  kDirLayoutWord6 = 0x2D,
  kDirRamStartPage = 0x32,
};

// A board table below this address is read where it stands, with the kernel flag pulsed. At or
// above it, a non-Corvid board is read at kHighRootPhysical plus the pointer, so 0x9000 is read at
// 0x39000.
constexpr uint16_t kLowRootLimit = 0x8000;
constexpr uint32_t kHighRootPhysical = 0x30000;

// The value stored for a special is value plus addend, cut to 16 bits; an indirect special first
// reads the word at its value.
struct SpecialSymbol {
  const char *name;
  int16_t addend;
  bool indirect;
};
// The index here is the index in BiosLayout::special, so order matters; each "_top" subtracts one,
// so a .lcod_top of 0x4000 is stored as 0x3FFF.
constexpr SpecialSymbol kSpecials[kSpecialBiosSymbols] = {
    {".lcod_base", 0, false}, {".lcod_top", -1, false}, {".ldat_base", 0, false}, {".ldat_top", -1, false},
    {".dcod_base", 0, false}, {".dcod_top", -1, false}, {".ddat_base", 0, false}, {".ddat_top", -1, false},
    {".lsym_base", 0, false}, {".lsym_top", -1, false}, {"..lcount", 0, false},   {"..bp_init", 0, false},
    {".exit", 0, true},       {"..exit2", 0, true},     {".watch", 0, false},
};

// used is set by MarkBiosSymbolUsed and cleared only by ClearBiosSymbolMarks or a reset.
struct BiosEntry {
  std::string name;
  ADDR24 value;
  bool used = false;
};

struct BiosState {
  std::array<std::vector<BiosEntry>, kBuckets> buckets;
  bool disabled = false;
  BiosLayout layout;
  std::vector<CompiledFunctionRecord> functions;
  FunctionRecordContext context;
  RootCodeAndDataLimits rootLimits;
};

// Created on first use; every function in this file works on this one instance.
BiosState &State() {
  static BiosState s;
  return s;
}

std::vector<BiosEntry> &BucketOf(std::string_view name) { return State().buckets[HashName(name, kBuckets)]; }

BiosEntry *FindEntry(std::string_view name) {
  for (BiosEntry &e : BucketOf(name))
    if (e.name == name)
      return &e;
  return nullptr;
}

int SpecialIndex(std::string_view name) {
  for (size_t i = 0; i < kSpecialBiosSymbols; ++i)
    if (name == kSpecials[i].name)
      return int(i);
  return -1;
}

// Little-endian; the caller must keep at + 1 inside the span.
uint16_t Word(std::span<const uint8_t> bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

// One decoded table: the ordinary symbols and the special values.
struct DecodedTable {
  std::vector<std::pair<std::string, uint32_t>> symbols;
  std::array<std::optional<uint32_t>, kSpecialBiosSymbols> special;
};

// Decodes a symbol table with every record bounds-checked; nullopt when a
// record or name runs past the end or a name is too long. `indirect` reads
// the word an indirect special symbol points at (nullopt: cannot be read).
std::optional<DecodedTable> DecodeSymbolTable(std::span<const uint8_t> table,
                                              const std::function<std::optional<uint16_t>(uint32_t)> &indirect) {
  DecodedTable out;
  size_t pos = 0;
  while (pos < table.size()) {
    if (table.size() - pos < 3)
      return std::nullopt;
    // Each record is a 3-byte little-endian value followed by a name whose last character has the
    // high bit set.
    uint32_t value = table[pos] | table[pos + 1] << 8 | uint32_t(table[pos + 2]) << 16;
    pos += 3;
    // A value with zero low 16 bits that uses up the table's last bytes ends it without a name.
    if (pos >= table.size() && (value & 0xFFFF) == 0)
      break;
    std::string name;
    for (;;) {
      if (pos >= table.size() || name.size() >= kMaxBiosName)
        return std::nullopt;
      uint8_t c = table[pos++];
      name += char(c & ~kLastCharBit);
      // The table's last byte ends the last name at the latest.
      if ((c & kLastCharBit) || pos == table.size())
        break;
    }
    // Special names go to out.special, not the symbol list; a special that appears twice keeps its
    // later value.
    int special = SpecialIndex(name);
    if (special < 0) {
      out.symbols.emplace_back(name, value);
      continue;
    }
    const SpecialSymbol &s = kSpecials[special];
    if (!s.indirect) {
      out.special[special] = uint16_t(value + s.addend);
    } else if (auto word = indirect(value)) {
      out.special[special] = uint16_t(*word + s.addend);
    } else {
      // An indirect special whose word cannot be read is kept as an ordinary symbol with its raw
      // value.
      out.symbols.emplace_back(name, value);
    }
  }
  return out;
}

struct ImportedHeader {
  uint16_t funcBreakAddr, funcBreakVal, trapVec, rst38Vec, nmiVec, comAttn;
  uint16_t layoutWord1, layoutWord4, layoutWord5, layoutWord6;
  uint8_t ramSizeCode, layoutByte, ramStartPage;
};

// Only with ramcfg set does the header overwrite the RAM settings. The layout byte's low nibble
// gives logr and the high nibble gives logx. For example, start page 0x80 with code 4 gives rame
// 0x88 and ramg 4 * kExtPageSize.
void ApplyRamLayout(const ImportedHeader &h) {
  CompilerSettings &cfg = CompilerConfig();
  if (cfg.ramcfg) {
    cfg.rams = h.ramStartPage;
    cfg.logr = h.layoutByte & 0x0F;
    cfg.logx = h.layoutByte >> 4;
    if (h.ramSizeCode < kLargeRamSizeCode) {
      cfg.rame = uint16_t(cfg.rams + 2 * h.ramSizeCode);
      cfg.ramg = uint16_t(h.ramSizeCode * kExtPageSize);
    } else {
      cfg.rame = uint16_t(cfg.rams + h.ramSizeCode);
      cfg.ramg = 0;
    }
  }
  // The window and the page numbering of its segments move together:
  // address arithmetic must agree with the layout just imported.
  ExtWindowStart = uint16_t(cfg.logx * kExtPageSize);
  SegmentBase = cfg.logx;
  cfg.ramx = uint16_t(cfg.logx - cfg.logr);
}

// Replaces the table and the layout with what was imported. The operating
// mode is only read from the board: it stays as it was.
void Commit(const ImportedHeader &h, const DecodedTable &table, uint16_t tableLength) {
  // Clearing first also zeroes BiosDataOrigin. The header symbols are added before the table's, so
  // a table symbol of the same name replaces the header value.
  ClearBiosSymbols();
  BiosLayout &l = State().layout;
  const uint8_t opMode = l.opMode;
  l = BiosLayout();
  l.opMode = opMode;
  const std::pair<const char *, uint16_t> headerSymbols[] = {
      {"FUNC_BREAK_ADDR", h.funcBreakAddr},
      {"FUNC_BREAK_VAL", h.funcBreakVal},
      {"TRAP_VEC", h.trapVec},
      {"RST38_VEC", h.rst38Vec},
      {"NMI_VEC", h.nmiVec},
      {"_comattn", h.comAttn},
  };
  for (const auto &[name, value] : headerSymbols)
    AddBiosSymbol(name, MakeDataAddr24(value));
  l.layoutWord4 = h.layoutWord4;
  l.layoutWord5 = h.layoutWord5;
  l.layoutWord6 = h.layoutWord6;
  l.ramSizeCode = h.ramSizeCode;
  l.layoutByte = h.layoutByte;
  l.ramStartPage = h.ramStartPage;
  ApplyRamLayout(h);
  l.symbolTableLength = tableLength;
  for (size_t i = 0; i < kSpecialBiosSymbols; ++i)
    l.special[i] = table.special[i].value_or(0);
  for (const auto &[name, value] : table.symbols)
    AddBiosSymbol(name, Addr24FromLong(value));
  l.layoutWord1Rounded = uint16_t((h.layoutWord1 + kPage - 1) & ~(kPage - 1));
  MemoryMap().DataTopDefault = h.layoutWord4;
}

// Both the too-long length and a decode failure on the board path end here.
[[noreturn]] void ThrowBadTable() { throw xTCErr(kMsgBadBiosSymbolTable, kModule, __LINE__); }

} // namespace

// The data origin is derived from the IOP_DATAORG entry, so it is cleared along with the entries.
void ClearBiosSymbols() {
  for (auto &bucket : State().buckets)
    bucket.clear();
  BiosDataOrigin() = 0;
}

// A duplicate name only replaces the value; its used mark stays as it was.
void AddBiosSymbol(std::string_view name, ADDR24 value) {
  if (name == kDataOriginSymbol)
    BiosDataOrigin() = value.logical;
  if (BiosEntry *e = FindEntry(name)) {
    e->value = value;
    return;
  }
  BucketOf(name).push_back({std::string(name), value, false});
}

// While disabled, the default is returned even for names that are present.
ADDR24 LookupBiosSymbol(std::string_view name, ADDR24 defaultValue) {
  if (State().disabled)
    return defaultValue;
  const BiosEntry *e = FindEntry(name);
  return e ? e->value : defaultValue;
}

// Removes every entry of that name in its bucket; BiosDataOrigin is left as it was.
void RemoveBiosSymbol(std::string_view name) {
  std::vector<BiosEntry> &bucket = BucketOf(name);
  std::erase_if(bucket, [&](const BiosEntry &e) { return e.name == name; });
}

// Returns 1 when a symbol was marked and 0 otherwise; an empty name is never searched.
int MarkBiosSymbolUsed(std::string_view name) {
  BiosEntry *e = name.empty() ? nullptr : FindEntry(name);
  if (!e)
    return 0;
  e->used = true;
  return 1;
}

bool BiosSymbolUsed(std::string_view name) {
  const BiosEntry *e = FindEntry(name);
  return e && e->used;
}

int ClearBiosSymbolMarks() {
  for (auto &bucket : State().buckets)
    for (BiosEntry &e : bucket)
      e.used = false;
  return 0;
}

// Scans buckets in index order and each in insertion order; the first equal value wins.
const char *FindBiosSymbolByValue(ADDR24 address) {
  for (const auto &bucket : State().buckets)
    for (const BiosEntry &e : bucket)
      if (Addr24Equal(e.value, address))
        return e.name.c_str();
  return nullptr;
}

// Returned by reference so callers set or clear the flag in place.
bool &BiosSymbolsDisabled() { return State().disabled; }
const BiosLayout &BiosLayoutValues() { return State().layout; }

// Reads the entry directly, so the disabled flag does not hide it; only the logical part is
// returned.
uint16_t PageSwitchRoutine() {
  const BiosEntry *e = FindEntry(kPageSwitchSymbol);
  return e ? e->value.logical : 0;
}

std::optional<uint32_t> SpecialBiosSymbol(std::string_view name) {
  int i = SpecialIndex(name);
  if (i < 0)
    return std::nullopt;
  return State().layout.special[i];
}

// The file holds the header, then n table bytes, one further byte, and the image that indirect
// specials address. With n = 100, the image starts at 134, and an indirect value of 0x10 reads
// bytes 150 and 151. Every failure returns before Commit, so the state is untouched.
int LoadBiosSymbols(std::optional<std::span<const uint8_t>> file) {
  if (!file || file->size() < kBiosInfoHeaderSize)
    return 1;
  std::span<const uint8_t> f = *file;
  ImportedHeader h{Word(f, kFuncBreakAddr), Word(f, kFuncBreakVal), Word(f, kTrapVec),     Word(f, kRst38Vec),
                   Word(f, kNmiVec),        Word(f, kComAttn),      Word(f, kLayoutWord1), Word(f, kLayoutWord4),
                   Word(f, kLayoutWord5),   Word(f, kLayoutWord6),  f[kRamSizeCode],       f[kLayoutByte],
                   f[kRamStartPage]};
  uint16_t n = Word(f, kSymbolTableLength);
  // Checked before any table byte is read; the header size is already known to fit.
  if (f.size() - kBiosInfoHeaderSize < n)
    return 1;
  ShowMessage<kMsgReadingBiosSymbols>(false);
  size_t imageBase = kBiosInfoHeaderSize + 1 + size_t(n);
  auto table = DecodeSymbolTable(f.subspan(kBiosInfoHeaderSize, n), [&](uint32_t address) -> std::optional<uint16_t> {
    size_t at = imageBase + address;
    if (at + 2 > f.size())
      return std::nullopt;
    return Word(f, at);
  });
  if (!table)
    return 1;
  Commit(h, *table, n);
  return 0;
}

int LoadBiosSymbolsFromBios(BiosTargetMemory &target) {
  ImportedHeader h{};
  uint16_t tablePointer = 0;
  // In the alternative link modes no directory is read; only the compiler's symTab pointer is
  // used.
  bool haveHeader = !target.AltLinkMode();
  if (haveHeader) {
    uint16_t d = target.ReadWord(MakeAddr24(0, kDirPointerAddress));
    auto word = [&](uint16_t off) { return target.ReadWord(MakeAddr24(0, uint16_t(d + off))); };
    auto byte = [&](uint16_t off) { return target.ReadByte(MakeAddr24(0, uint16_t(d + off))); };
    h.funcBreakAddr = word(kDirFuncBreakAddr);
    h.funcBreakVal = word(kDirFuncBreakVal);
    h.trapVec = word(kDirTrapVec);
    h.rst38Vec = word(kDirRst38Vec);
    h.nmiVec = word(kDirNmiVec);
    // The comattn value comes from the link, not from the directory.
    h.comAttn = target.ComAttnValue();
    h.layoutWord1 = word(kDirLayoutWord1);
    h.layoutWord4 = word(kDirLayoutWord4);
    h.layoutWord5 = word(kDirLayoutWord5);
    h.ramSizeCode = byte(kDirRamSizeCode);
    h.layoutByte = byte(kDirLayoutByte);
    h.layoutWord6 = word(kDirLayoutWord6);
    h.ramStartPage = byte(kDirRamStartPage);
    tablePointer = word(kDirSymbolTable);
  } else {
    tablePointer = target.CompilerSymTab();
  }
  DecodedTable table;
  uint16_t length = 0;
  // A zero pointer reads nothing: on the header path Commit then installs an empty table with zero
  // specials and length 0.
  if (tablePointer) {
    ShowMessage<kMsgReadingBiosSymbols>(false);
    bool pulse = false;
    uint32_t physical = tablePointer;
    if (!target.IsCorvidTarget()) {
      if (tablePointer < kLowRootLimit)
        pulse = true;
      else
        physical = kHighRootPhysical + tablePointer;
    }
    ADDR24 t = PhysicalToAddr24(physical);
    // Records whether flag 1 was sent, so a throw after it still sends the closing 2; a throw
    // before it sends nothing.
    bool pulsedOne = false;
    try {
      if (pulse) {
        target.PulseKernelFlag(1);
        pulsedOne = true;
      }
      length = target.ReadWord(t);
      if (length > kMaxBoardTableLength)
        ThrowBadTable();
      std::vector<uint8_t> bytes(length);
      target.ReadBlock(Addr24Add(t, 2), bytes.data(), bytes.size());
      auto decoded = DecodeSymbolTable(bytes, [&](uint32_t address) -> std::optional<uint16_t> {
        // On the board the indirect word is read one byte past the address, and the read never
        // reports failure.
        return target.ReadWord(Addr24Add(Addr24FromLong(address), 1));
      });
      if (!decoded)
        ThrowBadTable();
      table = std::move(*decoded);
      if (pulse)
        target.PulseKernelFlag(2);
    } catch (...) {
      if (pulsedOne)
        target.PulseKernelFlag(2);
      throw;
    }
  }
  if (!haveHeader) {
    // The layout is not read in these link modes: keep what stands, and
    // only the table changes.
    const BiosLayout kept = State().layout;
    ClearBiosSymbols();
    for (const auto &[name, value] : table.symbols)
      AddBiosSymbol(name, Addr24FromLong(value));
    State().layout = kept;
    for (size_t i = 0; i < kSpecialBiosSymbols; ++i)
      if (table.special[i])
        State().layout.special[i] = *table.special[i];
  } else {
    Commit(h, table, length);
  }
  // Without a table there is no "OPMODE" to read the mode from.
  if (tablePointer)
    State().layout.opMode = target.ReadByte(LookupBiosSymbol("OPMODE", ADDR24{}));
  return 0;
}

// A short read yields 0 for a word, and a 0 directory pointer, table pointer or length is
// rejected. An invalid length above the cap is rejected too.
std::optional<TargetCpu> KernelProcessorOnBoard(const BoardMemoryReader &read) {
  const auto word = [&](uint16_t address) {
    const std::vector<uint8_t> bytes = read(address, 2);
    return bytes.size() == 2 ? uint16_t(bytes[0] | bytes[1] << 8) : uint16_t(0);
  };
  const uint16_t directory = word(kDirPointerAddress);
  const uint16_t table = word(uint16_t(directory + kDirSymbolTable));
  // Below the low root limit both processors read the table at its
  // address; above it the Z180 reads it in its flash and the Corvid where
  // it stands, and which of them the board has is what is asked.
  if (table == 0 || table >= kLowRootLimit)
    return std::nullopt;
  const uint16_t length = word(table);
  if (length == 0 || length > kMaxBoardTableLength)
    return std::nullopt;
  const std::optional<DecodedTable> decoded =
      DecodeSymbolTable(read(uint16_t(table + 2), length), [](uint32_t) { return std::optional<uint16_t>(); });
  if (!decoded)
    return std::nullopt;
  for (const auto &[name, value] : decoded->symbols)
    if (name == kCorvidKernelSymbol)
      return (value & 0xFFFF) != 0 ? TargetCpu::Corvid : TargetCpu::Z180;
  return std::nullopt;
}

FunctionRecordContext &CurrentFunctionContext() { return State().context; }

// The flags, class byte and statics address are copied from the current context at this call. The
// returned reference lasts only until the next add or clear, since the vector may reallocate.
const CompiledFunctionRecord &AddCompiledFunction(uint16_t recordedWord, uint8_t recordedByte, ADDR24 second,
                                                  ADDR24 start, ADDR24 end, const ADDR24 *third,
                                                  std::string_view name) {
  const FunctionRecordContext &c = State().context;
  CompiledFunctionRecord r;
  r.name = std::string(name);
  r.start = start;
  r.second = second;
  r.third = third ? *third : ADDR24{};
  r.end = end;
  r.flagWord = c.flagWord;
  r.flagByte = c.flagByte;
  r.recordedWord = recordedWord;
  r.recordedByte = recordedByte;
  r.classByte = c.classByte;
  r.initializedStatics = c.initializedStatics;
  State().functions.push_back(std::move(r));
  return State().functions.back();
}

// The first record by insertion order wins; ADDR24{} means no function of that name.
ADDR24 FindFunctionAddressByName(std::string_view name) {
  for (const CompiledFunctionRecord &r : State().functions)
    if (r.name == name)
      return r.start;
  return ADDR24{};
}

// Both ends count: an address equal to start or to end lies in the function.
const CompiledFunctionRecord *FunctionAt(ADDR24 address) {
  for (const CompiledFunctionRecord &r : State().functions)
    if (!Addr24Less(address, r.start) && !Addr24Less(r.end, address))
      return &r;
  return nullptr;
}

void FindFunctionAtAddress(ADDR24 address, uint16_t &recordedWord, uint8_t &recordedByte) {
  // A miss leaves the caller's values: they are its answer for no function.
  if (const CompiledFunctionRecord *r = FunctionAt(address)) {
    recordedWord = r->recordedWord;
    recordedByte = r->recordedByte;
  }
}

const std::vector<CompiledFunctionRecord> &CompiledFunctions() { return State().functions; }
void ClearFunctionList() { State().functions.clear(); }

void SetRootCodeAndDataLimits(uint16_t codeAddress, uint16_t dataAddress) {
  if (WatchCompileFlag())
    return;
  // With 16-bit wraparound, 0x4000 and 0x8000 are recorded as 0x3FFF and 0x8001, and a code
  // address of 0 gives 0xFFFF.
  State().rootLimits = {uint16_t(codeAddress - 1), uint16_t(dataAddress + 1)};
}

const RootCodeAndDataLimits &RootLimits() { return State().rootLimits; }

void ResetBiosSymbolModule() {
  // Replaces everything, including the disabled flag, the layout, the function list and the
  // context; the data origin lives outside this state and is reset on its own.
  State() = BiosState();
  BiosDataOrigin() = 0;
}

} // namespace tsw
