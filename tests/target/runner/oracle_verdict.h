#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/program_check.h"
#include "runner/results.h"

namespace tsw::target {

// Whose fault the results of a program's builds show. A result is our
// fault only where both outside compilers give one value and ours
// another; where one of them is alone against us (the other did not build
// or run it, or gives a third value) nothing is decided.
struct Verdict {
  bool ours = false;
  bool sdccs = false;
  bool cc65s = false;
  bool undecided = false;
  std::vector<std::string> findings; // one line for each element not all agree on

  bool Agreed() const { return !ours && !sdccs && !cc65s && !undecided; }
};

// Judges our Z180 build's results element by element against SDCC's and
// cc65's, either missing where that compiler did not build or run the
// program (cc65 is asked only where SDCC fails or disagrees).
Verdict JudgeResults(const std::vector<ResultVariable> &results, const ResultBytes &ours,
                     const std::optional<ResultBytes> &sdcc, const std::optional<ResultBytes> &cc65);

// The elements where our build for the Corvid gives other values than our
// build for the Z180, which runs the same program: ours, whatever the
// outside compilers say.
std::vector<std::string> CompareProcessors(const std::vector<ResultVariable> &results, const ResultBytes &z180,
                                           const ResultBytes &corvid);

} // namespace tsw::target
