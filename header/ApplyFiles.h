#pragma once

#include "header/FileResults.h"
#include "header/HistoryHeader.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvane {

// What applying a change did to one file (fields/HeaderChange.h applies it).
struct FileOutcome {
    enum Kind { Written, AlreadyHeld, NotWritten, Cancelled } kind = NotWritten;
    FileFailure failure;   // why NotWritten
    HeaderBytes header{};  // what the file holds now (predicting: would hold), when Written or AlreadyHeld
    HeaderBytes before{};  // what it held before, then
};

// Why the name is never to be opened for writing at all (a folder, FIFO or
// device: the update refuses them too, but only once it has opened them),
// or nothing.
std::optional<FileFailure> NotToBeWritten(const QString& path);

// Whether the file holds the change now: written, or held it already.
bool Applied(FileOutcome::Kind kind);

// The outcome as the user reads it after a file's name.
QString OutcomeText(const FileOutcome& outcome);

// Whether the two names lead to the same file; for names of no file, whether
// they spell the same path.
bool SameFile(const QString& a, const QString& b);

// For each name, the index of the first name given that leads to the same
// file (a link, another spelling), its own for a first; names of no file by
// the path they spell.
std::vector<qsizetype> FirstNamesOf(const QStringList& names);

// The chosen names without repeats, in the order first chosen: two names of
// the same file count once.
QStringList DistinctFiles(const QStringList& names);

}  // namespace korvane
