/*
 * Fills the assembly, dump, register and stack panes from target memory and the engine's frame.
 * Disassembly works through Engine().listing: a fixed byte buffer, the count of valid bytes in it,
 * and the listing built from them. ShowDisassemblyAt either keeps that listing or reloads the
 * buffer and rebuilds it. The buffer always holds the program's own bytes, with planted traps
 * replaced by the bytes they covered. Over TCP/IP, code that came with the last stop event is used
 * in place of a memory read.
 */
#include "debugger/enginestate.h"

#include "debugger/registerframe.h"
#include "foundation/memorymap.h"

#include <algorithm>
#include <ostream>

namespace tsw {
namespace {

// Holds for addresses from the first listed line up to, but not including, listing.end; an empty
// listing holds none.
bool WithinListing(const Listing &listing, ADDR24 address) {
  return !listing.lineAddresses.empty() && !Addr24Less(address, listing.lineAddresses.front()) &&
         Addr24Less(address, listing.end);
}

// Target bytes as the program has them: planted breakpoints show the bytes
// they replaced.
void ReadProgramBytes(ADDR24 address, uint8_t *buffer, size_t count) {
  Link().ReadTargetMemory(uint16_t(count), address, buffer);
  RestoreOriginalBytes(address, Addr24Add(address, int32_t(count)), buffer);
}

// Caret tracking is off while the pane is cleared and refilled. After it is turned back on, the
// cursor is set to itself again, and the horizontal column is kept throughout.
void Rebuild(ADDR24 address, DebugListingPane &pane, uint16_t column) {
  ListingState &state = Engine().listing;
  pane.SetKeepCaretInView(false);
  pane.Clear();
  state.listing = BuildListing(address, state.code.data(), state.codeBytes);
  for (const AssemblyLine &line : state.listing.lines)
    pane.AppendLine(line.text, line.clockCount);
  pane.SetCursor(MakeTextPosition(0, column));
  pane.SetKeepCaretInView(true);
  pane.SetCursor(pane.Cursor());
}

void LoadCode(ADDR24 address) {
  ListingState &state = Engine().listing;
  // Bytes sent with a TCP/IP stop event take priority. Only as many as the event carried count as
  // valid, and traps in that range are replaced too.
  if (state.eventCode) {
    std::copy(state.eventCode->begin(), state.eventCode->end(), state.code.begin());
    state.codeBytes = state.eventCode->size();
    RestoreOriginalBytes(address, Addr24Add(address, int32_t(state.codeBytes)), state.code.data());
    return;
  }
  ReadProgramBytes(address, state.code.data(), state.code.size());
  state.codeBytes = state.code.size();
}

} // namespace

void ShowDisassemblyAt(ADDR24 address, uint8_t mode, DebugListingPane &pane) {
  ListingState &state = Engine().listing;
  uint16_t column = pane.FirstVisibleColumn();
  bool tcp = Link().UsesTcp();
  // An address inside the current listing keeps it unless a read is forced. Over serial, the bytes
  // from the listing's start are re-read, and a change triggers a reload and rebuild from the
  // requested address. Over TCP/IP the listing is kept as is.
  if (!(mode & kListingForceRead) && WithinListing(state.listing, address)) {
    if (!tcp) {
      ADDR24 first = state.listing.lineAddresses.front();
      std::array<uint8_t, kListingBufferSize> now{};
      ReadProgramBytes(first, now.data(), now.size());
      if (now != state.code) {
        ReadProgramBytes(address, state.code.data(), state.code.size());
        state.codeBytes = state.code.size();
        Rebuild(address, pane, column);
      }
    }
  } else {
    if (tcp)
      LoadCode(address);
    else {
      ReadProgramBytes(address, state.code.data(), state.code.size());
      state.codeBytes = state.code.size();
    }
    Rebuild(address, pane, column);
  }

  // The PC's row is marked as executing. The cursor goes to that row, except in caret-at-address
  // mode, where it goes to the requested address's row. A PC outside the listing gets no mark.
  pane.ClearColorRanges();
  ADDR24 pc = ProgramCounterOf(Engine().frame);
  if (std::optional<size_t> row = ListingRowOf(state.listing, pc)) {
    if (!(mode & kListingCaretAtAddress))
      pane.SetCursor(MakeTextPosition(uint16_t(*row), column));
    pane.MarkExecutionLines(uint16_t(*row), uint16_t(*row + 1));
  }
  if (mode & kListingCaretAtAddress)
    if (std::optional<size_t> row = ListingRowOf(state.listing, address))
      pane.SetCursor(MakeTextPosition(uint16_t(*row), column));
}

void ShowAssemblyAtPc(DebugListingPane &pane) {
  // A forced read always reloads the buffer and rebuilds at the PC.
  ShowDisassemblyAt(ProgramCounterOf(Engine().frame), kListingForceRead, pane);
}

void ShowOpenAssemblyAtPc() {
  if (DebugListingPane *pane = Ui().AssemblyPane())
    ShowAssemblyAtPc(*pane);
}

int ShowAssemblyAtAddress(ADDR24 address) {
  if (DebugListingPane *pane = Ui().ShowAssemblyPane())
    ShowDisassemblyAt(address, kListingForceRead | kListingCaretAtAddress, *pane);
  // Returns 1 whether or not a pane could be shown.
  return 1;
}

int DisassembleAtCursor() {
  auto caret = Ui().ActiveEditorCaret();
  if (!caret)
    return 1;
  const std::string &file = caret->first;
  ADDR24 address = StatementAddressAt(file, caret->second);
  // A logical address of 0 means there is no statement under the caret.
  if (address.logical == 0)
    return 1;
  if (DebugListingPane *pane = Ui().ShowAssemblyPane())
    ShowDisassemblyAt(address, kListingForceRead | kListingCaretAtAddress, *pane);
  std::optional<SourceLocation> where = Products().FindSourceForAddress(address);
  // Source lines and columns are 1-based, with 0 for unknown; the editor position is 0-based.
  if (where && where->line != 0 && where->column != 0)
    Ui().SetEditorCursor(file, MakeTextPosition(uint16_t(where->line - 1), uint16_t(where->column - 1)));
  return 1;
}

// Drops the listing, its bytes and any event code at once.
void ClearListingState() { Engine().listing = ListingState{}; }

const Listing &CurrentListing() { return Engine().listing.listing; }

void FillDumpWindow(const DumpAddressing &at, DebugLinePane *pane, uint32_t length, std::ostream *file) {
  // A file gets the length rounded up to whole blocks: with blocks of N bytes, a length of 2.5N
  // reads three blocks. A pane gets exactly one block.
  uint32_t total = file ? length : kDumpBlockSize;
  DumpAddressing block = at;
  std::array<uint8_t, kDumpBlockSize> bytes{};
  for (uint32_t done = 0; done < total; done += kDumpBlockSize) {
    Link().ReadTargetMemory(kDumpBlockSize, DumpReadAddress(block), bytes.data());
    for (const std::string &line : DumpLines(block, bytes.data(), bytes.size())) {
      if (file)
        *file << line << '\n';
      else if (pane)
        pane->AppendLine(line);
    }
    // Physical and logical addresses advance together; the logical one wraps at 16 bits.
    block.physicalAddress += kDumpBlockSize;
    block.address.logical = uint16_t(block.address.logical + kDumpBlockSize);
  }
}

void WritePcLocationLines(ADDR24 address, DebugLinePane &pane) {
  std::optional<SourceLocation> where = Products().FindSourceForAddress(address);
  // For a file open in an editor, the source line is mapped to the editor's current line number
  // for it.
  if (where && Ui().HasEditor(where->file))
    where->line = Ui().EditorLineOf(where->file, where->line);
  for (const std::string &line : PcLocationLines(address, where))
    pane.AppendLine(line);
}

void FormatRegisterWindow(DebugLinePane &pane, const TargetRegisterFrame &frame) {
  pane.Clear();
  WritePcLocationLines(ProgramCounterOf(frame), pane);
  for (const std::string &line : RegisterLines(frame))
    pane.AppendLine(line);
  pane.CaretHome();
}

void FormatStackWindow(DebugLinePane &pane, const TargetRegisterFrame &frame, size_t words) {
  // Each stack word is two bytes. The stack sent with a stop event is used only when it covers all
  // of them; otherwise memory at SP is read.
  std::vector<uint8_t> bytes(words * 2);
  const auto &eventStack = Engine().eventStack;
  if (eventStack && bytes.size() <= eventStack->size())
    std::copy_n(eventStack->begin(), bytes.size(), bytes.begin());
  else
    Link().ReadTargetMemory(uint16_t(bytes.size()), MakeDataAddr24(frame.sp), bytes.data());
  pane.Clear();
  WritePcLocationLines(ProgramCounterOf(frame), pane);
  for (const std::string &line : StackLines(frame.sp, bytes.data(), words))
    pane.AppendLine(line);
  pane.CaretHome();
}

} // namespace tsw
