#pragma once

#include <cstdint>
#include <optional>

class QLineEdit;

// The number fields of the dialogs, read the same way in every dialog.
namespace tsw {

// What OK finds in a number field.
struct FieldNumber {
  bool refused = false;         // the range message was shown
  std::optional<int64_t> value; // none for an empty field that may stay empty
};

// The field's value when its whole text is a decimal whole number from `low`
// to `high`. Anything else (other text, a fraction, a number out of range,
// an empty field unless `mayBeEmpty`) shows the range message naming the
// field by `name` and puts the caret in the field.
FieldNumber ReadNumberField(QLineEdit &edit, const char *name, int64_t low, int64_t high, bool mayBeEmpty);

} // namespace tsw
