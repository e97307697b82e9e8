#pragma once

#include "fields/FillCollect.h"
#include "header/HeaderFile.h"
#include "header/HistoryHeader.h"

#include <QString>
#include <QStringList>

namespace korvane {

// Every difference between two headers, in header order, one line each:
// «Спрэд: 2 → 5» for a shown field, «скрытые байты 320–383» for opaque ones.
QStringList DescribeChanges(const HistoryHeader& before, const HistoryHeader& after);

// What a save of `toWrite` would do to its target, for the save
// confirmation's details, from the target's header as the save read it
// (or why it could not): the fields that change, or that the file will be
// created or lengthened.
QString DescribeSave(const Result<HistoryHeader, FileFailure>& inFile, const HistoryHeader& toWrite);

// The same details for a save that cannot happen, since a shown value did
// not collect.
QString DescribeRefusedSave(const FieldError& failure);

}  // namespace korvane
