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
// Json: reals in the shortest form that reads back (1e+05). Line: as a
// person reads a line of text, whole reals in plain digits (100000).
enum class ScriptText { Json, Line };
ScriptValue ScriptValueOf(const HistoryHeader& header, int shownIndex, ScriptText form);

// A text as a JSON string, quotes included.
QString JsonString(const QString& text);

// An opaque field's bytes as lowercase hex, by its row in layout::kFields.
QString OpaqueHex(const HistoryHeader& header, int layoutRow);

inline const QString kScriptDateFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");

// `text` read as the value the window's control would hold for the field:
// lists by stored number or entry text (a wrong one lists the entries), dates in either script form, texts
// within the typing limit and the code page, numbers that collect. The
// failure is a description naming the field.
Result<FieldValue> ReadScriptValue(int shownIndex, const QString& text);

}  // namespace korvane
