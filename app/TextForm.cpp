/*
 * Makes texts, file names and field values printable on one line. The public functions differ in
 * whether a backslash is escaped and what they put around the text; Escaped does the replacing,
 * and NeedsEscape tells it where the first replacement falls.
 */
#include "app/TextForm.h"

#include "fields/ScriptForm.h"

#include <QDir>

namespace korvane {

namespace {

bool NeedsEscape(char16_t u, bool backslash)
{
    // Keep this in step with the branches in Escaped: a character missing here is copied unchanged
    // while it is in the plain prefix.
    return (u < 0x20 && u != u'\t') || (u >= 0x7f && u <= 0x9f) || (u >= 0xdc80 && u <= 0xdcff)
           || (u == u'\\' && backslash);
}

QString Escaped(const QString& text, bool backslash)
{
    // Most names need nothing: they stay the very string (no copy).
    qsizetype plain = 0;
    while (plain < text.size() && !NeedsEscape(text[plain].unicode(), backslash))
        ++plain;
    if (plain == text.size())
        return text;
    // Always two digits: a line feed gives \x0a, and U+009B gives its two UTF-8 bytes, \xc2\x9b.
    const auto byte = [](uint value) { return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0')); };
    QString line = text.left(plain);
    for (const QChar c : QStringView(text).sliced(plain)) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7f)
            line += byte(u);
        else if (u >= 0x80 && u <= 0x9f)
            line += byte(0xc2) + byte(u);
        else if (u >= 0xdc80 && u <= 0xdcff)
            line += byte(u & 0xff);
        else if (u == u'\\' && backslash)
            line += QStringLiteral("\\\\");
        else
            line += c;
    }
    return line;
}

}  // namespace

QString OnOneLine(const QString& text)
{
    return Escaped(text, true);
}

QString NameOnOneLine(const QString& path)
{
#ifdef Q_OS_WIN
    return Escaped(QDir::toNativeSeparators(path), false);
#else
    return Escaped(path, true);
#endif
}

QString FieldValueText(const HistoryHeader& header, int shownIndex)
{
    const ScriptValue value = ScriptValueOf(header, shownIndex, ScriptText::Line);
    // Only texts are escaped here; other kinds go out as ScriptValueOf wrote them.
    QString text = kShownFields[shownIndex].kind == ValueKind::Text
                       ? QStringLiteral("«%1»").arg(OnOneLine(value.text))
                       : value.text;
    if (!value.entry.isEmpty())
        text += QLatin1Char(' ') + value.entry;
    return text;
}

}  // namespace korvane
