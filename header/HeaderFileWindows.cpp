// The Windows file layer: the same contract and the same undo rules
// (SaveRules.h) as the POSIX one beside it, on Win32 handles. Bytes from
// offset 384 on are never read or written.

#include "HeaderFile.h"

#include "HeaderCodec.h"
#include "SaveRules.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

namespace korvane {
namespace {

constexpr auto kSize = HistoryHeader::kSize;
constexpr ULONGLONG kLockWaitMs = 3000;
constexpr DWORD kLockRetryMs = 20;

// The system's own text, in the user's language. A sharing violation gets
// words of its own: the terminal may hold its history files open without
// letting others in, and the system's text says neither who nor what to do.
QString SystemText(DWORD error)
{
    if (error == ERROR_SHARING_VIOLATION) {
        return QStringLiteral("файл открыт другой программой, которая не даёт к нему доступа "
                              "(например, торговым терминалом); закройте её и повторите попытку");
    }
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, int(length)).trimmed()
                              : QStringLiteral("системная ошибка %1").arg(error);
    ::LocalFree(buffer);
    // The text goes inside our sentences ("...: text; note"), as strerror's
    // do, so without a full stop of its own.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Win32 takes a name longer than MAX_PATH only as an absolute path with the
// \\?\ prefix, which in turn wants backslashes and no "." or "..".
std::wstring Win32Name(const QString& path)
{
    QString name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Folders on the way may be no longer than MAX_PATH - 12 without it.
    if (name.size() >= MAX_PATH - 12 && !name.startsWith(QLatin1String("\\\\?\\"))
        && !name.startsWith(QLatin1String("\\\\.\\"))) {
        name = name.startsWith(QLatin1String("\\\\")) ? QLatin1String("\\\\?\\UNC\\") + name.mid(2)
                                                     : QLatin1String("\\\\?\\") + name;
    }
    return name.toStdWString();
}

// Closes on every path; a held byte-range lock is given back first, since
// the system frees a closed handle's locks only when it gets round to it.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    DWORD close()  // ERROR_SUCCESS or the error
    {
        if (!valid())
            return ERROR_SUCCESS;
        if (m_locked) {
            OVERLAPPED at{};
            ::UnlockFileEx(m_handle, 0, kSize, 0, &at);
        }
        const DWORD error = ::CloseHandle(m_handle) ? ERROR_SUCCESS : ::GetLastError();
        m_handle = INVALID_HANDLE_VALUE;
        return error;
    }

    // A lock on bytes 0-383, shared for a read and exclusive for a save,
    // waiting briefly for another holder. Unlike POSIX locks these also
    // keep out programs that take none, for as long as they are held.
    bool lockHeader(bool exclusive, DWORD& error)
    {
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        const ULONGLONG deadline = ::GetTickCount64() + kLockWaitMs;
        for (;;) {
            OVERLAPPED at{};
            if (::LockFileEx(m_handle, flags, 0, kSize, 0, &at)) {
                m_locked = true;
                return true;
            }
            error = ::GetLastError();
            if (error != ERROR_LOCK_VIOLATION || ::GetTickCount64() >= deadline)
                return false;
            ::Sleep(kLockRetryMs);
        }
    }

private:
    HANDLE m_handle;
    bool m_locked = false;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Open(const std::wstring& name, DWORD access, DWORD share, DWORD disposition)
{
    return ::CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Why a name could not be opened. A folder cannot be opened as a file at all
// and a read-only file not for writing; both come back as "access denied",
// which says neither.
ReadFailure OpenFailure(const std::wstring& name, DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return {ReadFailure::Missing, SystemText(error)};
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return {ReadFailure::NotRegularFile, NotRegularFileText()};
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return {ReadFailure::SystemError, QStringLiteral("файл только для чтения (%1)").arg(SystemText(error))};
    }
    return {ReadFailure::SystemError, SystemText(error)};
}

// What the handle is: a regular file and its size, or anything else (a pipe,
// a console, a device).
struct FileKind {
    bool regular = false;
    qint64 size = 0;
};

Result<FileKind, DWORD> Inspect(HANDLE file)
{
    using R = Result<FileKind, DWORD>;
    const DWORD type = ::GetFileType(file);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
        return R::Failure(::GetLastError());
    if (type != FILE_TYPE_DISK)
        return R::Success({});
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info))
        return R::Failure(::GetLastError());
    return R::Success({!info.Directory, info.EndOfFile.QuadPart});
}

