#pragma once

#include "header/FileResults.h"
#include "header/HistoryHeader.h"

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
// description then says what is left. A failure after the header is durable
// (closing the file, syncing the new file's folder) says that it is written.
// With `expected` known, the save fails and creates nothing when the name
// now means another file than the one seen, or none.
FileStatus WriteHeaderFile(const QString& path, const HistoryHeader& header, const SeenFile& expected = {});

// Begins an update of bytes 0-383 of an existing regular file, never
// creating one: the file opened for writing, or, where it cannot be, for
// reading only (it may hold the change already), its header locked and
// read. A file shorter than a header fails here.
Result<std::unique_ptr<HeaderUpdate>, FileFailure> BeginHeaderUpdate(const QString& path);

// An update with nothing to decide in between: the masked bytes of `values`
// into the file, only where it does not hold them already. Other bytes of
// the header stay exactly as they were, never decoded and encoded again.
Result<Update, FileFailure> UpdateHeaderFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                                             Writing writing = Writing::Write);

}  // namespace korvane
