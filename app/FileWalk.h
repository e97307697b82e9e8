#pragma once

#include "header/FileIdentity.h"
#include "header/Result.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The files a script command acts on: the names given, and with -r each
// folder among them walked for its regular files.

namespace korvane {

struct WalkedFile {
    QString path;
    int folder = -1;  // index in Walk::folders of the folder it was found in; -1 for a name given
    std::optional<FileIdentity> identity;  // what the name led to when walked (IdentitiesOf)
};

struct Walk {
    std::vector<WalkedFile> files;  // in the order given, each folder's in name order
    QStringList folders;            // the folders given, as given
};

// Without `recursive` a folder among the names is refused (the reason says
// -r exists). With it each folder is walked, subfolders too, for regular
// files (links to files included) in name order; links to folders are not
// followed and a folder met twice is walked once, so no loop of links
// makes the walk endless. Other names stay as given, for the command to
// report. Every name is looked at once, and each file carries that look on.
Result<Walk> WalkNames(const QStringList& names, bool recursive);

// What a command under -r learns of the files found in folders, and says
// last on standard error: how many it passed over as no history files, and
// each folder that held none.
struct SkippedFiles {
    int notHistory = 0;
    std::vector<bool> folderHasHistory;  // by index in Walk::folders
    explicit SkippedFiles(const Walk& walk) : folderHasHistory(std::size_t(walk.folders.size()), false) {}
    // A file whose header was read: a history file or not. Names given count
    // for neither.
    void Found(const WalkedFile& file, bool history);
    // The lines to print last; empty when there is nothing to say.
    QString Report(const Walk& walk) const;
    bool AnyFolderWithoutHistory() const;
};

}  // namespace korvane
