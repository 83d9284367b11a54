/*
 * Implements the engine's board link by forwarding each call to the target link's functions of the
 * same name. Requests that bring data back (the run and step requests, the kernel-variable query,
 * the last event) return what the link's shared state holds once the call has finished, not a
 * reply of their own. So each of those results is only as current as the request just made.
 */
#include "debugger/debuglink_adapter.h"

#include "compcore/link/kernelvars.h"
#include "compcore/link/linkhost.h"
#include "compcore/link/linkservices.h"
#include "compcore/link/targetmem.h"
#include "compcore/link/tc/serial.h"
#include "compcore/link/tcs/tcplink.h"

namespace tsw {

bool TargetDebugLink::IsOffline() { return LinkOfflineMode(); }
bool TargetDebugLink::UsesTcp() { return LinkUsesTcp(); }
bool TargetDebugLink::AssumeCorvid() { return Host().AssumeCorvidCpu(); }

void TargetDebugLink::ReadTargetMemory(uint16_t count, ADDR24 address, uint8_t *out) {
  tsw::ReadTargetMemory(count, address, out);
}

void TargetDebugLink::WriteTargetMemory(uint16_t count, ADDR24 address, const uint8_t *bytes) {
  tsw::WriteTargetMemory(count, address, bytes);
}

bool TargetDebugLink::IsSerialPortOpen() { return tsw::IsSerialPortOpen(); }
void TargetDebugLink::CloseSerialPort() { tsw::CloseSerialPort(); }
void TargetDebugLink::OpenSerialPort() { tsw::OpenSerialPort(); }
uint8_t TargetDebugLink::QueryTargetStatus(uint8_t mask) { return tsw::QueryTargetStatus(mask); }

// The board sends its kernel variables once, after the download; the
// connect takes what the link kept of them.
KernelVariables TargetDebugLink::QueryKernelVariablesTcp() { return CurrentKernelVariables; }

// The link starts the program at the compile's code start, which is the
// engine's too.
RegisterFrame TargetDebugLink::RunTargetTcp(uint8_t flag, uint16_t codeStart) {
  (void)codeStart;
  tsw::RunTargetTcp(flag);
  return ProgramRegisterFrame;
}

RegisterFrame TargetDebugLink::StepInstructionTcp(uint8_t stepOver) {
  // The returned frame is whatever ProgramRegisterFrame holds after the step request, returned by
  // value.
  tsw::StepInstructionTcp(stepOver);
  return ProgramRegisterFrame;
}

void TargetDebugLink::StepStatementTcp(uint8_t stepOver) { tsw::StepStatementTcp(stepOver); }
void TargetDebugLink::StopTargetTcp() { tsw::StopTargetTcp(); }

uint8_t TargetDebugLink::SetBreakpointTcp(ADDR24 address, uint8_t opcode) {
  // The link takes the opcode by address, so the local copy of the parameter is passed.
  return tsw::SetBreakpointTcp(address, &opcode);
}

void TargetDebugLink::ClearBreakpointTcp(ADDR24 address, uint8_t savedByte) {
  // As with setting, the saved byte is handed over by the address of the local parameter.
  tsw::ClearBreakpointTcp(address, &savedByte);
}

void TargetDebugLink::SendKeyToTargetTcp(uint8_t key) { tsw::SendKeyToTargetTcp(key); }
uint8_t TargetDebugLink::PollTargetTcp(uint8_t mask) { return tsw::PollTargetTcp(mask); }
// A reference into the link's state, so a later poll can change what the caller sees.
const TargetEvent &TargetDebugLink::LastEvent() { return LastTargetEvent; }
void TargetDebugLink::ReadWatchValuesTcp() { tsw::ReadWatchValuesTcp(); }

void TargetDebugLink::EvaluateWatchTcp(uint16_t fragment, uint8_t *results, uint16_t count) {
  // The fragment address is sent low byte first; for example, 0x1234 goes as {0x34, 0x12}.
  const uint8_t entry[2] = {uint8_t(fragment), uint8_t(fragment >> 8)};
  tsw::EvaluateWatchTcp(entry, results, count);
}

void TargetDebugLink::NotifyWatchWindowOpenTcp() { tsw::NotifyWatchWindowOpenTcp(); }

} // namespace tsw
