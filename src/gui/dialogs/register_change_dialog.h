#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "debugger/insnenv.h"

class QDialog;
class QLineEdit;
class QWidget;

// The register change dialog: a new value for one register of the stopped
// program, typed in hexadecimal and written into the debug kernel's
// register save area, from where the program resumes.
namespace tsw {

class LanguageModule;

inline constexpr const char *kRegChangeTemplate = "DIALOG_CHANGEREG";
inline constexpr uint32_t kRegValueId = 109;
inline constexpr int kRegValueMaxLength = 80;
// OK reads no more of the typed text than this.
inline constexpr size_t kRegValueReadLength = 10;

// The name as the dialog shows it: the register pane names an alternate
// register in lower case ("de"), the dialog as "DE'".
std::string DialogRegisterName(const std::string &paneName);

// Hexadecimal digits after leading blanks; none for anything else, an
// empty text too.
std::optional<uint64_t> ParseRegisterValue(const std::string &text);

// Puts `value` into the register `name` (as the dialog shows it) of
// `frame`: A is the high byte of AF, its flags kept. 0 once it is in;
// otherwise the message that refuses it, the frame unchanged.
unsigned SetRegisterValue(TargetRegisterFrame &frame, const std::string &name, uint64_t value);

// How the dialog reaches the board; the caller reports what fails there.
struct RegisterAccess {
  // The frame the kernel holds now; none when the board could not be read.
  std::function<std::optional<TargetRegisterFrame>()> read;
  // Writes the frame back and shows it; false when the board failed.
  std::function<bool(const TargetRegisterFrame &)> write;
};

class cDlgRegChange {
public:
  // `name` as the register pane gives it; the template comes from `module`.
  cDlgRegChange(const LanguageModule &module, QWidget *mainWindow, const std::string &name);
  ~cDlgRegChange();
  const std::string &RegisterName() const { return name_; }
  // Runs modally. A value that is refused leaves the dialog open for
  // another; true once a frame was written.
  bool Execute(const RegisterAccess &access);

private:
  void Refuse(unsigned message);
  void Ok(const RegisterAccess &access, bool &written);

  std::string name_;
  std::unique_ptr<QWidget> made_;
  QDialog *dialog_ = nullptr;
  QLineEdit *value_ = nullptr;
};

} // namespace tsw
