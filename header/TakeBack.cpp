/*
 * Picks the recorded command to take back next and words the question, the time and each file's
 * outcome for the user.
 */
#include "header/TakeBack.h"

namespace korvane {

std::optional<RecordedCommand> LastToTakeBack(const JournalContents& contents)
{
    // The first match is the newest only because of this order. Commands already taken back are
    // skipped, so repeated use steps further into the past.
    for (const RecordedCommand& command : contents.commands)  // newest first
        if (!command.takenBack)
            return command;
    return std::nullopt;
}

QString TakenBackText(const TakenBack& outcome, bool dryRun)
{
    switch (outcome.kind) {
    case TakenBack::Restored: return dryRun ? QStringLiteral("будет возвращён") : QStringLiteral("возвращён");
    // Same words for a dry run, since the file already holds the old values either way.
    case TakenBack::AlreadyOld: return QStringLiteral("уже содержал прежние значения");
    case TakenBack::ChangedSince:
        return dryRun ? QStringLiteral("изменён после записи — не будет возвращён")
                      : QStringLiteral("изменён после записи — не возвращён");
    case TakenBack::NotRestored:
        // Only this outcome shows the reason.
        return (dryRun ? QStringLiteral("не будет возвращён: ") : QStringLiteral("не возвращён: ")) + outcome.reason;
    }
    return {};
}

QString CommandTimeText(const RecordedCommand& command)
{
    return command.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString TakeBackQuestion(const RecordedCommand& command)
{
    return QStringLiteral("Будут возвращены прежние заголовки файлов (%1), записанные %2. Продолжить?")
        .arg(command.entries.size())
        .arg(CommandTimeText(command));
}

}  // namespace korvane
