#include "editor/ApplyCommand.h"

#include "editor/ApplyRun.h"
#include "fields/FieldDiff.h"
#include "fields/FieldNames.h"
#include "fields/FillCollect.h"
#include "header/ApplyFiles.h"
#include "header/HeaderCodec.h"
#include "header/Journal.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString Question(int fields, int files)
{
    return QStringLiteral("Изменённые поля (%1) будут записаны в выбранные файлы (%2). Остальные поля каждого"
                          " файла останутся прежними. Корректность данных не проверяется. Продолжить?")
        .arg(fields)
        .arg(files);
}

// Each field to apply with its value, then each file. Appended into one
// text: a list of thousands of lines joined made each line twice.
QString QuestionDetails(const std::vector<int>& fields, const HistoryHeader& collected,
                        const std::vector<ChosenFile>& files)
{
    QString text;
    for (const int index : fields)
        text += FieldName(kShownFields[index]) + QStringLiteral(": ") + DisplayText(collected, index) + u'\n';
    qsizetype size = text.size();
    for (const ChosenFile& file : files)
        size += file.name.size() + 1;
    text.reserve(size);
    for (const ChosenFile& file : files) {
        text += u'\n';
        text += Native(file.name);
    }
    return text;
}

QString SummaryDetails(const std::vector<ChosenFile>& files, const std::vector<FileOutcome>& outcomes)
{
    QString text;
    qsizetype size = 0;
    for (const ChosenFile& file : files)
        size += file.name.size() + 12;  // ": записан" and the line break
    text.reserve(size);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += Native(files[i].name);
        text += QStringLiteral(": ");
        text += OutcomeText(outcomes[i]);
    }
    return text;
}

// Every shown field with its value as the window shows it, the edited
// ones checked; the fields the user leaves checked, in header order.
std::optional<std::vector<int>> ChooseFieldsToApply(Prompts& prompts, const HistoryHeader& header,
                                                    const HistoryHeader& collected)
{
    const std::vector<int> edited = EditedFields(header, collected);
    const std::vector<int> conditions = ConditionFields();
    const auto among = [](const std::vector<int>& fields, int i) {
        return std::find(fields.begin(), fields.end(), i) != fields.end();
    };
    std::vector<FieldChoice> fields;
    for (int i = 0; i < kShownFieldCount; ++i)
        fields.push_back({FieldName(kShownFields[i]), DisplayText(collected, i), among(edited, i), among(conditions, i)});
    std::optional<std::vector<int>> checked = prompts.ChooseFields(fields);
    if (checked) {
        std::sort(checked->begin(), checked->end());
        checked->erase(std::unique(checked->begin(), checked->end()), checked->end());
        std::erase_if(*checked, [](int i) { return i < 0 || i >= kShownFieldCount; });
    }
    return checked;
}

// The summary's headline: after a cancel, how far the apply went; else what
// became of the files, the ones written and the ones that held the values
// apart.
QString Headline(const std::vector<FileOutcome>& outcomes)
{
    const auto count = [&](FileOutcome::Kind kind) {
        return int(std::count_if(outcomes.begin(), outcomes.end(), [&](const FileOutcome& o) { return o.kind == kind; }));
    };
    const int written = count(FileOutcome::Written);
    if (count(FileOutcome::Cancelled) > 0)
        return QStringLiteral("Применение отменено: записано %1 из %2.").arg(written).arg(outcomes.size());
    return QStringLiteral("Записано: %1, уже содержали эти значения: %2, не записано: %3.")
        .arg(written)
        .arg(count(FileOutcome::AlreadyHeld))
        .arg(count(FileOutcome::NotWritten));
}

// Every file written or holding the values, none with a note of what
// failed after its write.
bool AllApplied(const std::vector<FileOutcome>& outcomes)
{
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [](const FileOutcome& o) { return Applied(o.kind) && o.note.isEmpty(); });
}

}  // namespace

ApplyEnd ApplyToChosenFiles(QWidget* window, Prompts& prompts, const OpenJournal& openJournal,
                            const HistoryHeader& header, const FieldValues& values, const QString& target)
{
    // The fields first: a value that does not convert, or no field
    // chosen, is told before the user chooses any file.
    HistoryHeader collected = header;
    if (const FieldStatus status = CollectFields(values, collected); !status) {
        prompts.Inform(QStringLiteral("При применении произошла ошибка: ") + status.error().description, {});
        return {status.error().field, std::nullopt};
    }
    const std::optional<std::vector<int>> checked = ChooseFieldsToApply(prompts, header, collected);
    if (!checked)
        return {};
    if (checked->empty()) {
        prompts.Report(Prompts::Icon::Information, QStringLiteral("Ни одно поле не выбрано: применять нечего."), {});
        return {};
    }

    const QStringList chosen = prompts.ChooseFiles(QStringLiteral("Выберите файлы, к которым применить изменения"),
                                                   QFileInfo(target).absolutePath());
    if (chosen.isEmpty())
        return {};

    // Each file as it is when the question is asked: the write then acts on
    // that file, or on none.
    const std::vector<ChosenFile> files = DistinctChosenFiles(chosen);
    const int count = int(files.size());
    if (!prompts.Confirm(Question(int(checked->size()), count), QuestionDetails(*checked, collected, files)))
        return {};

    // The journal first: one that cannot be written stops the apply before
    // any file is touched.
    auto journal = openJournal(JournalCommand::Apply);
    if (!journal) {
        prompts.Inform(QStringLiteral("При применении произошла ошибка: ") + journal.error().description, {});
        return {};
    }
    std::vector<FileOutcome> outcomes;
    {
        const std::unique_ptr<Progress> progress = prompts.ShowProgress(QStringLiteral("Применение изменений..."), count);
        outcomes = ApplyOffThread(window, files, EncodeHeader(collected), FieldMask(*checked), journal.value().get(),
                                  *progress);
    }
    QString details = SummaryDetails(files, outcomes);
    const FileStatus finished = journal.value()->Finish();
    if (!finished)
        details += QStringLiteral("\n\n") + finished.error().description;

    prompts.Report(AllApplied(outcomes) && finished ? Prompts::Icon::Information : Prompts::Icon::Warning,
                   Headline(outcomes), details);

    // The window's own file among them, by what each name led to when chosen
    // and the window's file looked at once, not each name looked at again.
    const SeenFile own = DistinctChosenFiles({target}).front().seen;
    const auto isOwn = [&](const ChosenFile& file) {
        if (file.seen.state == SeenFile::Present && own.state == SeenFile::Present)
            return file.seen.id == own.id;
        return SameFile(file.name, target);
    };
    ApplyEnd end;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (outcomes[i].kind == FileOutcome::Written && isOwn(files[i]))
            end.header = DecodeHeader(outcomes[i].header);
    return end;
}

}  // namespace korvane
