#include "fields/HeaderChange.h"

#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/HistoryCheck.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/HeaderLayout.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace korvane {

HeaderChange ChangeOf(const std::vector<FieldSetting>& settings)
{
    // Each value was read and collected once already, with the command
    // line: it cannot fail here.
    HistoryHeader header;
    std::vector<int> fields;
    for (const FieldSetting& setting : settings) {
        StoreField(setting.value, setting.field, header, NumberForm::C);
        fields.push_back(setting.field);
    }
    return {EncodeHeader(header), FieldMask(fields), settings};
}

namespace {

// A file of a group, locked and read, with the bytes the change puts in it.
struct Begun {
    std::size_t index;
    std::unique_ptr<HeaderUpdate> update;
    HeaderMask mask;
    HeaderBytes after;  // what the file holds once written
    bool recorded = false;
};

// The change's mask for one file: a field whose value the file already
// shows as given keeps its own bytes.
HeaderMask MaskFor(const HistoryHeader& found, const HeaderChange& change)
{
    HeaderMask mask = change.mask;
    for (const FieldSetting& setting : change.asGiven) {
        if (const auto shown = FillField(found, setting.field, NumberForm::C); shown && shown.value() == setting.value) {
            const layout::Field& field = LayoutOf(kShownFields[std::size_t(setting.field)]);
            std::fill_n(mask.begin() + field.offset, field.width, false);
        }
    }
    return mask;
}

}  // namespace

FileOutcome ApplyToHistoryFile(const QString& path, const HeaderChange& change, Writing writing,
                               const SeenFile& expected, WriteLog* log)
{
    return ApplyToHistoryFiles({{path, expected}}, change, writing, log).front();
}

std::vector<FileOutcome> ApplyToHistoryFiles(const std::vector<ChosenFile>& files, const HeaderChange& change,
                                             Writing writing, WriteLog* log,
                                             const std::function<bool(std::size_t)>& goOn,
                                             const std::function<void()>& allPut)
{
    std::vector<FileOutcome> outcomes(files.size());
    std::vector<Begun> begun;
    std::vector<JournalEntry> entries;
    begun.reserve(files.size());
    entries.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto update = BeginHeaderUpdate(files[i].name, files[i].seen, log);
        if (!update) {
            outcomes[i] = {FileOutcome::NotWritten, update.error()};
            continue;
        }
        const HistoryHeader found = DecodeHeader(update.value()->found());
        if (const std::optional<QString> refused = NotHistoryHeader(found)) {
            outcomes[i] = {FileOutcome::NotWritten, {FileFailure::Refused, *refused}};
            continue;
        }
        const HeaderMask mask = MaskFor(found, change);
        const HeaderBytes after = Overlaid(update.value()->found(), change.values, mask);
        Begun file{i, std::move(update.value()), mask, after};
        if (writing == Writing::Write) {
            JournalEntry entry;
            file.recorded = file.update->takeEntry(file.after, entry);
            if (file.recorded)
                entries.push_back(std::move(entry));
        }
        begun.push_back(std::move(file));
    }
    // Every entry is with the system before the first of these files is
    // written.
    const std::size_t entryCount = entries.size();
    const std::optional<QString> unrecorded =
        entries.empty() ? std::nullopt : log->RecordAll(log->Prepare(std::move(entries)));
    std::size_t recorded = 0;  // of the entries, those whose files had their turn
    const auto outcomeOf = [&](const Begun& file, const Result<Updated, FileFailure>& written) -> FileOutcome {
        if (!written)
            return {FileOutcome::NotWritten, written.error()};
        const bool wrote = written.value().kind == Update::Written;
        return {wrote ? FileOutcome::Written : FileOutcome::AlreadyHeld, {}, file.after, written.value().note,
                file.update->found()};
    };
    // The bytes put in the files' order; the flushes after, so that the
    // caller may let the next group put its own meanwhile.
    std::vector<Begun*> put;
    auto next = begun.begin();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (goOn && !goOn(i)) {
            // Stopped: the files not written have no entry left.
            std::fill(outcomes.begin() + qsizetype(i), outcomes.end(), FileOutcome{FileOutcome::Cancelled, {}});
            if (!unrecorded && recorded < entryCount)
                log->Withdraw(recorded);
            break;
        }
        if (next == begun.end() || next->index != i)
            continue;
        Begun& file = *next++;
        recorded += file.recorded ? 1 : 0;
        if (file.recorded && unrecorded) {
            outcomes[i] = {FileOutcome::NotWritten, {FileFailure::SystemError, *unrecorded}};
            continue;
        }
        if (std::optional<Result<Updated, FileFailure>> decided = file.update->put(change.values, file.mask, writing)) {
            outcomes[i] = outcomeOf(file, *decided);
            file.update.reset();  // its lock too
        } else {
            put.push_back(&file);
        }
    }
    if (allPut)
        allPut();
    for (Begun* file : put) {
        outcomes[file->index] = outcomeOf(*file, file->update->settle());
        file->update.reset();
    }
    return outcomes;
}

}  // namespace korvane
