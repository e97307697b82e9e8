#pragma once

#include "header/FileResults.h"
#include "header/HistoryHeader.h"
#include "header/Journal.h"

#include <QString>

#include <memory>

namespace korvane {

// Reads bytes 0-383 of an existing regular file. A shorter file has no
// header and fails; nothing from offset 384 on is read. Waits briefly for
// another Korvane's save of the file, so it never returns half of one. The
// failure is decided here only, so callers switch on its kind instead of
// asking the file system again.
// `seen`, when given, learns what stood under the name, even when the header
// could not be read.
Result<HistoryHeader, FileFailure> ReadHeaderFile(const QString& path, SeenFile* seen = nullptr);

// Overwrites bytes 0-383 of the file in place, creating it if it is missing
// and never truncating it, and reports success only once the bytes are on
// the storage device. A failure undoes only this call's own work, and only
// where no other program has changed the file meanwhile (SaveRules.h); the
// description then says what is left. Once the header is durable, a failing
// close makes a save with a note of it (FileStatus); a new file whose
// folder entry could not be made durable is WrittenThenFailed, saying so.
// With `expected` known, the save fails and creates nothing when the name
// now means another file than the one seen, or none.
// A write into an existing file is recorded in `log` first, when given.
FileStatus WriteHeaderFile(const QString& path, const HistoryHeader& header, const SeenFile& expected = {},
                           WriteLog* log = nullptr);

// Begins an update of bytes 0-383 of an existing regular file, never
// creating one: the file opened for writing, or, where it cannot be, for
// reading only (it may hold the change already), its header locked and
// read. A file shorter than a header fails here; a folder, FIFO, device or
// kernel file is refused before it is opened for writing. With `expected`
// known, a file that is no longer the one seen is refused, as a save's.
// The update's write is recorded in `log` before the file is touched, when
// given.
Result<std::unique_ptr<HeaderUpdate>, FileFailure> BeginHeaderUpdate(const QString& path,
                                                                     const SeenFile& expected = {},
                                                                     WriteLog* log = nullptr);

// An update with nothing to decide in between: the masked bytes of `values`
// into the file, only where it does not hold them already. Other bytes of
// the header stay exactly as they were, never decoded and encoded again.
Result<Updated, FileFailure> UpdateHeaderFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                                              Writing writing = Writing::Write, const SeenFile& expected = {});

// Puts a journal entry's old bytes back into its file, with the same locked
// durable write, only where the file is the one written and still holds
// exactly what was written; `dryRun` says what would happen and writes
// nothing.
TakenBack RestoreHeaderFile(const JournalEntry& entry, bool dryRun);

}  // namespace korvane
