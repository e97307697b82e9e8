#pragma once

// The system's words for the errors the tests meet, written out so that a
// wrong call, code or decoding in the file layer shows: glibc 2.36's on Linux,
// Wine 8's on Windows (whose tests run under Wine), in the languages the tests
// run under (LC_ALL of their registration), without a closing full stop, as
// they stand inside the file layer's sentences. Other languages get the
// English words.

#include <QLocale>
#include <QString>

#include <cerrno>
#include <cstddef>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace testfiles {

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

}  // namespace testfiles
