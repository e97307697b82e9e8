#pragma once

#include "fields/ShownFields.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <variant>

namespace korvane {

// The value a control holds: a text field's text, a list's position (-1 for
// none), or a date field's date and time. Dates are naive clock readings and
// are kept as Qt::UTC so that no time zone or daylight-saving rule applies.
using FieldValue = std::variant<QString, int, QDateTime>;
using FieldValues = std::array<FieldValue, kShownFieldCount>;

// What the controls hold before any file is loaded.
FieldValues InitialFieldValues();

// One field set to a value, already checked (`--set NAME=VALUE`): the shown
// field and the value its control would hold.
struct FieldSetting {
    int field;  // index in kShownFields
    FieldValue value;
};

}  // namespace korvane
