#pragma once

#include "FileIdentity.h"
#include "HistoryHeader.h"
#include "Result.h"

#include <QString>

namespace korvane {

// Why a file's header could not be read, with the text the user is shown:
// the system's own words for Missing and SystemError. Busy: another
// program kept the header locked too long; InexactName: the name cannot
// be handed to the system as it was given; Refused: a batch's guard would
// not have the header overwritten.
struct ReadFailure {
    enum Kind { Missing, TooShort, NotRegularFile, Busy, InexactName, Refused, SystemError } kind = SystemError;
    QString description;
};

// What stood under a name when its header was read for a save's
// confirmation, so that the save acts on the file the user was shown.
struct SeenFile {
    enum State { Unknown, Absent, Present } state = Unknown;
    FileId id;  // when Present
};

// A file name from the bytes the system gave it (a command line, a dropped
// URL). Bytes that are not UTF-8 become lone surrogates, which the file
// functions refuse: such a name never reaches the file whose name has
// U+FFFD where those bytes were.
QString FileNameFromBytes(const QByteArray& bytes);

// Reads bytes 0-383 of an existing regular file. A shorter file has no
// header and fails; nothing from offset 384 on is read. Waits briefly for
// another Korvane's save of the file, so it never returns half of one. The
// failure is decided here only, so callers switch on its kind instead of
// asking the file system again.
// `seen`, when given, learns what stood under the name, even when the header
// could not be read.
Result<HistoryHeader, ReadFailure> ReadHeaderFile(const QString& path, SeenFile* seen = nullptr);

// Overwrites bytes 0-383 of the file in place, creating it if it is missing
// and never truncating it, and reports success only once the bytes are on
// the storage device. A failure undoes only this call's own work, and only
// where no other program has changed the file meanwhile (SaveRules.h); the
// description then says what is left. A failure after the header is durable
// (closing the file, syncing the new file's folder) says that it is written.
// With `expected` known, the save fails and creates nothing when the name
// now means another file than the one seen, or none.
Status WriteHeaderFile(const QString& path, const HistoryHeader& header, const SeenFile& expected = {});

}  // namespace korvane
