#pragma once

#include "foundation/addr24.h"

#include <cstdint>
#include <set>
#include <string>

// The records the map file keeps: functions and labels, data symbols and the
// compile's memory areas.
namespace tsw {

// Where a record's text came from; an empty file means none.
struct MapSource {
  std::string file;
  uint32_t line = 0;
};

// One function, assembler global label or macro.
struct MapRecord {
  uint32_t size = 0;
  // Only a compiled function knows its size; a label's is indeterminate.
  bool sized = false;
  std::string name;
  MapSource source;
  ADDR24 start;
  // Names called from this function, in byte-wise order, each once.
  std::set<std::string> calls;
};

// One data symbol row, its numbers already taken from the symbol table.
struct MapSymbol {
  // A parameter or auto local: it has a frame offset, not an address.
  bool onFrame = false;
  ADDR24 address;
  int16_t frameOffset = 0;
  // The frame is addressed through IX rather than SP.
  bool ixFrame = false;
  uint32_t size = 0;
  std::string name;
  MapSource source;
  std::string typeText;
};

struct MapArea {
  ADDR24 start;
  ADDR24 end;
};

struct MapAreas {
  MapArea rootCode;
  MapArea rootData;
  MapArea xmemCode;
};

} // namespace tsw
