/*
 * Converts between a stored header and the values the controls hold, in both directions. To fill,
 * FillOne asks FillFault whether the stored value can be shown, then converts the member found
 * through the layout table. To collect, CollectOne branches on the value kind and writes the
 * member back. CollectField and CollectFields first compare the value with what FillOne shows and
 * skip it when equal, so unedited fields keep their bytes, whereas StoreField writes without
 * comparing. FillFields and CollectFields work on a copy and hand it over only after the last
 * field succeeds.
 */
#include "fields/FillCollect.h"

#include "fields/Conversions.h"

#include <QLocale>

#include <limits>
#include <vector>

namespace korvane {

namespace {

using H = HistoryHeader;

// The header member behind a shown field, typed as the layout types it.
template <typename T, typename Header>
auto& MemberOf(Header& header, const ShownField& f)
{
    // std::get throws if T is not the member type recorded in the layout, so callers choose T by
    // the field's kind. The reference points into the header, and is const when the header is.
    return header.*std::get<T H::*>(LayoutOf(f).member);
}

template <typename Header>
auto& IntOf(Header& header, const ShownField& f) { return MemberOf<std::int32_t>(header, f); }

template <typename Header>
auto& RealOf(Header& header, const ShownField& f) { return MemberOf<double>(header, f); }

// The span covers the member itself and owns nothing: writing through it changes the header, and
// it must not outlive the header.
template <typename Header>
auto BytesOf(Header& header, const ShownField& f)
{
    using Byte = std::conditional_t<std::is_const_v<Header>, const std::uint8_t, std::uint8_t>;
    return std::visit(
        [&](auto member) -> std::span<Byte> {
            // std::visit instantiates this for every alternative and needs one return type, so the
            // int32 and double members have to be given an empty span.
            if constexpr (std::is_same_v<decltype(member), std::int32_t H::*>
                          || std::is_same_v<decltype(member), double H::*>)
                return {};
            else
                return header.*member;
        },
        LayoutOf(f).member);
}

QString Quoted(const QString& text)
{
    return QStringLiteral("«%1»").arg(text);
}

// Puts the quoted field name in front, so `what` needs to hold only the value and the reason.
FieldError Failure(int index, const QString& what, bool badStructure = false)
{
    return {index, badStructure, Quoted(FieldName(kShownFields[index])) + QStringLiteral(": ") + what};
}

using FillResult = Result<FieldValue, FieldError>;

// Why no control can show the field's stored value, or nothing. Only lists,
// periods and dates have stored values outside what a control holds; the
// check converts nothing, so a batch can afford it for every file.
std::optional<FieldError> FillFault(const H& header, int index)
{
    const ShownField& f = kShownFields[index];
    switch (f.kind) {
    case ValueKind::List: {
        const std::int32_t stored = IntOf(header, f);
        // -1 means nothing is selected and is valid: with three entries, -1 to 2 pass and 3 fails.
        // Without the cast, -1 would be compared as a huge unsigned number and refused.
        if (stored < -1 || stored >= std::int32_t(f.entries.size()))
            return Failure(index, QStringLiteral("%1 — нет такого пункта").arg(stored));
        return std::nullopt;
    }
    case ValueKind::Period: {
        const std::int32_t minutes = IntOf(header, f);
        // The final true sets badStructure; no other failure in these functions does.
        if (!PeriodPosition(minutes))
            return Failure(index, QStringLiteral("%1 — нет такого периода").arg(minutes), true);
        return std::nullopt;
    }
    case ValueKind::Date: {
        const std::int32_t seconds = IntOf(header, f);
        // Only the lower end can fail, since every non-negative int32 is a count of seconds that
        // Epoch() can be moved by.
        if (seconds < 0)
            return Failure(index, QStringLiteral("%1 — раньше %2").arg(seconds).arg(DateText(Epoch())));
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// The value filling shows for one field, or why it cannot be shown.
FillResult FillOne(const H& header, int index, NumberForm form = NumberForm::User)
{
    // Must come before the conversions: the Period case below dereferences PeriodPosition without
    // a test, relying on this check having found the minutes in the table.
    if (std::optional<FieldError> fault = FillFault(header, index))
        return FillResult::Failure(std::move(*fault));
    const ShownField& f = kShownFields[index];
    switch (f.kind) {
    case ValueKind::Integer: return FillResult::Success(IntegerText(IntOf(header, f), form));
    case ValueKind::Real: return FillResult::Success(RealText(RealOf(header, f), form));
    case ValueKind::Lot: return FillResult::Success(LotText(IntOf(header, f), form));
    case ValueKind::Text: return FillResult::Success(DecodeText(BytesOf(header, f)));
    case ValueKind::List: return FillResult::Success(int(IntOf(header, f)));
    case ValueKind::Period: return FillResult::Success(*PeriodPosition(IntOf(header, f)));
    case ValueKind::Date: return FillResult::Success(Epoch().addSecs(IntOf(header, f)));
    }
    return FillResult::Failure(Failure(index, QString()));
}

QString RangeText(double low, double high, int decimals, NumberForm form)
{
    QLocale locale = form == NumberForm::C ? QLocale::c() : QLocale();
    // Without this a locale may group digits; the bound is to read 2147483647 in one run. The
    // decimal mark still follows the default locale in User form.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    auto number = [&](double v) {
        return QString(locale.toString(v, 'f', decimals)).replace(QLatin1Char('-'), QChar(0x2212));
    };
    return QStringLiteral("вне диапазона от %1 до %2").arg(number(low), number(high));
}

constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

FieldStatus CollectNumber(const QString& text, int index, H& header, NumberForm form)
{
    const ShownField& f = kShownFields[index];
    const ParsedNumber number = ParseNumber(text, form);
    const QString quoted = Quoted(text);
    // NaN can parse as a number, but only a Real can hold it. For integers and lots it is turned
    // away here, before rounding to int32.
    if (number.status == ParsedNumber::NotANumber
        || (f.kind != ValueKind::Real && std::isnan(number.value)))
        return FieldStatus::Failure(Failure(index, quoted + QStringLiteral(" — не число")));
    if (number.status == ParsedNumber::Overflow || number.status == ParsedNumber::Underflow)
        return FieldStatus::Failure(Failure(index, quoted + QStringLiteral(" — вне диапазона вещественных чисел")));

    if (f.kind == ValueKind::Real) {
        RealOf(header, f) = number.value;
        return FieldStatus::Success({});
    }
    const bool lot = f.kind == ValueKind::Lot;
    // Lots are scaled to the stored hundredths first: 1.5 becomes 150. The product can fall just
    // short of a whole number, as 0.29 * 100 gives 28.999999999999996 in double, so it goes
    // through rounding and not a plain cast.
    const RoundedInteger rounded = RoundToInt32(lot ? number.value * 100 : number.value);
    if (!rounded.fits) {
        // Lot bounds are given in lots as typed, 21474836.47 at the top, not in stored hundredths.
        const QString range =
            lot ? RangeText(kIntMin / 100, kIntMax / 100, 2, form) : RangeText(kIntMin, kIntMax, 0, form);
        return FieldStatus::Failure(Failure(index, quoted + QStringLiteral(" — ") + range));
    }
    // The integer path writes only here, after its checks, which is how a failure leaves the
    // header as it was.
    IntOf(header, f) = rounded.value;
    return FieldStatus::Success({});
}

FieldStatus CollectDate(const QDateTime& value, int index, H& header)
{
    // Read the clock as shown, whether the value says UTC or local time.
    const QDateTime naive(value.date(), value.time(), Qt::UTC);
    const qint64 seconds = Epoch().secsTo(naive);
    // The difference is 64-bit, so both bounds are tested before the narrowing cast. 0 and
    // 2147483647 themselves pass.
    if (seconds > kIntMax)
        return FieldStatus::Failure(
            Failure(index, QStringLiteral("позже %1").arg(DateText(Epoch().addSecs(qint64(kIntMax))))));
    if (seconds < 0)
        return FieldStatus::Failure(Failure(index, QStringLiteral("раньше %1").arg(DateText(Epoch()))));
    IntOf(header, kShownFields[index]) = std::int32_t(seconds);
    return FieldStatus::Success({});
}

// Writes the value without looking at what the field held. The value's alternative must suit the
// field's kind, or std::get throws. Numbers and dates can be refused; text, list and period values
// report success.
FieldStatus CollectOne(const FieldValue& value, int index, H& header, NumberForm form)
{
    const ShownField& f = kShownFields[index];
    switch (f.kind) {
    case ValueKind::Integer:
    case ValueKind::Real:
    case ValueKind::Lot: return CollectNumber(std::get<QString>(value), index, header, form);
    case ValueKind::Text: EncodeText(std::get<QString>(value), BytesOf(header, f)); break;
    case ValueKind::List: IntOf(header, f) = std::get<int>(value); break;
    case ValueKind::Period: IntOf(header, f) = ReadPeriod(std::get<int>(value)); break;
    case ValueKind::Date: return CollectDate(std::get<QDateTime>(value), index, header);
    }
    return FieldStatus::Success({});
}

}  // namespace

QString FieldName(const ShownField& f)
{
    if (f.labelControl)
        return QString::fromUtf8(f.label);
    QStringList names;
    for (const char* entry : f.entries)
        names << QString::fromUtf8(entry);
    return names.join(QStringLiteral(" / "));
}

QString DisplayText(const HistoryHeader& header, int index, NumberForm form)
{
    const ShownField& f = kShownFields[index];
    const FillResult shown = FillOne(header, index, form);
    if (!shown)
        return QString::number(IntOf(header, f));  // only int32 fields can fail to show
    const FieldValue& value = shown.value();
    switch (ControlKindOf(f.kind)) {
    case ControlKind::Text: {
        // Numbers live in text controls too, but are returned bare; only real text is trimmed and
        // quoted.
        if (f.kind != ValueKind::Text)
            return std::get<QString>(value);
        QString text = std::get<QString>(value);
        // Cuts every trailing space, including any the user typed, so a text of spaces alone shows
        // as «».
        while (text.endsWith(QLatin1Char(' ')))  // the padding a save adds
            text.chop(1);
        return Quoted(text);
    }
    case ControlKind::List: {
        const int position = std::get<int>(value);
        // FillFault has limited a list position to -1 up to the last entry. For a period the index
        // is in range as long as entries has an item for each of kPeriodMinutes.
        return position < 0 ? QStringLiteral("не выбрано") : QString::fromUtf8(f.entries[std::size_t(position)]);
    }
    case ControlKind::Date: return DateText(std::get<QDateTime>(value));
    }
    return {};
}

// The inverse of ReadPeriod: for minutes found in the table, ReadPeriod of the position gives the
// same minutes back.
std::optional<int> PeriodPosition(int minutes)
{
    for (std::size_t i = 0; i < kPeriodMinutes.size(); ++i)
        if (kPeriodMinutes[i] == minutes)
            return int(i);
    return std::nullopt;
}

int ReadPeriod(int position)
{
    if (position < 0 || position >= int(kPeriodMinutes.size()))
        return 0;
    return kPeriodMinutes[std::size_t(position)];
}

FieldStatus FillFields(const HistoryHeader& header, FieldValues& values)
{
    // Filled apart from `values`, since a failure at a later field must not leave the caller with
    // half of them replaced.
    FieldValues filled;
    for (int i = 0; i < kShownFieldCount; ++i) {
        FillResult one = FillOne(header, i);
        if (!one)
            return FieldStatus::Failure(one.error());
        filled[i] = std::move(one.value());
    }
    values = std::move(filled);
    return FieldStatus::Success({});
}

std::optional<FieldError> ShowFault(const HistoryHeader& header)
{
    // Only lists, periods and dates can fail: a batch asks this of every
    // file, so the others are not gone through at all.
    static const std::vector<int> canFail = [] {
        // Runs once, on the first call. The list keeps kShownFields order, so the fault reported
        // is the first that FillFields would meet. A kind that gains a check in FillFault must be
        // added here too, or ShowFault will miss it.
        std::vector<int> fields;
        for (int i = 0; i < kShownFieldCount; ++i) {
            const ValueKind kind = kShownFields[i].kind;
            if (kind == ValueKind::List || kind == ValueKind::Period || kind == ValueKind::Date)
                fields.push_back(i);
        }
        return fields;
    }();
    for (const int i : canFail)
        if (std::optional<FieldError> fault = FillFault(header, i))
            return fault;
    return std::nullopt;
}

Result<FieldValue, FieldError> FillField(const HistoryHeader& header, int index, NumberForm form)
{
    return FillOne(header, index, form);
}

FieldStatus CollectField(const FieldValue& value, int index, HistoryHeader& header, NumberForm form)
{
    // A value left as filling showed it keeps its stored bytes: the shown
    // form cannot carry every real or every byte of a text.
    const FillResult shown = FillOne(header, index, form);
    // `form` has to be the form the value was written in, or an unedited number may look changed
    // and be parsed again. If the stored value cannot be shown, nothing equals it and the new
    // value is written.
    if (shown && shown.value() == value)
        return FieldStatus::Success({});
    return CollectOne(value, index, header, form);
}

FieldStatus StoreField(const FieldValue& value, int index, HistoryHeader& header, NumberForm form)
{
    return CollectOne(value, index, header, form);
}

FieldStatus CollectFields(const FieldValues& values, HistoryHeader& header)
{
    // Writes go to this copy while comparisons read the untouched `header`, so a failure at any
    // field discards the earlier ones as well.
    HistoryHeader collected = header;
    for (int i = 0; i < kShownFieldCount; ++i) {
        // Compared with `header`, as filled, not with fields collected before.
        const FillResult shown = FillOne(header, i);
        // A stored value that cannot be shown does not stop collecting; the control's value
        // replaces it.
        if (shown && shown.value() == values[i])
            continue;
        if (FieldStatus one = CollectOne(values[i], i, collected, NumberForm::User); !one)
            return one;
    }
    header = collected;
    return FieldStatus::Success({});
}

}  // namespace korvane
