/*
 * Decides how much of a failed save can be undone and words the outcome for the user. PlanUndo
 * compares what the save recorded with the file as it is now; it touches no file itself, so
 * carrying out the plan is left to its caller. What the plan leaves behind it describes in a note,
 * which SaveFailureText can append to the system's error text. No state is kept between calls.
 */
#include "header/SaveRules.h"

#include "header/HistoryHeader.h"

#include <QFile>

#include <algorithm>

namespace korvane {

QString NotRegularFileText()
{
    return QStringLiteral("это не обычный файл (папка, канал или устройство)");
}

QString TooShortText()
{
    // The number comes from the constant, so the text follows a change of the header's size.
    return QStringLiteral("файл короче %1 байт").arg(HistoryHeader::kSize);
}

QString LockedText()
{
    // Wine maps a Windows program's range locks to the same POSIX locks, so
    // the holder need not be Korvane.
    return QStringLiteral("файл занят: другая программа (например, другое окно Korvane) сейчас читает"
                          " или записывает его заголовок. Повторите попытку чуть позже");
}

QString InexactNameText()
{
    return QStringLiteral("имя файла нельзя передать системе в точности: в нём есть байты не в кодировке UTF-8"
                          " или знаки, которых не бывает в именах файлов. Переименуйте файл и повторите попытку");
}

QString DanglingLinkText()
{
    return QStringLiteral("это символическая ссылка на файл, которого нет; Korvane не создаёт файл по ссылке."
                          " Укажите сам файл или удалите ссылку");
}

QString PseudoFileText()
{
    return QStringLiteral("это не обычный файл, а файл ядра системы (как в /proc и /sys): его содержимое"
                          " создаёт сама система, и заголовка истории в нём нет");
}

QString RemovedAfterConfirmationText()
{
    return QStringLiteral("файл удалён или переименован после подтверждения сохранения; ничего не записано"
                          " и не создано");
}

QString ReplacedAfterConfirmationText()
{
    return QStringLiteral("после подтверждения сохранения файл заменён другим под тем же именем; ничего"
                          " не записано");
}

QString AppearedAfterConfirmationText()
{
    return QStringLiteral("после подтверждения сохранения под этим именем появился файл, которого не было;"
                          " ничего не записано");
}

QString OtherFileNowText()
{
    return QStringLiteral("под этим именем теперь другой файл, не тот, что был записан");
}

QString ForeignHeaderNote()
{
    return QStringLiteral("прежний заголовок не возвращён: пока шло сохранение, байты 0–383 изменила"
                          " другая программа, и в файле оставлено то, что она записала");
}

QString NotShortenedNote(qint64 sizeBefore)
{
    // One arg call fills both %1 places: for a file of 200 bytes the note names bytes 200 to 383
    // as left over.
    return QStringLiteral("прежние байты заголовка возвращены, но файл не укорочен до прежних %1 байт:"
                          " пока шло сохранение, в него дописали данные, и байты с %1 по 383"
                          " остались от нового заголовка")
        .arg(sizeBefore);
}

UndoPlan PlanUndo(const SaveAttempt& attempt, const FileNow& now)
{
    // The default plan does nothing, so an early return leaves the file as it is.
    UndoPlan plan;
    // Bytes 0.. as this save left them: its own bytes over what it found.
    const QByteArray expected = attempt.written + attempt.headBefore.mid(attempt.written.size());
    // Only the expected length is compared, so bytes added after it do not count as a foreign
    // change. A head cut shorter than expected never matches.
    if (now.head.left(expected.size()) != expected) {
        plan.note = ForeignHeaderNote();
        return plan;
    }
    plan.putBack = true;
    // With 200 bytes before and 384 written, grownTo is 384. With 1000 before it stays 1000: the
    // save overwrote bytes without growing the file, and putting them back is enough.
    const qint64 grownTo = std::max<qint64>(attempt.sizeBefore, attempt.written.size());
    if (grownTo > attempt.sizeBefore) {
        // Any other size means someone else changed the file's length, and cutting it could
        // destroy their data. In the example, 384 allows shortening, while 500 keeps the file long
        // and sets the note, though the old 200 bytes still go back.
        if (now.size == grownTo)
            plan.shorten = true;
        else
            plan.note = NotShortenedNote(attempt.sizeBefore);
    }
    return plan;
}

QString SaveFailureText(const QString& systemText, const QString& note)
{
    // An empty note means nothing more to report, so no separator is left dangling.
    return note.isEmpty() ? systemText : systemText + QStringLiteral("; ") + note;
}

QString UndoFailedNote(const QString& systemText)
{
    return QStringLiteral("вернуть прежний заголовок не удалось (%1): в байтах 0–383 может остаться новый"
                          " заголовок, целиком или частично")
        .arg(systemText);
}

QString RemoveFailedNote(const QString& privateName, const QString& systemText)
{
    const QString file = privateName.isEmpty() ? QStringLiteral("созданный файл")
                                               : QStringLiteral("созданный файл %1").arg(privateName);
    // Both values go in with one arg call: a file name that itself contains %2 is then not taken
    // for a placeholder.
    return QStringLiteral("%1 удалить не удалось (%2): в нём новый заголовок, целиком или частично")
        .arg(file, systemText);
}

QString SavedWithNoteText(const QString& note)
{
    // The sentence stops after "но", so the note must not be empty.
    return QStringLiteral("записан и сохранён на диске, но ") + note;
}

QString CloseFailedNote(const QString& systemText)
{
    return QStringLiteral("при закрытии файла система сообщила об ошибке: %1").arg(systemText);
}

QString StrayNameNote(const QString& privateName, const QString& systemText)
{
    return QStringLiteral("у файла осталось второе имя, скрытый файл %1: убрать его не удалось (%2)."
                          " Это не копия, а тот же файл; удалите это имя, и файл останется под своим")
        .arg(privateName, systemText);
}

QString CreatedButFolderUnsyncedText(const QString& systemText)
{
    // Syncing a file's data does not by itself make its folder entry durable, hence the two
    // separate statements.
    return QStringLiteral("файл создан, новый заголовок записан в него и сохранён на диске, но запись о файле"
                          " в папке не удалось сохранить на диске: %1. После сбоя питания файла может не оказаться")
        .arg(systemText);
}

}  // namespace korvane
