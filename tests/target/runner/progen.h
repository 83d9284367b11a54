#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tsw::target {

// Random whole programs that mean the same under the dialect and under C:
// functions with locals of every type (assigned, never initialised),
// arrays, structures, unions and arrays of structures as locals and
// globals, pointers to them, calls with several parameters, recursion,
// loops, switch, compound assignment of every operator on every width,
// conversions and floats. Their values are not worked out here: two
// compilers' builds are compared on the simulator, result by result.
//
// Nothing C leaves undefined is written: signed operands are narrowed
// before an operation that could overflow, divisors are kept off 0 and -1,
// shift counts are masked, indexes are reduced to their array. The dialect
// keeps char arithmetic in char: a char meets arithmetic only cast to a
// wider type, or in a compound assignment to a char, whose stored result
// is the same either way. Float values stay exact in single
// precision (multiples of 1/16 below 2^16 when stored), so that rounding
// never decides a result.
struct ProgramLimits {
  int functions = 5;                // besides main
  int statements = 6;               // per block
  int blockDepth = 2;               // nested loops, ifs and switches
  int expressionDepth = 2;          // operator levels above the leaves
  int frameBytes = 600;             // the most a function's locals take
  int recursionDepth = 4;           // the deepest a recursive call goes
  bool oddStructureSizes = true;    // elements of sizes other than powers of two
  bool wideCompoundOperands = true; // long and float targets take compound
                                    // assignments of whole expressions
  int floatPercent = 70;            // the share of programs with floats; the
                                    // others are for cc65 to judge too
};

// A program as nested units: a unit is a line (a declaration, a
// statement) or a line opening a block of units and a line closing it. The
// reducer drops units and flattens blocks; the result variables (r_...)
// are kept; a flattened loop keeps its counter's start.
struct ProgramUnit {
  std::string head;
  std::vector<ProgramUnit> body;
  std::string tail;  // the line closing the block, if any
  // The statement of the head that the block's body relies on, a loop
  // counter's start: flattening the block keeps it before the body, for
  // good.
  std::string setUp;
  bool keep = false; // never dropped by the reducer
};

struct GeneratedProgram {
  std::vector<ProgramUnit> units;
};

GeneratedProgram GenerateProgram(uint64_t seed, const ProgramLimits &limits = {});

std::string RenderProgram(const GeneratedProgram &program);

// What kind of disagreement a comparison's problems show ("values",
// "our run", "SDCC run", or "our build, " or "SDCC build, " and the first
// error), empty for none: a reduced program must keep the kind it started
// with.
std::string DisagreementKind(const std::vector<std::string> &problems);

// Whether a disagreement of that kind is SDCC failing inside itself (its
// code generator stopping, or its assembler refusing what the code
// generator wrote): no fault of ours, and nothing a reduction would learn
// from.
bool IsOracleInternalError(const std::string &kind);

// The smallest program found by dropping units and flattening blocks one
// at a time while `stillFails` holds, until no single step keeps it
// failing.
GeneratedProgram ReduceProgram(const GeneratedProgram &program,
                               const std::function<bool(const GeneratedProgram &)> &stillFails);

} // namespace tsw::target
