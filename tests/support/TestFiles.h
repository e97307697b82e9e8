#pragma once

// Small helpers for tests that work on real files in a temporary folder.

#include "header/FileSystem.h"
#include "header/HeaderCodec.h"
#include "tests/support/SystemWords.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <optional>

namespace testfiles {

inline QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifdef Q_OS_WIN
// Under Wine, whose file index is the Linux inode and whose creation time
// moves with every write, a file made again under the same inode cannot be
// told from the one before.
inline bool RunsUnderWine()
{
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#else
inline bool RunsUnderWine() { return false; }
#endif

// Removes the file and makes another under its name, as `rm f; printf ... > f`
// does, until the new one has the removed one's number (at once, on ext4);
// the files made meanwhile are moved into `aside` so that their numbers are
// not offered again. Whether it got it.
inline bool RemadeUnderItsNumber(const QString& path, const QByteArray& bytes, const QString& aside)
{
    const std::optional<korvane::FileIdentity> before = korvane::fs::IdentityOf(path);
    if (!before || !QFile::remove(path))
        return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!WriteFile(path, bytes))
            return false;
        const std::optional<korvane::FileIdentity> now = korvane::fs::IdentityOf(path);
        if (now && now->id.sameNumber(before->id))
            return true;
        QFile::rename(path, aside + QStringLiteral("/spare%1").arg(attempt));
    }
    return false;
}

// Hash of the whole file, for files too large to compare in memory twice.
inline QByteArray FileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// What the system says when a file is not there.
inline QString MissingFileText()
{
#ifdef Q_OS_WIN
    return WindowsText(ERROR_FILE_NOT_FOUND);
#else
    return SystemText(ENOENT);
#endif
}

// What the system says of an input/output error.
inline QString IoErrorText()
{
#ifdef Q_OS_WIN
    return WindowsText(ERROR_IO_DEVICE);
#else
    return SystemText(EIO);
#endif
}

inline QByteArray ToByteArray(const korvane::HeaderBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The 384 bytes a file holds for `header`.
inline QByteArray Encoded(const korvane::HistoryHeader& header)
{
    return ToByteArray(korvane::EncodeHeader(header));
}

}  // namespace testfiles
