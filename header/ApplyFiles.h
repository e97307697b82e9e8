#pragma once

#include "header/FileResults.h"
#include "header/HistoryHeader.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// What applying a change did to one file.
struct FileOutcome {
    enum Kind { Written, AlreadyHeld, NotWritten, Cancelled } kind = NotWritten;
    FileFailure failure;   // why NotWritten
    HeaderBytes header{};  // what the file holds now, when Written or AlreadyHeld
    QString note{};        // when Written: what failed once the header was durable
};

// Copies the masked bytes of `values` into bytes 0-383 of the existing file
// at `path`, with the same locked read and durable write as a save; every
// other byte of the file stays as it was. A file that already holds those
// bytes is not written, nor one whose header `guard` refuses. A folder, FIFO,
// device or kernel file is never opened for writing. With `expected` known,
// a file that is no longer the one seen is not written.
FileOutcome ApplyToFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                        const HeaderGuard& guard, Writing writing = Writing::Write,
                        const SeenFile& expected = {});

// The same for a change that depends on the file's own header: `change`
// alters the bytes read from the file, which are written only if they differ.
// Predicting, `header` is what the file would hold.
FileOutcome ApplyToFile(const QString& path, const std::function<void(HeaderBytes&)>& change,
                        const HeaderGuard& guard, Writing writing = Writing::Write,
                        const SeenFile& expected = {});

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

// A file chosen for a change, with what stood under its name when the
// change was confirmed, for the write to act on that file or on none.
struct ChosenFile {
    QString name;
    SeenFile seen;
};

// The same names without repeats, each with the file found under it now.
std::vector<ChosenFile> DistinctChosenFiles(const QStringList& names);

QStringList DistinctFiles(const QStringList& names);

}  // namespace korvane
