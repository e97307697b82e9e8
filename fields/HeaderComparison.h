#pragma once

#include "fields/Conversions.h"
#include "fields/FieldValues.h"
#include "fields/FillCollect.h"
#include "header/HistoryHeader.h"
#include "header/Result.h"

#include <QString>

#include <vector>

namespace korvane {

// One shown field whose stored bytes differ between two headers.
struct FieldDifference {
    int field = -1;  // index into kShownFields
    // Each side's value as the window shows it (DisplayText); two reals that
    // show alike are written to 17 significant digits, so that they read apart.
    QString ours;
    QString theirs;
    // Why a side's value cannot be shown (or, for the window's own values,
    // stored), without the field's name: «7 — нет такого периода». Empty
    // when it can; `ours`/`theirs` is then the stored number or the text typed.
    QString oursReason;
    QString theirsReason;
    // The bytes differ but both values read the same even to 17 digits: a
    // text's bytes after its end, say.
    bool sameText = false;
};

struct HeaderComparison {
    std::vector<FieldDifference> fields;  // in header order
    std::vector<int> opaqueRows;          // rows in layout::kFields of opaque fields whose bytes differ
    bool Same() const { return fields.empty() && opaqueRows.empty(); }
};

// Every difference between two headers' bytes, by field; numbers written in `form`.
HeaderComparison CompareHeaders(const HistoryHeader& ours, const HistoryHeader& theirs,
                                NumberForm form = NumberForm::User);

// The window against another header: the window's side is `values` (its
// controls, edited or not) over `header` (its last load or save), each
// field as a save would store it. A value that would not store differs,
// shown as typed, with the reason in `oursReason`.
HeaderComparison CompareWithValues(const HistoryHeader& header, const FieldValues& values,
                                   const HistoryHeader& theirs);

// What a control of field `index` holds to store exactly `theirs`' number
// there (a real that the shown form rounds is given to 17 digits), or why
// no control can show that field's value.
Result<FieldValue, FieldError> ValueToTake(const HistoryHeader& theirs, int index);

// «скрытые байты 320–383»: an opaque field, by its row in layout::kFields.
QString OpaqueText(int layoutRow);

}  // namespace korvane
