#include "HeaderFile.h"

#include "HeaderCodec.h"
#include "PosixCalls.h"
#include "SaveRules.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace korvane {

using namespace posix;

namespace {

constexpr auto kSize = HistoryHeader::kSize;

QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The size and bytes 0-383 of the file as the failed save leaves it; 0 or errno.
int LookAgain(int fd, FileNow& now)
{
    FileFacts facts;
    if (const int error = FactsOf(fd, facts))
        return error;
    HeaderBytes head{};
    const ssize_t got = ReadAtStart(fd, head.data(), kSize);
    if (got < 0)
        return errno;
    now.size = facts.size;
    now.head = Bytes(head.data(), std::size_t(got));
    return 0;
}

// Undoes what a failed save did to a file it found, as far as that harms
// nobody, and says what is left.
QString UndoInFile(int fd, const SaveAttempt& attempt, const QString& systemText)
{
    FileNow now;
    if (const int error = LookAgain(fd, now))
        return SaveFailureText(systemText, UndoFailedNote(SystemText(error)));

    const UndoPlan plan = PlanUndo(attempt, now);
    int error = 0;
    std::size_t done = 0;
    // Only the bytes this save changed: under a file-size limit the rest
    // could not be written again anyway.
    const qsizetype changed = std::min(attempt.headBefore.size(), attempt.written.size());
    if (plan.putBack)
        error = WriteAtStart(fd, reinterpret_cast<const std::uint8_t*>(attempt.headBefore.constData()),
                             std::size_t(changed), done);
    if (error == 0 && plan.shorten && ::ftruncate(fd, attempt.sizeBefore) != 0)
        error = errno;
    if (error != 0)
        return SaveFailureText(systemText, UndoFailedNote(SystemText(error)));
    if (plan.putBack)
        SyncData(fd);
    return SaveFailureText(systemText, plan.note);
}

// A file this save made under its name: removed only while the name still
// refers to it and it holds nothing but this save's bytes.
QString UndoCreated(int fd, const QByteArray& name, const FileFacts& made, const SaveAttempt& attempt,
                    const QString& systemText)
{
    FileNow now;
    if (const int error = LookAgain(fd, now))
        return SaveFailureText(systemText, RemoveFailedNote(SystemText(error)));
    FileFacts atName;
    now.sameFile = FactsOfName(name, atName) == 0 && atName.device == made.device && atName.inode == made.inode;
    const UndoPlan plan = PlanUndo(attempt, now);
    if (plan.remove && ::unlink(name.constData()) != 0)
        return SaveFailureText(systemText, RemoveFailedNote(SystemText(errno)));
    return SaveFailureText(systemText, plan.note);
}

// Writes the header at offset 0 and makes it durable; `attempt.written`
// counts what reached the file. 0 or errno.
int WriteDurably(int fd, const HeaderBytes& bytes, SaveAttempt& attempt)
{
    std::size_t done = 0;
    int error = WriteAtStart(fd, bytes.data(), kSize, done);
    attempt.written = Bytes(bytes.data(), done);
    if (error == 0)
        error = SyncData(fd);
    return error;
}

// Takes the header's lock, then learns the file's size and that it is a
// regular file. Nothing, or why not.
std::optional<ReadFailure> LockRegularFile(int fd, bool exclusive, FileFacts& facts)
{
    if (!LockHeader(fd, exclusive))
        return ReadFailure{ReadFailure::Busy, LockedText()};
    if (const int error = FactsOf(fd, facts))
        return ReadFailure{ReadFailure::SystemError, SystemText(error)};
    if (!facts.regular)
        return ReadFailure{ReadFailure::NotRegularFile, NotRegularFileText()};
    return std::nullopt;
}

Status WriteIntoExisting(Descriptor& file, const HeaderBytes& bytes)
{
    FileFacts facts;
    if (std::optional<ReadFailure> refused = LockRegularFile(file.get(), true, facts))
        return Status::Failure(refused->description);

    // What stands in bytes 0-383 now, to put back if the write cannot finish.
    SaveAttempt attempt;
    attempt.sizeBefore = facts.size;
    HeaderBytes before{};
    const ssize_t beforeCount = ReadAtStart(file.get(), before.data(), kSize);
    if (beforeCount < 0)
        return Status::Failure(SystemText(errno));
    attempt.headBefore = Bytes(before.data(), std::size_t(beforeCount));

    if (const int error = WriteDurably(file.get(), bytes, attempt))
        return Status::Failure(UndoInFile(file.get(), attempt, SystemText(error)));
    if (const int error = file.close())
        return Status::Failure(WrittenButCloseFailedText(SystemText(error)));
    return Status::Success({});
}

// How making a new file ended: done (either way), or try again because the
// name was taken meanwhile or unnamed files are not to be had here.
enum class Next { Done, NameTaken, NoUnnamed };
struct Created {
    Next next;
    Status status = Status::Success({});
};

// The last steps of every new file: close, then make its folder entry durable.
Status FinishNewFile(Descriptor& file, const QByteArray& folder)
{
    if (const int error = file.close())
        return Status::Failure(WrittenButCloseFailedText(SystemText(error)));
    if (const int error = SyncFolder(folder))
        return Status::Failure(CreatedButFolderUnsyncedText(SystemText(error)));
    return Status::Success({});
}

// The file gets its name only once its header is durable, so a failure
// leaves nothing behind and takes no other file's place.
Created CreateUnnamed(const QByteArray& name, const QByteArray& folder, const HeaderBytes& bytes)
{
    Descriptor file(OpenUnnamedIn(folder));
    if (!file.valid()) {
        if (NoUnnamedFiles(errno))
            return {Next::NoUnnamed};
        return {Next::Done, Status::Failure(SystemText(errno))};
    }
    SaveAttempt attempt;
    attempt.created = true;
    if (const int error = WriteDurably(file.get(), bytes, attempt))
        return {Next::Done, Status::Failure(SystemText(error))};
    if (const int error = LinkUnnamed(file.get(), name)) {
        if (error == EEXIST)
            return {Next::NameTaken};
        if (error == EOPNOTSUPP)
            return {Next::NoUnnamed};
        return {Next::Done, Status::Failure(SystemText(error))};
    }
    return {Next::Done, FinishNewFile(file, folder)};
}

// Where no unnamed file can be made: create under the name, and on failure
// remove it only while it is still this save's own file.
Created CreateNamed(const QByteArray& name, const QByteArray& folder, const HeaderBytes& bytes)
{
    Descriptor file(OpenPath(name, O_RDWR | O_CREAT | O_EXCL, 0666));
    if (!file.valid()) {
        if (errno == EEXIST)
            return {Next::NameTaken};
        return {Next::Done, Status::Failure(SystemText(errno))};
    }
    FileFacts made;
    if (const int error = FactsOf(file.get(), made))
        return {Next::Done, Status::Failure(SystemText(error))};
    LockHeader(file.get(), true);  // a reader that found the empty file may hold it for a moment
    SaveAttempt attempt;
    attempt.created = true;
    if (const int error = WriteDurably(file.get(), bytes, attempt))
        return {Next::Done, Status::Failure(UndoCreated(file.get(), name, made, attempt, SystemText(error)))};
    return {Next::Done, FinishNewFile(file, folder)};
}

}  // namespace

