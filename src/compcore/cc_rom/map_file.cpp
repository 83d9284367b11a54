/*
 * Collects what a compile reports for the map file (functions and labels, data symbols, macros and
 * calls) into one static MapState, and writes it as text at the end. MakeMapFileName starts a
 * compile by emptying the lists and opening the output. The Add and Set calls fill the lists, with
 * the latest function record receiving the calls reported after it. WriteMapFile renders the
 * memory layout, functions, symbols, macros and call graph in that order, empties the lists and
 * hands the file to FinishOutputFile. Allocations go through GuardAllocation, which turns
 * std::bad_alloc into xNoMem.
 */
#include "compcore/cc_rom/map_file.h"

#include "compcore/cc_rom/call_graph.h"
#include "compcore/cc_rom/map_text.h"
#include "foundation/xerr.h"
#include "platform/paths.h"
#include "platform/rewrite.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <vector>

namespace tsw {
namespace {

constexpr const char *kMapModule = "map_file";

struct MapState {
  // Owns every function and label record; the pointer lists and byName point into it, and
  // ClearLists empties them before it.
  std::vector<std::unique_ptr<MapRecord>> records;
  // Both lists keep the order of the reports: the programmer reads the
  // root functions first, each list in compile order.
  std::vector<const MapRecord *> rootFunctions;
  std::vector<const MapRecord *> xmemFunctions;
  std::vector<MapRecord> macros;
  std::vector<MapSymbol> symbols;
  // One record per name: a later record with the same name replaces the earlier one here, so
  // lookups and the call graph see the latest.
  std::map<std::string, MapRecord *, std::less<>> byName;
  // The record that MapFileAddName adds calls to; it is null once its size has been set.
  MapRecord *current = nullptr;
  // Records whose size came out as 0; they are given the next non-zero size that is set.
  std::vector<MapRecord *> pendingSize;
  MapAreas areas;
  plat::FilePtr file;
  std::string path;

