#pragma once

// Taking back a recorded command: each file's old header put back where the
// file still holds what the command wrote (HeaderFile.h's RestoreHeaderFile).

#include "header/FileResults.h"
#include "header/Journal.h"

#include <QString>

#include <optional>

namespace korvane {

// The newest command of `contents` not yet taken back, if any.
std::optional<RecordedCommand> LastToTakeBack(const JournalContents& contents);

// A file's outcome as the user reads it after its name; `dryRun` words what
// would happen.
QString TakenBackText(const TakenBack& outcome, bool dryRun = false);

// When the command wrote, as the user's clock read then.
QString CommandTimeText(const RecordedCommand& command);

// The question the window asks before taking `command` back.
QString TakeBackQuestion(const RecordedCommand& command);

}  // namespace korvane
