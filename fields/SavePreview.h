#pragma once

#include "FillCollect.h"
#include "HistoryHeader.h"

#include <QString>
#include <QStringList>

namespace korvane {

// Every difference between two headers, in header order, one line each:
// «Спрэд: 2 → 5» for a shown field, «скрытые байты 320–383» for opaque ones.
QStringList DescribeChanges(const HistoryHeader& before, const HistoryHeader& after);

// What a save would do to `target`, for the save confirmation's details:
// `collected` is the outcome of collecting the shown values into `toWrite`,
// the header the save is about to write. Reads only the target's first 384
// bytes and changes nothing.
QString DescribeSave(const QString& target, const FieldStatus& collected, const HistoryHeader& toWrite);

}  // namespace korvane