Result<HistoryHeader, ReadFailure> ReadHeaderFile(const QString& path)
{
    using R = Result<HistoryHeader, ReadFailure>;
    auto failed = [](ReadFailure::Kind kind, const QString& description) {
        return R::Failure({kind, description});
    };
    auto systemError = [&](int error) {
        return failed(error == ENOENT ? ReadFailure::Missing : ReadFailure::SystemError, SystemText(error));
    };
    const QByteArray name = QFile::encodeName(path);
    if (!NameEncodes(path, name))
        return failed(ReadFailure::InexactName, InexactNameText());
    Descriptor file(OpenPath(name, O_RDONLY));
    if (!file.valid()) {
        if (errno == ENOENT && NameMayStandForOtherBytes(path))
            return failed(ReadFailure::InexactName, InexactNameText());
        return systemError(errno);
    }
    // Shared: never a header that another Korvane is half-way through saving.
    FileFacts facts;
    if (std::optional<ReadFailure> refused = LockRegularFile(file.get(), false, facts))
        return R::Failure(*refused);

    HeaderBytes bytes{};
    const ssize_t got = ReadAtStart(file.get(), bytes.data(), kSize);
    if (got < 0)
        return systemError(errno);
    if (std::size_t(got) < kSize)
        return failed(ReadFailure::TooShort, TooShortText());
    if (const int error = file.close())
        return systemError(error);
    return R::Success(DecodeHeader(bytes));
}

Status WriteHeaderFile(const QString& path, const HistoryHeader& header)
{
    const QByteArray name = QFile::encodeName(path);
    if (!NameEncodes(path, name))
        return Status::Failure(InexactNameText());
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const HeaderBytes bytes = EncodeHeader(header);
    bool unnamed = true;
    // A name that is taken between the tries is then written as an existing file.
    for (int round = 0; round < 4; ++round) {
        Descriptor file(OpenPath(name, O_RDWR));
        if (file.valid())
            return WriteIntoExisting(file, bytes);
        if (errno != ENOENT)
            return Status::Failure(SystemText(errno));
        // Never create a file under a name that may stand for other bytes.
        if (NameMayStandForOtherBytes(path))
            return Status::Failure(InexactNameText());
        const Created created = unnamed ? CreateUnnamed(name, folder, bytes) : CreateNamed(name, folder, bytes);
        if (created.next == Next::Done)
            return created.status;
        if (created.next == Next::NoUnnamed)
            unnamed = false;
    }
    return Status::Failure(SystemText(EEXIST));
}

}  // namespace korvane
