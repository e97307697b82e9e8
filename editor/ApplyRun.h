#pragma once

#include "editor/Prompts.h"
#include "header/ApplyFiles.h"
#include "header/Journal.h"

#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace korvane {

// Runs `step` for 0..count-1 in turn on a thread of its own, while the
// window's thread goes on drawing; `progress` hears of every item done and
// is asked before each next one whether to stop. The window takes no input
// meanwhile, so no other command starts before this one ends. How many
// items were done.
int RunOffThread(QWidget* window, int count, Progress& progress, const std::function<void(int)>& step);

// Applies the masked bytes of `values` to each file in turn, on a thread of
// its own, while the window's thread goes on drawing; only into history
// files (HistoryCheck.h), each recorded in `log` first. `progress` hears of
// every file done and is asked before each next one whether to stop; the
// files not reached are Cancelled. The window takes no input meanwhile, so
// no other command starts before this one ends. Each file is written only
// while it is still the one its `seen` found.
std::vector<FileOutcome> ApplyOffThread(QWidget* window, const std::vector<ChosenFile>& files,
                                        const HeaderBytes& values, const HeaderMask& mask, WriteLog* log,
                                        Progress& progress);

}  // namespace korvane
