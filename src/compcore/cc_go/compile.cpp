/*
 * Builds and tears down the compiler's wiring. ResetCompiler resets every module and clears the
 * shell, message, editor and directive boundaries. It also puts back the byte road's code
 * generator and pending labels, then makes a fresh Assembly that Wire connects to the modules.
 * AssembleCompiler always starts from that reset and then installs the caller's boundaries. It
 * creates link-backed board, code-target and BIOS-memory objects only when the board is reached
 * over the link. The Assembly, held in one static unique_ptr, owns the objects whose addresses the
 * modules keep until the next reset.
 */
#include "compcore/cc_go/compile.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_gen/asm/asm_statement.h"
#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/codegen_layer.h"
#include "compcore/cc_gen/instructions.h"
#include "compcore/cc_gen/output_target.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_go/cc_byte_road.h"
#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_go/cc_go_index.h"
#include "compcore/cc_go/cc_memory_map_env.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_go/map_reports.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_in/cc_pragma.h"
#include "compcore/cc_mod/cc_mod_link.h"
#include "compcore/cc_parse/cc_loop.h"
#include "compcore/cc_parse/decl/cc_decl.h"
#include "compcore/cc_parse/expr/expr_entry.h"
#include "compcore/cc_parse/stmt/asm_block.h"
#include "compcore/cc_parse/stmt/asm_frame.h"
#include "compcore/cc_parse/stmt/control_flow.h"
#include "compcore/cc_parse/stmt/costate.h"
#include "compcore/cc_parse/stmt/costate_state.h"
#include "compcore/cc_parse/stmt/function_body.h"
#include "compcore/cc_parse/stmt/stmt_switch.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"
#include "foundation/memorymap.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"

#include <exception>
#include <memory>

