#pragma once

#include "compcore/cc_in/cc_directive_targets.h"
#include "compcore/cc_in/cc_in.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The compile loop: top-level items one after another until the input ends,
// the loop's own directives, the library interleave and the predefined
// target macros.
namespace tsw {

// What the target macros are made of.
struct TargetMacroSettings {
  std::vector<std::string> projectMacros; // name, value, name, value...
  bool withoutBoard = false;
  // Board description of a compile without a board.
  uint16_t boardType = 0;
  int32_t crystalSpeed = 0;
  int32_t ramSize = 0;
  int32_t flashSize = 0;
  bool biosFirst = false; // keeps the previous identification block values
  int memoryMode = 0;     // 0 flash, 1 RAM, 2 mixed
  bool restrictWatchCode = false;
};

struct FlashGeometry {
  uint16_t sectorBytes;
  uint8_t flashPages; // 4096-byte pages
};
FlashGeometry LookupFlashDevice(uint16_t deviceId);

// What the IDE chose for this compile, as the target macros are made of it.
TargetMacroSettings TargetMacroSettingsOf(DirectiveShell &shell);
void DefineUserMacros(const std::vector<std::string> &pairs);
// The macros of the board; `link` may be null in a compile without a board.
void DefineBoardMacros(const TargetMacroSettings &settings, TargetLink *link);

// Between top-level items: switches to the library modules that define
// waiting names, and back to the program at the cursor.
void InterleaveLibraryModules(bool force);
// "#ximport" "file" name: the file's size and bytes go into extended-memory
// code, and the macro `name` gets their physical address.
void ImportBinaryFile();
constexpr size_t kMaxImportName = 512;
constexpr size_t kInterleaveThreshold = 64;

// Declarations and function definitions go to the declaration parser.
void CompileTopLevel(bool biosCodeMode, const TargetMacroSettings &settings, TargetLink *link);
void ResetCompileLoopModule();

} // namespace tsw
