// The read, the save and its undo, once for every platform, over the calls
// of FileSystem.h.

#include "header/HeaderFile.h"

#include "header/FileSystem.h"
#include "header/HeaderCodec.h"
#include "header/SaveRules.h"

#include <algorithm>
#include <optional>

namespace korvane {
namespace fs {
namespace {

constexpr qsizetype kSize = HistoryHeader::kSize;

// The one back-off for every wait on another program: 2 ms, doubling up to
// 50 ms, three seconds of pauses in all (a save takes milliseconds; a slow
// disk's flush, a second or two).
template <typename Try>
Error Patiently(Place& place, Try attempt)
{
    constexpr int kPatienceMs = 3000;
    int waited = 0;
    int pause = 2;
    for (;;) {
        const Error error = attempt();
        if (error.kind != Error::Busy || waited >= kPatienceMs)
            return error;
        place.pause(pause);
        waited += pause;
        pause = std::min(pause * 2, 50);
    }
}

FileFailure FailureOf(const Error& error)
{
    switch (error.kind) {
    case Error::Missing: return {FileFailure::Missing, ErrorText(error)};
    case Error::Busy: return {FileFailure::Busy, LockedText()};
    case Error::NotFile: return {FileFailure::NotRegularFile, NotRegularFileText()};
    case Error::Pseudo: return {FileFailure::NotRegularFile, PseudoFileText()};
    case Error::Dangling: return {FileFailure::SystemError, DanglingLinkText()};
    default: return {FileFailure::SystemError, ErrorText(error)};
    }
}

QByteArray Bytes(const HeaderBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), kSize);
}

// What taking the lock learnt: the file's facts, when they could be had
// (even when the lock then failed), and why the file is refused, if it is.
struct Locked {
    std::optional<Facts> facts;
    std::optional<FileFailure> refused;
};

// Takes the header's lock (none where the file system keeps none), then
// learns under it what the file is and its size. A folder or device is
// named as such even when the lock failed on it.
Locked LockRegularFile(Place& place, File& file, bool exclusive)
{
    const Error locked = Patiently(place, [&] { return file.tryLock(exclusive); });
    Facts facts;
    if (const Error error = file.facts(facts))
        return {std::nullopt, FailureOf(error)};
    if (!facts.regular)
        return {facts, FileFailure{FileFailure::NotRegularFile, NotRegularFileText()}};
    if (facts.pseudo)
        return {facts, FileFailure{FileFailure::NotRegularFile, PseudoFileText()}};
    if (locked && locked.kind != Error::NoLocks)
        return {facts, FailureOf(locked)};
    return {facts, std::nullopt};
}

// Opens the name, waiting as for a lock while another program holds a lease.
Error OpenWaiting(Place& place, bool write, std::unique_ptr<File>& file)
{
    return Patiently(place, [&] { return place.open(write, file); });
}

// Writes the bytes at offset 0 and makes them durable; `attempt.written`
// keeps what reached the file.
Error WriteDurably(File& file, const QByteArray& bytes, SaveAttempt& attempt)
{
    qsizetype done = 0;
    Error error = file.write(bytes, done);
    attempt.written = bytes.left(done);
    if (!error)
        error = file.sync();
    return error;
}

// Undoes what a failed save did to a file it found, as far as that harms
// nobody, and says what is left.
QString Undo(File& file, const SaveAttempt& attempt, const Error& failed)
{
    const QString systemText = ErrorText(failed);
    auto undoFailed = [&](const Error& error) { return SaveFailureText(systemText, UndoFailedNote(ErrorText(error))); };
    FileNow now;
    Facts facts;
    if (const Error error = file.facts(facts))
        return undoFailed(error);
    now.size = facts.size;
    if (const Error error = file.read(now.head))
        return undoFailed(error);
    const UndoPlan plan = PlanUndo(attempt, now);
    // Only the bytes this save changed: under a file-size limit the rest
    // could not be written again anyway.
    const QByteArray old = attempt.headBefore.left(std::min(attempt.headBefore.size(), attempt.written.size()));
    qsizetype done = 0;
    if (plan.putBack) {
        // A program that takes no lock may have written since the look: the
        // bytes are read once more right before, and left alone if changed.
        QByteArray again;
        if (const Error error = file.read(again))
            return undoFailed(error);
        if (again != now.head)
            return SaveFailureText(systemText, ForeignHeaderNote());
        if (const Error error = file.write(old, done))
            return undoFailed(error);
    }
    QString note = plan.note;
    if (plan.shorten) {
        // Bars appended since the look stay: the size is asked right before.
        Facts size;
        if (const Error error = file.facts(size))
            return undoFailed(error);
        if (size.size != now.size)
            note = NotShortenedNote(attempt.sizeBefore);
        else if (const Error error = file.truncate(attempt.sizeBefore))
            return undoFailed(error);
    }
    if (plan.putBack) {
        if (const Error error = file.sync())
            return undoFailed(error);
    }
    return SaveFailureText(systemText, note);
}

// What a save into a file found: the bytes to write, or none to write.
using Change = std::function<std::optional<FileFailure>(const QByteArray& found, QByteArray& toWrite)>;

// The save into a file it found under the name, with every undo rule; or,
// predicting, all of it up to the write.
Result<Updated, FileFailure> WriteInto(Place& place, File& file, const SeenFile& expected, const Change& change,
                                       Writing writing = Writing::Write)
{
    using R = Result<Updated, FileFailure>;
    const Locked locked = LockRegularFile(place, file, true);
    if (locked.refused)
        return R::Failure(*locked.refused);
    const Facts& facts = *locked.facts;
    if (expected.state == SeenFile::Absent)
        return R::Failure({FileFailure::NotAsConfirmed, AppearedAfterConfirmationText()});
    // A file made since under the seen file's number: the file confirmed was
    // removed, whoever took its number.
    if (expected.state == SeenFile::Present && facts.id != expected.id)
        return R::Failure({FileFailure::NotAsConfirmed, facts.id.sameNumber(expected.id)
                                                            ? RemovedAfterConfirmationText()
                                                            : ReplacedAfterConfirmationText()});

    // What stands in bytes 0-383 now, to put back if the write cannot finish.
    SaveAttempt attempt;
    attempt.sizeBefore = facts.size;
    if (const Error error = file.read(attempt.headBefore))
        return R::Failure({FileFailure::SystemError, ErrorText(error)});
    QByteArray toWrite;
    if (std::optional<FileFailure> refused = change(attempt.headBefore, toWrite))
        return R::Failure(*refused);
    if (toWrite.isEmpty())
        return R::Success({Update::AlreadyHeld, {}});
    if (writing == Writing::Predict)
        return R::Success({Update::Written, {}});

    if (const Error error = WriteDurably(file, toWrite, attempt))
        return R::Failure({FileFailure::SystemError, Undo(file, attempt, error)});
    // The header is durable already: a failing close changes nothing of it.
    const Error closed = file.close();
    return R::Success({Update::Written, closed ? CloseFailedNote(ErrorText(closed)) : QString()});
}

// How making a new file ended: done, either way, or the name was taken
// meanwhile and the save goes on as into an existing file.
struct Created {
    bool nameTaken = false;
    Error taken;
    FileStatus status = FileStatus::Success({});
};

QString Joined(const QString& first, const QString& second)
{
    return first.isEmpty() ? second : second.isEmpty() ? first : first + QStringLiteral("; ") + second;
}

Created MakeNew(Place& place, NewFile& file, const HeaderBytes& bytes)
{
    const auto failedWith = [](FileFailure::Kind kind, const QString& text) {
        return Created{false, {}, FileStatus::Failure({kind, text})};
    };
    // The failure, and the new file's name where removing it failed too.
    auto failed = [&](const QString& systemText) {
        const Error removed = file.discard();
        return failedWith(FileFailure::SystemError,
                          removed ? SaveFailureText(systemText, RemoveFailedNote(file.privateName(), ErrorText(removed)))
                                  : systemText);
    };
    SaveAttempt attempt;
    if (const Error error = WriteDurably(file, Bytes(bytes), attempt))
        return failed(ErrorText(error));
    if (const Error error = file.name()) {
        if (error.kind != Error::Exists)
            return failed(ErrorText(error));
        if (const Error removed = file.discard())
            return failedWith(FileFailure::SystemError,
                              SaveFailureText(ErrorText(error),
                                              RemoveFailedNote(file.privateName(), ErrorText(removed))));
        return {true, error};
    }
    // Named: the header is on the disk under the name. A private second
    // name left beside it is told, never passed over as success.
    QString note;
    if (const Error error = file.removePrivateName())
        note = StrayNameNote(file.privateName(), ErrorText(error));
    // The folder is synced even when the close failed: the header is
    // durable then, and its entry must be too.
    if (const Error closed = file.close())
        note = Joined(note, CloseFailedNote(ErrorText(closed)));
    if (const Error error = place.syncFolder())
        return failedWith(FileFailure::WrittenThenFailed,
                          SaveFailureText(CreatedButFolderUnsyncedText(ErrorText(error)), note));
    return {false, {}, FileStatus::Success({note})};
}

}  // namespace

