#pragma once

// What a failed save may undo without harming anyone else's data, and what
// the user is told about the file. The same rules for every platform's file
// layer; only the system calls differ.

#include "header/FileIdentity.h"

#include <QByteArray>
#include <QString>

namespace korvane {

// Failures of the file layer that are not the system's own error texts.
QString NotRegularFileText();
QString TooShortText();
QString LockedText();       // another program (another Korvane) kept the header locked too long
QString InexactNameText();  // the name cannot be handed to the system as it was given
QString DanglingLinkText();  // a symbolic link to nothing
QString PseudoFileText();   // a file whose contents the kernel makes up (procfs, sysfs, ...)
// The name no longer means what the save's confirmation described.
QString RemovedAfterConfirmationText();
QString ReplacedAfterConfirmationText();
QString AppearedAfterConfirmationText();
// The name now means another file than the one a journal's command wrote.
QString OtherFileNowText();

// What a save that has begun writing into a file it found knows about it.
struct SaveAttempt {
    qint64 sizeBefore = 0;
    QByteArray headBefore;  // bytes 0..min(sizeBefore, 384) as found
    QByteArray written;     // the new header's bytes that reached the file, from offset 0
    FileId id;              // the file found
};

// The file as it is when the save has failed.
struct FileNow {
    qint64 size = 0;
    QByteArray head;        // bytes 0..min(size, 384)
};

struct UndoPlan {
    bool putBack = false;   // write headBefore at offset 0 again
    bool shorten = false;   // then cut the file back to sizeBefore
    QString note;           // what is left in the file, when not all is undone
    friend bool operator==(const UndoPlan&, const UndoPlan&) = default;
};

// Old bytes go back only over bytes 0-383 that still hold exactly what this
// save wrote; a file is shortened only to undo this save's own growth and
// only while nothing was added after it. A file the save made is private to
// it until it is named, so it is simply removed.
UndoPlan PlanUndo(const SaveAttempt& attempt, const FileNow& now);

// Notes of what is left, when not all of a failed save could be undone.
QString ForeignHeaderNote();
QString NotShortenedNote(qint64 sizeBefore);

// Descriptions of a failed save, after the system's text of the error.
QString SaveFailureText(const QString& systemText, const QString& note = {});
QString UndoFailedNote(const QString& systemText);
// `privateName`: the new file's own name, empty for one that never had one.
QString RemoveFailedNote(const QString& privateName, const QString& systemText);

// A new file whose folder entry may be lost: a failure, though the header
// is in the file.
QString CreatedButFolderUnsyncedText(const QString& systemText);

// A save that succeeded though something failed after the header was
// durable: the outcome's words («записан и сохранён на диске, но ...»)
// with the notes of what failed.
QString SavedWithNoteText(const QString& note);
QString CloseFailedNote(const QString& systemText);
QString StrayNameNote(const QString& privateName, const QString& systemText);

}  // namespace korvane
