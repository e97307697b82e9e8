#pragma once

#include "fields/FieldValues.h"
#include "header/HistoryHeader.h"
#include "header/Result.h"

#include <QString>

// Header fields as `korvane --show` prints them and `korvane --set` reads
// them: under the record's field names, numbers in the C form whatever the
// user's locale, dates as 2005-12-20T00:00:00; otherwise by the window's
// own conversions (FillField, CollectField).

namespace korvane {

// One shown field of a header, written for a script.
struct ScriptValue {
    QString text;     // the value: C-form number, text, date, or a stored number
    bool number;      // a JSON number; otherwise a JSON string
    QString entry;    // for a list, the entry the window shows; empty for none
    QString note;     // why the window could not show the stored value; empty when it can
};
ScriptValue ScriptValueOf(const HistoryHeader& header, int shownIndex);

// An opaque field's bytes as lowercase hex, by its row in layout::kFields.
QString OpaqueHex(const HistoryHeader& header, int layoutRow);

inline const QString kScriptDateFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");

// A field named on a command line, case-insensitively: its index in
// kShownFields, or why it cannot be set.
struct FieldNameError {
    enum Kind { Unknown, Opaque } kind;
    QString description;
};
Result<int, FieldNameError> ScriptFieldIndex(const QString& name);

// `text` read as the value the window's control would hold for the field:
// lists by stored number or entry text, dates in either script form, texts
// within the typing limit and the code page, numbers that collect. The
// failure is a description naming the field.
Result<FieldValue> ReadScriptValue(int shownIndex, const QString& text);

}  // namespace korvane
