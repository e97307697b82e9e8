#include "app/FilePatterns.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace korvane {

namespace {

// Where the last part of a name starts: after its last separator, or after
// the drive of "C:*.hst".
qsizetype LastPartStart(const QString& name)
{
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    if (slash >= 0)
        return slash + 1;
    return name.size() >= 2 && name[1] == QLatin1Char(':') ? 2 : 0;
}

bool IsPattern(const QString& name)
{
    const QString last = name.mid(LastPartStart(name));
    return last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?'));
}

// The names in the folder that the system's search matches to the pattern:
// its rules are dir's, short 8.3 names included where the volume keeps
// them.
QStringList Matches(const QString& pattern)
{
    constexpr DWORD kLeftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    QStringList found;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.utf16()), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (!(entry.dwFileAttributes & kLeftOut))
            found << QString::fromWCharArray(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // Name order whatever order the file system keeps (FAT: as created).
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return found;
}

}  // namespace

QStringList ExpandedFileNames(const QStringList& names)
{
    QStringList expanded;
    for (const QString& name : names) {
        const QStringList matches = IsPattern(name) ? Matches(name) : QStringList();
        if (matches.isEmpty()) {
            expanded << name;
            continue;
        }
        const QString folder = name.left(LastPartStart(name));
        for (const QString& match : matches)
            expanded << folder + match;
    }
    return expanded;
}

std::optional<QString> UnmatchedPattern(const QString& name)
{
    // No Windows file name holds `*` or `?`: such a name left is a pattern
    // that matched nothing.
    if (!IsPattern(name))
        return std::nullopt;
    return QStringLiteral("ни один файл не подходит под этот шаблон");
}

}  // namespace korvane
