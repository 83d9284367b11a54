/*
 * Declares the shell's BuildWindows implementation, bound for its whole life to one cMainWindow
 * held by reference, so that window must outlive it. The public methods are the interface's
 * overrides; Messages and Reload are private helpers that reach and refill the message pane.
 */
#pragma once

#include "gui/compile/build_commands.h"

// The build workers' windows in the shell: the editor frames, the
// please-wait dialog, the message boxes and the message window.
namespace tsw {

class cMainWindow;
class cTextMessage;

class ShellBuildWindows : public BuildWindows {
public:
  explicit ShellBuildWindows(cMainWindow &window) : window_(window) {}

  std::optional<std::string> TakeProgramFrame() override;
  std::optional<std::string> ProgramFile() override;
  void TakeBiosFrame(const std::string &biosPath) override;
  bool EditorModified(const std::string &path) override;
  void RaiseRecentEditor() override;

  bool PleaseWaitOpen() override;
  void OpenPleaseWait(bool withCancel) override;
  void SetPleaseWaitText(const std::string &text) override;
  void ClosePleaseWait() override;
  void ShowBox(unsigned message) override;
  void ShowWarning(const std::string &text) override;
  void Report(const xErr &error) override;
  void Wait(uint32_t milliseconds) override;

  bool MessageWindowOpen() override;
  void ShowMessageWindow() override;
  void FocusMessageWindow() override;
  void ForgetMessageWindow() override;
  void ClearAndHideMessageWindow() override;
  void HideMessageWindow() override;
  void ShowCompileReport(const std::string &text) override;

private:
  cTextMessage *Messages();
  void Reload();

  // Not owned; every editor activation and message-window call goes through it.
  cMainWindow &window_;
};

} // namespace tsw
