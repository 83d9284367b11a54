#pragma once

#include <cstdint>

// The frame of the function being compiled: the locals below the frame
// base, then what the call and the entry left on the stack, then the
// parameters.
namespace tsw {

// A call of a Typed function pushes behind each argument its descriptor
// (declarator word, then a word of size and type code), all above two zero
// words that end the list.
inline constexpr uint16_t kArgumentDescriptorBytes = 6;
inline constexpr uint16_t kDescriptorListEndBytes = 4;

// Bytes between the frame base and the first parameter.
uint16_t FrameOverhead();
// Whether the function being compiled declares a parameter ("f(void)"
// declares none).
bool HasParameters();
// Gives each parameter its offset above the frame base, in the order they
// were entered (an old-style definition's in its list's order), and each
// register variable its static place.
void AssignLocalOffsets();
// Bytes between the stack pointer and the frame base once the prolog has
// run: the locals, and below them the saved register variables.
uint16_t FrameBase();
// The code that follows runs on the function's frame: nothing is pushed
// yet, and its variables lie FrameBase() above the stack.
void BeginFrameCode();

} // namespace tsw
