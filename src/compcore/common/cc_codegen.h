#pragma once

#include "compcore/common/target_cpu.h"
#include "foundation/addr24.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The code generator as the folders below it see it: one interface, one
// declaration per operation, implemented by the code generator and
// installed by the compiler's assembly. The preprocessor and the symbol
// table reach the code generator only through it; the source-position
// table, which lives above the code generator, is reached through it too.
// The parse includes the code generator and calls it itself. Until one is
// installed every operation answers neutrally: nothing is emitted and every
// address is 0.
namespace tsw {

// The emit caches that the origin directives name, one each.
enum class OriginCache : uint8_t { kRootCode, kXmemCode, kWatchCode, kRootConstant, kRootVariable, kWatchVariable };

class CodeGenerator {
public:
  virtual ~CodeGenerator() = default;

  // ---- target processor and code modes --------------------------------
  virtual void SelectTargetCpu(tsw::TargetCpu cpu) { (void)cpu; }
  virtual tsw::TargetCpu TargetCpu() { return tsw::TargetCpu::Z180; }
  // The compile is emitting BIOS code.
  virtual bool IsBiosCode() { return false; }
  virtual void BeginBiosCode() {}
  virtual void EndProgramCode() {}

  // ---- emit caches and origins ------------------------------------------
  // The rest of an origin directive's line, with the cursor after its word.
  virtual void ParseOriginDirective(int kind, OriginCache cache) { (void)kind, (void)cache; }
  virtual void FlushCache(OriginCache cache) { (void)cache; }
  virtual ADDR24 CacheAddress(OriginCache cache) {
    (void)cache;
    return {};
  }
  // False while the cache has the default origin.
  virtual bool CacheHasOrigin(OriginCache cache) {
    (void)cache;
    return false;
  }
  virtual void SetCacheEmitAddress(OriginCache cache, ADDR24 address) { (void)cache, (void)address; }
  // Root code below the extended-memory window, extended-memory code at or
  // above it, each at `address`; then the initialized-data cache follows.
  virtual void SelectCodeCache(ADDR24 address) { (void)address; }
  // Root variables go on downward from `address`.
  virtual void SetDataEmitAddress(ADDR24 address) { (void)address; }
  // Makes the debug or the nodebug extended-memory code cache current when
  // the current origin has a debug mode and that cache exists.
  virtual void SwitchXmemCodeCache(bool debug) { (void)debug; }

  // ---- segment chains: "#makechain" and "#funcchain" --------------------
  virtual void AddSegChainName(const std::string &chain) { (void)chain; }
  virtual void AddSegChainFunction(const std::string &chain, const std::string &function) {
    (void)chain, (void)function;
  }

  // ---- jumps and labels --------------------------------------------------
  // A jump to `target`; the result locates it for a later patch.
  virtual ADDR24 EmitJumpToAddr24(ADDR24 target, uint8_t opcode) {
    (void)target, (void)opcode;
    return {};
  }
  // Patches the jump at `jump` to the current code address.
  virtual void EmitJumpWithWindowCheck(ADDR24 jump) { (void)jump; }
  // Defines the code label of `name` at `address` (a packed ADDR24) and
  // patches the references waiting for it.
  virtual void DefineLabel(std::string_view name, uint32_t address) { (void)name, (void)address; }

  // ---- functions and data -------------------------------------------------

  // ---- the source-position table -------------------------------------------
  // Positions from here on are of `file`, from the given 0-based line and
  // column, at the current code address.
  virtual void StartStatementPositions(const std::string &file, uint16_t line, uint16_t column) {
    (void)file, (void)line, (void)column;
  }
  // A statement of `file` begins at the given position and at the current
  // code address.
  virtual void RecordStatementPosition(const std::string &file, uint16_t line, uint16_t column) {
    (void)file, (void)line, (void)column;
  }
  // Closes the pending entry at the given source position and the current
  // code address.
  virtual void FlushStatementPosition(uint16_t line, uint16_t column) { (void)line, (void)column; }
};

// Null puts back the neutral code generator.
void SetCodeGenerator(CodeGenerator *codeGenerator);
CodeGenerator &CodeGen();

} // namespace tsw