// Learns that the handle is a regular file, then takes the header's lock;
// anything else is refused before a byte is read. The file's size, or why not.
Result<qint64, ReadFailure> LockRegularFile(Handle& file, bool exclusive)
{
    using R = Result<qint64, ReadFailure>;
    const auto kind = Inspect(file.get());
    if (!kind.ok())
        return R::Failure({ReadFailure::SystemError, SystemText(kind.error())});
    if (!kind.value().regular)
        return R::Failure({ReadFailure::NotRegularFile, NotRegularFileText()});
    DWORD error = ERROR_SUCCESS;
    if (!file.lockHeader(exclusive, error)) {
        if (error == ERROR_LOCK_VIOLATION)
            return R::Failure({ReadFailure::Busy, LockedText()});
        return R::Failure({ReadFailure::SystemError, SystemText(error)});
    }
    return R::Success(kind.value().size);
}

OVERLAPPED At(std::size_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    return at;
}

// Reads up to kSize bytes at offset 0 into `data`; ERROR_SUCCESS or the error.
DWORD ReadHead(HANDLE file, QByteArray& data)
{
    HeaderBytes bytes{};
    std::size_t done = 0;
    while (done < kSize) {
        OVERLAPPED at = At(done);
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + done, DWORD(kSize - done), &got, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            return error;
        }
        if (got == 0)
            break;
        done += got;
    }
    data = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(done));
    return ERROR_SUCCESS;
}

// Writes `size` bytes at offset 0; `done` counts what reached the file.
DWORD WriteAtStart(HANDLE file, const char* data, std::size_t size, std::size_t& done)
{
    done = 0;
    while (done < size) {
        OVERLAPPED at = At(done);
        DWORD put = 0;
        if (!::WriteFile(file, data + done, DWORD(size - done), &put, &at))
            return ::GetLastError();
        if (put == 0)
            return ERROR_WRITE_FAULT;
        done += put;
    }
    return ERROR_SUCCESS;
}

DWORD Flush(HANDLE file)
{
    return ::FlushFileBuffers(file) ? ERROR_SUCCESS : ::GetLastError();
}

// Writes the header at offset 0 and makes it durable; `attempt.written`
// counts what reached the file. On NTFS the flush also makes a new file's
// entry durable: there is no folder to sync.
DWORD WriteDurably(HANDLE file, const HeaderBytes& bytes, SaveAttempt& attempt)
{
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t done = 0;
    DWORD error = WriteAtStart(file, data, kSize, done);
    attempt.written = QByteArray(data, qsizetype(done));
    if (error == ERROR_SUCCESS)
        error = Flush(file);
    return error;
}

// The size and bytes 0-383 of the file as the failed save leaves it.
DWORD LookAgain(HANDLE file, FileNow& now)
{
    const auto kind = Inspect(file);
    if (!kind.ok())
        return kind.error();
    now.size = kind.value().size;
    return ReadHead(file, now.head);
}

bool SetSize(HANDLE file, qint64 size)
{
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &info, sizeof info);
}

// Removes the file behind the handle when it closes, not whatever its name
// means by then.
bool RemoveOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info);
}

