#pragma once

#include "header/HistoryHeader.h"

namespace korvane {

// Conversion between a header and its 384 little-endian bytes. Neither can
// fail; EncodeHeader(DecodeHeader(b)) == b for every b.
HistoryHeader DecodeHeader(const HeaderBytes& bytes);
HeaderBytes EncodeHeader(const HistoryHeader& header);

}  // namespace korvane
