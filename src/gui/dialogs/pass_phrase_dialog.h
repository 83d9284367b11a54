#pragma once

#include "gui/dialogs/dialog_control.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QWidget;

// The pass-phrase dialog: the language module's template, run modally and
// centred over the main window, the focus in its edit field; and the
// dialogs that only inform.
namespace tsw {

class LanguageModule;

inline constexpr const char *kPassPhraseTemplate = "DIALOG_TCPPASS";
inline constexpr uint32_t kPassPhraseEditId = 103;
inline constexpr uint32_t kPassPhraseRememberId = 101;

// Not accepted when the module has no such template.
PassPhraseEntry RunPassPhraseDialog(const LanguageModule &module, QWidget *mainWindow);

// A dialog that only informs: the template shown modally until its OK
// button closes it, each of `texts` in the label of its id first; false
// when the module has no such template.
bool RunInformationDialog(const LanguageModule &module, const char *name, QWidget *owner,
                          const std::vector<std::pair<uint32_t, std::string>> &texts = {});

} // namespace tsw
