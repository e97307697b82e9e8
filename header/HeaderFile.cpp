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

// Writes the bytes at offset 0 and cuts the file to `shortenTo` when that
// is set, not yet durably; `attempt.written` keeps what reached the file.
Error Put(File& file, const QByteArray& bytes, SaveAttempt& attempt, qint64 shortenTo = -1)
{
    qsizetype done = 0;
    Error error = file.write(bytes, done);
    attempt.written = bytes.left(done);
    if (!error && shortenTo >= 0)
        error = file.truncate(shortenTo);
    return error;
}

// The same, made durable.
Error WriteDurably(File& file, const QByteArray& bytes, SaveAttempt& attempt, qint64 shortenTo = -1)
{
    const Error error = Put(file, bytes, attempt, shortenTo);
    return error ? error : file.sync();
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

// The file a save found under the name, locked for the write, checked to be
// the one expected, and its header read: what the save knows about it
// before it writes.
Result<SaveAttempt, FileFailure> LockForWrite(Place& place, File& file, const SeenFile& expected)
{
    using R = Result<SaveAttempt, FileFailure>;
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
    attempt.id = facts.id;
    attempt.sizeBefore = facts.size;
    if (const Error error = file.read(attempt.headBefore))
        return R::Failure({FileFailure::SystemError, ErrorText(error)});
    return R::Success(attempt);
}

// The second half of a write whose bytes were put (`put` says whether that
// failed): made durable and the file closed, or undone with every undo rule.
Result<Updated, FileFailure> Settle(File& file, SaveAttempt& attempt, Error put = {})
{
    using R = Result<Updated, FileFailure>;
    if (const Error error = put ? put : file.sync())
        return R::Failure({FileFailure::SystemError, Undo(file, attempt, error)});
    // The header is durable already: a failing close changes nothing of it.
    const Error closed = file.close();
    return R::Success({Update::Written, closed ? CloseFailedNote(ErrorText(closed)) : QString()});
}

// The first half: when there is a journal, the write recorded in it; then
// `bytes` put at offset 0 of the locked file, and with `shortenTo` the file
// cut back to that size (a journal's undo of a header that grew a shorter
// file). Nothing once the bytes are with the system, for Settle; otherwise
// the failure, the file's own bytes put back as far as the undo rules let.
std::optional<Result<Updated, FileFailure>> PutRecorded(File& file, SaveAttempt& attempt, const QByteArray& bytes,
                                                        const Recorder& recorder, qint64 shortenTo = -1)
{
    using R = Result<Updated, FileFailure>;
    if (recorder.log && bytes != attempt.headBefore) {
        const JournalEntry entry{recorder.path, attempt.id, attempt.sizeBefore, attempt.headBefore, bytes};
        if (const std::optional<QString> failed = recorder.log->Record(entry))
            return R::Failure({FileFailure::SystemError, *failed});
    }
    if (const Error error = Put(file, bytes, attempt, shortenTo))
        return Settle(file, attempt, error);
    return std::nullopt;
}

// Both halves: `bytes` in the locked file durably, recorded first.
Result<Updated, FileFailure> Finish(File& file, SaveAttempt& attempt, const QByteArray& bytes,
                                    const Recorder& recorder = {}, qint64 shortenTo = -1)
{
    if (std::optional<Result<Updated, FileFailure>> failed = PutRecorded(file, attempt, bytes, recorder, shortenTo))
        return std::move(*failed);
    return Settle(file, attempt);
}

// An update begun on a file: locked and its header read, the bytes to write
// decided by the caller. A file that could be opened only for reading is
// written only if nothing is to change: it already holds the change.
class FileUpdate : public HeaderUpdate {
public:
    FileUpdate(std::unique_ptr<File> file, SaveAttempt attempt, Error notWritable, Recorder recorder)
        : m_file(std::move(file)), m_attempt(std::move(attempt)), m_notWritable(notWritable),
          m_recorder(std::move(recorder))
    {
        std::copy(m_attempt.headBefore.begin(), m_attempt.headBefore.end(), m_found.begin());
    }

    const HeaderBytes& found() const override { return m_found; }

    std::optional<Result<Updated, FileFailure>> put(const HeaderBytes& values, const HeaderMask& mask,
                                                    Writing writing) override
    {
        using R = Result<Updated, FileFailure>;
        const HeaderBytes after = Overlaid(m_found, values, mask);
        if (after == m_found)
            return R::Success({Update::AlreadyHeld, {}});
        if (m_notWritable)
            return R::Failure(FailureOf(m_notWritable));
        if (writing == Writing::Predict)
            return R::Success({Update::Written, {}});
        return PutRecorded(*m_file, m_attempt, Bytes(after), m_recorder);
    }
    Result<Updated, FileFailure> settle() override { return Settle(*m_file, m_attempt); }

    bool takeEntry(const HeaderBytes& after, JournalEntry& entry) override
    {
        if (!m_recorder.log || after == m_found || m_notWritable)
            return false;
        entry = {m_recorder.path, m_attempt.id, m_attempt.sizeBefore, m_attempt.headBefore, Bytes(after)};
        m_recorder.log = nullptr;
        return true;
    }

private:
    std::unique_ptr<File> m_file;
    SaveAttempt m_attempt;
    Error m_notWritable;
    Recorder m_recorder;
    HeaderBytes m_found{};
};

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

FileStatus WriteHeader(Place& place, const HeaderBytes& bytes, const SeenFile& expected, const Recorder& recorder)
{
    Error taken{Error::Exists};
    // A name that is taken between the tries is then written as an existing
    // file. A name that comes and goes again four times over is another
    // program making and removing that file over and over: the save stops
    // rather than race it for ever.
    for (int round = 0; round < 4; ++round) {
        std::unique_ptr<File> file;
        const Error opened = OpenWaiting(place, true, file);
        if (!opened) {
            auto found = LockForWrite(place, *file, expected);
            if (!found)
                return FileStatus::Failure(found.error());
            const auto written = Finish(*file, found.value(), Bytes(bytes), recorder);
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

Result<std::unique_ptr<HeaderUpdate>, FileFailure> BeginUpdate(Place& place, const SeenFile& expected,
                                                               const Recorder& recorder)
{
    using R = Result<std::unique_ptr<HeaderUpdate>, FileFailure>;
    const auto begun = [&](std::unique_ptr<File> file, SaveAttempt attempt, Error notWritable) {
        if (attempt.headBefore.size() < kSize)
            return R::Failure({FileFailure::TooShort, TooShortText()});
        return R::Success(std::make_unique<FileUpdate>(std::move(file), std::move(attempt), notWritable, recorder));
    };
    std::unique_ptr<File> file;
    const Error opened = Patiently(place, [&] { return place.openToUpdate(expected, file); });
    if (!opened) {
        auto found = LockForWrite(place, *file, expected);
        if (!found)
            return R::Failure(found.error());
        return begun(std::move(file), std::move(found.value()), {});
    }
    if (opened.kind == Error::Missing && expected.state == SeenFile::Present)
        return R::Failure({FileFailure::NotAsConfirmed, RemovedAfterConfirmationText()});
    // Read-only, on a read-only mount, or held by a program that shares it
    // for reading only: it may hold the change already, and then nothing is
    // to be written and nothing failed.
    const bool mayHold = opened.kind != Error::Missing && opened.kind != Error::Dangling
                         && opened.kind != Error::NotFile && opened.kind != Error::Pseudo;
    std::unique_ptr<File> reading;
    SaveAttempt attempt;
    if (!mayHold || OpenWaiting(place, false, reading) || LockRegularFile(place, *reading, false).refused
        || reading->read(attempt.headBefore) || attempt.headBefore.size() < kSize)
        return R::Failure(FailureOf(opened));
    return begun(std::move(reading), std::move(attempt), opened);
}

Result<Updated, FileFailure> UpdateHeader(Place& place, const HeaderBytes& values, const HeaderMask& mask,
                                          Writing writing, const SeenFile& expected)
{
    auto begun = BeginUpdate(place, expected);
    if (!begun)
        return Result<Updated, FileFailure>::Failure(begun.error());
    return begun.value()->write(values, mask, writing);
}

namespace {

// Whether the file found is what the entry's command wrote (or had before
// it): the header's bytes, and for a file the write grew to a header's
// length, its size too.
TakenBack::Kind Standing(const JournalEntry& entry, const QByteArray& found, qint64 size)
{
    const bool grown = entry.sizeBefore < kSize;
    if (found == entry.before && (!grown || size == entry.sizeBefore))
        return TakenBack::AlreadyOld;
    if (found != entry.after || (grown && size != kSize))
        return TakenBack::ChangedSince;
    return TakenBack::Restored;
}

}  // namespace

// Only the very file, holding exactly what the command wrote, gets its old
// bytes back: anything else is another program's work since.
TakenBack RestoreHeader(Place& place, const JournalEntry& entry)
{
    std::unique_ptr<File> file;
    if (const Error error = OpenWaiting(place, true, file))
        return {TakenBack::NotRestored, FailureOf(error).description};
    auto found = LockForWrite(place, *file, {SeenFile::Present, entry.id});
    if (!found) {
        const FileFailure& failure = found.error();
        return {TakenBack::NotRestored,
                failure.kind == FileFailure::NotAsConfirmed ? OtherFileNowText() : failure.description};
    }
    SaveAttempt& attempt = found.value();
    const TakenBack::Kind kind = Standing(entry, attempt.headBefore, attempt.sizeBefore);
    if (kind != TakenBack::Restored)
        return {kind, {}};
    const qint64 shortenTo = entry.sizeBefore < kSize ? entry.sizeBefore : -1;
    if (const auto restored = Finish(*file, attempt, entry.before, {}, shortenTo); !restored)
        return {TakenBack::NotRestored, restored.error().description};
    return {TakenBack::Restored, {}};
}

TakenBack ForeseeRestore(Place& place, const JournalEntry& entry)
{
    std::unique_ptr<File> file;
    if (const Error error = OpenWaiting(place, false, file))
        return {TakenBack::NotRestored, FailureOf(error).description};
    const Locked locked = LockRegularFile(place, *file, false);
    if (locked.refused)
        return {TakenBack::NotRestored, locked.refused->description};
    if (locked.facts->id != entry.id)
        return {TakenBack::NotRestored, OtherFileNowText()};
    QByteArray found;
    if (const Error error = file->read(found))
        return {TakenBack::NotRestored, ErrorText(error)};
    return {Standing(entry, found, locked.facts->size), {}};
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

namespace {

// The name as given: the journal makes it absolute, against the folder
// its command began in, without asking the system for it again per file.
fs::Recorder RecorderFor(const QString& path, WriteLog* log)
{
    return {log, log ? path : QString()};
}

}  // namespace

FileStatus WriteHeaderFile(const QString& path, const HistoryHeader& header, const SeenFile& expected, WriteLog* log)
{
    auto place = fs::PlaceOf(path);
    if (!place)
        return FileStatus::Failure(place.error());
    return fs::WriteHeader(*place.value(), EncodeHeader(header), expected, RecorderFor(path, log));
}

Result<std::unique_ptr<HeaderUpdate>, FileFailure> BeginHeaderUpdate(const QString& path, const SeenFile& expected,
                                                                     WriteLog* log)
{
    auto place = fs::PlaceOf(path);
    if (!place)
        return Result<std::unique_ptr<HeaderUpdate>, FileFailure>::Failure(place.error());
    return fs::BeginUpdate(*place.value(), expected, RecorderFor(path, log));
}

TakenBack RestoreHeaderFile(const JournalEntry& entry, bool dryRun)
{
    auto place = fs::PlaceOf(entry.path);
    if (!place)
        return {TakenBack::NotRestored, place.error().description};
    return dryRun ? fs::ForeseeRestore(*place.value(), entry) : fs::RestoreHeader(*place.value(), entry);
}

Result<Updated, FileFailure> UpdateHeaderFile(const QString& path, const HeaderBytes& values, const HeaderMask& mask,
                                              Writing writing, const SeenFile& expected)
{
    auto begun = BeginHeaderUpdate(path, expected);
    if (!begun)
        return Result<Updated, FileFailure>::Failure(begun.error());
    return begun.value()->write(values, mask, writing);
}

}  // namespace korvane
