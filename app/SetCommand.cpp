#include "app/Console.h"
#include "app/ScriptCommands.h"
#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/HistoryCheck.h"
#include "fields/ScriptForm.h"
#include "header/ApplyFiles.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/Journal.h"

#include <QDir>

namespace korvane {

namespace {

// A field's value in a --dry-run line: texts quoted, since their spaces count.
QString ValueText(const HistoryHeader& header, int field)
{
    const ScriptValue value = ScriptValueOf(header, field, ScriptText::Line);
    QString text = kShownFields[field].kind == ValueKind::Text ? QStringLiteral("«%1»").arg(value.text) : value.text;
    if (!value.entry.isEmpty())
        text += QLatin1Char(' ') + value.entry;
    return text;
}

// A file's outcome and the text printed after its name.
struct Preview {
    FileOutcome::Kind kind;
    QString text;
};

// What --dry-run prints for one file: its outcome as it would be, and for a
// file to be written each field that would change.
Preview DryRun(const QString& path, const std::vector<FieldSetting>& settings)
{
    const auto notWritten = [](const FileFailure& failure) {
        return Preview{FileOutcome::NotWritten, OutcomeText({FileOutcome::NotWritten, failure})};
    };
    if (const std::optional<FileFailure> refused = NotToBeWritten(path))
        return notWritten(*refused);
    const auto read = ReadHeaderFile(path);
    if (!read)
        return notWritten(read.error());
    if (const std::optional<QString> refused = NotHistoryHeader(read.value()))
        return notWritten({FileFailure::Refused, *refused});
    HistoryHeader after = read.value();
    ApplySettings(settings, after);
    const std::vector<int> edited = EditedFields(read.value(), after);
    if (edited.empty())
        return {FileOutcome::AlreadyHeld, OutcomeText({FileOutcome::AlreadyHeld, {}})};
    QString text = QStringLiteral("будет записан");
    for (const int field : edited) {
        const std::string_view name = LayoutOf(kShownFields[field]).name;
        text += QStringLiteral("\n  %1: %2 → %3")
                    .arg(QString::fromLatin1(name.data(), qsizetype(name.size())), ValueText(read.value(), field),
                         ValueText(after, field));
    }
    return {FileOutcome::Written, text};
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
    // Recorded before any file is touched; a journal that cannot be written
    // stops the command there.
    std::unique_ptr<WriteLog> journal;
    if (!command.dryRun) {
        auto begun = Journal::Begin(JournalCommand::Set);
        if (!begun) {
            Print(Stream::Errors, QStringLiteral("korvane: ") + begun.error().description + QLatin1Char('\n'));
            return 1;
        }
        journal = std::move(begun.value());
    }
    int status = 0;
    for (const QString& path : DistinctFiles(command.files)) {
        Preview outcome;
        if (command.dryRun) {
            outcome = DryRun(path, command.settings);
        } else {
            const FileOutcome done = ApplyToFile(path, [&](HeaderBytes& bytes) {
                HistoryHeader header = DecodeHeader(bytes);
                ApplySettings(command.settings, header);
                bytes = EncodeHeader(header);
            }, [](const HeaderBytes& bytes) { return NotHistoryHeader(bytes); }, journal.get());
            outcome = {done.kind, OutcomeText(done)};
        }
        if (outcome.kind != FileOutcome::Written && outcome.kind != FileOutcome::AlreadyHeld)
            status = 1;
        Print(Stream::Output, QDir::toNativeSeparators(path) + QStringLiteral(": ") + outcome.text + QLatin1Char('\n'));
    }
    if (journal) {
        if (const FileStatus finished = journal->Finish(); !finished) {
            Print(Stream::Errors, QStringLiteral("korvane: ") + finished.error().description + QLatin1Char('\n'));
            status = 1;
        }
    }
    return status;
}

}  // namespace korvane
