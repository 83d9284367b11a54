#pragma once

#include "compcore/cc_rom/map_records.h"

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

// The call graph of the map file: a tree from the start-up function down
// through every call to a function the compile itself placed, recursion cut
// where a name stands again on its own path.
namespace tsw {

using CallGraph = std::map<std::string, const MapRecord *, std::less<>>;

// The tree starts where the program does: in premain when the program has
// global initialisation (premain then goes on to main), else in main itself.
inline constexpr std::string_view kCallGraphRoots[] = {"premain", "main"};

void WriteCallGraph(std::ostream &out, const CallGraph &graph);

} // namespace tsw
