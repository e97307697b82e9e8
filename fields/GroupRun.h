#pragma once

// A batch's files in groups (ApplyToHistoryFiles), two or three groups at
// a time where the machine has the cores for it.

#include "fields/HeaderChange.h"
#include "header/ApplyFiles.h"
#include "header/Journal.h"

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace korvane {

// Applies the change to the files in groups of kFilesPerGroup, their
// outcomes in the files' order. Each file of a group is opened, locked and
// read while the group before it is still being written; the journal's
// entries still go in the files' order, each group's before any of its
// files is written, and the same file is never in two groups.
//
// With `goOn` (asked by the index among all files, before each file's
// turn, as ApplyToHistoryFiles asks) the writes go in the files' order, a
// group's only once the group before it has put all its bytes: a stop
// leaves every file before it written and none after it, Cancelled. The
// flushes that make a group's writes durable overlap the next groups'
// writes. Without it, the groups at hand may be written at once.
//
// The calling thread takes groups too. `delivered` hears of each group's
// outcomes (its first file's index and the outcomes), in the files' order,
// on the calling thread, once each group and all before it are done: after
// each group the calling thread ran, and at the end.
std::vector<FileOutcome> ApplyInGroups(
    const std::vector<ChosenFile>& files, const HeaderChange& change, Writing writing, WriteLog* log,
    const std::function<bool(std::size_t)>& goOn = {},
    const std::function<void(std::size_t, std::span<const FileOutcome>)>& delivered = {});

}  // namespace korvane
