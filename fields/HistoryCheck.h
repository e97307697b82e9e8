#pragma once

#include "header/HistoryHeader.h"

#include <QString>

#include <optional>

namespace korvane {

// Why a header must not be overwritten by a batch: it is not one the window
// can show (Open's rule: every shown field fills), so the file is most likely
// no history file at all. The reason as the user reads it, or nothing.
std::optional<QString> NotHistoryHeader(const HistoryHeader& header);
std::optional<QString> NotHistoryHeader(const HeaderBytes& bytes);

}  // namespace korvane
