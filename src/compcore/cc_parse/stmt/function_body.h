#pragma once

#include <cstdint>

// Function definitions: the declaration parser hands over after the
// function's declarator, and the parameters, the locals, the prolog, the
// statements and the closing code are compiled here.
namespace tsw {

// A compile starts: the BIOS's or a program's.
void StartFunctionCompiler(bool biosCompile);
// Back to the start of the compiler's life; registers the function state with the
// statement snapshot.
void ResetFunctionCompiler();

} // namespace tsw
