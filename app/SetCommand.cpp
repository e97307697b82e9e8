#include "app/Console.h"
#include "app/FilePatterns.h"
#include "app/ScriptCommands.h"
#include "app/TextForm.h"
#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/HistoryCheck.h"
#include "fields/ScriptForm.h"
#include "header/ApplyFiles.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"

namespace korvane {

namespace {

// A field's value in a --dry-run line: texts quoted, since their spaces
// count, and on one line as --show prints them.
QString ValueText(const HistoryHeader& header, int field)
{
    const ScriptValue value = ScriptValueOf(header, field, ScriptText::Line);
    QString text = kShownFields[field].kind == ValueKind::Text ? QStringLiteral("«%1»").arg(OnOneLine(value.text))
                                                               : value.text;
    if (!value.entry.isEmpty())
        text += QLatin1Char(' ') + value.entry;
    return text;
}

// What --dry-run adds for a file that would be written: each field that
// would change.
QString ChangedFields(const HistoryHeader& before, const HistoryHeader& after)
{
    QString text;
    for (const int field : EditedFields(before, after)) {
        const std::string_view name = LayoutOf(kShownFields[field]).name;
        text += QStringLiteral("\n  %1: %2 → %3")
                    .arg(QString::fromLatin1(name.data(), qsizetype(name.size())), ValueText(before, field),
                         ValueText(after, field));
    }
    return text;
}

// One file's line: the write, or with --dry-run the same steps up to the
// write (the file opened for writing under its lock), told as the write
// would be.
QString SetFile(const QString& path, const ScriptCommand& command, bool& failed)
{
    if (const std::optional<QString> unmatched = UnmatchedPattern(path)) {
        failed = true;
        return OutcomeText({FileOutcome::NotWritten, {FileFailure::Missing, *unmatched}});
    }
    HistoryHeader before;
    const FileOutcome done = ApplyToFile(
        path,
        [&](HeaderBytes& bytes) {
            before = DecodeHeader(bytes);
            HistoryHeader header = before;
            ApplySettings(command.settings, header);
            bytes = EncodeHeader(header);
        },
        [](const HeaderBytes& bytes) { return NotHistoryHeader(bytes); },
        command.dryRun ? Writing::Predict : Writing::Write);
    failed = done.kind != FileOutcome::Written && done.kind != FileOutcome::AlreadyHeld;
    if (command.dryRun && done.kind == FileOutcome::Written)
        return QStringLiteral("будет записан") + ChangedFields(before, DecodeHeader(done.header));
    return OutcomeText(done);
}

}  // namespace

void ApplySettings(const std::vector<FieldSetting>& settings, HistoryHeader& header)
{
    // Each value was collected once already, on a blank header: it cannot
    // fail on another.
    for (const FieldSetting& setting : settings)
        CollectField(setting.value, setting.field, header, NumberForm::C);
}

int RunSet(const ScriptCommand& command)
{
    int status = 0;
    const std::vector<qsizetype> first = FirstNamesOf(command.files);
    for (qsizetype i = 0; i < command.files.size(); ++i) {
        QString text;
        if (const qsizetype earlier = first[std::size_t(i)]; earlier != i) {
            text = QStringLiteral("тот же файл, что и %1").arg(NameOnOneLine(command.files[earlier]));
        } else {
            bool failed = false;
            text = SetFile(command.files[i], command, failed);
            if (failed)
                status = 1;
        }
        Print(Stream::Output, NameOnOneLine(command.files[i]) + QStringLiteral(": ") + text + QLatin1Char('\n'));
    }
    return status;
}

}  // namespace korvane
