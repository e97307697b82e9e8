#include "SaveRules.h"

#include "HeaderFile.h"
#include "HistoryHeader.h"

#include <QFile>

#include <algorithm>

namespace korvane {

QString NotRegularFileText()
{
    return QStringLiteral("это не обычный файл (папка, канал или устройство)");
}

QString TooShortText()
{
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

bool NameEncodes(const QString& path, const QByteArray& encoded)
{
    // A NUL would end the name early for the system.
    if (path.contains(QChar(0)))
        return false;
    // ASCII survives any file-name encoding, and checking saves a read a
    // fifth of its time; the rest must come back as it went.
    for (const QChar c : path) {
        if (c.unicode() >= 0x80)
            return QFile::decodeName(encoded) == path;
    }
    return true;
}

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
int Utf8Length(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? std::uint8_t(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    int length;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes)
{
    const QString decoded = QFile::decodeName(bytes);
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    QString name;
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = Utf8Length(bytes, at);
        if (length == 0) {
            name += QChar(char16_t(0xDC00 | std::uint8_t(bytes[at])));
            ++at;
        } else {
            name += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return name;
}

QString ForeignHeaderNote()
{
    return QStringLiteral("прежний заголовок не возвращён: пока шло сохранение, байты 0–383 изменила"
                          " другая программа, и в файле оставлено то, что она записала");
}

QString NotShortenedNote(qint64 sizeBefore)
{
    return QStringLiteral("прежние байты заголовка возвращены, но файл не укорочен до прежних %1 байт:"
                          " пока шло сохранение, в него дописали данные, и байты с %1 по 383"
                          " остались от нового заголовка")
        .arg(sizeBefore);
}

UndoPlan PlanUndo(const SaveAttempt& attempt, const FileNow& now)
{
    UndoPlan plan;
    // Bytes 0.. as this save left them: its own bytes over what it found.
    const QByteArray expected = attempt.written + attempt.headBefore.mid(attempt.written.size());
    if (now.head.left(expected.size()) != expected) {
        plan.note = ForeignHeaderNote();
        return plan;
    }
    plan.putBack = true;
    const qint64 grownTo = std::max<qint64>(attempt.sizeBefore, attempt.written.size());
    if (grownTo > attempt.sizeBefore) {
        if (now.size == grownTo)
            plan.shorten = true;
        else
            plan.note = NotShortenedNote(attempt.sizeBefore);
    }
    return plan;
}

QString SaveFailureText(const QString& systemText, const QString& note)
{
    return note.isEmpty() ? systemText : systemText + QStringLiteral("; ") + note;
}

QString UndoFailedNote(const QString& systemText)
{
    return QStringLiteral("вернуть прежний заголовок не удалось (%1): в байтах 0–383 может остаться новый"
                          " заголовок, целиком или частично")
        .arg(systemText);
}

QString RemoveFailedNote(const QString& systemText)
{
    return QStringLiteral("созданный файл удалить не удалось (%1): в нём новый заголовок, целиком или частично")
        .arg(systemText);
}

QString WrittenButCloseFailedText(const QString& systemText)
{
    return QStringLiteral("новый заголовок записан в файл и сохранён на диске, но при закрытии файла система"
                          " сообщила об ошибке: %1")
        .arg(systemText);
}

QString CreatedButFolderUnsyncedText(const QString& systemText)
{
    return QStringLiteral("файл создан, новый заголовок записан в него и сохранён на диске, но запись о файле"
                          " в папке не удалось сохранить на диске: %1. После сбоя питания файла может не оказаться")
        .arg(systemText);
}

}  // namespace korvane
