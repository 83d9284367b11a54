#pragma once

#include "foundation/addr24.h"

#include <string>
#include <string_view>

// Where the compile's parts report to the map file: the #define handler,
// the assembler's global labels and the parse's functions, calls and data
// report through hooks installed here, and the compile pass opens the map
// before the program text and writes it after a successful compile.
namespace tsw {

// Each compiler assembly: the map emptied and its reporters installed.
void InstallMapReports();

// A program compile is set up: the map beside `programPath` opened.
void BeginMapFile(const std::string &programPath);
// The compile succeeded: the memory layout taken from the code and data
// caches, the last entry closed at the code's end, and the map written.
// The root variables count from `rootVariablesPlacedFrom` when a program
// compile placed them outside the origin its BIOS declared.
void FinishMapFile(ADDR24 rootVariablesPlacedFrom);

} // namespace tsw
