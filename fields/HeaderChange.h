#pragma once

// The change an apply or `--set` makes to every file alike, converted once,
// and what it does to one file. Only history files are written.

#include "fields/FieldValues.h"
#include "header/ApplyFiles.h"
#include "header/FileResults.h"
#include "header/HistoryHeader.h"
#include "header/Journal.h"

#include <QString>

#include <functional>

#include <vector>

namespace korvane {

struct HeaderChange {
    HeaderBytes values{};
    HeaderMask mask{};  // the bytes of the fields the change carries
    // --set's values as given: a file whose own field already shows one
    // keeps that field's bytes, by the window's collecting rule.
    std::vector<FieldSetting> asGiven;
};

// The settings as one change: each value's own bytes in its field.
HeaderChange ChangeOf(const std::vector<FieldSetting>& settings);

// Puts the change into bytes 0-383 of the existing file at `path`, with the
// same locked read and durable write as a save; every other byte of the file
// stays as it was. A file that already holds the change is not written, nor
// one whose header the window could not show (NotHistoryHeader): checked on
// the header read under the lock, right before the write. A folder, FIFO or
// device is never opened for writing. Predicting, `header` is what the file
// would hold. With `expected` known, a file that is no longer the one seen
// is not written. The write is recorded in `log` before the file is
// touched, when given.
FileOutcome ApplyToHistoryFile(const QString& path, const HeaderChange& change, Writing writing = Writing::Write,
                               const SeenFile& expected = {}, WriteLog* log = nullptr);

// The same for a group of files at once, their outcomes in their order:
// each opened, locked and read; then the journal entries of those to be
// written handed to the system together, in one write; then the bytes put
// in each, in their order; then `allPut` told; then each made durable and
// let go. The files of a group are held locked until they are let go.
// `goOn`, when given, is asked before each file's turn (by its index in
// the group) whether to go on: if not, that file and the rest are
// Cancelled, and their entries taken out of the journal again, before
// `allPut`.
std::vector<FileOutcome> ApplyToHistoryFiles(const std::vector<ChosenFile>& files, const HeaderChange& change,
                                             Writing writing, WriteLog* log,
                                             const std::function<bool(std::size_t)>& goOn = {},
                                             const std::function<void()>& allPut = {});

// How many files a command's group holds: the journal's write per file
// cost as much as a tenth of a file's write in memory, a group of them
// next to nothing; 16 files stay locked at most, a few milliseconds on a
// disk.
inline constexpr int kFilesPerGroup = 16;

}  // namespace korvane
