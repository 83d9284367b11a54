/*
 * Serves the link's host interface for the shell. The setting getters and setters read and write
 * the shell's Settings directly. Numbered messages are turned into text through the resource
 * strings and shown in an error box under the report title. The please-wait calls pass straight to
 * the please-wait service. The pass phrase, the program's output and discovery replies go to
 * optional receivers, and while a receiver is absent its calls do nothing or return none.
 */
#include "gui/shell/link_host.h"

#include "compcore/link/tc/coldload.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "gui/dialogs/dialog_control.h"
#include "gui/dialogs/discovery_dialog.h"
#include "gui/shell/settings.h"
#include "platform/format.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "platform/pleasewait.h"

namespace tsw {
namespace {

// The cold loader maps to its own setting key, and any other loader file is taken as the pilot
// BIOS.
const char *LoaderSettingKey(LoaderFile file) { return file == LoaderFile::ColdLoader ? kColdloaderKey : kPilotBiosKey; }

} // namespace

std::string NumberedText(uint32_t message, const std::string &argument) {
  const char *text = GetResourceString(unsigned(message));
  // With an empty argument the resource text is used as it stands and never goes through the
  // formatter.
  return argument.empty() ? std::string(text) : plat::FormatText(text, argument);
}

bool ShellLinkHost::AssumeCorvidCpu() { return settings_.main.assumeCorvidCpu; }
void ShellLinkHost::SetAssumeCorvidCpu(bool on) { settings_.main.assumeCorvidCpu = on; }
bool ShellLinkHost::NoBouncers() { return settings_.compiler.noBouncers; }
bool ShellLinkHost::IncludeTimeStamp() { return settings_.compiler.includeTimeStamp; }
bool ShellLinkHost::ZeroPadBinFile() { return settings_.compiler.zeroPadBinFile; }
std::string ShellLinkHost::ColdLoaderSetting() { return settings_.locations.coldloader; }
std::string ShellLinkHost::PilotBiosSetting() { return settings_.locations.pilotBios; }

std::optional<std::string> ShellLinkHost::MissingLoaderNote() {
  // An empty result means both loader files, at the paths this host's settings give, can be read.
  const std::optional<LoaderFile> missing = UnreadableLoaderFile(*this);
  if (!missing)
    return std::nullopt;
  // The note names the setting key of the missing file and the file's native path.
  return FormatMessage<kMsgNoLoaderNoBoard>(std::string(LoaderSettingKey(*missing)),
                                            plat::NativePath(LoaderFilePath(*missing, *this)));
}

void ShellLinkHost::ShowMessage(uint32_t message, const std::string &argument) {
  // For this message the argument is the missing file's path. It is matched against the cold
  // loader's path to choose which setting to name, and any other path is taken for the pilot BIOS.
  if (message == kMsgLoaderMissing) {
    // The file, and the setting that names it, to be put right.
    const LoaderFile file =
        argument == LoaderFilePath(LoaderFile::ColdLoader, *this) ? LoaderFile::ColdLoader : LoaderFile::PilotBios;
    const std::string missing = FormatMessage<kMsgLoaderSetting>(
        plat::NativePath(argument), std::string(LoaderSettingKey(file)), std::string(kFileLocationsSection),
        settings_.FilePath());
    const std::string where = GetResourceString(kMsgWhereBoardsAre);
    // The where-boards-are text is added after a blank line only when the resource has one.
    ShowText(where.empty() ? missing : missing + "\n\n" + where);
    return;
  }
  ShowText(NumberedText(message, argument));
}

void ShellLinkHost::ShowText(const std::string &text) {
  plat::Notifier().MessageBox(GetResourceString(kMsgReportTitle), text, plat::Buttons::Ok, plat::Icon::Error);
}

void ShellLinkHost::Pump() { plat::PleaseWait().Pump(); }
// The service's pump depth is narrowed to unsigned for the link.
unsigned ShellLinkHost::PumpDepth() { return unsigned(plat::PleaseWait().PumpDepth()); }
bool ShellLinkHost::WaitDialogOpen() { return plat::PleaseWait().Busy(); }
void ShellLinkHost::OpenWaitDialog(bool withCancel) { plat::PleaseWait().Open(withCancel); }
void ShellLinkHost::SetWaitText(const std::string &text) { plat::PleaseWait().SetText(text); }
void ShellLinkHost::SetWaitMessage(uint32_t message, const std::string &argument) {
  SetWaitText(NumberedText(message, argument));
}
void ShellLinkHost::CloseWaitDialog() { plat::PleaseWait().Close(); }

void ShellLinkHost::WriteStdioBlock(const uint8_t *bytes, unsigned count) {
  if (stdioSink)
    stdioSink(bytes, count);
}

std::optional<std::string> ShellLinkHost::AskPassPhrase() {
  if (!passPhrase)
    return std::nullopt;
  // Ask runs the holder's prompt, and a phrase is returned only if the holder reports having one
  // afterwards.
  passPhrase->Ask();
  if (!passPhrase->HavePassPhrase())
    return std::nullopt;
  return passPhrase->PassPhrase();
}

void ShellLinkHost::ReleasePassPhrase() {
  if (passPhrase)
    passPhrase->Release();
}

void ShellLinkHost::ClearKeepPassPhrase() {
  if (passPhrase)
    passPhrase->Forget();
}

void ShellLinkHost::AddTargetRow(const DiscoveryRow &row) {
  // A reply that arrives while no discovery dialog is open is dropped.
  if (cDiscovery *open = cDiscovery::Open())
    open->AddTargetRow(row);
}

} // namespace tsw
