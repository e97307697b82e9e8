#pragma once

// What reading or writing a file's header answers with, from the system
// calls (FileSystem.h) up to their callers (HeaderFile.h).

#include "header/FileIdentity.h"
#include "header/HistoryHeader.h"
#include "header/Result.h"

#include <QString>

#include <optional>

namespace korvane {

// Why a file's header could not be read or written: the kind, for the code
// to decide by, beside the text the user is shown, as QFileDevice keeps its
// error() beside errorString(). The same type from the system calls up to
// the window and the command line.
struct FileFailure {
    enum Kind {
        Missing,            // no file under the name (the system's words)
        TooShort,           // shorter than a header
        NotRegularFile,     // a folder, FIFO, device, or a file the kernel makes up
        Busy,               // another program kept the header locked too long
        InexactName,        // the name cannot be handed to the system as it was given
        NotAsConfirmed,     // the name now means another file, or none, than the save's confirmation saw
        Refused,            // no history file: a batch leaves its header alone
        WrittenThenFailed,  // a new file is in its folder, but its folder's entry could not be made durable
        SystemError,        // any other refusal, in the system's words; a failed save says what is left
    } kind = SystemError;
    QString description;
};

// A save that succeeded: the header is on the storage device under the
// name. `note`, when not empty, is what went wrong after that and the user
// must still be told (closing the file failed; a private second name of the
// new file is left), in the words SavedWithNoteText puts after «записан».
struct Saved {
    QString note;
};

using FileStatus = Result<Saved, FileFailure>;

// What stood under a name when its header was read for a save's
// confirmation, so that the save acts on the file the user was shown.
struct SeenFile {
    enum State { Unknown, Absent, Present };
    SeenFile() = default;
    SeenFile(State state, FileId id = {}, std::optional<quint64> plainVolume = std::nullopt)
        : state(state), id(id), plainVolume(plainVolume)
    {
    }

    State state = Unknown;
    FileId id;  // when Present
    // A volume the look found to hold files of its own, none made up by the
    // kernel, so that a file found on it need not be asked its file system
    // again. When Present on it, the look found a regular file there.
    std::optional<quint64> plainVolume;

    // A regular file, found on a volume of plain files.
    bool plainFile() const { return state == Present && plainVolume == id.volume; }
};

// What an update did to a file whose header it could read.
enum class Update { Written, AlreadyHeld };
struct Updated {
    Update kind = Update::AlreadyHeld;
    QString note;  // as Saved's, when Written
};

// What taking a journal entry back did to its file.
struct TakenBack {
    enum Kind { Restored, AlreadyOld, ChangedSince, NotRestored } kind = NotRestored;
    QString reason;  // why NotRestored
};

struct JournalEntry;

// Whether an update writes, or only finds out what writing would do: the
// file opened for writing and locked as for the write, nothing written
// (--dry-run); Update::Written then says it would be.
enum class Writing { Write, Predict };

// An update of an existing file's header, begun: the file open (for writing
// where it can be), bytes 0-383 locked against other Korvanes and read.
// What to write is decided above this layer from found(), where the fields
// are known; write() puts it in. The lock goes with the object.
class HeaderUpdate {
public:
    virtual ~HeaderUpdate() = default;
    virtual const HeaderBytes& found() const = 0;
    // Puts the masked bytes of `values` over found(), durably and with the
    // same undo rules as a save, when they differ from it; AlreadyHeld
    // otherwise, also for a file that could not be opened for writing.
    // Writing::Predict stops right before the write.
    Result<Updated, FileFailure> write(const HeaderBytes& values, const HeaderMask& mask,
                                       Writing writing = Writing::Write)
    {
        if (std::optional<Result<Updated, FileFailure>> decided = put(values, mask, writing))
            return std::move(*decided);
        return settle();
    }
    // write() in two halves, for a caller that puts several files' bytes in
    // their order and lets their flushes overlap: put() answers as write()
    // would where that needs no flush (a failed write is undone at once);
    // where the bytes are with the system, nothing, and settle() then makes
    // them durable (or undoes them) and answers.
    virtual std::optional<Result<Updated, FileFailure>> put(const HeaderBytes& values, const HeaderMask& mask,
                                                            Writing writing) = 0;
    virtual Result<Updated, FileFailure> settle() = 0;
    // For a caller that records several files' writes before it writes any
    // of them: the journal entry write() would record for putting `after`
    // in the file, when it would record one; write() then records none
    // itself.
    virtual bool takeEntry(const HeaderBytes& after, JournalEntry& entry) = 0;
};

}  // namespace korvane
