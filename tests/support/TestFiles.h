#pragma once

// Small helpers for tests that work on real files in a temporary folder.

#include "HeaderCodec.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QString>

#include <cerrno>
#include <cstddef>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

// The system's words for an error, written out so that a wrong call, code or
// decoding in the file layer shows: glibc 2.36's on Linux, Wine 8's on
// Windows (whose tests run under Wine), in the languages the tests run under
// (LC_ALL of their registration), without a closing full stop, as they stand
// inside the file layer's sentences. Other languages get the English words.
struct SystemWords {
    long code;
    const char* english;
    const char* russian;
    const char* german;
};

inline QString InThisLanguage(const SystemWords& words)
{
    switch (QLocale::system().language()) {
    case QLocale::Russian:
        return QString::fromUtf8(words.russian);
    case QLocale::German:
        return QString::fromUtf8(words.german);
    default:
        return QString::fromUtf8(words.english);
    }
}

template <std::size_t N>
QString WordsFor(const SystemWords (&table)[N], long code)
{
    for (const SystemWords& words : table)
        if (words.code == code)
            return InThisLanguage(words);
    return QStringLiteral("(no words written out for error %1)").arg(code);
}

#ifdef Q_OS_WIN
inline QString WindowsText(DWORD error)
{
    static const SystemWords table[] = {
        {ERROR_FILE_NOT_FOUND, "File not found", "Файл не найден", "Datei nicht gefunden"},
        {ERROR_PATH_NOT_FOUND, "Path not found", "Путь не найден", "Pfad nicht gefunden"},
        {ERROR_ACCESS_DENIED, "Access denied", "Доступ запрещён", "Zugriff verweigert"},
        {ERROR_IO_DEVICE, "I/O device error", "Ошибка ввода/вывода на устройстве", "E/A-Gerätefehler"},
    };
    return WordsFor(table, long(error));
}
#else
inline QString SystemText(int error)
{
    static const SystemWords table[] = {
        {ENOENT, "No such file or directory", "Нет такого файла или каталога", "Datei oder Verzeichnis nicht gefunden"},
        {EACCES, "Permission denied", "Отказано в доступе", "Keine Berechtigung"},
        {EPERM, "Operation not permitted", "Операция не позволена", "Die Operation ist nicht erlaubt"},
        {EISDIR, "Is a directory", "Это каталог", "Ist ein Verzeichnis"},
        {EIO, "Input/output error", "Ошибка ввода/вывода", "Eingabe-/Ausgabefehler"},
        {EFBIG, "File too large", "Файл слишком велик", "Die Datei ist zu groß"},
        {ENOSPC, "No space left on device", "На устройстве не осталось свободного места",
         "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
        {EROFS, "Read-only file system", "Файловая система доступна только для чтения", "Das Dateisystem ist nur lesbar"},
    };
    return WordsFor(table, error);
}
#endif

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
