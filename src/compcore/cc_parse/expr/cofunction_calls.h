#pragma once

#include "compcore/cc_parse/stmt/costate_state.h"
#include "foundation/addr24.h"

#include <cstdint>

// What a call of a cofunction shares with the multitasking statements: they
// own the task buffers, the costates and the waitfordone being compiled and
// keep the calls' context beside their own state; the call compiler reads it
// and records what the waitfordone needs of the calls in its items.
namespace tsw {

CofunctionCallContext &CofunctionCalls();

// Loads the current task buffer's address into HL. Where the buffer lies is
// the multitasking statements' to say; they install the loader.
using CoBufferLoader = void (*)();
void SetCoBufferLoader(CoBufferLoader loader);
void LoadCoBufferAddress();

// An indexed cofunction call's index code is compiled before the call, as
// its own piece: the call jumps to it at "$cofif_%04x_1" and it comes back
// to "$cofif_%04x_2" with the index in L. The postfix level takes a new
// number for each index it compiles (never reused) and leaves it pending;
// the call, compiled after its arguments, takes the newest pending number,
// its own also when an argument held an indexed call of its own.
uint16_t TakeIndexedCallNumber();
// Makes the pending numbers part of every save point: an index compiled in
// code taken back (a constant reader's) leaves none pending.
void RegisterIndexedCallCodeState();

struct ValueRecord;
// The index of a cofunction with instances, right after its name: with
// "[" the index code is laid out of line, jumped over here and reached by
// the call; without it only a single-instance one may be called (2018).
void CompileCofunctionIndex(const ValueRecord &callee);

} // namespace tsw
