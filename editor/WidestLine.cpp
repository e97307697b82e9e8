#include "editor/WidestLine.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// How many of the lines reckoned widest are laid out. Shaping a line costs
// thousands of instructions, so a list of thousands costs more than the
// rest of a message box; the first few by their characters' own advances
// are the only ones that can be the widest.
constexpr std::size_t kMeasured = 8;

// Each character's own advance, asked of the font once.
class Advances {
public:
    explicit Advances(const QFont& font) : m_metrics(font) { m_low.fill(-1); }

    qreal of(QStringView line)
    {
        qreal width = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char16_t unit = line[i].unicode();
            if (unit < m_low.size()) {
                qreal& advance = m_low[unit];
                if (advance < 0)
                    advance = m_metrics.horizontalAdvance(QChar(unit));
                width += advance;
                continue;
            }
            const qsizetype units = QChar::isHighSurrogate(unit) && i + 1 < line.size()
                                            && QChar::isLowSurrogate(line[i + 1].unicode())
                                        ? 2
                                        : 1;
            const QStringView character = line.mid(i, units);
            const char32_t key = units == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : unit;
            auto found = m_high.constFind(key);
            if (found == m_high.cend())
                found = m_high.insert(key, m_metrics.horizontalAdvance(character.toString()));
            width += *found;
            i += units - 1;
        }
        return width;
    }

private:
    QFontMetricsF m_metrics;
    std::array<qreal, 0x800> m_low;  // Latin, Greek, Cyrillic and the rest of the first two-byte range
    QHash<char32_t, qreal> m_high;
};

struct Line {
    qreal reckoned;
    QStringView text;
};

}  // namespace

int WidestLine(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    Advances advances(font);
    std::vector<Line> lines;
    for (QStringView rest = text;;) {
        const qsizetype end = rest.indexOf(QLatin1Char('\n'));
        const QStringView line = rest.left(end < 0 ? rest.size() : end);
        lines.push_back({advances.of(line), line});
        if (end < 0)
            break;
        rest = rest.mid(end + 1);
    }
    const std::size_t measured = std::min(kMeasured, lines.size());
    const auto wider = [](const Line& a, const Line& b) { return a.reckoned > b.reckoned; };
    std::partial_sort(lines.begin(), lines.begin() + std::ptrdiff_t(measured), lines.end(), wider);
    int widest = 0;
    qreal excess = 0;  // how much wider than reckoned shaping made a line
    for (std::size_t i = 0; i < measured; ++i) {
        const int width = metrics.horizontalAdvance(lines[i].text.toString());
        widest = std::max(widest, width);
        excess = std::max(excess, width - lines[i].reckoned);
    }
    // A line not laid out is at most as wide as reckoned, give or take what
    // shaping added to the ones that were.
    if (measured < lines.size())
        widest = std::max(widest, int(std::ceil(lines[measured].reckoned + excess)));
    return widest;
}

}  // namespace korvane
