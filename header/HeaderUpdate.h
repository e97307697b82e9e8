#pragma once

#include "HeaderFile.h"
#include "HistoryHeader.h"
#include "Result.h"

#include <functional>

namespace korvane {

// What an update did to a file whose header it could read.
enum class Update { Written, AlreadyHeld };

// Changes bytes 0-383 of an existing regular file in place: reads them,
// lets `change` alter them, and writes them back durably, with the same
// undo rules as WriteHeaderFile, only when they now differ. Other bytes of
// the header stay exactly as they were, never decoded and encoded again.
// Never creates a file. A failure that happened while writing comes back as
// ReadFailure::SystemError with the save's description.
Result<Update, ReadFailure> UpdateHeaderFile(const QString& path, const std::function<void(HeaderBytes&)>& change);

}  // namespace korvane
