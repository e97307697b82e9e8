#include "fields/HistoryCheck.h"

#include "fields/FillCollect.h"
#include "header/HeaderCodec.h"

namespace korvane {

std::optional<QString> NotHistoryHeader(const HistoryHeader& header)
{
    const std::optional<FieldError> fault = ShowFault(header);
    if (!fault)
        return std::nullopt;
    // Open's own words: its cause for a bad structure, else the field.
    return QStringLiteral("это не заголовок файла истории (%1)")
        .arg(fault->badStructure ? kBadStructure : fault->description);
}

std::optional<QString> NotHistoryHeader(const HeaderBytes& bytes)
{
    return NotHistoryHeader(DecodeHeader(bytes));
}

}  // namespace korvane
