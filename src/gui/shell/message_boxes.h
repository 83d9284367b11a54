#pragma once

#include "platform/notify.h"

// Message boxes as the user sees them: modal boxes over the active window.
namespace tsw {

class QtNotifier : public plat::Notifications {
protected:
  plat::Answer ShowBox(const std::string &title, const std::string &text, plat::Buttons buttons,
                       plat::Icon icon) override;
  void ShowStatus(const std::string &text) override;
};

} // namespace tsw
