#pragma once

// What a failed save may undo without harming anyone else's data, and what
// the user is told about the file. The same rules for every platform's file
// layer; only the system calls differ.

#include <QByteArray>
#include <QString>

namespace korvane {

// Failures of the file layer that are not the system's own error texts.
QString NotRegularFileText();
QString TooShortText();
QString LockedText();       // another program (another Korvane) kept the header locked too long
QString InexactNameText();  // the name cannot be handed to the system as it was given

// Whether the system would receive the name as given (`encoded`, from
// QFile::encodeName): false for a character the file-name encoding cannot
// hold, and for a NUL.
bool NameEncodes(const QString& path, const QByteArray& encoded);
// U+FFFD in a name may stand for bytes that were not valid text when the name
// was listed: such a name is used only for a file that exists under it.
bool NameMayStandForOtherBytes(const QString& path);

// What a save that has begun writing knows about its file.
struct SaveAttempt {
    bool created = false;   // this save made the file under its name
    qint64 sizeBefore = 0;  // 0 for a created file
    QByteArray headBefore;  // bytes 0..min(sizeBefore, 384) as found
    QByteArray written;     // the new header's bytes that reached the file, from offset 0
};

// The file as it is when the save has failed. For a created file, sameFile
// tells whether its name still refers to the file this save made.
struct FileNow {
    bool sameFile = true;
    qint64 size = 0;
    QByteArray head;        // bytes 0..min(size, 384)
};

struct UndoPlan {
    bool putBack = false;   // write headBefore at offset 0 again
    bool shorten = false;   // then cut the file back to sizeBefore
    bool remove = false;    // remove the file this save created
    QString note;           // what is left in the file, when not all is undone
};

// Old bytes go back only over bytes 0-383 that still hold exactly what this
// save wrote; a file is shortened only to undo this save's own growth and
// only while nothing was added after it; a created file is removed only
// while it is the same file and holds nothing but this save's bytes.
UndoPlan PlanUndo(const SaveAttempt& attempt, const FileNow& now);

// Descriptions of a failed save, after the system's text of the error.
QString SaveFailureText(const QString& systemText, const QString& note = {});
QString UndoFailedNote(const QString& systemText);
QString RemoveFailedNote(const QString& systemText);

// The header is already durable when these fail: the description says so.
QString WrittenButCloseFailedText(const QString& systemText);
QString CreatedButFolderUnsyncedText(const QString& systemText);

}  // namespace korvane