Result<HistoryHeader, FileFailure> ReadHeader(Place& place, SeenFile* seen)
{
    using R = Result<HistoryHeader, FileFailure>;
    std::unique_ptr<File> file;
    if (const Error error = OpenWaiting(place, false, file)) {
        if (seen)
            *seen = {error.kind == Error::Missing ? SeenFile::Absent : SeenFile::Unknown, {}};
        return R::Failure(FailureOf(error));
    }
    // Shared: never a header that another Korvane is half-way through saving.
    const Locked locked = LockRegularFile(place, *file, false);
    if (seen)
        *seen = {locked.facts ? SeenFile::Present : SeenFile::Unknown, locked.facts ? locked.facts->id : FileId{}};
    if (locked.refused)
        return R::Failure(*locked.refused);

    QByteArray head;
    if (const Error error = file->read(head))
        return R::Failure({FileFailure::SystemError, ErrorText(error)});
    if (head.size() < kSize)
        return R::Failure({FileFailure::TooShort, TooShortText()});
    if (const Error error = file->close())
        return R::Failure({FileFailure::SystemError, ErrorText(error)});
    HeaderBytes bytes{};
    std::copy(head.begin(), head.end(), bytes.begin());
    return R::Success(DecodeHeader(bytes));
}

FileStatus WriteHeader(Place& place, const HeaderBytes& bytes, const SeenFile& expected)
{
    const Change replace = [&](const QByteArray&, QByteArray& toWrite) -> std::optional<FileFailure> {
        toWrite = Bytes(bytes);
        return std::nullopt;
    };
    Error taken{Error::Exists};
    // A name that is taken between the tries is then written as an existing
    // file. A name that comes and goes again four times over is another
    // program making and removing that file over and over: the save stops
    // rather than race it for ever.
    for (int round = 0; round < 4; ++round) {
        std::unique_ptr<File> file;
        const Error opened = OpenWaiting(place, true, file);
        if (!opened) {
            const auto written = WriteInto(place, *file, expected, replace);
            return written.ok() ? FileStatus::Success({written.value().note}) : FileStatus::Failure(written.error());
        }
        if (opened.kind != Error::Missing)
            return FileStatus::Failure(FailureOf(opened));
        if (expected.state == SeenFile::Present)
            return FileStatus::Failure({FileFailure::NotAsConfirmed, RemovedAfterConfirmationText()});
        std::unique_ptr<NewFile> made;
        if (const Error error = place.create(made)) {
            if (error.kind != Error::Exists)
                return FileStatus::Failure(FailureOf(error));
            taken = error;
            continue;
        }
        const Created created = MakeNew(place, *made, bytes);
        if (!created.nameTaken)
            return created.status;
        taken = created.taken;
    }
    return FileStatus::Failure(FailureOf(taken));
}

