/*
 * Builds the table of the debug kernel's variable addresses in one of two ways: by reading the
 * kernel's directory through caller-supplied word and byte readers, or by unpacking the 36-byte
 * message the board sends. A third function packs a table into that message.
 * CurrentKernelVariables holds the table in use.
 */
#include "compcore/link/kernelvars.h"

namespace tsw {

KernelVariables CurrentKernelVariables;

namespace {

// The message's slots, in the order the board sends them.
enum Slot : unsigned {
  // Byte offsets into the message, two bytes per word. The startup value and saved patch byte are
  // single bytes at 22 and 23, and bytes 18–19 and 32–35 belong to no slot.
  kRunRequest = 0,
  kDoneFlag = 2,
  kSaveArea = 4,
  kStdioBuffer = 6,
  kSavedFlags = 8,
  kStdioFlag = 10,
  kWatchWork1 = 12,
  kWatchValue = 14,
  kWatchWork2 = 16,
  kPatchAddress = 20,
  kStartupValue = 22,
  kSavedPatchByte = 23,
  kStdinByte = 24,
  kStopRequest = 26,
  kSyncFlag = 28,
  kPulseVariable = 30,
};

// Offsets in the kernel's directory and in its variable table.
enum : uint16_t {
  // Offsets from the directory address D.
  kDirPatchAddress = 31,
  kDirStartupValue = 33,
  kDirSavedPatchByte = 34,
};
enum : uint16_t {
  // Offsets from the variable table address E. The entries read as words hold pointers, and the
  // rest become the address E plus the offset.
  kTabStdioBuffer = 0,
  kTabSaveArea = 2,
  kTabStdioFlag = 4,
  kTabDoneFlag = 5,
  kTabWatchWork1 = 7,
  kTabWatchValue = 9,
  kTabWatchWork2 = 11,
  kTabInputRequest = 13,
  kTabStdinByte = 14,
  kTabStopRequest = 15,
  kTabSyncFlag = 16,
  kTabPulseVariable = 17,
};

// Little-endian, low byte first: bytes 0x34, 0x12 read as 0x1234.
uint16_t WordAt(const uint8_t *m, unsigned at) { return uint16_t(m[at] | m[at + 1] << 8); }
void PutWord(uint8_t *m, unsigned at, uint16_t v) {
  m[at] = uint8_t(v);
  m[at + 1] = uint8_t(v >> 8);
}

} // namespace

KernelVariables KernelVariablesFromDirectory(const KernelMemoryReader &memory) {
  KernelVariables v;
  v.directory = memory.word(kKernelDirectoryPointer);
  const uint16_t d = v.directory;
  // E is the word at D+41. The uint16_t casts make each sum wrap within the 16-bit address space.
  const uint16_t e = memory.word(uint16_t(d + kDirKernelTable));
  v.stdioBuffer = memory.word(uint16_t(e + kTabStdioBuffer));
  v.registerSaveArea = memory.word(uint16_t(e + kTabSaveArea));
  v.stdioFlag = uint16_t(e + kTabStdioFlag);
  v.doneFlag = uint16_t(e + kTabDoneFlag);
  v.watchWork1 = uint16_t(e + kTabWatchWork1);
  v.watchValue = memory.word(uint16_t(e + kTabWatchValue));
  v.watchWork2 = uint16_t(e + kTabWatchWork2);
  v.inputRequestFlag = uint16_t(e + kTabInputRequest);
  v.stdinByte = uint16_t(e + kTabStdinByte);
  v.stopRequest = uint16_t(e + kTabStopRequest);
  v.syncFlag = uint16_t(e + kTabSyncFlag);
  v.pulseVariable = uint16_t(e + kTabPulseVariable);
  v.patchAddress = memory.word(uint16_t(d + kDirPatchAddress));
  v.startupValue = memory.byte(uint16_t(d + kDirStartupValue));
  v.savedPatchByte = memory.byte(uint16_t(d + kDirSavedPatchByte));
  // Both lie inside the register save area, so they depend on its address, read earlier at E+2.
  v.savedFlagsWord = uint16_t(v.registerSaveArea + kSaveAreaFlagsOffset);
  v.runRequest = uint16_t(v.registerSaveArea + kSaveAreaRunRequestOffset);
  return v;
}

KernelVariables KernelVariablesFromMessage(const uint8_t (&m)[kKernelVariableMessageSize]) {
  KernelVariables v;
  // The directory is not in the message and stays 0.
  v.runRequest = WordAt(m, kRunRequest);
  v.doneFlag = WordAt(m, kDoneFlag);
  v.registerSaveArea = WordAt(m, kSaveArea);
  v.stdioBuffer = WordAt(m, kStdioBuffer);
  v.savedFlagsWord = WordAt(m, kSavedFlags);
  v.stdioFlag = WordAt(m, kStdioFlag);
  v.watchWork1 = WordAt(m, kWatchWork1);
  v.watchValue = WordAt(m, kWatchValue);
  v.watchWork2 = WordAt(m, kWatchWork2);
  v.patchAddress = WordAt(m, kPatchAddress);
  v.startupValue = m[kStartupValue];
  v.savedPatchByte = m[kSavedPatchByte];
  v.stdinByte = WordAt(m, kStdinByte);
  // The message has no slot for the input-request flag, so it is derived as the byte before stdin:
  // stdin at 0x8010 gives 0x800F.
  v.inputRequestFlag = uint16_t(v.stdinByte - 1);
  v.stopRequest = WordAt(m, kStopRequest);
  v.syncFlag = WordAt(m, kSyncFlag);
  v.pulseVariable = WordAt(m, kPulseVariable);
  return v;
}

void KernelVariablesToMessage(const KernelVariables &v, uint8_t (&m)[kKernelVariableMessageSize]) {
  // Zeroing first leaves the bytes no slot covers at 0.
  for (uint8_t &b : m)
    b = 0;
  PutWord(m, kRunRequest, v.runRequest);
  PutWord(m, kDoneFlag, v.doneFlag);
  PutWord(m, kSaveArea, v.registerSaveArea);
  PutWord(m, kStdioBuffer, v.stdioBuffer);
  PutWord(m, kSavedFlags, v.savedFlagsWord);
  PutWord(m, kStdioFlag, v.stdioFlag);
  PutWord(m, kWatchWork1, v.watchWork1);
  PutWord(m, kWatchValue, v.watchValue);
  PutWord(m, kWatchWork2, v.watchWork2);
  PutWord(m, kPatchAddress, v.patchAddress);
  m[kStartupValue] = v.startupValue;
  m[kSavedPatchByte] = v.savedPatchByte;
  PutWord(m, kStdinByte, v.stdinByte);
  PutWord(m, kStopRequest, v.stopRequest);
  PutWord(m, kSyncFlag, v.syncFlag);
  PutWord(m, kPulseVariable, v.pulseVariable);
}

} // namespace tsw
