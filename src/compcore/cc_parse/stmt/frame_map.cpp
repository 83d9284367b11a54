#include "compcore/cc_parse/stmt/frame_map.h"

#include "compcore/cc_gen/value_record.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_parse/map_entries.h"
#include "compcore/cc_parse/stmt/frame_layout.h"
#include "compcore/cc_parse/stmt/stmt_state.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_storage.h"

#include <string>

namespace tsw {

void ReportLocalSymbolsToMap() {
  const FunctionStatementState &f = StatementState();
  // Through IX the offsets are the frame's own; through SP they are counted
  // from the stack pointer as the body starts, below the locals and the
  // register variables' saved values.
  const bool ixFrame = f.ixFrame;
  const int16_t base = ixFrame ? 0 : int16_t(FrameBase());
  const std::string file = CurrentSourceFileName();
  ForEachSymbolRecord(SymbolTableId::kLocal, [&](const SymbolRecord &entry) {
    // "f(void)" declares no parameter; a pointer to void is one.
    const bool onFrame = entry.kind == kClassAutoLocal && (entry.type != BasicType::kVoid || entry.declarator != 0);
    if (!onFrame && entry.kind != kClassRegister)
      return false;
    SymbolRecord *symbol = LookupSymbol(entry.name, false, SymbolTableId::kLocal);
    if (symbol == nullptr)
      return false;
    const std::string name = f.name + ":" + symbol->name;
    if (onFrame)
      MapEntries().FrameSymbol(name, file, *symbol, int16_t(int16_t(symbol->definition) + base), ixFrame);
    else
      MapEntries().DataSymbol(name, file, *symbol);
    return false;
  });
}

} // namespace tsw
