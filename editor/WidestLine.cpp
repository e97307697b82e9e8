#include "editor/WidestLine.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

    // The width of `line` reckoned on from its first `from` units, whose
    // running sums `sums` holds (sums[i]: the first i units), as a line
    // before it that began with the same units left them; the sums of the
    // rest are written after them for the next line. A sum inside a
    // character of two units is left as the one before it.
    qreal of(QStringView line, qsizetype from, std::vector<qreal>& sums)
    {
        if (sums.size() < std::size_t(line.size()) + 1)
            sums.resize(std::size_t(line.size()) + 1);
        qreal width = sums[std::size_t(from)];
        for (qsizetype i = from; i < line.size(); ++i) {
            const char16_t unit = line[i].unicode();
            if (unit < m_low.size()) {
                qreal& advance = m_low[unit];
                if (advance < 0)
                    advance = m_metrics.horizontalAdvance(QChar(unit));
                width += advance;
                sums[std::size_t(i) + 1] = width;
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
            if (units == 2)
                sums[std::size_t(i) + 1] = width;
            width += *found;
            i += units - 1;
            sums[std::size_t(i) + 1] = width;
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

// How many units `a` and `b` begin with alike, never ending between the two
// units of one character.
qsizetype SharedStart(QStringView a, QStringView b)
{
    const qsizetype most = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    qsizetype i = 0;
    // Four units at a time: the paths of a list share long folder names.
    for (quint64 p, q; i + 4 <= most; i += 4) {
        std::memcpy(&p, x + i, sizeof p);
        std::memcpy(&q, y + i, sizeof q);
        if (p != q)
            break;
    }
    while (i < most && x[i] == y[i])
        ++i;
    if (i > 0 && QChar::isHighSurrogate(x[i - 1]))
        --i;
    return i;
}

}  // namespace

int WidestLine(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    Advances advances(font);
    std::vector<Line> lines;
    // Each line reckoned on from where it stops matching the line before:
    // the files of one folder differ only in their last few characters.
    std::vector<qreal> sums{0};
    QStringView previous;
    for (QStringView rest = text;;) {
        const qsizetype end = rest.indexOf(QLatin1Char('\n'));
        const QStringView line = rest.left(end < 0 ? rest.size() : end);
        lines.push_back({advances.of(line, SharedStart(line, previous), sums), line});
        previous = line;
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