// Undoes what a failed save did, as far as that harms nobody, and says what
// is left.
QString Undo(HANDLE file, const SaveAttempt& attempt, const QString& systemText)
{
    FileNow now;
    if (const DWORD error = LookAgain(file, now)) {
        const QString why = SystemText(error);
        return SaveFailureText(systemText, attempt.created ? RemoveFailedNote(why) : UndoFailedNote(why));
    }
    const UndoPlan plan = PlanUndo(attempt, now);
    if (plan.remove && !RemoveOnClose(file))
        return SaveFailureText(systemText, RemoveFailedNote(SystemText(::GetLastError())));
    DWORD error = ERROR_SUCCESS;
    std::size_t done = 0;
    const qsizetype changed = std::min(attempt.headBefore.size(), attempt.written.size());
    if (plan.putBack)
        error = WriteAtStart(file, attempt.headBefore.constData(), std::size_t(changed), done);
    if (error == ERROR_SUCCESS && plan.shorten && !SetSize(file, attempt.sizeBefore))
        error = ::GetLastError();
    if (error == ERROR_SUCCESS && plan.putBack)
        error = Flush(file);
    if (error != ERROR_SUCCESS)
        return SaveFailureText(systemText, UndoFailedNote(SystemText(error)));
    return SaveFailureText(systemText, plan.note);
}

Status WriteInto(Handle& file, bool created, const HeaderBytes& bytes)
{
    const auto size = LockRegularFile(file, true);
    if (!size.ok())
        return Status::Failure(size.error().description);
    SaveAttempt attempt;
    attempt.created = created;
    attempt.sizeBefore = size.value();
    // What stands in bytes 0-383 now, to put back if the write cannot finish.
    if (const DWORD error = ReadHead(file.get(), attempt.headBefore))
        return Status::Failure(SystemText(error));
    if (const DWORD error = WriteDurably(file.get(), bytes, attempt))
        return Status::Failure(Undo(file.get(), attempt, SystemText(error)));
    if (const DWORD error = file.close())
        return Status::Failure(WrittenButCloseFailedText(SystemText(error)));
    return Status::Success({});
}

}  // namespace

Result<HistoryHeader, ReadFailure> ReadHeaderFile(const QString& path)
{
    using R = Result<HistoryHeader, ReadFailure>;
    // A NUL would end the name early for the system; UTF-16 holds the rest.
    if (path.contains(QChar(0)))
        return R::Failure({ReadFailure::InexactName, InexactNameText()});
    const std::wstring name = Win32Name(path);
    Handle file(Open(name, GENERIC_READ, kShareAll, OPEN_EXISTING));
    if (!file.valid())
        return R::Failure(OpenFailure(name, ::GetLastError()));
    // Shared: never a header that another Korvane is half-way through saving.
    if (const auto size = LockRegularFile(file, false); !size.ok())
        return R::Failure(size.error());
    QByteArray head;
    if (const DWORD error = ReadHead(file.get(), head))
        return R::Failure({ReadFailure::SystemError, SystemText(error)});
    if (head.size() < qsizetype(kSize))
        return R::Failure({ReadFailure::TooShort, TooShortText()});
    HeaderBytes bytes{};
    std::copy(head.begin(), head.end(), bytes.begin());
    return R::Success(DecodeHeader(bytes));
}

Status WriteHeaderFile(const QString& path, const HistoryHeader& header)
{
    if (path.contains(QChar(0)))
        return Status::Failure(InexactNameText());
    const std::wstring name = Win32Name(path);
    const HeaderBytes bytes = EncodeHeader(header);
    // A name that is taken between the tries is then written as an existing file.
    for (int round = 0; round < 4; ++round) {
        Handle existing(Open(name, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING));
        if (existing.valid())
            return WriteInto(existing, false, bytes);
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            return Status::Failure(OpenFailure(name, ::GetLastError()).description);
        // Shared for reading only: while this save runs no one else can
        // write, rename or delete the new file, so on failure it is still
        // this save's own file, under its name, with only its bytes.
        Handle created(Open(name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW));
        if (created.valid())
            return WriteInto(created, true, bytes);
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return Status::Failure(OpenFailure(name, ::GetLastError()).description);
    }
    return Status::Failure(SystemText(ERROR_FILE_EXISTS));
}

}  // namespace korvane
