/*
 * Holds the code generator's target-processor state in function-local statics: the active memory
 * configuration, whether BIOS or program code is being compiled, and the layout figures.
 * SelectTargetCpu changes the cpu, the active configuration, the processor macro and the
 * assembler, disassembler and stepper tables. The tables are selected through the installed
 * TargetModeServices, or a neutral default when none is installed. Each configuration decides
 * where the data area ends, where a data page starts, and whether constants get their own cache.
 * FollowConstantCache reads that last choice to set currentConstant. ResetTargetModes returns
 * everything to Z180 defaults.
 */
#include "compcore/cc_gen/target_modes.h"

#include "compcore/cc_gen/asm/asm_statement.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/common/cc_codegen.h"

#include <algorithm>

namespace tsw {

namespace {

// Clears the low bits, rounding an address down to the start of its kExtPageSize page.
constexpr uint16_t kPageMask = uint16_t(~(kExtPageSize - 1));
constexpr char kTargetCpuMacro[] = "TARGETCPU";
constexpr char kBiosCodeMacro[] = "BIOSCODE";
// The code cache set that BeginBiosCode switches to.
constexpr int kBiosCacheSet = 0;

// Set by SetTargetModeServices; a null pointer makes Services fall back to a default-constructed
// instance.
TargetModeServices *&Installed() {
  static TargetModeServices *installed = nullptr;
  return installed;
}

TargetModeServices &Services() {
  static TargetModeServices neutral;
  return Installed() ? *Installed() : neutral;
}

class Z180MemoryConfiguration : public MemoryConfiguration {
public:
  // Data begins a page above the code when the data page is separate.
  ADDR24 DataAreaEnd() override {
    // Bank 0, at the page base of the current root code address. It is one page higher when the
    // data page is separate.
    uint16_t end = DataPageBase(Caches().rootCode->Current().logical);
    if (TargetLayoutValues().compileTargetMode & kTargetModeSeparateDataPage)
      end = uint16_t(end + kExtPageSize);
    return MakeAddr24(0, end);
  }
  uint16_t DataPageBase(uint16_t address) override {
    const TargetLayout &layout = TargetLayoutValues();
    if (!(layout.compileTargetMode & kTargetModeSeparateDataPage))
      return address;
    // The address is clamped to rootCodeLimit before masking, so the base never lies above the
    // root code's page.
    return uint16_t(std::min(address, layout.rootCodeLimit) & kPageMask);
  }
  // On the Z180, constants always follow the current code cache.
  bool KeepsConstantsApart() override { return false; }
};

class CRVMemoryConfiguration : public MemoryConfiguration {
public:
  // The far end of the root-variable origin, whichever way it fills.
  ADDR24 DataAreaEnd() override {
    EmitCache *variables = Caches().rootVariable;
    if (!variables->AttachedOrigin())
      variables->WarnOnce();
    const OriginDirective &origin = *variables->GetOrigin();
    const int32_t size = int32_t(origin.size);
    // An upward-filling origin ends at start + size - 1, a downward one at start - (size - 1).
    // Example: start 0x8000, size 0x100 gives 0x80FF upward and 0x7F01 downward.
    return variables->Direction() > 0 ? Addr24Add(origin.start, size - 1) : Addr24Add(origin.start, 1 - size);
  }
  uint16_t DataPageBase(uint16_t address) override { return z180Rule_.DataPageBase(address); }
  bool KeepsConstantsApart() override {
    // Constants are kept apart only when the flag is set and the data page is not separate.
    return CorvidConstantsApartFlag() && !(TargetLayoutValues().compileTargetMode & kTargetModeSeparateDataPage);
  }

private:
  // The page rule is the same on both processors.
  Z180MemoryConfiguration z180Rule_;
};

struct TargetModeState {
  Z180MemoryConfiguration z180;
  CRVMemoryConfiguration corvid;
  // Starts on the Z180 configuration, matching ResetTargetModes.
  MemoryConfiguration *active = &z180;
  bool biosCode = false;
  bool programCode = true;
};

TargetModeState &State() {
  static TargetModeState state;
  return state;
}

} // namespace

void TargetModeServices::SelectAssemblerTables() { assembler::SelectAsmCpuTables(); }

void SetTargetModeServices(TargetModeServices *services) { Installed() = services; }

TargetLayout &TargetLayoutValues() {
  static TargetLayout layout;
  return layout;
}

MemoryConfiguration &ActiveMemoryConfiguration() { return *State().active; }

bool &CorvidConstantsApartFlag() {
  static bool flag = false;
  return flag;
}

// An unknown selector leaves *cpu untouched and returns false.
bool CpuFromSelector(uint8_t selector, TargetCpu *cpu) {
  switch (selector) {
  case kSelectorCorvid: *cpu = TargetCpu::Corvid; return true;
  case kSelectorZ180: *cpu = TargetCpu::Z180; return true;
  default: return false;
  }
}

void SelectTargetCpu(TargetCpu cpu) {
  TargetModeState &s = State();
  const bool corvid = cpu == TargetCpu::Corvid;
  CodeGenSetup().cpu = cpu;
  if (corvid)
    DropImplicitOrigins();
  // The cast gives both branches of the conditional one pointer type.
  s.active = corvid ? static_cast<MemoryConfiguration *>(&s.corvid) : &s.z180;
  SetTargetCpuMacro(cpu);
  // The processor decides where constants go from its first datum on.
  if (Caches().currentCode)
    FollowConstantCache();
  // The assembler first: the disassembler and the stepper decode what it
  // accepts.
  TargetModeServices &services = Services();
  services.SelectAssemblerTables();
  services.SelectDisassemblerTables();
  services.SelectStepperTables();
}

TargetCpu CurrentCpu() { return CodeGenSetup().cpu; }

void SelectCodeCache(ADDR24 address) {
  CachePointers &c = Caches();
  // If the chosen cache has no attached origin, currentCode stays as it was. The constant cache is
  // still re-followed either way.
  EmitCache *chosen = Addr24InWindow(address) ? c.xmemCode : c.rootCode;
  if (chosen && chosen->AttachedOrigin()) {
    c.currentCode = chosen;
    chosen->SetEmitAddress(address);
  }
  FollowConstantCache();
}

bool CodeAddressInXmemWindow() {
  const EmitCache *code = Caches().currentCode;
  // False when no code cache is current.
  return code && Addr24InWindow(code->Current());
}

void FollowConstantCache() {
  CachePointers &c = Caches();
  // Must run again whenever currentCode or the active configuration changes; SelectCodeCache and
  // SelectTargetCpu both do so.
  c.currentConstant = ActiveMemoryConfiguration().KeepsConstantsApart() ? c.constant : c.currentCode;
}

void BeginBiosCode() {
  TargetModeState &s = State();
  s.biosCode = true;
  // EndBiosCode clears the flag and the macro but does not switch the cache set back.
  Services().SwitchCodeCacheSet(kBiosCacheSet);
  DefineMacro(kBiosCodeMacro, "");
}

void EndBiosCode() {
  State().biosCode = false;
  UndefineMacro(kBiosCodeMacro);
}

// The program shares the BIOS's caches, so nothing moves.
void BeginProgramCode() { State().programCode = true; }

void EndProgramCode() { State().programCode = false; }

bool IsBiosCode() { return State().biosCode; }
bool IsProgramCode() { return State().programCode; }

void ResetTargetModes() {
  TargetModeState &s = State();
  // Sets the cpu directly, not through SelectTargetCpu, so the processor macro, the tables and
  // currentConstant are left as they are.
  CodeGenSetup().cpu = TargetCpu::Z180;
  s.active = &s.z180;
  s.biosCode = false;
  s.programCode = true;
  CorvidConstantsApartFlag() = false;
  TargetLayoutValues() = {};
}

} // namespace tsw