namespace tsw {
namespace {

// The modules' own wiring, which outlives nothing: ResetCompiler builds it
// afresh.
struct Assembly {
  CompilerShell *shell = nullptr;
  ModuleIndexLink moduleIndexLink;
  // The lambda reads shell at each call, so the library directory path follows whatever shell
  // AssembleCompiler stores later; without a shell the path is empty.
  ModuleIndexService moduleIndexService{[this] { return shell ? shell->LibDirPath() : std::string(); }};
  CompilerMemoryMapEnvironment memoryMap;
  // The board over the link, when the shell asked for it.
  std::unique_ptr<LinkTargetLink> linkBoard;
  std::unique_ptr<LinkOutputTarget> linkCodeTarget;
  std::unique_ptr<LinkBiosMemory> linkBiosMemory;
  std::unique_ptr<CompilerLinkHost> linkHost;
};

// The Assembly stays null until the first ResetCompiler, so code reading it must test it first.
std::unique_ptr<Assembly> &CurrentAssembly() {
  static std::unique_ptr<Assembly> assembly;
  return assembly;
}

// Each module returns to its start state here; ResetCompiler runs this before it clears the
// boundaries and wires a new Assembly.
void ResetModules() {
  ResetCompileSession();
  ResetCompileDriverModule();
  ResetCompilerConfigModule();
  ResetErrorListModule();
  ResetBracketModule();
  ResetSourceInputModule();
  ResetLineSourcesModule();
  ResetMacroModule();
  ResetDirectivesModule();
  ResetPragmaModule();
  ResetMemmapModule();
  ResetMemoryMapModule();
  ResetAttributesModule();
  ResetSymbolTableModule();
  ResetBiosSymbolModule();
  ResetLibraryIndexModule();
  ResetCompileLoopModule();
  ResetDeclarationModule();
  ResetExpressionCompiler();
  ResetByteRoad();
  ResetFunctionCompiler();
  ResetCostateModule();
  ResetSwitchModule();
  ResetControlFlowModule();
  ResetCompileDriver();
  ResetInstructionEmission();
  ResetValueQueries();
  assembler::ResetAssemblerModule();
}

// The directives' view of the BIOS symbol table, which sits above them.
DirectiveServices BiosSymbolServices() {
  DirectiveServices services;
  // The directives reach the BIOS symbol table only through these hooks, so they need no direct
  // dependence on it.
  services.biosSymbol = [](const std::string &name) { return Addr24ToLong(LookupBiosSymbol(name, ADDR24{})); };
  services.enableBiosSymbols = [](bool enabled) { BiosSymbolsDisabled() = !enabled; };
  services.killBiosSymbol = [](const std::string &name) { RemoveBiosSymbol(name); };
  services.constantExpression = CompileConstantExpressionLong;
  return services;
}

// The modules are handed addresses of the Assembly's members, so this must run after the Assembly
// is in place; ResetCompiler calls it each time it replaces one.
void Wire(Assembly &assembly) {
  InstallBracketTracker();
  InstallConditionalFileHooks();
  SetDirectiveServices(BiosSymbolServices());
  SetLibraryIndexLink(&assembly.moduleIndexLink);
  SetLibraryIndexService(&assembly.moduleIndexService);
  SetMemoryMapEnvironment(&assembly.memoryMap);
  InstallCodegenLayer();
  InstallExpressionCodeState();
  InstallMapReports();
  AddCompilerTableHook(ResetCostateState);
  InstallCostateStatements();
  InstallAsmCompilerServices();
  InstallAsmCLines();
}

} // namespace

void ResetCompiler() {
  // The link stops asking a compiler that is gone.
  if (CurrentAssembly() && CurrentAssembly()->linkHost)
    SetLinkHost(nullptr);
  ResetModules();
  SetCompilerShell(nullptr);
  SetMessageOutput(nullptr);
  SetEditorView(nullptr);
  SetLanguageCharacters({});
  // The character classes are rebuilt from the empty language set just installed.
  InitCharClasses();
  SetDirectiveTargets(nullptr, nullptr);
  SetCodeGenerator(&ByteRoadCodeGenerator());
  SetPendingLabelNames(&ByteRoadPendingLabels());
  // The previous Assembly, with any link objects it owned, is destroyed here, after every module
  // has been reset and unhooked.
  CurrentAssembly() = std::make_unique<Assembly>();
  Wire(*CurrentAssembly());
}

void AssembleCompiler(const CompilerBoundaries &boundaries) {
  ResetCompiler();
  // The shell is stored in the Assembly so that moduleIndexService can ask it for LibDirPath.
  CurrentAssembly()->shell = boundaries.shell;
  SetCompilerShell(boundaries.shell);
  SetMessageOutput(boundaries.shell ? &boundaries.shell->Messages() : nullptr);
  SetEditorView(boundaries.editors);
  // The editors read the classes before the first compile stage fills them.
  SetLanguageCharacters(boundaries.characters);
  InitCharClasses();
  TargetLink *board = boundaries.board;
  OutputTarget *codeTarget = boundaries.codeTarget;
  // The shell's settings reach the compile also without a board (a compile
  // to files still reads "Assume Corvid CPU").
  if (boundaries.boardOverLink || boundaries.linkShell) {
    // A link host is made when either flag is set; linkShell may still be null when only
    // boardOverLink asked for one.
    CurrentAssembly()->linkHost = std::make_unique<CompilerLinkHost>(boundaries.linkShell);
    SetLinkHost(CurrentAssembly()->linkHost.get());
  }
  SetDebuggerTableSelectors(boundaries.selectDisassemblerTables, boundaries.selectStepperTables);
  SetInstructionDecoder(boundaries.decodeInstruction);
  SetStartupClock(boundaries.localTime);
  // The shell's code settings are read through the link shell each time they are asked for, not
  // copied now.
  if (LinkHost *settings = boundaries.linkShell)
    SetShellCodeSettings([settings] {
      return ShellCodeSettings{settings->NoBouncers(), settings->IncludeTimeStamp(), settings->ZeroPadBinFile()};
    });
  if (boundaries.boardOverLink) {
    Assembly &assembly = *CurrentAssembly();
    // The link's BIOS memory is made whenever the board is over the link; only the board and code
    // target defer to what the caller passed.
    assembly.linkBiosMemory = std::make_unique<LinkBiosMemory>(boundaries.kernel);
    if (!board)
      board = (assembly.linkBoard = std::make_unique<LinkTargetLink>(boundaries.kernel)).get();
    if (!codeTarget)
      codeTarget = (assembly.linkCodeTarget = std::make_unique<LinkOutputTarget>(boundaries.kernel)).get();
  }
  SetDirectiveTargets(boundaries.directiveShell, board);
  SetOutputTarget(codeTarget);
  // A null generator or label list keeps the byte road's ones that ResetCompiler installed.
  if (boundaries.codeGenerator)
    SetCodeGenerator(boundaries.codeGenerator);
  if (boundaries.pendingLabels)
    SetPendingLabelNames(boundaries.pendingLabels);
}

int LoadBiosSymbolsFromBoard() {
  // This gives 1 both when no Assembly exists and when it made no link BIOS memory, that is, when
  // boardOverLink was false.
  LinkBiosMemory *board = CurrentAssembly() ? CurrentAssembly()->linkBiosMemory.get() : nullptr;
  return board ? LoadBiosSymbolsFromBios(*board) : 1;
}

} // namespace tsw
