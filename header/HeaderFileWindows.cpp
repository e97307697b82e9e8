// The Win32 calls behind FileSystem.h. Bytes from offset 384 on are never
// read or written.

#include "header/FileSystem.h"

#include "header/SaveRules.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

#include <optional>
#include <string>

namespace korvane::fs {
namespace {

constexpr DWORD kSize = HistoryHeader::kSize;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Error Failed(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return {Error::Missing, error};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return {Error::Exists, error};
    case ERROR_LOCK_VIOLATION: return {Error::Busy, error};
    default: return {Error::Other, error};
    }
}

Error LastError()
{
    return Failed(::GetLastError());
}

// Win32 takes a name longer than MAX_PATH only as an absolute path with the
// \\?\ prefix, which in turn wants backslashes and no "." or "..". Windows
// itself resolves ".." in a name as text, so cleaning it here changes nothing.
std::wstring Win32Name(const QString& path)
{
    QString name = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // Folders on the way may be no longer than MAX_PATH - 12 without it.
    if (name.size() >= MAX_PATH - 12 && !name.startsWith(QLatin1String("\\\\?\\"))
        && !name.startsWith(QLatin1String("\\\\.\\"))) {
        name = name.startsWith(QLatin1String("\\\\")) ? QLatin1String("\\\\?\\UNC\\") + name.mid(2)
                                                     : QLatin1String("\\\\?\\") + name;
    }
    return name.toStdWString();
}

// A 64-bit number Win32 gives in two halves (a file index, a FILETIME).
quint64 Wide(DWORD high, DWORD low)
{
    return (quint64(high) << 32) | low;
}

// Wine gives as the creation time one that every write of the file's bars
// moves, and as the index the Linux inode: there the creation time is no
// mark of the file.
bool CreationTimeKept()
{
    static const bool kept = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
    return kept;
}

// The volume, the file index, and the creation time, which tells a file from
// one made later under the same index.
FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    const FILETIME& created = info.ftCreationTime;
    return {info.dwVolumeSerialNumber, Wide(info.nFileIndexHigh, info.nFileIndexLow),
            CreationTimeKept() ? Wide(created.dwHighDateTime, created.dwLowDateTime) : 0};
}

// What the name leads to, asked with no access at all: enough for the facts,
// and a folder, pipe or device opens so without acting.
std::optional<FileIdentity> Probe(const std::wstring& name)
{
    const HANDLE handle =
        ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    if (!known)
        return std::nullopt;
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return FileIdentity{IdOf(info), disk && !folder, folder};
}

OVERLAPPED At(qsizetype offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    return at;
}

// Writes all of `bytes`, from offset 0 on, or with `append` where the
// file's pointer stands (a file opened for appending); `done` counts the
// bytes that went.
Error WriteAll(HANDLE handle, const QByteArray& bytes, qsizetype& done, bool append = false)
{
    done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at = At(done);
        DWORD put = 0;
        if (!::WriteFile(handle, bytes.constData() + done, DWORD(bytes.size() - done), &put, append ? nullptr : &at))
            return LastError();
        if (put == 0)
            return Failed(ERROR_WRITE_FAULT);
        done += put;
    }
    return {};
}

// An open handle; closed on every path. A held byte-range lock is given back
// first, since the system frees a closed handle's locks only when it gets
// round to it. `Base` is File for a file that was found, NewFile for one
// this save makes.
template <typename Base>
class HandleFile : public Base {
public:
    explicit HandleFile(HANDLE handle) : m_handle(handle) {}
    ~HandleFile() override { close(); }

    Error facts(Facts& facts) override
    {
        const DWORD type = ::GetFileType(m_handle);
        if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
            return LastError();
        facts = {};
        if (type != FILE_TYPE_DISK)
            return {};  // a pipe, a console, a device
        FILE_STANDARD_INFO info{};
        if (!::GetFileInformationByHandleEx(m_handle, FileStandardInfo, &info, sizeof info))
            return LastError();
        BY_HANDLE_FILE_INFORMATION id{};
        if (!::GetFileInformationByHandle(m_handle, &id))
            return LastError();
        facts = {!info.Directory, false, info.EndOfFile.QuadPart, IdOf(id)};
        return {};
    }

