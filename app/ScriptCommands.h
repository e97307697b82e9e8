#pragma once

#include "fields/FieldValues.h"

#include <QString>
#include <QStringList>

#include <vector>

// `korvane --show` and `korvane --set`: headers read and written from a
// terminal or a script, with no window and no display.

namespace korvane {

struct ScriptCommand {
    enum Kind { Show, Set } kind = Show;
    bool json = false;    // --show --json
    std::vector<int> rows;  // --show --fields: rows of layout::kFields; empty: every field
    bool dryRun = false;  // --set --dry-run
    std::vector<FieldSetting> settings;
    QStringList files;    // as given
};

// Prints each file's header, in the order given, as each is read; returns 0
// when every file was shown, 1 otherwise.
int RunShow(const ScriptCommand& command);

// Applies the settings to each distinct file and prints one line per file;
// returns 0 when every file was written or already held the values (with
// --dry-run: could be), 1 otherwise.
int RunSet(const ScriptCommand& command);

}  // namespace korvane
