/*
 * Drives the debug kernel on the target over the serial link: connecting, stopping and
 * synchronising it, handing it a register frame to run, and waiting for it to come back. The
 * kernel's variable addresses are read from its directory in target memory into Engine().vars,
 * which every other function here reads, so ReadKernelDirectory must run first; TargetConnect does
 * this. A run writes the frame into the kernel's save area and clears the done flag; the kernel
 * sets the flag again when it stops, and the frame is read back from the same area. Over TCP/IP
 * the link answers instead, and the serial steps are skipped.
 */
#include "debugger/enginestate.h"

#include "debugger/registerframe.h"
#include "foundation/memorymap.h"
#include "foundation/mstimer.h"
#include "foundation/xerr.h"
#include "platform/ticks.h"

#include <algorithm>
#include <cstring>

namespace tsw {
namespace {

constexpr const char *kModule = "compcore\\tc";
constexpr char kKernelSignature[] = "TesselC";
// Drops the literal's terminating NUL, so only the signature characters are compared.
constexpr size_t kKernelSignatureLength = sizeof kKernelSignature - 1;
constexpr uint8_t kConnectCompileStageLimit = 2;
constexpr uint32_t kKernelSettleMs = 200;
constexpr uint32_t kKernelReturnMs = 1000;
constexpr uint32_t kPollSliceMs = 10;
constexpr uint16_t kMaxStdioBlock = 255;
constexpr uint16_t kStdioTextOffset = 4;

// The target connect keeps the compile stage low while it runs and puts
// it back however it ends.
class CompileStageLowered {
public:
  // Lowers the stage to at most the limit: a kept stage of 5 runs the connect at 2, while a stage
  // of 1 stays 1.
  CompileStageLowered() : kept_(Products().GetCompileStage()) {
    Products().SetCompileStage(std::min(kept_, kConnectCompileStageLimit));
  }
  // Runs on every exit, a thrown error included, so the caller's stage always comes back.
  ~CompileStageLowered() { Products().SetCompileStage(kept_); }

private:
  uint8_t kept_;
};

// Reads through the directory's address, so it is meaningful only after ReadKernelDirectory.
bool KernelIsDone() { return ReadKernelByte(Engine().vars.doneFlag) != 0; }

} // namespace

void TargetConnect() {
  DebugLink &link = Link();
  if (link.IsOffline())
    return;
  // Over TCP/IP the link reports the kernel's variables itself; the port, the stage and the BIOS
  // symbols are left alone.
  if (link.UsesTcp()) {
    Engine().vars = link.QueryKernelVariablesTcp();
    return;
  }
  CompileStageLowered stage;
  Ui().ShowPleaseWait(kMsgConnecting);
  // Reopening drops the BIOS symbols taken from the old connection; they are loaded again at the
  // end.
  if (link.IsSerialPortOpen() && !link.AssumeCorvid()) {
    link.CloseSerialPort();
    Products().ClearBiosSymbols();
  }
  link.OpenSerialPort();
  ReadKernelDirectory();
  // A running kernel is stopped and synchronised before its signature is read.
  if (!KernelIsDone())
    SynchronizeDebugKernel();
  if (CheckKernelSignature() != 0)
    throw xTCErr(kMsgBadKernelSignature, kModule, __LINE__);
  if (Products().LoadBiosSymbolsFromBios() != 0)
    throw xTCErr(kMsgBiosSymbolsFailed, kModule, __LINE__);
}

void ReadKernelDirectory() {
  // Passing the readers lets the directory decoder fetch target words and bytes itself.
  Engine().vars = KernelVariablesFromDirectory({ReadKernelWord, ReadKernelByte});
}

int CheckKernelSignature() {
  uint8_t signature[kKernelSignatureLength] = {};
  Link().ReadTargetMemory(kKernelSignatureLength, MakeDataAddr24(Engine().vars.directory), signature);
  // Returns 0 on a match and 1 otherwise.
  return std::memcmp(signature, kKernelSignature, kKernelSignatureLength) == 0 ? 0 : 1;
}

void SynchronizeDebugKernel() {
  if (Link().IsOffline() || Link().UsesTcp())
    return;
  const KernelVariables &v = Engine().vars;
  RequestKernelStop();
  WriteKernelByte(v.stdioFlag, 0);
  WaitMilliseconds(kKernelSettleMs);
  // The stop request must have taken effect within the settle time, or the connect fails.
  if (!KernelIsDone())
    throw xTCErr(kMsgKernelNoStop, kModule, __LINE__);
  WriteKernelWord(v.savedFlagsWord, 0);
  if (!Link().AssumeCorvid()) {
    try {
      // The kernel is expected to clear the flag within the settle time. With AssumeCorvid it is
      // not written, so it must already be 0.
      WriteKernelByte(v.syncFlag, 1);
    } catch (const xErr &) {
      // The kernel may be busy with the flag; its answer below decides.
    }
  }
  WaitMilliseconds(kKernelSettleMs);
  if (ReadKernelByte(v.syncFlag) != 0)
    throw xTCErr(kMsgKernelNoSync, kModule, __LINE__);
}

void ResumeKernel(const TargetRegisterFrame &frame) {
  const KernelVariables &v = Engine().vars;
  // The kernel must be stopped: it only reads the save area while the done flag is set.
  if (!KernelIsDone())
    throw xInternal(kModule, __LINE__);
  WriteTargetRegisters(frame);
  // Cleared only after the whole frame is in the save area, since clearing it lets the kernel go
  // on.
  WriteKernelByte(v.doneFlag, 0);
}

void WriteTargetRegisters(const TargetRegisterFrame &frame) {
  uint8_t bytes[kRegisterFrameByteCount];
  EncodeRegisterFrame(frame, bytes);
  Link().WriteTargetMemory(kRegisterFrameByteCount, MakeDataAddr24(Engine().vars.registerSaveArea), bytes);
}

void RunTargetAndWait(const TargetRegisterFrame &in, TargetRegisterFrame &out) {
  ResumeKernel(in);
  MsTimer timeout(kKernelReturnMs);
  // The one-second timeout starts on the first pass that finds the kernel still running, not at
  // the resume.
  bool timing = false;
  for (;;) {
    // Drained before the done test, so output written just before the stop still reaches the
    // interface.
    PollTargetStdioSerial();
    if (KernelIsDone())
      break;
    if (!timing) {
      timeout.Start();
      timing = true;
    } else if (timeout.Expired()) {
      throw xTCErr(kMsgKernelNoReturn, kModule, __LINE__);
    }
    Ui().Pump();
    // With 10 ms slices, about 100 passes are made before the timeout.
    plat::Sleep(kPollSliceMs);
  }
  ReadTargetRegisters(out);
}

void ReadTargetRegisters(TargetRegisterFrame &out) {
  // Over TCP/IP the image of the BIOS compile answers for the memory below
  // the program, the kernel's save area too; the board's frame is the one
  // its last stop or reply sent, and every change the host wrote since.
  if (Link().UsesTcp()) {
    out = Engine().frame;
    return;
  }
  uint8_t bytes[kRegisterFrameByteCount];
  Link().ReadTargetMemory(kRegisterFrameByteCount, MakeDataAddr24(Engine().vars.registerSaveArea), bytes);
  out = DecodeRegisterFrame(bytes);
}

void SetKernelRunFlag() { WriteKernelByte(Engine().vars.runRequest, 1); }

void RequestKernelStop() {
  const KernelVariables &v = Engine().vars;
  WriteKernelByte(v.stopRequest, 1);
  WriteKernelByte(v.patchAddress, v.savedPatchByte);
}

void RunKernelHelperForStepVariables() {
  TargetRegisterFrame frame;
  ReadTargetRegisters(frame);
  // The stack pointer comes from the engine's frame. PC and XPC are aimed at the breakpoint-init
  // helper, which returns its two addresses in HL and DE.
  frame.sp = Engine().frame.sp;
  ADDR24 helper = MakeDataAddr24(Products().StartupLabel(kLabelBpInit));
  frame.pc = helper.logical;
  frame.xpc = helper.segment;
  RunTargetAndWait(frame, frame);
  Engine().stepFlagAddress = frame.hl;
  Engine().stepWordAddress = frame.de;
}

void WriteKernelControlWords() {
  // Clears the step word and sets the step flag before asking the kernel to run.
  WriteKernelWord(Engine().stepWordAddress, 0);
  WriteKernelByte(Engine().stepFlagAddress, 1);
  SetKernelRunFlag();
}

void ClearKernelStepFlag() { WriteKernelByte(Engine().stepFlagAddress, 0); }

void PulseKernelFlag(uint8_t value) {
  WriteKernelByte(Engine().vars.pulseVariable, value);
  WaitMilliseconds(kKernelSettleMs);
}

void PollTargetStdioSerial() {
  if (Link().QueryTargetStatus(kStatusStdioWaiting) & kStatusStdioWaiting)
    ReadTargetStdio();
}

void ReadTargetStdio() {
  const KernelVariables &v = Engine().vars;
  // The buffer's first word holds the byte count, capped at 255. A count of 300 reads 255 bytes
  // starting 4 bytes in. A count of 0 reads nothing, but the flag is still cleared and an empty
  // block written.
  uint16_t count = std::min(ReadKernelWord(v.stdioBuffer), kMaxStdioBlock);
  uint8_t text[kMaxStdioBlock] = {};
  if (count)
    Link().ReadTargetMemory(count, MakeDataAddr24(uint16_t(v.stdioBuffer + kStdioTextOffset)), text);
  // Cleared after the copy, so the kernel can refill the buffer.
  WriteKernelByte(v.stdioFlag, 0);
  Ui().WriteStdioBlock(text, count);
}

} // namespace tsw
