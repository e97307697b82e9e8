#pragma once

#include "editor/Prompts.h"
#include "header/ApplyFiles.h"

#include <QStringList>

#include <vector>

class QWidget;

namespace korvane {

// Applies the masked bytes of `values` to each file in turn, on a thread of
// its own, while the window's thread goes on drawing; only into history
// files (HistoryCheck.h). `progress` hears of
// every file done and is asked before each next one whether to stop; the
// files not reached are Cancelled. The window takes no input meanwhile, so
// no other command starts before this one ends. Each file is written only
// while it is still the one its `seen` found.
std::vector<FileOutcome> ApplyOffThread(QWidget* window, const std::vector<ChosenFile>& files,
                                        const HeaderBytes& values, const HeaderMask& mask, Progress& progress);

}  // namespace korvane
