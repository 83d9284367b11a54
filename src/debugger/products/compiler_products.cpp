#include "debugger/products/compiler_products.h"

#include "compcore/cc_gen/addr_directory.h"
#include "compcore/cc_gen/routine_calls.h"
#include "compcore/cc_go/cc_go.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_rom/brk_table.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_codegen.h"

namespace tsw {

std::optional<SourceLocation> CompilerProducts::FindSourceForAddress(ADDR24 address) {
  SourceLocation where;
  if (!tsw::FindSourceForAddress(address, where.line, where.column, where.file))
    return std::nullopt;
  return where;
}

ADDR24 CompilerProducts::FindAddressForSource(const std::string &file, uint16_t line, uint16_t column) {
  return tsw::FindAddressForSource(file, line, column);
}

ADDR24 CompilerProducts::FindStatementAfter(const std::string &file, uint16_t line, uint16_t column) {
  return tsw::FindStatementAfter(file, line, column);
}

std::vector<ADDR24> CompilerProducts::FunctionAddresses() {
  std::vector<ADDR24> starts;
  for (const CompiledFunctionRecord &function : CompiledFunctions())
    starts.push_back(function.start);
  return starts;
}

// A function of the program keeps where its header stands, for the watches
// compiled in its scope; a library's keeps no place there.
std::optional<FunctionExtent> CompilerProducts::FunctionHolding(ADDR24 address) {
  const CompiledFunctionRecord *function = FunctionAt(address);
  if (!function)
    return std::nullopt;
  return FunctionExtent{function->start, function->end,
                        function->recordedByte != 0 ? function->recordedWord : uint16_t(0)};
}

// The BIOS names the start-up labels it was compiled with; a program's own
// definition answers where the BIOS has none. A kernel compiled by the BIOS
// compile writes a label's '.' as '_', as every routine's label, and its
// labels reach the program's compile as BIOS symbols.
uint16_t CompilerProducts::StartupLabel(const char *name) {
  if (std::optional<uint32_t> value = SpecialBiosSymbol(name); value && *value != 0)
    return uint16_t(*value);
  constexpr ADDR24 kAbsent = {0xFFFF, 0xFF, 0xFF};
  for (const std::string &written : {std::string(name), RoutineLabelName(name)}) {
    if (const BRFixupRec *label = FindGlobalLabel(written); label && label->defined)
      return Addr24Logical(Addr24FromLong(label->value));
    if (const ADDR24 bios = LookupBiosSymbol(written, kAbsent); bios.unused != kAbsent.unused)
      return bios.logical;
  }
  return 0;
}

uint16_t CompilerProducts::CodeStart() { return CompiledCodeStart(); }
uint16_t CompilerProducts::StackTop() { return CompiledStackTop(); }

bool CompilerProducts::IsCompiledCode(ADDR24 address) {
  const CompileInformation &info = LastCompileInformation();
  if (!Addr24InWindow(address))
    return address.logical <= info.rootCodeLast;
  const uint32_t physical = Addr24ToPhysical(address);
  return physical >= Addr24ToPhysical(info.xmemCodeOrigin) && physical < Addr24ToPhysical(info.xmemCodeCurrent);
}

TargetCpu CompilerProducts::Cpu() {
  return CodeGen().TargetCpu();
}

// A routine of the target library is a function of this compile, or a
// label its assembly defined.
std::optional<uint16_t> CompilerProducts::FindRuntimeRoutine(const char *name) {
  if (ADDR24 start = FindFunctionAddressByName(name); Addr24Logical(start) != 0)
    return Addr24Logical(start);
  const BRFixupRec *label = FindGlobalLabel(name);
  if (!label || !label->defined)
    return std::nullopt;
  return Addr24Logical(Addr24FromLong(label->value));
}

const char *CompilerProducts::FindBiosSymbolByValue(ADDR24 address) { return tsw::FindBiosSymbolByValue(address); }
ADDR24 CompilerProducts::LookupXmem(ADDR24 address) { return tsw::LookupXmem(address); }

// The program's globals, in the order they were entered, as the decoder
// reads a record: its name, definition word, address, kind and type.
void CompilerProducts::ForEachSymbol(const std::function<bool(const SymbolView &)> &visit) {
  ForEachSymbolRecord(SymbolTableId::kGlobal, [&](const SymbolRecord &record) {
    return visit({record.name, record.definition, Addr24FromLong(record.address), record.kind, record.type.Raw()});
  });
}

void CompilerProducts::ClearBiosSymbols() { tsw::ClearBiosSymbols(); }
int CompilerProducts::LoadBiosSymbolsFromBios() { return LoadBiosSymbolsFromBoard(); }
uint8_t CompilerProducts::GetCompileStage() { return tsw::GetCompileStage(); }
void CompilerProducts::SetCompileStage(uint8_t stage) { tsw::SetCompileStage(stage); }

} // namespace tsw
