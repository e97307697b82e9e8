#include "fields/FieldDiff.h"

#include "fields/ShownFields.h"
#include "header/HeaderCodec.h"

#include <algorithm>

namespace korvane {

std::vector<int> EditedFields(const HistoryHeader& before, const HistoryHeader& after)
{
    // The encoded bytes are the members' bytes: -0.0 differs from 0.0, and
    // a NaN read from a file equals itself.
    const HeaderBytes a = EncodeHeader(before);
    const HeaderBytes b = EncodeHeader(after);
    std::vector<int> edited;
    for (int i = 0; i < kShownFieldCount; ++i) {
        const layout::Field& field = LayoutOf(kShownFields[i]);
        if (!std::equal(a.begin() + field.offset, a.begin() + field.offset + field.width, b.begin() + field.offset))
            edited.push_back(i);
    }
    return edited;
}

HeaderMask FieldMask(std::span<const int> shown)
{
    HeaderMask mask{};
    for (const int index : shown) {
        const layout::Field& field = LayoutOf(kShownFields[std::size_t(index)]);
        std::fill_n(mask.begin() + field.offset, field.width, true);
    }
    return mask;
}

}  // namespace korvane
