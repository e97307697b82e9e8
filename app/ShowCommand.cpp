#include "app/Console.h"
#include "app/FilePatterns.h"
#include "app/FileWalk.h"
#include "app/ScriptCommands.h"
#include "app/TextForm.h"
#include "fields/HistoryCheck.h"
#include "fields/ScriptForm.h"
#include "header/HeaderFile.h"
#include "header/HeaderLayout.h"

#include <QDir>
#include <QRegularExpression>

#include <vector>

namespace korvane {

namespace {

QString NameOf(const layout::Field& field)
{
    return QString::fromLatin1(field.name.data(), qsizetype(field.name.size()));
}

// The layout rows in the order they are printed: the shown fields in header
// order, then the opaque ones.
std::vector<int> PrintedRows()
{
    std::vector<int> rows;
    for (const ShownField& field : kShownFields)
        rows.push_back(field.layoutIndex);
    for (int row = 0; row < layout::kFieldCount; ++row)
        if (kShownIndexOfRow[std::size_t(row)] < 0)
            rows.push_back(row);
    return rows;
}
const std::vector<int> kPrintedRows = PrintedRows();

// Wide enough for the longest field name, MarginTrebHej.
constexpr int kNameColumn = 15;

QString TextBlock(const QString& file, const HistoryHeader& header)
{
    QString block = file + QLatin1Char('\n');
    for (const int row : kPrintedRows) {
        const int shown = kShownIndexOfRow[std::size_t(row)];
        QString line = NameOf(layout::kFields[row]).leftJustified(kNameColumn);
        if (shown < 0) {
            line += OpaqueHex(header, row);
        } else {
            const ScriptValue value = ScriptValueOf(header, shown, ScriptText::Line);
            line += OnOneLine(value.text);
            if (!value.entry.isEmpty())
                line += QStringLiteral("  ") + value.entry;
            if (!value.note.isEmpty())
                line += QStringLiteral("  (") + value.note + QLatin1Char(')');
        }
        block += line + QLatin1Char('\n');
    }
    return block;
}

// A value as one word of a line: a text with a space, a quote or nothing in
// it in double quotes, so that awk's fields and grep's NAME=VALUE hold.
QString Word(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"]+$"));
    if (plain.match(text).hasMatch())
        return text;
    // Its backslashes are escaped already, as every text of the text form's.
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// --show --fields: the file's name on the line with each field as NAME=VALUE,
// lists by their stored number.
QString FieldsLine(const QString& file, const HistoryHeader& header, const std::vector<int>& rows)
{
    QString line = file + QLatin1Char(':');
    for (const int row : rows) {
        const int shown = kShownIndexOfRow[std::size_t(row)];
        const QString value = shown < 0 ? OpaqueHex(header, row) : ScriptValueOf(header, shown, ScriptText::Line).text;
        line += QLatin1Char(' ') + NameOf(layout::kFields[row]) + QLatin1Char('=') + Word(OnOneLine(value));
    }
    return line + QLatin1Char('\n');
}

QString JsonObject(const QString& file, const HistoryHeader& header, const std::vector<int>& rows)
{
    QStringList members;
    QStringList notes;
    for (const int row : rows) {
        const QString name = JsonString(NameOf(layout::kFields[row]));
        const int shown = kShownIndexOfRow[std::size_t(row)];
        if (shown < 0) {
            members << name + QStringLiteral(": ") + JsonString(OpaqueHex(header, row));
            continue;
        }
        const ScriptValue value = ScriptValueOf(header, shown, ScriptText::Json);
        members << name + QStringLiteral(": ") + (value.number ? value.text : JsonString(value.text));
        if (!value.note.isEmpty())
            notes << name + QStringLiteral(": ") + JsonString(value.note);
    }
    const QString indent = QStringLiteral(",\n      ");
    QString object = QStringLiteral("  {\n    \"file\": %1,\n    \"header\": {\n      %2\n    }")
                         .arg(JsonString(file), members.join(indent));
    if (!notes.isEmpty())
        object += QStringLiteral(",\n    \"notes\": {\n      %1\n    }").arg(notes.join(indent));
    return object + QStringLiteral("\n  }");
}

QString JsonError(const QString& file, const QString& error)
{
    return QStringLiteral("  {\n    \"file\": %1,\n    \"error\": %2\n  }").arg(JsonString(file), JsonString(error));
}

}  // namespace

int RunShow(const ScriptCommand& command)
{
    const Result<Walk> walk = WalkNames(command.files, command.recursive);
    if (!walk) {
        Print(Stream::Errors, QStringLiteral("korvane: ") + walk.error() + QLatin1Char('\n'));
        return 2;
    }
    SkippedFiles skipped(walk.value());
    int status = 0;
    bool printed = false;
    const std::vector<int>& rows = command.rows.empty() ? kPrintedRows : command.rows;
    if (command.json)
        Print(Stream::Output, QStringLiteral("["));
    for (const WalkedFile& walked : walk.value().files) {
        const QString file = QDir::toNativeSeparators(walked.path);
        const QString fileLine = NameOnOneLine(walked.path);
        const std::optional<QString> unmatched = UnmatchedPattern(walked.path);
        const auto read = unmatched ? Result<HistoryHeader, FileFailure>::Failure({FileFailure::Missing, *unmatched})
                                    : ReadHeaderFile(walked.path);
        QString shown;
        if (read) {
            // A file found in a folder shows only if it is a history file;
            // a file named shows whatever its header holds, with notes.
            const bool history = walked.folder < 0 || !NotHistoryHeader(read.value());
            skipped.Found(walked, history);
            if (!history)
                continue;
            if (command.json)
                shown = JsonObject(file, read.value(), rows);
            else if (!command.rows.empty())
                shown = FieldsLine(fileLine, read.value(), rows);
            else
                shown = TextBlock(fileLine, read.value());
        } else if (walked.folder >= 0 && read.error().kind == FileFailure::TooShort) {
            // A short file found in a folder (a note) is no history file.
            skipped.Found(walked, false);
            continue;
        } else {
            status = 1;
            Print(Stream::Errors, QStringLiteral("korvane: %1: %2\n").arg(fileLine, read.error().description));
            if (command.json)
                shown = JsonError(file, read.error().description);
        }
        if (shown.isEmpty())
            continue;
        // Text blocks apart by an empty line; JSON objects by a comma.
        if (command.json)
            shown = (printed ? QStringLiteral(",\n") : QStringLiteral("\n")) + shown;
        else if (printed && command.rows.empty())
            shown = QLatin1Char('\n') + shown;
        Print(Stream::Output, shown);
        printed = true;
    }
    if (command.json)
        Print(Stream::Output, QStringLiteral("\n]\n"));
    Print(Stream::Errors, skipped.Report(walk.value()));
    return skipped.AnyFolderWithoutHistory() ? 1 : status;
}

}  // namespace korvane
