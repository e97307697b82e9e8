#include "FileIdentity.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace korvane {

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    // A long name only as an absolute path with the \\?\ prefix, as the file layer gives it.
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\")))
        native.prepend(QLatin1String("\\\\?\\"));
    const std::wstring name = native.toStdWString();
    // No access asked for: enough for the file's facts, and a folder opens too.
    const HANDLE handle = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return FileIdentity{{info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
                        disk && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)};
}

}  // namespace korvane
