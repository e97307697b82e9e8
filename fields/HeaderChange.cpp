#include "fields/HeaderChange.h"

#include "fields/FieldDiff.h"
#include "fields/FillCollect.h"
#include "fields/HistoryCheck.h"
#include "header/HeaderCodec.h"
#include "header/HeaderFile.h"
#include "header/HeaderLayout.h"

#include <algorithm>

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

FileOutcome ApplyToHistoryFile(const QString& path, const HeaderChange& change, Writing writing,
                               const SeenFile& expected, WriteLog* log)
{
    auto begun = BeginHeaderUpdate(path, expected, log);
    if (!begun)
        return {FileOutcome::NotWritten, begun.error()};
    HeaderUpdate& update = *begun.value();
    const HistoryHeader found = DecodeHeader(update.found());
    if (const std::optional<QString> refused = NotHistoryHeader(found))
        return {FileOutcome::NotWritten, {FileFailure::Refused, *refused}};
    HeaderMask mask = change.mask;
    for (const FieldSetting& setting : change.asGiven) {
        if (const auto shown = FillField(found, setting.field, NumberForm::C); shown && shown.value() == setting.value) {
            const layout::Field& field = LayoutOf(kShownFields[std::size_t(setting.field)]);
            std::fill_n(mask.begin() + field.offset, field.width, false);
        }
    }
    const auto written = update.write(change.values, mask, writing);
    if (!written)
        return {FileOutcome::NotWritten, written.error()};
    const bool wrote = written.value().kind == Update::Written;
    return {wrote ? FileOutcome::Written : FileOutcome::AlreadyHeld, {}, Overlaid(update.found(), change.values, mask),
            written.value().note, update.found()};
}

}  // namespace korvane
