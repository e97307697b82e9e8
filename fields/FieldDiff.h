#pragma once

#include "header/HistoryHeader.h"

#include <span>
#include <vector>

namespace korvane {

// The shown fields (indices into kShownFields), in header order, whose
// stored bytes differ between the two headers. Opaque fields are never
// among them.
std::vector<int> EditedFields(const HistoryHeader& before, const HistoryHeader& after);

// The header bytes of the given shown fields.
HeaderMask FieldMask(std::span<const int> shown);

}  // namespace korvane