  void ClearLists() {
    rootFunctions.clear();
    xmemFunctions.clear();
    macros.clear();
    symbols.clear();
    byName.clear();
    current = nullptr;
    pendingSize.clear();
    records.clear();
    areas = MapAreas{};
  }
};

MapState &State() {
  static MapState state;
  return state;
}

// A reference to a single static pointer, shared by SetMapAllocationProbe and GuardAllocation.
void (*&AllocationProbe())() {
  static void (*probe)() = nullptr;
  return probe;
}

// A failed allocation ends this compile only; the editor's unsaved text
// outlives it.
template <typename Body> auto GuardAllocation(Body body) {
  try {
    // The probe runs before the body, so a probe that throws fails the guarded call as an
    // allocation would. Any std::bad_alloc thrown inside leaves as xNoMem, carrying this module
    // and line.
    if (AllocationProbe())
      AllocationProbe()();
    return body();
  } catch (const std::bad_alloc &) {
    throw xNoMem(kMapModule, __LINE__);
  }
}

void WriteMemoryLayout(std::ostream &out, const MapAreas &areas) {
  out << "// Compilers view of MMU. Note these values are determined by the origin statements in the BIOS.\n";
  out << fmt::format("{:<20}{:<11}Size\n", "//Segment ", "Origin");
  auto area = [&out](std::string_view name, const MapArea &area, uint32_t size) {
    // The origin prints as segment:logical in hex, and the size in six hex digits.
    out << fmt::format("{:<20}{:02x}:{:04x}    {:06x}\n", name, area.start.segment, area.start.logical, size);
  };
  // Root areas are measured by their logical addresses, whatever segment a
  // data address carries; xmem code physically: its segments change along
  // the way.
  auto rootSize = [](const MapArea &root) { return uint32_t(uint16_t(root.end.logical - root.start.logical)); };
  area("Root Code", areas.rootCode, rootSize(areas.rootCode));
  area("Root Data", areas.rootData, rootSize(areas.rootData));
  area("Xmem Code", areas.xmemCode, Addr24Difference(areas.xmemCode.end, areas.xmemCode.start));
}

// The widths of the rows' text columns.
constexpr size_t kNameColumns = 31;
constexpr size_t kFileColumns = 31;
constexpr size_t kTypeColumns = 16;

// `text` left-aligned in `width` columns. fmt measures padded text by its
// display width, which costs more than the rest of a row; the width of ASCII
// text is its length, and only other text is measured.
void AppendLeftAligned(fmt::memory_buffer &row, std::string_view text, size_t width) {
  // Any byte of 0x80 or above marks the text as non-ASCII, so fmt measures it.
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    fmt::format_to(fmt::appender(row), FMT_COMPILE("{:<{}}"), text, width);
    return;
  }
  row.append(text);
  constexpr std::string_view kBlanks = "                                ";
  static_assert(kBlanks.size() >= std::max({kNameColumns, kFileColumns, kTypeColumns}));
  // Text as long as the width, or longer, is appended whole and unpadded: "main" in 31 columns
  // gets 27 blanks, while a 40-character name gets none.
  if (text.size() < width)
    row.append(kBlanks.substr(0, width - text.size()));
}

// The file and line columns of a row, nothing for a record without a file.
void AppendSourceColumns(fmt::memory_buffer &row, const MapSource &source) {
  if (source.file.empty())
    return;
  AppendLeftAligned(row, MapSourceNameText(source.file), kFileColumns);
  // The line is right-aligned in five columns after one blank.
  fmt::format_to(fmt::appender(row), FMT_COMPILE(" {:>5}"), source.line);
}

void WriteRow(std::ostream &out, const fmt::memory_buffer &row) {
  out.write(row.data(), std::streamsize(row.size()));
}

void WriteFunctionRow(std::ostream &out, const MapRecord &record) {
  fmt::memory_buffer row;
  row.push_back(' ');
  row.append(MapAddressText(record.start, ExtWindowStart));
  // A label, or a function measuring 0 bytes, shows "*" in the size column.
  if (record.sized && record.size != 0)
    fmt::format_to(fmt::appender(row), FMT_COMPILE("{:>9}"), record.size);
  else
    fmt::format_to(fmt::appender(row), FMT_COMPILE("{:>9}"), "*");
  row.append(std::string_view("   "));
  AppendLeftAligned(row, record.name, kNameColumns);
  row.push_back(' ');
  AppendSourceColumns(row, record.source);
  row.push_back('\n');
  WriteRow(out, row);
}

void WriteFunctions(std::ostream &out, const MapState &state) {
  out << "\n\n\n// Function mapping and source reference.\n";
  out << "// * The size of labels is indeterminate and so is denoted with an asterisk.\n";
  out << fmt::format("{:<8}{:>9}   {:<32}{:<29}Line Num\n", "//  Addr", "Size", "Function", "File");
  for (const MapRecord *record : state.rootFunctions)
    WriteFunctionRow(out, *record);
  for (const MapRecord *record : state.xmemFunctions)
    WriteFunctionRow(out, *record);
}

// One row per data symbol of the program; a large program writes tens of
// thousands of them.
void WriteSymbolRow(std::ostream &out, const MapSymbol &symbol) {
  fmt::memory_buffer row;
  // A frame symbol shows its offset and the register its frame is addressed through; any other
  // symbol shows its address.
  if (symbol.onFrame)
    fmt::format_to(fmt::appender(row), FMT_COMPILE("   {:>5}{:>8}"), symbol.frameOffset,
                   symbol.ixFrame ? "IX" : "SP");
  else
    fmt::format_to(fmt::appender(row), FMT_COMPILE(" {}"), MapAddressText(symbol.address, ExtWindowStart));
  fmt::format_to(fmt::appender(row), FMT_COMPILE("{:>9}   "), symbol.size);
  AppendLeftAligned(row, symbol.name, kNameColumns);
  row.push_back(' ');
  // Unlike AppendSourceColumns, the file and line columns are written even for an empty file name.
  AppendLeftAligned(row, MapSourceNameText(symbol.source.file), kFileColumns);
  fmt::format_to(fmt::appender(row), FMT_COMPILE(" {:>5}  "), symbol.source.line);
  AppendLeftAligned(row, symbol.typeText, kTypeColumns);
  row.push_back('\n');
  out.write(row.data(), std::streamsize(row.size()));
}

void WriteSymbols(std::ostream &out, const MapState &state) {
  out << "\n\n// Global/static data symbol mapping and source reference.\n";
  out << fmt::format("{:<8}{:>9}   {:<32}{:<29}Line Num  Type\n", "//  Addr", "Size", "Symbol", "File");
  // Two passes over one list: static storage first, then frame symbols, each in the order
  // reported.
  for (const MapSymbol &symbol : state.symbols)
    if (!symbol.onFrame)
      WriteSymbolRow(out, symbol);
  out << "\n// Parameter and local auto symbol mapping and source reference.\n";
  out << fmt::format("{:<8}{:>8}{:>9}   {:<32}{:<29}Line Num  Type\n", "//Offset", "Rel. to", "Size", "Symbol",
                     "File");
  for (const MapSymbol &symbol : state.symbols)
    if (symbol.onFrame)
      WriteSymbolRow(out, symbol);
}

void WriteMacros(std::ostream &out, const MapState &state) {
  out << "\n\n// Macro listing and source reference.\n";
  out << fmt::format("{:<35}{:<29}Line Num\n", "//  Name", "File");
  // One buffer serves every row and is cleared for each.
  fmt::memory_buffer row;
  for (const MapRecord &macro : state.macros) {
    row.clear();
    row.append(std::string_view("   "));
    AppendLeftAligned(row, macro.name, kNameColumns);
    row.push_back(' ');
    AppendSourceColumns(row, macro.source);
    row.push_back('\n');
    WriteRow(out, row);
  }
}

void WriteGraph(std::ostream &out, const MapState &state) {
  out << "\n\n// Function call graph.\n";
  // Built from byName, so a call reaches only the latest record of each name.
  CallGraph graph(state.byName.begin(), state.byName.end());
  WriteCallGraph(out, graph);
}

} // namespace