    Error read(QByteArray& head) override
    {
        char data[kSize];
        DWORD done = 0;
        while (done < kSize) {
            OVERLAPPED at = At(done);
            DWORD got = 0;
            if (!::ReadFile(m_handle, data + done, kSize - done, &got, &at)) {
                if (::GetLastError() == ERROR_HANDLE_EOF)
                    break;
                return LastError();
            }
            if (got == 0)
                break;
            done += got;
        }
        head = QByteArray(data, qsizetype(done));
        return {};
    }

    Error write(const QByteArray& bytes, qsizetype& done) override { return WriteAll(m_handle, bytes, done); }

    // On NTFS this also makes a new file's entry durable.
    Error sync() override { return ::FlushFileBuffers(m_handle) ? Error{} : LastError(); }

    Error truncate(qint64 size) override
    {
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = size;
        return ::SetFileInformationByHandle(m_handle, FileEndOfFileInfo, &info, sizeof info) ? Error{} : LastError();
    }

    // Unlike POSIX locks these also keep out programs that take none, for as
    // long as they are held.
    Error tryLock(bool exclusive) override
    {
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        OVERLAPPED at{};
        if (::LockFileEx(m_handle, flags, 0, kSize, 0, &at)) {
            m_locked = true;
            return {};
        }
        const DWORD error = ::GetLastError();
        // A file system without byte-range locks.
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
            return {Error::NoLocks, error};
        return Failed(error);
    }

    Error close() override
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return {};
        if (m_locked) {
            OVERLAPPED at{};
            ::UnlockFileEx(m_handle, 0, kSize, 0, &at);
        }
        const Error error = ::CloseHandle(m_handle) ? Error{} : LastError();
        m_handle = INVALID_HANDLE_VALUE;
        return error;
    }

protected:
    HANDLE handle() const { return m_handle; }

private:
    HANDLE m_handle;
    bool m_locked = false;
};

using WinFile = HandleFile<File>;

// Under a private name of its own in the target's folder until complete,
// then moved to the target's name, never over another file.
class TemporaryFile : public HandleFile<NewFile> {
public:
    TemporaryFile(HANDLE handle, std::wstring temporary, std::wstring target)
        : HandleFile(handle), m_temporary(std::move(temporary)), m_target(std::move(target))
    {
    }

    Error name() override
    {
        // Without MOVEFILE_REPLACE_EXISTING a taken name fails; write-through
        // returns only once the move is on the disk.
        if (!::MoveFileExW(m_temporary.c_str(), m_target.c_str(), MOVEFILE_WRITE_THROUGH))
            return LastError();
        m_named = true;
        return {};
    }

    // The file behind the handle goes when it closes, whatever name it has.
    Error discard() override
    {
        if (m_named)
            return {};
        FILE_DISPOSITION_INFO info{};
        info.DeleteFile = TRUE;
        return ::SetFileInformationByHandle(handle(), FileDispositionInfo, &info, sizeof info) ? Error{} : LastError();
    }

    // As the user would type it: without the prefix of long names.
    Error removePrivateName() override { return {}; }  // a move leaves none

    QString privateName() const override
    {
        QString name = QString::fromStdWString(m_temporary);
        if (name.startsWith(QLatin1String("\\\\?\\UNC\\")))
            return QLatin1String("\\\\") + name.mid(8);
        if (name.startsWith(QLatin1String("\\\\?\\")))
            return name.mid(4);
        return name;
    }

private:
    std::wstring m_temporary;
    std::wstring m_target;
    bool m_named = false;
};

