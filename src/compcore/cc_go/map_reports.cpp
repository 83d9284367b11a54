#include "compcore/cc_go/map_reports.h"

#include "compcore/cc_gen/asm/asm_statement.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_parse/map_entries.h"
#include "compcore/cc_rom/map_file.h"
#include "compcore/cc_stab/cc_stab.h"

#include <optional>
#include <utility>

namespace tsw {
namespace {

ADDR24 CodeAddressNow() {
  EmitCache *code = Caches().currentCode;
  return code ? code->Current() : ADDR24{};
}

MapSource SourceHere() { return MapSource{CurrentSourceFileName(), CurrentSourceLine()}; }

// A global label closes the label or function before it and opens its own
// entry, which has no size of its own to report.
class MapAsmHost : public assembler::AsmHost {
public:
  void EnterMapFunction(std::string_view name) override {
    const ADDR24 here = CodeAddressNow();
    CloseCurrentMapEntry(here);
    MapFileAddFunction(name, here, false, SourceHere());
  }
  void NoteMapCall(std::string_view callee) override { MapFileAddName(callee); }
};

MapAsmHost &AsmReporter() {
  static MapAsmHost host;
  return host;
}

void ReportMacro(std::string_view name) { MapFileAddMacro(name, SourceHere()); }

bool InOrigin(const OriginDirective &origin, ADDR24 address) {
  return !Addr24Less(address, OriginLowEnd(origin)) && !Addr24Less(OriginHighEnd(origin), address);
}

// The area a cache filled, from its lowest byte to one past its highest,
// starting where the compile began placing into it: its origin's start, or,
// for the root variables that a program compile placed outside the origin
// its BIOS declared, where the compile put them (`placedFrom`). A cache that
// fills downwards stands on the byte it takes next, below its lowest one; an
// empty one shows where it begins. The ends are put in order, so that no
// size comes out negative.
MapArea AreaOf(const EmitCache *cache, std::optional<ADDR24> placedFrom = std::nullopt) {
  if (cache == nullptr)
    return {};
  const OriginDirective *origin = cache->AttachedOrigin();
  const ADDR24 now = cache->Current();
  ADDR24 start = now;
  if (origin && (!placedFrom || InOrigin(*origin, now)))
    start = origin->start;
  else if (placedFrom)
    start = *placedFrom;
  MapArea area{start, now};
  if (cache->Direction() < 0 && !Addr24Equal(now, start))
    area = {Addr24Add(now, 1), Addr24Add(start, 1)};
  if (Addr24Less(area.end, area.start))
    std::swap(area.start, area.end);
  return area;
}

MapSymbol SymbolRow(std::string_view name, std::string_view file, SymbolRecord &symbol) {
  MapSymbol row;
  ValueRecord value = MakeValueFromSymbol(symbol);
  row.typeText = FormatValueType(value);
  // The whole object, every dimension of an array included.
  row.size = ObjectByteSize(value);
  row.name = name;
  row.source = MapSource{std::string(file), symbol.line};
  return row;
}

// What the parse reports: its functions with their calls, and its data.
class ParseMapReporter : public MapEntryReporter {
public:
  // A global or static placed in data memory.
  void DataSymbol(std::string_view name, std::string_view file, SymbolRecord &symbol) override {
    MapSymbol row = SymbolRow(name, file, symbol);
    row.address = Addr24FromLong(symbol.address);
    MapFileAddSymbol(std::move(row));
  }
  void FrameSymbol(std::string_view name, std::string_view file, SymbolRecord &symbol, int16_t frameOffset,
                   bool ixFrame) override {
    MapSymbol row = SymbolRow(name, file, symbol);
    row.onFrame = true;
    row.frameOffset = frameOffset;
    row.ixFrame = ixFrame;
    MapFileAddSymbol(std::move(row));
  }
  // The entry before the function ends where the function's declarations
  // start placing.
  void FunctionBegins(std::string_view name, uint32_t headerLine) override {
    const ADDR24 here = CodeAddressNow();
    CloseCurrentMapEntry(here);
    MapFileAddFunction(name, here, true, MapSource{CurrentSourceFileName(), headerLine});
  }
  void FunctionEntered(std::string_view name) override { SetMapEntryStart(name, CodeAddressNow()); }
  void FunctionEnds(std::string_view name) override { SetMapEntrySize(name, CodeAddressNow()); }
  void CallsFunction(std::string_view callee) override { MapFileAddName(callee); }
};

ParseMapReporter &ParseReporter() {
  static ParseMapReporter reporter;
  return reporter;
}

} // namespace

void InstallMapReports() {
  ResetMapFileModule();
  SetMacroDefinedHook(ReportMacro);
  assembler::SetAsmHost(&AsmReporter());
  SetMapEntryReporter(&ParseReporter());
}

void BeginMapFile(const std::string &programPath) { MakeMapFileName(programPath); }

void FinishMapFile(ADDR24 rootVariablesPlacedFrom) {
  CloseCurrentMapEntry(CodeAddressNow());
  SetMapAreas({AreaOf(Caches().rootCode), AreaOf(Caches().rootVariable, rootVariablesPlacedFrom),
               AreaOf(Caches().xmemCode)});
  WriteMapFile();
}

} // namespace tsw
