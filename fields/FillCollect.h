#pragma once

#include "fields/Conversions.h"
#include "fields/FieldValues.h"
#include "header/HistoryHeader.h"
#include "header/Result.h"

#include <QString>

#include <optional>

namespace korvane {

// Why filling or collecting stopped, and at which shown field.
struct FieldError {
    int field = -1;            // index into kShownFields
    bool badStructure = false; // filling met a period the period list does not have
    QString description;       // for the user: names the field, the value and what is wrong
};

using FieldStatus = Result<Done, FieldError>;

// Converts all shown fields of `header` and replaces `values` with them,
// or, if any field cannot be shown, leaves `values` exactly as it was.
FieldStatus FillFields(const HistoryHeader& header, FieldValues& values);

// Why FillFields would fail on `header`, or nothing: the first shown field
// no control can show. Nothing is converted.
std::optional<FieldError> ShowFault(const HistoryHeader& header);

// Stores the converted `values` in the shown fields of `header`; the opaque
// fields are never touched. A value that is exactly what filling `header`
// shows keeps that field's stored bytes, so an unedited save changes nothing.
// On failure `header` is left as it was.
FieldStatus CollectFields(const FieldValues& values, HistoryHeader& header);

// One shown field as filling gives it, numbers written in `form`, or why no
// control can show it.
Result<FieldValue, FieldError> FillField(const HistoryHeader& header, int index, NumberForm form);

// Collects one value into its shown field by CollectFields' rules, numbers
// read in `form`; on failure `header` is left as it was.
FieldStatus CollectField(const FieldValue& value, int index, HistoryHeader& header, NumberForm form);

// The value's own bytes in its shown field, whatever the field held: a
// change that goes to other headers as it is (--set). Numbers read in
// `form`; on failure `header` is left as it was.
FieldStatus StoreField(const FieldValue& value, int index, HistoryHeader& header, NumberForm form);

// Period list position for a period in minutes; none for minutes not in the
// period table.
std::optional<int> PeriodPosition(int minutes);

// Minutes of a period list position; 0 when the position is none of the list's.
int ReadPeriod(int position);

// The field as the user knows it: its label, or for the one unlabelled list
// its entries.
QString FieldName(const ShownField& field);

// A stored field as a person reads it: the shown text (quoted, without its
// space padding), a list's entry text, a date; a value no control can
// show appears as its stored number.
QString DisplayText(const HistoryHeader& header, int index, NumberForm form = NumberForm::User);

// What a failed load says of a header whose fill failed with badStructure.
inline const QString kBadStructure = QStringLiteral("Некорректная структура файла.");

}  // namespace korvane
