/*
 * Reads the journal, asks for confirmation, runs the restore for each of the command's files and
 * reports what became of them. One vector of outcomes, with a slot per journal entry, carries the
 * results from the restoring step to the detail lines, the headline and the report's icon. A slot
 * still empty after the run means its file was not processed, which is how a cancelled run is told
 * apart.
 */
#include "editor/UndoCommand.h"

#include "editor/ApplyRun.h"
#include "header/ApplyFiles.h"
#include "header/HeaderFile.h"
#include "header/TakeBack.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The journal files skipped as damaged, after the other details.
QString WithDamaged(QStringList lines, const QStringList& damaged)
{
    // The empty string becomes a blank line between the two groups; with no lines before it, the
    // text begins with that blank line.
    if (!damaged.isEmpty())
        lines << QString() << damaged;
    return lines.join(QLatin1Char('\n'));
}

QString Headline(const std::vector<std::optional<TakenBack>>& outcomes)
{
    const auto count = [&](TakenBack::Kind kind) {
        return int(std::count_if(outcomes.begin(), outcomes.end(),
                                 [&](const std::optional<TakenBack>& o) { return o && o->kind == kind; }));
    };
    const int restored = count(TakenBack::Restored);
    // One empty slot is enough for the cancelled wording, which counts only restored files: of 5
    // files with 2 restored, 1 already old and 2 not reached, it says 2 of 5.
    if (std::any_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return !o; }))
        return QStringLiteral("Возврат отменён: возвращено %1 из %2.").arg(restored).arg(outcomes.size());
    return QStringLiteral("Возвращено: %1, уже содержали прежние значения: %2, не возвращено: %3.")
        .arg(restored)
        .arg(count(TakenBack::AlreadyOld))
        .arg(count(TakenBack::ChangedSince) + count(TakenBack::NotRestored));
}

}  // namespace

bool TakeBackLastWrite(QWidget* window, Prompts& prompts, const QString& target)
{
    const JournalContents journal = ReadLastToTakeBack();
    const std::optional<RecordedCommand> command = LastToTakeBack(journal);
    if (!command) {
        prompts.Inform(QStringLiteral("В журнале записей нет записи, которую можно отменить."),
                       WithDamaged({}, journal.damaged));
        return false;
    }
    QStringList files;
    for (const JournalEntry& entry : command->entries)
        files << Native(entry.path);
    if (!prompts.Confirm(TakeBackQuestion(*command), WithDamaged(files, journal.damaged)))
        return false;

    const int count = int(command->entries.size());
    // Sized before the run, so each index fills its own slot and the vector never grows meanwhile.
    std::vector<std::optional<TakenBack>> outcomes(static_cast<std::size_t>(count));
    int done = 0;
    {
        // The enclosing block destroys the progress before the report is shown.
        const std::unique_ptr<Progress> progress = prompts.ShowProgress(QStringLiteral("Возврат прежних заголовков..."), count);
        done = RunOffThread(window, count, *progress, [&](int i) {
            outcomes[std::size_t(i)] = RestoreHeaderFile(command->entries[std::size_t(i)], false);
        });
    }
    // Only an undo that went through every file counts: a cancelled one can
    // be run again, and the files it reached then say they hold the old values.
    QStringList lines;
    bool targetRestored = false;
    for (int i = 0; i < count; ++i) {
        const std::optional<TakenBack>& outcome = outcomes[std::size_t(i)];
        lines << files[i] + QStringLiteral(": ")
                     + (outcome ? TakenBackText(*outcome) : QStringLiteral("не обработан: отменено"));
        // A target that already held the old values leaves this false.
        if (outcome && outcome->kind == TakenBack::Restored && SameFile(command->entries[std::size_t(i)].path, target))
            targetRestored = true;
    }
    bool marked = true;
    if (done == count) {
        // A failed mark adds its error after a blank line and makes the report a warning; the
        // restored files are not rolled back.
        if (const FileStatus status = MarkTakenBack(*command); !status) {
            lines << QString() << status.error().description;
            marked = false;
        }
    }
    // An empty slot fails this test too, so a cancelled run is reported as a warning.
    const bool clean = marked && std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) {
        return o && (o->kind == TakenBack::Restored || o->kind == TakenBack::AlreadyOld);
    });
    prompts.Report(clean ? Prompts::Icon::Information : Prompts::Icon::Warning, Headline(outcomes),
                   lines.join(QLatin1Char('\n')));
    return targetRestored;
}

}  // namespace korvane
