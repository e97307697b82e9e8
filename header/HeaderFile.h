#pragma once

#include "HistoryHeader.h"
#include "Result.h"

#include <QString>

namespace korvane {

// Why a file's header could not be read, with the text the user is shown:
// the system's own words for Missing and SystemError.
struct ReadFailure {
    enum Kind { Missing, TooShort, NotRegularFile, SystemError } kind = SystemError;
    QString description;
};

// Reads bytes 0-383 of an existing regular file. A shorter file has no
// header and fails; nothing from offset 384 on is read. The failure is
// decided here only, so callers switch on its kind instead of asking the
// file system again.
Result<HistoryHeader, ReadFailure> ReadHeaderFile(const QString& path);

// Overwrites bytes 0-383 of the file in place, creating it if it is missing
// and never truncating it, and reports success only once the bytes are on
// the storage device. On failure the file is left as it was found (a file
// this call created is removed again).
Status WriteHeaderFile(const QString& path, const HistoryHeader& header);

}  // namespace korvane
