#pragma once

#include "HistoryHeader.h"
#include "Result.h"

#include <QString>

// Reads bytes 0-383 of an existing regular file. A shorter file has no
// header and fails; nothing from offset 384 on is read. Waits briefly for
// another Korvane's save of the file, so it never returns half of one.
Result<HistoryHeader> ReadHeaderFile(const QString& path);

// Overwrites bytes 0-383 of the file in place, creating it if it is missing
// and never truncating it, and reports success only once the bytes are on
// the storage device. A failure undoes only this call's own work, and only
// where no other program has changed the file meanwhile (SaveRules.h); the
// description then says what is left. A failure after the header is durable
// (closing the file, syncing the new file's folder) says that it is written.
Status WriteHeaderFile(const QString& path, const HistoryHeader& header);
