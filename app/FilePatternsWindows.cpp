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

// The entries of a folder that the system's search matches to the pattern
// (a name without folder), in name order: its rules are dir's, short 8.3
// names included where the volume keeps them. Folders or files, hidden and
// system ones left out as dir leaves them out.
QStringList Matches(const QString& folder, const QString& pattern, bool folders)
{
    constexpr DWORD kLeftOut = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    QStringList found;
    WIN32_FIND_DATAW entry;
    const QString search = folder + pattern;
    const HANDLE handle = FindFirstFileW(reinterpret_cast<const wchar_t*>(search.utf16()), &entry);
    if (handle == INVALID_HANDLE_VALUE)
        return found;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        const bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // A link or junction to a folder is not followed, as -r's walk does not.
        const bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if ((entry.dwFileAttributes & kLeftOut) || isFolder != folders || (folders && link)
            || name == QStringLiteral(".") || name == QStringLiteral(".."))
            continue;
        found << name;
    } while (FindNextFileW(handle, &entry));
    FindClose(handle);
    // Name order whatever order the file system keeps (FAT: as created).
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return found;
}

// The files matching the pattern in `folder` and, under -r, in each folder
// below it, as dir /s lists them: a folder's own first, then each subfolder.
void Collect(const QString& folder, const QString& pattern, bool recursive, QStringList& files)
{
    for (const QString& match : Matches(folder, pattern, false))
        files << folder + match;
    if (!recursive)
        return;
    for (const QString& sub : Matches(folder, QStringLiteral("*"), true))
        Collect(folder + sub + QLatin1Char('\\'), pattern, recursive, files);
}

}  // namespace

QStringList ExpandedFileNames(const QStringList& names, bool recursive)
{
    QStringList expanded;
    for (const QString& name : names) {
        QStringList matches;
        if (IsPattern(name)) {
            const qsizetype last = LastPartStart(name);
            Collect(name.left(last), name.mid(last), recursive, matches);
        }
        if (matches.isEmpty())
            expanded << name;
        else
            expanded << matches;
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