HANDLE Open(const std::wstring& name, DWORD access, DWORD share, DWORD disposition)
{
    return ::CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WinPlace : public Place {
public:
    explicit WinPlace(std::wstring name) : m_name(std::move(name)) {}

    Error open(bool write, std::unique_ptr<File>& file) override
    {
        // A pipe or a device is never opened for writing: that may act at once.
        if (write) {
            if (const std::optional<FileIdentity> identity = Probe(m_name); identity && !identity->regular)
                return {Error::NotFile, ERROR_ACCESS_DENIED};
        }
        const DWORD access = write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
        const HANDLE handle = Open(m_name, access, kShareAll, OPEN_EXISTING);
        if (handle != INVALID_HANDLE_VALUE) {
            file = std::make_unique<WinFile>(handle);
            return {};
        }
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file at all and a read-only file not
        // for writing; both come back as "access denied", which says neither.
        if (error == ERROR_ACCESS_DENIED) {
            const DWORD attributes = ::GetFileAttributesW(m_name.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return {Error::NotFile, error};
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
                return {Error::ReadOnly, error};
        }
        return Failed(error);
    }

    Error create(std::unique_ptr<NewFile>& file) override
    {
        const std::wstring::size_type slash = m_name.find_last_of(L'\\');
        const std::wstring folder = slash == std::wstring::npos ? std::wstring() : m_name.substr(0, slash + 1);
        // A random 64-bit name is taken by chance next to never: eight in a
        // row mean a folder that answers "exists" to any name, and more
        // tries would not change that.
        for (int tries = 0; tries < 8; ++tries) {
            const std::wstring temporary =
                folder + L".korvane-"
                + QString::number(QRandomGenerator::system()->generate64(), 36).toStdWString() + L".tmp";
            // Shared for reading only, and for the move to its name: no one
            // else writes or removes it meanwhile.
            const HANDLE handle = Open(temporary, GENERIC_READ | GENERIC_WRITE | DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW);
            if (handle != INVALID_HANDLE_VALUE) {
                file = std::make_unique<TemporaryFile>(handle, temporary, m_name);
                return {};
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return Failed(error);
        }
        return Failed(ERROR_FILE_EXISTS);
    }

    // MoveFileExW wrote the new entry through.
    Error syncFolder() override { return {}; }

    void pause(int milliseconds) override { ::Sleep(DWORD(milliseconds)); }

private:
    std::wstring m_name;
};

}  // namespace

// The system's own text, in the user's language. A sharing violation gets
// words of its own: the terminal may hold its history files open without
// letting others in, and the system's text says neither who nor what to do.
QString ErrorText(const Error& error)
{
    const DWORD code = DWORD(error.code);
    if (code == ERROR_SHARING_VIOLATION) {
        return QStringLiteral("файл открыт другой программой, которая не даёт к нему доступа "
                              "(например, торговым терминалом); закройте её и повторите попытку");
    }
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, int(length)).trimmed()
                              : QStringLiteral("системная ошибка %1").arg(code);
    ::LocalFree(buffer);
    // The text goes inside our sentences ("...: text; note"), as strerror's
    // do, so without a full stop of its own.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (error.kind == Error::ReadOnly)
        return QStringLiteral("файл только для чтения (%1)").arg(text);
    return text;
}

namespace {

// The name as the system is handed it, or nothing when it cannot be handed
// over as given (a NUL would end it early; UTF-16 holds the rest): the one
// check opening a name and asking who it is make.
std::optional<std::wstring> SystemName(const QString& path)
{
    if (path.contains(QChar(0)))
        return std::nullopt;
    return Win32Name(path);
}

}  // namespace

Result<std::unique_ptr<Place>, FileFailure> PlaceOf(const QString& path)
{
    using R = Result<std::unique_ptr<Place>, FileFailure>;
    std::optional<std::wstring> name = SystemName(path);
    if (!name)
        return R::Failure({FileFailure::InexactName, InexactNameText()});
    return R::Success(std::make_unique<WinPlace>(std::move(*name)));
}

namespace {

class WinJournalFile : public JournalFile {
public:
    explicit WinJournalFile(HANDLE handle) : m_handle(handle) {}
    ~WinJournalFile() override { ::CloseHandle(m_handle); }

    Error append(const QByteArray& bytes) override
    {
        qsizetype done = 0;
        return WriteAll(m_handle, bytes, done, true);
    }
    Error sync() override { return ::FlushFileBuffers(m_handle) ? Error{} : LastError(); }
    Error truncate(qint64 size) override
    {
        LARGE_INTEGER at{};
        at.QuadPart = size;
        if (!::SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(m_handle))
            return LastError();
        return {};
    }

private:
    HANDLE m_handle;
};

}  // namespace

Error CreateJournalFile(const QString& path, std::unique_ptr<JournalFile>& file)
{
    // One handle writes it, from start to end, so its own file pointer keeps
    // each write at the end (and a truncate moves it back).
    const HANDLE handle = ::CreateFileW(Win32Name(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastError();
    file = std::make_unique<WinJournalFile>(handle);
    return {};
}

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    const std::optional<std::wstring> name = SystemName(path);
    if (!name)
        return std::nullopt;
    return Probe(*name);
}

bool KernelMadeVolume(const QString&, quint64)
{
    return false;
}

}  // namespace korvane::fs