void MakeMapFileName(std::string_view programPath) {
  MapState &state = State();
  // The previous output is released before the lists are emptied; with an empty path no file is
  // opened, and WriteMapFile then writes nothing.
  state.file.reset();
  state.ClearLists();
  if (!programPath.empty()) {
    state.path = plat::ReplaceExtension(programPath, "map");
    plat::RemoveBeforeRewrite(state.path);
    state.file = OpenOutputFile(state.path, "w", kMapModule, __LINE__);
  }
}

uint16_t MapFileAddFunction(std::string_view name, ADDR24 start, bool sized, const MapSource &source) {
  return GuardAllocation([&] {
    MapState &state = State();
    auto record = std::make_unique<MapRecord>();
    record->name = name;
    record->start = start;
    record->sized = sized;
    record->source = source;
    // The raw pointer stays valid because records owns the record until ClearLists.
    MapRecord *placed = record.get();
    state.records.push_back(std::move(record));
    state.current = placed;
    state.byName.insert_or_assign(placed->name, placed);
    (start.logical < ExtWindowStart ? state.rootFunctions : state.xmemFunctions).push_back(placed);
    // The line is narrowed to 16 bits.
    return uint16_t(source.line);
  });
}

void SetMapEntryStart(std::string_view name, ADDR24 start) {
  MapState &state = State();
  // An unknown name is ignored.
  if (auto found = state.byName.find(name); found != state.byName.end())
    found->second->start = start;
}

void SetMapEntrySize(std::string_view name, ADDR24 end) {
  GuardAllocation([&] {
    MapState &state = State();
    auto found = state.byName.find(name);
    if (found == state.byName.end())
      return;
    MapRecord &record = *found->second;
    // An entry ends once: what begins after it (a function in another
    // memory, a label) must not measure it again.
    if (state.current == &record)
      state.current = nullptr;
    record.size = Addr24Difference(end, record.start);
    // A zero size waits for the next one: label A at 0x100 ending at 0x100 is held, then function
    // B running from 0x100 to 0x180 gives both A and B a size of 0x80.
    if (record.size == 0) {
      state.pendingSize.push_back(&record);
      return;
    }
    for (MapRecord *pending : state.pendingSize)
      pending->size = record.size;
    state.pendingSize.clear();
  });
}

void CloseCurrentMapEntry(ADDR24 end) {
  if (const MapRecord *current = State().current)
    SetMapEntrySize(std::string(current->name), end);
}

void MapFileAddName(std::string_view callee) {
  GuardAllocation([&] {
    MapState &state = State();
    // calls is a set, so a repeated callee is kept once; calls reported with no current record are
    // dropped.
    if (state.current != nullptr)
      state.current->calls.emplace(callee);
  });
}

void MapFileAddMacro(std::string_view name, const MapSource &source) {
  GuardAllocation([&] {
    MapRecord macro;
    macro.name = name;
    macro.source = source;
    State().macros.push_back(std::move(macro));
  });
}

void MapFileAddSymbol(MapSymbol symbol) {
  GuardAllocation([&] { State().symbols.push_back(std::move(symbol)); });
}

void SetMapAreas(const MapAreas &areas) { State().areas = areas; }

void WriteMapText(std::ostream &out) {
  const MapState &state = State();
  WriteMemoryLayout(out, state.areas);
  WriteFunctions(out, state);
  WriteSymbols(out, state);
  WriteMacros(out, state);
  WriteGraph(out, state);
}

void WriteMapFile() {
  MapState &state = State();
  // The file is moved out, so the state no longer holds it whatever happens below.
  plat::FilePtr file = std::move(state.file);
  if (!file) {
    state.ClearLists();
    return;
  }
  std::ostringstream text;
  WriteMapText(text);
  // The lists are emptied as soon as the text is built, before the write, so they end up empty
  // even when the write fails.
  state.ClearLists();
  const std::string written = std::move(text).str();
  // whole is false when fwrite wrote fewer bytes than the text holds; FinishOutputFile receives
  // it.
  const bool whole = std::fwrite(written.data(), 1, written.size(), file.get()) == written.size();
  FinishOutputFile(std::move(file), state.path, whole, kMapModule, __LINE__);
}

void SetMapAllocationProbe(void (*probe)()) { AllocationProbe() = probe; }

void ResetMapFileModule() {
  // Unlike MakeMapFileName, this also removes any probe.
  AllocationProbe() = nullptr;
  MapState &state = State();
  state.file.reset();
  state.ClearLists();
}

} // namespace tsw
