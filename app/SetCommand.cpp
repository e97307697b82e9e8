#include "app/Console.h"
#include "app/ScriptCommands.h"
#include "app/TextForm.h"
#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/HeaderChange.h"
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
QString SetFile(const QString& path, const HeaderChange& change, bool dryRun, bool& failed)
{
    const FileOutcome done = ApplyToHistoryFile(path, change, dryRun ? Writing::Predict : Writing::Write);
    failed = !Applied(done.kind);
    if (dryRun && done.kind == FileOutcome::Written)
        return QStringLiteral("будет записан") + ChangedFields(DecodeHeader(done.before), DecodeHeader(done.header));
    return OutcomeText(done);
}

}  // namespace

int RunSet(const ScriptCommand& command)
{
    int status = 0;
    const HeaderChange change = ChangeOf(command.settings);
    const std::vector<qsizetype> first = FirstNamesOf(command.files);
    for (qsizetype i = 0; i < command.files.size(); ++i) {
        QString text;
        if (const qsizetype earlier = first[std::size_t(i)]; earlier != i) {
            text = QStringLiteral("тот же файл, что и %1").arg(NameOnOneLine(command.files[earlier]));
        } else {
            bool failed = false;
            text = SetFile(command.files[i], change, command.dryRun, failed);
            if (failed)
                status = 1;
        }
        Print(Stream::Output, NameOnOneLine(command.files[i]) + QStringLiteral(": ") + text + QLatin1Char('\n'));
    }
    return status;
}

}  // namespace korvane
