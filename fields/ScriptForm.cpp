/*
 * Turns header fields into text for scripts and reads such text back into control values. Both
 * directions use the C number form, so the result does not depend on the user's locale, and both
 * lean on the window's own rules: output starts from FillField, and input ends with a trial
 * CollectField. Before that trial, reading picks a parser by the field's control, and refusals
 * made here name the field and quote the text as given. JSON quoting and a hex form for opaque
 * bytes complete the output side.
 */
#include "fields/ScriptForm.h"

#include "fields/Conversions.h"
#include "fields/FillCollect.h"

#include <QLocale>

#include <cmath>

namespace korvane {

namespace {

using H = HistoryHeader;

// Throws from std::get if the field is not stored as an int32, so it suits the integer, lot, list
// and period kinds only.
std::int32_t StoredInt(const H& header, const ShownField& f)
{
    return header.*std::get<std::int32_t H::*>(LayoutOf(f).member);
}

QString Quoted(const QString& text)
{
    return QStringLiteral("«%1»").arg(text);
}

// Why a value was refused, after the field and the value as given.
QString RefusedValueText(int shownIndex, const QString& text, const QString& what)
{
    return Quoted(FieldName(kShownFields[shownIndex])) + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" — ")
           + what;
}

// A list's position for a stored number or an entry's text.
Result<int> ReadListPosition(int shownIndex, const QString& text)
{
    const ShownField& f = kShownFields[shownIndex];
    const QString trimmed = text.trimmed();
    bool isNumber = false;
    const int stored = QLocale::c().toInt(trimmed, &isNumber);
    // Text that reads as a number is taken as the stored number and is not tried against the
    // entries' texts.
    if (isNumber) {
        if (f.kind == ValueKind::Period) {
            // A period is stored in minutes, not as a position, so the number has to be looked up.
            if (const std::optional<int> position = PeriodPosition(stored))
                return Result<int>::Success(*position);
        } else if (stored >= -1 && stored < int(f.entries.size())) {
            // -1 passes as the position of no entry; ScriptValueOf writes an empty entry for a
            // negative position. With three entries -1 to 2 pass and 3 is refused.
            return Result<int>::Success(stored);
        }
    } else {
        for (std::size_t i = 0; i < f.entries.size(); ++i)
            if (trimmed.compare(QString::fromUtf8(f.entries[i]), Qt::CaseInsensitive) == 0)
                return Result<int>::Success(int(i));
    }
    QStringList entries;
    for (std::size_t i = 0; i < f.entries.size(); ++i) {
        // Each entry is offered with the number this function accepts for it. For periods this
        // needs kPeriodMinutes in the same order as the entries.
        const int number = f.kind == ValueKind::Period ? kPeriodMinutes[i] : int(i);
        entries << QStringLiteral("%1 «%2»").arg(number).arg(QString::fromUtf8(f.entries[i]));
    }
    const QString what = f.kind == ValueKind::Period ? QStringLiteral("нет такого периода")
                                                     : QStringLiteral("нет такого пункта");
    return Result<int>::Failure(
        RefusedValueText(shownIndex, text, what + QStringLiteral("; есть ") + entries.join(QStringLiteral(", "))));
}

// Either script form of a date, read on the naive clock.
Result<QDateTime> ReadDate(int shownIndex, const QString& text)
{
    const QString trimmed = text.trimmed();
    constexpr qsizetype split = 10;  // after yyyy-MM-dd
    // The size is tested first, so that index 10 exists. In 2024-01-31T12:30:00 the first 10
    // characters are the date, the T is at index 10 and the time starts at 11.
    const bool separated = trimmed.size() > split && (trimmed[split] == u'T' || trimmed[split] == u' ');
    const QDate date = QDate::fromString(trimmed.left(split), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(trimmed.mid(split + 1), QStringLiteral("HH:mm:ss"));
    if (!separated || !date.isValid() || !time.isValid())
        return Result<QDateTime>::Failure(
            RefusedValueText(shownIndex, text, QStringLiteral("не дата вида ГГГГ-ММ-ДДTЧЧ:ММ:СС")));
    // UTC has no daylight saving gaps, so every valid date and time stays as written.
    return Result<QDateTime>::Success(QDateTime(date, time, Qt::UTC));
}

// The window's typing limit, raised as it is for a loaded value: a number
// written in its own shortest form passes whatever its length.
bool WithinTypingLimit(const ShownField& f, const QString& text)
{
    // Counted before trimming, so spaces around the text use up the limit too.
    if (text.size() <= f.maxLength)
        return true;
    if (f.kind == ValueKind::Text)
        return false;
    const ParsedNumber number = ParseNumber(text, NumberForm::C);
    // The text must equal what its value is written back as. With a limit of 5, 000001 is refused,
    // since 1 is not written with those zeros.
    const QString trimmed = text.trimmed();
    return number.status == ParsedNumber::Ok
           && (RealText(number.value, NumberForm::C) == trimmed || PlainRealText(number.value) == trimmed);
}

// The first character the code page cannot hold, or an empty text.
QString Unencodable(const QString& text)
{
    std::uint8_t scratch[4];
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tried as one character, since neither half can be encoded alone and
        // the refusal should name the whole character.
        const qsizetype length =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString character = text.sliced(i, length);
        if (!EncodeText(character, scratch))
            return character;
        i += length;
    }
    return {};
}

}  // namespace

