#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// File arguments with wildcards. A Unix shell expands `*.hst` before the
// program starts; cmd and PowerShell hand it over as typed, and a Windows
// console program expands it itself. One file per platform:
// FilePatternsPosix.cpp, FilePatternsWindows.cpp.

namespace korvane {

// The file arguments as the program takes them. On Windows a name whose last
// part holds `*` or `?` becomes the regular files of its folder that match it
// (the folder part as written, the system's own search, the one `dir` makes;
// hidden and system files left out, as `dir` leaves them), in name order;
// with `recursive` (-r) those of every folder below it too, as `dir /s`
// lists them: each folder's own, then its subfolders' in name order, links
// to folders not followed. A pattern that matches none stays as it was.
// Elsewhere every name stays.
QStringList ExpandedFileNames(const QStringList& names, bool recursive);

// Why a name ExpandedFileNames left names no file: a pattern that matched
// none. Nothing for any other name, and for every name on Linux, where `*`
// is a letter of a name.
std::optional<QString> UnmatchedPattern(const QString& name);

}  // namespace korvane
