#pragma once

#include "HistoryHeader.h"
#include "Result.h"

#include <QString>

namespace korvane {

// Why a file's header could not be read, with the text the user is shown:
// the system's own words for Missing and SystemError. Busy: another
// program kept the header locked too long; InexactName: the name cannot
// be handed to the system as it was given.
struct ReadFailure {
    enum Kind { Missing, TooShort, NotRegularFile, Busy, InexactName, SystemError } kind = SystemError;
    QString description;
};

// Reads bytes 0-383 of an existing regular file. A shorter file has no
// header and fails; nothing from offset 384 on is read. Waits briefly for
// another Korvane's save of the file, so it never returns half of one. The
// failure is decided here only, so callers switch on its kind instead of
// asking the file system again.
Result<HistoryHeader, ReadFailure> ReadHeaderFile(const QString& path);

// Overwrites bytes 0-383 of the file in place, creating it if it is missing
// and never truncating it, and reports success only once the bytes are on
// the storage device. A failure undoes only this call's own work, and only
// where no other program has changed the file meanwhile (SaveRules.h); the
// description then says what is left. A failure after the header is durable
// (closing the file, syncing the new file's folder) says that it is written.
Status WriteHeaderFile(const QString& path, const HistoryHeader& header);

}  // namespace korvane
