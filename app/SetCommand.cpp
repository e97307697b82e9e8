#include "app/Console.h"
#include "app/FilePatterns.h"
#include "app/FileWalk.h"
#include "app/ScriptCommands.h"
#include "app/SourceSettings.h"
#include "app/TextForm.h"
#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/GroupRun.h"
#include "fields/HeaderChange.h"
#include "fields/ScriptForm.h"
#include "header/ApplyFiles.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/Journal.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

namespace {

// What --dry-run adds for a file that would be written: each field that
// would change.
QString ChangedFields(const HistoryHeader& before, const HistoryHeader& after)
{
    QString text;
    for (const int field : EditedFields(before, after)) {
        const std::string_view name = LayoutOf(kShownFields[field]).name;
        text += QStringLiteral("\n  %1: %2 → %3")
                    .arg(QString::fromLatin1(name.data(), qsizetype(name.size())), FieldValueText(before, field),
                         FieldValueText(after, field));
    }
    return text;
}

// One file's line, from what the change did to it: the write, or with
// --dry-run the same steps up to the write (the file opened for writing
// under its lock), told as the write would be. A file found in a folder
// and shorter than a header is no history file either, as one whose header
// is not a history file's.
QString SetFile(const FileOutcome& done, bool found, bool dryRun, bool& failed, bool& notHistory)
{
    notHistory = done.kind == FileOutcome::NotWritten
                 && (done.failure.kind == FileFailure::Refused || (found && done.failure.kind == FileFailure::TooShort));
    failed = !Applied(done.kind);
    if (dryRun && done.kind == FileOutcome::Written)
        return QStringLiteral("будет записан") + ChangedFields(DecodeHeader(done.before), DecodeHeader(done.header));
    return OutcomeText(done);
}

}  // namespace

int RunSet(const ScriptCommand& given)
{
    ScriptCommand command = given;
    if (command.source) {
        const auto taken = SettingsFromSource(*command.source,
                                              command.fieldsGiven ? std::optional(command.rows) : std::nullopt,
                                              ReadStandardInput);
        if (!taken) {
            Print(Stream::Errors, QStringLiteral("korvane: ") + taken.error() + QLatin1Char('\n'));
            return 2;
        }
        command.settings = Overridden(taken.value(), command.settings);
    }
    const Result<Walk> walk = WalkNames(command.files, command.recursive);
    if (!walk) {
        Print(Stream::Errors, QStringLiteral("korvane: ") + walk.error() + QLatin1Char('\n'));
        return 2;
    }
    const std::vector<WalkedFile>& files = walk.value().files;
    QStringList paths;
    std::vector<std::optional<FileIdentity>> identities;
    for (const WalkedFile& file : files) {
        paths << file.path;
        identities.push_back(file.identity);
    }
    SkippedFiles skipped(walk.value());
    // Recorded before any file is touched; a journal that cannot be written
    // stops the command there.
    std::unique_ptr<WriteLog> journal;
    if (!command.dryRun) {
        auto begun = Journal::Begin(given.source ? JournalCommand::SetFrom : JournalCommand::Set);
        if (!begun) {
            Print(Stream::Errors, QStringLiteral("korvane: ") + begun.error().description + QLatin1Char('\n'));
            return 1;
        }
        journal = std::move(begun.value());
    }
    int status = 0;
    const HeaderChange change = ChangeOf(command.settings);
    // Each name as the walk found it: told apart, and its volume's kind kept
    // for the look right before its write.
    const std::vector<qsizetype> first = FirstNamesOf(paths, identities);
    const Writing writing = command.dryRun ? Writing::Predict : Writing::Write;
    // The files to change: each name's first, unless it is a pattern that
    // matched nothing.
    std::vector<std::optional<QString>> unmatched(std::size_t(paths.size()));
    std::vector<ChosenFile> chosen;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (first[std::size_t(i)] != i)
            continue;
        unmatched[std::size_t(i)] = UnmatchedPattern(paths[i]);
        if (!unmatched[std::size_t(i)])
            chosen.push_back({paths[i], PlainVolumeOf(identities[std::size_t(i)])});
    }
    // The lines come out in the names' order, each as soon as its file and
    // those before it are done.
    qsizetype named = 0;
    std::size_t file = 0;
    const auto printUpTo = [&](std::size_t filesDone, std::span<const FileOutcome> outcomes, std::size_t from) {
        for (; named < paths.size(); ++named) {
            const qsizetype i = named;
            // Under -r a file found in a folder gets a line only when it was
            // written or tried: repeats and files that are no history files
            // are passed over, and the last line counts the latter.
            const bool found = files[std::size_t(i)].folder >= 0;
            QString text;
            if (const qsizetype earlier = first[std::size_t(i)]; earlier != i) {
                if (found)
                    continue;
                text = QStringLiteral("тот же файл, что и %1").arg(NameOnOneLine(paths[earlier]));
            } else if (const std::optional<QString>& pattern = unmatched[std::size_t(i)]) {
                status = 1;
                text = OutcomeText({FileOutcome::NotWritten, {FileFailure::Missing, *pattern}});
            } else {
                if (file == filesDone)
                    break;
                bool failed = false;
                bool notHistory = false;
                text = SetFile(outcomes[file++ - from], found, command.dryRun, failed, notHistory);
                if (!failed || notHistory)
                    skipped.Found(files[std::size_t(i)], !notHistory);
                if (notHistory && found)
                    continue;
                if (failed)
                    status = 1;
            }
            Print(Stream::Output, NameOnOneLine(paths[i]) + QStringLiteral(": ") + text + QLatin1Char('\n'));
        }
    };
    ApplyInGroups(chosen, change, writing, journal.get(), {},
                  [&](std::size_t from, std::span<const FileOutcome> outcomes) {
                      printUpTo(from + outcomes.size(), outcomes, from);
                  });
    printUpTo(chosen.size(), {}, chosen.size());
    Print(Stream::Errors, skipped.Report(walk.value()));
    if (journal) {
        if (const FileStatus finished = journal->Finish(); !finished) {
            Print(Stream::Errors, QStringLiteral("korvane: ") + finished.error().description + QLatin1Char('\n'));
            status = 1;
        }
    }
    return skipped.AnyFolderWithoutHistory() ? 1 : status;
}

}  // namespace korvane
