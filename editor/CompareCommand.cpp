/*
 * Compares the header of a chosen file with the window's values and returns the ones the user
 * picked. Differences the window can show become rows of a prompt; the others are only named in a
 * text. The positions the prompt returns are turned back into shown fields, and their values are
 * made from the file's header. The inputs are const, so putting the values into the window is left
 * to the caller, who gets an empty list when there is nothing to take.
 */
#include "editor/CompareCommand.h"

#include "fields/FillCollect.h"
#include "fields/HeaderComparison.h"
#include "header/HeaderFile.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

std::vector<std::pair<int, FieldValue>> CompareWithChosenFile(Prompts& prompts, const HistoryHeader& header,
                                                              const FieldValues& values, const QString& target)
{
    const std::optional<QString> file =
        prompts.ChooseFileToRead(QStringLiteral("Выберите файл для сравнения"), QFileInfo(target).absolutePath());
    if (!file)
        return {};
    const Result<HistoryHeader, FileFailure> theirs = ReadHeaderFile(*file);
    if (!theirs) {
        prompts.Report(Prompts::Icon::Warning,
                       QStringLiteral("Не удалось прочитать заголовок файла %1: %2")
                           .arg(QDir::toNativeSeparators(*file), theirs.error().description),
                       {});
        return {};
    }

    const HeaderComparison comparison = CompareWithValues(header, values, theirs.value());
    // The rows: what the window can show apart. Bytes that read alike are
    // only named in the note, since taking them would change nothing shown.
    std::vector<ComparedRow> rows;
    // Runs parallel to `rows`, as fields that read alike get no row. If fields 0 and 5 differ
    // visibly and field 3 reads alike, this holds {0, 5}, and position 1 means field 5.
    std::vector<int> rowField;
    QStringList unseen;
    for (const FieldDifference& d : comparison.fields) {
        const QString label = FieldName(kShownFields[d.field]);
        if (d.sameText) {
            unseen << label;
            continue;
        }
        // Only the file's side decides this: a row whose window value has a reason against it can
        // still be taken.
        const bool takeable = d.theirsReason.isEmpty();
        // Where a side has no value to show, its reason stands in the value's column.
        rows.push_back({label, d.oursReason.isEmpty() ? d.ours : d.oursReason, takeable ? d.theirs : d.theirsReason,
                        takeable});
        rowField.push_back(d.field);
    }
    for (const int row : comparison.opaqueRows)
        unseen << OpaqueText(row);
    const QString unseenText = unseen.join(QStringLiteral(", "));

    // With no rows there is nothing to choose, so the user gets a message instead: the headers are
    // the same, or they differ only in what `unseenText` names.
    if (rows.empty()) {
        prompts.Report(Prompts::Icon::Information,
                       comparison.Same() ? QStringLiteral("Заголовки совпадают.")
                                         : QStringLiteral("Значения в окне совпадают со значениями файла. Различаются"
                                                          " только байты, которых окно не показывает: %1.")
                                               .arg(unseenText),
                       {});
        return {};
    }
    const QString note = unseen.isEmpty()
                             ? QString()
                             : QStringLiteral("Различаются также байты, которых окно не показывает: %1.").arg(unseenText);

    std::vector<std::pair<int, FieldValue>> taken;
    for (const int position : prompts.ChooseValuesToTake(*file, rows, note)) {
        // A position is checked before it is used as an index, and a row that cannot be taken is
        // dropped even if it comes back as chosen.
        if (position < 0 || position >= int(rows.size()) || !rows[std::size_t(position)].takeable)
            continue;
        const int field = rowField[std::size_t(position)];
        // The value comes from the header just read, not from the row's text. A field whose value
        // cannot be made is left out, and the rest are still taken.
        if (const Result<FieldValue, FieldError> value = ValueToTake(theirs.value(), field))
            taken.emplace_back(field, value.value());
    }
    return taken;
}

}  // namespace korvane
