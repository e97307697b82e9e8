/*
 * Words the effect of a save for its confirmation. A header that was read is compared with the one
 * to write and gives a line per difference; a failed read is told by its kind, since a missing or
 * short file can still be saved to, while other failures are just reported.
 */
#include "fields/SavePreview.h"

#include "fields/Conversions.h"
#include "fields/FillCollect.h"
#include "fields/HeaderComparison.h"

#include <QLocale>

namespace korvane {

namespace {

// "файл короче 384 байт" opens a sentence.
QString Capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

}  // namespace

QStringList DescribeChanges(const HistoryHeader& before, const HistoryHeader& after)
{
    const HeaderComparison comparison = CompareHeaders(before, after);
    // Shown and opaque fields merged back into header order.
    auto field = comparison.fields.begin();
    auto opaque = comparison.opaqueRows.begin();
    QStringList lines;
    while (field != comparison.fields.end() || opaque != comparison.opaqueRows.end()) {
        // A merge of two lists sorted by layout row: fields at rows 2 and 5 and an opaque row 3
        // come out as 2, 3, 5. No row is in both lists, so there are no ties.
        if (opaque != comparison.opaqueRows.end()
            && (field == comparison.fields.end() || *opaque < kShownFields[field->field].layoutIndex)) {
            lines << OpaqueText(*opaque++);
            continue;
        }
        // Without the note such a line would show the same text on both sides of the arrow.
        const QString to = field->sameText ? field->theirs + QStringLiteral(" (другие байты)") : field->theirs;
        lines << QStringLiteral("%1: %2 → %3").arg(FieldName(kShownFields[field->field]), field->ours, to);
        ++field;
    }
    return lines;
}

QString DescribeSave(const Result<HistoryHeader, FileFailure>& inFile, const HistoryHeader& toWrite)
{
    if (!inFile) {
        const FileFailure& failure = inFile.error();
        switch (failure.kind) {
        case FileFailure::Missing:
            return QStringLiteral("Файла ещё нет: он будет создан и будет содержать только показанный заголовок.");
        case FileFailure::TooShort:
            // The number is put into the literal before the two are joined, so a percent sign in
            // the description is left alone.
            return Capitalised(failure.description)
                   + QStringLiteral(": он будет дополнен до %1 байт и будет содержать показанный заголовок.")
                         .arg(HistoryHeader::kSize);
        // The kinds are listed without a default, so that a compiler's switch warning can point
        // out one added later.
        case FileFailure::NotRegularFile:
        case FileFailure::Busy:
        case FileFailure::InexactName:
        case FileFailure::Refused:
        case FileFailure::NotAsConfirmed:
        case FileFailure::WrittenThenFailed:
        case FileFailure::SystemError: break;
        }
        return QStringLiteral("Не удалось прочитать заголовок файла: %1").arg(failure.description);
    }
    const QStringList changes = DescribeChanges(inFile.value(), toWrite);
    // An empty list means the encoded headers are equal in every field, opaque ones included.
    if (changes.isEmpty())
        return QStringLiteral("Ни одно поле файла не изменится.");
    return QStringLiteral("Изменится в файле:\n") + changes.join(QLatin1Char('\n'));
}

QString DescribeRefusedSave(const FieldError& failure)
{
    return QStringLiteral("Сохранение не состоится: %1").arg(failure.description);
}

}  // namespace korvane
