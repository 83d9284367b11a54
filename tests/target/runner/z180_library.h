#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tsw::target {

// The library file written in C (the stdio of programs on the simulated
// board): only the product's compiler builds it; SDCC's tools have no
// assembly of it to take.
inline bool IsCLibrary(const std::filesystem::path &file) { return file.filename() == "STDIO.LIB"; }

// Every library file (*.LIB) of the Z180 target library directory but the
// C one,
// converted for sdasz80 (asm_convert.h), with stand-ins for the few labels
// a routine reaches outside the library: the program's main and
// _GLOBAL_INIT (premain calls them), the kernel's exit (the failed run-
// time checks end through it) and its STACK_LIMIT (the stack check reads
// it; 0, the stack reaching down to address 0, until a case stores
// another), so that any routine links alone. `problems` gets the lines the
// converter could not read.
std::string Z180LibraryForSimulator(const std::string &libraryDir, std::vector<std::string> *problems = nullptr);

} // namespace tsw::target
