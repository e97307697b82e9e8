#pragma once

// How names of files pass between the system's bytes and QString, exactly:
// a name either reaches the system as it was given or not at all.

#include <QByteArray>
#include <QString>

namespace korvane {

// A file name from the bytes the system gave it (a command line, a dropped
// URL). Bytes that are not UTF-8 become lone surrogates, which the file
// functions refuse: such a name never reaches the file whose name has
// U+FFFD where those bytes were.
QString FileNameFromBytes(const QByteArray& bytes);

// Whether the system would receive the name as given (`encoded`, from
// QFile::encodeName): the bytes decode back to the very name. False for a
// lone surrogate (FileNameFromBytes' mark of bytes that were not UTF-8) and
// for a NUL.
bool NameEncodes(const QString& path, const QByteArray& encoded);

}  // namespace korvane
