#include "SavePreview.h"

#include "Conversions.h"
#include "FillCollect.h"
#include "HeaderCodec.h"

#include <QLocale>

namespace korvane {

namespace {

QByteArrayView BytesAt(const HeaderBytes& bytes, const layout::Field& f)
{
    return QByteArrayView(bytes.data() + f.offset, f.width);
}

// Two reals that show alike but differ in their last bits are told apart.
QString PreciseText(const HistoryHeader& header, int index)
{
    const ShownField& f = kShownFields[index];
    if (f.kind == ValueKind::Real)
        return QLocale().toString(header.*std::get<double HistoryHeader::*>(LayoutOf(f).member), 'g', 17);
    return DisplayText(header, index);
}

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
    const HeaderBytes old = EncodeHeader(before);
    const HeaderBytes now = EncodeHeader(after);
    QStringList lines;
    for (int row = 0; row < layout::kFieldCount; ++row) {
        const layout::Field& f = layout::kFields[row];
        if (BytesAt(old, f) == BytesAt(now, f))
            continue;
        const int index = kShownIndexOfRow[std::size_t(row)];
        if (index < 0) {
            lines << QStringLiteral("скрытые байты %1–%2").arg(f.offset).arg(f.offset + f.width - 1);
            continue;
        }
        QString from = DisplayText(before, index);
        QString to = DisplayText(after, index);
        if (from == to) {
            from = PreciseText(before, index);
            to = PreciseText(after, index);
        }
        if (from == to)
            to += QStringLiteral(" (другие байты)");
        lines << QStringLiteral("%1: %2 → %3").arg(FieldName(kShownFields[index]), from, to);
    }
    return lines;
}

QString DescribeSave(const Result<HistoryHeader, ReadFailure>& inFile, const HistoryHeader& toWrite)
{
    if (!inFile) {
        const ReadFailure& failure = inFile.error();
        switch (failure.kind) {
        case ReadFailure::Missing:
            return QStringLiteral("Файла ещё нет: он будет создан и будет содержать только показанный заголовок.");
        case ReadFailure::TooShort:
            return Capitalised(failure.description)
                   + QStringLiteral(": он будет дополнен до %1 байт и будет содержать показанный заголовок.")
                         .arg(HistoryHeader::kSize);
        case ReadFailure::NotRegularFile:
        case ReadFailure::Busy:
        case ReadFailure::InexactName:
        case ReadFailure::Refused:
        case ReadFailure::SystemError: break;
        }
        return QStringLiteral("Не удалось прочитать заголовок файла: %1").arg(failure.description);
    }
    const QStringList changes = DescribeChanges(inFile.value(), toWrite);
    if (changes.isEmpty())
        return QStringLiteral("Ни одно поле файла не изменится.");
    return QStringLiteral("Изменится в файле:\n") + changes.join(QLatin1Char('\n'));
}

QString DescribeRefusedSave(const FieldError& failure)
{
    return QStringLiteral("Сохранение не состоится: %1").arg(failure.description);
}

}  // namespace korvane
