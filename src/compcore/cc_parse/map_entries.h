#pragma once

#include <cstdint>
#include <string_view>

// What the parse reports to the map file, which lives above it: the
// compiler's assembly installs the reporter. Until one is installed nothing
// is reported.
namespace tsw {

struct SymbolRecord;

class MapEntryReporter {
public:
  virtual ~MapEntryReporter() = default;
  // A global or static with its storage, under the name the map shows.
  virtual void DataSymbol(std::string_view name, std::string_view file, SymbolRecord &symbol) {
    (void)name, (void)file, (void)symbol;
  }
  // A parameter or auto local at its offset on the function's frame, which
  // is addressed through IX or SP.
  virtual void FrameSymbol(std::string_view name, std::string_view file, SymbolRecord &symbol, int16_t frameOffset,
                           bool ixFrame) {
    (void)name, (void)file, (void)symbol, (void)frameOffset, (void)ixFrame;
  }
  // A compiled function begins: its header stands on `headerLine` of the
  // file being read, and the calls reported next are its own. Its code is
  // entered at the current code address once its declarations have placed
  // what goes before the entry (initialized statics, init sections), and
  // ends at the current code address.
  virtual void FunctionBegins(std::string_view name, uint32_t headerLine) { (void)name, (void)headerLine; }
  virtual void FunctionEntered(std::string_view name) { (void)name; }
  virtual void FunctionEnds(std::string_view name) { (void)name; }
  // The function being compiled calls `callee`.
  virtual void CallsFunction(std::string_view callee) { (void)callee; }
};

// Null puts back the reporter of nothing.
void SetMapEntryReporter(MapEntryReporter *reporter);
MapEntryReporter &MapEntries();

} // namespace tsw
