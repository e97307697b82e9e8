#pragma once

#include "HeaderFile.h"
#include "HistoryHeader.h"
#include "Result.h"

#include <functional>
#include <optional>

namespace korvane {

// Why the header a batch read under the lock, right before its write, must
// not be overwritten, or nothing. Decided above this layer, where the fields
// are known; the file layer only asks.
using HeaderGuard = std::function<std::optional<QString>(const HeaderBytes&)>;

// What an update did to a file whose header it could read.
enum class Update { Written, AlreadyHeld };

// Changes bytes 0-383 of an existing regular file in place: reads them,
// lets `change` alter them, and writes them back durably, with the same
// undo rules as WriteHeaderFile, only when they now differ. Other bytes of
// the header stay exactly as they were, never decoded and encoded again.
// Never creates a file. A failure that happened while writing comes back as
// ReadFailure::SystemError with the save's description; a header `guard`
// refuses, as ReadFailure::Refused with its reason, before `change` sees it.
Result<Update, ReadFailure> UpdateHeaderFile(const QString& path, const std::function<void(HeaderBytes&)>& change,
                                             const HeaderGuard& guard);

}  // namespace korvane