ScriptValue ScriptValueOf(const HistoryHeader& header, int shownIndex, ScriptText form)
{
    const ShownField& f = kShownFields[shownIndex];
    const Result<FieldValue, FieldError> filled = FillField(header, shownIndex, NumberForm::C);
    // The stored number is still given, together with the reason it cannot be shown, so the caller
    // loses nothing.
    if (!filled)  // only int32 fields can fail to show
        return {QString::number(StoredInt(header, f)), true, {}, filled.error().description};
    const FieldValue& value = filled.value();
    switch (f.kind) {
    case ValueKind::Integer: return {std::get<QString>(value), true, {}, {}};
    case ValueKind::Lot: {
        // Lots are stored in hundredths: 250 gives 2.5. Dividing by 100.0 rather than 100 keeps
        // the fraction.
        const double lots = StoredInt(header, f) / 100.0;
        return {form == ScriptText::Line ? PlainRealText(lots) : std::get<QString>(value), true, {}, {}};
    }
    case ValueKind::Real: {
        const double stored = header.*std::get<double H::*>(LayoutOf(f).member);
        // Infinity and NaN get false here, as text and dates do: JSON has no number for them.
        return {form == ScriptText::Line ? PlainRealText(stored) : std::get<QString>(value), std::isfinite(stored),
                {}, {}};
    }
    case ValueKind::Text: return {std::get<QString>(value), false, {}, {}};
    case ValueKind::List:
    case ValueKind::Period: {
        const int position = std::get<int>(value);
        // A negative position has no entry to index, so the entry's text stays empty while the
        // number is still given.
        const QString entry = position < 0 ? QString() : QString::fromUtf8(f.entries[std::size_t(position)]);
        return {QString::number(StoredInt(header, f)), true, entry, {}};
    }
    case ValueKind::Date: return {std::get<QDateTime>(value).toString(kScriptDateFormat), false, {}, {}};
    }
    return {};
}

QString JsonString(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': quoted += QStringLiteral("\\\""); break;
        case u'\\': quoted += QStringLiteral("\\\\"); break;
        case u'\n': quoted += QStringLiteral("\\n"); break;
        case u'\r': quoted += QStringLiteral("\\r"); break;
        case u'\t': quoted += QStringLiteral("\\t"); break;
        default:
            // A lone surrogate, a name's byte that was not UTF-8, as its escape.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSurrogate())
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

QString OpaqueHex(const HistoryHeader& header, int layoutRow)
{
    return std::visit(
        [&](auto member) -> QString {
            // The test has to be made at compile time: the other branch calls data() and size(),
            // which a number does not have. Numeric rows give an empty text.
            if constexpr (std::is_same_v<decltype(member), std::int32_t H::*>
                          || std::is_same_v<decltype(member), double H::*>) {
                return {};
            } else {
                // Two lowercase hex digits per byte, in stored order: 0x0a 0xff gives 0aff.
                const auto& bytes = header.*member;
                return QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex());
            }
        },
        layout::kFields[layoutRow].member);
}

Result<FieldValue> ReadScriptValue(int shownIndex, const QString& text)
{
    using R = Result<FieldValue>;
    const ShownField& f = kShownFields[shownIndex];
    FieldValue value;
    // Chosen by control, not by kind: numbers are typed into a text control as well, so they share
    // the length check, while the code page check is for real text only.
    switch (ControlKindOf(f.kind)) {
    case ControlKind::List: {
        const Result<int> position = ReadListPosition(shownIndex, text);
        if (!position)
            return R::Failure(position.error());
        value = position.value();
        break;
    }
    case ControlKind::Date: {
        const Result<QDateTime> date = ReadDate(shownIndex, text);
        if (!date)
            return R::Failure(date.error());
        value = date.value();
        break;
    }
    case ControlKind::Text:
        if (!WithinTypingLimit(f, text))
            return R::Failure(
                RefusedValueText(shownIndex, text, QStringLiteral("длиннее %1 знаков").arg(f.maxLength)));
        if (f.kind == ValueKind::Text) {
            // Checked ahead of the collecting so that the refusal can name the character at fault.
            if (const QString lacking = Unencodable(text); !lacking.isEmpty())
                return R::Failure(RefusedValueText(shownIndex, text,
                                                   QStringLiteral("знака «%1» нет в кодовой странице").arg(lacking)));
        }
        value = text;
        break;
    }
    // The window's own collecting decides the rest: numbers, ranges, dates.
    HistoryHeader scratch;
    // The scratch header is thrown away; it only shows whether the value would store. The caller
    // gets the control's value and collects it into a real header itself.
    if (const FieldStatus collected = CollectField(value, shownIndex, scratch, NumberForm::C); !collected)
        return R::Failure(collected.error().description);
    return R::Success(value);
}

}  // namespace korvane
