/*
 * Adapts the link layer's free functions and its global target state to the interfaces the
 * compiler calls: the board for the preprocessor (LinkTargetLink), BIOS memory reads
 * (LinkBiosMemory), code output (LinkOutputTarget) and a host (CompilerLinkHost) that exposes
 * compile state back to the link. Board facts come from CurrentTargetInfo, which a serial link
 * refreshes on each query and a TCP/IP link keeps from its connect. The kernel hooks in kernel_
 * are called only when installed, so without them those calls do nothing. The output writes run
 * inside the writing-to-board activity, so their link failures are reported as part of that
 * activity.
 */
#include "compcore/cc_go/link_adapters.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_go/cc_go.h"
#include "compcore/cc_go/cc_go_paths.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_session.h"
#include "compcore/link/tcs/tcplink.h"
#include "foundation/xerr.h"

#include "compcore/link/linkservices.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linkwait.h"
#include "compcore/link/targetinfo.h"
#include "compcore/link/targetmem.h"
#include "compcore/link/tc/idblock.h"
#include "compcore/link/tc/serial.h"

namespace tsw {
namespace {

// The TCP/IP link learns the board at its connect; the serial link is asked
// each time, and what it answers is kept as the board's.
bool AsksSerially() { return !LinkUsesTcp() && !LinkOfflineMode(); }

} // namespace

// Offline there is no board, so this fails and leaves `block` untouched. Otherwise the copy is
// taken from CurrentTargetInfo, but only once its check passes.
bool LinkTargetLink::ReadIdBlock(std::array<uint8_t, kIdBlockSize> &block) {
  // The assignment from CurrentTargetInfo.idBlock below needs both array types to have the same
  // size.
  static_assert(TargetLink::kIdBlockSize == tsw::kIdBlockSize);
  if (LinkOfflineMode())
    return false;
  // TCP/IP checks the CRC of the block read at connect, while serial reads the block now and
  // compares the result code with kIdBlockGood.
  const bool good = LinkUsesTcp() ? IdBlockCrcMatches(CurrentTargetInfo.idBlock) : ReadIdBlockSerial() == kIdBlockGood;
  if (good)
    block = CurrentTargetInfo.idBlock;
  return good;
}

// The method is const yet refreshes the shared CurrentTargetInfo, so a serial answer is also seen
// by later readers of that state.
uint16_t LinkTargetLink::FlashDeviceId() const {
  if (AsksSerially())
    CurrentTargetInfo.flashId = QueryFlashIdSerial();
  return CurrentTargetInfo.flashId;
}

int8_t LinkTargetLink::RamSizeCode() const {
  // The serial answer is narrowed to a signed byte, the type the stored code has.
  if (AsksSerially())
    CurrentTargetInfo.ramSizeCode = int8_t(QueryRamSizeSerial());
  return CurrentTargetInfo.ramSizeCode;
}

uint16_t LinkTargetLink::BoardType() const {
  if (AsksSerially())
    CurrentTargetInfo.boardType = tsw::QueryBoardTypeSerial();
  return CurrentTargetInfo.boardType;
}

// Taken from the link settings, not from anything the board reports.
uint32_t LinkTargetLink::BaudRate() const { return CurrentLinkSettings.baud; }

void LinkTargetLink::WriteTargetMemory(uint16_t count, ADDR24 address, const uint8_t *bytes) {
  tsw::WriteTargetMemory(count, address, bytes);
}

// A compile without a board starts no BIOS on one.
bool LinkTargetLink::StartByteVetoed() const { return LinkOfflineMode(); }

void LinkTargetLink::Delay(uint32_t milliseconds) { tsw::Delay(milliseconds); }

void LinkTargetLink::TargetConnect() {
  if (kernel_.connect)
    kernel_.connect();
}

// Routed through BoardType, so on TCP/IP or offline this returns the stored type and does not ask
// the serial line.
uint16_t LinkTargetLink::QueryBoardTypeSerial() { return BoardType(); }

uint8_t LinkBiosMemory::ReadByte(ADDR24 address) {
  // The byte starts at 0, so a read that leaves it unwritten yields 0.
  uint8_t byte = 0;
  ReadTargetMemory(1, address, &byte);
  return byte;
}

uint16_t LinkBiosMemory::ReadWord(ADDR24 address) {
  uint8_t bytes[2] = {};
  ReadTargetMemory(sizeof bytes, address, bytes);
  // Low byte first: bytes 0x34 then 0x12 give 0x1234.
  return uint16_t(bytes[0] | bytes[1] << 8);
}

void LinkBiosMemory::ReadBlock(ADDR24 address, uint8_t *out, size_t count) {
  // The count is narrowed to the 32-bit width the link read takes.
  ReadTargetMemory(uint32_t(count), address, out);
}

// The exact complement of AsksSerially: true for TCP/IP or offline.
bool LinkBiosMemory::AltLinkMode() { return LinkUsesTcp() || LinkOfflineMode(); }
uint16_t LinkBiosMemory::ComAttnValue() { return LinkComAttnValue(); }

void LinkBiosMemory::PulseKernelFlag(int value) {
  if (kernel_.pulseFlag)
    kernel_.pulseFlag(uint8_t(value));
}

bool LinkBiosMemory::IsCorvidTarget() { return CurrentCpu() == tsw::TargetCpu::Corvid; }

uint16_t LinkBiosMemory::CompilerSymTab() {
  const SymbolRecord *entry = LookupSymbol("symTab", false, SymbolTableId::kGlobal);
  // Gives 0 when the global "symTab" is not defined; otherwise its address converted to a logical
  // one.
  return entry ? Addr24Logical(Addr24FromLong(entry->address)) : 0;
}

// A failed transfer leaves the caller's buffer unread: it is told so, and
// the link has already reported the failure.
bool LinkOutputTarget::ReadTargetMemory(uint32_t count, ADDR24 address, uint8_t *buffer) {
  // Only an offline serial link refuses without trying; offline TCP/IP still attempts the read.
  if (LinkOfflineMode() && !LinkUsesTcp())
    return false;
  // Only xTCErr becomes false; any other exception passes to the caller.
  try {
    tsw::ReadTargetMemory(count, address, buffer);
  } catch (const xTCErr &) {
    return false;
  }
  return true;
}

// A link failure while the compile writes its code is reported as one of
// that writing, whatever the compile around it.
void LinkOutputTarget::WriteTargetMemory(uint32_t count, ADDR24 address, const uint8_t *bytes) {
  AsActivity(kActivityWritingToBoard, [&] { tsw::WriteTargetMemory(count, address, bytes); });
}

void LinkOutputTarget::WriteTargetBlock(uint32_t count, ADDR24 address, const uint8_t *bytes) {
  AsActivity(kActivityWritingToBoard, [&] { tsw::WriteTargetBlock(count, address, bytes); });
}

void LinkOutputTarget::WriteProgramBytesTcp(uint16_t count, ADDR24 address, const uint8_t *bytes) {
  AsActivity(kActivityWritingToBoard, [&] { tsw::WriteProgramBytesTcp(count, address, bytes); });
}

bool LinkOutputTarget::FullDuplex() { return GetFullDuplexSetting() != 0; }
bool LinkOutputTarget::UseTcp() { return LinkUsesTcp(); }

void LinkOutputTarget::PulseKernelFlag(uint16_t which) {
  if (kernel_.pulseFlag)
    kernel_.pulseFlag(uint8_t(which));
}

void LinkOutputTarget::SynchronizeDebugKernel() {
  if (kernel_.synchronize)
    kernel_.synchronize();
}

const char *CompilerLinkHost::IsMacroDefined(const char *name) { return tsw::IsMacroDefined(name); }
void CompilerLinkHost::ResetTargetCompileFlags() { tsw::ResetTargetCompileFlags(); }

std::string CompilerLinkHost::MakeFilePath(const std::string &path, const char *extension) {
  std::string_view ext = extension;
  // A leading dot is dropped, so ".map" and "map" name the same replacement extension.
  if (ext.starts_with('.'))
    ext.remove_prefix(1);
  return tsw::MakeFilePath(path, std::string_view(), ext, kPathReplaceExtension);
}

// The link's errors are recorded in the diagnostic list at the line being
// compiled.
void CompilerLinkHost::CompileError(const LinkCompileError &error) {
  RaiseError(CurrentSourceLine(), CurrentSourceColumn(), DiagnosticText(error.Text()));
}

void CompilerLinkHost::EnableMessageOutput() { tsw::EnableMessageOutput(); }
bool CompilerLinkHost::BiosCodeFlag() { return IsBiosCode(); }
// The BIOS compile is the one whose low memory the image buffer keeps.
bool CompilerLinkHost::BiosImageMode() { return BiosCompileFlag(); }
// Writes through the reference BiosCompileFlag returns, so BiosImageMode sees the change at once.
void CompilerLinkHost::SetBiosImageMode(bool on) { BiosCompileFlag() = on; }
bool CompilerLinkHost::OfflineCompile() { return DirectiveShellInUse().CompileWithoutBoard(); }
bool CompilerLinkHost::IncludeBios() { return Output().includeBios; }
uint16_t CompilerLinkHost::ProgramCodeStart() { return CompiledCodeStart(); }
bool CompilerLinkHost::IsProgramLoaded() { return DirectiveShellInUse().IsProgramLoaded(); }

} // namespace tsw
