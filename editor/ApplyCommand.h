#pragma once

#include "editor/Prompts.h"
#include "fields/FieldValues.h"
#include "header/HistoryHeader.h"
#include "header/Journal.h"

#include <QString>

#include <optional>

class QWidget;

namespace korvane {

// How «Применить к файлам...» ended, for the window to follow up.
struct ApplyEnd {
    int failedField = -1;                // a shown field that could not be collected
    std::optional<HistoryHeader> header; // what was written into the target file
};

// «Применить к файлам...»: the shown fields the user checks, those edited
// since `header` (the last load or save) offered checked, go into files the
// user chooses, each keeping the rest of its own header. `values` are the
// window's controls, `target` its TargetFile; the writes are recorded in the
// journal `openJournal` opens.
ApplyEnd ApplyToChosenFiles(QWidget* window, Prompts& prompts, const OpenJournal& openJournal,
                            const HistoryHeader& header, const FieldValues& values, const QString& target);

}  // namespace korvane
