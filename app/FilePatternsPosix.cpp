/*
 * Returns names unchanged and reports no pattern unmatched, so `*` stays literal.
 */
#include "app/FilePatterns.h"

namespace korvane {

QStringList ExpandedFileNames(const QStringList& names, bool)
{
    return names;
}

std::optional<QString> UnmatchedPattern(const QString&)
{
    return std::nullopt;
}

}  // namespace korvane
