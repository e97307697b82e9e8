// `korvane --undo [--dry-run]` and `korvane --history`: the journal of
// writes from a terminal.

#include "app/Console.h"
#include "app/ScriptCommands.h"
#include "app/TextForm.h"
#include "header/HeaderFile.h"
#include "header/TakeBack.h"

#include <QDir>

namespace korvane {

namespace {

// The journal files that were skipped, on standard error; whether any was.
bool ReportDamaged(const JournalContents& journal)
{
    for (const QString& line : journal.damaged)
        Print(Stream::Errors, QStringLiteral("korvane: ") + line + QLatin1Char('\n'));
    return !journal.damaged.isEmpty();
}

}  // namespace

// Returns 0 only when each entry came out Restored or AlreadyOld and, outside a dry run, the mark
// was written. Damaged journals are reported but leave the status alone, unlike in RunHistory.
int RunUndo(const ScriptCommand& command)
{
    const JournalContents journal = ReadLastToTakeBack();
    ReportDamaged(journal);
    const std::optional<RecordedCommand> last = LastToTakeBack(journal);
    if (!last) {
        Print(Stream::Errors, QStringLiteral("korvane: в журнале записей нет записи, которую можно отменить\n"));
        return 1;
    }
    int status = 0;
    // One entry's failure does not stop the loop: the rest are still tried, each with its own
    // output line, and the status remembers the failure.
    for (const JournalEntry& entry : last->entries) {
        const TakenBack outcome = RestoreHeaderFile(entry, command.dryRun);
        if (outcome.kind != TakenBack::Restored && outcome.kind != TakenBack::AlreadyOld)
            status = 1;
        Print(Stream::Output, NameOnOneLine(entry.path) + QStringLiteral(": ")
                                  + TakenBackText(outcome, command.dryRun) + QLatin1Char('\n'));
    }
    // A dry run leaves the journal unmarked. Otherwise the mark is written once, after the whole
    // loop, even if an entry failed.
    if (!command.dryRun) {
        if (const FileStatus marked = MarkTakenBack(*last); !marked) {
            Print(Stream::Errors, QStringLiteral("korvane: ") + marked.error().description + QLatin1Char('\n'));
            status = 1;
        }
    }
    return status;
}

int RunHistory()
{
    const JournalContents journal = ReadJournal();
    if (journal.commands.empty())
        Print(Stream::Output, QStringLiteral("Журнал записей пуст.\n"));
    for (const RecordedCommand& command : journal.commands) {
        // The two-text arg fills %1 and %2 in one pass; each later arg takes the lowest marker
        // left, so the count must come before the fields.
        QString line = QStringLiteral("%1  %2, файлов: %3, поля: %4")
                           .arg(CommandTimeText(command), CommandText(command.what))
                           .arg(command.entries.size())
                           .arg(ChangedFields(command).join(QStringLiteral(", ")));
        if (command.takenBack)
            line += QStringLiteral(" (отменена)");
        Print(Stream::Output, line + QLatin1Char('\n'));
    }
    // Damage gives 1 even though the readable commands were listed; an empty journal alone gives
    // 0.
    return ReportDamaged(journal) ? 1 : 0;
}

}  // namespace korvane
