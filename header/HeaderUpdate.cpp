/*
 * Reads a header, lets a callback edit its encoded bytes, and saves the result only if they
 * changed.
 */
#include "HeaderUpdate.h"

#include "HeaderCodec.h"

namespace korvane {

// First form: a read and a save, each under its own lock.
Result<Update, ReadFailure> UpdateHeaderFile(const QString& path, const std::function<void(HeaderBytes&)>& change)
{
    using R = Result<Update, ReadFailure>;
    const auto read = ReadHeaderFile(path);
    if (!read.ok())
        return R::Failure(read.error());
    const HeaderBytes before = EncodeHeader(read.value());
    // `change` edits in place, so the bytes from before it need their own copy.
    HeaderBytes after = before;
    change(after);
    // Values decide, not assignments: a byte set from 5 to 5 again leads to no save.
    if (after == before)
        return R::Success(Update::AlreadyHeld);
    const Status saved = WriteHeaderFile(path, DecodeHeader(after));
    if (!saved.ok())
        return R::Failure({ReadFailure::SystemError, saved.error()});
    return R::Success(Update::Written);
}

}  // namespace korvane
