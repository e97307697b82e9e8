#include "SavePreview.h"

#include "Conversions.h"
#include "FillCollect.h"
#include "HeaderCodec.h"
#include "HeaderFile.h"

#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

QByteArrayView BytesAt(const HeaderBytes& bytes, const layout::Field& f)
{
    return QByteArrayView(bytes.data() + f.offset, f.width);
}

// Two reals that show alike but differ in their last bits are told apart.
QString PreciseText(const HistoryHeader& header, int index, bool precise)
{
    const ShownField& f = kShownFields[index];
    if (precise && f.kind == ValueKind::Real)
        return QLocale().toString(header.*std::get<double HistoryHeader::*>(LayoutOf(f).member), 'g', 17);
    return DisplayText(header, index);
}

}  // namespace

QStringList DescribeChanges(const HistoryHeader& before, const HistoryHeader& after)
{
    const HeaderBytes old = EncodeHeader(before);
    const HeaderBytes now = EncodeHeader(after);
    QStringList lines;
    for (const layout::Field& f : layout::kFields) {
        if (BytesAt(old, f) == BytesAt(now, f))
            continue;
        if (f.type == layout::FieldType::Bytes) {
            lines << QStringLiteral("скрытые байты %1–%2").arg(f.offset).arg(f.offset + f.width - 1);
            continue;
        }
        const auto shown = std::find_if(kShownFields.begin(), kShownFields.end(),
                                        [&](const ShownField& s) { return s.member == f.name; });
        const int index = int(shown - kShownFields.begin());
        QString from = DisplayText(before, index);
        QString to = DisplayText(after, index);
        if (from == to) {
            from = PreciseText(before, index, true);
            to = PreciseText(after, index, true);
        }
        if (from == to)
            to += QStringLiteral(" (другие байты)");
        lines << QStringLiteral("%1: %2 → %3").arg(FieldName(*shown), from, to);
    }
    return lines;
}

QString DescribeSave(const QString& target, const HistoryHeader& header, const FieldValues& values)
{
    HistoryHeader toWrite = header;
    const FieldStatus collected = CollectFields(values, toWrite);
    if (!collected)
        return QStringLiteral("Поле %1 не удаётся преобразовать, сохранение не состоится: %2")
            .arg(QStringLiteral("«%1»").arg(FieldName(kShownFields[collected.error().field])),
                 collected.error().description);

    const QFileInfo info(target);
    if (!info.exists())
        return QStringLiteral("Файла ещё нет: он будет создан и будет содержать только показанный заголовок.");
    if (info.isFile() && info.size() < qint64(HistoryHeader::kSize))
        return QStringLiteral("Файл короче %1 байт: он будет дополнен до %1 байт и будет содержать показанный заголовок.")
            .arg(HistoryHeader::kSize);

    const Result<HistoryHeader> inFile = ReadHeaderFile(target);
    if (!inFile)
        return QStringLiteral("Не удалось прочитать заголовок файла: %1").arg(inFile.error());
    const QStringList changes = DescribeChanges(inFile.value(), toWrite);
    if (changes.isEmpty())
        return QStringLiteral("Ни одно поле файла не изменится.");
    return QStringLiteral("Изменится в файле:\n") + changes.join(QLatin1Char('\n'));
}

}  // namespace korvane
