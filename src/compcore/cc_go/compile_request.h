#pragma once

#include "compcore/cc_go/cc_go.h"

#include <cstdint>

// The shell's compile request: refused without a usable library directory
// file, the BIOS compiled first when the program needs it, then the program.
namespace tsw {

// Compiles the shell's file, to files (`mode` 1) or to the board (0); the
// diagnostic list's status bits, kCompileFailedBit among them when the BIOS
// or the program failed.
uint16_t CompileFile(uint16_t mode);

} // namespace tsw
