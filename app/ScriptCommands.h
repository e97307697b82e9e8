#pragma once

#include "fields/FieldValues.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// `korvane --show` and `korvane --set`: headers read and written from a
// terminal or a script, with no window and no display.

namespace korvane {

struct ScriptCommand {
    enum Kind { Show, Set, Diff, Undo, History } kind = Show;
    bool json = false;    // --show --json
    std::vector<int> rows;  // --show --fields: rows of layout::kFields; empty: every field
    bool dryRun = false;  // --set --dry-run, --undo --dry-run
    std::vector<FieldSetting> settings;  // --set; with --set-from, over the source's values
    std::optional<QString> source;       // --set-from
    bool fieldsGiven = false;            // --fields, its rows in `rows`
    QStringList files;    // as given
    bool recursive = false;  // -r: folders among the files are walked
};

// Prints each file's header, in the order given, as each is read; returns 0
// when every file was shown, 1 otherwise.
int RunShow(const ScriptCommand& command);

// Applies the settings to each distinct file and prints one line per file;
// returns 0 when every file was written or already held the values (with
// --dry-run: could be), 1 otherwise.
int RunSet(const ScriptCommand& command);

// Takes back the journal's newest command not yet taken back and prints one
// line per file (with --dry-run: what would happen); returns 0 when every
// file got its old header back or held it already, 1 otherwise.
int RunUndo(const ScriptCommand& command);

// Lists the journal's commands, newest first: time, what, how many files,
// the fields changed; returns 0, or 1 when a journal file was damaged.
int RunHistory();
// Compares the headers of the two files given and prints each field whose
// bytes differ; returns 0 when none does, 1 when some do, 2 when a file
// cannot be read.
int RunDiff(const ScriptCommand& command);

}  // namespace korvane
