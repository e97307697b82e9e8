#pragma once

#include "header/FileIdentity.h"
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
    QString note{};        // when Written: what failed once the header was durable
    HeaderBytes before{};  // what it held before, when Written or AlreadyHeld
};

// Whether the file holds the change now: written, or held it already.
bool Applied(FileOutcome::Kind kind);

// The outcome as the user reads it after a file's name.
QString OutcomeText(const FileOutcome& outcome);

// Whether the two names lead to the same file; for names of no file, whether
// they spell the same path.
bool SameFile(const QString& a, const QString& b);

// What each name leads to (fs::IdentityOf), each name looked at once, on a
// few threads when there are many; `plain` told for each regular file, its
// volume's file system asked once.
std::vector<std::optional<FileIdentity>> IdentitiesOf(const QStringList& names);

// For each name, the index of the first name given that leads to the same
// file (a link, another spelling), its own for a first; names of no file by
// the path they spell. `identities`, when given, are the names' own, from
// IdentitiesOf: none is looked at again.
std::vector<qsizetype> FirstNamesOf(const QStringList& names);
std::vector<qsizetype> FirstNamesOf(const QStringList& names,
                                    const std::vector<std::optional<FileIdentity>>& identities);

// What a look found under a name, as a write expects it: nothing known, but
// on a volume of plain files, that volume.
SeenFile PlainVolumeOf(const std::optional<FileIdentity>& identity);

// A file chosen for a change, with what stood under its name when the
// change was confirmed, for the write to act on that file or on none.
struct ChosenFile {
    QString name;
    SeenFile seen;
};

// The same names without repeats, each with the file found under it now.
std::vector<ChosenFile> DistinctChosenFiles(const QStringList& names);

// The chosen names without repeats, in the order first chosen: two names of
// the same file count once.
QStringList DistinctFiles(const QStringList& names);

}  // namespace korvane
