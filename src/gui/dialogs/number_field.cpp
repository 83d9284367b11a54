/*
 * Reads a dialog's number field on OK: a blank field that may stay empty gives no value, a whole
 * number in range gives it, and anything else warns and selects the field for retyping.
 */
#include "gui/dialogs/number_field.h"

#include <QLineEdit>

#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "platform/notify.h"
#include "platform/number_text.h"

namespace tsw {

FieldNumber ReadNumberField(QLineEdit &edit, const char *name, int64_t low, int64_t high, bool mayBeEmpty) {
  const std::string text = edit.text().toStdString();
  // Blank means whitespace only; a field that may not be empty goes on to the parse.
  if (mayBeEmpty && edit.text().trimmed().isEmpty())
    return {};
  if (std::optional<int64_t> value = plat::ParseWholeNumber(text, low, high))
    return {false, value};
  plat::Notifier().MessageBox(GetResourceString(kMsgMessageTitle),
                              FormatMessage<kMsgOptionOutOfRange>(name, int(low), int(high)), plat::Buttons::Ok,
                              plat::Icon::Warning);
  edit.setFocus();
  edit.selectAll();
  return {true, std::nullopt};
}

} // namespace tsw
