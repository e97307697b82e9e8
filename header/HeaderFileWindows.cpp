// The Windows file layer: the same contract as the POSIX one beside it, on
// Win32 handles. Bytes from offset 384 on are never read or written.

#include "HeaderFile.h"

#include "HeaderCodec.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

constexpr auto kSize = HistoryHeader::kSize;
constexpr DWORD kLockWaitMs = 3000;
constexpr DWORD kLockRetryMs = 20;

QString NotRegularFile()
{
    return QStringLiteral("это не обычный файл (папка, канал или устройство)");
}

QString TooShort()
{
    return QStringLiteral("файл короче %1 байт").arg(kSize);
}

// The system's own text, in the user's language.
QString FormatSystemMessage(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, int(length)).trimmed()
                              : QStringLiteral("системная ошибка %1").arg(error);
    ::LocalFree(buffer);
    return text;
}

// The terminal may hold its history files open without letting others in;
// the system's own wording does not say who or what to do.
QString SystemError(DWORD error)
{
    if (error == ERROR_SHARING_VIOLATION) {
        return QStringLiteral("файл открыт другой программой, которая не даёт к нему доступа "
                              "(например, торговым терминалом); закройте её и повторите попытку");
    }
    return FormatSystemMessage(error);
}

QString LockTimeout()
{
    return QStringLiteral("заголовок файла занят другим сохранением или чтением дольше %1 с; "
                          "повторите попытку позже").arg(kLockWaitMs / 1000);
}

// Win32 takes a name longer than MAX_PATH only as an absolute path with the
// \\?\ prefix, which in turn wants backslashes and no "." or "..".
std::wstring Win32Name(const QString& path)
{
    QString name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // CreateFileW's limit is MAX_PATH; folders on the way are held to 248.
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
    ~Handle()
    {
        if (!valid())
            return;
        if (m_locked) {
            OVERLAPPED at{};
            ::UnlockFileEx(m_handle, 0, kSize, 0, &at);
        }
        ::CloseHandle(m_handle);
    }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

    // Takes a lock on bytes 0-383, shared for reading or exclusive for
    // writing, waiting a bounded time for another Korvane to finish. Locks
    // on Windows also keep out programs that take none while held.
    DWORD lockHeader(bool exclusive)
    {
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        const ULONGLONG deadline = ::GetTickCount64() + kLockWaitMs;
        for (;;) {
            OVERLAPPED at{};
            if (::LockFileEx(m_handle, flags, 0, kSize, 0, &at)) {
                m_locked = true;
                return ERROR_SUCCESS;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_LOCK_VIOLATION || ::GetTickCount64() >= deadline)
                return error;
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
QString OpenFailure(const std::wstring& name, DWORD error)
{
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return NotRegularFile();
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return QStringLiteral("файл только для чтения (%1)").arg(FormatSystemMessage(error));
    }
    return SystemError(error);
}

// What the handle is: a regular file and its size, or anything else (a pipe,
// a console, a device), which is refused before a byte is read.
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

// Makes sure the handle is a regular file and locks its header; returns
// the file's size.
Result<qint64> LockRegularFile(Handle& file, bool exclusive)
{
    const auto kind = Inspect(file.get());
    if (!kind.ok())
        return Result<qint64>::Failure(SystemError(kind.error()));
    if (!kind.value().regular)
        return Result<qint64>::Failure(NotRegularFile());
    if (const DWORD error = file.lockHeader(exclusive))
        return Result<qint64>::Failure(error == ERROR_LOCK_VIOLATION ? LockTimeout() : SystemError(error));
    return Result<qint64>::Success(kind.value().size);
}

OVERLAPPED At(std::size_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    return at;
}

// Reads up to `size` bytes at offset 0; returns the count read, or -1 with
// the error in `error`.
qint64 ReadAtStart(HANDLE file, std::uint8_t* data, std::size_t size, DWORD& error)
{
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(done);
        DWORD got = 0;
        if (!::ReadFile(file, data + done, DWORD(size - done), &got, &at)) {
            error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return qint64(done);
}

// Writes all `size` bytes at offset 0; returns the error or ERROR_SUCCESS,
// and in `done` how many bytes the system took.
DWORD WriteAtStart(HANDLE file, const std::uint8_t* data, std::size_t size, std::size_t& done)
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

bool SetSize(HANDLE file, qint64 size)
{
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &info, sizeof info);
}

// Removes the file behind the handle, not whatever the name means by now.
bool RemoveOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info);
}

