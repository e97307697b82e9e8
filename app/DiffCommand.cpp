/*
 * Compares the headers of two files and prints what differs, as text or JSON. RunDiff reads both
 * files and stops with status 2 if either fails; CompareHeaders then gives one HeaderComparison,
 * whose field differences and opaque rows TextForm or JsonForm lays out in that order, with values
 * taken from the two headers. The same comparison decides the exit status, 0 or 1.
 */
#include "app/Console.h"
#include "app/ScriptCommands.h"
#include "app/TextForm.h"
#include "fields/FieldNames.h"
#include "fields/HeaderComparison.h"
#include "fields/ScriptForm.h"
#include "header/HeaderFile.h"

#include <QDir>

namespace korvane {

namespace {

// `row` indexes layout::kFields unchecked. The size is passed along because a string_view need not
// end in a null.
QString LayoutName(int row)
{
    const std::string_view name = layout::kFields[row].name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// What follows a line's two values: why a side cannot be shown, or that
// only bytes the shown form leaves out differ.
QString Remarks(const FieldDifference& d, const QString& a, const QString& b)
{
    QStringList remarks;
    if (!d.oursReason.isEmpty())
        remarks << QStringLiteral("в %1: %2").arg(a, d.oursReason);
    if (!d.theirsReason.isEmpty())
        remarks << QStringLiteral("в %1: %2").arg(b, d.theirsReason);
    if (d.sameText)
        remarks << QStringLiteral("значения на вид одинаковы, байты разные");
    return remarks.isEmpty() ? QString() : QStringLiteral("  (%1)").arg(remarks.join(QStringLiteral("; ")));
}

QString TextForm(const HeaderComparison& comparison, const HistoryHeader& ours, const HistoryHeader& theirs,
                 const QString& a, const QString& b)
{
    QString text;
    // One arg call with all the values fills the places in a single pass, so a "%1" inside a value
    // or a file name is not taken for a place.
    for (const FieldDifference& d : comparison.fields)
        text += QStringLiteral("%1: %2 → %3%4\n")
                    .arg(RecordName(d.field), FieldValueText(ours, d.field), FieldValueText(theirs, d.field), Remarks(d, a, b));
    for (const int row : comparison.opaqueRows)
        text += QStringLiteral("%1: %2 → %3\n").arg(LayoutName(row), OpaqueHex(ours, row), OpaqueHex(theirs, row));
    return text;
}

// A number goes in bare and any other value as a JSON string: 5 stays 5, not "5".
QString JsonValue(const HistoryHeader& header, int field)
{
    const ScriptValue value = ScriptValueOf(header, field, ScriptText::Json);
    return value.number ? value.text : JsonString(value.text);
}

QString JsonForm(const HeaderComparison& comparison, const HistoryHeader& ours, const HistoryHeader& theirs,
                 const QString& a, const QString& b)
{
    QStringList rows;
    for (const FieldDifference& d : comparison.fields) {
        QString row = QStringLiteral("{\"name\": %1, \"a\": %2, \"b\": %3")
                          .arg(JsonString(RecordName(d.field)), JsonValue(ours, d.field), JsonValue(theirs, d.field));
        if (!d.oursReason.isEmpty())
            row += QStringLiteral(", \"aNote\": ") + JsonString(d.oursReason);
        if (!d.theirsReason.isEmpty())
            row += QStringLiteral(", \"bNote\": ") + JsonString(d.theirsReason);
        rows << row + QLatin1Char('}');
    }
    for (const int row : comparison.opaqueRows)
        rows << QStringLiteral("{\"name\": %1, \"a\": %2, \"b\": %3}")
                    .arg(JsonString(LayoutName(row)), JsonString(OpaqueHex(ours, row)),
                         JsonString(OpaqueHex(theirs, row)));
    // The format indents the first row and the separator each later one; joining leaves no comma
    // after the last.
    const QString list = rows.isEmpty() ? QStringLiteral("[]")
                                        : QStringLiteral("[\n    %1\n  ]").arg(rows.join(QStringLiteral(",\n    ")));
    return QStringLiteral("{\n  \"a\": %1,\n  \"b\": %2,\n  \"same\": %3,\n  \"differences\": %4\n}\n")
        .arg(JsonString(a), JsonString(b), comparison.Same() ? QStringLiteral("true") : QStringLiteral("false"),
             list);
}

}  // namespace

int RunDiff(const ScriptCommand& command)
{
    // The names as the text form writes them, or as JSON strings hold them.
    const auto name = [&](int i) {
        return command.json ? QDir::toNativeSeparators(command.files.value(i)) : NameOnOneLine(command.files.value(i));
    };
    const QString a = name(0);
    const QString b = name(1);
    // Both files are read before either result is checked, so one run reports both failures.
    const auto ours = ReadHeaderFile(command.files.value(0));
    const auto theirs = ReadHeaderFile(command.files.value(1));
    bool trouble = false;
    for (const auto* read : {&ours, &theirs}) {
        if (!*read) {
            // The address tells which result this is, and so which name to print; the one-line
            // form serves under --json too, as this goes to standard error.
            const QString file = NameOnOneLine(command.files.value(read == &ours ? 0 : 1));
            Print(Stream::Errors, QStringLiteral("korvane: %1: %2\n").arg(file, read->error().description));
            trouble = true;
        }
    }
    // Status 2 keeps an unreadable file apart from 1, headers that differ; nothing has gone to
    // standard output by then.
    if (trouble)
        return 2;
    const HeaderComparison comparison = CompareHeaders(ours.value(), theirs.value(), NumberForm::C);
    // With no differences TextForm gives an empty text, which Print drops, while JsonForm still
    // writes an object with an empty list.
    Print(Stream::Output, command.json ? JsonForm(comparison, ours.value(), theirs.value(), a, b)
                                       : TextForm(comparison, ours.value(), theirs.value(), a, b));
    return comparison.Same() ? 0 : 1;
}

}  // namespace korvane
