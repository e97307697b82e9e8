#pragma once

#include <QString>

class QFont;

namespace korvane {

// The width, in pixels as `font` draws them, of the widest line of
// `text` (lines end at '\n'), found by laying out only the lines that could
// be the widest.
int WidestLine(const QFont& font, const QString& text);

}  // namespace korvane
