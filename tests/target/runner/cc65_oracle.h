#pragma once

#include <string>
#include <vector>

#include "runner/program_check.h"
#include "runner/results.h"

namespace tsw::target {

// The second outside compiler: cc65 for its 6502 simulator (cl65 -t
// sim6502), run on sim65. Its int is 16 bits, its long 32, its plain char
// unsigned and its structures unpadded, as in the dialect, so a program's
// result bytes compare with ours as they stand; it has no float.
struct Cc65Run {
  bool ok = false;
  bool kept = false; // the build was taken from the cache, made by an earlier run
  std::string log;   // the build's messages, or how the run failed
  ResultBytes values;
  std::string printed; // the program's own text
};

// Whether cc65 can judge a program: one without a float, and without a
// variable argument list of its own, which the program reads past its last
// named parameter, as the dialect's library does: cc65 pushes the
// arguments from the left, so they lie below it.
bool Cc65CanJudge(const std::string &programText);

// The program with a start of its own around it: the program's main is
// called, then after a line "tsw-results" that ends what the program
// printed, every result's bytes are printed in hex, one result a line
// ("r_name 0a00").
std::string Cc65ResultHarness(const std::string &programText, const std::vector<ResultVariable> &results);

// Builds the program with cc65 in `workDir` (kept in the outside compilers'
// cache, as SDCC's builds are), runs it on sim65 and reads its results.
Cc65Run RunWithCc65(const std::string &source, const std::vector<ResultVariable> &results, const std::string &workDir);

// Builds and runs a program of the table with cc65 in `workDir` and holds
// its results to the stated values (cc65's own where it is known to
// deviate); the problems found.
std::vector<std::string> CheckProgramWithCc65(const std::string &source, const std::string &workDir);

} // namespace tsw::target
