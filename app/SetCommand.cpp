#include "app/Console.h"
#include "app/FileWalk.h"
#include "app/ScriptCommands.h"
#include "app/SourceSettings.h"
#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/HistoryCheck.h"
#include "fields/ScriptForm.h"
#include "header/ApplyFiles.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"

#include <QDir>

namespace korvane {

namespace {

// A file's outcome and the text printed after its name.
struct Preview {
    FileOutcome::Kind kind;
    QString text;
    bool notHistory = false;  // refused as no history file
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
    if (const std::optional<QString> refused = NotHistoryHeader(read.value())) {
        Preview preview = notWritten({FileFailure::Refused, *refused});
        preview.notHistory = true;
        return preview;
    }
    HistoryHeader after = read.value();
    ApplySettings(settings, after);
    const std::vector<int> edited = EditedFields(read.value(), after);
    if (edited.empty())
        return {FileOutcome::AlreadyHeld, OutcomeText({FileOutcome::AlreadyHeld, {}})};
    QString text = QStringLiteral("будет записан");
    for (const int field : edited) {
        const std::string_view name = LayoutOf(kShownFields[field]).name;
        text += QStringLiteral("\n  %1: %2 → %3")
                    .arg(QString::fromLatin1(name.data(), qsizetype(name.size())), LineText(read.value(), field),
                         LineText(after, field));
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

int RunSet(const ScriptCommand& given)
{
    ScriptCommand command = given;
    if (command.source) {
        const auto taken = SettingsFromSource(*command.source,
                                              command.fieldsGiven ? std::optional(command.rows) : std::nullopt,
                                              ReadStandardInput);
        if (!taken) {
            Print(Stream::Errors, QStringLiteral("korvane: ") + taken.error() + QLatin1Char('\n'));
            return 2;
        }
        command.settings = Overridden(taken.value(), command.settings);
    }
    const Result<Walk> walk = WalkNames(command.files, command.recursive);
    if (!walk) {
        Print(Stream::Errors, QStringLiteral("korvane: ") + walk.error() + QLatin1Char('\n'));
        return 2;
    }
    QStringList paths;
    for (const WalkedFile& file : walk.value().files)
        paths << file.path;
    QStringList distinct = DistinctFiles(paths);
    SkippedFiles skipped(walk.value());
    int status = 0;
    for (const WalkedFile& file : walk.value().files) {
        if (!distinct.removeOne(file.path))
            continue;  // another name of a file already done
        Preview outcome;
        if (command.dryRun) {
            outcome = DryRun(file.path, command.settings);
        } else {
            bool notHistory = false;
            const FileOutcome done = ApplyToFile(file.path, [&](HeaderBytes& bytes) {
                HistoryHeader header = DecodeHeader(bytes);
                ApplySettings(command.settings, header);
                bytes = EncodeHeader(header);
            }, [&](const HeaderBytes& bytes) {
                std::optional<QString> refused = NotHistoryHeader(bytes);
                notHistory = refused.has_value();
                return refused;
            });
            outcome = {done.kind, OutcomeText(done), notHistory};
        }
        const bool readable = outcome.kind != FileOutcome::NotWritten || outcome.notHistory;
        if (readable)
            skipped.Found(file, !outcome.notHistory);
        // Under -r a file found in a folder that is no history file is
        // passed over without a line: the last line counts them.
        if (outcome.notHistory && file.folder >= 0)
            continue;
        if (outcome.kind != FileOutcome::Written && outcome.kind != FileOutcome::AlreadyHeld)
            status = 1;
        Print(Stream::Output,
              QDir::toNativeSeparators(file.path) + QStringLiteral(": ") + outcome.text + QLatin1Char('\n'));
    }
    Print(Stream::Errors, skipped.Report(walk.value()));
    return skipped.AnyFolderWithoutHistory() ? 1 : status;
}

}  // namespace korvane