namespace {

// Whether a file that cannot be opened for writing (read-only, on a
// read-only mount, held by a program that shares it for reading only)
// already holds what the change would write: then nothing is to be written
// and nothing failed.
bool AlreadyHolds(Place& place, const Change& change)
{
    std::unique_ptr<File> file;
    if (OpenWaiting(place, false, file) || LockRegularFile(place, *file, false).refused)
        return false;
    QByteArray found;
    QByteArray toWrite;
    return !file->read(found) && !change(found, toWrite) && toWrite.isEmpty();
}

}  // namespace

Result<Updated, FileFailure> UpdateHeader(Place& place, const std::function<void(HeaderBytes&)>& change,
                                          const HeaderGuard& guard, Writing writing, const SeenFile& expected)
{
    using R = Result<Updated, FileFailure>;
    const Change update = [&](const QByteArray& found, QByteArray& toWrite) -> std::optional<FileFailure> {
        if (found.size() < kSize)
            return FileFailure{FileFailure::TooShort, TooShortText()};
        HeaderBytes bytes{};
        std::copy(found.begin(), found.end(), bytes.begin());
        if (guard)
            if (std::optional<QString> refused = guard(bytes))
                return FileFailure{FileFailure::Refused, *refused};
        change(bytes);
        if (Bytes(bytes) != found)
            toWrite = Bytes(bytes);
        return std::nullopt;
    };
    std::unique_ptr<File> file;
    if (const Error error = OpenWaiting(place, true, file)) {
        if (error.kind == Error::Missing && expected.state == SeenFile::Present)
            return R::Failure({FileFailure::NotAsConfirmed, RemovedAfterConfirmationText()});
        const bool mayHold = error.kind != Error::Missing && error.kind != Error::Dangling
                             && error.kind != Error::NotFile && error.kind != Error::Pseudo;
        if (mayHold && AlreadyHolds(place, update))
            return R::Success({Update::AlreadyHeld, {}});
        return R::Failure(FailureOf(error));
    }
    return WriteInto(place, *file, expected, update, writing);
}

}  // namespace fs

Result<HistoryHeader, FileFailure> ReadHeaderFile(const QString& path, SeenFile* seen)
{
    auto place = fs::PlaceOf(path);
    if (!place) {
        if (seen)
            *seen = {};
        return Result<HistoryHeader, FileFailure>::Failure(place.error());
    }
    return fs::ReadHeader(*place.value(), seen);
}

FileStatus WriteHeaderFile(const QString& path, const HistoryHeader& header, const SeenFile& expected)
{
    auto place = fs::PlaceOf(path);
    if (!place)
        return FileStatus::Failure(place.error());
    return fs::WriteHeader(*place.value(), EncodeHeader(header), expected);
}

Result<Updated, FileFailure> UpdateHeaderFile(const QString& path, const std::function<void(HeaderBytes&)>& change,
                                              const HeaderGuard& guard, Writing writing, const SeenFile& expected)
{
    auto place = fs::PlaceOf(path);
    if (!place)
        return Result<Updated, FileFailure>::Failure(place.error());
    return fs::UpdateHeader(*place.value(), change, guard, writing, expected);
}

}  // namespace korvane
