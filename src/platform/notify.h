#pragma once

#include <string>
#include <string_view>
#include <vector>

// Message boxes and status texts go through one seam: the window layer shows
// them, tests record them, and nothing below the window layer ever blocks on
// a modal box of its own.
namespace tsw::plat {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Error, Warning, Information, Question };
enum Answer { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// A numbered message's text may carry a help part for the message window's
// help, after two BEL characters.
inline constexpr std::string_view kHelpSeparator{"\a\a", 2};
// The text before the first help separator: what a box or a status text
// shows of a message.
std::string_view WithoutHelpPart(std::string_view text);

// Whoever shows them, boxes and status texts never show a help part.
class Notifications {
public:
  virtual ~Notifications() = default;
  Answer MessageBox(const std::string &title, const std::string &text, Buttons buttons, Icon icon);
  void StatusText(const std::string &text);

protected:
  virtual Answer ShowBox(const std::string &title, const std::string &text, Buttons buttons, Icon icon) = 0;
  virtual void ShowStatus(const std::string &text) = 0;
};

// Records every call and answers from a script; the default answer is the
// box's first button.
class RecordingNotifier : public Notifications {
public:
  struct Box {
    std::string title, text;
    Buttons buttons;
    Icon icon;
  };

  std::vector<Box> boxes;
  std::vector<std::string> statusTexts;
  std::vector<Answer> answers; // taken front first

protected:
  Answer ShowBox(const std::string &title, const std::string &text, Buttons buttons, Icon icon) override;
  void ShowStatus(const std::string &text) override { statusTexts.push_back(text); }
};

Answer FirstButton(Buttons buttons);

// The notifier in use; nullptr puts back the default, which writes to
// standard error and answers the first button.
void SetNotifier(Notifications *notifier);
Notifications &Notifier();

} // namespace tsw::plat
