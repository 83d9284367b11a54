/*
 * Sends every message box and status text through one replaceable notifier, cutting the help part
 * off each text before the virtual show call sees it; until SetNotifier installs another, boxes go
 * to standard error with the first button as the answer, and status texts are dropped.
 */
#include "platform/notify.h"

#include <cstdio>

namespace tsw::plat {
namespace {

class StderrNotifier : public Notifications {
protected:
  Answer ShowBox(const std::string &title, const std::string &text, Buttons buttons, Icon) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return FirstButton(buttons);
  }
  void ShowStatus(const std::string &) override {}
};

StderrNotifier stderrNotifier;
Notifications *current = &stderrNotifier;

} // namespace

// With no separator, find gives npos and substr keeps the whole text.
std::string_view WithoutHelpPart(std::string_view text) { return text.substr(0, text.find(kHelpSeparator)); }

Answer Notifications::MessageBox(const std::string &title, const std::string &text, Buttons buttons, Icon icon) {
  return ShowBox(std::string(WithoutHelpPart(title)), std::string(WithoutHelpPart(text)), buttons, icon);
}

void Notifications::StatusText(const std::string &text) { ShowStatus(std::string(WithoutHelpPart(text))); }

Answer FirstButton(Buttons buttons) {
  switch (buttons) {
  case Buttons::YesNo:
  case Buttons::YesNoCancel:
    return IDYES;
  case Buttons::RetryCancel:
    return IDRETRY;
  case Buttons::Ok:
  case Buttons::OkCancel:
    // Ok and OkCancel fall through to IDOK.
    break;
  }
  return IDOK;
}

Answer RecordingNotifier::ShowBox(const std::string &title, const std::string &text, Buttons buttons, Icon icon) {
  boxes.push_back({title, text, buttons, icon});
  // Once the script of answers runs out, each box answers its first button; otherwise the oldest
  // scripted answer is used and removed.
  if (answers.empty())
    return FirstButton(buttons);
  Answer answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

void SetNotifier(Notifications *notifier) { current = notifier ? notifier : &stderrNotifier; }
Notifications &Notifier() { return *current; }

} // namespace tsw::plat