// What a failed save did to the file, added to the system's reason.
QString WithOutcome(const QString& reason, const QString& outcome)
{
    return outcome.isEmpty() ? reason : QStringLiteral("%1; %2").arg(reason, outcome);
}

// Puts the old bytes back after a failed write into an existing file, but
// only where no one else has written since: bytes 0-383 must still be this
// save's (as far as it got) and the size what this save made it. Returns
// what stays in the file when it cannot be put back; empty when it was.
QString RollBack(HANDLE file, const HeaderBytes& before, std::size_t beforeCount, qint64 oldSize,
                 const HeaderBytes& written, std::size_t writtenCount)
{
    HeaderBytes expected = before;
    std::copy_n(written.begin(), writtenCount, expected.begin());
    const std::size_t expectedCount = std::max(beforeCount, writtenCount);
    const qint64 expectedSize = std::max(oldSize, qint64(writtenCount));

    HeaderBytes now{};
    DWORD error = ERROR_SUCCESS;
    const auto kind = Inspect(file);
    const qint64 nowCount = ReadAtStart(file, now.data(), kSize, error);
    if (!kind.ok() || nowCount < 0)
        return QStringLiteral("прежний заголовок вернуть не удалось, в файле может остаться новый");
    const bool untouched = std::size_t(nowCount) == expectedCount
                           && std::equal(now.begin(), now.begin() + expectedCount, expected.begin())
                           && (oldSize >= qint64(kSize) || kind.value().size == expectedSize);
    if (!untouched)
        return QStringLiteral("файл тем временем изменила другая программа, её байты оставлены как есть");

    std::size_t done = 0;
    bool restored = WriteAtStart(file, before.data(), beforeCount, done) == ERROR_SUCCESS;
    if (restored && oldSize < qint64(kSize))
        restored = SetSize(file, oldSize);
    if (restored)
        restored = Flush(file) == ERROR_SUCCESS;
    return restored ? QString()
                    : QStringLiteral("прежний заголовок вернуть не удалось, в файле может остаться новый");
}

}  // namespace

Result<HistoryHeader> ReadHeaderFile(const QString& path)
{
    using R = Result<HistoryHeader>;
    const std::wstring name = Win32Name(path);
    Handle file(Open(name, GENERIC_READ, kShareAll, OPEN_EXISTING));
    if (!file.valid())
        return R::Failure(OpenFailure(name, ::GetLastError()));

    if (const auto size = LockRegularFile(file, false); !size.ok())
        return R::Failure(size.error());

    HeaderBytes bytes{};
    DWORD error = ERROR_SUCCESS;
    const qint64 got = ReadAtStart(file.get(), bytes.data(), kSize, error);
    if (got < 0)
        return R::Failure(SystemError(error));
    if (std::size_t(got) < kSize)
        return R::Failure(TooShort());
    return R::Success(DecodeHeader(bytes));
}

Status WriteHeaderFile(const QString& path, const HistoryHeader& header)
{
    const std::wstring name = Win32Name(path);
    bool created = false;
    HANDLE handle = Open(name, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        // Shared for reading only: while this save runs no one else can
        // write, rename or delete the new file, so removing it again on
        // failure removes only this save's bytes.
        handle = Open(name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW);
        created = handle != INVALID_HANDLE_VALUE;
    }
    Handle file(handle);
    if (!file.valid())
        return Status::Failure(OpenFailure(name, ::GetLastError()));

    const auto oldSize = LockRegularFile(file, true);
    if (!oldSize.ok())
        return Status::Failure(oldSize.error());

    // What stands in bytes 0-383 now, to put back if the write cannot finish.
    HeaderBytes before{};
    DWORD error = ERROR_SUCCESS;
    const qint64 beforeCount = ReadAtStart(file.get(), before.data(), kSize, error);
    if (beforeCount < 0)
        return Status::Failure(SystemError(error));

    const HeaderBytes bytes = EncodeHeader(header);
    std::size_t written = 0;
    error = WriteAtStart(file.get(), bytes.data(), kSize, written);
    if (error == ERROR_SUCCESS)
        error = Flush(file.get());
    if (error == ERROR_SUCCESS)
        return Status::Success({});  // durable; closing a local handle reports nothing

    if (created) {
        const bool removed = RemoveOnClose(file.get());
        return Status::Failure(WithOutcome(
            SystemError(error), removed ? QString() : QStringLiteral("созданный файл удалить не удалось")));
    }
    return Status::Failure(WithOutcome(
        SystemError(error),
        RollBack(file.get(), before, std::size_t(beforeCount), oldSize.value(), bytes, written)));
}
