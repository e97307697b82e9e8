/*
 * Turns the names a trader types into field numbers. FieldByName tries the spellings of the shown
 * fields first, then the record names in layout::kFields to tell an opaque field from an unknown
 * one; an unknown name gets suggestions chosen by edit distance. ReadFieldList builds on it for
 * comma-separated lists and the conditions group. Two numberings meet here: FieldByName succeeds
 * with an index in kShownFields, while ReadFieldList returns rows of layout::kFields, and
 * layoutIndex leads from the first to the second.
 */
#include "fields/FieldNames.h"

#include <algorithm>
#include <numeric>

namespace korvane {

namespace {

// Null is the normal answer for a field that has neither an alias nor a place among the
// conditions. The first match is the only one, because InHeaderOrder makes the build insist on
// strictly rising indices.
const names::Naming* NamingOf(int shownIndex)
{
    for (const names::Naming& naming : names::kNamings)
        if (naming.shown == shownIndex)
            return &naming;
    return nullptr;
}

// Every spelling of a field a trader may type, the record's name first.
QStringList SpellingsOf(int shownIndex)
{
    QStringList spellings{RecordName(shownIndex)};
    spellings += AliasesOf(shownIndex);
    const ShownField& f = kShownFields[shownIndex];
    if (f.labelControl)
        spellings << QString::fromUtf8(f.label);
    return spellings;
}

// Edits (insertions, deletions, substitutions) from one text to the other.
int EditDistance(const QString& a, const QString& b)
{
    // One row of the distance table is enough: before round i, row[j] is the distance from the
    // first i - 1 letters of a to the first j letters of b. It starts as 0, 1, 2… because an empty
    // text needs j insertions.
    std::vector<int> row(std::size_t(b.size()) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Holds the previous round's row[j - 1], which the inner loop has overwritten by the time
        // the substitution cost needs it.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The nearest spelling of each field near enough to `typed` to be the one
// meant, the nearest fields first: a third of the name's letters may be
// wrong, at least one and at most three.
QStringList NearestNames(const QString& typed)
{
    const QString folded = typed.toCaseFolded();
    // Integer division: 5 letters allow 1 wrong, 6 allow 2, 9 or more allow 3, and the clamp lifts
    // names under 3 letters to 1.
    const int allowed = std::clamp(int(folded.size()) / 3, 1, 3);
    struct Near {
        int distance;
        QString spelling;
    };
    std::vector<Near> near;
    for (int i = 0; i < kShownFieldCount; ++i) {
        // Starting one past the limit makes a field without a near spelling fail the test below.
        // For "Sprad" the limit is 1, and "Spred" and "Spread" are both 1 away, so the record's
        // name is the one kept.
        Near best{allowed + 1, {}};
        for (const QString& spelling : SpellingsOf(i))  // ties go to the earlier spelling
            if (const int d = EditDistance(folded, spelling.toCaseFolded()); d < best.distance)
                best = {d, spelling};
        if (best.distance <= allowed)
            near.push_back(best);
    }
    // Stable, so fields at equal distance keep their kShownFields order. The front then has the
    // smallest distance, and only its equals are suggested.
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
    QStringList nearest;
    for (const Near& n : near)
        if (n.distance == near.front().distance)
            nearest << QStringLiteral("«%1»").arg(n.spelling);
    return nearest;
}

QString UnknownName(const QString& name)
{
    QString text = QStringLiteral("нет поля «%1»").arg(name);
    QStringList nearest = NearestNames(name);
    if (nearest.isEmpty())
        return text;
    // The last name is split off to put «или» before it: three names read "A, B или C", and one
    // stands alone.
    const QString last = nearest.takeLast();
    const QString choices = nearest.isEmpty() ? last : nearest.join(QStringLiteral(", ")) + QStringLiteral(" или ") + last;
    return text + QStringLiteral("; может быть, %1?").arg(choices);
}

}  // namespace

QString RecordName(int shownIndex)
{
    const std::string_view name = LayoutOf(kShownFields[shownIndex]).name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QStringList AliasesOf(int shownIndex)
{
    const names::Naming* naming = NamingOf(shownIndex);
    if (!naming || !naming->alias)
        return {};
    return {QString::fromLatin1(naming->alias)};
}

std::vector<int> ConditionFields()
{
    std::vector<int> fields;
    for (const names::Naming& naming : names::kNamings)
        if (naming.condition)
            fields.push_back(naming.shown);
    return fields;
}

Result<int, FieldNameError> FieldByName(const QString& typed)
{
    using R = Result<int, FieldNameError>;
    const QString name = typed.trimmed();
    for (int i = 0; i < kShownFieldCount; ++i)
        for (const QString& spelling : SpellingsOf(i))
            if (name.compare(spelling, Qt::CaseInsensitive) == 0)
                return R::Success(i);
    for (const layout::Field& field : layout::kFields) {
        const QString fieldName = QString::fromLatin1(field.name.data(), qsizetype(field.name.size()));
        // The pointer difference is the field's row in layout::kFields, which ReadFieldList takes
        // over when opaque fields are allowed.
        if (name.compare(fieldName, Qt::CaseInsensitive) == 0)  // a shown field matched above
            return R::Failure({FieldNameError::Opaque, QStringLiteral("поле «%1» не изменяется").arg(fieldName),
                               int(&field - layout::kFields)});
    }
    return R::Failure({FieldNameError::Unknown, UnknownName(name)});
}

Result<std::vector<int>> ReadFieldList(const QString& list, OpaqueFields opaque)
{
    using R = Result<std::vector<int>>;
    std::vector<int> rows;
    // Compares rows, not spellings, so both "Spred,Spread" and "conditions,Spread" are refused as
    // naming a field twice.
    const auto add = [&](int row) {
        if (std::find(rows.begin(), rows.end(), row) != rows.end())
            return false;
        rows.push_back(row);
        return true;
    };
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        // split keeps empty parts, so an empty list, a doubled comma and a trailing comma all end
        // here.
        if (name.isEmpty())
            return R::Failure(QStringLiteral("в списке полей «%1» пустое имя").arg(list));
        if (name.compare(kConditionsGroup, Qt::CaseInsensitive) == 0) {
            for (const int field : ConditionFields())
                if (!add(kShownFields[field].layoutIndex))
                    return R::Failure(QStringLiteral("поле «%1» указано дважды").arg(RecordName(field)));
            continue;
        }
        const auto field = FieldByName(name);
        int row = -1;
        if (field)
            row = kShownFields[field.value()].layoutIndex;
        else if (field.error().kind == FieldNameError::Opaque && opaque == OpaqueFields::Allowed)
            row = field.error().layoutRow;
        else
            return R::Failure(field.error().description);
        if (!add(row))
            return R::Failure(QStringLiteral("поле «%1» указано дважды").arg(name));
    }
    return R::Success(std::move(rows));
}

}  // namespace korvane
