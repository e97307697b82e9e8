#pragma once

#include "editor/Prompts.h"
#include "fields/FieldValues.h"
#include "header/HistoryHeader.h"

#include <QString>

#include <utility>
#include <vector>

namespace korvane {

// «Сравнить с файлом...»: the fields where the header of a file the user
// chooses differs from the window's `values` over `header` (its last load
// or save); `target` is its TargetFile, whose folder the dialog starts in.
// The values the user chose to take, each for the shown field it names.
std::vector<std::pair<int, FieldValue>> CompareWithChosenFile(Prompts& prompts, const HistoryHeader& header,
                                                              const FieldValues& values, const QString& target);

}  // namespace korvane
