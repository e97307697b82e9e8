/*
 * Builds the Russian help text that lists the shown fields with their spellings, kinds and
 * accepted values. FieldCatalogue walks kShownFields by index and puts together what Names and
 * ValuesText return for each index, then appends the opaque byte fields from layout::kFields and
 * the conditions group. Nothing is cached: each call rebuilds the text from the tables.
 */
#include "fields/FieldCatalogue.h"

#include "fields/Conversions.h"
#include "fields/FieldNames.h"
#include "fields/ScriptForm.h"

#include <QStringList>

#include <limits>

namespace korvane {

namespace {

using Limits = std::numeric_limits<std::int32_t>;

QString Entries(const ShownField& f)
{
    QStringList entries;
    for (std::size_t i = 0; i < f.entries.size(); ++i) {
        const QString entry = QString::fromUtf8(f.entries[i]);
        // A list stores the entry's position and a period stores its minutes, so the number
        // printed is the stored one in both cases. This needs kPeriodMinutes to run parallel to
        // the period field's entries.
        const int stored = f.kind == ValueKind::Period ? kPeriodMinutes[i] : int(i);
        entries << QStringLiteral("%1 %2").arg(stored).arg(entry);
    }
    return entries.join(QStringLiteral(", "));
}

QString Names(int shownIndex)
{
    QStringList names{RecordName(shownIndex)};
    names += AliasesOf(shownIndex);
    const ShownField& f = kShownFields[shownIndex];
    // The same test as in SpellingsOf, so a label is listed only where FieldByName also accepts
    // it.
    if (f.labelControl)
        names << QStringLiteral("«%1»").arg(QString::fromUtf8(f.label));
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString ValuesText(int shownIndex)
{
    const ShownField& f = kShownFields[shownIndex];
    switch (f.kind) {
    case ValueKind::Integer:
        return QStringLiteral("целое от %1 до %2").arg(Limits::min()).arg(Limits::max());
    case ValueKind::Real: return QStringLiteral("дробное, любое, также inf, -inf и nan");
    case ValueKind::Lot:
        // A lot is stored as an int32 count of hundredths, so its bounds are the int32 limits
        // divided by 100: 2147483647 stands for 21474836.47.
        return QStringLiteral("лоты от %1 до %2, с точностью до 0.01")
            .arg(LotText(Limits::min(), NumberForm::C), LotText(Limits::max(), NumberForm::C));
    case ValueKind::Text: return QStringLiteral("текст до %1 знаков в кодовой странице").arg(f.maxLength);
    case ValueKind::List: return QStringLiteral("список: -1 (не выбрано), ") + Entries(f);
    case ValueKind::Period: return QStringLiteral("период в минутах: ") + Entries(f);
    case ValueKind::Date:
        // The stored value is a count of seconds from Epoch(), and CollectDate refuses negative
        // ones, so the range runs from Epoch() to 2147483647 seconds later.
        return QStringLiteral("дата от %1 до %2")
            .arg(Epoch().toString(kScriptDateFormat),
                 Epoch().addSecs(Limits::max()).toString(kScriptDateFormat));
    }
    return {};
}

QString FieldCatalogue()
{
    QString text = QStringLiteral(
        "Поля заголовка: имя в записи, другие имена и подпись в окне (все без учёта\n"
        "регистра), затем вид и значения. Списки и периоды задаются числом или текстом пункта.\n\n");
    for (int i = 0; i < kShownFieldCount; ++i)
        text += Names(i) + QStringLiteral(" — ") + ValuesText(i) + QLatin1Char('\n');
    QStringList opaque;
    for (const layout::Field& field : layout::kFields)
        if (field.type == layout::FieldType::Bytes)  // of 4 and 64 bytes: both "байта"
            opaque << QStringLiteral("%1 (%2 байта)")
                          .arg(QString::fromLatin1(field.name.data(), qsizetype(field.name.size())))
                          .arg(field.width);
    text += QStringLiteral("\nНе изменяются, --show печатает их в hex: ") + opaque.join(QStringLiteral(", "))
            + QStringLiteral(".\n");
    QStringList conditions;
    for (const int field : ConditionFields())
        conditions << RecordName(field);
    text += QStringLiteral("\nГруппа %1 (условия торговли, которые задаёт брокер) для --fields:\n  %2\n")
                .arg(kConditionsGroup, conditions.join(QStringLiteral(", ")));
    return text;
}

}  // namespace korvane
