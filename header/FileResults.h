#pragma once

// What reading or writing a file's header answers with, from the system
// calls (FileSystem.h) up to their callers (HeaderFile.h).

#include "header/FileIdentity.h"
#include "header/HistoryHeader.h"
#include "header/Result.h"

#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// Why a file's header could not be read, with the text the user is shown:
// the system's own words for Missing and SystemError. Busy: another
// program kept the header locked too long; InexactName: the name cannot
// be handed to the system as it was given; Refused: a batch's guard would
// not have the header overwritten.
struct ReadFailure {
    enum Kind { Missing, TooShort, NotRegularFile, Busy, InexactName, Refused, SystemError } kind = SystemError;
    QString description;
};

// What stood under a name when its header was read for a save's
// confirmation, so that the save acts on the file the user was shown.
struct SeenFile {
    enum State { Unknown, Absent, Present } state = Unknown;
    FileId id;  // when Present
};

// What an update did to a file whose header it could read.
enum class Update { Written, AlreadyHeld };

// What taking a journal entry back did to its file.
struct TakenBack {
    enum Kind { Restored, AlreadyOld, ChangedSince, NotRestored } kind = NotRestored;
    QString reason;  // why NotRestored
};

// Why the header a batch read under the lock, right before its write, must
// not be overwritten, or nothing. Decided above this layer, where the fields
// are known; the file layer only asks.
using HeaderGuard = std::function<std::optional<QString>(const HeaderBytes&)>;

}  // namespace korvane
