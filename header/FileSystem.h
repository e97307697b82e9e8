#pragma once

// The calls the one read-and-save algorithm (HeaderFile.cpp) is built from.
// Each platform implements them with its system calls alone
// (HeaderFilePosix.cpp, HeaderFileWindows.cpp); the tests drive the same
// algorithm through a fake that fails each call in turn.

#include "header/FileResults.h"
#include "header/Journal.h"
#include "header/HistoryHeader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvane::fs {

// A failed call: what the algorithm needs to tell apart, and the system's
// own code (errno, or a Windows error code) for the text.
struct Error {
    enum Kind : std::uint8_t {
        None,
        Missing,   // no file under the name
        Exists,    // the name is taken
        Busy,      // another program holds a lock or a lease
        NoLocks,   // the file system keeps no locks
        NotFile,   // a folder or a device where a file was meant
        Pseudo,    // a file the kernel makes up (procfs, sysfs, ...)
        ReadOnly,  // a file marked read-only
        Dangling,  // a symbolic link to nothing, where a save would create
        Other,
    };
    Kind kind = None;
    std::int64_t code = 0;
    explicit operator bool() const { return kind != None; }
};

// The platform's wording of an error, inside our sentences (no full stop).
QString ErrorText(const Error& error);

struct Facts {
    bool regular = false;
    bool pseudo = false;  // made up by the kernel on reading (procfs, sysfs, ...)
    qint64 size = 0;
    FileId id;
};

// An open file. Reads and writes are at offset 0 and never past 384 bytes.
class File {
public:
    virtual ~File() = default;
    virtual Error facts(Facts& facts) = 0;
    virtual Error read(QByteArray& head) = 0;  // bytes 0..min(size, 384)
    virtual Error write(const QByteArray& bytes, qsizetype& done) = 0;
    virtual Error sync() = 0;  // the data on the storage device
    virtual Error truncate(qint64 size) = 0;
    // Bytes 0-383 between Korvane processes, held until close: None when
    // held; Busy, NoLocks, or another failure, at once.
    virtual Error tryLock(bool exclusive) = 0;
    virtual Error close() = 0;
};

// A new file, private to this save until it is named.
class NewFile : public File {
public:
    // Gives the file the save's name, never in place of another: Exists when
    // the name is taken meanwhile.
    virtual Error name() = 0;
    // Removes the file while it is still private.
    virtual Error discard() = 0;
    // Once named: removes the private name it was made under, where naming
    // had to link it instead of moving it; None where no such name is left.
    virtual Error removePrivateName() = 0;
    // That private name, as the user finds it beside the target; empty for
    // a file that never had one.
    virtual QString privateName() const = 0;
};

// The name a read or a save is for, as this system takes it.
class Place {
public:
    virtual ~Place() = default;
    virtual Error open(bool write, std::unique_ptr<File>& file) = 0;
    // Opens for an update, whose caller decides from the header it reads
    // whether to write: a platform may then take what it learnt of the name
    // just before opening as the open file's first facts, or, for a file
    // `expected` found plain (SeenFile::plainFile), take that look as the
    // one before opening; the open file's facts say whether it is still
    // that file.
    virtual Error openToUpdate(const SeenFile& expected, std::unique_ptr<File>& file)
    {
        (void)expected;
        return open(true, file);
    }
    virtual Error create(std::unique_ptr<NewFile>& file) = 0;
    // Makes the named new file's folder entry durable; None where folders
    // cannot be synced.
    virtual Error syncFolder() = 0;
    virtual void pause(int milliseconds) = 0;
};

// The place of `path` on this platform, or why the name cannot be used.
Result<std::unique_ptr<Place>, FileFailure> PlaceOf(const QString& path);

// Where a write into an existing file records itself before touching it:
// the journal, and the name its entry is for. No journal: nothing recorded.
struct Recorder {
    WriteLog* log = nullptr;
    QString path;
};

// The algorithm itself, on any place.
Result<HistoryHeader, FileFailure> ReadHeader(Place& place, SeenFile* seen);
FileStatus WriteHeader(Place& place, const HeaderBytes& bytes, const SeenFile& expected,
                       const Recorder& recorder = {});
Result<std::unique_ptr<HeaderUpdate>, FileFailure> BeginUpdate(Place& place, const SeenFile& expected = {},
                                                               const Recorder& recorder = {});
Result<Updated, FileFailure> UpdateHeader(Place& place, const HeaderBytes& values, const HeaderMask& mask,
                                          Writing writing = Writing::Write, const SeenFile& expected = {});
// A journal entry's old bytes put back, or what would happen (ForeseeRestore
// writes nothing).
TakenBack RestoreHeader(Place& place, const JournalEntry& entry);
TakenBack ForeseeRestore(Place& place, const JournalEntry& entry);

// A file of the journal of writes: made new, private to its owner, and
// written at its end only, each append handed to the system at once (never
// held in a buffer of ours).
class JournalFile {
public:
    virtual ~JournalFile() = default;
    virtual Error append(const QByteArray& bytes) = 0;
    virtual Error sync() = 0;  // what was appended, on the storage device
    virtual Error truncate(qint64 size) = 0;
};

// Creates `path`, which must not exist yet.
Error CreateJournalFile(const QString& path, std::unique_ptr<JournalFile>& file);

// What the system knows the file at `path` by, whatever name leads to it,
// and whether it is a regular file or a folder (`plain` is not asked).
// Learnt from its metadata only: nothing is opened for reading or writing.
// Nothing when the name leads to no file the system can tell about.
std::optional<FileIdentity> IdentityOf(const QString& path);

// Whether the files on `volume`, where IdentityOf found the file at `path`,
// are made up by the kernel as they are read (procfs, sysfs, ...). Asked of
// the system only for a volume without a device of its own.
bool KernelMadeVolume(const QString& path, quint64 volume);

}  // namespace korvane::fs
